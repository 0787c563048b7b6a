// The start state before main: the collector's table and generations, then the trace name table, each
// with its exit-time release registered right after it is made, so that exit frees them in reverse.
#include "core/startup_defaults.h"

#include <cstdlib>

#include "core/debugger_link.h"
#include "core/gc_generation.h"
#include "core/gc_sweep.h"
#include "core/gc_table.h"
#include "core/memory_manager.h"

static void Startup_FreeCollector()
{
    for (GCGeneration& g : g_GCGenerations) {
        GCObjectSet_Free(g.rememberedSet);
        g.rememberedSet = nullptr;
        MemoryManager::Free(g.extraRoots);
        g.extraRoots = nullptr;
        g.extraRootCount = 0;
        g.extraRootCapacity = 0;
    }
    MemoryManager::Free(g_GCMarkBitmap.words);
    g_GCMarkBitmap = GCMarkBitmap{};
    GC_FreeTable(&g_GCObjectTable);
}

static void Startup_InitCollector()
{
    GC_InitTable(&g_GCObjectTable);
    for (GCGeneration& g : g_GCGenerations) {
        if (!g.rememberedSet)
            g.rememberedSet = GCObjectSet_Create(GC_REMEMBERED_SET_CAPACITY);
        g.lowestSlot = 0x7FFFFFFF;
        g.highestSlot = -1;
        g.lastFrame = -1;
    }
    std::atexit(Startup_FreeCollector);
}

void Startup_InitDefaults()
{
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    Startup_InitCollector();
    Trace_InitNames();
    std::atexit(Trace_FreeNames);
}

namespace {
struct StartupDefaults {
    StartupDefaults() { Startup_InitDefaults(); }
};
const StartupDefaults s_startupDefaults;
} // namespace
