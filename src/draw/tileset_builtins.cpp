// The tileset texture builtins.
#include "draw/tileset_builtins.h"

// least real: the tileset's texture as a pointer value; until then the result stays as the caller preset it.
void F_TilesetGetTexture(RValue&, CInstance*, CInstance*, int, RValue*) {}

// least real: a new array of the tileset's texture coordinates and sizes; until then the preset stays.
void F_TilesetGetUVs(RValue&, CInstance*, CInstance*, int, RValue*) {}
