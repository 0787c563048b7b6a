// The object obj_textbox: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_textbox_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: obj_textbox's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_textbox_Create_0)
{
    GAME_FRAME();
}

// least real: obj_textbox's Alarm 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_textbox_Alarm_0)
{
    GAME_FRAME();
}

// least real: obj_textbox's Alarm 1 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_textbox_Alarm_1)
{
    GAME_FRAME();
}

// least real: obj_textbox's Alarm 2 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_textbox_Alarm_2)
{
    GAME_FRAME();
}

// least real: obj_textbox's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_textbox_Step_0)
{
    GAME_FRAME();
}

// least real: obj_textbox's Draw 64 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_textbox_Draw_64)
{
    GAME_FRAME();
}

// least real: obj_textbox's Other 10 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_textbox_Other_10)
{
    GAME_FRAME();
}
