// One Draw GUI of the dialogue box on a finished page, plain and with the wave-and-rainbow effect, at
// 200 and 400 characters, against one draw_text of the same 400 characters in the dialogue font.
// The built game runs in-process without a window: both sides lay out and batch the same glyphs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ratio_reporter.h"

#include "core/rvalue.h"
#include "core/string_record.h"
#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "runner/room_switch.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"
#include "script/code_variable.h"
#include "support/game_harness.h"

// Times the textbox's Draw event function, called directly and not through event dispatch, against
// the draw_text builtin. One Game, started on first use, prepares a room and a speaker instance;
// Box then replaces any existing textbox with one of the requested length and effect. Ownership
// moves with the script values: Call releases what it is given and hands its result to the caller,
// who must release it.
void qsl_Object_obj_textbox_Draw_64(CInstance*, CInstance*, RValue&, int, RValue**);

namespace {

RValue Number(double x)
{
    RValue v{};
    v.kind = VALUE_REAL;
    v.real = x;
    return v;
}

// Without a self the call runs as the global object. The arguments are released here, so a string
// or array passed in must not be used again by the caller.
RValue Call(const char* name, std::vector<RValue> arguments, CInstance* self = nullptr)
{
    int32_t index = -1;
    Code_Function_Find(name, &index);
    std::vector<RValue*> pointers;
    for (RValue& v : arguments)
        pointers.push_back(&v);
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    CInstance* me = self ? self : reinterpret_cast<CInstance*>(g_GlobalObject);
    CallBuiltinByIndex(me, me, result, int(pointers.size()), index, pointers.data());
    for (RValue& v : arguments)
        RValue_Release(&v);
    return result;
}

RValue Text(const char* text)
{
    RValue v{};
    RValue_InitString(&v, text);
    return v;
}

// Nested arrays are built from the inside out: each inner result becomes an argument of the outer
// call, which releases it once the builtin has returned.
RValue Array(std::vector<RValue> values)
{
    return Call("@@NewQSLArray@@", std::move(values));
}

// An instance may come back as an object or as a plain number, and both give an id. The id is read
// before the release because the object may not outlive it.
double Id(RValue v)
{
    double id = RValue_Kind(&v) == VALUE_OBJECT ? CInstance_From(v.obj)->i_id : RValue_ToReal(&v);
    RValue_Release(&v);
    return id;
}

// Ordinary words up to `count` characters.
std::string Page(size_t count)
{
    const char* words[] = {"the", "signal", "came", "back", "across", "the", "quiet", "line", "and", "we", "listened"};
    std::string text;
    // Adds whole words until the text is long enough, then cuts it to exactly `count`, perhaps
    // inside a word. Page(5) grows from "the" to "the signal" and returns "the s".
    for (size_t w = 0; text.size() < count; w++)
        text += std::string(text.empty() ? "" : " ") + words[w % 11];
    return text.substr(0, count);
}

struct Game {
    GameHarness harness;
    CInstance* speaker = nullptr;

    Game()
    {
        harness.UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
        if (!harness.Start())
            std::abort();
        SwitchRoom(6);
        // The search starts again after every destroy, so the loop ends only because a destroyed
        // instance is no longer found.
        for (int32_t object : {60, 61})
            while (CInstance* demo = GameHarness::FirstInstanceOf(object))
                {
                RValue r = Call("instance_destroy", {}, demo);
                RValue_Release(&r);
            }
        harness.Step();
        speaker = InstanceIdMap_Find(int32_t(Id(Call("instance_create_layer", {Number(0), Number(0), Text("Instances"), Number(37)}))));
        // The font number 3 is also the one BM_DrawText selects; both sides must use the same font
        // for the comparison to hold.
        const std::pair<const char*, RValue> profile[] = {
            {"myName", Text("Vera")}, {"myPortrait", Number(32)}, {"myVoice", Number(21)}, {"myFont", Number(3)}};
        for (const auto& [name, value] : profile)
            {
            RValue r = Call("variable_instance_set", {Number(speaker->i_id), Text(name), value});
            RValue_Release(&r);
        }
    }

    // A box on one finished page of `count` characters, every character in effect `effect`.
    CInstance* Box(double effect, size_t count)
    {
        // The benchmark library may call a benchmark function several times while it settles on an
        // iteration count, so a box from an earlier call is removed first.
        while (CInstance* old = GameHarness::FirstInstanceOf(56)) {
            RValue r = Call("instance_destroy", {}, old);
            RValue_Release(&r);
            harness.Step();
        }
        std::string page = Page(count);
        // The page text and the last argument both come from `count`: 400 gives a 400-character
        // page and the pair {1, 400}. The script's result is released unread, and the box is
        // looked up by object after one step.
        RValue box = harness.CallScript(
            "create_dialogue",
            {Array({Text(page.c_str())}), Number(-1), Array({Array({Number(1), Number(effect)})}),
             Array({Array({Number(1), Number(double(count))})})},
            speaker);
        RValue_Release(&box);
        harness.Step();
        return GameHarness::FirstInstanceOf(56);
    }
};

Game& TheGame()
{
    static Game* game = new Game();
    return *game;
}

void BM_TextboxDrawGui(benchmark::State& state)
{
    // The first argument is the effect and the second the character count, so Args({4, 400}) is
    // effect 4 on 400 characters. The box is built before timing starts.
    CInstance* box = TheGame().Box(double(state.range(0)), size_t(state.range(1)));
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    for (auto _ : state) {
        qsl_Object_obj_textbox_Draw_64(box, box, result, 0, nullptr);
        benchmark::ClobberMemory();
    }
    RValue_Release(&result);
}
BENCHMARK(BM_TextboxDrawGui)->Args({0, 200})->Args({0, 400})->Args({4, 400});

void BM_DrawText(benchmark::State& state)
{
    TheGame();
    RValue font = Call("draw_set_font", {Number(3)});
    RValue_Release(&font);
    std::string page = Page(size_t(state.range(0)));
    int32_t index = -1;
    Code_Function_Find("draw_text", &index);
    RValue x = Number(40), y = Number(40), text = Text(page.c_str());
    RValue* args[3] = {&x, &y, &text};
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    CInstance* self = reinterpret_cast<CInstance*>(g_GlobalObject);
    for (auto _ : state) {
        // The same three values serve every iteration, so the string is released only after the
        // loop.
        CallBuiltinByIndex(self, self, result, 3, index, args);
        benchmark::ClobberMemory();
    }
    RValue_Release(&text);
    RValue_Release(&result);
}
BENCHMARK(BM_DrawText)->Arg(400);

} // namespace

int main(int argc, char** argv)
{
    // Names are the function followed by its arguments. The last row checks growth with length:
    // twice the characters at linear cost gives a ratio near 2, within 2.5, while quadratic cost
    // would give about 4.
    const RatioTarget targets[] = {
        {"BM_TextboxDrawGui/0/400", "BM_DrawText/400", 8},
        {"BM_TextboxDrawGui/4/400", "BM_TextboxDrawGui/0/400", 1.5},
        {"BM_TextboxDrawGui/0/400", "BM_TextboxDrawGui/0/200", 2.5},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
