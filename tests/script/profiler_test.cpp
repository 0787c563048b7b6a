// Profiler: the call-path tree under a scripted clock, frames and switches, the text dump and the
// debugger's binary report.
#include "script/profiler.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/rvalue.h"
#include "data/buffer.h"
#include "format/game_file.h"
#include "os/load_save.h"
#include "debugger/profiler_report.h"
#include "script/builtin_table.h"
#include "script/code_unit.h"
#include "support/temp_dir.h"

namespace {

// Reads come from the queue while it holds any, else the clock stands at `now`.
std::deque<int64_t> g_reads;
int64_t g_now;

// While the queue holds values, each read takes one off the front, so a test that queues times
// also pins how many reads a profiler call makes. One read too many falls through to g_now; one
// too few leaves a stale time for the next call.
int64_t ScriptedClock()
{
    if (g_reads.empty())
        return g_now;
    int64_t t = g_reads.front();
    g_reads.pop_front();
    return t;
}

// Appends behind whatever is still queued, so a test queues just what the next profiler call
// reads, in that order.
void Reads(std::initializer_list<int64_t> times)
{
    g_reads.insert(g_reads.end(), times);
}

void At(int64_t t)
{
    g_now = t;
}

void NoBuiltin(RValue&, CInstance*, CInstance*, int, RValue*) {}

constexpr int32_t SECTION = PROFILER_KIND_SECTION;
constexpr int32_t BUILTIN = PROFILER_KIND_BUILTIN;

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_reads.clear();
        // A frame start of 0 means that there is none, as the pausing test checks, so the resting
        // clock stands at 1 to count as a real time.
        g_now = 1;
        Profiler_SetClock(ScriptedClock);
        GameData_NewFormat = true;  // no trace unless a test asks for it
        GameData_GameName = "Vantrel Test";
        SaveArea_SetGameName("Vantrel Test");
    }
    // The profiler, its clock, the game names and the function table are globals shared between
    // tests. They are emptied here because TearDown also runs after a test that failed halfway.
    void TearDown() override
    {
        Profiler_Free();
        Profiler_SetClock(nullptr);
        GameData_NewFormat = false;
        GameData_GameName = nullptr;
        SaveArea_SetGameName(nullptr);
        Code_Function_Free();
    }

    // Profiling switched on without a dump file, as the debugger does.
    static void StartMeasuring()
    {
        // Init with a null file name leaves measuring off, so the enable call is needed. The dump
        // tests pass a path instead and measure straight after Init.
        Profiler_Init(nullptr, 0);
        Profiler_SetEnabled(true);
    }

    // The reference points into the node array, which may move when it grows, so the tests keep
    // indices and fetch the node again after further markers.
    static const ProfilerNode& Node(int32_t index) { return g_Profiler.nodes[index]; }

    // The child of parent with this kind and id, or -1.
    static int32_t Child(int32_t parent, int32_t kind, int32_t id)
    {
        // Follows the sibling chain of one parent, so it finds direct children but not deeper
        // nodes; a link of -1 ends the chain.
        for (int32_t n = Node(parent).firstChild; n >= 0; n = Node(n).nextSibling)
            if (Node(n).key == Profiler_Key(kind, id))
                return n;
        return -1;
    }

    static int32_t ChildCount(int32_t parent)
    {
        int32_t count = 0;
        for (int32_t n = Node(parent).firstChild; n >= 0; n = Node(n).nextSibling)
            count++;
        return count;
    }
};

TEST_F(ProfilerTest, MarkerTimesLeaveOutTheirOwnOverhead)
{
    StartMeasuring();
    Reads({500});
    Profiler_BeginFrame();
    EXPECT_TRUE(g_ProfilerActive);
    // Start reads the clock on entry and again when it is done; the 10 in between is the
    // profiler's own cost. With the overhead so far taken off both ends, the End at 2010 gives
    // (2010 - 10) - (1000 - 0) = 1000.
    Reads({1000, 1010});
    Profiler_Start(BUILTIN, 7);
    Reads({2010});
    Profiler_End();
    int32_t node = Child(0, BUILTIN, 7);
    // Index 0 is the root and -1 means not found, so a child that exists has an index above 0.
    ASSERT_GT(node, 0);
    EXPECT_EQ(Node(node).callCount, 1u);
    EXPECT_EQ(Node(node).totalTime, 1000u);
    EXPECT_EQ(Node(node).frameTime, 1000u);
    EXPECT_EQ(g_Profiler.frameOverhead, 10u);
    EXPECT_EQ(g_Profiler.currentNode, 0);

    Reads({3000});
    Profiler_EndFrame();
    EXPECT_EQ(g_Profiler.frameCount, 1);
    EXPECT_EQ(g_Profiler.totalFrameTime, 3000u - 500u - 10u);
    // The next frame publishes this frame's overhead and starts its own from 0.
    Reads({4000});
    Profiler_BeginFrame();
    EXPECT_EQ(g_ProfilerLastFrameOverhead, 10u);
    EXPECT_EQ(g_Profiler.frameOverhead, 0u);
    // Measured from frame start to frame start, 4000 - 500, with no overhead taken off, unlike the
    // frame time above.
    EXPECT_EQ(g_Profiler.totalElapsed, 3500u);
}

