// The profiler's tree of call paths: set-up, markers, frames and the debugger's switches.
#include "script/profiler.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/support.h"
#include "format/game_file.h"
#include "os/load_save.h"
#include "os/timing.h"

// Times marked stretches of a frame and adds them to a tree with one node per distinct call path.
// Profiler_BeginFrame decides whether markers run, Profiler_Start finds or adds the node and
// pushes a sample, Profiler_End pops it and books its time, and Profiler_EndFrame adds the frame
// to the totals. All of this shares g_Profiler, where currentNode follows the top of the sample
// stack. Profiler_Init has to come before the first marker, because Profiler_Start uses the node
// and sample arrays without checking them.
Profiler g_Profiler;
bool g_ProfilerActive;
uint64_t g_ProfilerLastFrameOverhead;

static ProfilerClock s_clock = Timing_Time;

void Profiler_SetClock(ProfilerClock clock)
{
    s_clock = clock ? clock : Timing_Time;
}

uint64_t Profiler_Now()
{
    return uint64_t(s_clock());
}

static void* Profiler_Grow(void* block, size_t bytes)
{
    return block ? MemoryManager::ReAlloc(block, bytes, __FILE__, __LINE__)
                 : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
}

void Profiler_ResetTree()
{
    Profiler& p = g_Profiler;
    // The array is allocated once and kept by later resets, at whatever size it has grown to.
    // Frame totals are not touched here.
    if (!p.nodes) {
        p.nodeCapacity = PROFILER_NODE_CAPACITY;
        p.nodes = static_cast<ProfilerNode*>(Profiler_Grow(nullptr, sizeof(ProfilerNode) * size_t(p.nodeCapacity)));
    }
    p.nodes[0] = ProfilerNode{0, 0, 0, -1, -1, 0};
    p.nodeCount = 1;
    p.sampleCount = 0;
    p.currentNode = 0;
}

void Profiler_Init(const char* dumpFile, int32_t intervalSeconds)
{
    // The memset below would lose the pointers of an earlier set-up, so its blocks are released
    // first.
    if (g_Profiler.initialised)
        Profiler_Free();
    Profiler& p = g_Profiler;
    std::memset(&p, 0, sizeof p);
    p.initialised = true;
    p.dumpToFile = dumpFile != nullptr;
    p.keepTrace = dumpFile == nullptr && !GameData_NewFormat;
    p.dumpInterval = intervalSeconds;
    p.sampleCapacity = PROFILER_STACK_STEP;
    p.samples = static_cast<ProfilerSample*>(Profiler_Grow(nullptr, sizeof(ProfilerSample) * size_t(p.sampleCapacity)));
    Profiler_ResetTree();
    g_ProfilerActive = false;
    if (p.keepTrace) {
        p.traceCapacity = PROFILER_TRACE_CAPACITY;
        p.trace = static_cast<uint32_t*>(Profiler_Grow(nullptr, sizeof(uint32_t) * size_t(p.traceCapacity)));
    }
    if (dumpFile) {
        // Asking for a dump switches the profiler on; without one it stays off until
        // Profiler_SetEnabled. Markers still wait for the next Profiler_BeginFrame.
        p.enabled = true;
        // A bare name goes to the save area.
        char* directory = Path_GetDirectory(dumpFile, 0);
        const char* name = dumpFile;
        // Declared outside the branch because name may point into it until the copy below is made.
        char resolved[2048];
        if (*directory == '\0') {
            LoadSave_ResolveSavePath(resolved, sizeof resolved, dumpFile);
            name = resolved;
        }
        MemoryManager::Free(directory);
        size_t length = std::strlen(name);
        p.dumpFile = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
        std::memcpy(p.dumpFile, name, length + 1);
    }
}

void Profiler_Free()
{
    Profiler& p = g_Profiler;
    MemoryManager::Free(p.samples);
    MemoryManager::Free(p.nodes);
    MemoryManager::Free(p.dumpFile);
    MemoryManager::Free(p.unitNames);
    MemoryManager::Free(p.trace);
    // Clears initialised too, so dump and shutdown do nothing until the next Profiler_Init.
    std::memset(&p, 0, sizeof p);
    g_ProfilerActive = false;
}

