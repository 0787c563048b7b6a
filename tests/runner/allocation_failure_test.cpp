// Every allocation of a start-up made to fail in turn: each failure, before the out-of-memory hook is
// installed or after, ends the process as the hook ends it; and the hook's own failures.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/gc_barrier.h"
#include "core/memory_manager.h"
#include "platform/load_save.h"
#include "runner/process_entry.h"
#include "runner/small_game.h"
#include "script/runtime_error.h"
#include "support/temp_dir.h"

namespace {

#if VANTREL_CHECKED_HEAP
// The checked build's switch: the n-th request of the process fails.
const char kSwitch[] = "VANTREL_FAIL_ALLOCATION";
const char kFailureLine[] = "Memory allocation failed: Attempting to allocate ";
const char kStartupEnd[] = "Entering main loop.\n";
// The real executable is started for the first requests: its static initialisers, the joining of the
// arguments and everything before the hook is installed. The rest of the start-up runs in children
// forked from here, the n-th request after Process_Main's start failing: the same code, without an
// exec for each.
constexpr int kExecutableRequests = 40;
constexpr int kRangeSize = 500;
constexpr int kRanges = 4;
constexpr int kStartupCap = 8000;  // a start-up longer than this is a fault of its own
constexpr int kChildrenAtOnce = 3;

enum class Outcome { EndedByFailure, PastStartup, Wrong };

struct Child {
    int n = 0;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point started;
};

// A scratch bundle ("assets/game.unx") with the executable beside it and HOME inside.
class FailureBundle {
public:
    FailureBundle()
    {
        std::filesystem::copy_file(VANTREL_EXECUTABLE, m_dir.File("vantrel"));
        std::filesystem::create_directories(m_dir.File("home"));
        std::filesystem::create_directories(m_dir.File("assets"));
        m_written = SmallGame_Write(SmallGame{}, m_dir.File("assets/game.unx"));
    }
    bool Written() const { return m_written; }
    std::string Out(int n) const { return m_dir.File("out." + std::to_string(n)); }
    std::string Err(int n) const { return m_dir.File("err." + std::to_string(n)); }

    // In the child: its environment and its output files.
    void EnterChild(int n)
    {
        setenv("HOME", m_dir.File("home").c_str(), 1);
        // A sanitizer report must not pass for the hook's status 1; leaks do not matter here.
        setenv("ASAN_OPTIONS", "detect_leaks=0:exitcode=86", 1);
        setenv("UBSAN_OPTIONS", "halt_on_error=1:exitcode=86", 1);
        int out = open(Out(n).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(Err(n).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
    }

    // The real executable with its n-th request failing.
    Child StartExecutable(int n)
    {
        Child c{n, fork(), std::chrono::steady_clock::now()};
        if (c.pid == 0) {
            EnterChild(n);
            setenv(kSwitch, std::to_string(n).c_str(), 1);
            std::string exe = m_dir.File("vantrel");
            char* argv[] = {exe.data(), nullptr};
            execv(exe.c_str(), argv);
            _exit(127);
        }
        return c;
    }

    // The process entry run in a fork of this process, its n-th request failing.
    Child StartForked(int n)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        Child c{n, fork(), std::chrono::steady_clock::now()};
        if (c.pid == 0) {
            EnterChild(n);
            // The executable's directory is this test's: the bundle is named in full.
            LoadSave_SetBundlePrefix(m_dir.File("assets/").c_str());
            char name[] = "vantrel";
            char* argv[] = {name, nullptr};
            MemoryManager::FailRequestAfter(n);
            _exit(Process_Main(1, argv));
        }
        return c;
    }

private:
    TempDir m_dir;
    bool m_written = false;
};

// The failure line with its size and the end of the line: "… allocate N bytes\n".
bool HasFailureLine(const std::string& out)
{
    size_t at = out.find(kFailureLine);
    if (at == std::string::npos)
        return false;
    size_t digits = at + sizeof kFailureLine - 1;
    size_t end = digits;
    while (end < out.size() && out[end] >= '0' && out[end] <= '9')
        end++;
    return end > digits && out.compare(end, 7, " bytes\n") == 0;
}

// Waits for the child: it ends through the failure (status 1 and the line), or its start-up ends
// first (a failure in the main loop, or none: then it is stopped).
Outcome Finish(FailureBundle& bundle, const Child& c, std::string* why)
{
    auto deadline = c.started + std::chrono::seconds(60);
    int status = 0;
    bool stopped = false;
    while (waitpid(c.pid, &status, WNOHANG) != c.pid) {
        if (ReadWholeFile(bundle.Out(c.n)).find(kStartupEnd) != std::string::npos) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            stopped = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            *why = "did not end, nor reach the main loop";
            return Outcome::Wrong;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::string out = ReadWholeFile(bundle.Out(c.n));
    std::string err = ReadWholeFile(bundle.Err(c.n));
    size_t startupEnd = out.find(kStartupEnd);
    size_t failure = out.find(kFailureLine);
    if (startupEnd != std::string::npos && (stopped || failure == std::string::npos || failure > startupEnd))
        return Outcome::PastStartup;
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == 1 && HasFailureLine(out) && err.find("Sanitizer") == std::string::npos
        && err.find("runtime error") == std::string::npos)
        return Outcome::EndedByFailure;
    *why = "status " + std::to_string(code) + "\n--- out (end):\n" + out.substr(out.size() > 1500 ? out.size() - 1500 : 0)
           + "\n--- err:\n" + err.substr(0, 3000);
    return Outcome::Wrong;
}

// Runs requests first..last (a few children at a time) until one is past the start-up; that one's
// number, or 0 when none was. Every earlier request must have ended the process through the failure.
template <typename Start>
int Scan(FailureBundle& bundle, int first, int last, Start start)
{
    int pastStartup = 0;
    int failures = 0;
    std::vector<Child> running;
    int next = first;
    while (!running.empty() || (next <= last && pastStartup == 0)) {
        while (next <= last && pastStartup == 0 && int(running.size()) < kChildrenAtOnce)
            running.push_back(start(next++));
        Child c = running.front();
        running.erase(running.begin());
        std::string why;
        Outcome outcome = Finish(bundle, c, &why);
        if (outcome == Outcome::PastStartup && (pastStartup == 0 || c.n < pastStartup))
            pastStartup = c.n;
        if (outcome == Outcome::Wrong && (pastStartup == 0 || c.n < pastStartup)) {
            ADD_FAILURE() << "request " << c.n << ": " << why;
            if (++failures >= 5)
                break;
        }
    }
    for (const Child& c : running) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, nullptr, 0);
    }
    return pastStartup;
}

