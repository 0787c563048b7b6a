// The script file scr_CRT_turn_off_effect: one step of switching the screen effect off, growing the
// border's corners until they close the picture; and its initialiser.
#include "game/game_code.h"

GAME_FUNCTION(qsl_Script_scr_CRT_turn_off_effect)
{
    GAME_FRAME();
    Game_SetSelf(self, g_var__speed, Game_Arg(argc, args, 0));
    GameValue running, state, two(2.0), one(1.0);
    Game_GetSelf(self, g_var__crt_on_state_starting_point, running);
    Game_GetSelf(self, g_var__crt_on_off_state, state);
    // Undefined against a number compares as -2: neither less nor equal.
    if (CompiledCode_Compare(&running.v, &two.v) == -1 && Game_Equal(&state.v, &one.v)) {
        GameValue speed, next;
        Game_GetSelf(self, g_var__speed, speed);
        RValue_Add(next.Out(), &running.v, &speed.v);
        Game_SetSelf(self, g_var__crt_on_state_starting_point, &next.v);
        Game_SetSelf(self, g_var_var_border_corner_size, &next.v);
    } else {
        // The corner size keeps its last animated value, the off look.
        GameValue resting;
        Game_GetSelf(self, g_var__constant_border_size, resting);
        Game_SetSelf(self, g_var__crt_on_state_starting_point, &resting.v);
        Game_SetSelfReal(self, g_var__crt_on_off_state, 0);
    }
    Game_GetSelf(self, g_var__crt_on_off_state, state);
    Game_Return(result, &state.v);
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_scr_CRT_turn_off_effect)
{
    GAME_FRAME();
    Game_BindScript(g_var_scr_CRT_turn_off_effect, qsl_Script_scr_CRT_turn_off_effect);
}
