// The script file Sequence1_Events22: its scripts and its initialiser.
#include "game/game_code.h"

// least real: the script Sequence1_event_create, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_Sequence1_event_create)
{
    GAME_FRAME();
}

// least real: the script Sequence1_event_destroy, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_Sequence1_event_destroy)
{
    GAME_FRAME();
}

// least real: the script Sequence1_event_clean_up_1, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_Sequence1_event_clean_up_1)
{
    GAME_FRAME();
}

// least real: the script Sequence1_event_step_1, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_Sequence1_event_step_1)
{
    GAME_FRAME();
}

// least real: the script Sequence1_event_step_begin_1, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_Sequence1_event_step_begin_1)
{
    GAME_FRAME();
}

// least real: the script Sequence1_event_step_end_1, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_Sequence1_event_step_end_1)
{
    GAME_FRAME();
}

// least real: the script Sequence1_event_async_system_1, as its game behaviour gives it; returns undefined until then
GAME_FUNCTION(qsl_Script_Sequence1_event_async_system_1)
{
    GAME_FRAME();
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_Sequence1_Events22)
{
    GAME_FRAME();
    Game_BindScript(g_var_Sequence1_event_create, qsl_Script_Sequence1_event_create);
    Game_BindScript(g_var_Sequence1_event_destroy, qsl_Script_Sequence1_event_destroy);
    Game_BindScript(g_var_Sequence1_event_clean_up_1, qsl_Script_Sequence1_event_clean_up_1);
    Game_BindScript(g_var_Sequence1_event_step_1, qsl_Script_Sequence1_event_step_1);
    Game_BindScript(g_var_Sequence1_event_step_begin_1, qsl_Script_Sequence1_event_step_begin_1);
    Game_BindScript(g_var_Sequence1_event_step_end_1, qsl_Script_Sequence1_event_step_end_1);
    Game_BindScript(g_var_Sequence1_event_async_system_1, qsl_Script_Sequence1_event_async_system_1);
}
