// The rich-presence scripts the presence object and the other presence scripts call directly.
#pragma once
#include "game/game_code.h"

// The object index of the rich-presence object.
constexpr int32_t OBJECT_pelmoMurmel = 8;

GAME_FUNCTION(qsl_Script_pelmoMurmel_event_create);
GAME_FUNCTION(qsl_Script_pelmoMurmel_event_step);
GAME_FUNCTION(qsl_Script_pelmoMurmel_event_end_step);
GAME_FUNCTION(qsl_Script_pelmoMurmel_event_async_social);
GAME_FUNCTION(qsl_Script_qslscripts_unix_timestamp);

// Runs body(self, other) with the presence instance as self; nothing when __pelmo_murmel names none.
template <class Body>
void Presence_With(CInstance* self, CInstance* other, Body body)
{
    GameValue target;
    Game_GetGlobal(g_var___pelmo_murmel, target);
    Game_With(self, other, &target.v, [&](CInstance* s, CInstance* o) {
        body(s, o);
        return true;
    });
}

// A call of the native library; in this system every one goes through the extension stub.
void Presence_Native(CInstance* self, CInstance* other, GameValue& out, std::initializer_list<const RValue*> arguments);
