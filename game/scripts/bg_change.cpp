// The script file bg_change: its script and its initialiser.
#include "game/dialogue.h"

// A line script of the epilogue: every epilogue scene shows its second picture, sprite 8.
GAME_FUNCTION(qsl_Script_bg_change)
{
    GAME_FRAME();
    GameValue epilogue(static_cast<double>(OBJECT_oEpilogue));
    Game_With(self, other, &epilogue.v, [](CInstance* s, CInstance*) {
        Game_SetSelfReal(s, g_var_sprite_index, 8);
        return true;
    });
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_bg_change)
{
    GAME_FRAME();
    Game_BindScript(g_var_bg_change, qsl_Script_bg_change);
}
