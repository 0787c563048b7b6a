// The play room of the built game for the frame benchmarks: started in-process with the game's window
// from a save of a long-played game, opened for play, and the abilities owned at a level with their
// cooldown lengths at their floors. Values are set by the game's own variable names.
#pragma once
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/size_class_pools.h"
#include "core/string_record.h"
#include "data/date_current.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "instance/instance.h"
#include "instance/instance_ops.h"
#include "runner/frame_tick.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"
#include "instance/variable_access.h"
#include "support/game_harness.h"

constexpr int32_t PLAY_ROOM = 7;
constexpr int32_t PLAY_OBJECT_XP_LIST = 10, PLAY_OBJECT_DAMAGE_LIST = 15, PLAY_OBJECT_GAME = 16,
                  PLAY_OBJECT_CONTROLLER = 17, PLAY_OBJECT_SHIP = 18, PLAY_OBJECT_ENEMY = 30, PLAY_OBJECT_SHOP = 41,
                  PLAY_OBJECT_MENU = 42;

// The eight abilities' levels on the game-state object.
const char* const kPlayRoomAbilities[] = {"autofire",         "turret_l",       "turret_r",   "support_strike",
                                          "grenade_launcher", "conjured_sword", "laser_beam", "blackhole_launcher"};

// A cooldown length and the least value the controller lets it take.
struct PlayRoomLength {
    const char* name;
    double floor;
};
const PlayRoomLength kPlayRoomFloors[] = {{"autofire_c_m", 3},       {"turret_c_m", 6},     {"support_strike_c_m", 24},
                                          {"grenade_c_m", 18},       {"laser_c_m", 1},      {"blackhole_c_m", 1},
                                          {"conjured_sword_c_m", 1}};

// The clock's CPU seconds (CLOCK_THREAD_CPUTIME_ID for the main thread, CLOCK_PROCESS_CPUTIME_ID for
// every thread of the process).
inline double PlayRoom_CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Microseconds the last step spent in the overlay timers of this label (the step's sections open one
// each, "Garbage Collector" for its collector slice), read before the next frame clears them.
inline double PlayRoom_SectionMicros(const char* label)
{
    const DebugOverlayState& overlay = g_DebugOverlay;
    int64_t total = 0;
    for (int32_t i = 0; i < overlay.timerCount; i++) {
        const DebugOverlayTimer& timer = overlay.timers[i];
        if (timer.end > 0 && std::strcmp(timer.label, label) == 0)
            total += timer.end - timer.start;
    }
    return double(total);
}

// Blocks the memory manager handed out so far, pooled or not: what a frame asks for, whichever kind it gets.
inline int64_t PlayRoom_Blocks()
{
    MemoryManager::Lock();
    int64_t blocks = MemoryManager::GetStats().requests + g_SizeClassHandedOut;
    MemoryManager::Unlock();
    return blocks;
}

// Per frame since `before`: the draw calls, and the batches drawn by what ended them.
template <class Counters>
inline void PlayRoom_CountBatches(Counters& counters, const BatchCalls& before, double frames)
{
    static const char* const kCauses[FLUSH_CAUSE_COUNT] = {"flush_texture", "flush_kind", "flush_state", "flush_full",
                                                           "flush_explicit"};
    counters["draw_calls"] = double(g_BatchCalls.drawCalls - before.drawCalls) / frames;
    for (int32_t cause = 0; cause < FLUSH_CAUSE_COUNT; cause++)
        counters[kCauses[cause]] = double(g_BatchCalls.flushes[cause] - before.flushes[cause]) / frames;
}

// The calendar clock held at one moment, so the HUD's clock text is the same in every measured frame.
inline std::time_t PlayRoom_StillClock()
{
    return 1733000000;
}

inline RValue PlayRoom_Number(double x)
{
    RValue v{};
    v.kind = VALUE_REAL;
    v.real = x;
    return v;
}

// A builtin by name with the global object as self; the arguments are released. Its result as a
// number (0 for anything else).
inline double PlayRoom_Call(const char* name, std::vector<RValue> arguments)
{
    int32_t index = -1;
    if (!Code_Function_Find(name, &index))
        std::abort();
    std::vector<RValue*> pointers;
    for (RValue& argument : arguments)
        pointers.push_back(&argument);
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    CInstance* self = reinterpret_cast<CInstance*>(g_GlobalObject);
    CallBuiltinByIndex(self, self, result, int(pointers.size()), index, pointers.data());
    for (RValue& argument : arguments)
        RValue_Release(&argument);
    double x = RValue_Kind(&result) == VALUE_REAL ? result.real : 0;
    RValue_Release(&result);
    return x;
}

// The game's own names through the link record; builtin variables it does not name by their row.
inline void PlayRoom_Set(const GameHarness& harness, CInstance* instance, const char* name, double x)
{
    int32_t id = harness.VariableId(name);
    if (id < 0)
        id = Variable_BuiltIn_Find(name);
    RValue value = PlayRoom_Number(x);
    Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(instance), id, ARRAY_INDEX_NONE, &value);
}

inline void PlayRoom_SetEvery(const GameHarness& harness, int32_t object, const char* name, double x)
{
    for (CInstance* instance : GameHarness::InstancesOf(object))
        PlayRoom_Set(harness, instance, name, x);
}

