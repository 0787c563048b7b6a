// tileset_get_name.
#include "room/tileset_name_builtin.h"

#include "core/builtin_record.h"
#include "core/text.h"
#include "room/background.h"

// Passes the index in the first argument to the background name lookup and returns the name as a
// string.
void F_TilesetGetName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetString(&result, Background_GetName(ZyGetInt32(args, 0)));
}
