// The tileset texture builtins: a tileset's texture and its texture coordinates.
#pragma once

class CInstance;
struct RValue;

void F_TilesetGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilesetGetUVs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
