// The script file keyboard_held: its scripts and its initialiser.
#include "game/game_targets.h"

// A press-and-repeat test of one key: 1 on the press, then, while the key stays down, 1 again ten
// steps later and every second step after that. The repeat state is the caller's `hold` and
// `holdTimer`.
GAME_FUNCTION(qsl_Script_keyboard_held)
{
    GAME_FRAME();
    const RValue* key = Game_Arg(argc, args, 0);
    GameValue answer, one(1.0);
    Game_Call(self, other, answer, g_fn_keyboard_check_pressed, {key});
    if (Game_Equal(&answer.v, &one.v)) {
        Game_SetSelfReal(self, g_var_hold, 1);
        Game_SetSelfReal(self, g_var_holdTimer, 10);
        Game_Return(result, 1.0);
        return;
    }
    Game_Call(self, other, answer, g_fn_keyboard_check_released, {key});
    if (Game_Equal(&answer.v, &one.v)) {
        Game_SetSelfReal(self, g_var_hold, 0);
        Game_Return(result, 0.0);
        return;
    }
    Game_Call(self, other, answer, g_fn_keyboard_check, {key});
    GameValue hold;
    Game_GetSelf(self, g_var_hold, hold);
    if (Game_True(&answer.v) && Game_Equal(&hold.v, &one.v)) {
        double timer = Game_GetSelfReal(self, g_var_holdTimer) - 1;
        Game_SetSelfReal(self, g_var_holdTimer, timer);
        if (Game_CompareReal(timer, 0) <= 0) {
            Game_SetSelfReal(self, g_var_holdTimer, 2);
            Game_Return(result, 1.0);
            return;
        }
    }
    Game_Return(result, 0.0);
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_keyboard_held)
{
    GAME_FRAME();
    Game_BindScript(g_var_keyboard_held, qsl_Script_keyboard_held);
}
