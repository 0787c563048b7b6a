// What the rich-presence scripts share: the road to the native library.
#include "game/presence.h"

void Presence_Native(CInstance* self, CInstance* other, GameValue& out, std::initializer_list<const RValue*> arguments)
{
    Game_Call(self, other, out, g_fn_extension_stubfunc_real, arguments);
}
