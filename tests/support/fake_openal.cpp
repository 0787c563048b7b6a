// A test double of the system OpenAL library: the 23 entry points the devices use, with answers the
// tests script through the FakeAL_ functions and counters they read back.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "support/fake_openal.h"

// Stands in for the system sound library: the exported entry points share this one block of
// atomics and play no sound. A test gets the block through FakeAL_State, sets the answers it
// wants, lets the device code run and reads the counters back. The fields are atomic because a
// device may call from its own thread while the test reads. FakeAL_Reset puts the block back to
// its starting values between cases.
static FakeALState s_state;

extern "C" {

__attribute__((visibility("default"))) FakeALState* FakeAL_State() { return &s_state; }

// Fields are stored one at a time, so a thread still calling in could see old and new values
// mixed.
__attribute__((visibility("default"))) void FakeAL_Reset()
{
    s_state.processed = 0;
    s_state.sourceState = 0x1012;
    s_state.pendingError = 0;
    s_state.failNextBufferData = 0;
    s_state.bufferDataCalls = 0;
    s_state.lastBufferBytes = 0;
    s_state.playCalls = 0;
    s_state.unqueueCalls = 0;
    s_state.unqueueCallsAtPlay = 0;
    s_state.nextUnqueued = 0;
    s_state.failCaptureOpen = 0;
    s_state.captureFrequency = 0;
    s_state.captureFormat = 0;
    s_state.captureSize = 0;
    s_state.captureReady = 0;
    s_state.capturePolls = 0;
    s_state.capturedSamples = 0;
    s_state.captureCloses = 0;
    s_state.captureStarts = 0;
}

// Only the addresses matter, as non-null handles.
static int s_device, s_context, s_capture;

void* alcOpenDevice(const char*) { return &s_device; }
void* alcCreateContext(void*, const int*) { return &s_context; }
char alcMakeContextCurrent(void*) { return 1; }
void alGenBuffers(int n, unsigned* names)
{
    for (int i = 0; i < n; i++)
        names[i] = unsigned(i + 1);
}
void alGenSources(int n, unsigned* names)
{
    for (int i = 0; i < n; i++)
        names[i] = unsigned(10 + i);
}
// Reading clears the error, so each one is reported once.
int alGetError() { return s_state.pendingError.exchange(0); }
void alBufferData(unsigned, int, const void*, int size, int)
{
    s_state.bufferDataCalls++;
    s_state.lastBufferBytes = size;
    // The request is used up here, and the failed upload has already been counted.
    if (s_state.failNextBufferData.exchange(0) != 0)
        s_state.pendingError = 0xA003;
}
void alSourceQueueBuffers(unsigned, int, const unsigned*) {}
void alSourcePlay(unsigned)
{
    // Taken before playCalls rises, so a test that sees the new play count also finds its unqueue
    // count.
    s_state.unqueueCallsAtPlay = s_state.unqueueCalls.load();
    s_state.playCalls++;
}
void alSourceStop(unsigned) {}
void alGetSourcei(unsigned, int param, int* value)
{
    if (param == 0x1016)
        *value = s_state.processed.load();
    else if (param == 0x1010)
        *value = s_state.sourceState.load();
}
void alSourceUnqueueBuffers(unsigned, int n, unsigned* names)
{
    for (int i = 0; i < n; i++) {
        // Names cycle 1, 2, 3, 4, 1, matching alGenBuffers when four buffers were made.
        names[i] = unsigned(s_state.nextUnqueued++ % 4 + 1);
        s_state.processed--;
    }
    s_state.unqueueCalls++;
}
void alDeleteSources(int, const unsigned*) {}
void alDeleteBuffers(int, const unsigned*) {}
void alcDestroyContext(void*) {}
char alcCloseDevice(void*) { return 1; }
// The literal's own final zero supplies the second one that ends the list.
const char* alcGetString(void*, int) { return "Fake Microphone\0Second Microphone\0"; }
void alcGetIntegerv(void*, int param, int size, int* values)
{
    if (param == 0x312 && size > 0) {
        s_state.capturePolls++;
        values[0] = s_state.captureReady.load();
    }
}
void* alcCaptureOpenDevice(const char*, unsigned frequency, int format, int size)
{
    s_state.captureFrequency = int(frequency);
    s_state.captureFormat = format;
    s_state.captureSize = size;
    return s_state.failCaptureOpen.load() != 0 ? nullptr : &s_capture;
}
char alcCaptureCloseDevice(void*)
{
    s_state.captureCloses++;
    return 1;
}
void alcCaptureStart(void*) { s_state.captureStarts++; }
void alcCaptureStop(void*) {}
void alcCaptureSamples(void*, void* buffer, int samples)
{
    int16_t* out = static_cast<int16_t*>(buffer);
    // The ramp continues across calls: after 480 samples the next block starts at 480.
    for (int i = 0; i < samples; i++)
        out[i] = int16_t(s_state.capturedSamples + i);
    s_state.capturedSamples += samples;
    if (s_state.captureReady.load() < 1000000)
        s_state.captureReady -= samples;
}
}
