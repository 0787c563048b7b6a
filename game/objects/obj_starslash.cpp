// The object obj_starslash: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_starslash_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: obj_starslash's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_starslash_Step_0)
{
    GAME_FRAME();
}

// least real: obj_starslash's Other 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_starslash_Other_0)
{
    GAME_FRAME();
}

// least real: obj_starslash's Alarm 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_starslash_Alarm_0)
{
    GAME_FRAME();
}

// least real: obj_starslash's Alarm 1 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_starslash_Alarm_1)
{
    GAME_FRAME();
}

// least real: obj_starslash's Alarm 2 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_starslash_Alarm_2)
{
    GAME_FRAME();
}

// least real: obj_starslash's Alarm 3 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_starslash_Alarm_3)
{
    GAME_FRAME();
}
