// The output device on the system OpenAL library: four queued system buffers refilled by a polling thread.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "mixer/alu.h"
#include "mixer/system_al.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/thread.h"

enum : int { SYSTEM_BUFFERS = 4, SYSTEM_BLOCK_FRAMES = 800, SYSTEM_BLOCK_BYTES = 3200, SYS_AL_BUFFERS_PROCESSED = 0x1016, SYS_AL_SOURCE_STATE = 0x1010, SYS_AL_PLAYING = 0x1012 };

// The device whose thread feeds the system library, if any.
static ALCdevice_openal* s_playingDevice;
// The process that started the device's thread: a forked copy has no such thread and must not wait for it.
static pid_t s_playingProcess;

ALCdevice_openal::ALCdevice_openal()
    : al{}, systemDevice(nullptr), systemContext(nullptr), systemBuffers{}, systemSource(0), threadStarted(false),
      staging{}
{
    if (!SystemAL_Load(&al))
        return;
    thread = Thread_New();
}

ALCdevice_openal::~ALCdevice_openal()
{
    if (s_playingDevice == this)
        s_playingDevice = nullptr;
    Thread_Delete(thread, threadStarted);
    thread = nullptr;
    if (systemContext != nullptr || systemDevice != nullptr)
        ClosePlayback();
    MemoryManager::Free(block);
    block = nullptr;
    SystemAL_Unload(&al);
}

void ALCdevice_openal::OpenPlayback(const char* name)
{
    (void)name;
    if (al.handle == nullptr)
        return;
    systemDevice = SYSAL_CALL(&al, alcOpenDevice, SysOpenDevice, nullptr, nullptr);
    g_pLogConsole->Output("g_device is %p\n", systemDevice);
    if (systemDevice == nullptr)
        return;
    systemContext = SYSAL_CALL(&al, alcCreateContext, SysCreateContext, nullptr, systemDevice, nullptr);
    g_pLogConsole->Output("g_context is %p\n", systemContext);
    if (systemContext == nullptr)
        return;
    if (SYSAL_CALL(&al, alcMakeContextCurrent, SysMakeContextCurrent, 0, systemContext) != 0) {
        g_pLogConsole->Output("g_context is set as current\n");
        return;
    }
    SYSAL_DO(&al, alcDestroyContext, SysDestroyContext, systemContext);
    SYSAL_DO(&al, alcCloseDevice, SysCloseDevice, systemDevice);
    systemContext = nullptr;
    systemDevice = nullptr;
}

void ALCdevice_openal::ClosePlayback()
{
    SYSAL_DO(&al, alcMakeContextCurrent, SysMakeContextCurrent, nullptr);
    if (systemContext != nullptr)
        SYSAL_DO(&al, alcDestroyContext, SysDestroyContext, systemContext);
    if (systemDevice != nullptr)
        SYSAL_DO(&al, alcCloseDevice, SysCloseDevice, systemDevice);
    systemContext = nullptr;
    systemDevice = nullptr;
}

// The library tears itself down when the process exits; the device's thread must be stopped and the device
// closed before that, or the two meet mid-teardown.
static void OpenALDevice_StopAtExit()
{
    if (getpid() != s_playingProcess)
        return;
    if (ALCdevice_openal* device = s_playingDevice) {
        device->StopPlayback();
        // Joined, so the thread does not outlive the process's teardown either.
        Thread_Delete(device->thread, device->threadStarted);
        device->thread = nullptr;
        device->threadStarted = false;
        device->ClosePlayback();
    }
}

static int SystemError(const SystemAL* al) { return SYSAL_CALL(al, alGetError, SysGetError, 0); }

// Takes the oldest played buffer off the system source, fills it with the next block and queues it again;
// false (reported) when the library refused the block.
static bool RefillOneBuffer(ALCdevice_openal* d, const SystemAL* al)
{
    unsigned buffer = 0;
    SYSAL_DO(al, alSourceUnqueueBuffers, SysUnqueueBuffers, d->systemSource, 1, &buffer);
    d->format = AL_FORMAT_STEREO16;
    d->frequency = 48000;
    d->listenerMask = 1;
    int16_t* staging = buffer == d->systemBuffers[1] ? d->staging[1] : d->staging[0];
    aluMixBlock(d, staging, SYSTEM_BLOCK_FRAMES);
    SYSAL_DO(al, alBufferData, SysBufferData, buffer, AL_FORMAT_STEREO16, staging, SYSTEM_BLOCK_BYTES, 48000);
    SYSAL_DO(al, alSourceQueueBuffers, SysQueueBuffers, d->systemSource, 1, &buffer);
    if (SystemError(al) != 0) {
        g_pLogConsole->Output("Error buffering data in mixing loop\n");
        return false;
    }
    return true;
}

