// The silent output device: keeps every source advancing in real time and discards what it mixes.
#include "mixer/alu.h"
#include "mixer/device.h"
#include "core/memory_manager.h"
#include "core/thread.h"

// Mixes blocks on its own thread at the pace of the mixer clock, so sources move on as they would
// with audible output. StartPlayback starts the thread and StopPlayback only asks it to end. The
// destructor disposes of the thread before freeing the block it writes into.
ALCdevice_null::ALCdevice_null() : threadStarted(false)
{
    thread = Thread_New();
}

ALCdevice_null::~ALCdevice_null()
{
    Thread_Delete(thread, threadStarted);
    thread = nullptr;
    MemoryManager::Free(block);
    block = nullptr;
}

void* ALCdevice_null::MixThread(Thread* thread)
{
    ALCdevice_null* d = static_cast<ALCdevice_null*>(thread->data);
    int64_t size = int64_t(aluFormatBytes(d->format)) * aluFormatChannels(d->format) * d->updateSize;
    d->block = MemoryManager::Alloc(size_t(size), __FILE__, __LINE__, true);
    int64_t base = Mixer_Time();
    while (!Thread::StopRequested(thread)) {
        int64_t due = (Mixer_Time() - base) * d->frequency / 1000000;
        if (due < d->updateSize) {
            Thread_Sleep(1);
            continue;
        }
        do {
            aluMixBlock(d, d->block, d->updateSize);
            aluAdvanceSources(d, d->updateSize);
            due -= d->updateSize;
            // The base moves by one block's duration, not to the present, so blocks missed during
            // a long sleep are still mixed: 480 frames at 48000 Hz move it 10000 microseconds.
            base += int64_t(d->updateSize) * 1000000 / d->frequency;
        } while (due >= d->updateSize);
    }
    return nullptr;
}

void ALCdevice_null::StartPlayback()
{
    threadStarted = Thread::Start(thread, MixThread, this, "ALCdevice_null thread", false);
}

void ALCdevice_null::StopPlayback()
{
    Thread::RequestStop(thread);
}