TEST_F(ProfilerTest, RepeatedSectionUnderTheStepIsOneNodeWithBothTimes)
{
    StartMeasuring();
    Reads({100});
    Profiler_BeginFrame();
    Reads({110, 110, 111});  // step start, then the step's marker
    Profiler_BeginStep();
    Reads({120, 122});
    Profiler_Start(SECTION, PROFILER_SECTION_HANDLE_STEP);
    Reads({150});
    Profiler_End();
    Reads({160, 161});
    Profiler_Start(SECTION, PROFILER_SECTION_HANDLE_STEP);
    Reads({200});
    Profiler_End();
    Reads({210});
    Profiler_EndStep();
    Reads({220});
    Profiler_EndFrame();

    int32_t step = Child(0, SECTION, PROFILER_SECTION_DO_A_STEP);
    ASSERT_GT(step, 0);
    ASSERT_EQ(ChildCount(step), 1);
    int32_t handle = Child(step, SECTION, PROFILER_SECTION_HANDLE_STEP);
    ASSERT_GT(handle, 0);
    // The second start finds the node that the first one made, so the tree holds just the root,
    // the step and one handle node.
    EXPECT_EQ(g_Profiler.nodeCount, 3);
    EXPECT_EQ(Node(handle).callCount, 2u);
    // The overhead mounts up to 1 after the step's marker, 3 after the first handle marker and 4
    // after the second. The corrected starts are 122 - 3 = 119 and 161 - 4 = 157, so the two calls
    // give 28 + 39 = 67.
    EXPECT_EQ(Node(handle).totalTime, (150u - 3 - 119) + (200u - 4 - 157));
    EXPECT_EQ(Node(step).callCount, 1u);
    // The read of 210 closes both the step's node and the step time: 210 - 4 - 110 = 96. The step
    // includes the time of its children but not the overhead of their markers.
    EXPECT_EQ(Node(step).totalTime, 210u - 4 - 110);
    EXPECT_EQ(g_Profiler.stepTime, 96u);
    EXPECT_EQ(g_Profiler.stepTotal, 96u);
    EXPECT_EQ(g_Profiler.totalFrameTime, 220u - 100 - 4);
}

TEST_F(ProfilerTest, NodesAreKeyedByKindAndTheLowBitsOfTheId)
{
    StartMeasuring();
    Profiler_BeginFrame();
    // The key takes the low 28 bits of the id. In 0x10000005 bit 28 is set and would spill into
    // the kind; cut off, the id is 5 again and joins the first builtin, whose count becomes 3.
    const struct {
        int32_t kind, id;
    } marks[] = {{BUILTIN, 5}, {PROFILER_KIND_CODE, 5}, {BUILTIN, 0x10000005}, {SECTION, 5}, {BUILTIN, 5}};
    for (const auto& m : marks) {
        Profiler_Start(m.kind, m.id);
        Profiler_End();
    }
    ASSERT_EQ(ChildCount(0), 3);
    // Children in order of first use.
    int32_t first = Node(0).firstChild;
    EXPECT_EQ(Node(first).key, Profiler_Key(BUILTIN, 5));
    EXPECT_EQ(Node(first).callCount, 3u);
    EXPECT_EQ(Node(Node(first).nextSibling).key, Profiler_Key(PROFILER_KIND_CODE, 5));
    // Spelled out instead of calling Profiler_Key, so that the packing itself is tested: kind 6 in
    // the top four bits, the id below.
    EXPECT_EQ(Node(Node(Node(first).nextSibling).nextSibling).key, (6u << 28) | 5u);
}

