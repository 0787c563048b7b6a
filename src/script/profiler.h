// The profiler: a per-frame tree of marked call paths with counts and times and a text dump; the
// debugger's binary report lives with the debugger.
#pragma once
#include <cstdint>

// Sample kinds.
constexpr int32_t PROFILER_KIND_BUILTIN = 0;   // id: builtin index
constexpr int32_t PROFILER_KIND_CODE = 1;      // id: code unit index
constexpr int32_t PROFILER_KIND_SECTION = 6;   // id: a ProfilerSection

// Run-loop sections, numbered as reports name them.
enum ProfilerSection : int32_t {
    PROFILER_SECTION_HANDLE_COLLISION = 0,
    PROFILER_SECTION_COLLISION_INSTANCE = 1,
    PROFILER_SECTION_COMPUTE_BOUNDING_BOX = 2,
    PROFILER_SECTION_PRECISE_COLLISION = 3,
    PROFILER_SECTION_HANDLE_STEP = 4,
    PROFILER_SECTION_HANDLE_INSTANCE_MOVEMENT = 5,
    PROFILER_SECTION_PHYSICS_WORLD_UPDATE = 6,
    PROFILER_SECTION_UPDATE_ACTIVE_LISTS = 7,
    PROFILER_SECTION_HANDLE_ALARM = 8,
    PROFILER_SECTION_HANDLE_MOUSE = 9,
    PROFILER_SECTION_HANDLE_OTHER = 10,
    PROFILER_SECTION_PARTICLE_SYSTEM_UPDATE_ALL = 11,
    PROFILER_SECTION_DRAW_ROOM = 12,
    PROFILER_SECTION_DRAW_THE_ROOM = 13,
    PROFILER_SECTION_GRAPHICS_FLUSH = 14,
    PROFILER_SECTION_SPRITE_DRAW = 15,
    PROFILER_SECTION_SPRITE_DRAW_SIMPLE = 16,
    PROFILER_SECTION_SOUND_TICK = 17,
    PROFILER_SECTION_PROCESS_MESSAGES = 18,
    PROFILER_SECTION_MAINLOOP_PROCESS = 19,
    PROFILER_SECTION_ROOM_SPEED_SYNC = 20,
    PROFILER_SECTION_DO_A_STEP = 21,
    PROFILER_SECTION_ROUND_TRIP = 22,
    PROFILER_SECTION_PROFILE_CODE = 23,
    PROFILER_SECTION_TICK_DEBUGGER = 24,
    PROFILER_SECTION_START_FRAME = 25,
    PROFILER_SECTION_END_FRAME = 26,
    PROFILER_SECTION_COUNT = 27,
};

constexpr int32_t PROFILER_NODE_CAPACITY = 128;
constexpr int32_t PROFILER_STACK_STEP = 10;
constexpr int32_t PROFILER_TRACE_CAPACITY = 32768;

// Kind in the top 4 bits, the id's low 28 bits below.
inline uint32_t Profiler_Key(int32_t kind, int32_t id)
{
    return (uint32_t(kind) << 28) | (uint32_t(id) & 0x0FFFFFFFu);
}

struct ProfilerNode {
    uint32_t key;
    uint64_t callCount;
    uint64_t totalTime;   // µs
    int32_t firstChild;   // -1 none; children in order of first use
    int32_t nextSibling;  // -1 none
    uint32_t frameTime;   // µs in the current frame
};

struct ProfilerSample {
    int32_t kind;
    int32_t id;
    int32_t node;
    uint64_t start;  // on the clock with marker overhead taken out
};

struct Profiler {
    uint64_t frameOverhead;  // µs spent inside markers this frame
    ProfilerSample* samples;
    int32_t sampleCount;
    int32_t sampleCapacity;
    ProfilerNode* nodes;  // node 0 is the root of the frame's tree
    int32_t nodeCount;
    int32_t nodeCapacity;
    bool initialised;
    bool enabled;
    bool paused;
    bool inFrame;
    bool keepTrace;
    bool dumpToFile;
    char* dumpFile;
    uint64_t lastDumpTime;  // 0 until the first dump check
    const char** unitNames; // by code index, made by the first dump
    int32_t unitNameCount;
    int32_t dumpInterval;   // seconds
    int32_t frameCount;     // frames since the last report or reset
    uint64_t frameStart;    // 0 while no frame is timed
    uint64_t totalFrameTime;
    uint64_t totalElapsed;  // sum of the distances between frame starts
    uint64_t stepStart;
    uint64_t stepTotal;
    uint64_t stepTime;
    int32_t currentNode;
    uint32_t* trace;
    int32_t traceCapacity;
    int32_t traceCount;
};

extern Profiler g_Profiler;
// Markers are placed only while this is set: every caller tests it first.
extern bool g_ProfilerActive;
// What the last frame spent inside markers; the tick takes it out of its frame time while active.
extern uint64_t g_ProfilerLastFrameOverhead;

// dumpFile null (and interval 0) when the command line asks for no dump.
void Profiler_Init(const char* dumpFile, int32_t intervalSeconds);
// Markers: callers pair them within one frame.
void Profiler_Start(int32_t kind, int32_t id);
void Profiler_End();

// A profiler section open while the scope lives, when the profiler runs: closed on every way out, a
// script's throw included.
struct ProfilerSectionScope {
    bool on;
    explicit ProfilerSectionScope(int32_t section) : on(g_ProfilerActive)
    {
        if (on)
            Profiler_Start(PROFILER_KIND_SECTION, section);
    }
    ~ProfilerSectionScope()
    {
        if (on)
            Profiler_End();
    }
    ProfilerSectionScope(const ProfilerSectionScope&) = delete;
    ProfilerSectionScope& operator=(const ProfilerSectionScope&) = delete;
};
void Profiler_BeginFrame();
void Profiler_EndFrame();
// Around the step: section 21 "DoAStep", and the step's own time.
void Profiler_BeginStep();
void Profiler_EndStep();
// Pausing or disabling clears the active flag at once; only the next frame begin sets it again.
void Profiler_SetPaused(bool paused);
void Profiler_SetEnabled(bool enabled);
// The text report, written to the dump file.
void Profiler_Dump();
// One last dump when dumping to a file.
void Profiler_Shutdown();
void Profiler_Free();

// Test seam: the microsecond clock; null restores Timing_Time.
using ProfilerClock = int64_t (*)();
void Profiler_SetClock(ProfilerClock clock);

// Shared by the profiler's files.
uint64_t Profiler_Now();
// Node array back to a lone root, sample stack empty, current node the root.
void Profiler_ResetTree();
