// Script calls, event dispatch and with-iteration against direct calls and loops; prints the ratios.
#include <benchmark/benchmark.h>

#include "instance/room_entry.h"
#include "ratio_reporter.h"

#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "room_record/room.h"
#include "script/builtin_variable.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "script/event.h"
#include "instance/perform_event.h"
#include "script/link_record.h"
#include "script/script.h"
#include "instance/with_iterator.h"

namespace {

// The handler body: ten additions to a local.
[[gnu::noinline]] void Handler(CInstance* self, CInstance*, RValue& result, int, RValue**)
{
    RValue local;
    local.real = 0;
    local.flags = 0;
    local.kind = VALUE_REAL;
    for (int i = 0; i < 10; i++) {
        // Letting the address escape on each pass makes the compiler assume the local may have
        // changed, so it cannot fold the ten additions into the constant 15.
        benchmark::DoNotOptimize(&local);
        RValue_AddAssignReal(&local, 1.5);
    }
    benchmark::DoNotOptimize(self);
    // Only the number is written here. The benchmarks that pass their own result give it the real
    // kind beforehand through Number.
    result.real = local.real;
}

// The function entry, link record, script table and event are members because the runtime is given
// pointers to them. The static in TheWorld keeps them at one address until the program exits.
struct World {
    GameFunctionEntry functions[1] = {{"qsl_Script_handler", Handler, nullptr}};
    CompiledCodeLinkRecord record{};
    CScript* scripts[1];
    char* names[1] = {const_cast<char*>("qsl_Script_handler")};
    CRoom room;
    CEvent step{};
    int32_t objectStep = 0;
    int32_t objectWith = 0;
    CInstance* one = nullptr;
    std::vector<CInstance*> withInstances;

