// The drawing floor's builtins that other folders' tables and builtins reach: the font and sprite rows of
// the resource family, and the coordinates of a texture entry, which the tileset builtins answer too.
#pragma once

#include "draw/font_builtins.h"
#include "draw/sprite_builtins.h"
#include "draw/texture_builtins.h"
