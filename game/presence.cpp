// What the rich-presence scripts share: the road to the native library.
#include "game/presence.h"

void Presence_Native(CInstance* self, CInstance* other, GameValue& out, std::initializer_list<const RValue*> arguments)
{
    Game_Call(self, other, out, g_fn_extension_stubfunc_real, arguments);
}

void Presence_SetHandler(CInstance* self, CInstance* other, int argc, RValue** args, int32_t slot)
{
    GameValue handler(Game_Arg(argc, args, 0));
    GameValue user;
    if (argc > 1)
        user.Set(args[1]);
    Presence_With(self, other, [&](CInstance* s, CInstance* o) {
        GameValue pair;
        Game_NewArray(s, o, pair, {&handler.v, &user.v});
        Game_SetSelfAt(s, g_var_Handlers, slot, &pair.v);
    });
}

void Presence_Publish(CInstance* self, CInstance* other, std::initializer_list<const RValue*> values)
{
    Presence_With(self, other, [&](CInstance* s, CInstance* o) {
        Game_SetSelfReal(s, g_var_Is_dirty, 1);
        GameValue dropped;
        Presence_Native(s, o, dropped, values);
    });
}

void Presence_PublishImage(CInstance* self, CInstance* other, int argc, RValue** args)
{
    GameValue key(Game_Arg(argc, args, 0));
    GameValue text(Game_Arg(argc, args, 1));
    const RValue* empty = Game_StaticText("");
    Presence_Publish(self, other, {Game_IsUndefined(&key.v) ? empty : &key.v, Game_IsUndefined(&text.v) ? empty : &text.v});
}