    // The order matters: the link record is filled before it is installed, the objects are added
    // before the event and instances that use their indices, and the step event is attached before
    // the first instance is created.
    World()
    {
        MemoryManager::Init();
        Variable_BuiltIn_Init();
        Code_Variable_Init(0, 0, 0);
        record.gameFunctionCount = 1;
        record.gameFunctions = functions;
        LinkRecord_Install(&record);
        scripts[0] = new CScript();
        scripts[0]->m_function = &functions[0];
        g_Scripts = ScriptTable{scripts, names, 1};
        objectStep = Object_Add("obj_step");
        objectWith = Object_Add("obj_with");
        step = CEvent{new CCode(0, 0), objectStep};
        Object_Data(objectStep)->SetEvent(EVENT_STEP, 0, &step);
        g_RunRoom = &room;
        for (int i = 0; i < 1000; i++)
            RoomEntry_AddInstance(&room, objectStep, 0, 0);
        // Taken while the room holds only obj_step instances, so it is one of them whichever end
        // of the list new instances join.
        one = room.m_active.first;
        // These join the same room, so a walk of its active list passes 1,500 instances, of which
        // 1,000 belong to obj_step.
        for (int i = 0; i < 500; i++)
            withInstances.push_back(RoomEntry_AddInstance(&room, objectWith, 0, 0));
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

RValue Number(double x)
{
    RValue v;
    v.real = x;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}

// The baseline for both a script call and a single event: the same Handler body reached by a plain
// call. Handler is marked noinline, so the cost of a real call stays in the figure.
void BM_DirectCall(benchmark::State& state)
{
    World& w = TheWorld();
    RValue values[3] = {Number(1), Number(2), Number(3)};
    RValue* pointers[3] = {&values[0], &values[1], &values[2]};
    RValue result = Number(0);
    for (auto _ : state) {
        Handler(w.one, w.one, result, 3, pointers);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DirectCall);

void BM_ScriptPerform(benchmark::State& state)
{
    World& w = TheWorld();
    RValue values[3] = {Number(1), Number(2), Number(3)};
    // The arguments go in as one block of values, while Handler itself takes an array of pointers
    // to values.
    ScriptArguments arguments{3, values};
    RValue result = Number(0);
    for (auto _ : state) {
        Script_Perform(100000, w.one, w.one, 3, result, &arguments);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ScriptPerform);

void BM_PerformEventInstance(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
        PerformEvent_Instance(w.one, w.one, EVENT_STEP, 0);
}
BENCHMARK(BM_PerformEventInstance);

// The hand-written equivalent of performing the step event for everyone. It has to filter by
// object, since the 500 obj_with instances are in the same list, and it makes the liveness check
// too.
void BM_DirectLoop1000(benchmark::State& state)
{
    World& w = TheWorld();
    RValue result = Number(0);
    for (auto _ : state) {
        for (CInstance* i = w.room.m_active.first; i; i = i->m_roomNext)
            if (i->i_objindex == w.objectStep && CInstance_IsLive(i))
                Handler(i, i, result, 0, nullptr);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DirectLoop1000);

void BM_PerformEventAll1000(benchmark::State& state)
{
    // Called only for its side effect: the world must exist even when a benchmark filter selects
    // this benchmark alone.
    TheWorld();
    for (auto _ : state)
        PerformEvent_All(EVENT_STEP, 0);
}
BENCHMARK(BM_PerformEventAll1000);

// The floor for with-iteration: the 500 targets are already collected, so nothing is looked up or
// checked.
void BM_VectorLoop500(benchmark::State& state)
{
    World& w = TheWorld();
    RValue result = Number(0);
    for (auto _ : state) {
        for (CInstance* i : w.withInstances)
            Handler(i, w.one, result, 0, nullptr);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_VectorLoop500);

// A compiled with-loop over the target running the handler body.
void WithLoop(benchmark::State& state, double targetCode)
{
    World& w = TheWorld();
    RValue result = Number(0);
    RValue target = Number(targetCode);
    // Self and other are local variables because the iterator takes their addresses: Next moves
    // self on to the following target, and End receives both again when the loop is over.
    CInstance* self = w.one;
    CInstance* other = w.one;
    for (auto _ : state) {
        WithIterator it;
        // The body sits in a do-while, which would run once even without a target, so a count of
        // zero or less has to skip it.
        if (WithIterator_Begin(&it, &self, &other, &target) > 0) {
            do
                Handler(self, other, result, 0, nullptr);
            while (WithIterator_Next(&it, &self));
        }
        // Stands outside the condition, so each Begin is paired with an End even when no target
        // was found.
        WithIterator_End(&it, &self, &other);
        benchmark::DoNotOptimize(result);
    }
}

void BM_WithIterator500(benchmark::State& state)
{
    // The object index serves as the target code, so the loop covers the 500 obj_with instances
    // held in withInstances.
    WithLoop(state, TheWorld().objectWith);
}
BENCHMARK(BM_WithIterator500);

void BM_BareBody(benchmark::State& state)
{
    World& w = TheWorld();
    RValue result = Number(0);
    for (auto _ : state) {
        Handler(w.one, w.one, result, 0, nullptr);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_BareBody);

void BM_WithSelf(benchmark::State& state)
{
    // Compared with BM_BareBody, which runs the body once, so the ratio shows the fixed cost of
    // Begin, Next and End with no long loop to spread it over.
    WithLoop(state, -1);
}
BENCHMARK(BM_WithSelf);

} // namespace

int main(int argc, char** argv)
{
    // Each limit is the first benchmark's time over the second's. With a direct call at 20 ns, for
    // example, a script call may take 30 ns and a single event 40 ns.
    const RatioTarget targets[] = {
        {"BM_ScriptPerform", "BM_DirectCall", 1.5},
        {"BM_PerformEventInstance", "BM_DirectCall", 2.0},
        {"BM_PerformEventAll1000", "BM_DirectLoop1000", 2.0},
        {"BM_WithIterator500", "BM_VectorLoop500", 1.5},
        {"BM_WithSelf", "BM_BareBody", 2.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
