// The GIF writer: animations recorded frame by frame from surfaces and written as GIF89a by giflib.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
struct GifFileType;

// The open GIFs by id; an empty entry is free, the lowest free one is taken.
struct GifTable {
    GifFileType** entries;
    int32_t capacity;
};

extern GifTable g_GifTable;

// The fixed 256-colour palette index of a colour: 3 bits of red, 3 of green, 2 of blue.
inline int32_t Gif_FixedIndex(int32_t red, int32_t green, int32_t blue)
{
    return (red * 8 / 256) * 32 + (green * 8 / 256) * 4 + blue * 4 / 256;
}

#define GIF_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

GIF_BUILTIN(F_GifOpen);
GIF_BUILTIN(F_GifAddSurface);
GIF_BUILTIN(F_GifSave);
GIF_BUILTIN(F_GifSaveBuffer);

#undef GIF_BUILTIN

