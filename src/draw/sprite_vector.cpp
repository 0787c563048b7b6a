// Vector sprites: shapes drawn as triangles.
#include "draw/sprite.h"
#include "draw/sprite_runtime.h"

// least real: reads the vector shape and frame tables from the record and draws a frame's shapes as
// triangles in the batch, scaled and turned about the origin.
void VectorSprite_Draw(CSprite*, int32_t, uint32_t, float, float, float, float, float, float, float, float) {}

// least real: reads a ".zys" vector-sprite file into the shape and frame tables with the origin.
bool Sprite_LoadVectorFile(CSprite*, const char*, int32_t, int32_t)
{
    return false;
}