// The save the benchmarks start from: level 50, every ability at level 20, companion rank 9, the phone
// owned, the space bar as the fire key and autosaves off (no step writes files).
const char kPlayRoomSave[] =
    "[Base Stats]\nPlvl=\"50.000000\"\nAP=\"500.000000\"\nSP=\"500.000000\"\n"
    "[VODI Stats]\nVure Rank=\"9.000000\"\nGrounding=\"10.000000\"\nGrounding_Max=\"20.000000\"\n"
    "Adamant=\"10.000000\"\nAdmant_Max=\"20.000000\"\nTherapeutic=\"10.000000\"\nTherapeutic_Max=\"20.000000\"\n"
    "Optimism=\"10.000000\"\nOptimism_Max=\"20.000000\"\n"
    "[Abilities]\nAutofire=\"20.000000\"\nTurret_L=\"20.000000\"\nTurret_R=\"20.000000\"\n"
    "Support_Strike=\"20.000000\"\nConjured_Sword=\"20.000000\"\nGrenade_Launcher=\"20.000000\"\n"
    "Laser_Beam=\"20.000000\"\nBlackhole_Launcher=\"20.000000\"\n"
    "[Upgrades]\nCellphone=\"1.000000\"\nAuto_Fire_ROF=\"20.000000\"\nImprove_ROF=\"20.000000\"\n"
    "Damage_Booster=\"20.000000\"\n"
    "[Options]\nAuto_Saves=\"0.000000\"\nManual_Key=\"32.000000\"\n";

// Starts the built game with its window on that save, the memory manager as the executable sets it up,
// the calendar clock held still, the timing wait off as the executable reads it,
// and goes to the play room, open for play: the shop and menu closed, rewinds left (the HUD draws),
// the space bar as the fire key and no autosaves. Aborts when the game cannot start: a benchmark
// without its room measures nothing.
inline void PlayRoom_Start(GameHarness& harness, const std::string& assets)
{
    // The size-class pools, on in the executable from its start.
    MemoryManager::Init();
    Date_SetClock(PlayRoom_StillClock);
    setenv("VANTREL_FRAME_WAIT", "0", 1);
    harness.SeedHome({{"qor_save.sav", kPlayRoomSave}});
    harness.UseBuiltGame(assets);
    harness.UseWindow();
    // Mesa's software rasteriser with the threads it chooses in the executable, which sets none: the
    // harness would keep it on the calling thread, for the leak checker a release build has not.
    harness.UseDriverThreads();
    if (!harness.Start() || g_TimingWait)
        std::abort();
    if (!GameHarness::FirstInstanceOf(PLAY_OBJECT_SHIP)) {
        PlayRoom_Call("room_goto", {PlayRoom_Number(PLAY_ROOM)});
        harness.Step();
    }
    if (!GameHarness::FirstInstanceOf(PLAY_OBJECT_SHIP) || !GameHarness::FirstInstanceOf(PLAY_OBJECT_CONTROLLER))
        std::abort();
    PlayRoom_SetEvery(harness, PLAY_OBJECT_SHOP, "pause", 0);
    PlayRoom_SetEvery(harness, PLAY_OBJECT_MENU, "pause", 0);
    PlayRoom_SetEvery(harness, PLAY_OBJECT_MENU, "times_to_rewind", 10);
    harness.SetGlobal("manual_key", PlayRoom_Number(32));
    harness.SetGlobal("auto_saves", PlayRoom_Number(0));
}

// Every ability at `level` with the rate and speed upgrades at their best and each cooldown length at
// its floor, the counters restarted. Lengths are set after the controller would derive them, so a
// later rate change (the controller's user event 0) derives them afresh.
inline void PlayRoom_OwnEveryAbility(const GameHarness& harness, double level)
{
    CInstance* state = GameHarness::FirstInstanceOf(PLAY_OBJECT_GAME);
    for (const char* ability : kPlayRoomAbilities)
        PlayRoom_Set(harness, state, ability, level);
    for (const char* upgrade : {"auto_fire_rof", "improve_rof", "improve_bullet_speed"})
        PlayRoom_Set(harness, state, upgrade, 2);
    for (const PlayRoomLength& length : kPlayRoomFloors) {
        PlayRoom_Set(harness, state, length.name, length.floor);
        std::string counter(length.name, std::string(length.name).size() - 2);
        PlayRoom_Set(harness, state, counter.c_str(), 0);
    }
}

// No ability owned (the turrets leave in their next step).
inline void PlayRoom_OwnNothing(const GameHarness& harness)
{
    CInstance* state = GameHarness::FirstInstanceOf(PLAY_OBJECT_GAME);
    for (const char* ability : kPlayRoomAbilities)
        PlayRoom_Set(harness, state, ability, 0);
}

// How many numbers a pop-up list (the damage or the experience list) holds.
inline int PlayRoom_ListedNumbers(const GameHarness& harness, int32_t listObject)
{
    int n = 0;
    for (CInstance* list : GameHarness::InstancesOf(listObject)) {
        RValue popups = harness.InstanceVariable(list, "popupList");
        n += int(PlayRoom_Call("ds_list_size", {popups}));
    }
    return n;
}
