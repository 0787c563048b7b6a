// The texture and texture-coordinate builtins.
#include "draw/texture_builtins.h"

#include <cmath>
#include <cstring>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/support.h"
#include "data/builtin_result.h"
#include "draw/font.h"
#include "gpu/batch.h"
#include "gpu/texture_page.h"
#include "instance/instance.h"
#include "script/runtime_error.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"

// The defaults are copied first, so an early return still leaves eight usable numbers. The sprite,
// font and GetUVs builtins all pass through here, which is why a missing entry raises no error by
// itself.
void TextureBuiltin_EntryUVs(const void* entry, double out[8])
{
    static const double none[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    std::memcpy(out, none, sizeof none);
    if (entry == nullptr)
        return;
    TexturePageEntry e;
    std::memcpy(&e, entry, sizeof e); // game-data entries need not be aligned
    GLTexture* t = Texture_GetGLTexture(e.texturePage);
    if (t == nullptr || t->width <= 0 || t->height <= 0)
        return;
    // Positions become fractions of the page: a sourceX of 64 on a page 256 wide gives a left edge
    // of 0.25.
    const float w = float(t->width), h = float(t->height);
    out[0] = float(e.sourceX) / w;
    out[1] = float(e.sourceY) / h;
    out[2] = float(e.sourceX + e.targetWidth) / w;
    out[3] = float(e.sourceY + e.targetHeight) / h;
    out[4] = e.targetX;
    out[5] = e.targetY;
    // The share of the full image that the entry stores: 30 of 40 columns gives 0.75. A zero full
    // size gives 1 instead of dividing by zero.
    out[6] = e.fullWidth != 0 ? double(e.sourceWidth) / e.fullWidth : 1.0;
    out[7] = e.fullHeight != 0 ? double(e.sourceHeight) / e.fullHeight : 1.0;
}

namespace {

// A texture value as scripts hold it: a pointer-kind value with an entry address or a page index.
void Result_Texture(RValue& r, intptr_t texture)
{
    // All three fields are written, so nothing of the result's earlier value or kind is left
    // behind.
    r.ptr = reinterpret_cast<void*>(texture);
    r.flags = 0;
    r.kind = VALUE_PTR;
}

void Result_UVs(RValue& r, const double uv[8], int count)
{
    // Fonts ask for 4 numbers, the edges alone; every other caller gets all 8.
    if (count == 4)
        ZyCreateArray(&r, 4, uv[0], uv[1], uv[2], uv[3]);
    else
        ZyCreateArray(&r, 8, uv[0], uv[1], uv[2], uv[3], uv[4], uv[5], uv[6], uv[7]);
}

// The frame argument: below 0 the calling instance's image index rounded down.
int32_t TextureBuiltin_FrameArgument(CInstance* self, RValue* a)
{
    int32_t frame = ZyGetInt32(a, 1);
    if (frame < 0 && self != nullptr) {
        float index = std::floor(self->GetImageIndex());
        // Converting a float outside the int32 range is undefined in C++, so such an index becomes
        // frame 0. NaN fails both comparisons and ends there too.
        frame = index > -2147483648.0f && index < 2147483648.0f ? int32_t(index) : 0;
    }
    return frame;
}

CSprite* TextureBuiltin_Sprite(RValue* a)
{
    CSprite* s = Sprite_Data(ZyGetInt32(a, 0));
    if (s == nullptr)
        RaiseErrorText("Trying to get texture from non-existing sprite.");
    return s;
}

void SpriteGetTexture(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    int32_t frame = TextureBuiltin_FrameArgument(self, a);
    CSprite* s = TextureBuiltin_Sprite(a);
    if (s == nullptr)
        return;
    // The result is set to -1 before the error is raised, so it holds a number even if the script
    // carries on.
    if (s->m_kind == SPRITE_KIND_VECTOR || s->m_kind == SPRITE_KIND_SKELETON) {
        BuiltinResult_Real(r, -1);
        RaiseErrorText(s->m_kind == SPRITE_KIND_VECTOR ? "sprite_get_texture: not supported for vector sprites"
                                                       : "sprite_get_texture: not supported for skeleton based sprites");
        return;
    }
    Result_Texture(r, s->GetTexture(frame));
}

void SpriteGetUVs(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    int32_t frame = TextureBuiltin_FrameArgument(self, a);
    CSprite* s = TextureBuiltin_Sprite(a);
    if (s == nullptr)
        return;
    if (s->m_kind != SPRITE_KIND_BITMAP) {
        RaiseErrorText("sprite_get_uvs: not supported for vector sprites");
        return;
    }
    double uv[8];
    const TexturePageEntry* entry = nullptr;
    if (s->m_entries != nullptr && s->m_frameCount > 0) {
        // The frame wraps in both directions. With 4 frames, 5 gives 1; -1 % 4 is -1 in C++, and
        // adding 4 makes it 3. A sprite without frames keeps the null entry and returns the
        // default array.
        int32_t f = frame % s->m_frameCount;
        if (f < 0)
            f += s->m_frameCount;
        entry = s->m_entries[f];
    }
    TextureBuiltin_EntryUVs(entry, uv);
    Result_UVs(r, uv, 8);
}

CFontQM* TextureBuiltin_Font(RValue* a)
{
    CFontQM* f = Font_Data(ZyGetInt32(a, 0));
    if (f == nullptr)
        RaiseErrorText("trying to get texture from non-existing font");
    return f;
}

void FontGetTexture(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    CFontQM* f = TextureBuiltin_Font(a);
    if (f != nullptr)
        Result_Texture(r, f->GetImage());
}

void FontGetUVs(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    CFontQM* f = TextureBuiltin_Font(a);
    if (f == nullptr)
        return;
    double uv[8];
    TextureBuiltin_EntryUVs(f->m_pageEntry, uv);
    Result_UVs(r, uv, 4);
}

// The used part of a loaded page's GL texture; 1 for anything else, handles included.
double TextureBuiltin_UsedPart(RValue* a, bool width)
{
    int64_t value = ZyGetPtrOrInt(a, 0);
    // The range is checked on the 64-bit value before it is narrowed. Otherwise an entry address
    // such as 0x100000002 would be cut to 2 and taken for page 2.
    const TexturePage* p = value >= 0 && value <= INT32_MAX && Texture_Exists(int32_t(value)) ? Texture_Get(int32_t(value)) : nullptr;
    if (p == nullptr || p->texture == nullptr)
        return 1;
    // Used pixels times the size of one texel: a width of 96 with a texelWidth of 1/128 gives
    // 0.75.
    return width ? double(p->width) * p->texelWidth : double(p->height) * p->texelHeight;
}

void GetWidth(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    BuiltinResult_Real(r, TextureBuiltin_UsedPart(a, true));
}
void GetHeight(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    BuiltinResult_Real(r, TextureBuiltin_UsedPart(a, false));
}

void Preload(RValue&, CInstance*, CInstance*, int, RValue*) {}
void SetPriority(RValue&, CInstance*, CInstance*, int, RValue*) {}

void GlobalScale(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    int32_t scale = ZyGetInt32(a, 0);
    // Subtracting 1 flips the lowest set bit and those below it, so only a power of two shares no
    // bit with the result: 8 & 7 is 0, while 6 & 5 is 4 and raises the error.
    if (scale <= 0 || (scale & (scale - 1)) != 0)
        RaiseErrorText("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
    g_TextureGlobalScale = scale;
}

// Only an entry the registry knows is read; pages, -1 and other numbers give the default array.
void GetUVs(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    int64_t value = ZyGetPtrOrInt(a, 0);
    TextureArg t = TextureArg_Resolve(value);
    double uv[8];
    // The number comes from the script, so it is turned into a pointer only after it resolved to
    // an entry. Any other number would make the helper copy from an arbitrary address.
    TextureBuiltin_EntryUVs(t.kind == TEXARG_ENTRY ? reinterpret_cast<const void*>(uintptr_t(value)) : nullptr, uv);
    Result_UVs(r, uv, 8);
}

} // namespace

// The initialiser is positional and must follow the field order of TextureNatives. The fields
// share one type, so two swapped names would still compile.
const TextureNatives g_TextureNatives = {
    SpriteGetUVs, FontGetUVs, SpriteGetTexture, FontGetTexture, GetWidth, GetHeight, Preload, SetPriority,
    GlobalScale, GetUVs,
};