TEST_F(ProfilerTest, TreeAndSampleStackGrowPastTheirFirstCapacity)
{
    StartMeasuring();
    Profiler_BeginFrame();
    // 300 siblings under the root, then a path 25 deep below the last one.
    for (int32_t id = 0; id < 300; id++) {
        Profiler_Start(BUILTIN, id);
        Profiler_End();
    }
    // Every builtin above was ended, so the root is current again and the path starts there: code
    // 0 becomes the root's 301st child, and each later start goes one level below the one before
    // it.
    for (int32_t depth = 0; depth < 25; depth++)
        Profiler_Start(PROFILER_KIND_CODE, depth);
    EXPECT_EQ(g_Profiler.sampleCount, 25);
    for (int32_t depth = 0; depth < 25; depth++)
        Profiler_End();
    EXPECT_EQ(g_Profiler.currentNode, 0);
    ASSERT_EQ(g_Profiler.nodeCount, 1 + 300 + 25);
    EXPECT_EQ(g_Profiler.nodeCapacity, 512);
    EXPECT_EQ(ChildCount(0), 301);
    // Walks down from the root to check that the links still lead to the right nodes after the
    // array has grown to hold 326 of them.
    int32_t n = 0;
    for (int32_t depth = 0; depth < 25; depth++) {
        n = Child(n, PROFILER_KIND_CODE, depth);
        ASSERT_GT(n, 0) << depth;
        EXPECT_EQ(Node(n).callCount, 1u);
    }
    EXPECT_EQ(Child(Child(0, BUILTIN, 299), PROFILER_KIND_CODE, 0), -1);
}

TEST_F(ProfilerTest, PausingAndDisablingStopMeasuringAtOnce)
{
    StartMeasuring();
    At(1000);
    Profiler_BeginFrame();
    // This sample is still open when the pause comes. The first frame begin that measures again
    // starts with an empty sample stack, although no End was called for it.
    Profiler_Start(BUILTIN, 1);
    // Takes effect in the middle of the frame. The frame end at 5000 still closes the frame, but
    // adds neither to the frame count nor to the total time.
    Profiler_SetPaused(true);
    EXPECT_FALSE(g_ProfilerActive);
    At(5000);
    Profiler_EndFrame();
    EXPECT_FALSE(g_Profiler.inFrame);
    EXPECT_EQ(g_Profiler.frameCount, 0);
    EXPECT_EQ(g_Profiler.totalFrameTime, 0u);

    // Still paused: the frame begin keeps it off and forgets the frame start.
    Profiler_BeginFrame();
    EXPECT_FALSE(g_ProfilerActive);
    EXPECT_EQ(g_Profiler.frameStart, 0u);
    Profiler_SetPaused(false);
    EXPECT_FALSE(g_ProfilerActive);  // only a frame begin switches it on again
    Profiler_BeginFrame();
    EXPECT_TRUE(g_ProfilerActive);
    EXPECT_EQ(g_Profiler.sampleCount, 0);
    EXPECT_EQ(g_Profiler.totalElapsed, 0u);  // no distance from a forgotten frame start

    Profiler_SetEnabled(false);
    EXPECT_FALSE(g_ProfilerActive);
    Profiler_BeginFrame();
    EXPECT_FALSE(g_ProfilerActive);
}

TEST_F(ProfilerTest, NothingIsMeasuredUntilEnabled)
{
    Profiler_Init(nullptr, 0);
    Profiler_BeginFrame();
    EXPECT_FALSE(g_ProfilerActive);
    Profiler_EndFrame();
    EXPECT_EQ(g_Profiler.frameCount, 0);
    // Freed, it stays off even when switched on.
    Profiler_Free();
    Profiler_SetEnabled(true);
    Profiler_BeginFrame();
    EXPECT_FALSE(g_ProfilerActive);
}

