// The sprite builtins that prefetch and flush the textures behind sprites, and the nine-slice builtins.
#include "core/builtin_record.h"
#include "core/console.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "draw/nine_slice.h"
#include "draw/sprite_builtins.h"
#include "draw/sprite_record.h"
#include "gpu/batch.h"
#include "gpu/texture_page.h"
#include "script/runtime_error.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"

namespace {

// Upload or release of a page's GL texture; a page id that names no page is left alone.
void PageTexture_Apply(int32_t page, bool upload)
{
    GLTexture* t = Texture_Exists(page) ? Texture_GetGLTexture(page) : nullptr;
    if (!t)
        return;
    if (upload)
        GLTexture_Prefetch(t);
    else
        GLTexture_ReleaseGL(t);
}

// One sprite of a prefetch or flush, its lines beginning with the builtin's name: 0 for a missing or bitmap
// sprite (a walk goes on), -1 for a vector or skeleton sprite (a walk ends).
double SpriteDraw_ApplyTextures(int32_t index, const char* builtin, bool upload)
{
    const CSprite* s = Sprite_Data(index);
    if (!s) {
        g_pLogConsole->Output("%s: Sprite id %d not found\n", builtin, index);
        return 0.0;
    }
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        g_pLogConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", builtin, index);
        return -1.0;
    }
    if (s->m_kind == SPRITE_KIND_SKELETON) {
        // The skeleton is tested before its atlas is asked for pages, and its absence ends a walk
        // like any other skeleton sprite.
        if (!s->m_skeleton) {
            g_pLogConsole->Output("%s: spine sprite does not have skeleton (sprite id %d)\n", builtin, index);
            return -1.0;
        }
        int32_t pages = SkeletonSprite_GetAtlasPageCount(s->m_skeleton);
        for (int32_t i = 0; i < pages; i++) {
            int32_t page = SkeletonSprite_GetAtlasPageTexture(s->m_skeleton, i);
            // A bad atlas page is reported and skipped; the remaining pages are still handled.
            if (!Texture_Exists(page) || !Texture_GetGLTexture(page))
                g_pLogConsole->Output("%s: spine sprite atlas texture not valid (sprite id %d)\n", builtin, index);
            else
                PageTexture_Apply(page, upload);
        }
        // The value is -1 even when the pages were handled. For an array of bitmap, skeleton,
        // bitmap, the third sprite is therefore not reached.
        return -1.0;
    }
    // Owned entries exist for the bitmaps only; the game file's entries for every frame.
    int32_t frames = s->m_entries && s->m_ownsEntries && s->m_ownedEntryCount < s->m_frameCount
        ? s->m_ownedEntryCount : s->m_frameCount;
    // With 5 frames and 2 owned entries the loop stops after 2, so it does not read past the owned
    // table. Pages already handled are not remembered: frames that share a page apply to it once
    // each.
    for (int32_t i = 0; i < frames; i++) {
        // An entry table takes precedence over the texture list, even where an entry is null; that
        // frame passes -1 as its page. The texture list has its own count, which may be below the
        // frame count.
        if (s->m_entries)
            PageTexture_Apply(s->m_entries[i] ? s->m_entries[i]->texturePage : -1, upload);
        else if (i < s->m_textureCount)
            PageTexture_Apply(s->m_textures[i], upload);
    }
    return 0.0;
}

double SpriteDraw_ApplyTexturesMulti(RValue* args, const char* builtin, bool upload)
{
    // The kind is checked first because args[0].arr means something only for an array value.
    if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
        g_pLogConsole->Output("%s: parameter should be array of sprite indices\n", builtin);
        return -1.0;
    }
    const RefDynamicArrayOfRValue* array = args[0].arr;
    if (!array) {
        g_pLogConsole->Output("%s: array parameter invalid\n", builtin);
        return -1.0;
    }
    // Pending draws are sent out once, before the first release, since they may still use the
    // textures about to go. A prefetch releases nothing and needs no flush.
    if (!upload)
        Graphics_Flush();
    // Only a negative value stops the walk. A missing sprite gives 0 and is passed over, and an
    // empty array runs no step and returns 0.
    for (int32_t i = 0; i < array->m_length; i++)
        if (SpriteDraw_ApplyTextures(ZyGetInt32(array->m_items, i), builtin, upload) < 0)
            return -1.0;
    return 0.0;
}

} // namespace

