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

// The native library's operations. In this system every one goes through the extension stub, which is
// handed the arguments as they stand and nothing that names the operation; answers are dropped but Init's.
void RPC_Init(CInstance* self, CInstance* other, GameValue& answer, const RValue* applicationId, const RValue* storeId);
void RPC_RunCallbacks(CInstance* self, CInstance* other);
void RPC_UpdatePresence(CInstance* self, CInstance* other);
void RPC_SetDetails(CInstance* self, CInstance* other, const RValue* details);
void RPC_SetState(CInstance* self, CInstance* other, const RValue* state);
void RPC_SetLargeImage(CInstance* self, CInstance* other, const RValue* key, const RValue* text);
void RPC_SetSmallImage(CInstance* self, CInstance* other, const RValue* key, const RValue* text);
void RPC_SetParty(CInstance* self, CInstance* other, const RValue* partyId, const RValue* first, const RValue* second);
void RPC_SetTimestamps(CInstance* self, CInstance* other, const RValue* startLow, const RValue* startHigh,
                       const RValue* endLow, const RValue* endHigh);
void RPC_SetJoinSecret(CInstance* self, CInstance* other, const RValue* secret);
void RPC_SetMatchSecret(CInstance* self, CInstance* other, const RValue* secret, const RValue* flag);
void RPC_SetSpectateSecret(CInstance* self, CInstance* other, const RValue* secret);
void RPC_Respond(CInstance* self, CInstance* other, const RValue* userId, const RValue* reply);

// Stores [handler, user value] (the first two arguments; a missing user value is undefined) in the
// presence instance's handler slot.
void Presence_SetHandler(CInstance* self, CInstance* other, int argc, RValue** args, int32_t slot);
// With the presence instance as self: marks the presence dirty, then body(self, other) hands the values
// to the library. Nothing without the instance.
template <class Body>
void Presence_Publish(CInstance* self, CInstance* other, Body body)
{
    Presence_With(self, other, [&](CInstance* s, CInstance* o) {
        Game_SetSelfReal(s, g_var_Is_dirty, 1);
        body(s, o);
    });
}
// An image setter's key and text, undefined read as the empty text, published through the operation.
using PresenceImageOperation = void (*)(CInstance*, CInstance*, const RValue*, const RValue*);
void Presence_PublishImage(CInstance* self, CInstance* other, int argc, RValue** args, PresenceImageOperation operation);
