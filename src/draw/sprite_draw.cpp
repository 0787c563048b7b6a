// Sprite drawing: frames of bitmap, vector, skeleton and nine-slice sprites added to the batch, plain,
// transformed, stretched, cropped, four-cornered and tiled, culled against the visible room rectangle.
#include <cmath>

#include "core/console.h"
#include "draw/nine_slice.h"
#include "draw/sprite_draw.h"
#include "draw/vector_shapes.h"
#include "sprite/sprite.h"
#include "gpu/batch.h"
#include "instance/instance.h"
#include "gpu/camera.h"
#include "script/profiler.h"
#include "script/runtime_error.h"
#include "skeleton/skeleton_animation.h"
#include "draw/skeleton_draw.h"
#include "skeleton/skeleton_sprite.h"

static constexpr float SPRITE_PI = 3.1415927f;

// An instance's image index as a frame: its integer part, with NaN and values out of the integer range as 0.
static int32_t SpriteDraw_FrameFromImageIndex(float index)
{
    // Converting a float outside the int32_t range is undefined, so the range is tested first; NaN
    // fails both comparisons and gives 0. The cast cuts towards zero: 2.9 becomes 2 and -0.5
    // becomes 0.
    return index > -2147483648.0f && index < 2147483648.0f ? int32_t(index) : 0;
}

// Outside when the radius does not reach the visible room rectangle; never under a rotated camera.
static bool SpriteDraw_Outside(float x, float y, float radius)
{
    if (Texture_CameraRotated())
        return false;
    int32_t v[4];
    Graphics_WorldVisibleRect(v);
    // The rectangle is read as left, top, right, bottom. With a left edge of 0 and x = -50, a
    // radius of 40 is outside, since 40 < 50, while 60 reaches in. A NaN position fails all four
    // comparisons and is not culled.
    return radius < float(v[1]) - y || radius < y - float(v[3]) || radius < float(v[0]) - x || radius < x - float(v[2]);
}

static bool SpriteDraw_IsBitmap(const CSprite* s)
{
    // A sprite of bitmap kind that carries vector data does not count as a bitmap, matching the
    // order of the dispatch functions below.
    return s->m_kind == SPRITE_KIND_BITMAP && !s->m_vector;
}

static bool SpriteDraw_NineSliceOn(const CSprite* s)
{
    return s->m_nineSlice && s->m_nineSlice->enabled;
}

// The draws that cannot cut a nine-slice refuse; while errors are caught they draw nothing.
static bool SpriteDraw_RefuseNineSlice(const CSprite* s)
{
    if (!SpriteDraw_NineSliceOn(s))
        return false;
    // RaiseError can come back while errors are being caught, so the true below is what makes the
    // caller stop.
    RaiseError("%s", SPRITE_NINESLICE_REFUSED);
    return true;
}

static TexturePageEntry* SpriteDraw_Entry(const CSprite* s, int32_t f)
{
    // The frame is not checked against the table here, so f must already have passed through
    // WrapFrame.
    return s->m_entries ? s->m_entries[f] : nullptr;
}

static int32_t SpriteDraw_TextureId(const CSprite* s, int32_t f)
{
    // The texture list can be shorter than the frame count; a frame beyond it gives -1 instead of
    // reading past the end.
    return s->m_textures && f < s->m_textureCount ? s->m_textures[f] : -1;
}

static void SpriteDraw_DrawFailed(const CSprite* s, bool drawn)
{
    if (!drawn)
        g_pLogConsole->Output("Error attempting to draw sprite %s\n", s->m_name ? s->m_name : "");
}

// The bitmap frame scaled and turned (radians) about its origin.
static void SpriteDraw_DrawFrameExt(const CSprite* s, int32_t f, uint32_t colour, float ox, float oy, float x, float y,
    float xs, float ys, float radians, float alpha)
{
    bool drawn;
    if (s->m_entries) {
        TexturePageEntry* e = SpriteDraw_Entry(s, f);
        // A null entry counts as not drawn and so leads to the log line below, just like a failed
        // draw.
        drawn = e && TPE_DrawExt(e, colour, ox, oy, x, y, xs, ys, radians, alpha);
    } else {
        drawn = Texture_DrawExt(SpriteDraw_TextureId(s, f), colour, ox, oy, x, y, xs, ys, radians, alpha);
    }
    SpriteDraw_DrawFailed(s, drawn);
}

