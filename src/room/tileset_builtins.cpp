// The tileset texture builtins.
#include "room/tileset_builtins.h"

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/support.h"
#include "draw/draw_builtins.h"
#include "room/background.h"
#include "script/runtime_error.h"

// Both builtins find a tileset's background from their first argument through one shared lookup; a
// missing background raises an error and gives null, and the builtin then returns without writing
// its result.
static CBackground* Tileset_Argument(RValue* args)
{
    CBackground* b = Background_Data(ZyGetInt32(args, 0));
    if (b == nullptr)
        RaiseErrorText("Trying to get texture from non-existing background.");
    return b;
}

// The tileset's entry as a handle, or its page index when it has none.
void F_TilesetGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CBackground* b = Tileset_Argument(args);
    if (b == nullptr)
        return;
    result.ptr = reinterpret_cast<void*>(b->GetTexture());
    result.flags = 0;
    result.kind = VALUE_PTR;
}

void F_TilesetGetUVs(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CBackground* b = Tileset_Argument(args);
    if (b == nullptr)
        return;
    // TextureBuiltin_EntryUVs gets room for eight doubles, and all eight go into the returned
    // array in the same order.
    double uv[8];
    TextureBuiltin_EntryUVs(b->entry, uv);
    ZyCreateArray(&result, 8, uv[0], uv[1], uv[2], uv[3], uv[4], uv[5], uv[6], uv[7]);
}
