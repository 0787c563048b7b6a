// The object oPhone: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oPhone_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// The companion's speaker profile, which the phone's pages show, and the ring countdown at rest.
GAME_FUNCTION(qsl_Object_oPhone_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_auto_timer, 0);
    Game_SetSelfReal(self, g_var_myPortrait, 32);
    Game_SetSelfReal(self, g_var_myVoice, 2);
    GameValue name("Vure");
    Game_SetSelf(self, g_var_myName, &name.v);
    Game_SetSelfReal(self, g_var_myFont, 3);
    Game_SetSelfReal(self, g_var_myTextCol, 0);
    Game_SetSelfReal(self, g_var_myPortraitTalk, -1);
    Game_SetSelfReal(self, g_var_myPortraitTalk_x, 26);
    Game_SetSelfReal(self, g_var_myPortraitTalk_y, 44);
    Game_SetSelfReal(self, g_var_myPortraitIdle, -1);
}

// least real: oPhone's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oPhone_Step_0)
{
    GAME_FRAME();
}