void* ALCdevice_openal::PlaybackThread(Thread* thread)
{
    ALCdevice_openal* d = static_cast<ALCdevice_openal*>(thread->data);
    const SystemAL* al = &d->al;
    do {
        Thread_Sleep(1);
        int processed = 0;
        SYSAL_DO(al, alGetSourcei, SysGetSourcei, d->systemSource, SYS_AL_BUFFERS_PROCESSED, &processed);
        if (processed < 1 || !RefillOneBuffer(d, al))
            continue;
        int state = 0;
        SYSAL_DO(al, alGetSourcei, SysGetSourcei, d->systemSource, SYS_AL_SOURCE_STATE, &state);
        if (state != SYS_AL_PLAYING) {
            // It ran dry. Playing a stopped source starts its queue over, so the blocks it already played
            // and still holds would sound a second time: each gets the next block first.
            SYSAL_DO(al, alGetSourcei, SysGetSourcei, d->systemSource, SYS_AL_BUFFERS_PROCESSED, &processed);
            for (int played = std::min(processed, SYSTEM_BUFFERS - 1); played > 0; played--) {
                aluAdvanceSources(d, SYSTEM_BLOCK_FRAMES);
                if (!RefillOneBuffer(d, al))
                    break;
            }
            SYSAL_DO(al, alSourcePlay, SysSourceCall, d->systemSource);
        }
        aluAdvanceSources(d, SYSTEM_BLOCK_FRAMES);
    } while (!Thread::StopRequested(thread));
    return nullptr;
}

void ALCdevice_openal::StartPlayback()
{
    if (al.handle == nullptr)
        return;
    SYSAL_DO(&al, alGenBuffers, SysGenNames, 4, systemBuffers);
    SYSAL_DO(&al, alGenSources, SysGenNames, 1, &systemSource);
    if (SystemError(&al) != 0) {
        g_pLogConsole->Output("Error generating sources + buffers\n");
        return;
    }
    for (int i = 0; i < 4; i++) {
        std::memset(staging[i], 0, sizeof(staging[i]));
        SYSAL_DO(&al, alBufferData, SysBufferData, systemBuffers[i], AL_FORMAT_STEREO16, staging[i], SYSTEM_BLOCK_BYTES, 48000);
        if (SystemError(&al) != 0) {
            g_pLogConsole->Output("Error buffering data\n");
            return;
        }
    }
    SYSAL_DO(&al, alSourceQueueBuffers, SysQueueBuffers, systemSource, 4, systemBuffers);
    if (SystemError(&al) != 0) {
        g_pLogConsole->Output("Error queueing data\n");
        return;
    }
    SYSAL_DO(&al, alSourcePlay, SysSourceCall, systemSource);
    if (SystemError(&al) != 0) {
        g_pLogConsole->Output("Error playing data\n");
        return;
    }
    if (thread != nullptr)
        threadStarted = Thread::Start(thread, PlaybackThread, this, "ALCdevice_openal Playback Thread", false);
    if (threadStarted) {
        static bool registered = std::atexit(OpenALDevice_StopAtExit) == 0;
        (void)registered;
        s_playingDevice = this;
        s_playingProcess = getpid();
    }
}

void ALCdevice_openal::StopPlayback()
{
    if (s_playingDevice == this)
        s_playingDevice = nullptr;
    SYSAL_DO(&al, alSourceStop, SysSourceCall, systemSource);
    if (thread != nullptr && threadStarted) {
        Thread::RequestStop(thread);
        for (int i = 0; i < 6; i++) {
            Thread_Sleep(500);
            if (!Thread::IsRunning(thread))
                break;
        }
    }
    SYSAL_DO(&al, alDeleteSources, SysDeleteNames, 1, &systemSource);
    SYSAL_DO(&al, alDeleteBuffers, SysDeleteNames, 4, systemBuffers);
    if (SystemError(&al) != 0)
        g_pLogConsole->Output("Error deleting sources + buffers\n");
}
