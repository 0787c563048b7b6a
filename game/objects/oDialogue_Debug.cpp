// The object oDialogue_Debug: a debugging aid that gives the player 1000 ability points.
#include "game/dialogue.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oDialogue_Debug_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// Every game object's ability points become 1000; without one nothing is written.
GAME_FUNCTION(qsl_Object_oDialogue_Debug_Create_0)
{
    GAME_FRAME();
    GameValue points(1000.0);
    Variable_SetOnTarget(OBJECT_oGame, g_var_ap.id, ARRAY_INDEX_NONE, &points.v);
}

// The Left arrow has a handler that does nothing.
GAME_FUNCTION(qsl_Object_oDialogue_Debug_KeyPress_37)
{
    GAME_FRAME();
}
