// Every allocation of a start-up made to fail in turn: each failure, before the out-of-memory hook is
// installed or after, ends the process as the hook ends it; and the hook's own failures.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "os/load_save.h"
#include "runner/frame_tick.h"
#include "runner/process_entry.h"
#include "support/small_game.h"
#include "script/runtime_error.h"
#include "support/child_start.h"
#include "support/process_watch.h"
#include "support/temp_dir.h"
#include "written_game_fixture.h"

namespace {

#if VANTREL_CHECKED_HEAP
// The checked build's switch: the n-th request of the process fails.
const char kSwitch[] = "VANTREL_FAIL_ALLOCATION";
const char kFailureLine[] = "Memory allocation failed: Attempting to allocate ";
const char kStartupEnd[] = "Entering main loop.\n";
// A sanitizer report must not pass for the hook's status 1; leaks do not matter here.
const std::pair<const char*, const char*> kSanitizerOptions[] = {{"ASAN_OPTIONS", "detect_leaks=0:exitcode=86"},
                                                                 {"UBSAN_OPTIONS", "halt_on_error=1:exitcode=86"}};
// The real executable is started for the first requests: its static initialisers, the joining of the
// arguments and everything before the hook is installed. The whole start-up after the process entry
// is scanned again by forking, the same code without an exec for each request.
constexpr int kExecutableRequests = 40;
constexpr int kChildrenAtOnce = 3;

enum class Outcome { EndedByFailure, PastStartup, Wrong };

struct Child {
    int n = 0;
    pid_t pid = -1;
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
    std::string File(const std::string& name) const { return m_dir.File(name); }
    std::string Out(int n) const { return m_dir.File("out." + std::to_string(n)); }
    std::string Err(int n) const { return m_dir.File("err." + std::to_string(n)); }

