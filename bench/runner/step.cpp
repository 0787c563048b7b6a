// One step over 10,000 instances of an object with only an empty native Step event and no sprite,
// drawing off, against a plain loop calling an empty function for each instance in list order.
#include <benchmark/benchmark.h>

#include "handler_world.h"
#include "instance/room_entry.h"
#include "ratio_reporter.h"

#include <cstdint>

#include "instance/event_lists.h"
#include "instance/instance.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "room_record/room.h"
#include "runner/run_state.h"
#include "runner/step.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "script/link_record.h"

namespace {

// Times DoAStep on a room full of instances of one object, and next to it a bare walk of the
// room's active list with one function call per instance. Both use the same World, built on first
// use: it registers the object, sets the run state and then adds the instances. DoAStep takes no
// arguments and works on global state, while the baseline follows the list from the room itself.
constexpr int32_t INSTANCE_COUNT = 10000;

void EmptyStep(CInstance*, CInstance*, RValue&, int, RValue**) {}

// Not inlined and with both arguments marked as used, so the baseline pays for a real call per
// instance.
__attribute__((noinline)) void EmptyCall(CInstance* self, CInstance* other)
{
    benchmark::DoNotOptimize(self);
    benchmark::DoNotOptimize(other);
}

// Registration is handed the addresses of these members, so they must live as long as stepping
// goes on.
struct World {
    GameFunctionEntry functions[1] = {{"qsl_a_step", EmptyStep, nullptr}};
    CompiledCodeLinkRecord record{};
    CRoom room;
    CEvent event{nullptr, 0};

    World()
    {
        int32_t object = HandlerWorld_AddObject(&record, functions, &room, &event, "a", EVENT_STEP, 0);
        g_PendingRoomChange = ROOM_CHANGE_NONE;
        g_RunCommand.drawEventsEnabled = false;
        // Places the instances on a 100 by 100 grid: k = 257 lands at (57, 2).
        for (int32_t k = 0; k < INSTANCE_COUNT; k++)
            RoomEntry_AddInstance(&room, object, float(k % 100), float(k / 100));
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_DoAStep(benchmark::State& state)
{
    // Only the setup is wanted here; the loop itself never names the world.
    TheWorld();
    for (auto _ : state)
        DoAStep();
}
BENCHMARK(BM_DoAStep)->Unit(benchmark::kMicrosecond);

void BM_PlainLoop(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state)
        for (CInstance* instance = world.room.m_active.first; instance; instance = instance->m_roomNext)
            EmptyCall(instance, instance);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_DoAStep", "BM_PlainLoop", 20.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
