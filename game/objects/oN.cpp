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
    Dialogue_SetNarrationProfile(self, 32);
}
