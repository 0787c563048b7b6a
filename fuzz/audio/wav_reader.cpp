// Fuzz target over the WAV reader: any image either gives 0 or a buffer that mixes without reading past
// the image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mixer/mixer.h"
#include "audio/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so a read past the image is caught.
    std::vector<uint8_t> image(data, data + size);
    ALCdevice_struct* device = Device_New<ALCdevice_struct>();
    aluBuildPanning(device);
    ALCcontext* context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);
    ALuint buffer = WAV_CreateBuffer(image.data(), int64_t(image.size()));
    if (buffer != 0) {
        ALuint source = 0;
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, ALint(buffer));
        alSourcePlay(source);
        int16_t out[256 * 2];
        for (int i = 0; i < 4; i++) {
            aluMixBlock(device, out, 256);
            aluAdvanceSources(device, 256);
        }
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    Device_Delete(device);
    return 0;
}
