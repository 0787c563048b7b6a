// The object obj_textevent: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_textevent_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: obj_textevent's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_textevent_Create_0)
{
    GAME_FRAME();
}

// least real: obj_textevent's Other 10 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_textevent_Other_10)
{
    GAME_FRAME();
}

// least real: obj_textevent's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_textevent_Step_0)
{
    GAME_FRAME();
}
