// What the rich-presence scripts share: the road to the native library.
#include "game/presence.h"

namespace {

// Funnels the RPC_ operations into one extension stub call and holds the shared bodies of the
// scripts that store handlers and publish images. The order and number of the pointers in each
// list are therefore all that the stub receives from an operation. RPC_Init calls Native directly
// because its caller wants the answer, while the others go through NativeDropped, whose local
// result ends with the call. The two Presence_ functions read their script arguments first and
// then act with the presence instance as self.
void Native(CInstance* self, CInstance* other, GameValue& out, std::initializer_list<const RValue*> arguments)
{
    Game_Call(self, other, out, g_fn_extension_stubfunc_real, arguments);
}

void NativeDropped(CInstance* self, CInstance* other, std::initializer_list<const RValue*> arguments)
{
    GameValue dropped;
    Native(self, other, dropped, arguments);
}

} // namespace

void RPC_Init(CInstance* self, CInstance* other, GameValue& answer, const RValue* applicationId, const RValue* storeId)
{
    Native(self, other, answer, {applicationId, storeId});
}

void RPC_RunCallbacks(CInstance* self, CInstance* other) { NativeDropped(self, other, {}); }
void RPC_UpdatePresence(CInstance* self, CInstance* other) { NativeDropped(self, other, {}); }
void RPC_SetDetails(CInstance* self, CInstance* other, const RValue* details) { NativeDropped(self, other, {details}); }
void RPC_SetState(CInstance* self, CInstance* other, const RValue* state) { NativeDropped(self, other, {state}); }

void RPC_SetLargeImage(CInstance* self, CInstance* other, const RValue* key, const RValue* text)
{
    NativeDropped(self, other, {key, text});
}

void RPC_SetSmallImage(CInstance* self, CInstance* other, const RValue* key, const RValue* text)
{
    NativeDropped(self, other, {key, text});
}

void RPC_SetParty(CInstance* self, CInstance* other, const RValue* partyId, const RValue* first, const RValue* second)
{
    NativeDropped(self, other, {partyId, first, second});
}

void RPC_SetTimestamps(CInstance* self, CInstance* other, const RValue* startLow, const RValue* startHigh,
                       const RValue* endLow, const RValue* endHigh)
{
    NativeDropped(self, other, {startLow, startHigh, endLow, endHigh});
}

void RPC_SetJoinSecret(CInstance* self, CInstance* other, const RValue* secret) { NativeDropped(self, other, {secret}); }

void RPC_SetMatchSecret(CInstance* self, CInstance* other, const RValue* secret, const RValue* flag)
{
    NativeDropped(self, other, {secret, flag});
}

void RPC_SetSpectateSecret(CInstance* self, CInstance* other, const RValue* secret)
{
    NativeDropped(self, other, {secret});
}

void RPC_Respond(CInstance* self, CInstance* other, const RValue* userId, const RValue* reply)
{
    NativeDropped(self, other, {userId, reply});
}

void Presence_SetHandler(CInstance* self, CInstance* other, int argc, RValue** args, int32_t slot)
{
    GameValue handler(Game_Arg(argc, args, 0));
    GameValue user;
    // args[1] may only be read when argc is above 1. With one argument user stays as constructed,
    // and the pair still gets two elements.
    if (argc > 1)
        user.Set(args[1]);
    Presence_With(self, other, [&](CInstance* s, CInstance* o) {
        GameValue pair;
        Game_NewArray(s, o, pair, {&handler.v, &user.v});
        // The slot belongs to s, the presence instance, not to the calling self; a second call for
        // the same slot replaces the earlier pair.
        Game_SetSelfAt(s, g_var_Handlers, slot, &pair.v);
    });
}

void Presence_PublishImage(CInstance* self, CInstance* other, int argc, RValue** args, PresenceImageOperation operation)
{
    GameValue key(Game_Arg(argc, args, 0));
    GameValue text(Game_Arg(argc, args, 1));
    // Key and text are replaced separately, so a key given without a text is still published, with
    // the empty text beside it.
    const RValue* empty = Game_StaticText("");
    Presence_Publish(self, other, [&](CInstance* s, CInstance* o) {
        operation(s, o, Game_IsUndefined(&key.v) ? empty : &key.v, Game_IsUndefined(&text.v) ? empty : &text.v);
    });
}
