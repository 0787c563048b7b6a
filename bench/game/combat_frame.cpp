// One frame of the play room in full combat against the same room idle, in one run with the game's
// window: the step of every instance and the drawing the frame submits (room, HUD, buttons, screen
// effect), not the buffer swap. CPU time of the main thread over 600 frames; between frames, untimed,
// the software rasteriser finishes what the frame sent and the scene is topped up.
//
// Combat: every ability at level 20, rate upgrades at their best and each cooldown length at its floor
// (autofire 3 steps, turrets 6, strike 24, grenades 18; beams, black holes and slashes 1). The turrets
// start at home, so both fire; the enemy never falls. Before each frame there are 200 manual shots in
// flight, three beams, four black holes, 100 damage numbers and 20 experience numbers (what the
// controller and the hits make beyond these is removed between frames).
// Idle: the same room with its one enemy and nothing owned, measured after a second of settling.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/memory_manager.h"
#include "play_room_scene.h"
#include "ratio_reporter.h"
#include "script/event.h"
#include "instance/perform_event.h"

namespace {

constexpr int32_t OBJECT_BULLET = 21, OBJECT_AUTO_BULLET = 22, OBJECT_TURRET_BULLET_L = 23,
                  OBJECT_TURRET_BULLET_R = 24, OBJECT_SUPPORT_STRIKE = 25, OBJECT_GRENADE = 26,
                  OBJECT_STARSLASH = 27, OBJECT_LASER = 28, OBJECT_BLACK_HOLE = 29, OBJECT_TURRET_L = 32,
                  OBJECT_TURRET_R = 34, OBJECT_STRIKE_EXPLOSION = 36, OBJECT_EXPLOSION = 65, OBJECT_LASER_CHARGE = 70;
constexpr int32_t EVENT_OTHER = 7, USER_EVENT_0 = 10;
constexpr int SHOTS = 200, BEAMS = 3, BLACK_HOLES = 4, DAMAGE_NUMBERS = 100, XP_NUMBERS = 20, FRAMES = 600,
              SETTLE_FRAMES = 60;

// Everything combat leaves in the room, removed for the idle room.
const int32_t kCombatObjects[] = {OBJECT_BULLET,         OBJECT_AUTO_BULLET, OBJECT_TURRET_BULLET_L, OBJECT_TURRET_BULLET_R,
                                  OBJECT_SUPPORT_STRIKE, OBJECT_GRENADE,     OBJECT_STARSLASH,       OBJECT_LASER,
                                  OBJECT_BLACK_HOLE,     OBJECT_TURRET_L,    OBJECT_TURRET_R,        OBJECT_STRIKE_EXPLOSION,
                                  OBJECT_EXPLOSION,      OBJECT_LASER_CHARGE};

struct Room {
    GameHarness harness;
    bool busy = false;
    int shotsMade = 0;

    Room() { PlayRoom_Start(harness, VANTREL_BUILT_GAME_ASSETS); }

    void Set(CInstance* instance, const char* name, double x) { PlayRoom_Set(harness, instance, name, x); }
    void SetEvery(int32_t object, const char* name, double x) { PlayRoom_SetEvery(harness, object, name, x); }

    // A manual shot at a spread of columns over the play field, some of them through the enemy.
    void Shoot(double y)
    {
        double x = 300 + (shotsMade++ * 37) % 700;
        CInstance* shot = Run_InstanceCreateDepth(OBJECT_BULLET, -10, nullptr, float(x), float(y));
        Set(shot, "speed", 20);
        Set(shot, "direction", 90);
    }
    // The newest instances of an object beyond `keep` are removed.
    static void Trim(int32_t object, int keep)
    {
        std::vector<CInstance*> all = GameHarness::InstancesOf(object);
        for (size_t i = size_t(keep); i < all.size(); i++)
            Run_InstanceDestroy(all[i]);
    }
    // The list holds exactly `count` numbers: the oldest beyond it go, new ones fill it up.
    void Keep(int32_t listObject, int count, const char* global, double value)
    {
        CInstance* list = GameHarness::FirstInstanceOf(listObject);
        if (!list)
            return;
        int n = PlayRoom_ListedNumbers(harness, listObject);
        for (; n > count; n--)
            PlayRoom_Call("ds_list_delete", {harness.InstanceVariable(list, "popupList"), PlayRoom_Number(0)});
        for (; n < count; n++) {
            harness.SetGlobal(global, PlayRoom_Number(value));
            PerformEvent_Instance(list, list, EVENT_OTHER, USER_EVENT_0);
        }
    }
    void KeepEnemyStanding()
    {
        SetEvery(PLAY_OBJECT_ENEMY, "hp", 1e12);
        SetEvery(PLAY_OBJECT_ENEMY, "max_hp", 1e12);
    }

    // The combat scene as it stands before each frame.
    void KeepBusy()
    {
        KeepEnemyStanding();
        for (int n = GameHarness::InstanceCountOf(OBJECT_BULLET); n < SHOTS; n++)
            Shoot(400);
        Trim(OBJECT_LASER, BEAMS);
        for (int n = GameHarness::InstanceCountOf(OBJECT_LASER); n < BEAMS; n++)
            Run_InstanceCreateDepth(OBJECT_LASER, -1, nullptr, 518, 384);
        Trim(OBJECT_BLACK_HOLE, BLACK_HOLES);
        for (int n = GameHarness::InstanceCountOf(OBJECT_BLACK_HOLE); n < BLACK_HOLES; n++)
            Run_InstanceCreateDepth(OBJECT_BLACK_HOLE, 80, nullptr, 518, 130);
        Keep(PLAY_OBJECT_DAMAGE_LIST, DAMAGE_NUMBERS, "lastdmg", -4321);
        Keep(PLAY_OBJECT_XP_LIST, XP_NUMBERS, "lastxp", 250);
    }

