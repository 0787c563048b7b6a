// The HUD's share of one GUI pass in the play room with every panel shown (link rank 10, every ability
// owned, an enemy, ten log lines, a tooltip hovered): the controller's, the message log's, the ship's
// and the tooltip hot spots' Draw GUI, in the pass's order. The baseline issues the same draw calls with
// the same arguments, captured once through wrapped builtin rows, straight through the builtin table:
// the difference is what the game code's variable reads, string building and number text cost.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ratio_reporter.h"

#include "core/rvalue.h"
#include "draw/draw_setup.h"
#include "gpu/graphics.h"
#include "core/string_record.h"
#include "instance/instance.h"
#include "instance/instance_ops.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"
#include "script/builtin_variable.h"
#include "script/event.h"
#include "instance/perform_event.h"
#include "script/code_variable.h"
#include "instance/variable_access.h"
#include "play_room_scene.h"
#include "support/game_harness.h"

namespace {

constexpr int32_t OBJECT_GAME = 16, OBJECT_CONTROLLER = 17, OBJECT_SHIP = 18, OBJECT_ENEMY = 30, OBJECT_SHOP = 41,
                  OBJECT_MENU = 42, OBJECT_CONSOLE = 66, OBJECT_HITBOX = 13, EVENT_DRAW = 8, DRAW_GUI = 64;

// The draw rows the HUD's handlers call.
const char* const kDrawRows[] = {"draw_text",        "draw_healthbar",  "draw_sprite",     "draw_set_font",
                                 "draw_set_halign", "draw_set_colour", "draw_set_valign", "draw_set_alpha"};

// One captured call, ready to issue again.
struct Replay {
    int32_t index;
    std::vector<RValue> arguments;
    std::vector<RValue*> pointers;
};

struct Game {
    GameHarness harness;
    std::vector<CInstance*> drawers;
    std::vector<Replay> calls;

    void Set(CInstance* instance, const char* name, double x) { PlayRoom_Set(harness, instance, name, x); }
    void SetEvery(int32_t object, const char* name, double x) { PlayRoom_SetEvery(harness, object, name, x); }

    Game()
    {
        harness.UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
        harness.UseWindow();
        if (!harness.Start())
            std::abort();
        PlayRoom_Call("room_goto", {PlayRoom_Number(7)});
        harness.Step();
        SetEvery(OBJECT_SHOP, "pause", 0);
        SetEvery(OBJECT_MENU, "pause", 0);
        SetEvery(OBJECT_MENU, "times_to_rewind", 10);
        CInstance* state = GameHarness::FirstInstanceOf(OBJECT_GAME);
        const std::pair<const char*, double> progress[] = {
            {"vure_rank", 10},      {"p_lvl", 42},         {"ap", 12345},          {"sp", 999},
            {"ascend_lvl", 50},     {"c_dmg", 321.5},      {"p_xp", 1234},         {"p_max_xp", 5000},
            {"grounding", 10},      {"grounding_max", 20}, {"g_rank", 3},          {"adamant", 5},
            {"adamant_max", 20},    {"a_rank", 2},         {"therapeutic", 15},    {"therapeutic_max", 20},
            {"t_rank", 4},          {"optimistic", 7},     {"optimistic_max", 20}, {"o_rank", 1},
            {"autofire", 1},        {"turret_l", 1},       {"turret_r", 1},        {"support_strike", 1},
            {"grenade_launcher", 1}, {"conjured_sword", 1}, {"laser_beam", 1},     {"blackhole_launcher", 1},
        };
        for (const auto& [name, value] : progress)
            Set(state, name, value);
        for (const char* counter : {"autofire_c", "turret_c", "support_strike_c", "grenade_c", "conjured_sword_c",
                                    "laser_c", "blackhole_c"}) {
            Set(state, counter, 30);
            Set(state, (std::string(counter) + "_m").c_str(), 120);
        }
        for (const auto& [name, value] : {std::pair{"em_lvl_text", 7.0}, std::pair{"m_dmg", 55.0},
                                          std::pair{"f_boost_a", 0.0}, std::pair{"f_boost_r", 0.0},
                                          std::pair{"f_boost_timer", 1200.0}})
            SetEvery(OBJECT_CONTROLLER, name, value);
        harness.SetGlobal("enemylvl", PlayRoom_Number(7));
        harness.SetGlobal("manual_key", PlayRoom_Number(32));
        harness.SetGlobal("day_month", PlayRoom_Number(1));
        CInstance* enemy = Run_InstanceCreateDepth(OBJECT_ENEMY, 5, nullptr, 518, 130);
        Set(enemy, "hp", 123456);
        Set(enemy, "max_hp", 200000);
        // Ten lines posted to the log, one a step as it takes them, and the pointer over the "xp" spot.
        for (int i = 0; i < 10; i++) {
            RValue line{};
            RValue_InitString(&line, ("Log line number " + std::to_string(i) + " for the HUD.").c_str());
            for (CInstance* console : GameHarness::InstancesOf(OBJECT_CONSOLE)) {
                Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(console), harness.VariableId("log"),
                                     ARRAY_INDEX_NONE, &line);
                Set(console, "logcount", harness.InstanceReal(console, "logcount") + 1);
                Set(console, "logtimer", harness.InstanceReal(console, "logtimer") + 240);
            }
            RValue_Release(&line);
            GamePlaybackFrame frame;
            frame.mouseX = 100;
            frame.mouseY = 320;
            harness.PlayBack({frame});
            harness.Step();
        }
        for (int32_t object : {OBJECT_CONTROLLER, OBJECT_CONSOLE, OBJECT_SHIP, OBJECT_HITBOX})
            for (CInstance* instance : GameHarness::InstancesOf(object))
                drawers.push_back(instance);
        Capture();
    }