TEST_F(ProfilerTest, AnEndWhoseStartWasInAnEarlierFrameIsIgnored)
{
    StartMeasuring();
    At(100);
    Profiler_BeginFrame();
    Profiler_BeginStep();
    Profiler_Start(BUILTIN, 3);
    At(200);
    // The frame ends with the step and builtin 3 still open. The next frame begin clears the
    // samples, so the three ends at 400 find an empty stack and must neither move currentNode nor
    // count a call.
    Profiler_EndFrame();
    At(300);
    Profiler_BeginFrame();
    At(400);
    Profiler_End();
    Profiler_EndStep();
    Profiler_End();
    EXPECT_EQ(g_Profiler.sampleCount, 0);
    EXPECT_EQ(g_Profiler.currentNode, 0);
    EXPECT_EQ(g_Profiler.stepTotal, 0u);
    for (int32_t i = 1; i < g_Profiler.nodeCount; i++)
        EXPECT_EQ(Node(i).callCount, 0u) << i;
    // Markers still pair up afterwards.
    Profiler_Start(BUILTIN, 3);
    At(450);
    Profiler_End();
    // Started at 400 and ended at 450, directly under the root. This is a different node from the
    // one under the step, so nothing of the earlier frame is in it.
    EXPECT_EQ(Node(Child(0, BUILTIN, 3)).totalTime, 50u);
}

// Dumps -------------------------------------------------------------------------------------------

