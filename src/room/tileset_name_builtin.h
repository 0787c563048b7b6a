// tileset_get_name: the name of a tileset's background.
#pragma once

class CInstance;
struct RValue;

void F_TilesetGetName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
