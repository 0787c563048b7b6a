// The script file create_dialogue: its script and its initialiser.
#include "game/dialogue.h"

namespace {

// One optional page array: its argument position, its box variable, the value an element must differ
// from to be taken, and the default of a page (a pair array for the schedules).
struct PageArray {
    const VariableNameEntry* variable;
    double skip;
    double defaultNumber;
    double pair[2]; // a pair array default when pair[0] is not 0
};

// In argument order from the third argument on.
const PageArray s_pageArrays[8] = {
    {&g_var_effects, 0, 0, {1, 0}},      {&g_var_text_speed, 0, 0, {1, 0.5}}, {&g_var_type, 0, 0, {0, 0}},
    {&g_var_nextline, 0, 0, {0, 0}},     {&g_var_executeScript, -1, 0, {0, 0}}, {&g_var_text_col, 0, 0, {1, 0}},
    {&g_var_emotion, 0, 0, {0, 0}},      {&g_var_emotes, 0, -1, {0, 0}},
};

// The page array of n pages: each page the default, or the argument's element where the argument is
// an array holding an element that is not the skip value there.
void MergePages(CInstance* self, CInstance* other, const PageArray& page, const RValue* argument, int32_t n,
                GameValue& out)
{
    GameValue made;
    Game_NewArray(self, other, made);
    int32_t given = Dialogue_Length(argument);
    for (int32_t i = 0; i < n; i++) {
        GameValue element;
        bool taken = false;
        if (i < given) {
            Dialogue_Element(argument, i, element);
            taken = Dialogue_IsArray(&element.v) || !Dialogue_Equal(&element.v, page.skip);
        }
        if (!taken) {
            if (page.pair[0] != 0) {
                GameValue position(page.pair[0]), value(page.pair[1]);
                Game_NewArray(self, other, element, {&position.v, &value.v});
            } else {
                element.SetReal(page.defaultNumber);
            }
        }
        RValue_AssignAt(&made.v, &element.v, self, i);
    }
    out.Set(&made.v);
}

// The speaker's profile variable name (optional ones) and the box array it fills.
struct ProfileArray {
    const char* name;
    const VariableNameEntry* speakerVariable;
    const VariableNameEntry* boxVariable;
};
const ProfileArray s_optionalProfile[6] = {
    {"myPortraitTalk", &g_var_myPortraitTalk, &g_var_portrait_talk},
    {"myPortraitTalk_x", &g_var_myPortraitTalk_x, &g_var_portrait_talk_x},
    {"myPortraitTalk_y", &g_var_myPortraitTalk_y, &g_var_portrait_talk_y},
    {"myPortraitIdle", &g_var_myPortraitIdle, &g_var_portrait_idle},
    {"myPortraitIdle_x", &g_var_myPortraitIdle_x, &g_var_portrait_idle_x},
    {"myPortraitIdle_y", &g_var_myPortraitIdle_y, &g_var_portrait_idle_y},
};

// The frame count and frames per step of an animated portrait into the box's count and speed arrays.
void StoreAnimation(CInstance* box, CInstance* other, const RValue* sprite, int32_t page,
                    const VariableNameEntry& countVariable, const VariableNameEntry& speedVariable)
{
    GameValue count, speed, roomSpeed, perStep;
    Game_Call(box, other, count, g_fn_sprite_get_number, {sprite});
    Game_SetSelfAt(box, countVariable, page, &count.v);
    Game_Call(box, other, speed, g_fn_sprite_get_speed, {sprite});
    Game_GetSelf(box, g_var_room_speed, roomSpeed);
    RValue_Div(perStep.Out(), &speed.v, &roomSpeed.v);
    Game_SetSelfAt(box, speedVariable, page, &perStep.v);
}

// Copies every page speaker's profile into the box's per-page arrays.
void StoreProfiles(CInstance* box, CInstance* other, const RValue* speakers, int32_t n)
{
    struct Required {
        const VariableNameEntry* speakerVariable;
        const VariableNameEntry* boxVariable;
    };
    const Required required[4] = {{&g_var_myPortrait, &g_var_portrait},
                                  {&g_var_myVoice, &g_var_voice},
                                  {&g_var_myFont, &g_var_font},
                                  {&g_var_myName, &g_var_name}};
    for (int32_t i = 0; i < n; i++) {
        GameValue s;
        Dialogue_Element(speakers, i, s);
        for (const Required& r : required) {
            GameValue value;
            Dialogue_GetOf(&s.v, *r.speakerVariable, value);
            Game_SetSelfAt(box, *r.boxVariable, i, &value.v);
        }
        Game_SetSelfAt(box, g_var_speaker, i, &s.v);
        for (const ProfileArray& p : s_optionalProfile) {
            GameValue name(p.name), exists, value(-1.0);
            Game_Call(box, other, exists, g_fn_variable_instance_exists, {&s.v, &name.v});
            if (Game_True(&exists.v))
                Dialogue_GetOf(&s.v, *p.speakerVariable, value);
            Game_SetSelfAt(box, *p.boxVariable, i, &value.v);
        }
        GameValue talk, idle;
        Dialogue_GetSelfAt(box, g_var_portrait_talk, i, talk);
        if (!Dialogue_Equal(&talk.v, -1))
            StoreAnimation(box, other, &talk.v, i, g_var_portrait_talk_n, g_var_portrait_talk_s);
        Dialogue_GetSelfAt(box, g_var_portrait_idle, i, idle);
        if (!Dialogue_Equal(&idle.v, -1))
            StoreAnimation(box, other, &idle.v, i, g_var_portrait_idle_n, g_var_portrait_idle_s);
    }
}

} // namespace

