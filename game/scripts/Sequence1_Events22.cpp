// The script file Sequence1_Events22: its scripts and its initialiser.
#include "game/game_targets.h"

// Nothing happens at this event.
GAME_FUNCTION(qsl_Script_Sequence1_event_create)
{
    GAME_FRAME();
}

// Room 2, the epilogue, once a script has destroyed the sequence.
GAME_FUNCTION(qsl_Script_Sequence1_event_destroy)
{
    GAME_FRAME();
    Game_CallReal(self, other, g_fn_room_goto, {2});
}

// Nothing happens at this event.
GAME_FUNCTION(qsl_Script_Sequence1_event_clean_up_1)
{
    GAME_FRAME();
}

// Nothing happens at this event.
GAME_FUNCTION(qsl_Script_Sequence1_event_step_1)
{
    GAME_FRAME();
}

// Nothing happens at this event.
GAME_FUNCTION(qsl_Script_Sequence1_event_step_begin_1)
{
    GAME_FRAME();
}

// Nothing happens at this event.
GAME_FUNCTION(qsl_Script_Sequence1_event_step_end_1)
{
    GAME_FRAME();
}

// Nothing happens at this event.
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
