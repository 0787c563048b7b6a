// The queue of texture images decoded ahead: worker threads take the images in file order, the main
// thread takes a decoded one at the page's first upload or decodes a queued one itself.
#include "gpu/texture_decode.h"

#include <unistd.h>

#include <atomic>
#include <new>

#include "core/memory_manager.h"
#include "core/thread.h"
#include "gpu/gpu_setup.h"
#include "gpu/image.h"

namespace {

enum DecodeState : int32_t {
    DECODE_QUEUED,
    DECODE_BUSY,      // a worker is decoding it
    DECODE_DONE,      // decoded (or found unreadable) and not yet taken
    DECODE_DISCARD,   // freed as soon as its worker is done
    DECODE_FINISHED,  // taken, claimed by the main thread, or dropped
};

struct DecodeJob {
    const uint8_t* data;
    int64_t size;
    PNGReader* decoded;  // null when the worker could not read it
    std::atomic<int32_t> state;
};

constexpr int32_t MAX_WORKERS = 4;

struct DecodeQueue {
    DecodeJob* jobs;
    int32_t count;
    int32_t next;        // the first job no worker has looked at
    int32_t limit;
    bool frameShown;
    Mutex* lock;
    Thread* workers[MAX_WORKERS];
    int32_t workerCount;
};

DecodeQueue s_Queue;

// The next queued job for a worker, marked busy; null when none is left or the worker is asked to stop.
DecodeJob* TextureDecode_NextJob(Thread* thread)
{
    DecodeQueue& q = s_Queue;
    DecodeJob* job = nullptr;
    q.lock->Lock();
    while (job == nullptr && q.next < q.count && !Thread::StopRequested(thread)) {
        DecodeJob* candidate = &q.jobs[q.next++];
        if (candidate->state.load(std::memory_order_acquire) == DECODE_QUEUED) {
            candidate->state.store(DECODE_BUSY, std::memory_order_release);
            job = candidate;
        }
    }
    q.lock->Unlock();
    return job;
}

void* TextureDecode_Worker(Thread* thread)
{
    while (DecodeJob* job = TextureDecode_NextJob(thread)) {
        PNGReader* decoded = PNG_DecodeApart(job->data, job->size, s_Queue.limit);
        s_Queue.lock->Lock();
        if (job->state.load(std::memory_order_acquire) == DECODE_DISCARD) {
            PNG_FreeReader(decoded);
            job->state.store(DECODE_FINISHED, std::memory_order_release);
        } else {
            job->decoded = decoded;
            job->state.store(DECODE_DONE, std::memory_order_release);
        }
        job->state.notify_all();
        s_Queue.lock->Unlock();
    }
    return nullptr;
}

int32_t TextureDecode_WorkerCount(int32_t jobs)
{
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    // The main thread keeps a processor of its own for the start-up it runs meanwhile.
    int32_t workers = cpus > 1 ? int32_t(cpus - 1) : 1;
    if (workers > MAX_WORKERS)
        workers = MAX_WORKERS;
    return workers < jobs ? workers : jobs;
}

} // namespace

void TextureDecode_Start(const uint8_t* const* images, const int64_t* sizes, int32_t count, int32_t limit)
{
    TextureDecode_Stop();
    DecodeQueue& q = s_Queue;
    int32_t jobs = 0;
    for (int32_t i = 0; i < count; i++)
        jobs += images[i] != nullptr && sizes[i] > 0;
    if (jobs == 0)
        return;
    q.jobs = static_cast<DecodeJob*>(MemoryManager::Alloc(sizeof(DecodeJob) * size_t(jobs), __FILE__, __LINE__, false));
    q.count = 0;
    for (int32_t i = 0; i < count; i++) {
        if (images[i] == nullptr || sizes[i] <= 0)
            continue;
        DecodeJob* job = new (&q.jobs[q.count++]) DecodeJob;
        job->data = images[i];
        job->size = sizes[i];
        job->decoded = nullptr;
        job->state.store(DECODE_QUEUED, std::memory_order_relaxed);
    }
    q.next = 0;
    q.limit = limit;
    q.frameShown = false;
    q.lock = new (MemoryManager::Alloc(sizeof(Mutex), __FILE__, __LINE__, false)) Mutex("TextureDecodeMutex");
    int32_t workers = TextureDecode_WorkerCount(jobs);
    for (int32_t i = 0; i < workers; i++) {
        Thread* thread = Thread_New();
        q.workers[q.workerCount++] = thread;
        // A worker that does not start leaves its images to the others, or to the main thread.
        if (!Thread::Start(thread, TextureDecode_Worker, nullptr, "Texture Decode Thread", false))
            break;
    }
}

uint8_t* TextureDecode_Take(const uint8_t* data, int64_t size, int32_t* width, int32_t* height, bool allowScale)
{
    DecodeQueue& q = s_Queue;
    PNGReader* decoded = nullptr;
    bool found = false;
    for (int32_t i = 0; q.lock != nullptr && i < q.count && !found; i++) {
        DecodeJob& job = q.jobs[i];
        if (job.data != data || job.size != size)
            continue;
        q.lock->Lock();
        // A worker at it is waited for; a queued one the main thread decodes itself.
        while (job.state.load(std::memory_order_acquire) == DECODE_BUSY) {
            q.lock->Unlock();
            job.state.wait(DECODE_BUSY, std::memory_order_acquire);
            q.lock->Lock();
        }
        int32_t state = job.state.load(std::memory_order_acquire);
        if (state == DECODE_QUEUED || state == DECODE_DONE) {
            found = true;
            decoded = job.decoded;
            job.decoded = nullptr;
            job.state.store(DECODE_FINISHED, std::memory_order_release);
        }
        q.lock->Unlock();
    }
    // An image the worker could not read is decoded again here, so its failure lines come out as ever.
    if (decoded == nullptr)
        return PNG_Decode(data, size, width, height, allowScale);
    return PNG_Adopt(decoded, data, size, width, height, allowScale);
}

void TextureDecode_FrameShown()
{
    DecodeQueue& q = s_Queue;
    if (q.lock == nullptr || q.frameShown)
        return;
    q.frameShown = true;
    q.lock->Lock();
    for (int32_t i = 0; i < q.count; i++) {
        DecodeJob& job = q.jobs[i];
        switch (job.state.load(std::memory_order_acquire)) {
        case DECODE_QUEUED: job.state.store(DECODE_FINISHED, std::memory_order_release); break;
        case DECODE_BUSY: job.state.store(DECODE_DISCARD, std::memory_order_release); break;
        case DECODE_DONE:
            PNG_FreeReader(job.decoded);
            job.decoded = nullptr;
            job.state.store(DECODE_FINISHED, std::memory_order_release);
            break;
        default: break;
        }
    }
    q.lock->Unlock();
}

void TextureDecode_Stop()
{
    DecodeQueue& q = s_Queue;
    if (q.lock == nullptr)
        return;
    for (int32_t i = 0; i < q.workerCount; i++) {
        Thread_Delete(q.workers[i], q.workers[i]->error == 0);
        q.workers[i] = nullptr;
    }
    q.workerCount = 0;
    for (int32_t i = 0; i < q.count; i++) {
        PNG_FreeReader(q.jobs[i].decoded);
        q.jobs[i].~DecodeJob();
    }
    MemoryManager::Free(q.jobs);
    q.jobs = nullptr;
    q.count = q.next = 0;
    q.lock->~Mutex();
    MemoryManager::Free(q.lock);
    q.lock = nullptr;
}