// The executable's first requests: static initialisers, the joined command line, the working
// directory, the parse, and the start of the early initialisation, where the hook is installed.
TEST(AllocationFailure, EachEarlyRequestOfTheExecutableEndsItAsTheHookDoes)
{
    FailureBundle bundle;
    ASSERT_TRUE(bundle.Written());
    int past = Scan(bundle, 1, kExecutableRequests, [&](int n) { return bundle.StartExecutable(n); });
    EXPECT_EQ(past, 0) << "the start-up ended within " << kExecutableRequests << " requests";
}

// Every later request of the start-up, up to the main loop, in ranges that CTest runs side by side;
// the last range goes on to the main loop.
class AllocationFailureRange : public ::testing::TestWithParam<int> {};

TEST_P(AllocationFailureRange, EachRequestOfTheStartupEndsTheProcessAsTheHookDoes)
{
    FailureBundle bundle;
    ASSERT_TRUE(bundle.Written());
    int first = 1 + GetParam() * kRangeSize;
    bool last = GetParam() == kRanges - 1;
    int past = Scan(bundle, first, last ? kStartupCap : first + kRangeSize - 1,
                    [&](int n) { return bundle.StartForked(n); });
    // The main loop lies well past the early requests: the scan must have reached into the start-up.
    EXPECT_TRUE(past == 0 || past > kExecutableRequests) << past;
    if (last)
        EXPECT_NE(past, 0) << "the start-up did not reach the main loop within " << kStartupCap << " requests";
}

INSTANTIATE_TEST_SUITE_P(Ranges, AllocationFailureRange, ::testing::Range(0, kRanges));

#endif  // the failure switch exists in checked builds only

// A refusal after the first `s_allow` requests of the system heap.
int s_allow;
void* RefuseAfter(size_t size)
{
    return s_allow-- > 0 ? std::malloc(size) : nullptr;
}

// The context stack full, so the next push must grow it.
void FillContextStack()
{
    GCContextStack& s = g_GCContextStack;
    while (s.count < s.capacity || s.capacity == 0)
        GC_PushContext(nullptr);
}

void RaisingHook(const char* message, int)
{
    RaiseErrorText(message);
}

// The hook raises an error, whose value is pushed on the context stack that was growing: the push
// must find the old stack whole, and the raised error leaves it as it was.
TEST(AllocationFailureDeathTest, HookPushingWhileTheContextStackGrowsFindsItWhole)
{
    EXPECT_EXIT(
        {
            MemoryManager::Init();
            FillContextStack();
            GCContextStack& s = g_GCContextStack;
            int count = s.count;
            MemoryManager::SetFailureHook(RaisingHook);
            s_allow = 0;  // only the growth fails; the hook's own requests are served again
            MemoryManager::SetSystemHeap(+[](size_t size) -> void* {
                if (s_allow++ == 0)
                    return nullptr;
                return std::malloc(size);
            }, nullptr);
            bool raised = false;
            try {
                GC_PushContext(nullptr);
            } catch (const ZyQSLException&) {
                raised = true;
            }
            MemoryManager::SetSystemHeap(nullptr, nullptr);
            _exit(raised && s.count == count && s.objects != nullptr && s.capacity >= count ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

// With every request refused, the hook's own requests fail inside it: the process ends with the
// failure line instead of re-entering the hook or storing through null.
TEST(AllocationFailureDeathTest, FailureInsideTheHookEndsTheProcess)
{
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the log console writes to standard output
            MemoryManager::Init();
            FillContextStack();
            MemoryManager::SetFailureHook(RaisingHook);
            s_allow = 0;
            MemoryManager::SetSystemHeap(RefuseAfter, nullptr);
            GC_PushContext(nullptr);
            _exit(3);
        },
        testing::ExitedWithCode(1), "Memory allocation failed: Attempting to allocate [0-9]+ bytes");
}

} // namespace
