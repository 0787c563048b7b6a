// The object obj_tandrel: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_tandrel_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: obj_tandrel's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_tandrel_Create_0)
{
    GAME_FRAME();
}

// least real: obj_tandrel's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_tandrel_Step_0)
{
    GAME_FRAME();
}

// least real: obj_tandrel's Other 62 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_tandrel_Other_62)
{
    GAME_FRAME();
}

// least real: obj_tandrel's Draw 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_tandrel_Draw_0)
{
    GAME_FRAME();
}
