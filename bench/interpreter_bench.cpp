// The interpreter's entry and exit against a protected call of an empty Lua function.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "core/rvalue.h"
#include "gamedata/gamedata_bytecode.h"
#include "ratio_reporter.h"
#include "script/code_unit.h"
#include "script/vm/vm_buffer.h"
#include "script/vm/vm_exec.h"

namespace {

// A unit over the words, as the loader makes one over a code record.
CCode* Bench_Unit(const GDBytecode& code)
{
    std::vector<uint32_t> words = code.Finish();
    // Four bytes for each word and four to spare: a unit of one word gets 8 bytes.
    auto* buffer = new VMWriteBuffer(int32_t(4 * words.size() + 4));
    buffer->EmitWords(words.data(), int32_t(words.size()));
    auto* unit = new CCode(2000000, 0);
    unit->m_buffer = buffer;
    unit->m_name = "gml_Script_bench";
    return unit;
}

void BM_LuaPcallEmpty(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_dostring(L, "function empty() end");
    for (auto _ : state) {
        // The call consumes the function from the stack, so it must be pushed again on each pass,
        // and that push is part of the measured time.
        lua_getglobal(L, "empty");
        // One result is requested, so Lua fills in a nil for the empty function. A success and an
        // error alike leave one value, which the pop below removes to keep the stack level.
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
    // The unit's only instruction is the exit, so what is timed is entering and leaving the
    // interpreter.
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

} // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_VMExecReturn", "BM_LuaPcallEmpty", 2.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