// The skeleton frame: with an instance, wrapped into its track-0 animation's frame count.
static float SpriteDraw_SkeletonFrame(const CSprite* s, CInstance* instance, float frame)
{
    // Without an instance, a skeleton record or a positive frame count, the frame is returned
    // unchanged.
    SkeletonInstance* record = instance ? instance->GetSkeletonInstance() : nullptr;
    float count = record ? SkeletonInstance_GetAnimationFrameCount(record, s, 0) : 0.0f;
    // fmod keeps the sign of its first operand, so one call is not enough for negative frames.
    // With a count of 10, frame -1 gives -1, then 9, and stays 9; frame 25 gives 5, then 15, then
    // 5 again.
    if (count > 0.0f)
        frame = std::fmod(std::fmod(frame, count) + count, count);
    return frame;
}

// A skeleton sprite drawn for an instance poses that instance's own skeleton: the instance is the current
// skeleton instance for the draw (the previous one back afterwards, also when a script in the draw
// raises), and its image index wraps by its animation's frame count.
class SkeletonDrawScope {
public:
    // m_instance is set for skeleton sprites only and doubles as the sign that g_DrawingInstance
    // was changed. For other kinds the scope leaves the global alone. The previous instance is
    // saved in the initialiser list, before the body overwrites it.
    SkeletonDrawScope(const CSprite* sprite, CInstance* instance)
        : m_sprite(sprite), m_instance(sprite->m_kind == SPRITE_KIND_SKELETON ? instance : nullptr),
          m_previous(g_DrawingInstance)
    {
        if (m_instance)
            g_DrawingInstance = m_instance;
    }
    ~SkeletonDrawScope()
    {
        if (m_instance)
            g_DrawingInstance = m_previous;
    }
    // A copy would run the destructor a second time and put the old instance back too early.
    SkeletonDrawScope(const SkeletonDrawScope&) = delete;
    SkeletonDrawScope& operator=(const SkeletonDrawScope&) = delete;
    float Frame(float index) const
    {
        // Other kinds get the raw index back; they draw from the whole frame f and ignore this
        // value.
        return m_instance ? SpriteDraw_SkeletonFrame(m_sprite, m_instance, index) : index;
    }

private:
    const CSprite* m_sprite;
    CInstance* m_instance;
    CInstance* m_previous;
};

// Dispatch by kind for the transformed draws.
static void SpriteDraw_DrawKind(CSprite* s, int32_t f, float phi, uint32_t colour, float x, float y, float xs, float ys,
    float angle, float alpha)
{
    // The order of the tests matters. Vector data wins over the kind, and nine-slice has to be
    // asked before the plain bitmap case, or an enabled nine-slice would be drawn as a simple
    // scaled frame.
    if (s->m_vector || s->m_kind == SPRITE_KIND_VECTOR) {
        SpriteDraw_DrawVector(s, f, colour, float(s->m_xOrigin), float(s->m_yOrigin), x, y, xs, ys, angle, alpha);
    } else if (s->m_kind == SPRITE_KIND_SKELETON) {
        // The skeleton takes phi, which can hold a fraction between frames, where the other
        // branches take the whole frame f.
        SkeletonSprite_Draw(s->m_skeleton, colour, phi, x, y, xs, ys, angle, alpha);
    } else if (SpriteDraw_NineSliceOn(s)) {
        // DrawSprite wants a final size instead of a scale: a width of 32 at xs = 2 is passed as
        // 64.
        s->m_nineSlice->DrawSprite(colour, f, s, x, y, float(s->m_width) * xs, float(s->m_height) * ys, angle, alpha);
    } else if (s->m_kind == SPRITE_KIND_BITMAP) {
        // Only this path takes radians, so 90 degrees becomes about 1.5708 here; the branches
        // above pass the angle as given.
        SpriteDraw_DrawFrameExt(s, f, colour, float(s->m_xOrigin), float(s->m_yOrigin), x, y, xs, ys,
            angle * SPRITE_PI / 180.0f, alpha);
    }
}

