// Recording: the system library's capture device polled into a ring buffer of 16 kHz mono samples.
#include <new>

#include "mixer/system_al.h"
#include "core/memory_manager.h"
#include "core/thread.h"

// Records by polling the system library's capture device on a thread and handing samples to the
// reader through a ring buffer. The library and systemCapture must be set before OpenCapture,
// which starts the thread. The thread idles until StartCapture sets the capturing flag, then moves
// fixed blocks into the ring.
enum : int { CAPTURE_BLOCK_SAMPLES = 1024 };

ALCdevice_capture_openal::ALCdevice_capture_openal()
    : al{}, systemCapture(nullptr), ring(nullptr), capturing(false), opened(false), threadStarted(false)
{
    thread = Thread_New();
}

ALCdevice_capture_openal::~ALCdevice_capture_openal()
{
    // The order matters: the thread is joined before its system device closes, and the library
    // stays loaded until that close call is done.
    if (opened)
        CloseCapture();
    if (systemCapture != nullptr)
        SYSAL_DO(&al, alcCaptureCloseDevice, SysCloseDevice, systemCapture);
    systemCapture = nullptr;
    SystemAL_Unload(&al);
    Thread_Delete(thread, false);
    thread = nullptr;
}

void* ALCdevice_capture_openal::CaptureThread(Thread* thread)
{
    ALCdevice_capture_openal* d = static_cast<ALCdevice_capture_openal*>(thread->data);
    while (!Thread::StopRequested(thread)) {
        Thread_Sleep(10);
        if (!d->capturing.load(std::memory_order_acquire) || d->al.handle == nullptr)
            continue;
        // Zeroed so that a query that writes nothing counts as no samples.
        int ready[4] = {0, 0, 0, 0};
        SYSAL_DO(&d->al, alcGetIntegerv, SysGetIntegerv, d->systemCapture, ALC_CAPTURE_SAMPLES, 4, ready);
        // Waits for a whole block, 64 ms of sound at 16 kHz; a smaller amount stays in the system
        // device for a later poll.
        if (ready[0] < CAPTURE_BLOCK_SAMPLES)
            continue;
        int16_t samples[CAPTURE_BLOCK_SAMPLES];
        SYSAL_DO(&d->al, alcCaptureSamples, SysCaptureSamples, d->systemCapture, samples, CAPTURE_BLOCK_SAMPLES);
        // A full ring keeps what it has and drops the rest.
        d->ring->Write(samples, int32_t(sizeof(samples)));
    }
    return nullptr;
}

void ALCdevice_capture_openal::OpenCapture(int32_t frequency, int32_t samples)
{
    (void)frequency;
    opened = true;
    // The ring must exist before the thread starts, since the thread writes to it without a null
    // check.
    ring = new (MemoryManager::Alloc(sizeof(RingBuffer), __FILE__, __LINE__, false)) RingBuffer();
    // One byte more than the samples' bytes: the ring keeps one byte free.
    ring->Init(uint64_t(samples) * 2 + 1);
    threadStarted = Thread::Start(thread, CaptureThread, this, "ALCdevice_capture_openal openRecording", false);
}

void ALCdevice_capture_openal::CloseCapture()
{
    StopCapture();
    if (threadStarted) {
        Thread::RequestStop(thread);
        // The join ensures the thread no longer uses the ring freed below.
        Thread::Join(thread);
        threadStarted = false;
    }
    if (ring != nullptr) {
        ring->~RingBuffer();
        MemoryManager::Free(ring);
        ring = nullptr;
    }
    opened = false;
}

void ALCdevice_capture_openal::StartCapture()
{
    SYSAL_DO(&al, alcCaptureStart, SysCaptureCall, systemCapture);
    capturing.store(true, std::memory_order_release);
}

void ALCdevice_capture_openal::StopCapture()
{
    SYSAL_DO(&al, alcCaptureStop, SysCaptureCall, systemCapture);
    capturing.store(false, std::memory_order_release);
}

int32_t ALCdevice_capture_openal::CaptureSamples(void* buffer, int32_t samples)
{
    if (ring == nullptr || buffer == nullptr || samples <= 0)
        return 0;
    // Converts samples to bytes. Above 0x3FFFFFFF doubling would overflow, so the size is capped
    // at 0x7FFFFFFE, which is even and keeps samples whole.
    return ring->Read(buffer, samples > 0x3FFFFFFF ? 0x7FFFFFFE : samples * 2);
}

int32_t ALCdevice_capture_openal::AvailableSamples() { return ring != nullptr ? ring->Available() / 2 : 0; }