// Appends a child of parent after its child `last` (-1: the first child).
static int32_t Profiler_AddNode(int32_t parent, int32_t last, uint32_t key)
{
    Profiler& p = g_Profiler;
    // With 128 slots the array doubles to 256 once 127 are taken. Growing may move it, which is
    // why nodes refer to each other by index and a node pointer must not be held across this call.
    if (p.nodeCount >= p.nodeCapacity - 1) {
        p.nodeCapacity *= 2;
        p.nodes = static_cast<ProfilerNode*>(Profiler_Grow(p.nodes, sizeof(ProfilerNode) * size_t(p.nodeCapacity)));
    }
    int32_t index = p.nodeCount++;
    p.nodes[index] = ProfilerNode{key, 0, 0, -1, -1, 0};
    if (last < 0)
        p.nodes[parent].firstChild = index;
    else
        p.nodes[last].nextSibling = index;
    return index;
}

// Looks for the key among the children of the current node, so the same function called from two
// places gets two nodes, while repeated calls on one path share one.
void Profiler_Start(int32_t kind, int32_t id)
{
    Profiler& p = g_Profiler;
    uint64_t t0 = Profiler_Now();
    uint32_t key = Profiler_Key(kind, id);
    // Ends as the last child when the search fails, so a new node is appended there and the
    // children stay in order of first use.
    int32_t last = -1;
    int32_t node = p.nodes[p.currentNode].firstChild;
    while (node >= 0 && p.nodes[node].key != key) {
        last = node;
        node = p.nodes[node].nextSibling;
    }
    if (node < 0)
        node = Profiler_AddNode(p.currentNode, last, key);
    p.currentNode = node;
    if (p.sampleCount == p.sampleCapacity) {
        p.sampleCapacity += PROFILER_STACK_STEP;
        p.samples = static_cast<ProfilerSample*>(Profiler_Grow(p.samples, sizeof(ProfilerSample) * size_t(p.sampleCapacity)));
    }
    ProfilerSample& sample = p.samples[p.sampleCount++];
    sample.kind = kind;
    sample.id = id;
    sample.node = node;
    uint64_t t1 = Profiler_Now();
    // The marker's own cost is booked before start is computed, so it is charged to no sample.
    // With 10 µs booked so far, t0 1000 and t1 1003, the overhead becomes 13 and start 990.
    p.frameOverhead += t1 - t0;
    sample.start = t1 - p.frameOverhead;
}

// An end without an open sample (its start was in an earlier frame) is ignored.
static void Profiler_EndAt(uint64_t now)
{
    Profiler& p = g_Profiler;
    const ProfilerSample& sample = p.samples[--p.sampleCount];
    // Only overhead added since the start is taken out. With start 990, an end at 1103 and
    // overhead now 18, the result is 95: 100 µs on the clock less 5 spent in nested markers. Time
    // in child nodes stays included.
    uint32_t elapsed = uint32_t(now - p.frameOverhead - sample.start);
    ProfilerNode& node = p.nodes[sample.node];
    node.callCount++;
    node.totalTime += elapsed;
    node.frameTime += elapsed;
    // Nodes have no parent link, so the way back up comes from the sample below, or the root when
    // the stack is empty.
    p.currentNode = p.sampleCount > 0 ? p.samples[p.sampleCount - 1].node : 0;
}

void Profiler_End()
{
    if (g_Profiler.sampleCount > 0)
        Profiler_EndAt(Profiler_Now());
}

void Profiler_BeginStep()
{
    Profiler& p = g_Profiler;
    // Taken before the section marker opens; that marker's cost is added to the overhead later and
    // so drops out in Profiler_EndStep.
    p.stepStart = Profiler_Now() - p.frameOverhead;
    p.stepTime = 0;
    Profiler_Start(PROFILER_KIND_SECTION, PROFILER_SECTION_DO_A_STEP);
}

