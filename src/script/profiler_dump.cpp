// The profiler's text report: totals, then one row per sample key, largest total time first.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/console.h"
#include "core/memory_manager.h"
#include "format/game_file.h"
#include "os/os_services.h"
#include "script/builtin_table.h"
#include "script/code_unit.h"
#include "script/profiler.h"

// Writes the collected profile as a text table. Profiler_Dump opens the file, flattens the node
// tree into rows, merges rows with the same key, sorts them by total time and prints each with its
// averages per frame and per call. It only reads the counts and times, so every dump covers the
// run since set-up and replaces the file's earlier content. The names here are indexed by
// ProfilerSection and must keep its order.
static const char* const kSectionNames[PROFILER_SECTION_COUNT] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame",
};

// Indexed by the number from Platform_GetOSType, so the order matters.
static const char* const kPlatformNames[] = {
    "Win32", "MacOSX", "PSP", "iOS", "Android", "Symbian", "Linux", "WindowsPhone", "Tizen", "Windows8Native",
    "WiiU", "3DS", "PSVita", "BB10", "PS4", "XboxOne", "PS3", "Xbox360", "Windows UWP",
};

// The scale of the per-frame and per-call columns is the single-precision 0.001.
static const double kMilli = double(0.001f);

// One key's figures added up over all call paths it appears on.
struct ProfilerRow {
    uint32_t key;
    uint64_t calls;
    uint64_t total;
};

static const char* Profiler_PlatformName(int32_t platform)
{
    int32_t count = int32_t(sizeof kPlatformNames / sizeof kPlatformNames[0]);
    return platform >= 0 && platform < count ? kPlatformNames[platform] : "?";
}

// Builds a lookup from code index to name, sized by the highest index: units 0, 2 and 5 give six
// slots, and the gaps stay null. The names belong to the code units; only the array is the
// profiler's to free.
static void Profiler_CacheUnitNames()
{
    Profiler& p = g_Profiler;
    int32_t count = 0;
    for (const CCode* code = g_CodeList.head; code; code = code->m_next)
        if (code->m_index >= count)
            count = code->m_index + 1;
    p.unitNameCount = count;
    p.unitNames = static_cast<const char**>(
        MemoryManager::Alloc(sizeof(const char*) * size_t(count > 0 ? count : 1), __FILE__, __LINE__, true));
    for (const CCode* code = g_CodeList.head; code; code = code->m_next)
        if (code->m_index >= 0)
            p.unitNames[code->m_index] = code->m_name;
}

// The row's name in `text` (of `size` bytes).
static const char* Profiler_RowName(uint32_t key, char* text, size_t size)
{
    // Undoes Profiler_Key: 0x60000015 is kind 6, id 21, and prints as [DoAStep]. The mask keeps
    // the id from being negative, so only upper bounds are tested.
    const Profiler& p = g_Profiler;
    int32_t kind = int32_t(key >> 28);
    int32_t id = int32_t(key & 0x0FFFFFFFu);
    const char* name = nullptr;
    // These names are returned as they are stored; text is filled for sections only, so the result
    // may or may not point into the caller's buffer.
    if (kind == PROFILER_KIND_BUILTIN && id < g_BuiltinFunctions.count && g_BuiltinFunctions.rows)
        name = g_BuiltinFunctions.rows[id].name;
    else if (kind == PROFILER_KIND_CODE && id < p.unitNameCount)
        name = p.unitNames[id];
    else if (kind == PROFILER_KIND_SECTION && id < PROFILER_SECTION_COUNT) {
        std::snprintf(text, size, "[%s]", kSectionNames[id]);
        return text;
    }
    // Covers unknown kinds, ids past their table and units without a name.
    return name ? name : "<?>";
}

static int Profiler_CompareKeys(const void* a, const void* b)
{
    uint32_t x = static_cast<const ProfilerRow*>(a)->key, y = static_cast<const ProfilerRow*>(b)->key;
    // Compared rather than subtracted, because the difference of two unsigned 32-bit keys may not
    // fit an int.
    return x < y ? -1 : x > y;
}

// Largest total first; equal totals in key order, so the report does not depend on the sort.
static int Profiler_CompareTotals(const void* a, const void* b)
{
    const ProfilerRow* x = static_cast<const ProfilerRow*>(a);
    const ProfilerRow* y = static_cast<const ProfilerRow*>(b);
    if (x->total != y->total)
        return x->total > y->total ? -1 : 1;
    return Profiler_CompareKeys(a, b);
}