// Dispatch by kind for the untransformed draws.
static void SpriteDraw_DrawKindSimple(CSprite* s, int32_t f, float phi, float x, float y)
{
    if (s->m_vector || s->m_kind == SPRITE_KIND_VECTOR) {
        SpriteDraw_DrawVector(s, f, 0xFFFFFF, float(s->m_xOrigin), float(s->m_yOrigin), x, y, 1, 1, 0, 1);
    } else if (s->m_kind == SPRITE_KIND_SKELETON) {
        SkeletonSprite_Draw(s->m_skeleton, 0xFFFFFF, phi, x, y, 1, 1, 0, 1);
    } else if (SpriteDraw_NineSliceOn(s)) {
        s->m_nineSlice->DrawSprite(0xFFFFFF, f, s, x, y, float(s->m_width), float(s->m_height), 0, 1);
    } else if (s->m_kind == SPRITE_KIND_BITMAP) {
        // With no scale or rotation, subtracting the origin is enough: x = 100 with an x origin of
        // 16 puts the left edge at 84.
        float dx = x - float(s->m_xOrigin), dy = y - float(s->m_yOrigin);
        bool drawn;
        if (s->m_entries) {
            TexturePageEntry* e = SpriteDraw_Entry(s, f);
            drawn = e && TPE_Draw(e, dx, dy);
        } else {
            drawn = Texture_Draw(SpriteDraw_TextureId(s, f), dx, dy);
        }
        SpriteDraw_DrawFailed(s, drawn);
    }
}

static bool SpriteDraw_CullsScaled(const CSprite* s)
{
    // The simple draws do not use this test; they check the view rotation and the kind, but not 3D
    // mode.
    return !Graphics_ViewRotated() && !Graphics_3DMode() && s->m_kind != SPRITE_KIND_SKELETON;
}

static float SpriteDraw_ScaledRadius(const CSprite* s, float xs, float ys)
{
    // A negative scale mirrors the sprite, so its size is what counts, and the larger axis
    // decides: a cull radius of 20 at scales -3 and 1 gives 60.
    float a = std::fabs(float(s->m_cullRadius) * xs), b = std::fabs(float(s->m_cullRadius) * ys);
    return a > b ? a : b;
}

void SpriteDraw_Draw(CSprite* s, uint32_t colour, float frame, float x, float y, float xs, float ys, float angle,
    float alpha)
{
    // An empty sprite has to leave before WrapFrame, which has no frame to wrap to.
    if (s->m_frameCount < 1)
        return;
    // The sign is tested before wrapping, because WrapFrame is what would otherwise turn a
    // negative frame into one to draw. With a sequence a negative frame draws nothing; without one
    // it is wrapped.
    int32_t whole = Sprite_FrameFromFloat(frame);
    if (whole < 0 && s->m_sequence)
        return;
    int32_t f = s->WrapFrame(whole);
    ProfilerSectionScope profile(PROFILER_SECTION_SPRITE_DRAW);
    // No instance is passed in, so a skeleton frame is wrapped by whichever instance is current in
    // g_DrawingInstance.
    float phi = s->m_kind == SPRITE_KIND_SKELETON ? SpriteDraw_SkeletonFrame(s, g_DrawingInstance, frame) : frame;
    if (SpriteDraw_CullsScaled(s) && SpriteDraw_Outside(x, y, SpriteDraw_ScaledRadius(s, xs, ys)))
        return;
    SpriteDraw_DrawKind(s, f, phi, colour, x, y, xs, ys, angle, alpha);
}

