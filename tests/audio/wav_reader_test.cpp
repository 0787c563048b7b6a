// The WAV reader: chunk walking, the fields it takes from "fmt ", and the images it refuses.
#include <string>

#include "audio/wav_reader.h"
#include "support/mixer_fixture.h"

// Low byte first, as RIFF stores its numbers: 22050, which is 0x5622, becomes the bytes 22 56.
static void Put16(std::string& s, uint16_t v) { s += char(v & 0xFF); s += char(v >> 8); }
static void Put32(std::string& s, uint32_t v) { Put16(s, uint16_t(v)); Put16(s, uint16_t(v >> 16)); }

// Left at its default, declared means the body's true size. Any other value is written as it
// stands and no pad byte is added, which lets a row lie about the size.
static std::string Chunk(const char* id, const std::string& body, uint32_t declared = 0xFFFFFFFFu)
{
    std::string s(id, 4);
    Put32(s, declared != 0xFFFFFFFFu ? declared : uint32_t(body.size()));
    s += body;
    // RIFF chunks start on even offsets, so an odd body gets a pad byte that the size does not
    // count: "abc" declares 3 and takes 4.
    if (body.size() % 2 == 1 && declared == 0xFFFFFFFFu)
        s += '\0';
    return s;
}

static std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t extra = 0)
{
    std::string b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * channels * bits / 8);
    Put16(b, uint16_t(channels * bits / 8));
    Put16(b, bits);
    // These bytes lie past the 16 that the fields take; a reader has to step over them to find the
    // next chunk.
    b.append(extra, '\x7F');
    return Chunk("fmt ", b);
}

static std::string Riff(const std::string& chunks)
{
    std::string s = "RIFF";
    Put32(s, uint32_t(chunks.size() + 4));
    return s + "WAVE" + chunks;
}

TEST_F(MixerTest, WavImagesGiveABufferOrZero)
{
    const std::string samples(400, '\x10');
    // Two of the refusals turn on arithmetic: 402 declared bytes run 2 past the 400 present, and
    // 0xFFFFFFF8 plus the 8-byte header is 0 in 32 bits, so a wrapped sum would seem to fit.
    const struct {
        const char* what;
        std::string image;
        ALint frequency, bits, channels, size;   // frequency 0: no buffer
    } rows[] = {
        {"an odd LIST chunk before fmt", Riff(Chunk("LIST", "abc") + Fmt(1, 2, 22050, 16) + Chunk("data", samples)), 22050, 16, 2, 400},
        {"an 18-byte fmt", Riff(Fmt(1, 1, 11025, 8, 2) + Chunk("data", samples)), 11025, 8, 1, 400},
        {"24-bit PCM", Riff(Fmt(1, 1, 44100, 24) + Chunk("data", samples.substr(0, 399))), 0, 0, 0, 0},
        {"format tag 3", Riff(Fmt(3, 1, 44100, 16) + Chunk("data", samples)), 0, 0, 0, 0},
        {"data before fmt", Riff(Chunk("data", samples) + Fmt(1, 1, 44100, 16)), 0, 0, 0, 0},
        {"11 bytes", Riff("").substr(0, 11), 0, 0, 0, 0},
        {"not WAVE", "RIFF\x04\0\0\0AVI " + Fmt(1, 1, 1, 8), 0, 0, 0, 0},
        {"a chunk past the end", Riff(Fmt(1, 1, 44100, 16) + Chunk("data", samples, 402)), 0, 0, 0, 0},
        {"a size that wraps 32 bits", Riff(Chunk("JUNK", "", 0xFFFFFFF8u) + Fmt(1, 1, 44100, 16) + Chunk("data", samples)), 0, 0, 0, 0},
        {"a fmt shorter than 16", Riff(Chunk("fmt ", std::string(14, '\x01')) + Chunk("data", samples)), 0, 0, 0, 0},
        {"a truncated chunk header", Riff(Fmt(1, 1, 44100, 16) + "dat"), 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A copy of its own, so reading past the image's end is caught.
        std::vector<uint8_t> image(row.image.begin(), row.image.end());
        ALuint buffer = WAV_CreateBuffer(image.data(), int64_t(image.size()));
        if (row.frequency == 0) {
            EXPECT_EQ(buffer, 0u);
            continue;
        }
        ASSERT_NE(buffer, 0u);
        const struct { ALenum param; ALint value; } fields[] = {
            {AL_FREQUENCY, row.frequency}, {AL_BITS, row.bits}, {AL_CHANNELS, row.channels}, {AL_SIZE, row.size}};
        for (const auto& field : fields) {
            // No expected value is -1, so a query that writes nothing fails the check.
            ALint v = -1;
            alGetBufferi(buffer, field.param, &v);
            EXPECT_EQ(v, field.value) << field.param;
        }
        // The buffer points into the image instead of copying the samples, so the image must
        // outlive it; the buffer is therefore deleted inside the loop.
        EXPECT_EQ(Mixer_FindBuffer(context, buffer)->data, image.data() + image.size() - 400);
        alDeleteBuffers(1, &buffer);
    }
}
