// Fuzz target over the game-file walks: the header pass and LoadGameData on each input, then the
// debug-info walk and DebugInfo_GetEntry on it. A raised runtime error ends the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "draw/draw_setup.h"
#include "sprite/sprite_table.h"
#include "script/code_tables.h"
#include "runner/game_data.h"
#include "format/game_file.h"
#include "script/builtin_table.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"
#include "script/script.h"

static void Fuzz_Noop(RValue&, CInstance*, CInstance*, int, RValue*) {}

static bool Fuzz_Init()
{
    MemoryManager::Init();
    std::freopen("/dev/null", "w", stdout); // the walks' console lines
    g_GCSettings.freeMode = false;
    g_GCSettings.freeModeRequested = false;
    Variable_BuiltIn_Init();
    return true;
}

// Names the seeds' FUNC chunks resolve, ahead of the builtins the header pass registers.
static void Fuzz_AddFunctions()
{
    Code_Function_Add("show_debug_message", Fuzz_Noop, 1, false);
    Code_Function_Add("instance_create", Fuzz_Noop, 3, false);
}

static void Fuzz_FreeState()
{
    ChunkWalk_FreeGameData();
    Sprite_Free(); // the sprites point into the file and hold collector roots
    if (g_GCRootContainer)
        GC_RemoveFromGenerations(g_GCRootContainer);
    GC_ReleaseGlobals();
    GC_CollectAll();
    Code_Variable_Free();
    // The header pass registers every builtin again: a table kept across inputs grows without end.
    Code_Function_Free();
    GameData_NewFormat = false;
    GameData_NewLayout = true;
    GameData_ScriptObjects = false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = Fuzz_Init();
    (void)ready;
    // A writable block of exactly the input's size, so AddressSanitizer sees its end.
    uint8_t* image = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(image, data, size);
    Code_Variable_Init(0, 0, 0);
    Fuzz_AddFunctions();
    try {
        Runner_ReadHeader(image, static_cast<int64_t>(size));
        LoadGameData(image, static_cast<int64_t>(size));
    } catch (ZyQSLException& e) {
        RValue_Release(&e.value);
    }
    Fuzz_FreeState();
    std::free(image);

    uint8_t* debug = static_cast<uint8_t*>(MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false));
    if (size)
        std::memcpy(debug, data, size);
    DebugInfo_Load(debug, static_cast<int64_t>(size));
    volatile uint8_t sink = 0;
    for (int32_t i = -1; i <= static_cast<int32_t>(g_DebugInfo.dbgiCount) && i < 4096; i++)
        if (const uint8_t* record = DebugInfo_GetEntry(i))
            sink = sink + *record;
    DebugInfo_Free();
    return 0;
}