    // One pass with the draw rows wrapped; the rows are put back afterwards.
    void Capture()
    {
        std::vector<BuiltinFunction> originals;
        for (const char* row : kDrawRows) {
            int32_t index = -1;
            Code_Function_Find(row, &index);
            originals.push_back(g_BuiltinFunctions.rows[index].function);
            GameHarness::WrapBuiltin(row);
        }
        GameHarness::Calls().clear();
        Pass();
        for (size_t i = 0; i < originals.size(); i++)
            Code_Function_Replace(kDrawRows[i], originals[i]);
        for (const GameHarnessCall& call : GameHarness::Calls()) {
            Replay replay;
            Code_Function_Find(call.name.c_str(), &replay.index);
            for (const std::string& argument : call.arguments) {
                RValue value{};
                if (!argument.empty() && argument[0] == '"')
                    RValue_InitString(&value, argument.substr(1, argument.size() - 2).c_str());
                else
                    value = PlayRoom_Number(std::strtod(argument.c_str(), nullptr));
                replay.arguments.push_back(value);
            }
            calls.push_back(std::move(replay));
        }
        for (Replay& replay : calls)
            for (RValue& argument : replay.arguments)
                replay.pointers.push_back(&argument);
        GameHarness::Calls().clear();
        if (calls.size() < 60)
            std::abort(); // every panel draws: far more calls than this
    }

    void Pass()
    {
        for (CInstance* instance : drawers)
            PerformEvent_Instance(instance, instance, EVENT_DRAW, DRAW_GUI);
    }
};

// Between iterations, untimed: the frame ends and the next begins, and reading a pixel back waits
// until the software rasteriser has drawn everything, so no backlog of GL work reaches the next one.
void SettleFrame(benchmark::State& state)
{
    state.PauseTiming();
    Graphics_EndScene(false);
    GameHarness::WindowPixel(0, 0);
    Graphics_BeginScene();
    state.ResumeTiming();
}

Game& TheGame()
{
    static Game* game = new Game();
    return *game;
}

void BM_HudGuiPass(benchmark::State& state)
{
    Game& game = TheGame();
    for (auto _ : state) {
        game.Pass();
        benchmark::ClobberMemory();
        SettleFrame(state);
    }
    state.counters["draw_calls"] = double(game.calls.size());
}
BENCHMARK(BM_HudGuiPass);

void BM_HudDrawCallsAlone(benchmark::State& state)
{
    Game& game = TheGame();
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    CInstance* self = GameHarness::FirstInstanceOf(OBJECT_CONTROLLER);
    for (auto _ : state) {
        for (Replay& call : game.calls)
            CallBuiltinByIndex(self, self, result, int(call.pointers.size()), call.index, call.pointers.data());
        benchmark::ClobberMemory();
        SettleFrame(state);
    }
    RValue_Release(&result);
}
BENCHMARK(BM_HudDrawCallsAlone);

} // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {{"BM_HudGuiPass", "BM_HudDrawCallsAlone", 1.5}};
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