void Profiler_EndStep()
{
    Profiler& p = g_Profiler;
    // With no open sample, stepTime keeps the 0 set at the step's begin and nothing is added to
    // the total.
    if (p.sampleCount == 0)
        return;
    uint64_t now = Profiler_Now();
    Profiler_EndAt(now);
    p.stepTime = now - p.frameOverhead - p.stepStart;
    p.stepTotal += p.stepTime;
}

void Profiler_BeginFrame()
{
    Profiler& p = g_Profiler;
    if (!p.enabled || !p.initialised) {
        g_ProfilerActive = false;
        // A start of 0 keeps the idle stretch out of totalElapsed when frames are timed again.
        p.frameStart = 0;
        return;
    }
    g_ProfilerActive = !p.paused;
    if (p.paused) {
        p.frameStart = 0;
        return;
    }
    p.inFrame = true;
    // Saved before the reset, since the overhead is counted anew in each frame.
    g_ProfilerLastFrameOverhead = p.frameOverhead;
    p.frameOverhead = 0;
    // Samples left open by the previous frame are dropped without being booked.
    p.sampleCount = 0;
    p.currentNode = 0;
    uint64_t now = Profiler_Now();
    if (p.frameStart != 0)
        p.totalElapsed += now - p.frameStart;
    p.frameStart = now;
}

// Frame time, step time, node count, then per node its key number, its time this frame (which
// starts again from 0) and its links.
static void Profiler_AppendTrace(uint64_t frameTime)
{
    Profiler& p = g_Profiler;
    // Three words for the frame and three per node: 10 nodes need 33.
    int64_t needed = int64_t(p.traceCount) + 3 * int64_t(p.nodeCount) + 3;
    if (needed > p.traceCapacity) {
        int64_t capacity = p.traceCapacity > 0 ? p.traceCapacity : PROFILER_TRACE_CAPACITY;
        while (capacity < needed)
            capacity *= 2;
        p.trace = static_cast<uint32_t*>(Profiler_Grow(p.trace, sizeof(uint32_t) * size_t(capacity)));
        p.traceCapacity = int32_t(capacity);
    }
    uint32_t* out = p.trace + p.traceCount;
    *out++ = uint32_t(frameTime);
    *out++ = uint32_t(p.stepTime);
    *out++ = uint32_t(p.nodeCount);
    for (int32_t i = 0; i < p.nodeCount; i++) {
        // Kind 6 with id 21 is written as 600021. The links share one word, sibling in the high
        // half and child in the low half, where -1 shows as 0xFFFF.
        ProfilerNode& node = p.nodes[i];
        *out++ = (node.key >> 28) * 100000u + (node.key & 0x0FFFFFFFu);
        *out++ = node.frameTime;
        node.frameTime = 0;
        *out++ = (uint32_t(node.nextSibling) << 16) | (uint32_t(node.firstChild) & 0xFFFFu);
    }
    p.traceCount = int32_t(out - p.trace);
}

void Profiler_EndFrame()
{
    Profiler& p = g_Profiler;
    p.inFrame = false;
    // Also leaves out a frame that was paused or disabled partway.
    if (!g_ProfilerActive)
        return;
    uint64_t now = Profiler_Now();
    p.frameCount++;
    // A frame from 1000 to 17000 with 200 µs of overhead counts as 15800.
    uint64_t frameTime = now - p.frameStart - p.frameOverhead;
    p.totalFrameTime += frameTime;
    if (p.keepTrace)
        Profiler_AppendTrace(frameTime);
    if (p.dumpToFile && p.dumpInterval > 0) {
        // The first check only starts the interval, so the first dump comes after more than
        // dumpInterval seconds, not at once.
        if (p.lastDumpTime == 0) {
            p.lastDumpTime = now;
        } else if (now - p.lastDumpTime > uint64_t(p.dumpInterval) * 1000000u) {
            Profiler_Dump();
            p.lastDumpTime = now;
        }
    }
}

void Profiler_SetPaused(bool paused)
{
    // Section scopes already open still close, because each keeps its own flag from when it was
    // opened.
    g_Profiler.paused = paused;
    if (paused)
        g_ProfilerActive = false;
}

void Profiler_SetEnabled(bool enabled)
{
    g_Profiler.enabled = enabled;
    if (!enabled)
        g_ProfilerActive = false;
}
