// The sprite builtins of the resource family: sprite records read and changed, sprites made at run time
// from files and surfaces, frames saved as PNG files, the textures behind sprites prefetched and flushed,
// playback speed and nine-slice data.
#pragma once
#include <cstdint>

class CInstance;
class CSprite;
struct RValue;

#define SPRITE_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Records and their changes.
SPRITE_BUILTIN(F_SpriteExists);
SPRITE_BUILTIN(F_SpriteGetName);
SPRITE_BUILTIN(F_SpriteGetNumber);
SPRITE_BUILTIN(F_SpriteGetWidth);
SPRITE_BUILTIN(F_SpriteGetHeight);
SPRITE_BUILTIN(F_SpriteGetXOffset);
SPRITE_BUILTIN(F_SpriteGetYOffset);
SPRITE_BUILTIN(F_SpriteGetBboxMode);
SPRITE_BUILTIN(F_SpriteGetBboxLeft);
SPRITE_BUILTIN(F_SpriteGetBboxRight);
SPRITE_BUILTIN(F_SpriteGetBboxTop);
SPRITE_BUILTIN(F_SpriteGetBboxBottom);
SPRITE_BUILTIN(F_SpriteGetSpeedType);
SPRITE_BUILTIN(F_SpriteGetSpeed);
SPRITE_BUILTIN(F_SpriteSetSpeed);
SPRITE_BUILTIN(F_SpriteCollisionMask);
SPRITE_BUILTIN(F_SpriteNoEffect);
SPRITE_BUILTIN(F_SpriteSetOffset);
SPRITE_BUILTIN(F_SpriteSetBboxMode);
SPRITE_BUILTIN(F_SpriteSetBbox);
SPRITE_BUILTIN(F_SpriteSetAlphaFromSprite);
SPRITE_BUILTIN(F_SpriteDuplicate);
SPRITE_BUILTIN(F_SpriteAssign);
SPRITE_BUILTIN(F_SpriteMerge);

// Made, replaced, deleted and saved.
SPRITE_BUILTIN(F_SpriteAdd);
SPRITE_BUILTIN(F_SpriteCreateFromSurface);
SPRITE_BUILTIN(F_SpriteAddFromSurface);
SPRITE_BUILTIN(F_SpriteReplace);
SPRITE_BUILTIN(F_SpriteDelete);
SPRITE_BUILTIN(F_SpriteSave);
SPRITE_BUILTIN(F_SpriteSaveStrip);

// Textures behind sprites, and nine-slice data.
SPRITE_BUILTIN(F_SpritePrefetch);
SPRITE_BUILTIN(F_SpritePrefetchMulti);
SPRITE_BUILTIN(F_SpriteFlush);
SPRITE_BUILTIN(F_SpriteFlushMulti);
SPRITE_BUILTIN(F_SpriteGetNineSlice);
SPRITE_BUILTIN(F_SpriteSetNineSlice);
SPRITE_BUILTIN(F_SpriteNineSliceCreate);

// The sprite of args[at]; null for an index that names none.
CSprite* SpriteBuiltin_Arg(RValue* args, int at);
void SpriteBuiltin_Real(RValue& result, double value);
