// Reading RIFF WAVE images: chunk walk with 64-bit bounds, the "fmt " fields and the "data" body.
#include "audio/wav_reader.h"

#include <cstring>

// Turns a RIFF WAVE image in memory into a mixer buffer. After the 12-byte header it walks the
// chunks, remembers the fields of "fmt " and ends at the first "data" chunk, skipping other kinds.
// Numbers are assembled byte by byte in little-endian order, so the image needs no alignment.
static uint32_t Wav_U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

static uint16_t Wav_U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A result of 0 marks an unsupported pair, such as 24 bits or six channels.
static ALenum Wav_Format(int bits, int channels)
{
    if (bits == 8 && channels == 1)
        return AL_FORMAT_MONO8;
    if (bits == 16 && channels == 1)
        return AL_FORMAT_MONO16;
    if (bits == 8 && channels == 2)
        return AL_FORMAT_STEREO8;
    if (bits == 16 && channels == 2)
        return AL_FORMAT_STEREO16;
    return 0;
}

ALuint WAV_CreateBuffer(const uint8_t* image, int64_t size)
{
    if (image == nullptr || size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
        return 0;
    bool formatSeen = false;
    int channels = 0, bits = 0;
    uint32_t rate = 0;
    int64_t at = 12;
    while (at < size) {
        if (at + 8 > size)
            return 0;
        const uint8_t* header = image + at;
        // Held in 64 bits so that the sum below cannot wrap: a size of 0xFFFFFFFF stays large and
        // fails the bounds test.
        int64_t bodySize = int64_t(Wav_U32(header + 4));
        int64_t body = at + 8;
        if (body + bodySize > size)
            return 0;
        const uint8_t* p = image + body;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            // Format tag 1 is plain PCM. The fields read below end at byte 15 of the body, hence
            // the minimum of 16.
            if (bodySize < 16 || Wav_U16(p) != 1)
                return 0;
            channels = Wav_U16(p + 2);
            rate = Wav_U32(p + 4);
            bits = Wav_U16(p + 14);
            formatSeen = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!formatSeen)
                return 0;
            ALuint buffer = 0;
            alGenBuffers(1, &buffer);
            if (alGetError() != AL_NO_ERROR || buffer == 0)
                return 0;
            ALenum format = Wav_Format(bits, channels);
            // Size and rate are passed on as signed 32-bit values, so larger ones would turn
            // negative.
            if (format == 0 || bodySize > 0x7FFFFFFF || rate > 0x7FFFFFFFu)
                return 0;
            alBufferData(buffer, format, p, ALsizei(bodySize), ALsizei(rate));
            return alGetError() == AL_NO_ERROR ? buffer : 0;
        }
        // Chunks are padded to an even length: a 5-byte body at offset 20 is followed by a header
        // at 26, not 25.
        at = body + bodySize + (bodySize & 1);
    }
    return 0;
}