SPRITE_BUILTIN(F_SpritePrefetch)
{
    (void)self, (void)other, (void)argc;
    SpriteBuiltin_Real(result, SpriteDraw_ApplyTextures(ZyGetInt32(args, 0), "sprite_prefetch", true));
}

SPRITE_BUILTIN(F_SpriteFlush)
{
    (void)self, (void)other, (void)argc;
    // The flush comes before the sprite is looked up, so pending draws go out even when the index
    // names no sprite.
    Graphics_Flush();
    SpriteBuiltin_Real(result, SpriteDraw_ApplyTextures(ZyGetInt32(args, 0), "sprite_flush", false));
}

SPRITE_BUILTIN(F_SpritePrefetchMulti)
{
    (void)self, (void)other, (void)argc;
    SpriteBuiltin_Real(result, SpriteDraw_ApplyTexturesMulti(args, "sprite_prefetch_multi", true));
}

SPRITE_BUILTIN(F_SpriteFlushMulti)
{
    (void)self, (void)other, (void)argc;
    // There is no Graphics_Flush here as there is in F_SpriteFlush: the shared walk does it, after
    // the array has been checked.
    SpriteBuiltin_Real(result, SpriteDraw_ApplyTexturesMulti(args, "sprite_flush_multi", false));
}

SPRITE_BUILTIN(F_SpriteGetNineSlice)
{
    (void)self, (void)other;
    if (argc != 1) {
        RaiseErrorText("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
        return;
    }
    int32_t index = ZyGetInt32(args, 0);
    CSprite* s = Sprite_Data(index);
    if (!s) {
        g_pLogConsole->Output("Sprite id %d not found\n", index);
        SpriteBuiltin_Real(result, -1.0);
        return;
    }
    // A sprite without nine-slice data is given a new object on the first request. The script thus
    // receives the object the sprite itself holds, and a later request finds the same one, but
    // asking for the data also changes the sprite.
    if (!s->m_nineSlice)
        SpriteDraw_SetNineSlice(s, new CNineSliceData());
    BuiltinResult_Object(result, s->m_nineSlice);
}

SPRITE_BUILTIN(F_SpriteSetNineSlice)
{
    (void)self, (void)other;
    // No later line writes the result, so it is -1 after a successful change too and does not tell
    // success from failure.
    SpriteBuiltin_Real(result, -1.0);
    if (argc != 2) {
        RaiseErrorText("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
        return;
    }
    int32_t index = ZyGetInt32(args, 0);
    CSprite* s = Sprite_Data(index);
    if (!s) {
        g_pLogConsole->Output("Sprite id %d not found\n", index);
        return;
    }
    const RValue& value = args[1];
    uint32_t kind = RValue_Kind(&value);
    // A numeric -1 removes the data. The kind is tested first so that ZyGetReal runs on numbers
    // only; any other number, such as 0, falls through to the message. For objects, m_objectKind
    // must match before the static_cast, which checks nothing itself.
    if ((kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64) && ZyGetReal(args, 1) == -1.0)
        SpriteDraw_SetNineSlice(s, nullptr);
    else if (kind == VALUE_OBJECT && value.obj && value.obj->m_objectKind == OBJECT_KIND_NINESLICE)
        SpriteDraw_SetNineSlice(s, static_cast<CNineSliceData*>(value.obj));
    else
        g_pLogConsole->Output(
            "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
}

SPRITE_BUILTIN(F_SpriteNineSliceCreate)
{
    (void)self, (void)other, (void)argc, (void)args;
    // The new object belongs to no sprite until a script passes it to F_SpriteSetNineSlice.
    BuiltinResult_Object(result, new CNineSliceData());
}