class ProfilerDumpTest : public ProfilerTest {
protected:
    // Returns what the action prints. It takes a plain function pointer, so a lambda passed here
    // cannot capture. The flush before the capture keeps earlier buffered text out; the one after
    // it brings the action's own text in.
    static std::string Logged(void (*action)())
    {
        std::fflush(stdout);
        ::testing::internal::CaptureStdout();
        action();
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
    static bool Exists(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }

    TempDir m_dir;
};

// Two frames over a builtin under the step and at the top, a code unit, an unknown kind and an
// unknown builtin.
static void RunTwoFrames()
{
    // The index of the builtin added last, so the caller must have added one. With a single entry
    // it is 0, the id that the report test looks up.
    int32_t drawSprite = g_BuiltinFunctions.count - 1;
    At(1000);
    Profiler_BeginFrame();
    Profiler_BeginStep();
    Profiler_Start(BUILTIN, drawSprite);
    At(1600);
    Profiler_End();
    Profiler_Start(PROFILER_KIND_CODE, 3);
    At(2000);
    Profiler_End();
    At(2500);
    Profiler_EndStep();
    Profiler_Start(BUILTIN, drawSprite);
    At(2700);
    Profiler_End();
    Profiler_Start(2, 7);
    At(2710);
    Profiler_End();
    At(3000);
    Profiler_EndFrame();

    // This frame has no step but still counts in the step average: 1500 microseconds over two
    // frames print as 0.75 ms.
    At(5000);
    Profiler_BeginFrame();
    Profiler_Start(BUILTIN, drawSprite);
    At(5100);
    Profiler_End();
    Profiler_Start(BUILTIN, 99999);
    At(5130);
    Profiler_End();
    At(6000);
    Profiler_EndFrame();
}

TEST_F(ProfilerDumpTest, ReportMergesKeysAndSortsByTotalTime)
{
    Code_Function_Free();
    Code_Function_Add("draw_sprite", NoBuiltin, 1, false);
    // Index 3 is the id of the code marker in RunTwoFrames, which ties the marker to this unit's
    // name.
    CCode* unit = new CCode(3, 0);
    unit->m_name = "obj_player_Step_0";
    std::string path = m_dir.File("profile.txt");
    Profiler_Init(path.c_str(), 0);
    EXPECT_EQ(std::string(g_Profiler.dumpFile), path);
    RunTwoFrames();
    // The builtin sits in two places of the tree.
    EXPECT_GT(Child(Child(0, SECTION, PROFILER_SECTION_DO_A_STEP), BUILTIN, 0), 0);
    EXPECT_GT(Child(0, BUILTIN, 0), 0);

    EXPECT_EQ(Logged(Profiler_Dump), "Dumping profile data to " + path + "\n");
    // Deleted between the two dumps, so the second one cannot get the name through the unit.
    delete unit;
    // draw_sprite adds up 600 + 200 + 100 = 900 microseconds over three calls: 0.450 ms per frame,
    // 0.300 per call and 1.500 calls per frame. The first <?> is builtin 99999 with 30, the second
    // is kind 2 with 10; they share a label but have different keys, so they stay separate rows.
    const char* golden =
        "Vantrel Test (Linux)\n"
        "\n"
        "Frame Count:                   2\n"
        "Frame total ms:                3\n"
        "Average frame time(ms):        1.50\n"
        "Average step time(ms):         0.75\n"
        "\n"
        "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME\n"
        "[DoAStep]                                          0.750        1.500        0.500\n"
        "draw_sprite                                        0.450        0.300        1.500\n"
        "obj_player_Step_0                                  0.200        0.400        0.500\n"
        "<?>                                                0.015        0.030        0.500\n"
        "<?>                                                0.005        0.010        0.500\n";
    EXPECT_EQ(ReadWholeFile(path), golden);
    // Totals are kept: a later dump reports them again, and the unit's name stays known.
    EXPECT_EQ(Logged(Profiler_Dump), "Dumping profile data to " + path + "\n");
    EXPECT_EQ(ReadWholeFile(path), golden);
}

TEST_F(ProfilerDumpTest, NothingCountedPrintsZerosNotNaN)
{
    std::string path = m_dir.File("empty.txt");
    Profiler_Init(path.c_str(), 0);
    // The frame is left open, so both divisors are zero: no frame was counted and the marker has
    // no call. The row is still listed, because the start alone makes the node.
    Profiler_BeginFrame();
    Profiler_Start(SECTION, PROFILER_SECTION_DRAW_ROOM);  // never ended: no calls
    Logged(Profiler_Dump);
    EXPECT_EQ(ReadWholeFile(path),
              "Vantrel Test (Linux)\n"
              "\n"
              "Frame Count:                   0\n"
              "Frame total ms:                0\n"
              "Average frame time(ms):        0.00\n"
              "Average step time(ms):         0.00\n"
              "\n"
              "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME\n"
              "[DrawRoom]                                         0.000        0.000        0.000\n");
}

TEST_F(ProfilerDumpTest, IntervalDumpFollowsTheFirstFrameEndMoreThanTheIntervalLater)
{
    std::string path = m_dir.File("interval.txt");
    // The interval is in seconds and the clock in microseconds. The first frame end just records
    // its time, 1000000; 6000000 is then exactly 5 seconds later and 6000001 the first time past
    // it.
    Profiler_Init(path.c_str(), 5);
    auto frameEndingAt = [](int64_t t) {
        At(t - 10);
        Profiler_BeginFrame();
        At(t);
        return Logged(Profiler_EndFrame);
    };
    EXPECT_EQ(frameEndingAt(1000000), "");
    EXPECT_EQ(g_Profiler.lastDumpTime, 1000000u);
    EXPECT_EQ(frameEndingAt(6000000), "");  // exactly the interval: not yet
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(frameEndingAt(6000001), "Dumping profile data to " + path + "\n");
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(g_Profiler.lastDumpTime, 6000001u);
    EXPECT_EQ(frameEndingAt(9000000), "");
    // The dump includes the frame whose end set it off, so it says 3. The fourth frame ends
    // 2999999 after that dump and leaves the file alone.
    EXPECT_NE(ReadWholeFile(path).find("Frame Count:                   3\n"), std::string::npos);
}

TEST_F(ProfilerDumpTest, UnopenableFileIsLoggedAndMeasuringGoesOn)
{
    // Neither directory exists, and opening a file for writing does not create them.
    std::string path = m_dir.File("missing/dir/profile.txt");
    Profiler_Init(path.c_str(), 1);
    At(10);
    Profiler_BeginFrame();
    At(20);
    Profiler_EndFrame();
    At(3000000);
    Profiler_BeginFrame();
    At(3000010);
    EXPECT_EQ(Logged(Profiler_EndFrame), "Dumping profile data to " + path + "\n...FAILED to open file\n");
    EXPECT_FALSE(Exists(path));
    Profiler_BeginFrame();
    Profiler_EndFrame();
    EXPECT_EQ(g_Profiler.frameCount, 3);
    EXPECT_TRUE(g_Profiler.enabled);
}

TEST_F(ProfilerDumpTest, ShutdownDumpsOnceMoreOnlyWhenDumpingToAFile)
{
    std::string path = m_dir.File("final.txt");
    // With an interval of 0 no frame end writes the file; the totals reach it at shutdown.
    Profiler_Init(path.c_str(), 0);
    Profiler_BeginFrame();
    Profiler_EndFrame();
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(Logged(Profiler_Shutdown), "Dumping profile data to " + path + "\n");
    EXPECT_NE(ReadWholeFile(path).find("Frame Count:                   1\n"), std::string::npos);
    Profiler_Free();
    EXPECT_FALSE(g_Profiler.initialised);
    EXPECT_EQ(Logged(Profiler_Shutdown), "");

    StartMeasuring();
    EXPECT_EQ(Logged(Profiler_Shutdown), "");
}

TEST_F(ProfilerDumpTest, BareNameGoesToTheSaveArea)
{
    // The save area lies under HOME, so the temporary directory keeps the test away from the
    // user's real files.
    setenv("HOME", m_dir.Path().c_str(), 1);
    std::string area = m_dir.Path() + "/.config/Vantrel Test//";
    // A name with a directory part, even one after a backslash, is used as it is.
    Profiler_Init("Logs\\Profile.TXT", 0);
    EXPECT_STREQ(g_Profiler.dumpFile, "Logs\\Profile.TXT");
    Profiler_Free();

    Profiler_Init("Profile.TXT", 0);
    // A bare name is put in lower case behind the save area path. The doubled slash is part of the
    // expected text and means the same as one in a path.
    EXPECT_EQ(std::string(g_Profiler.dumpFile), area + "profile.txt");
    Logged(Profiler_Shutdown);
    EXPECT_NE(ReadWholeFile(area + "profile.txt").find("Vantrel Test (Linux)\n"), std::string::npos);
}

// Binary report -----------------------------------------------------------------------------------

// Little-endian items as the report lays them out.
struct Bytes {
    std::vector<uint8_t> data;
    // T sets the width, so callers name it or use typed literals: 1.5f puts four bytes where 1.5
    // would put eight. The bytes are copied in the machine's own order.
    template <typename T>
    Bytes& Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        data.insert(data.end(), raw, raw + sizeof(T));
        return *this;
    }
    // One report row of five 32-bit fields. The last two are node indices, with -1 for none.
    Bytes& Node(uint32_t key, uint32_t calls, uint32_t total, int32_t firstChild, int32_t nextSibling)
    {
        return Put(key).Put(calls).Put(total).Put(firstChild).Put(nextSibling);
    }
};

