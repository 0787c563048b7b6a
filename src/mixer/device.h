// The output and capture device family the mixer renders into, and the system library behind it.
#pragma once
#include <atomic>
#include <cstdint>
#include <new>

#include "mixer/al_api.h"
#include "mixer/mixer_state.h"

struct Thread;
class RingBuffer;

class ALCdevice_struct {
public:
    ALCdevice_struct();
    virtual ~ALCdevice_struct();
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

    virtual void OpenPlayback(const char* name) { (void)name; }
    virtual void ClosePlayback() {}
    virtual void ResetPlayback() {}
    virtual void StartPlayback() {}
    virtual void StopPlayback() {}
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void OpenCapture(int32_t frequency, int32_t samples) { (void)frequency; (void)samples; }
    virtual void CloseCapture() {}
    virtual void StartCapture() {}
    virtual void StopCapture() {}
    virtual int32_t CaptureSamples(void* buffer, int32_t samples) { (void)buffer; (void)samples; return 0; }
    virtual int32_t AvailableSamples() { return 0; }

    int32_t error;
    int32_t format;
    int32_t frequency;
    int32_t updateSize;
    uint32_t listenerMask;
    int32_t panningChannels;
    int32_t speakerSlot[MIX_SPEAKER_SLOTS];
    float panning[MIX_PANNING_ROWS][MIX_SPEAKER_SLOTS];
    Thread* thread;   // null when the device runs no thread
    void* block;      // the silent device's mix target
};

// Creates and destroys device objects through the memory manager.
void* Device_Memory(size_t size);
template <class T> T* Device_New()
{
    void* memory = Device_Memory(sizeof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}
void Device_Delete(ALCdevice_struct* device);

// The system OpenAL library: 23 entry points resolved with dlsym from one dlopen handle.
enum SystemALFunction : int {
    SYS_alcCreateContext, SYS_alcOpenDevice, SYS_alcMakeContextCurrent, SYS_alGenBuffers, SYS_alGenSources,
    SYS_alGetError, SYS_alBufferData, SYS_alSourceQueueBuffers, SYS_alSourcePlay, SYS_alSourceStop,
    SYS_alGetSourcei, SYS_alSourceUnqueueBuffers, SYS_alDeleteSources, SYS_alDeleteBuffers,
    SYS_alcDestroyContext, SYS_alcCloseDevice, SYS_alcGetString, SYS_alcGetIntegerv, SYS_alcCaptureOpenDevice,
    SYS_alcCaptureCloseDevice, SYS_alcCaptureStart, SYS_alcCaptureStop, SYS_alcCaptureSamples,
    SYS_FUNCTION_COUNT
};

struct SystemAL {
    void* handle;
    void* functions[SYS_FUNCTION_COUNT];
};

extern const char* const g_SystemALNames[SYS_FUNCTION_COUNT];

// Loads the library under its first name, else its second; prints the outcome and the resolved entries.
// Quietly, for the capture device and the capture list, which print nothing.
bool SystemAL_Load(SystemAL* al, bool quiet = false);
void SystemAL_Unload(SystemAL* al);
// Test seam: the two library names tried; nulls restore "libopenal.so" and "libopenal.so.1".
void SystemAL_SetLibraryNames(const char* first, const char* second);

// The output device on the system library.
class ALCdevice_openal : public ALCdevice_struct {
public:
    ALCdevice_openal();
    ~ALCdevice_openal() override;
    void OpenPlayback(const char* name) override;
    void ClosePlayback() override;
    void StartPlayback() override;
    void StopPlayback() override;

    SystemAL al;
    void* systemDevice;
    void* systemContext;
    ALuint systemBuffers[4];
    ALuint systemSource;
    bool threadStarted;
    int16_t staging[4][1600];

    static void* PlaybackThread(Thread* thread);
};

// The silent output device: mixes in real time and discards the blocks.
class ALCdevice_null : public ALCdevice_struct {
public:
    ALCdevice_null();
    ~ALCdevice_null() override;
    void StartPlayback() override;
    void StopPlayback() override;

    bool threadStarted;

    static void* MixThread(Thread* thread);
};

// Recording from the system library's capture device into a ring buffer.
class ALCdevice_capture_openal : public ALCdevice_struct {
public:
    ALCdevice_capture_openal();
    ~ALCdevice_capture_openal() override;
    void OpenCapture(int32_t frequency, int32_t samples) override;
    void CloseCapture() override;
    void StartCapture() override;
    void StopCapture() override;
    int32_t CaptureSamples(void* buffer, int32_t samples) override;
    int32_t AvailableSamples() override;

    SystemAL al;
    void* systemCapture;
    RingBuffer* ring;
    std::atomic<bool> capturing;
    bool opened;
    bool threadStarted;

    static void* CaptureThread(Thread* thread);
};

