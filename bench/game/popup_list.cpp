// One Draw of the damage-number list with 200 live numbers, against 200 draw_text_colour calls of
// the same texts from C++ in the same font and alignment. The built game runs in-process without a
// window: both sides lay out and batch the same glyphs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ratio_reporter.h"

#include "core/rvalue.h"
#include "core/string_record.h"
#include "instance/instance.h"
#include "instance/instance_ops.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"
#include "instance/perform_event.h"
#include "script/code_variable.h"
#include "script/builtin_variable.h"
#include "instance/variable_access.h"
#include "support/game_harness.h"

namespace {

// Times drawing 200 damage numbers in two ways within one shared game process. Whichever benchmark
// runs first starts the game through TheGame, which fills the list object once. The list side then
// fires one event per iteration, while the direct side builds its own strings and passes them to
// the builtin by index. Set-up, name lookup and string creation stay outside the timed loops.
constexpr int32_t OBJECT_ENEMY_SPAWN = 37, OBJECT_DAMAGE_LIST = 15, NUMBERS = 200;

RValue Number(double x)
{
    RValue v{};
    v.kind = VALUE_REAL;
    v.real = x;
    return v;
}

// Takes over its arguments: they are released after the builtin returns, and so is the result, so
// this suits calls whose return value is not needed. The global object serves as both self and
// other, since no instance makes the call.
void Call(const char* name, std::vector<RValue> arguments)
{
    int32_t index = -1;
    Code_Function_Find(name, &index);
    std::vector<RValue*> pointers;
    for (RValue& v : arguments)
        pointers.push_back(&v);
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    CInstance* self = reinterpret_cast<CInstance*>(g_GlobalObject);
    CallBuiltinByIndex(self, self, result, int(pointers.size()), index, pointers.data());
    for (RValue& v : arguments)
        RValue_Release(&v);
    RValue_Release(&result);
}

struct Game {
    GameHarness harness;
    CInstance* list = nullptr;

    Game()
    {
        harness.UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
        if (!harness.Start())
            std::abort();
        Run_InstanceCreateDepth(OBJECT_ENEMY_SPAWN, 0, nullptr, 518, 130);
        list = Run_InstanceCreateDepth(OBJECT_DAMAGE_LIST, 0, nullptr, 0, 0);
        // At this room speed the numbers rise for ever: every Draw renders all 200.
        RValue speed = Number(1e9);
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(list), Variable_BuiltIn_Find("room_speed"), ARRAY_INDEX_NONE,
                             &speed);
        // The event reads the game's state as it stands, so lastdmg is written before each firing.
        // The values run from -10 (i = 0) to -99 (i = 89) and start again at -10 for i = 90.
        // BM_DrawTextColour builds its texts from the same expression, so change both together.
        for (int i = 0; i < NUMBERS; i++) {
            harness.SetGlobal("lastdmg", Number(-(10 + i % 90)));
            PerformEvent_Instance(list, list, 7, 10);
        }
    }
};

Game& TheGame()
{
    // Created on first use and never deleted, so both benchmarks share one started game and no
    // destructor runs at exit.
    static Game* game = new Game();
    return *game;
}

void BM_DamageListDraw(benchmark::State& state)
{
    CInstance* list = TheGame().list;
    for (auto _ : state) {
        PerformEvent_Instance(list, list, 8, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DamageListDraw);

void BM_DrawTextColour(benchmark::State& state)
{
    // Called only for its effect: the game must be running before builtins are looked up, even
    // when this benchmark runs alone.
    TheGame();
    Call("draw_set_font", {Number(5)});
    Call("draw_set_halign", {Number(1)});
    Call("draw_set_valign", {Number(1)});
    int32_t index = -1;
    Code_Function_Find("draw_text_colour", &index);
    std::vector<RValue> texts;
    for (int i = 0; i < NUMBERS; i++) {
        RValue text{};
        RValue_InitString(&text, std::to_string(-(10 + i % 90)).c_str());
        texts.push_back(text);
    }
    RValue x = Number(548), y = Number(150), white = Number(16777215), alpha = Number(1);
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    CInstance* self = reinterpret_cast<CInstance*>(g_GlobalObject);
    for (auto _ : state) {
        for (RValue& text : texts) {
            // Only the text pointer differs between the 200 calls. Call is not used here because
            // it would release each string after one draw.
            RValue* args[8] = {&x, &y, &text, &white, &white, &white, &white, &alpha};
            CallBuiltinByIndex(self, self, result, 8, index, args);
        }
        benchmark::ClobberMemory();
    }
    for (RValue& text : texts)
        RValue_Release(&text);
    RValue_Release(&result);
}
BENCHMARK(BM_DrawTextColour);

} // namespace

int main(int argc, char** argv)
{
    // These strings repeat the registered function names, so renaming a benchmark means changing
    // its entry here too.
    const RatioTarget targets[] = {{"BM_DamageListDraw", "BM_DrawTextColour", 1.5}};
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