static std::vector<uint8_t> Written(const IBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.m_data, buffer.m_data + buffer.m_usedSize);
}

// A step holding builtin 5, then a frame with nothing in it.
static void RunReportFrames(int64_t base = 0)
{
    // The first frame takes 1000 with a step of 500 and a builtin of 200 inside it, the second
    // takes 500, and the two frame starts lie 2000 apart.
    At(base + 1000);
    Profiler_BeginFrame();
    Profiler_BeginStep();
    At(base + 1100);
    Profiler_Start(BUILTIN, 5);
    At(base + 1300);
    Profiler_End();
    At(base + 1500);
    Profiler_EndStep();
    At(base + 2000);
    Profiler_EndFrame();
    At(base + 3000);
    Profiler_BeginFrame();
    At(base + 3500);
    Profiler_EndFrame();
}

// The report of RunReportFrames with the given elapsed time, without a trace.
static std::vector<uint8_t> ReportOfFrames(float elapsedMs)
{
    Bytes expected;
    // The frame time, 1000 + 500 = 1.5 ms, and the step time are sums, not averages. The elapsed
    // time and the node count follow.
    expected.Put<int32_t>(2).Put(1.5f).Put(0.5f).Put(elapsedMs).Put<int32_t>(3);
    // Rows stand in index order, so the links can refer to them. The step's 600021 is not its
    // packed key, which has 6 in the top four bits and would exceed 1600000000.
    expected.Node(0, 0, 0, 1, -1).Node(600021, 1, 500, 2, -1).Node(5, 1, 200, -1, -1);
    expected.Put<uint32_t>(0);
    return expected.data;
}

TEST_F(ProfilerTest, ReportLaysOutTotalsAndNodesThenStartsOver)
{
    StartMeasuring();
    RunReportFrames();
    IBuffer buffer;
    Profiler_WriteReport(&buffer);
    EXPECT_EQ(Written(buffer), ReportOfFrames(2.0f));

    EXPECT_EQ(g_Profiler.nodeCount, 1);
    EXPECT_EQ(Node(0).firstChild, -1);
    EXPECT_EQ(g_Profiler.frameCount, 0);
    IBuffer again;
    Profiler_WriteReport(&again);
    // With no frame counted the report is a single zero, without the other totals or node rows.
    EXPECT_EQ(Written(again), Bytes().Put<int32_t>(0).data);

    // Measuring goes on in a new tree; the distance from the last frame start still counts.
    RunReportFrames(10000);
    IBuffer third;
    Profiler_WriteReport(&third);
    // The next frame starts at 11000 and the last one before the report started at 3000, so 8000
    // is added to the 2000 between the new frames: 10 ms.
    EXPECT_EQ(Written(third), ReportOfFrames(10.0f));
}