    // In the child: its environment and its output files.
    void EnterChild(int n)
    {
        setenv("HOME", m_dir.File("home").c_str(), 1);
        for (const auto& [name, value] : kSanitizerOptions)
            setenv(name, value, 1);
        int out = open(Out(n).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(Err(n).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
    }

    // The real executable with its n-th request failing.
    Child StartExecutable(int n)
    {
        ChildStart child;
        child.args = {m_dir.File("vantrel")};
        child.set = {{"HOME", m_dir.File("home")}, {kSwitch, std::to_string(n)}};
        child.set.insert(child.set.end(), std::begin(kSanitizerOptions), std::end(kSanitizerOptions));
        child.out = Out(n);
        child.err = Err(n);
        return Child{n, ChildStart_Run(child)};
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
    // A failed fork gives −1, and a kill of −1 would reach every process we may signal.
    if (c.pid < 0) {
        *why = "fork failed";
        return Outcome::Wrong;
    }
    // A hang is told from a slow start-up by the child's progress (support/process_watch.h): looked at
    // every 20 ms, 1,000 still looks in a row, whatever the machine's load.
    ProcessWatch watch;
    int status = 0;
    bool stopped = false;
    for (int wait = 1; waitpid(c.pid, &status, WNOHANG) != c.pid; wait++) {
        if (ReadWholeFile(bundle.Out(c.n)).find(kStartupEnd) != std::string::npos) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            stopped = true;
            break;
        }
        if (wait % 4 == 0 && ProcessWatch_Stuck(&watch, c.pid, 1000)) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            *why = "stopped moving before it ended or reached the main loop";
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
        if (c.pid < 0)
            continue;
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

// The forked scan: one run of the start-up (the driver, itself a child of this test) forks at each of
// its requests; the fork fails that request and must end as the hook ends it, while the driver waits
// for it, notes its status and goes on with the request served. Each fork runs only from its request
// to its end, so the whole start-up is scanned for the cost of about one start-up per request's tail.
struct ForkScan {
    int resultsFd = -1;
    int64_t base = 0;        // requests before the driver's start-up began
    bool inFork = false;
    pthread_t driverThread{};  // requests of the start-up's other threads are not scanned
    std::string outPrefix;   // "<dir>/out." and "<dir>/err."
    std::string errPrefix;
    int64_t offset = 0;      // which residue of kScanStride this run scans
    int shard = 0;           // of the scanned requests, those whose place in the scan % kScanShards is this
};
ForkScan s_scan;

// The start-up grows with every builtin family, and a fork per request grew past what a test run can
// afford. The first requests are always scanned; of the rest, one in kScanStride, a different residue each
// hour (named in the failure message), so runs over time cover every request. The scanned requests are
// dealt to kScanShards drivers, each a case of its own that CTest runs beside the others.
constexpr int64_t kAlwaysScanned = 64;
constexpr int64_t kScanStride = 8;
constexpr int kScanShards = 4;

// Whether this driver forks at request k of its start-up.
bool ForkScan_Takes(int64_t k)
{
    if (k > kAlwaysScanned && (k + s_scan.offset) % kScanStride != 0)
        return false;
    int64_t place = k <= kAlwaysScanned ? k : (k + s_scan.offset) / kScanStride;
    return place % kScanShards == s_scan.shard;
}

constexpr int kNotScanned = -1;  // a request made on another thread of the driver
// A fork that could not open its own output files: it must not write into the driver's.
constexpr int kNoOutputFiles = 93;
// An error that escaped the start-up's own handling.
constexpr int kEscapedStartup = 94;

// Writes "k status\n" without the memory manager (its lock is held here).
void ForkScan_Note(int64_t k, int code)
{
    char line[64];
    int n = std::snprintf(line, sizeof line, "%lld %d\n", static_cast<long long>(k), code);
    if (write(s_scan.resultsFd, line, size_t(n)) != n)
        _exit(90);
}

bool ForkScan_AtRequest(int64_t request)
{
    if (s_scan.inFork)
        return false;
    int64_t k = request - s_scan.base;
    // A fork keeps only the calling thread: failing a worker's request there would leave a process
    // with no main thread, which no real exhaustion can produce.
    if (!pthread_equal(pthread_self(), s_scan.driverThread) || !ForkScan_Takes(k)) {
        ForkScan_Note(k, kNotScanned);
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        s_scan.inFork = true;
        int out = open((s_scan.outPrefix + std::to_string(k)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((s_scan.errPrefix + std::to_string(k)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(kNoOutputFiles);
        return true;
    }
    if (pid < 0) {  // no fork, no scan of this request; never wait on or kill −1
        ForkScan_Note(k, kNotScanned);
        return false;
    }
    // A fork that stops moving has hung at its request (support/process_watch.h): looked at every 20 ms,
    // 1,000 still looks in a row, whatever the machine's load.
    int status = 0;
    ProcessWatch watch;
    for (int wait = 1; waitpid(pid, &status, WNOHANG) != pid; wait++) {
        if (wait % 40 == 0 && ProcessWatch_Stuck(&watch, pid, 1000)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(500);
    }
    ForkScan_Note(k, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return false;
}

// Set in the driver's fresh image: the scan's folder (the bundle's, ending in "/").
constexpr const char* kScanDriverDir = "VANTREL_SCAN_DRIVER_DIR";

// The driver, in a fresh image of this test whose output files the test already opened: one start-up
// through the process entry, forking at each scanned request.
[[noreturn]] void ForkScan_Drive(const std::string& dir)
{
    // The executable's directory is this test's: the bundle is named in full.
    LoadSave_SetBundlePrefix((dir + "assets/").c_str());
    s_scan.resultsFd = open((dir + "results").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    s_scan.outPrefix = dir + "out.";
    s_scan.errPrefix = dir + "err.";
    char name[] = "vantrel";
    char* argv[] = {name, nullptr};
    s_scan.driverThread = pthread_self();
    s_scan.base = MemoryManager::RequestCount();
    MemoryManager::SetRequestObserver(ForkScan_AtRequest);
    // The driver and every fork of it are copies of this test: an error escaping the start-up must end
    // them here, never unwind into the test body.
    int code = kEscapedStartup;
    try {
        code = Process_Main(1, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "escaped: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "escaped: an error of no standard type\n");
    }
    _exit(code);
}

// Every later request of the start-up, up to the main loop: the shard GetParam() of them.
class AllocationFailureScan : public testing::TestWithParam<int> {};

TEST_P(AllocationFailureScan, EachRequestOfTheStartupEndsTheProcessAsTheHookDoes)
{
    if (const char* dir = std::getenv(kScanDriverDir)) {
        const char* residue = std::getenv("VANTREL_SCAN_RESIDUE");
        s_scan.offset = residue ? std::abs(std::atoll(residue)) % kScanStride : 0;
        s_scan.shard = GetParam();
        ForkScan_Drive(dir);
    }
    FailureBundle bundle;
    ASSERT_TRUE(bundle.Written());
    std::string results = bundle.File("results");
    // The shards of one run agree on the residue: it changes by the hour.
    auto hours = std::chrono::duration_cast<std::chrono::hours>(std::chrono::system_clock::now().time_since_epoch());
    s_scan.offset = int64_t(hours.count() % kScanStride);
    // A failure seen in some hour is run again by naming its residue.
    if (const char* residue = std::getenv("VANTREL_SCAN_RESIDUE"))
        s_scan.offset = std::abs(std::atoll(residue)) % kScanStride;
    s_scan.shard = GetParam();
    SCOPED_TRACE(testing::Message() << "scanned: requests up to " << kAlwaysScanned << ", then k + " << s_scan.offset
                                    << " divisible by " << kScanStride << "; of those, shard " << s_scan.shard
                                    << " of " << kScanShards);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t driver = fork();
    // The driver leads a process group of its own, which its forks join: stopping the group stops a fork
    // that was still running (or hung at its request) when the start-up ended, instead of leaving it behind.
    if (driver > 0)
        setpgid(driver, driver);
    if (driver == 0) {
        setpgid(0, 0);
        bundle.EnterChild(0);
        // The start-up is scanned in a fresh image of this test: a process entry run in a copy of a process
        // whose earlier cases loaded games and filled tables would take requests no real start-up takes.
        setenv(kScanDriverDir, bundle.File("").c_str(), 1);
        setenv("VANTREL_SCAN_RESIDUE", std::to_string(s_scan.offset).c_str(), 1);
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
        char self[] = "/proc/self/exe";
        char* argv[] = {self, filter.data(), nullptr};
        execv(self, argv);
        std::perror("the scan's driver could not start a fresh image of the test");
        _exit(kEscapedStartup);
    }
    ASSERT_GT(driver, 0) << "fork failed";
    // The driver is stopped once its start-up is over; every request until then was scanned. The scan
    // takes seconds alone and many times that on a loaded machine, so it is judged by its progress, not
    // by the clock: it has stalled when it and its forks stay stuck (support/process_watch.h) for 3,000
    // looks 20 ms apart, longer than a hung fork is left.
    ProcessWatch watch;
    int status = 0;
    bool reached = false;
    while (waitpid(driver, &status, WNOHANG) != driver) {
        if (ReadWholeFile(bundle.Out(0)).find(kStartupEnd) != std::string::npos) {
            reached = true;
            break;
        }
        if (ProcessWatch_Stuck(&watch, driver, 3000))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(-driver, SIGKILL);
    waitpid(driver, &status, 0);
    ASSERT_TRUE(reached) << "the driver did not reach the main loop\n" << ReadWholeFile(bundle.Out(0)).substr(0, 3000)
                         << ReadWholeFile(bundle.Err(0)).substr(0, 3000);

    std::string lines = ReadWholeFile(results);
    int64_t expected = 1;
    int failures = 0;
    for (size_t at = 0; at < lines.size() && failures < 5;) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos)
            break;  // the driver was stopped while noting
        long long k = 0;
        int code = 0;
        ASSERT_EQ(std::sscanf(lines.c_str() + at, "%lld %d", &k, &code), 2);
        at = end + 1;
        ASSERT_EQ(k, expected) << "requests are scanned in order, each once";
        expected++;
        if (code == kNotScanned)
            continue;
        std::string out = ReadWholeFile(bundle.Out(int(k)));
        std::string err = ReadWholeFile(bundle.Err(int(k)));
        bool sanitizer = err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos;
        if (code != 1 || !HasFailureLine(out) || sanitizer) {
            failures++;
            // A fork that printed nothing: the driver's own output shows whether its line went there.
            std::string driver = out.empty() ? ReadWholeFile(bundle.Out(0)) : "";
            ADD_FAILURE() << "request " << k << " of the start-up: status " << code
                          << (code == kNoOutputFiles ? " (the fork could not open its output files)" : "")
                          << (code == kEscapedStartup ? " (an error escaped the start-up)" : "")
                          << "\n--- out (end):\n" << out.substr(out.size() > 1500 ? out.size() - 1500 : 0)
                          << "\n--- err:\n" << err.substr(0, 3000)
                          << (out.empty() ? "\n--- the driver's out (end):\n" : "")
                          << driver.substr(driver.size() > 1500 ? driver.size() - 1500 : 0);
        }
    }
    // The start-up makes well over the early requests the executable's own scan covers.
    EXPECT_GT(expected, kExecutableRequests);
    std::printf("requests of the start-up after the process entry: %lld\n", static_cast<long long>(expected - 1));
}

INSTANTIATE_TEST_SUITE_P(Shards, AllocationFailureScan, testing::Range(0, kScanShards));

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

// A game without events, started as the start-up starts it, whose next request is refused: whatever the
// frame was doing outside every event (the collector's first growth, the scene), the error the hook
// raises ends the process through the error report, as one raised in an event does.
class AllocationFailureInFrameDeathTest : public WrittenGameTest {};

TEST_F(AllocationFailureInFrameDeathTest, ARequestRefusedOutsideEveryEventEndsTheProcessThroughTheReport)
{
    Prepare(nullptr, 0, SmallGame_Bytes(SmallGame{}));
    EXPECT_EXIT(
        {
            Start();
            dup2(2, 1);  // the log console writes to standard output
            s_allow = 0;
            MemoryManager::SetSystemHeap(+[](size_t size) -> void* {
                if (s_allow++ == 0)
                    return nullptr;
                return std::malloc(size);
            }, nullptr);
            Run_Tick();
            _exit(s_allow == 0 ? 3 : 4);  // 3: the frame made no request
        },
        testing::ExitedWithCode(1), "Memory allocation failed: Attempting to allocate [0-9]+ bytes");
}

#endif  // the failure switch, and one system allocation per block, exist in checked builds only

} // namespace
