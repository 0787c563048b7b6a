// The object obj_player: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_player_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: obj_player's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_player_Create_0)
{
    GAME_FRAME();
}

// least real: obj_player's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_player_Step_0)
{
    GAME_FRAME();
}

// least real: obj_player's Draw 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_player_Draw_0)
{
    GAME_FRAME();
}

// least real: obj_player's Key Press 32 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_player_KeyPress_32)
{
    GAME_FRAME();
}
