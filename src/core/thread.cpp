// Threads the runtime starts itself, their stop flag, and millisecond sleep.
#include "core/thread.h"

#include <cerrno>
#include <ctime>

#include <new>

#include "core/memory_manager.h"

// Runs a caller's function on a POSIX thread and keeps its state in a Thread record. Start fills
// the record and launches Thread_Entry, which calls the function and lowers the running flag once
// it returns. Stopping is cooperative: RequestStop only raises a flag that the function has to
// poll, and Join waits for the return.
static ThreadCreateFunction g_threadCreate = pthread_create;

static void* Thread_Entry(void* arg)
{
    Thread* thread = static_cast<Thread*>(arg);
    void* result = thread->function(thread);
    thread->running.store(0, std::memory_order_release);
    return result;
}

bool Thread::Start(Thread* thread, ThreadFunction function, void* data, const char* name, bool flag)
{
    (void)name;
    (void)flag;
    thread->data = data;
    thread->function = function;
    // Raised before creation, because a short function may finish and clear it before
    // g_threadCreate returns.
    thread->running.store(1, std::memory_order_release);
    thread->error = g_threadCreate(&thread->handle, nullptr, Thread_Entry, thread);
    if (thread->error != 0) {
        thread->running.store(0, std::memory_order_release);
        return false;
    }
    return true;
}

void Thread::Join(Thread* thread)
{
    pthread_join(thread->handle, nullptr);
}

void Thread::RequestStop(Thread* thread)
{
    if (thread->stopLock != nullptr)
        thread->stopLock->Lock();
    thread->stop.store(1, std::memory_order_release);
    if (thread->stopLock != nullptr)
        thread->stopLock->Unlock();
}

void Thread::SetCreateFunction(ThreadCreateFunction create)
{
    g_threadCreate = create != nullptr ? create : pthread_create;
}

void Thread_Sleep(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    timespec wait;
    wait.tv_sec = milliseconds / 1000;
    // nanosleep needs less than a full second here: 1500 ms becomes 1 s and 500000000 ns.
    wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    timespec left;
    // An interrupted nanosleep leaves the unslept time in left, so the wait continues instead of
    // starting over.
    while (nanosleep(&wait, &left) != 0 && errno == EINTR)
        wait = left;
}

Thread* Thread_New()
{
    Thread* thread = new (MemoryManager::Alloc(sizeof(Thread), __FILE__, __LINE__, true)) Thread();
    thread->stopLock = new (MemoryManager::Alloc(sizeof(Mutex), __FILE__, __LINE__, false)) Mutex("TermMutex");
    return thread;
}

void Thread_Delete(Thread* thread, bool started)
{
    if (thread == nullptr)
        return;
    // Thread_Entry still writes to the record after the function returns, so the join must precede
    // the freeing.
    if (started) {
        Thread::RequestStop(thread);
        Thread::Join(thread);
    }
    thread->stopLock->~Mutex();
    MemoryManager::Free(thread->stopLock);
    thread->~Thread();
    MemoryManager::Free(thread);
}
