// tileset_get_name.
#include "runner/tileset_name_builtin.h"

// least real: a new string with the tileset's background name; until then the preset stays.
void F_TilesetGetName(RValue&, CInstance*, CInstance*, int, RValue*) {}
