// The script file ending_shakes: switches the ending's screen shake on and off on every oEnding_Shake;
// and its initialiser.
#include "game/game_code.h"

namespace {
constexpr int32_t OBJECT_oEnding_Shake = 9;

// `do_it` of every oEnding_Shake; nothing when there is none.
void SetShaking(double doIt)
{
    GameValue value(doIt);
    Variable_SetOnTarget(OBJECT_oEnding_Shake, g_var_do_it.id, ARRAY_INDEX_NONE, &value.v);
}
} // namespace

GAME_FUNCTION(qsl_Script_start_shake)
{
    GAME_FRAME();
    SetShaking(1);
}

GAME_FUNCTION(qsl_Script_end_shake)
{
    GAME_FRAME();
    SetShaking(0);
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_ending_shakes)
{
    GAME_FRAME();
    Game_BindScript(g_var_start_shake, qsl_Script_start_shake);
    Game_BindScript(g_var_end_shake, qsl_Script_end_shake);
}
