// The object Console: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_Console_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// An empty log of ten shown lines.
GAME_FUNCTION(qsl_Object_Console_Create_0)
{
    GAME_FRAME();
    GameValue empty("");
    Game_SetSelfReal(self, g_var_logcount, 0);
    Game_SetSelfReal(self, g_var_logtimer, 0);
    Game_SetSelf(self, g_var_log, &empty.v);
    Game_SetSelfReal(self, g_var_max_logs, 10);
    for (int32_t i = 9; i >= 0; i--)
        Game_SetSelfAt(self, g_var_logA, i, &empty.v);
}

// least real: Console's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_Console_Step_0)
{
    GAME_FRAME();
}

// least real: Console's Draw 64 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_Console_Draw_64)
{
    GAME_FRAME();
}
