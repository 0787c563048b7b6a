// The object obj_examplechar: its event handlers.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_examplechar_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: obj_examplechar's Create 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_examplechar_Create_0)
{
    GAME_FRAME();
}

// least real: obj_examplechar's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_examplechar_Step_0)
{
    GAME_FRAME();
}

// least real: obj_examplechar's Other 10 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_obj_examplechar_Other_10)
{
    GAME_FRAME();
}