void SpriteDraw_DrawInstance(CSprite* s, CInstance* instance)
{
    ProfilerSectionScope profile(PROFILER_SECTION_SPRITE_DRAW);
    if (s->m_frameCount < 1 || !instance)
        return;
    float xs = instance->i_imagescalex, ys = instance->i_imagescaley;
    // Culling comes before the image index is read and before the skeleton scope is opened, so an
    // instance out of sight costs neither.
    if (SpriteDraw_CullsScaled(s)
        && SpriteDraw_Outside(instance->i_x, instance->i_y, SpriteDraw_ScaledRadius(s, xs, ys)))
        return;
    float index = instance->GetImageIndex();
    int32_t f = s->WrapFrame(SpriteDraw_FrameFromImageIndex(index));
    // The scope must stay alive until SpriteDraw_DrawKind returns, because the skeleton is posed
    // for g_DrawingInstance during that call.
    SkeletonDrawScope scope(s, instance);
    SpriteDraw_DrawKind(s, f, scope.Frame(index), instance->i_imageblend, instance->i_x, instance->i_y, xs, ys,
        instance->i_imageangle, instance->i_imagealpha);
}

void SpriteDraw_DrawSimple(CSprite* s, int32_t frame, float x, float y)
{
    ProfilerSectionScope profile(PROFILER_SECTION_SPRITE_DRAW_SIMPLE);
    if (s->m_frameCount < 1 || (frame < 0 && s->m_sequence))
        return;
    int32_t f = s->WrapFrame(frame);
    bool culls = !Graphics_ViewRotated() && s->m_kind != SPRITE_KIND_SKELETON;
    if (culls && SpriteDraw_Outside(x, y, float(s->m_cullRadius)))
        return;
    // The caller's frame is an integer here, so phi is just the wrapped frame and a skeleton gets
    // no fraction.
    SpriteDraw_DrawKindSimple(s, f, float(f), x, y);
}

void SpriteDraw_DrawInstanceSimple(CSprite* s, CInstance* instance)
{
    ProfilerSectionScope profile(PROFILER_SECTION_SPRITE_DRAW_SIMPLE);
    if (s->m_frameCount < 1 || !instance)
        return;
    bool culls = !Graphics_ViewRotated() && s->m_kind != SPRITE_KIND_SKELETON;
    if (culls && SpriteDraw_Outside(instance->i_x, instance->i_y, float(s->m_cullRadius)))
        return;
    float index = instance->GetImageIndex();
    // As in SpriteDraw_DrawInstance, the scope has to cover the draw, and the skeleton gets its
    // index with the fraction kept while other kinds get the wrapped whole frame.
    SkeletonDrawScope scope(s, instance);
    SpriteDraw_DrawKindSimple(s, s->WrapFrame(SpriteDraw_FrameFromImageIndex(index)), scope.Frame(index), instance->i_x,
        instance->i_y);
}

void SpriteDraw_DrawStretched(CSprite* s, int32_t frame, uint32_t colour, float x, float y, float w, float h,
    float alpha)
{
    // Written as !(w > 0) the test turns away NaN as well as zero and negative sizes. The sprite's
    // own size must be at least 1 because it is the divisor below.
    if (!(w > 0.0f) || !(h > 0.0f) || s->m_width < 1 || s->m_height < 1 || s->m_frameCount < 1
        || (frame < 0 && s->m_sequence))
        return;
    int32_t f = s->WrapFrame(frame);
    // A width of 200 for a sprite 50 wide gives a scale of 4. The origin is passed as 0, so x and
    // y are the top left corner, and the nine-slice branch takes w and h directly.
    float xs = w / float(s->m_width), ys = h / float(s->m_height);
    if (s->m_vector || s->m_kind == SPRITE_KIND_VECTOR)
        SpriteDraw_DrawVector(s, f, colour, 0, 0, x, y, xs, ys, 0, alpha);
    else if (s->m_kind != SPRITE_KIND_BITMAP)
        return;
    else if (SpriteDraw_NineSliceOn(s))
        s->m_nineSlice->DrawSprite(colour, f, s, x, y, w, h, 0, alpha);
    else
        SpriteDraw_DrawFrameExt(s, f, colour, 0, 0, x, y, xs, ys, 0, alpha);
}

