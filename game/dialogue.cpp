// The dialogue engine's shared helpers: instance tests, destruction and line-script entries.
#include "game/dialogue.h"

bool Dialogue_Exists(CInstance* self, CInstance* other, const RValue* target)
{
    // The runtime's answer lands in a local box and is then read by game truth rules, so the
    // caller gets a plain bool.
    GameValue exists;
    Game_Call(self, other, exists, g_fn_instance_exists, {target});
    return Game_True(&exists.v);
}

int32_t Dialogue_InstanceNumber(CInstance* self, CInstance* other, int32_t object)
{
    // The builtin takes its object index as a real, so 7 goes in as 7.0, and the count comes back
    // through an int32 conversion.
    GameValue index(static_cast<double>(object)), count;
    Game_Call(self, other, count, g_fn_instance_number, {&index.v});
    return RValue_ToInt32(&count.v);
}

void Dialogue_Destroy(CInstance* self, CInstance* other, const RValue* target)
{
    // Each visited instance arrives as s and is self for its own call, which is why
    // instance_destroy gets no arguments here.
    Game_With(self, other, target, [](CInstance* s, CInstance* o) {
        Game_CallDrop(s, o, g_fn_instance_destroy);
        return true;
    });
}

double Dialogue_SelfReal(CInstance* self, const VariableNameEntry& variable)
{
    GameValue value;
    Game_GetSelf(self, variable, value);
    // The kind is tested before converting, so a string or an array yields 0 and never reaches
    // RValue_ToReal.
    uint32_t kind = RValue_Kind(&value.v);
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL
               ? RValue_ToReal(&value.v)
               : 0;
}

void Dialogue_RunEntry(CInstance* self, CInstance* other, const RValue* entry)
{
    if (!Dialogue_IsArray(entry))
        return;
    GameValue length, count, zero(0.0), one(1.0), arguments, script, dropped;
    Game_Call(self, other, length, g_fn_array_length_1d, {entry});
    // Everything after the script is an argument: for [script, a, b] the length is 3 and count is
    // 2, so the copy moves elements 1 and 2 to positions 0 and 1 of the new array.
    count.SetReal(RValue_ToReal(&length.v) - 1);
    Game_Call(self, other, arguments, g_fn_array_create, {&count.v, &zero.v});
    Game_CallDrop(self, other, g_fn_array_copy, {&arguments.v, &zero.v, entry, &one.v, &count.v});
    Dialogue_Element(entry, 0, script);
    // The script receives exactly two values, with all its arguments packed in the second; its
    // result goes to dropped and is discarded.
    RValue* pass[2] = {&script.v, &arguments.v};
    qsl_Script_script_execute_alt(self, other, dropped.v, 2, pass);
}

void Dialogue_OpenPageVariables(CInstance* self, CInstance* other, GameValue& box)
{
    // The table order is the argument order of create_dialogue: myText is argument 0 and myEmote
    // argument 9. Reordering it would silently hand the script the wrong values.
    const VariableNameEntry* pages[10] = {&g_var_myText,    &g_var_mySpeaker,  &g_var_myEffects, &g_var_myTextSpeed,
                                          &g_var_myTypes,   &g_var_myNextLine, &g_var_myScripts, &g_var_myTextCol,
                                          &g_var_myEmotion, &g_var_myEmote};
    // The pass array points into these boxes, so they must outlive the call and cannot be declared
    // inside the loop.
    GameValue values[10];
    RValue* pass[10];
    for (int i = 0; i < 10; i++) {
        Game_GetSelf(self, *pages[i], values[i]);
        pass[i] = &values[i].v;
    }
    qsl_Script_create_dialogue(self, other, *box.Out(), 10, pass);
}

void Dialogue_SetNarrationProfile(CInstance* self, double portrait)
{
    Game_SetSelfReal(self, g_var_myPortrait, portrait);
    Game_SetSelfReal(self, g_var_myVoice, 21);
    GameValue empty("");
    Game_SetSelf(self, g_var_myName, &empty.v);
    Game_SetSelfReal(self, g_var_myFont, 3);
    Game_SetSelfReal(self, g_var_myPortraitTalk, -1);
    Game_SetSelfReal(self, g_var_myPortraitTalk_x, 26);
    Game_SetSelfReal(self, g_var_myPortraitTalk_y, 44);
    Game_SetSelfReal(self, g_var_myPortraitIdle, -1);
}