    void MakeBusy()
    {
        if (busy)
            return;
        PlayRoom_OwnEveryAbility(harness, 20);
        harness.Step(); // the controller makes the turrets
        for (int32_t turret : {OBJECT_TURRET_L, OBJECT_TURRET_R})
            for (CInstance* instance : GameHarness::InstancesOf(turret)) {
                Set(instance, "x", harness.InstanceReal(instance, "xx"));
                Set(instance, "y", harness.InstanceReal(instance, "yy"));
                Set(instance, "speed", 0);
            }
        // The shots spread over their whole flight from the start.
        for (int i = 0; i < SHOTS; i++)
            Shoot(400 - (i % 20) * 20);
        KeepBusy();
        busy = true;
    }

    void MakeIdle()
    {
        if (!busy && GameHarness::InstanceCountOf(PLAY_OBJECT_ENEMY) > 0)
            return;
        PlayRoom_OwnNothing(harness);
        for (int32_t object : kCombatObjects)
            for (CInstance* instance : GameHarness::InstancesOf(object))
                Run_InstanceDestroy(instance);
        for (int32_t listObject : {PLAY_OBJECT_DAMAGE_LIST, PLAY_OBJECT_XP_LIST})
            for (CInstance* list : GameHarness::InstancesOf(listObject))
                PlayRoom_Call("ds_list_clear", {harness.InstanceVariable(list, "popupList")});
        KeepEnemyStanding();
        harness.Step(); // the controller makes an enemy when none is left
        KeepEnemyStanding();
        // A second of play before the steady idle room is measured: the HUD's texts for it are made and
        // the collector has taken in what combat left.
        for (int i = 0; i < SETTLE_FRAMES; i++) {
            harness.Step();
            KeepEnemyStanding();
        }
        busy = false;
    }
};

Room& TheRoom()
{
    static Room* room = new Room();
    return *room;
}

// One frame timed on the main thread's CPU clock (what the budget is set against; the wall clock would
// also count the waits on Mesa's threads), then untimed: a pixel read waits until the rasteriser has
// drawn the frame, and the scene is put back as it stood. Counters: the process's CPU time per frame
// beside it, the memory manager's blocks handed out per frame, and the share of the frame's time the
// collector's slice took (its section's wall time, all of it spent on this thread, over the frame's CPU).
template <class Keep>
void Frames(benchmark::State& state, Room& room, Keep keep)
{
    double process = 0, frameCpu = 0, collector = 0;
    int64_t requests = 0;
    BatchCalls batches = g_BatchCalls;
    for (auto _ : state) {
        int64_t requestsBefore = PlayRoom_Blocks();
        double processBefore = PlayRoom_CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        double start = PlayRoom_CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        room.harness.Step();
        benchmark::ClobberMemory();
        double cpu = PlayRoom_CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
        state.SetIterationTime(cpu);
        frameCpu += cpu;
        collector += PlayRoom_SectionMicros("Garbage Collector") * 1e-6;
        process += PlayRoom_CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
        requests += PlayRoom_Blocks() - requestsBefore;
        GameHarness::WindowPixel(0, 0);
        keep();
    }
    double frames = double(state.iterations());
    PlayRoom_CountBatches(state.counters, batches, frames);
    state.counters["process_cpu_us"] = process * 1e6 / frames;
    state.counters["allocations_per_frame"] = double(requests) / frames;
    state.counters["collector_share"] = frameCpu > 0 ? collector / frameCpu : 0;
}

void BM_CombatFrame(benchmark::State& state)
{
    Room& room = TheRoom();
    room.MakeBusy();
    Frames(state, room, [&room] { room.KeepBusy(); });
    state.counters["shots"] = GameHarness::InstanceCountOf(OBJECT_BULLET) + GameHarness::InstanceCountOf(OBJECT_AUTO_BULLET) +
                              GameHarness::InstanceCountOf(OBJECT_TURRET_BULLET_L) +
                              GameHarness::InstanceCountOf(OBJECT_TURRET_BULLET_R) +
                              GameHarness::InstanceCountOf(OBJECT_GRENADE);
    state.counters["slashes"] = GameHarness::InstanceCountOf(OBJECT_STARSLASH);
    state.counters["damage_numbers"] = PlayRoom_ListedNumbers(room.harness, PLAY_OBJECT_DAMAGE_LIST);
    state.counters["heap_mb"] = double(MemoryManager::GetStats().bytesInUse) / 1e6;
}
BENCHMARK(BM_CombatFrame)->Iterations(FRAMES)->UseManualTime();

void BM_IdleFrame(benchmark::State& state)
{
    Room& room = TheRoom();
    room.MakeIdle();
    Frames(state, room, [&room] { room.KeepEnemyStanding(); });
    state.counters["heap_mb"] = double(MemoryManager::GetStats().bytesInUse) / 1e6;
}
BENCHMARK(BM_IdleFrame)->Iterations(FRAMES)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    // Within 4x of the idle room, and under 2 ms: 0.12 of the 16,667 us a step has at 60 steps a second.
    const RatioTarget targets[] = {{"BM_CombatFrame", "BM_IdleFrame", 4.0}, {"BM_CombatFrame", "16667us", 0.12}};
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