TEST_F(ProfilerTest, ReportDuringAFrameIsEmptyAndKeepsTheTotals)
{
    StartMeasuring();
    RunReportFrames();
    // An open frame makes the report the same single zero as for no frames, and the tree must stay
    // whole for a later report.
    Profiler_BeginFrame();
    IBuffer buffer;
    Profiler_WriteReport(&buffer);
    EXPECT_EQ(Written(buffer), Bytes().Put<int32_t>(0).data);
    EXPECT_EQ(g_Profiler.frameCount, 2);
    EXPECT_EQ(g_Profiler.nodeCount, 3);
}

TEST_F(ProfilerTest, TraceRecordsEachFrameAndTheReportEmptiesIt)
{
    // Cleared before StartMeasuring, because keepTrace must already be set when that returns.
    GameData_NewFormat = false;
    StartMeasuring();
    ASSERT_TRUE(g_Profiler.keepTrace);
    RunReportFrames();
    // The third trace word of a node packs two 16-bit links, the next sibling above and the first
    // child below, with 0xFFFF for none. So none | 1 means child 1 and no sibling.
    const uint32_t none = 0xFFFF0000u;
    // A frame's record is its time, the latest step time and the node count, then key, frame time
    // and links for each node. The second frame has no step, so the first one's 500 appears again.
    const uint32_t trace[] = {
        1000, 500, 3, 0, 0, none | 1, 600021, 500, none | 2, 5, 200, 0xFFFFFFFFu,
        // The second frame visits no node: every frame time starts again from 0.
        500, 500, 3, 0, 0, none | 1, 600021, 0, none | 2, 5, 0, 0xFFFFFFFFu,
    };
    IBuffer buffer;
    Profiler_WriteReport(&buffer);
    Bytes expected;
    expected.Put<int32_t>(2).Put(1.5f).Put(0.5f).Put(2.0f).Put<int32_t>(3);
    expected.Node(0, 0, 0, 1, -1).Node(600021, 1, 500, 2, -1).Node(5, 1, 200, -1, -1);
    expected.Put<uint32_t>(1);
    for (uint32_t word : trace)
        expected.Put(word);
    EXPECT_EQ(Written(buffer), expected.data);
    EXPECT_EQ(g_Profiler.traceCount, 0);

    // Only one frame, with a lone root: no node rows, and the trace of that frame alone.
    At(4000);
    Profiler_BeginFrame();
    At(4100);
    Profiler_EndFrame();
    IBuffer next;
    Profiler_WriteReport(&next);
    Bytes single;
    // This frame starts at 4000, 1000 after the last start, hence 1.0 ms elapsed. The report
    // cleared the step sum, but the latest step time of 500 still goes into the trace below.
    single.Put<int32_t>(1).Put(0.1f).Put(0.0f).Put(1.0f).Put<int32_t>(1).Put<uint32_t>(1);
    single.Put<uint32_t>(100).Put<uint32_t>(500).Put<uint32_t>(1).Put<uint32_t>(0).Put<uint32_t>(0).Put(0xFFFFFFFFu);
    EXPECT_EQ(Written(next), single.data);
}

TEST_F(ProfilerTest, TraceGrowsForLargeTrees)
{
    GameData_NewFormat = false;
    StartMeasuring();
    Profiler_BeginFrame();
    // With the root this makes 11001 nodes of three words behind a three-word frame head: 33006
    // words in one record, for which the buffer doubles once.
    for (int32_t id = 0; id < 11000; id++) {
        Profiler_Start(BUILTIN, id);
        Profiler_End();
    }
    Profiler_EndFrame();
    ASSERT_EQ(g_Profiler.traceCount, 3 + 3 * 11001);
    EXPECT_EQ(g_Profiler.traceCapacity, 2 * PROFILER_TRACE_CAPACITY);
    const uint32_t* last = g_Profiler.trace + g_Profiler.traceCount - 3;
    EXPECT_EQ(last[0], 10999u);
    EXPECT_EQ(last[2], 0xFFFFFFFFu);
    // Words 0 to 2 are the frame head and 3 to 5 the root, so word 5 holds the root's links: child
    // 1, no sibling.
    EXPECT_EQ(g_Profiler.trace[5], 0xFFFF0000u | 1u);
}

} // namespace
