// The script file scr_CRT_turn_on_effect: one step of switching the screen effect on, shrinking the
// border's corners from the off size back to the resting size; and its initialiser.
#include "game/game_code.h"

GAME_FUNCTION(qsl_Script_scr_CRT_turn_on_effect)
{
    GAME_FRAME();
    Game_SetSelf(self, g_var__speed, Game_Arg(argc, args, 0));
    GameValue running, lowest, state, zero(0.0);
    Game_GetSelf(self, g_var__crt_off_state_starting_point, running);
    Game_GetSelf(self, g_var__init_boarder_size, lowest);
    Game_GetSelf(self, g_var__crt_on_off_state, state);
    // Undefined against a number compares as -2: neither greater nor equal.
    if (CompiledCode_Compare(&running.v, &lowest.v) == 1 && Game_Equal(&state.v, &zero.v)) {
        GameValue speed, next;
        Game_GetSelf(self, g_var__speed, speed);
        RValue_Sub(next.Out(), &running.v, &speed.v);
        Game_SetSelf(self, g_var__crt_off_state_starting_point, &next.v);
        Game_SetSelf(self, g_var_var_border_corner_size, &next.v);
    } else {
        GameValue resting;
        Game_GetSelf(self, g_var__constant_border_size, resting);
        Game_SetSelf(self, g_var_var_border_corner_size, &resting.v);
        Game_SetSelfReal(self, g_var__crt_off_state_starting_point, 2);
        Game_SetSelfReal(self, g_var__crt_on_off_state, 1);
    }
    Game_GetSelf(self, g_var__crt_on_off_state, state);
    Game_Return(result, &state.v);
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_scr_CRT_turn_on_effect)
{
    GAME_FRAME();
    Game_BindScript(g_var_scr_CRT_turn_on_effect, qsl_Script_scr_CRT_turn_on_effect);
}
