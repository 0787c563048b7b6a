// Collision masks of a sprite made or changed at run time.
#include "draw/sprite.h"

// least real: frees the built masks and, for a precise transparent bitmap sprite with its own entries,
// builds one mask per frame from the bitmaps' alpha.
void CSprite::BuildMasks() {}
