// The object obj_examplechar: "Blue", a demonstration speaker whose conversation shows every page
// feature of the dialogue box, and whose later talks depend on the colour the player named.
#include "game/dialogue.h"

namespace {

// One page of the demonstration: the entries that differ from the defaults.
struct DemoPage {
    bool player;        // spoken by the walking player instead of Blue
    const char* text;   // a text page's line, or null for a choice page
    const char* options[2];
    double effects[4];  // pairs, 0 in the first position for none
    double speeds[6];
    double colours[4];
    double emotion, emote, nextline;
};


// Writes the array of the numbers up to the first 0 position (pairs) into variable[page].
void SetPairs(CInstance* self, CInstance* other, const VariableNameEntry& variable, int32_t page, const double* pairs,
              int32_t most)
{
    if (pairs[0] == 0)
        return;
    GameValue made;
    Game_NewArray(self, other, made);
    for (int32_t i = 0; i < most && pairs[i] != 0; i += 2) {
        GameValue position(pairs[i]), value(pairs[i + 1]);
        RValue_AssignAt(&made.v, &position.v, self, i);
        RValue_AssignAt(&made.v, &value.v, self, i + 1);
    }
    Game_SetSelfAt(self, variable, page, &made.v);
}

void SetNumber(CInstance* self, const VariableNameEntry& variable, int32_t page, double value)
{
    GameValue v(value);
    Game_SetSelfAt(self, variable, page, &v.v);
}

// A script entry [function, arguments ...].
void Entry(CInstance* self, CInstance* other, GameValue& out, double function, std::initializer_list<const RValue*> rest)
{
    GameValue f(function);
    Game_NewArray(self, other, out, {&f.v});
    int32_t i = 1;
    for (const RValue* value : rest)
        RValue_AssignAt(&out.v, value, self, i++);
}

// An emote or a second Blue at (170, 120) on "Instances", as a line script.
void MakeAt(CInstance* self, CInstance* other, GameValue& out, int32_t object)
{
    GameValue x(170.0), y(120.0), layer("Instances"), index(static_cast<double>(object));
    Entry(self, other, out, g_fn_instance_create_layer.index, {&x.v, &y.v, &layer.v, &index.v});
}

// Stores the player's answer in Blue's own choice_variable, as a line script.
void Answer(CInstance* self, CInstance* other, GameValue& out, const char* colour)
{
    GameValue me, name("choice_variable"), value(colour);
    Game_GetSelf(self, g_var_id, me);
    Entry(self, other, out, g_fn_script_change_variable.index, {&me.v, &name.v, &value.v});
}

void WritePages(CInstance* self, CInstance* other, const DemoPage* pages, int32_t count)
{
    GameValue me;
    Game_GetSelf(self, g_var_id, me);
    for (int32_t k = 0; k < count; k++) {
        const DemoPage& p = pages[k];
        if (p.player)
            SetNumber(self, g_var_mySpeaker, k, OBJECT_obj_player);
        else
            Game_SetSelfAt(self, g_var_mySpeaker, k, &me.v);
        if (p.text) {
            GameValue text(p.text);
            Game_SetSelfAt(self, g_var_myText, k, &text.v);
        } else {
            GameValue a(p.options[0]), b(p.options[1]), options;
            Game_NewArray(self, other, options, {&a.v, &b.v});
            Game_SetSelfAt(self, g_var_myText, k, &options.v);
            SetNumber(self, g_var_myTypes, k, 1);
        }
        SetPairs(self, other, g_var_myEffects, k, p.effects, 4);
        SetPairs(self, other, g_var_myTextSpeed, k, p.speeds, 6);
        SetPairs(self, other, g_var_myTextCol, k, p.colours, 4);
        if (p.emotion != 0)
            SetNumber(self, g_var_myEmotion, k, p.emotion);
        if (p.emote != 0)
            SetNumber(self, g_var_myEmote, k, p.emote);
        if (p.nextline != 0)
            SetNumber(self, g_var_myNextLine, k, p.nextline);
    }
}

// The tutorial. Its colour spans end in white.
const DemoPage s_tutorial[10] = {
    {false, "Every line I say can run a script once you move past it. Look up there afterward.", {}, {}, {}, {}, 0, 0, 0},
    {false, "A script can even depend on what you answer, so choose with some thought.", {}, {}, {}, {}, 0, 0, 0},
    {true, nullptr, {"Show me an emote", "Make another you!"}, {}, {}, {}, 0, 0, 0},
    {false, "Neat, right? And that is only a small taste of what it does.", {}, {}, {}, {}, 0, 0, 0},
    {false, "Watch this: green wobbles.", {}, {13, 1, 18, 0}, {}, {13, 65280, 18, 16777215}, 0, 0, 0},
    {false, "Anyone knows blue is the finest colour there is.", {}, {}, {}, {14, 16776960, 18, 16777215}, 1, 0, 0},
    {false, "Admit it, or I'll pout forever.", {}, {}, {1, 0.5, 10, 0.1}, {11, 255, 18, 16777215}, 0, 4, 0},
    {true, nullptr, {"(grudgingly) Fine, blue is the best.", "Green is the best colour."}, {}, {}, {}, 0, 0, 0},
    {false, "Finally, someone with taste!", {}, {}, {}, {}, 0, 0, -1},
    {false, "Whyyyyyyyyyyyyyyyyyyyyyy!", {}, {}, {1, 1, 6, 0.3, 10, 1}, {}, 2, 9, 0},
};
const DemoPage s_greenReply = {
    false, "Hard to believe you took green over blue...", {}, {}, {1, 0.3}, {26, 65280, 31, 16777215}, 2, 9, 0};
const DemoPage s_blueReply = {
    false, "Glad to meet you, blue lover!", {}, {}, {1, 1, 10, 0.5}, {19, 16776960, 23, 16777215}, 1, 0, 0};

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_examplechar_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// The speaker defaults, then Blue's profile with the companion's portrait and no talking or idle
// sprites, and no answer yet.
GAME_FUNCTION(qsl_Object_obj_examplechar_Create_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
    GameValue name("Blue");
    Game_SetSelf(self, g_var_myName, &name.v);
    Game_SetSelfReal(self, g_var_myVoice, 21);
    Game_SetSelfReal(self, g_var_myPortrait, 32);
    Game_SetSelfReal(self, g_var_myPortraitTalk, -1);
    Game_SetSelfReal(self, g_var_myPortraitTalk_x, 26);
    Game_SetSelfReal(self, g_var_myPortraitTalk_y, 44);
    Game_SetSelfReal(self, g_var_myPortraitIdle, -1);
    Game_SetSelfReal(self, g_var_choice_variable, -1);
}

// The speaker's Step.
GAME_FUNCTION(qsl_Object_obj_examplechar_Step_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// Builds the conversation: the tutorial until the colour question is answered, then the reply to it.
GAME_FUNCTION(qsl_Object_obj_examplechar_Other_10)
{
    GAME_FRAME();
    GameValue dropped;
    qsl_Script_reset_dialogue_defaults(self, other, dropped.v, 0, nullptr);
    GameValue choice, green("green"), blue("blue");
    Game_GetSelf(self, g_var_choice_variable, choice);
    if (Dialogue_Equal(&choice.v, -1)) {
        WritePages(self, other, s_tutorial, 10);
        GameValue emote, second, scripts;
        MakeAt(self, other, emote, OBJECT_obj_emote);
        Game_SetSelfAt(self, g_var_myScripts, 0, &emote.v);
        MakeAt(self, other, second, OBJECT_obj_examplechar);
        Game_NewArray(self, other, scripts, {&emote.v, &second.v});
        Game_SetSelfAt(self, g_var_myScripts, 2, &scripts.v);
        GameValue targets, zero(0.0);
        Game_NewArray(self, other, targets, {&zero.v, &zero.v});
        Game_SetSelfAt(self, g_var_myNextLine, 2, &targets.v);
        GameValue saysBlue, saysGreen, answers, eight(8.0), nine(9.0), jumps;
        Answer(self, other, saysBlue, "blue");
        Answer(self, other, saysGreen, "green");
        Game_NewArray(self, other, answers, {&saysBlue.v, &saysGreen.v});
        Game_SetSelfAt(self, g_var_myScripts, 7, &answers.v);
        Game_NewArray(self, other, jumps, {&eight.v, &nine.v});
        Game_SetSelfAt(self, g_var_myNextLine, 7, &jumps.v);
    } else if (CompiledCode_Equal(&choice.v, &green.v)) {
        WritePages(self, other, &s_greenReply, 1);
    } else if (CompiledCode_Equal(&choice.v, &blue.v)) {
        WritePages(self, other, &s_blueReply, 1);
    }
}
