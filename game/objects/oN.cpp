// The object oN: a story speaker that only carries its profile.
#include "game/dialogue.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oN_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// The narration profile: the companion's portrait, no name plate, voice 21, font 3.
GAME_FUNCTION(qsl_Object_oN_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_myPortrait, 32);
    Game_SetSelfReal(self, g_var_myVoice, 21);
    GameValue empty("");
    Game_SetSelf(self, g_var_myName, &empty.v);
    Game_SetSelfReal(self, g_var_myFont, 3);
    Game_SetSelfReal(self, g_var_myPortraitTalk, -1);
    Game_SetSelfReal(self, g_var_myPortraitTalk_x, 26);
    Game_SetSelfReal(self, g_var_myPortraitTalk_y, 44);
    Game_SetSelfReal(self, g_var_myPortraitIdle, -1);
}
