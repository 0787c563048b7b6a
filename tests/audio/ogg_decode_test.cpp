// Whole Ogg decodes into mixer buffers, the stream-info reader and the memory read callbacks,
// over the sounds the encoder tool writes at build time.
#include <fstream>
#include <iterator>

#include "audio/ogg_decode.h"
#include "audio/ogg_memory.h"
#include "support/audio_core_fixture.h"
#include "os/load_save.h"
#include "support/temp_dir.h"

namespace {

// A file that cannot be opened gives an empty string and no error, so a missing fixture shows up
// as a failed check in the test that asked for it.
std::string ReadFixture(const char* name)
{
    std::ifstream in(std::string(VANTREL_OGG_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

class OggDecode : public AudioCoreTest {
public:
    void TearDown() override
    {
        // These entries stay out of the sound tables, so the fixture frees them itself.
        // Audio_FreeSoundEntry leaves the entry's own block allocated, which is why
        // MemoryManager::Free follows it, in that order.
        for (SSoundEntry* e : m_entries) {
            Audio_FreeSoundEntry(e);
            MemoryManager::Free(e);
        }
        AudioCoreTest::TearDown();
    }

    // A memory entry over a fixture's bytes (kept alive by the test).
    SSoundEntry* MemoryEntry(const std::string& bytes, const char* name = "music")
    {
        m_bytes.push_back(bytes);
        SSoundEntry* e = SoundEntry_New();
        e->fileName = Audio_CopyText(name);
        e->compressedInMemory = true;
        e->compressedData = reinterpret_cast<const uint8_t*>(m_bytes.back().data());
        e->compressedSize = uint32_t(m_bytes.back().size());
        m_entries.push_back(e);
        return e;
    }

    ALint BufferI(ALuint b, ALenum param)
    {
        // Starts at -1 so that a query that writes nothing cannot pass for a real size or rate.
        ALint v = -1;
        alGetBufferi(b, param, &v);
        return v;
    }

    // A deque, because push_back on it does not move the strings already stored. The entries keep
    // raw pointers into these strings, and a vector that grew could leave them dangling.
    std::deque<std::string> m_bytes;
    std::vector<SSoundEntry*> m_entries;
};

TEST_F(OggDecode, AWholeDecodeUploadsTwoBytesPerSamplePerChannel)
{
    struct Case {
        const char* file;
        ALint size, channels;
    };
    // Both sounds hold 1000 frames, so 16-bit samples give 1000 * 2 * 1 = 2000 bytes for mono and
    // 1000 * 2 * 2 = 4000 for stereo.
    for (const Case& c : {Case{"mono_1000.ogg", 2000, 1}, Case{"stereo_1000.ogg", 4000, 2}}) {
        SCOPED_TRACE(c.file);
        SSoundEntry* e = MemoryEntry(ReadFixture(c.file), c.file);
        ALuint b = 0;
        std::string out = Output([&] { b = DecompressOgg(e); });
        EXPECT_EQ(out, std::string("Decoding ogg ") + c.file + " ...\n");
        ASSERT_NE(b, 0u);
        EXPECT_EQ(BufferI(b, AL_SIZE), c.size);
        EXPECT_EQ(BufferI(b, AL_CHANNELS), c.channels);
        EXPECT_EQ(BufferI(b, AL_BITS), 16);
        EXPECT_EQ(BufferI(b, AL_FREQUENCY), 44100);
        // The buffer owns the decoded block: deleting it must free it (the leak check sees the rest).
        alBufferOwnsData(b);
        alDeleteBuffers(1, &b);
    }
}

TEST_F(OggDecode, TheDecodedToneIsTheEncodedOne)
{
    SSoundEntry* e = MemoryEntry(ReadFixture("tone_1k.ogg"));
    ALuint b = 0;
    Output([&] { b = DecompressOgg(e); });
    ASSERT_NE(b, 0u);
    MixBuffer* mb = Mixer_FindBuffer(context, b);
    ASSERT_NE(mb, nullptr);
    ASSERT_EQ(BufferI(b, AL_SIZE), 88200);
    // Points straight into the mixer's block, so the samples must be read before the buffer is
    // deleted below.
    const int16_t* s = static_cast<const int16_t*>(mb->data);
    // A 1 kHz tone at 44100 Hz crosses zero upwards once per 44.1 frames.
    int crossings = 0;
    int16_t peak = 0;
    for (int i = 1; i < 44100; i++) {
        // Zero counts as the upper side, so a sample of exactly zero is not counted twice: -5, 0,
        // 7 gives one crossing, at the step from -5 to 0.
        crossings += s[i - 1] < 0 && s[i] >= 0;
        peak = std::max<int16_t>(peak, s[i]);
    }
    // One second of 1 kHz has 1000 upward crossings; the margin of 2 covers the two ends of the
    // sound.
    EXPECT_NEAR(crossings, 1000, 2);
    // The encoder was fed an amplitude of 0.5, which is 0.5 * 32768 = 16384 here. The margin is
    // wide because Vorbis is lossy.
    EXPECT_NEAR(peak, 16384, 1200);
    alBufferOwnsData(b);
    alDeleteBuffers(1, &b);
}

TEST_F(OggDecode, DataThatDecodesToNothingGivesNoBuffer)
{
    SSoundEntry* junk = MemoryEntry(std::string(500, 'x'), "junk");
    // Starts at 1, so the 0 checked below must come from the call.
    ALuint b = 1;
    EXPECT_EQ(Output([&] { b = DecompressOgg(junk); }),
              "Decoding ogg junk ...\nError " + std::to_string(OV_ENOTVORBIS) + " opening ogg stream for junk\n");
    EXPECT_EQ(b, 0u);

    // Headers without audio: nothing decoded, so no buffer of zero frames reaches the mixer.
    SSoundEntry* empty = MemoryEntry(ReadFixture("headers_only.ogg"), "empty");
    b = 1;
    Output([&] { b = DecompressOgg(empty); });
    EXPECT_EQ(b, 0u);

    // A truncated stream decodes what it has; a cut inside the headers is refused.
    std::string whole = ReadFixture("tone_1k.ogg");
    // The first page holds just the 30-byte identification packet and takes 58 bytes with its page
    // header, so a cut at 100 falls inside the headers that follow it.
    SSoundEntry* cut = MemoryEntry(whole.substr(0, 100), "cut");
    b = 1;
    std::string out = Output([&] { b = DecompressOgg(cut); });
    EXPECT_EQ(b, 0u);
    EXPECT_NE(out.find("opening ogg stream for cut"), std::string::npos) << out;

    SSoundEntry* none = MemoryEntry("", "none");
    // With no data at all the decoder returns before its "Decoding ogg" line, so not even that is
    // printed.
    EXPECT_EQ(Output([&] { b = DecompressOgg(none); }), "");
    EXPECT_EQ(b, 0u);
}

TEST_F(OggDecode, StreamInfoOfMemoryAndFileSounds)
{
    SSoundEntry* stereo = MemoryEntry(ReadFixture("stereo_1000.ogg"));
    Ogg_ReadStreamInfo(stereo);
    // The length is in seconds and counts frames, not samples: 1000 frames at 44100 Hz are about
    // 0.0227 s, whatever the number of channels.
    EXPECT_FLOAT_EQ(stereo->length, 1000.0f / 44100.0f);
    EXPECT_EQ(stereo->sampleRate, 44100);
    EXPECT_EQ(stereo->channels, 2);
    EXPECT_EQ(stereo->totalFrames, 1000);

    TempDir dir;
    // The file name is appended to the prefix as it stands, so the prefix has to end in a slash.
    std::string prefix = dir.Path() + "/";
    LoadSave_SetBundlePrefix(prefix.c_str());
    {
        // The inner block closes the stream, so the bytes are on disk before the reader opens the
        // file.
        std::ofstream out(prefix + "member_4s.ogg", std::ios::binary);
        out << ReadFixture("member_4s.ogg");
    }
    SSoundEntry* file = SoundEntry_New();
    m_entries.push_back(file);
    file->streamedFromFile = true;
    file->fileName = Audio_CopyText("member_4s.ogg");
    EXPECT_EQ(Output([&] { Ogg_ReadStreamInfo(file); }), "");
    EXPECT_FLOAT_EQ(file->length, 4.0f);
    EXPECT_EQ(file->totalFrames, 4 * 44100);
    ASSERT_NE(file->resolvedPath, nullptr);
    EXPECT_EQ(std::string(file->resolvedPath), prefix + "member_4s.ogg");

    SSoundEntry* missing = SoundEntry_New();
    m_entries.push_back(missing);
    missing->streamedFromFile = true;
    missing->fileName = Audio_CopyText("gone.ogg");
    // A marker value: a sound whose file is not found must keep the length it had.
    missing->length = -1.0f;
    EXPECT_EQ(Output([&] { Ogg_ReadStreamInfo(missing); }),
              "can't find file for gone.ogg at " + prefix + "gone.ogg\n");
    EXPECT_EQ(missing->resolvedPath, nullptr);
    EXPECT_EQ(missing->length, -1.0f);
    LoadSave_SetBundlePrefix(nullptr);
}

TEST(OggMemory, ReadsAndSeeksStayInsideTheData)
{
    const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    OggMemorySource m = {data, 10, 0};
    uint8_t out[16] = {};
    EXPECT_EQ(OggMem_Read(out, 1, 4, &m), 4u);
    EXPECT_EQ(out[3], 3);
    EXPECT_EQ(OggMem_Tell(&m), 4);
    // Four bytes are already read, so a request for 16 gets the 6 that remain; the next one gets
    // 0, which vorbisfile takes as the end of the data.
    EXPECT_EQ(OggMem_Read(out, 1, 16, &m), 6u);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(OggMem_Read(out, 1, 16, &m), 0u);

    struct Case {
        uint32_t from;
        int64_t offset;
        int whence;
        int result;
        uint32_t position;
    };
    // Position 10, just past the last byte, is still a valid target. A target outside the data
    // fails and leaves the position at the end, even one before the start: 5 - 6 = -1 gives 10. An
    // unknown whence fails and leaves it at 5.
    const Case cases[] = {
        {5, 2, SEEK_SET, 0, 2},   {5, 3, SEEK_CUR, 0, 8},     {5, -2, SEEK_END, 0, 8},
        {5, 10, SEEK_SET, 0, 10}, {5, 11, SEEK_SET, -1, 10},  {5, 6, SEEK_CUR, -1, 10},
        {5, 1, SEEK_END, -1, 10}, {5, -6, SEEK_CUR, -1, 10},  {5, 0, 7, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.offset << " " << c.whence);
        m.position = c.from;
        EXPECT_EQ(OggMem_Seek(&m, c.offset, c.whence), c.result);
        EXPECT_EQ(m.position, c.position);
    }
    EXPECT_EQ(OggMem_Close(&m), 0);
}
