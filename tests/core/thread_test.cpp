// Recursive mutex, thread start and stop, and sleep.
#include "core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

TEST(Mutex, RecursiveLockIsFreeAfterAsManyUnlocks)
{
    Mutex mutex("TestMutex");
    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(mutex.Lock());
    mutex.Unlock();
    // Still held once: another thread must wait.
    std::atomic<bool> taken{false};
    std::thread other([&] {
        mutex.Lock();
        taken = true;
        mutex.Unlock();
    });
    // Gives the other thread time to reach the lock. If it is slow to start, taken is still false,
    // so a busy machine cannot make the check below fail.
    Thread_Sleep(20);
    EXPECT_FALSE(taken.load());
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(taken.load());
}

// A two-way handshake: the worker sets entered once it runs, and the test sets release to let it
// return.
struct Gate {
    std::atomic<bool> release{false};
    std::atomic<bool> entered{false};
};

static void* WaitAtGate(Thread* thread)
{
    Gate* gate = static_cast<Gate*>(thread->data);
    gate->entered = true;
    while (!gate->release.load())
        Thread_Sleep(1);
    return nullptr;
}

TEST(Thread, RunningStaysSetUntilTheFunctionReturns)
{
    Thread thread;
    Gate gate;
    ASSERT_TRUE(Thread::Start(&thread, WaitAtGate, &gate, "Gate", false));
    EXPECT_EQ(thread.error, 0);
    EXPECT_EQ(thread.data, &gate);
    // Waiting for entered makes sure the function is really executing, held at the gate, when
    // IsRunning is checked.
    while (!gate.entered.load())
        Thread_Sleep(1);
    EXPECT_TRUE(Thread::IsRunning(&thread));
    gate.release = true;
    Thread::Join(&thread);
    EXPECT_FALSE(Thread::IsRunning(&thread));
}

// Has the signature of pthread_create and, like it, reports failure through the return value and
// not errno.
static int RefuseToCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    return EAGAIN;
}

TEST(Thread, FailedStartLeavesRunningClearAndTheError)
{
    Thread thread;
    Gate gate;
    Thread::SetCreateFunction(RefuseToCreate);
    bool started = Thread::Start(&thread, WaitAtGate, &gate, "Refused", false);
    // Puts normal creation back before the checks, so the thread tests that follow can start real
    // threads.
    Thread::SetCreateFunction(nullptr);
    EXPECT_FALSE(started);
    EXPECT_FALSE(Thread::IsRunning(&thread));
    EXPECT_EQ(thread.error, EAGAIN);
    EXPECT_FALSE(gate.entered.load());
}

// Polls the flag without the lock, as the collector thread does.
static void* WorkUntilStopped(Thread* thread)
{
    std::atomic<int>* rounds = static_cast<std::atomic<int>*>(thread->data);
    while (!Thread::StopRequested(thread))
        (*rounds)++;
    return nullptr;
}

TEST(Thread, StopProtocolEndsTheThread)
{
    Thread* thread = new Thread();
    // The lock is in place before the thread starts, and the test deletes it only after the join,
    // when the worker can no longer use it.
    thread->stopLock = new Mutex("TermMutex");
    std::atomic<int> rounds{0};
    ASSERT_TRUE(Thread::Start(thread, WorkUntilStopped, &rounds, "Worker", false));
    // A thousand rounds prove that the worker is polling before the stop is asked for.
    while (rounds.load() < 1000)
        std::this_thread::yield();
    std::future<void> stopped = std::async(std::launch::async, [thread] {
        // The request must come before the join, since the worker's loop ends only when it sees
        // the stop.
        Thread::RequestStop(thread);
        Thread::Join(thread);
    });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the thread never saw stop";
    EXPECT_FALSE(Thread::IsRunning(thread));
    delete thread->stopLock;
    delete thread;
}

static double MillisecondsOf(int request)
{
    auto start = std::chrono::steady_clock::now();
    Thread_Sleep(request);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

TEST(Thread, SleepLastsAtLeastTheRequest)
{
    EXPECT_GE(MillisecondsOf(16), 16.0);
    // Longer than a second on purpose: nanosleep wants whole seconds apart from nanoseconds, here
    // 1 and 500000000.
    EXPECT_GE(MillisecondsOf(1500), 1500.0);
}

// A real handler is needed because the default action of SIGUSR1 ends the process, and an ignored
// signal would not interrupt the sleep.
static void IgnoreSignal(int) {}

TEST(Thread, SleepResumesAfterASignal)
{
    struct sigaction action = {};
    action.sa_handler = IgnoreSignal;   // no SA_RESTART: nanosleep returns EINTR
    struct sigaction old;
    sigaction(SIGUSR1, &action, &old);
    pthread_t sleeper = pthread_self();
    std::thread poker([sleeper] {
        // The signals come about 30 ms apart, so all five should land inside the 400 ms sleep. A
        // sleep that gave up at the first would last only about 30 ms.
        for (int i = 0; i < 5; i++) {
            Thread_Sleep(30);
            pthread_kill(sleeper, SIGUSR1);
        }
    });
    double slept = MillisecondsOf(400);
    poker.join();
    // The old action returns only after the join, so no late signal can meet it.
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_GE(slept, 400.0);
}
