// A mixer context over a device without a thread, with helpers that make buffers and mix blocks.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "mixer/mixer.h"

// Lets a test run the software mixer by hand, one block at a time, on a device and current context
// made anew for each test. The name-based helpers act on that current context, and Mix renders the
// same device, so a source that a test starts can be checked in the samples returned. Mix only
// renders; MixAndAdvance then also moves the sources on by the same number of frames.
class MixerTest : public testing::Test {
public:
    void SetUp() override
    {
        device = Device_New<ALCdevice_struct>();
        aluBuildPanning(device);
        context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
        // Reading the error also clears it, so a test's first check does not see one left by the
        // setup.
        alGetError();
        g_MixerLastBlockTime.store(0);
        g_AudioTickTime.store(0);
    }

    void TearDown() override
    {
        // A context must not be current when it is destroyed, and it goes before the device it was
        // created on.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        Device_Delete(device);
        Mixer_SetTimeFunction(nullptr);
    }

    ALuint NewSource()
    {
        ALuint name = 0;
        alGenSources(1, &name);
        return name;
    }

    // A buffer over bytes the fixture keeps alive.
    ALuint NewBuffer(ALenum format, const void* bytes, size_t size, ALsizei frequency)
    {
        // The copy lets the caller's memory go at once, as the temporary vector in Constant16
        // does.
        m_data.emplace_back(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        ALuint name = 0;
        alGenBuffers(1, &name);
        alBufferData(name, format, m_data.back().data(), ALsizei(size), frequency);
        return name;
    }

    ALuint Mono16(const std::vector<int16_t>& samples, ALsizei frequency = 48000)
    {
        return NewBuffer(AL_FORMAT_MONO16, samples.data(), samples.size() * 2, frequency);
    }

    ALuint Constant16(int16_t value, int frames, ALsizei frequency = 48000)
    {
        return Mono16(std::vector<int16_t>(size_t(frames), value), frequency);
    }

    MixSource* Source(ALuint name) { return Mixer_FindSource(context, name); }

    // One block of 16-bit stereo output.
    std::vector<int16_t> Mix(int32_t frames)
    {
        // Two samples a frame, so 256 frames give 512. The filler 12345 makes a sample the mixer
        // left unwritten differ from silence.
        std::vector<int16_t> out(size_t(frames) * 2, 12345);
        aluMixBlock(device, out.data(), frames);
        return out;
    }

    std::vector<int16_t> MixAndAdvance(int32_t frames)
    {
        std::vector<int16_t> out = Mix(frames);
        aluAdvanceSources(device, frames);
        return out;
    }

    ALCdevice_struct* device = nullptr;
    ALCcontext* context = nullptr;

private:
    std::deque<std::vector<uint8_t>> m_data;
};
