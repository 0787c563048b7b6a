// The texture and texture-coordinate builtins: handles of sprite, font and tileset images, the
// coordinates of an entry on its page, the used part of a page, and the global texture scale.
#pragma once
#include <cstdint>

#include "core/builtin_record.h"

struct RValue;
struct TexturePageEntry;

// The eight numbers [left, top, right, bottom, x offset, y offset, width ratio, height ratio] of an entry on
// its page; the default [0, 0, 1, 1, 0, 0, 1, 1] for no entry or an entry whose page is gone.
void TextureBuiltin_EntryUVs(const void* entry, double out[8]);

struct TextureNatives {
    BuiltinFunction spriteGetUVs, fontGetUVs, spriteGetTexture, fontGetTexture, getWidth, getHeight, preload,
        setPriority, globalScale, getUVs;
};

extern const TextureNatives g_TextureNatives;