void SpriteDraw_DrawPart(CSprite* s, int32_t frame, uint32_t colour, float left, float top, float w, float h, float x,
    float y, float xs, float ys, float alpha)
{
    // The nine-slice refusal stands last because it raises an error: a call that would draw
    // nothing anyway returns quietly before it.
    if (!SpriteDraw_IsBitmap(s) || s->m_frameCount < 1 || (frame < 0 && s->m_sequence) || SpriteDraw_RefuseNineSlice(s))
        return;
    int32_t f = s->WrapFrame(frame);
    bool drawn;
    if (s->m_entries) {
        const TexturePageEntry* e = SpriteDraw_Entry(s, f);
        drawn = e && TPE_DrawPart(e, colour, left, top, w, h, x, y, xs, ys, 0, alpha);
    } else {
        drawn = Texture_DrawPart(SpriteDraw_TextureId(s, f), colour, left, top, w, h, x, y, xs, ys, 0, alpha);
    }
    SpriteDraw_DrawFailed(s, drawn);
}

void SpriteDraw_DrawGeneral(CSprite* s, int32_t frame, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left,
    float top, float w, float h, float x, float y, float xs, float ys, float angle, float alpha)
{
    if (!SpriteDraw_IsBitmap(s) || s->m_frameCount < 1 || (frame < 0 && s->m_sequence))
        return;
    int32_t f = s->WrapFrame(frame);
    if (!Graphics_ViewRotated()) {
        // The circle around the turned part is tested. With w = 60, h = 80 and both scales 1 the
        // radius is half the diagonal, 50. At angle 0 the centre is (x + 30, y + 40), at 90
        // degrees (x + 40, y - 30), since y grows downwards and the turn is counterclockwise.
        double a = double(angle) * 3.141592653589793 / 180.0;
        float sa = std::sin(float(a)), ca = std::cos(float(a));
        float m = xs > ys ? xs : ys;
        float r = std::sqrt(w * w + h * h) * m * 0.5f;
        float cx = x + (ca * w * 0.5f + sa * h * 0.5f) * m;
        float cy = y - (sa * w * 0.5f - ca * h * 0.5f) * m;
        if (SpriteDraw_Outside(cx, cy, r))
            return;
    }
    // The refusal comes after culling here, so a nine-slice sprite that was culled above raises no
    // error.
    if (SpriteDraw_RefuseNineSlice(s))
        return;
    float radians = angle * SPRITE_PI / 180.0f;
    bool drawn;
    if (s->m_entries) {
        const TexturePageEntry* e = SpriteDraw_Entry(s, f);
        drawn = e && TPE_DrawGeneral(e, c1, c2, c3, c4, left, top, w, h, x, y, xs, ys, radians, alpha);
    } else {
        drawn = Texture_DrawGeneral(SpriteDraw_TextureId(s, f), c1, c2, c3, c4, left, top, w, h, x, y, xs, ys,
            radians, alpha);
    }
    SpriteDraw_DrawFailed(s, drawn);
}

void SpriteDraw_DrawPos(CSprite* s, int32_t frame, uint32_t colour, float x1, float y1, float x2, float y2, float x3,
    float y3, float x4, float y4, float alpha)
{
    // The four-cornered draw works from page entries only; a sprite without an entry table returns
    // here without a log line.
    if (s->m_frameCount < 1 || (frame < 0 && s->m_sequence) || SpriteDraw_RefuseNineSlice(s) || !s->m_entries)
        return;
    const TexturePageEntry* e = SpriteDraw_Entry(s, s->WrapFrame(frame));
    SpriteDraw_DrawFailed(s, e && TPE_DrawQuad(e, colour, x1, y1, x2, y2, x3, y3, x4, y4, alpha));
}

