// The object pelmoMurmel: the rich-presence instance, each event handed to its script.
#include "game/presence.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_pelmoMurmel_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_pelmoMurmel_Create_0)
{
    GAME_FRAME();
    GameValue dropped;
    qsl_Script_pelmoMurmel_event_create(self, other, dropped.v, 0, nullptr);
}

GAME_FUNCTION(qsl_Object_pelmoMurmel_Step_0)
{
    GAME_FRAME();
    GameValue dropped;
    qsl_Script_pelmoMurmel_event_step(self, other, dropped.v, 0, nullptr);
}

GAME_FUNCTION(qsl_Object_pelmoMurmel_Step_2)
{
    GAME_FRAME();
    GameValue dropped;
    qsl_Script_pelmoMurmel_event_end_step(self, other, dropped.v, 0, nullptr);
}

GAME_FUNCTION(qsl_Object_pelmoMurmel_Other_70)
{
    GAME_FRAME();
    GameValue dropped;
    qsl_Script_pelmoMurmel_event_async_social(self, other, dropped.v, 0, nullptr);
}
