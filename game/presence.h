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

// Stores [handler, user value] (the first two arguments; a missing user value is undefined) in the
// presence instance's handler slot.
void Presence_SetHandler(CInstance* self, CInstance* other, int argc, RValue** args, int32_t slot);
// Marks the presence dirty and hands the values to the native library; nothing without the instance.
void Presence_Publish(CInstance* self, CInstance* other, std::initializer_list<const RValue*> values);
// An image setter's key and text, undefined read as the empty text, published.
void Presence_PublishImage(CInstance* self, CInstance* other, int argc, RValue** args);
