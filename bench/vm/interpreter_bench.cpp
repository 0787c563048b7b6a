// The interpreter against Lua 5.4 and against LuaJIT's interpreter (its compiler off): its entry and
// exit, and five programs written both ways (a loop of arithmetic, script calls, an array filled and
// summed, struct members, builtin calls) whose results must agree.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/rvalue.h"
#include "gamedata/gamedata_bytecode.h"
#include "luajit_baseline.h"
#include "ratio_reporter.h"
#include "core/object_base.h"
#include "script/builtin_table.h"
#include "script/code_unit.h"
#include "script/script.h"
#include "instance/variable_access.h"
#include "vm/vm_buffer.h"
#include "vm/vm_exec.h"

namespace {

// A unit over the words, as the loader makes one over a code record.
CCode* Bench_Unit(const GDBytecode& code, int32_t args = 0, int32_t locals = 0)
{
    // Flattens the assembled program into its code words; the unit made here belongs to the
    // caller, which deletes it.
    std::vector<uint32_t> words = code.Finish();
    // Four bytes for each word and four to spare, so a 3-word program gets 16 bytes.
    auto* buffer = new VMWriteBuffer(int32_t(4 * words.size() + 4));
    buffer->EmitWords(words.data(), int32_t(words.size()));
    auto* unit = new CCode(2000000, 0);
    unit->m_buffer = buffer;
    unit->m_name = "qsl_Script_bench";
    unit->m_argCount = args;
    unit->m_localCount = locals;
    // The counts go on the buffer as well as on the unit, narrowed to 16 bits here, so the two
    // must be kept in step.
    buffer->m_localCount = uint16_t(locals);
    buffer->m_argWord = uint16_t(args);
    return unit;
}

void BM_LuaPcallEmpty(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_dostring(L, "function empty() end");
    for (auto _ : state) {
        // lua_pcall takes the function off the stack, so it is pushed afresh on each pass and the
        // lookup is part of the time.
        lua_getglobal(L, "empty");
        // One result is asked for though empty() returns none; Lua pads it with nil, which the pop
        // below takes off, so the stack does not grow from pass to pass.
        int status = lua_pcall(L, 0, 1, 0);
        benchmark::DoNotOptimize(status);
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_LuaPcallEmpty);

void BM_VMExecReturn(benchmark::State& state)
{
    GDBytecode a;
    // The whole program is one exit, which leaves only the cost of getting into and out of
    // VM_ExecCode to be timed.
    a.Exit();
    CCode* unit = Bench_Unit(a);
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    for (auto _ : state) {
        VM_ExecCode(unit, nullptr, nullptr, &result, nullptr, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(result);
    }
    delete unit;
}
BENCHMARK(BM_VMExecReturn);

// Locals as a compiler keeps them: slots of the locals object from the first user id.
constexpr int32_t kS = 100000, kI = 100001, kA = 100002, kJ = 100003, kT = 100004;

// i < n on a local against a typed constant, branching to done when false.
void WhileBelow(GDBytecode& a, int32_t local, int32_t n, int done)
{
    // The local lies beneath the constant, and the type pairs name the top operand first: GD_I for
    // n, GD_V for the local.
    a.PushLocal(local);
    a.PushI(n);
    a.Set(1, GD_I, GD_V);
    a.Bf(done);
}

void Increment(GDBytecode& a, int32_t local)
{
    // Loads, adds an integer 1 and stores back, leaving the stack as it was found.
    a.PushLocal(local);
    a.PushImmediate(1);
    a.Add(GD_I, GD_V);
    a.PopLocal(local);
}

void SetLocal(GDBytecode& a, int32_t local, double value)
{
    a.PushD(value);
    // The constant is pushed as a double and must be made a variable value before PopLocal stores
    // it, so counters and sums start out as reals.
    a.Conv(GD_D, GD_V);
    a.PopLocal(local);
}

// for (local = 0; local < n; local += 1) body
void CountedLoop(GDBytecode& a, int32_t local, int32_t n, const std::function<void()>& body)
{
    // Each call takes its own pair of labels, which is what lets loops nest, as ArrayLoop does.
    int top = a.NewLabel(), done = a.NewLabel();
    SetLocal(a, local, 0);
    a.Bind(top);
    WhileBelow(a, local, n, done);
    // Runs once, while assembling, to emit the body's instructions; the repetition is in the
    // emitted branch. With n = 1000 the body sees 0 to 999, and the test at 1000 goes to done. The
    // body must leave the stack level and not change the counter.
    body();
    Increment(a, local);
    a.B(top);
    a.Bind(done);
}

// (a) s = s + i * 2 for i from 0 to 999,999.
GDBytecode ArithmeticLoop()
{
    GDBytecode a;
    SetLocal(a, kS, 0);
    CountedLoop(a, kI, 1000000, [&] {
        // s waits under the product: i * 2 is worked out first, with an integer on top, then added
        // to s as two variable values. The final sum is 999,999,000,000, which a double holds
        // exactly.
        a.PushLocal(kS);
        a.PushLocal(kI);
        a.PushI(2);
        a.Mul(GD_I, GD_V);
        a.Add(GD_V, GD_V);
        a.PopLocal(kS);
    });
    a.PushLocal(kS);
    a.Ret(GD_V);
    return a;
}

const char* kLuaArithmetic = "local s = 0 local i = 0 while i < 1000000 do s = s + i * 2 i = i + 1 end return s";

// (b) a script add(a, b) returning a + b, called 1,000,000 times.
GDBytecode CallLoop()
{
    GDBytecode a;
    SetLocal(a, kS, 0);
    CountedLoop(a, kI, 1000000, [&] {
        a.PushLocal(kS);
        a.PushLocal(kI);
        // 100000 is here a script id, the first entry of the table MakeProgram fills, and has
        // nothing to do with the local kS of the same number. Both pushed values are consumed and
        // the script's result is left for PopLocal.
        a.Call(100000, 2);
        a.PopLocal(kS);
    });
    a.PushLocal(kS);
    a.Ret(GD_V);
    return a;
}

GDBytecode AddScript()
{
    GDBytecode a;
    // Instance -13 reaches the script's arguments by position, so the unit has to be made with an
    // argument count of 2.
    a.PushVar(-13, 0);
    a.PushVar(-13, 1);
    a.Add(GD_V, GD_V);
    a.Ret(GD_V);
    return a;
}

const char* kLuaCalls = "local function add(a, b) return a + b end "
                        "local s = 0 local i = 0 while i < 1000000 do s = add(s, i) i = i + 1 end return s";

// (c) fill a 1,000-element array and sum it, 1,000 times.
GDBytecode ArrayLoop()
{
    GDBytecode a;
    SetLocal(a, kT, 0);
    CountedLoop(a, kI, 1000, [&] {
        CountedLoop(a, kJ, 1000, [&] {
            // The value goes on first and the index above it. Only the index is converted to an
            // integer, since the counter is a real; the instance is carried in the instruction's
            // own word, so none is pushed.
            a.PushLocal(kJ);
            a.PushLocal(kJ);
            a.Conv(GD_V, GD_I);
            a.Pop(GD_V, GD_V, -7, kA, GD_REF_INSTANCE_IN_WORD);
        });
        // The sum starts again on each round, so the answer is that of one pass, 0 + 1 + ... + 999
        // = 499,500, however many rounds run.
        SetLocal(a, kT, 0);
        CountedLoop(a, kJ, 1000, [&] {
            a.PushLocal(kT);
            a.PushLocal(kJ);
            a.Conv(GD_V, GD_I);
            a.PushVar(-7, kA, GD_REF_INSTANCE_IN_WORD);
            a.Add(GD_V, GD_V);
            a.PopLocal(kT);
        });
    });
    a.PushLocal(kT);
    a.Ret(GD_V);
    return a;
}

const char* kLuaArray = "local t = 0 local rep = 0 local a = {} "
                        "while rep < 1000 do "
                        "local j = 0 while j < 1000 do a[j + 1] = j j = j + 1 end "
                        "j = 0 t = 0 while j < 1000 do t = t + a[j + 1] j = j + 1 end "
                        "rep = rep + 1 end return t";

// (d) self.x = self.x + self.y 1,000,000 times on a struct.
constexpr int32_t kX = 100010, kY = 100011;

GDBytecode MemberLoop()
{
    GDBytecode a;
    CountedLoop(a, kI, 1000000, [&] {
        // x is neither set nor cleared by the program; RunProgram gives x and y their starting
        // values before each run.
        a.PushVar(-1, kX);
        a.PushVar(-1, kY);
        a.Add(GD_V, GD_V);
        a.Pop(GD_V, GD_V, -1, kX);
    });
    a.PushVar(-1, kX);
    a.Ret(GD_V);
    return a;
}

const char* kLuaMembers = "local o = {x = 0, y = 1} local i = 0 "
                          "while i < 1000000 do o.x = o.x + o.y i = i + 1 end return o.x";

// (e) s = builtin(s, i, i) for i from 0 to 999,999: the interpreter's builtin calls, their result slot
// and argument hand-over, against Lua calling a C function of the same work.
void SumFirstTwo(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The third argument is passed but not read, so its hand-over is timed without adding to the
    // work. LuaSumFirstTwo does the same.
    result.real = RValue_ToReal(&args[0]) + RValue_ToReal(&args[1]);
    result.kind = VALUE_REAL;
}

int32_t SumFirstTwoIndex()
{
    int32_t index;
    // BuiltinLoop is assembled more than once in a run, so the function is looked up first and
    // added only when it is not there.
    if (!Code_Function_Find("bench_sum_first_two", &index)) {
        Code_Function_Add("bench_sum_first_two", SumFirstTwo, 3, false);
        Code_Function_Find("bench_sum_first_two", &index);
    }
    return index;
}

GDBytecode BuiltinLoop()
{
    GDBytecode a;
    int32_t builtin = SumFirstTwoIndex();
    SetLocal(a, kS, 0);
    CountedLoop(a, kI, 1000000, [&] {
        // Arguments are pushed last to first: s goes on last and becomes args[0], with i as
        // args[1]. In the other order the builtin would add i to itself and lose the sum.
        a.PushLocal(kI);
        a.PushLocal(kI);
        a.PushLocal(kS);
        a.Call(builtin, 3);
        a.PopLocal(kS);
    });
    a.PushLocal(kS);
    a.Ret(GD_V);
    return a;
}

int LuaSumFirstTwo(lua_State* L)
{
    lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
    return 1;
}

const char* kLuaBuiltins = "local f = sum_first_two local s = 0 local i = 0 "
                           "while i < 1000000 do s = f(s, i, i) i = i + 1 end return s";

struct Program {
    CCode* unit;
    ZyObjectBase* self;
};

// Globals because the script table is given their addresses, which must stay good while programs
// run.
CScript* g_AddScript;
char* g_AddName = const_cast<char*>("add");

Program MakeProgram(int which)
{
    // Made on the first call and kept for the whole run, since the script table goes on using it.
    // The programs' own units are new on each call and are the caller's to delete.
    static CCode* addUnit;
    if (!addUnit) {
        addUnit = Bench_Unit(AddScript(), 2);
        g_AddScript = new CScript();
        g_AddScript->m_code = addUnit;
        g_Scripts = ScriptTable{&g_AddScript, &g_AddName, 1};
    }
    switch (which) {
    // Eight local slots cover kS to kT, which use the first five.
    case 0: return {Bench_Unit(ArithmeticLoop(), 0, 8), nullptr};
    case 1: return {Bench_Unit(CallLoop(), 0, 8), nullptr};
    case 2: return {Bench_Unit(ArrayLoop(), 0, 8), nullptr};
    case 4: return {Bench_Unit(BuiltinLoop(), 0, 8), nullptr};
    default: {
        // Program 3 is the one that needs a self, the struct that holds x and y.
        ZyObjectBase* self = ZyObjectBase::Alloc(4, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
        return {Bench_Unit(MemberLoop(), 0, 8), self};
    }
    }
}

double RunProgram(const Program& p)
{
    // The struct outlives a run, so x goes back to 0 and y to 1 each time; without this a second
    // run would return 2,000,000 instead of 1,000,000.
    if (p.self) {
        RValue zero = {{0}, 0, VALUE_REAL}, one = {{0}, 0, VALUE_REAL};
        one.real = 1;
        Variable_SetOnObject(p.self, kX, ARRAY_INDEX_NONE, &zero);
        Variable_SetOnObject(p.self, kY, ARRAY_INDEX_NONE, &one);
    }
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    VM_ExecCode(p.unit, reinterpret_cast<CInstance*>(p.self), nullptr, &result, nullptr, 0, nullptr, nullptr);
    // Brings an integer or real result to a double, so that it can be compared with Lua's number.
    double d = RValue_Kind(&result) == VALUE_INT32 ? result.v32 : RValue_Kind(&result) == VALUE_INT64 ? double(result.v64) : result.real;
    RValue_Release(&result);
    return d;
}

double RunLua(lua_State* L, const char* source)
{
    // The source is compiled on each call, so Lua's time includes parsing a short chunk, while the
    // VM's unit is assembled once before its loop.
    luaL_loadstring(L, source);
    lua_pcall(L, 0, 1, 0);
    double d = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return d;
}

// Indexed by the same number as MakeProgram's cases and the benchmarks' Arg values, so the order
// must match theirs.
const char* const kLuaSources[] = {kLuaArithmetic, kLuaCalls, kLuaArray, kLuaMembers, kLuaBuiltins};

// A Lua state with the C function of program (e).
lua_State* NewLua()
{
    lua_State* L = luaL_newstate();
    lua_register(L, "sum_first_two", LuaSumFirstTwo);
    return L;
}

// Both sides must compute the same before either is timed.
void CheckAgree(int which)
{
    // The library may enter a benchmark function several times, and three benchmarks share each
    // program; the flag keeps the check to one run for each.
    static bool checked[5];
    if (checked[which])
        return;
    Program p = MakeProgram(which);
    double vm = RunProgram(p);
    lua_State* L = NewLua();
    double lua = RunLua(L, kLuaSources[which]);
    lua_close(L);
    delete p.unit;
    // Exact comparison is right here: the results are whole numbers far below 2^53, so rounding
    // cannot make them differ.
    if (vm != lua) {
        std::fprintf(stderr, "interpreter_bench: program %d gives %.17g, Lua %.17g\n", which, vm, lua);
        std::exit(1);
    }
    // Without LuaJIT the check passes on Lua 5.4 alone, and BM_LuaJitProgram reports itself
    // skipped.
    if (LuaJitState* jit = LuaJit_New()) {
        double luajit = LuaJit_Run(jit, kLuaSources[which]);
        LuaJit_Close(jit);
        if (vm != luajit) {
            std::fprintf(stderr, "interpreter_bench: program %d gives %.17g, LuaJIT %.17g\n", which, vm, luajit);
            std::exit(1);
        }
    }
    checked[which] = true;
}

void BM_VMProgram(benchmark::State& state)
{
    int which = int(state.range(0));
    CheckAgree(which);
    Program p = MakeProgram(which);
    for (auto _ : state)
        benchmark::DoNotOptimize(RunProgram(p));
    delete p.unit;
}
BENCHMARK(BM_VMProgram)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_LuaProgram(benchmark::State& state)
{
    int which = int(state.range(0));
    CheckAgree(which);
    lua_State* L = NewLua();
    for (auto _ : state)
        benchmark::DoNotOptimize(RunLua(L, kLuaSources[which]));
    lua_close(L);
}
BENCHMARK(BM_LuaProgram)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_LuaJitProgram(benchmark::State& state)
{
    int which = int(state.range(0));
    CheckAgree(which);
    LuaJitState* jit = LuaJit_New();
    if (!jit) {
        state.SkipWithError("LuaJIT cannot be opened");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(LuaJit_Run(jit, kLuaSources[which]));
    LuaJit_Close(jit);
}
BENCHMARK(BM_LuaJitProgram)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The names must be spelt as the benchmarks are registered, with the Arg value after the
    // slash.
    const RatioTarget targets[] = {
        {"BM_VMExecReturn", "BM_LuaPcallEmpty", 2.0},
        {"BM_VMProgram/0", "BM_LuaProgram/0", 1.5},
        {"BM_VMProgram/1", "BM_LuaProgram/1", 1.5},
        {"BM_VMProgram/2", "BM_LuaProgram/2", 1.5},
        {"BM_VMProgram/3", "BM_LuaProgram/3", 1.5},
        {"BM_VMProgram/4", "BM_LuaProgram/4", 1.5},
        {"BM_VMProgram/0", "BM_LuaJitProgram/0", 1.5},
        {"BM_VMProgram/1", "BM_LuaJitProgram/1", 1.5},
        {"BM_VMProgram/2", "BM_LuaJitProgram/2", 1.5},
        {"BM_VMProgram/3", "BM_LuaJitProgram/3", 1.5},
        {"BM_VMProgram/4", "BM_LuaJitProgram/4", 1.5},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
