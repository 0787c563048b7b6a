// The object obj_CRT_controller: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_CRT_controller_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: obj_CRT_controller's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_CRT_controller_Create_0)
{
    GAME_FRAME();
}

// least real: obj_CRT_controller's Alarm 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_CRT_controller_Alarm_0)
{
    GAME_FRAME();
}

// least real: obj_CRT_controller's Alarm 1 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_CRT_controller_Alarm_1)
{
    GAME_FRAME();
}

// least real: obj_CRT_controller's Draw 64 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_CRT_controller_Draw_64)
{
    GAME_FRAME();
}
