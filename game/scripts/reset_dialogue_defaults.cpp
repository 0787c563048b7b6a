// The script file reset_dialogue_defaults: its script and its initialiser.
#include "game/dialogue.h"

// Forgets the box self opened (without closing it) and empties the ten page variables: no array in
// any of them, so a conversation built from them takes every default.
GAME_FUNCTION(qsl_Script_reset_dialogue_defaults)
{
    GAME_FRAME();
    struct Reset {
        const VariableNameEntry* variable;
        double value;
    };
    const Reset resets[] = {
        {&g_var_myTextbox, DIALOGUE_NOONE}, {&g_var_myText, -1},   {&g_var_mySpeaker, -1}, {&g_var_myEffects, 0},
        {&g_var_myTextSpeed, 0},            {&g_var_myTypes, 0},   {&g_var_myNextLine, 0}, {&g_var_myScripts, 0},
        {&g_var_myTextCol, 0},              {&g_var_myEmotion, 0}, {&g_var_myEmote, -1},
    };
    for (const Reset& r : resets)
        Game_SetSelfReal(self, *r.variable, r.value);
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_reset_dialogue_defaults)
{
    GAME_FRAME();
    Game_BindScript(g_var_reset_dialogue_defaults, qsl_Script_reset_dialogue_defaults);
}