// Every node but the root, one row per key with counts and times added; returns the row count.
static int32_t Profiler_MergeRows(ProfilerRow* rows)
{
    // rows needs space for nodeCount entries, one more than is filled, as the root is left out.
    const Profiler& p = g_Profiler;
    int32_t count = 0;
    for (int32_t i = 1; i < p.nodeCount; i++)
        rows[count++] = ProfilerRow{p.nodes[i].key, p.nodes[i].callCount, p.nodes[i].totalTime};
    // Sorting by key puts equal keys side by side, which the merge below relies on.
    std::qsort(rows, size_t(count), sizeof(ProfilerRow), Profiler_CompareKeys);
    int32_t merged = 0;
    // Merges in place: the write position never passes the read position. Keys A, A, B leave two
    // rows, the first holding both A counts and times. As times include nested calls, a function
    // that calls itself has its inner time added again.
    for (int32_t i = 0; i < count; i++) {
        if (merged > 0 && rows[merged - 1].key == rows[i].key) {
            rows[merged - 1].calls += rows[i].calls;
            rows[merged - 1].total += rows[i].total;
        } else {
            rows[merged++] = rows[i];
        }
    }
    std::qsort(rows, size_t(merged), sizeof(ProfilerRow), Profiler_CompareTotals);
    return merged;
}

// A quotient that is 0 instead of NaN or infinity when nothing was counted.
static double Profiler_Ratio(double value, double count)
{
    return count != 0 ? value / count : 0.0;
}

// One report line, cut to 1022 characters, and its line feed.
__attribute__((format(printf, 2, 3))) static void Profiler_Line(FILE* file, const char* format, ...)
{
    // The size includes the terminator; vsnprintf cuts longer text instead of running past the
    // end.
    char line[1023];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::fprintf(file, "%s\n", line);
}

void Profiler_Dump()
{
    Profiler& p = g_Profiler;
    if (!p.initialised)
        return;
    const char* path = p.dumpFile ? p.dumpFile : "";
    // Opened before anything is allocated, so a failure can return with nothing to release.
    FILE* file = std::fopen(path, "w");
    g_pLogConsole->Output("Dumping profile data to %s\n", path);
    if (!file) {
        g_pLogConsole->Output("...FAILED to open file\n");
        return;
    }
    // Done by the first dump that opens its file and kept for later ones, until Profiler_Free.
    if (!p.unitNames)
        Profiler_CacheUnitNames();
    // After set-up there is at least the root node, so the size is never 0.
    ProfilerRow* rows = static_cast<ProfilerRow*>(
        MemoryManager::Alloc(sizeof(ProfilerRow) * size_t(p.nodeCount), __FILE__, __LINE__, false));
    int32_t rowCount = Profiler_MergeRows(rows);

    // As a double it makes the averages below true fractions; Profiler_Ratio turns a count of 0
    // into 0.
    double frames = p.frameCount;
    // Microseconds to milliseconds, for the step total below as well.
    double frameMs = double(p.totalFrameTime) / 1000.0;
    double stepMs = double(p.stepTotal) / 1000.0;
    // The line feed in this format comes on top of the one Profiler_Line adds, leaving a blank
    // line under the title.
    Profiler_Line(file, "%s (%s)\n", GameData_GameName ? GameData_GameName : "",
                  Profiler_PlatformName(Platform_GetOSType()));
    Profiler_Line(file, "%-30s %d", "Frame Count:", p.frameCount);
    // The conversion to int drops the fraction: 1234.9 prints as 1234.
    Profiler_Line(file, "%-30s %d", "Frame total ms:", int(float(frameMs)));
    Profiler_Line(file, "%-30s %.2f", "Average frame time(ms):", Profiler_Ratio(frameMs, frames));
    Profiler_Line(file, "%-30s %.2f", "Average step time(ms):", Profiler_Ratio(stepMs, frames));
    Profiler_Line(file, "%s", "");
    Profiler_Line(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (int32_t i = 0; i < rowCount; i++) {
        // Holds the bracketed section name until the row is printed, so it has to live through the
        // Profiler_Line call.
        char section[64];
        const ProfilerRow& row = rows[i];
        double total = double(row.total);
        // A row of 45000 µs and 600 calls over 300 frames prints 0.150 ms per frame, 0.075 ms per
        // call and 2.000 calls per frame.
        Profiler_Line(file, "%-50s %-12.3f %-12.3f %.3f", Profiler_RowName(row.key, section, sizeof section),
                      double(float(Profiler_Ratio(total, frames) * kMilli)),
                      double(float(Profiler_Ratio(total, double(row.calls)) * kMilli)),
                      double(float(Profiler_Ratio(double(row.calls), frames))));
    }
    MemoryManager::Free(rows);
    std::fclose(file);
}

void Profiler_Shutdown()
{
    // Writes the report but frees nothing; the tree stays until Profiler_Free, which must come
    // after this.
    if (g_Profiler.initialised && g_Profiler.dumpToFile)
        Profiler_Dump();
}
