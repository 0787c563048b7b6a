// The built sounds read back as the runtime reads them: effects through the WAV reader, music decoded by Tremor.
#include <gtest/gtest.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mixer/mixer.h"
#include "audio/wav_reader.h"
#include "support/temp_dir.h"

namespace {

uint32_t U32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    if (at + 4 <= b.size())
        std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The records of an audio-group file: "FORM", size, "AUDO", size, count, offsets from byte 0, {size, bytes}.
std::vector<std::string> GroupRecords(const std::string& file)
{
    std::vector<std::string> records;
    if (file.size() < 20 || file.compare(8, 4, "AUDO") != 0)
        return records;
    const uint32_t count = U32(file, 16);
    for (uint32_t i = 0; i < count && 20 + 4 * size_t(i) + 4 <= file.size(); i++) {
        const size_t at = U32(file, 20 + 4 * size_t(i));
        const size_t size = U32(file, at);
        if (at + 4 + size > file.size())
            break;
        records.push_back(file.substr(at + 4, size));
    }
    return records;
}

struct Memory {
    const std::string* data;
    size_t at = 0;
};
size_t ReadMemory(void* out, size_t size, size_t count, void* source)
{
    Memory* m = static_cast<Memory*>(source);
    const size_t n = std::min(size * count, m->data->size() - m->at);
    std::memcpy(out, m->data->data() + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}

struct Decoded {
    int channels = 0;
    long rate = 0;
    std::vector<int16_t> samples; // interleaved
};
bool Decode(const std::string& ogg, Decoded& out)
{
    Memory source{&ogg};
    OggVorbis_File file;
    const ov_callbacks callbacks = {ReadMemory, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0)
        return false;
    vorbis_info* info = ov_info(&file, -1);
    out.channels = info->channels;
    out.rate = info->rate;
    char buffer[8192];
    int section = 0;
    for (long n; (n = ov_read(&file, buffer, sizeof buffer, &section)) > 0;) {
        const size_t at = out.samples.size();
        out.samples.resize(at + size_t(n) / 2);
        std::memcpy(out.samples.data() + at, buffer, size_t(n) / 2 * 2);
    }
    ov_clear(&file);
    return true;
}

const double FULL = 32767.0;
double Db(double level) { return 20 * std::log10(std::max(level, 1e-9) / FULL); }

class BuiltSounds : public testing::Test {
protected:
    void SetUp() override
    {
        device = Device_New<ALCdevice_struct>();
        aluBuildPanning(device);
        context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
        effects = ReadWholeFile(VANTREL_BUILT_ASSETS "/audiogroup1.dat");
        music = ReadWholeFile(VANTREL_BUILT_ASSETS "/audiogroup2.dat");
    }
    void TearDown() override
    {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        Device_Delete(device);
    }
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::string effects, music;
};

} // namespace

// Group files carry "AUDO" at byte 8, a non-zero size at 12 and offsets from their own byte 0.
TEST_F(BuiltSounds, GroupFilesHoldEverySoundOfTheirGroup)
{
    for (const std::string* file : {&effects, &music}) {
        ASSERT_GT(file->size(), 20u);
        EXPECT_EQ(file->substr(0, 4), "FORM");
        EXPECT_EQ(file->substr(8, 4), "AUDO");
        EXPECT_NE(U32(*file, 12), 0u);
    }
    EXPECT_EQ(GroupRecords(effects).size(), 15u); // sounds 0, 2, 4, 7-17, 21
    EXPECT_EQ(GroupRecords(music).size(), 6u);    // sounds 1, 18, 19, 20, 22, 23
}

// Every effect is 48000 Hz 16-bit mono through the WAV reader, starts and ends within 1 % of full scale and
// peaks between -6 and -1 dBFS.
TEST_F(BuiltSounds, EffectsReadBackAsMono16BitAndPeakWhereTheyShould)
{
    const std::vector<std::string> records = GroupRecords(effects);
    ASSERT_FALSE(records.empty());
    for (size_t i = 0; i < records.size(); i++) {
        SCOPED_TRACE(i);
        std::vector<uint8_t> image(records[i].begin(), records[i].end());
        const ALuint buffer = WAV_CreateBuffer(image.data(), int64_t(image.size()));
        ASSERT_NE(buffer, 0u);
        ALint frequency = 0, channels = 0, bits = 0, size = 0;
        alGetBufferi(buffer, AL_FREQUENCY, &frequency);
        alGetBufferi(buffer, AL_CHANNELS, &channels);
        alGetBufferi(buffer, AL_BITS, &bits);
        alGetBufferi(buffer, AL_SIZE, &size);
        EXPECT_EQ(frequency, 48000);
        EXPECT_EQ(channels, 1);
        EXPECT_EQ(bits, 16);
        ASSERT_GT(size, 4);
        std::vector<int16_t> pcm(size_t(size) / 2);
        std::memcpy(pcm.data(), image.data() + image.size() - size_t(size), pcm.size() * 2);
        EXPECT_LE(std::abs(pcm.front()), 327);
        EXPECT_LE(std::abs(pcm.back()), 327);
        int peak = 0;
        for (int16_t s : pcm)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_GE(Db(peak), -6.0);
        EXPECT_LE(Db(peak), -1.0);
        alDeleteBuffers(1, &buffer);
    }
}

// Music decodes with Tremor to exactly its authored length, in stereo, peaking at -1 dBFS at most; a loop's seam
// steps no further than the loop does inside, and the playlist (not a loop) ends in silence.
TEST_F(BuiltSounds, MusicDecodesToItsLengthAndLoopsWithoutASeam)
{
    const std::vector<std::string> records = GroupRecords(music);
    ASSERT_EQ(records.size(), 6u);
    const double seconds[6] = {16, 16, 16, 16, 16, 24};
    for (size_t i = 0; i < records.size(); i++) {
        SCOPED_TRACE(i);
        Decoded d;
        ASSERT_TRUE(Decode(records[i], d));
        EXPECT_EQ(d.channels, 2);
        EXPECT_EQ(d.rate, 48000);
        const size_t frames = d.samples.size() / 2;
        EXPECT_EQ(frames, size_t(seconds[i] * 48000));
        int peak = 0;
        for (int16_t s : d.samples)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_LE(Db(peak), -1.0);
        EXPECT_GE(Db(peak), -14.0); // about 6 dB under the effects, not silence
        if (i < 5) {
            for (int c = 0; c < 2; c++) {
                int inside = 0;
                for (size_t f = 1; f < frames; f++)
                    inside = std::max(inside, std::abs(d.samples[2 * f + size_t(c)] - d.samples[2 * (f - 1) + size_t(c)]));
                const int seam = std::abs(d.samples[size_t(c)] - d.samples[2 * (frames - 1) + size_t(c)]);
                EXPECT_LE(seam, inside) << "channel " << c;
            }
        } else {
            int tail = 0;
            for (size_t k = d.samples.size() - 48000; k < d.samples.size(); k++)
                tail = std::max(tail, std::abs(int(d.samples[k])));
            EXPECT_LT(Db(tail), -60.0);
        }
    }
}