// Opens a conversation: a dialogue box on the layer "Text" filled from the page arrays (text, speaker,
// then up to eight optional arrays) with its speakers' profiles, page 0 prepared. Answers the box (also
// one that removed itself in its Create, which the caller then holds as a dead id), or undefined when a
// box already exists or there is no page.
GAME_FUNCTION(qsl_Script_create_dialogue)
{
    GAME_FRAME();
    RValue_Release(&result);
    result.kind = VALUE_UNDEFINED;
    GameValue textboxObject(static_cast<double>(OBJECT_obj_textbox));
    if (Dialogue_Exists(self, other, &textboxObject.v))
        return;

    GameValue x, y, layer("Text"), box;
    Game_GetSelf(self, g_var_x, x);
    Game_GetSelf(self, g_var_y, y);
    Game_Call(self, other, box, g_fn_instance_create_layer, {&x.v, &y.v, &layer.v, &textboxObject.v});

    // The arguments are read as one list: with none there is no list to read the text from.
    if (argc == 0) {
        RaiseError("trying to index variable that is not an array");
        return;
    }
    GameValue texts;
    const RValue* first = Game_Arg(argc, args, 0);
    if (Dialogue_IsArray(first))
        texts.Set(first);
    else
        Game_NewArray(self, other, texts, {first});
    int32_t n = Dialogue_Length(&texts.v);
    // A conversation without pages would fail on its first page's font: it is not opened.
    if (n == 0) {
        Dialogue_Destroy(self, other, &box.v);
        return;
    }

    GameValue speakers;
    const RValue* second = Game_Arg(argc, args, 1);
    if (argc < 2)
        RaiseError("index out of bounds request %d maximum size is %d", 1, argc);
    if (Dialogue_IsArray(second)) {
        speakers.Set(second);
    } else {
        GameValue me;
        Game_GetSelf(self, g_var_id, me);
        Game_NewArray(self, other, speakers);
        for (int32_t i = 0; i < n; i++)
            RValue_AssignAt(&speakers.v, &me.v, self, i);
    }

    GameValue pages[8];
    for (int32_t a = 0; a < 8; a++) {
        bool taken = argc >= 3 && argc <= 10 && a + 2 < argc;
        MergePages(self, other, s_pageArrays[a], taken ? args[a + 2] : Game_Undefined(), n, pages[a]);
    }

    Game_With(self, other, &box.v, [&](CInstance* s, CInstance* o) {
        for (int32_t a = 0; a < 3; a++)
            Game_SetSelf(s, *s_pageArrays[a].variable, &pages[a].v);
        Game_SetSelf(s, g_var_text, &texts.v);
        for (int32_t a = 3; a < 8; a++)
            Game_SetSelf(s, *s_pageArrays[a].variable, &pages[a].v);
        StoreProfiles(s, o, &speakers.v, n);
        GameValue font, m("M"), width, height;
        Dialogue_GetSelfAt(s, g_var_font, 0, font);
        Game_CallDrop(s, o, g_fn_draw_set_font, {&font.v});
        Game_Call(s, o, width, g_fn_string_width, {&m.v});
        Game_SetSelf(s, g_var_charSize, &width.v);
        Game_Call(s, o, height, g_fn_string_height, {&m.v});
        Game_SetSelf(s, g_var_stringHeight, &height.v);
        F_EventPerform(s, o, 2, 0);
        return true;
    });
    Game_SetSelf(self, g_var_myTextbox, &box.v);
    Game_Return(result, &box.v);
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_create_dialogue)
{
    GAME_FRAME();
    Game_BindScript(g_var_create_dialogue, qsl_Script_create_dialogue);
}
