// Fuzz target over the mixer interface: random sequences of al* calls between mixed and advanced blocks
// must never read out of bounds, use freed records or loop without end.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "mixer/mixer.h"

namespace {

// Turns the input into a list of mixer calls, run one after another on a fresh device and context.
// Reader supplies the operation, the name, the parameter and then whatever arguments the chosen
// call needs. Mixing and advancing are operations like the others, so they fall between arbitrary
// changes of state, and both run once more before teardown.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    // Past the end it gives 0 and stays put, so a call begun on the last bytes still gets all its
    // arguments.
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v = v << 8 | Byte();
        return v;
    }
    float Float()
    {
        static const float special[] = {0.0f, -1.0f, 0.5f, 1.0f, 2.0f, 360.0f, 1e30f,
                                        std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
        uint8_t pick = Byte();
        // Picks 0 to 199 choose a listed value, for example 7 gives infinity and 8 gives NaN; the
        // other 56 take four more bytes as a raw bit pattern.
        if (pick < 200)
            return special[pick % 9];
        uint32_t bits = Word();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
};

// The 8 in case 3 is this table's length, so the two must change together.
const ALenum kFormats[] = {AL_FORMAT_MONO8, AL_FORMAT_MONO16, AL_FORMAT_STEREO8, AL_FORMAT_STEREO16,
                           AL_FORMAT_MONO_FLOAT32, AL_FORMAT_STEREO_FLOAT32, AL_FORMAT_MONO_DOUBLE_EXT, 0x1204};
const ALenum kParams[] = {AL_SOURCE_RELATIVE, AL_CONE_INNER_ANGLE, AL_CONE_OUTER_ANGLE, AL_PITCH, AL_POSITION,
                          AL_DIRECTION, AL_VELOCITY, AL_LOOPING, AL_BUFFER, AL_GAIN, AL_MIN_GAIN, AL_MAX_GAIN,
                          AL_SOURCE_STATE, AL_REFERENCE_DISTANCE, AL_ROLLOFF_FACTOR, AL_CONE_OUTER_GAIN,
                          AL_MAX_DISTANCE, AL_SEC_OFFSET, AL_SAMPLE_OFFSET, AL_BYTE_OFFSET,
                          AL_SOURCE_DOPPLER_FACTOR, AL_DISTANCE_MODEL, AL_SOURCE_NO_PANNING, AL_ORIENTATION};

// Sample bytes the buffers refer to; they outlive every context.
alignas(8) uint8_t g_samples[4096];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < sizeof(g_samples); i++)
        g_samples[i] = uint8_t(i * 37 + 11);
    ALCdevice_struct* device = Device_New<ALCdevice_struct>();
    aluBuildPanning(device);
    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    Reader in = {data, size, 0};
    int16_t out[1024 * 2];
    while (in.at < in.size) {
        uint8_t op = in.Byte();
        // The same 0 to 9 serves as source name and as buffer name, whether or not such a record
        // exists at that moment.
        ALuint name = in.Byte() % 10;
        ALenum param = kParams[in.Byte() % (sizeof(kParams) / sizeof(kParams[0]))];
        switch (op % 20) {
        case 0: { ALuint n[2]; alGenSources(1 + in.Byte() % 2, n); break; }
        case 1: alDeleteSources(1, &name); break;
        case 2: { ALuint n[2]; alGenBuffers(1 + in.Byte() % 2, n); break; }
        case 3: {
            ALenum format = kFormats[in.Byte() % 8];
            // A multiple of 8, at most 2040, so the pointer keeps the array's alignment. There the
            // size below runs from -8 to 2056, and 2040 + 2056 is exactly 4096.
            uint32_t offset = in.Byte() * 8u;
            // Up to the end of the samples, and a few sizes below 1.
            ALsizei bytes = ALsizei(in.Word() % (sizeof(g_samples) - offset + 9)) - 8;
            // The frequency runs from -10 to 199989, so zero and negative rates occur.
            alBufferData(name, format, g_samples + offset, bytes, ALsizei(in.Word() % 200000) - 10);
            break;
        }
        case 4: alDeleteBuffers(1, &name); break;
        case 5: alSourcePlay(name); break;
        case 6: alSourcePause(name); break;
        case 7: alSourceStop(name); break;
        case 8: alSourcef(name, param, in.Float()); break;
        case 9: alSourcei(name, param, ALint(in.Word() % 16) - 2); break;
        case 10: alSource3f(name, param, in.Float(), in.Float(), in.Float()); break;
        case 11: { ALuint b[3] = {ALuint(in.Byte() % 10), ALuint(in.Byte() % 10), ALuint(in.Byte() % 10)}; alSourceQueueBuffers(name, 1 + in.Byte() % 3, b); break; }
        // Asks for 0 to 3 names, which is all that b can hold.
        case 12: { ALuint b[3]; alSourceUnqueueBuffers(name, in.Byte() % 4, b); break; }
        // At most 1024 frames of two samples each, the size of out.
        case 13: aluMixBlock(device, out, 1 + ALint(in.Word() % 1024)); break;
        case 14: aluAdvanceSources(device, ALint(in.Word() % 5000)); break;
        // Six values because AL_ORIENTATION reads two vectors; the braces fix the order in which
        // they are taken from the input.
        case 15: { float v[6] = {in.Float(), in.Float(), in.Float(), in.Float(), in.Float(), in.Float()}; alListenerfv(param, v); break; }
        case 16: alListener3f(param, in.Float(), in.Float(), in.Float()); break;
        case 17: { ALfloat f; ALint i; alGetSourcef(name, param, &f); alGetSourcei(name, param, &i); alGetBufferi(name, AL_SIZE, &i); break; }
        case 18: g_AudioTickTime.store(int64_t(in.Word())); g_MixerLastBlockTime.store(int64_t(in.Word() % 3) * 1000); break;
        case 19: alDistanceModel(ALenum(0xD000 + in.Byte() % 9)); alSetListenerMask(in.Byte() % 4); break;
        }
        // OpenAL holds an error until it is read, so this lets the next call record its own.
        alGetError();
    }
    aluMixBlock(device, out, 1024);
    aluAdvanceSources(device, 1024);
    // The context is released as current before it is destroyed, and the device it was created on
    // goes last.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    Device_Delete(device);
    return 0;
}