void SpriteDraw_DrawTiled(CSprite* s, int32_t frame, bool tileH, bool tileV, uint32_t colour, float x, float y,
    float xs, float ys, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha)
{
    if (s->m_frameCount < 1 || (frame < 0 && s->m_sequence))
        return;
    int32_t f = s->WrapFrame(frame);
    if (s->m_vector || s->m_kind == SPRITE_KIND_VECTOR) {
        SpriteDraw_DrawTiledVector(s, f, tileH, tileV, colour, x, y, xs, ys, areaLeft, areaTop, areaWidth, areaHeight,
            alpha);
        return;
    }
    // Skeleton sprites leave here without a message; only a bitmap reaches the nine-slice refusal.
    if (s->m_kind != SPRITE_KIND_BITMAP || SpriteDraw_RefuseNineSlice(s))
        return;
    float ox = float(s->m_xOrigin), oy = float(s->m_yOrigin);
    bool drawn;
    // The area is passed to the texture call only; the call for page entries takes none.
    if (s->m_entries) {
        TexturePageEntry* e = SpriteDraw_Entry(s, f);
        drawn = e && TPE_DrawTiled(e, tileH, tileV, colour, ox, oy, x, y, xs, ys, alpha);
    } else {
        drawn = Texture_DrawTiled(SpriteDraw_TextureId(s, f), tileH, tileV, colour, ox, oy, x, y, xs, ys, areaLeft,
            areaTop, areaWidth, areaHeight, alpha);
    }
    SpriteDraw_DrawFailed(s, drawn);
}

void SpriteDraw_DrawTiledVector(CSprite* s, int32_t frame, bool tileH, bool tileV, uint32_t colour, float x, float y,
    float xs, float ys, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha)
{
    // A zero scale would make the tile size zero, and the steps below wrap and divide by it.
    if (xs == 0.0f || ys == 0.0f)
        return;
    if (!tileH)
        areaLeft = 0;
    if (!tileV)
        areaTop = 0;
    float tw = std::fabs(xs) * float(s->m_width), th = std::fabs(ys) * float(s->m_height);
    // ox and oy become the distance from a tile's left and top edge to its origin. For a mirrored
    // sprite of width 32, origin 8 and xs = -1, the product is -8 and the width brings it to 24,
    // the part that lies left of the origin.
    float ox = float(s->m_xOrigin) * xs, oy = float(s->m_yOrigin) * ys;
    if (ox < 0)
        ox += tw;
    if (oy < 0)
        oy += th;
    // The offset is brought into the range from 0 up to one tile, with the second fmod again there
    // for negative values. For tiles 32 wide, area and origin at 0 and x = 100, fx becomes 4.
    float fx = x - areaLeft - ox, fy = y - areaTop - oy;
    if (tw > 0)
        fx = std::fmod(std::fmod(fx, tw) + tw, tw);
    if (th > 0)
        fy = std::fmod(std::fmod(fy, th) + th, th);
    // Tile counts in 64 bits, and bounded: a tiny scale must not stall the frame.
    double columns = tileH && tw > 0 ? std::ceil(double(areaWidth) / tw) + 1 : 1;
    double rows = tileV && th > 0 ? std::ceil(double(areaHeight) / th) + 1 : 1;
    // The negated form also turns away NaN, which would pass a plain test for too many tiles. It
    // must stand before the loops, where the counts are cast to int64_t.
    if (!(columns >= 1 && rows >= 1 && columns * rows <= 4194304.0))
        return;
    // A positive offset moves the start one tile back so that the area's edge is covered, and ox
    // is added because SpriteDraw_DrawVector expects the origin's position. With fx = 4 the start
    // is 4 - 32 = -28; an area 640 wide gets 20 + 1 columns, which end at 644.
    float startX = areaLeft + ox + (fx > 0 ? fx - tw : fx), startY = areaTop + oy + (fy > 0 ? fy - th : fy);
    for (int64_t i = 0; i < int64_t(rows); i++)
        for (int64_t j = 0; j < int64_t(columns); j++)
            SpriteDraw_DrawVector(s, frame, colour, float(s->m_xOrigin), float(s->m_yOrigin), startX + float(j) * tw,
                startY + float(i) * th, xs, ys, 0, alpha);
}
