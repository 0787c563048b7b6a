// Creating and destroying 10,000 instances of an object whose Create event sets three variables, in a
// game of 4,063 instance variables with script objects on, each round collected as the step collects;
// against allocating and freeing 10,000 records of an instance's size with the memory manager.
#include <benchmark/benchmark.h>

#include "handler_world.h"
#include "ratio_reporter.h"

#include <string>
#include <vector>

#include <sys/resource.h>

#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/property_map.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "core/well_known_objects.h"
#include "instance/instance.h"
#include "instance/instance_ops.h"
#include "instance/object.h"
#include "object/object_setup.h"
#include "room/room_operations.h"
#include "room_record/room.h"
#include "runner/runner_variables.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"
#include "script/event.h"
#include "script/link_record.h"

namespace {

constexpr int32_t INSTANCES = 10000;
constexpr int32_t GAME_VARIABLES = 4063;
// The object's three variables sit late in the game's list, as most objects' do.
constexpr int32_t FIRST_OWN_VARIABLE = 3000;

void SetThree(CInstance* self, CInstance*, RValue&, int, RValue**)
{
    for (int32_t k = 0; k < 3; k++) {
        RValue* slot = Object_ValueForId(self, OBJECT_FIRST_SLOT_ID + FIRST_OWN_VARIABLE + k);
        RValue_Release(slot);
        slot->real = k;
        slot->kind = VALUE_REAL;
    }
}

// One whole collection of what the step would collect next, without a slice limit.
void CollectAsTheStep()
{
    g_GCSettings.forceRequest = true;
    GC_Collect(-1);
}

struct World {
    GameFunctionEntry functions[1] = {{"qsl_life_create", SetThree, nullptr}};
    CompiledCodeLinkRecord record{};
    CRoom room;
    CEvent create{nullptr, 0};
    int32_t object = -1;
    std::vector<CInstance*> made;

    World()
    {
        // The size-class pools are on in the game from start-up; without them every slot array is a
        // system heap block, which the game never pays.
        MemoryManager::Init();
        // The whole cost of ending an instance is measured on this thread, in the sweep: free mode off,
        // and its request too, which the end of a collection would otherwise take up with no thread to
        // hand the dead to.
        GC_SetFreeMode(false);
        g_GCSettings.autoCollect = true;
        Runner_ProvideAllVariables();
        Variable_BuiltIn_Init();
        Code_Variable_Init(0, GAME_VARIABLES, 0);
        for (int32_t i = 0; i < GAME_VARIABLES; i++)
            Code_Variable_Register(("v" + std::to_string(i)).c_str(), -1, i);
        g_GCNewObjectGeneration = 4;
        g_GCRootContainer = new GCObjectContainer(0);
        ZyObjectBase* global = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
        g_GlobalObject = global;
        g_JSGlobalScope = global;
        g_GCGenerations[4].AddToSet(g_GCRootContainer);
        g_GCGenerations[4].AddToSet(global);
        global->AddObject("ObjectContainer", g_GCRootContainer, 6);
        GameData_ScriptObjects = true;
        JS_SetupPrototypes();
        g_GCNewObjectGeneration = 0;
        CollectAsTheStep();

        object = HandlerWorld_AddObject(&record, functions, &room, &create, "life", EVENT_CREATE, 0);
        made.reserve(INSTANCES);
    }

    void Round()
    {
        made.clear();
        for (int32_t n = 0; n < INSTANCES; n++)
            made.push_back(Run_InstanceCreate(object, float(n % 100), float(n / 100)));
        for (CInstance* instance : made)
            Run_InstanceDestroy(instance);
        Room_RemoveMarkedInstances(&room);
        CollectAsTheStep();
    }
};

World& TheWorld()
{
    static World* world = new World();
    return *world;
}

// Seconds of the process's CPU so far, in the kernel or in user space.
struct ProcessTimes {
    double user;
    double system;
};

ProcessTimes ProcessTimes_Now()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) * 1e-6,
            double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) * 1e-6};
}

// The part of the timed CPU spent in the kernel: the baseline's records are system-heap blocks, which the
// heap gives back to the system after every round's frees and takes again, page by page, in the next.
void KernelShare(benchmark::State& state, const ProcessTimes& start)
{
    ProcessTimes end = ProcessTimes_Now();
    double user = end.user - start.user, system = end.system - start.system;
    state.counters["kernel_share"] = user + system > 0 ? system / (user + system) : 0;
}

void PerInstance(benchmark::State& state)
{
    state.counters["time_per_instance"] =
        benchmark::Counter(INSTANCES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_InstanceLife(benchmark::State& state)
{
    World& world = TheWorld();
    world.Round(); // the object's slot window is known from here on
    ProcessTimes start = ProcessTimes_Now();
    for (auto _ : state)
        world.Round();
    KernelShare(state, start);
    // What one live instance holds: blocks and bytes from the memory manager while the round's are alive.
    MemoryStats before = MemoryManager::GetStats();
    for (int32_t n = 0; n < INSTANCES; n++)
        world.made[size_t(n)] = Run_InstanceCreate(world.object, 0, 0);
    MemoryStats alive = MemoryManager::GetStats();
    for (CInstance* instance : world.made)
        Run_InstanceDestroy(instance);
    Room_RemoveMarkedInstances(&world.room);
    CollectAsTheStep();
    state.counters["blocks_per_instance"] = double(alive.requests - before.requests) / INSTANCES;
    state.counters["bytes_per_instance"] = double(alive.bytesInUse - before.bytesInUse) / INSTANCES;
    state.counters["heap_mb_after"] = double(MemoryManager::GetStats().bytesInUse) / 1e6;
    PerInstance(state);
}
BENCHMARK(BM_InstanceLife)->Unit(benchmark::kMillisecond);

void BM_RecordLife(benchmark::State& state)
{
    std::vector<void*> records(INSTANCES);
    ProcessTimes start = ProcessTimes_Now();
    for (auto _ : state) {
        for (void*& record : records)
            record = MemoryManager::Alloc(sizeof(CInstance), __FILE__, __LINE__, true);
        benchmark::ClobberMemory();
        for (void* record : records)
            MemoryManager::Free(record);
    }
    KernelShare(state, start);
    state.counters["bytes_per_record"] = double(sizeof(CInstance));
    PerInstance(state);
}
BENCHMARK(BM_RecordLife)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {{"BM_InstanceLife", "BM_RecordLife", 4.0}};
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
