// Collision masks of sprites and the per-pixel tests: point, rectangle, ellipse, line, sprite against sprite.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/memory_manager.h"
#include "script/profiler.h"
#include "sprite/sprite_table.h"

// Decides whether the solid pixels of a sprite meet a point, a shape or another sprite. Packed
// masks are expanded to a byte per pixel by the first test that needs them, so a test can change
// the sprite and must decode before it looks at a mask. Room pixels inside the instance's box are
// carried back through its position, rotation and scale into the frame and looked up there; a null
// mask stands for a fully solid frame. The shape tests share PixelMap, while sprite pairs use a
// plain column walk or two SpriteSide mappings stepped together. The paths round differently at
// the frame's edges, so swapping one for another can change which border pixels hit.
void CSprite::DecodeStoredMasks()
{
    if (m_masksBuilt || m_storedMaskCount <= 0 || !m_storedMasks || m_width <= 0 || m_height <= 0)
        return;
    // Each row is padded to whole bytes with the leftmost pixel in the top bit. A width of 10
    // gives a stride of 2, and x = 9 is bit 6 of the row's second byte.
    int32_t stride = (m_width + 7) / 8;
    int32_t size = m_width * m_height;
    m_masks = static_cast<CSpriteMask*>(
        MemoryManager::Alloc(sizeof(CSpriteMask) * size_t(m_storedMaskCount), __FILE__, __LINE__, true));
    m_maskCount = m_storedMaskCount;
    const uint8_t* packed = m_storedMasks;
    for (int32_t i = 0; i < m_maskCount; i++) {
        uint8_t* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), __FILE__, __LINE__, false));
        for (int32_t y = 0; y < m_height; y++)
            for (int32_t x = 0; x < m_width; x++)
                bytes[y * m_width + x] = (packed[y * stride + x / 8] >> (7 - x % 8)) & 1;
        m_masks[i] = CSpriteMask{size, bytes};
        // The masks follow each other without a gap: at 10 × 4 each takes 8 bytes.
        packed += size_t(m_height) * size_t(stride);
    }
    // Makes later calls return at the top, so the masks are not allocated again.
    m_masksBuilt = true;
}

namespace {

constexpr float PI_SINGLE = 3.1415927f;

// The mask of a frame (frames wrap over the masks), or null when every pixel of the frame is solid.
const uint8_t* Mask_ForFrame(const CSprite* sprite, int32_t frame)
{
    if (!sprite->m_masksBuilt || sprite->m_maskCount <= 0)
        return nullptr;
    // The remainder keeps the sign of the frame: −1 over four masks gives −1, which the next step
    // turns into 3.
    int32_t index = frame % sprite->m_maskCount;
    if (index < 0)
        index += sprite->m_maskCount;
    const CSpriteMask& mask = sprite->m_masks[index];
    // A mask too small for the frame counts as solid rather than being read past its end.
    return mask.size >= sprite->m_width * sprite->m_height ? mask.bytes : nullptr;
}

// A local coordinate taken by floor: inside when 0 ≤ v < limit.
inline bool Local_Floor(float v, int32_t limit, int32_t* out)
{
    // Written as a negated range so that NaN, as from 0 divided by a zero scale, is refused too;
    // the cast is undefined for NaN and for values beyond the integer range.
    if (!(v >= 0.0f && v < float(limit)))
        return false;
    *out = int32_t(v);
    return true;
}

// A local coordinate taken by truncation toward zero: inside when 0 ≤ trunc(v) < limit.
inline bool Local_Trunc(double v, int32_t limit, int32_t* out)
{
    // The lower bound is −1 because the cast drops the fraction: −0.5 becomes 0 and is inside,
    // which Local_Floor would refuse.
    if (!(v > -1.0 && v < double(limit)))
        return false;
    *out = int32_t(v);
    return true;
}

inline bool Mask_Solid(const CSprite* sprite, const uint8_t* mask, int32_t lx, int32_t ly)
{
    return !mask || mask[ly * sprite->m_width + lx] != 0;
}

// Maps room pixels into one instance's frame: position, scales and angle of the instance.
struct PixelMap {
    const CSprite* sprite;
    // Null when the whole frame is solid.
    const uint8_t* mask;
    int32_t x, y;
    float xscale, yscale;
    float s, c;
    bool fast;  // unscaled and unrotated

    PixelMap(const CSprite* sprite, int32_t frame, int32_t x, int32_t y, float xscale, float yscale, float angle)
        : sprite(sprite), mask(Mask_ForFrame(sprite, frame)), x(x), y(y), xscale(xscale), yscale(yscale)
    {
        // Degrees to radians, negated for the inverse mapping. At 90 degrees s is −1 and c is 0,
        // so a room pixel 5 above the origin (dy about −5) lands near local x +5: the frame's
        // right side points towards smaller y.
        float a = -angle * PI_SINGLE / 180.0f;
        s = std::sin(a);
        c = std::cos(a);
        // The scales must be exactly 1, while the angle has a small tolerance. An angle of 360
        // does not count as unrotated and takes the general mapping.
        fast = xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < 0.0001f;
    }

    // The general mapping, for any (also fractional) room point.
    bool Solid(float px, float py) const
    {
        // The half moves the sample to the middle of the room pixel. With x = 10 and scale 2,
        // pixels 10 and 11 give 0.25 and 0.75, both column 0, and pixel 12 gives 1.25, column 1.
        float dx = px - (float(x) - 0.5f);
        float dy = py - (float(y) - 0.5f);
        int32_t lx, ly;
        return Local_Floor((s * dy + c * dx) / xscale + float(sprite->m_xOrigin), sprite->m_width, &lx)
               && Local_Floor((c * dy - s * dx) / yscale + float(sprite->m_yOrigin), sprite->m_height, &ly)
               && Mask_Solid(sprite, mask, lx, ly);
    }

    // A whole room pixel, through the fast path when it applies.
    bool SolidPixel(int64_t px, int64_t py) const
    {
        if (!fast)
            return Solid(float(px), float(py));
        int32_t lx, ly;
        return Local_Trunc(double(px) - (double(x) - 0.5) + sprite->m_xOrigin, sprite->m_width, &lx)
               && Local_Trunc(double(py) - (double(y) - 0.5) + sprite->m_yOrigin, sprite->m_height, &ly)
               && Mask_Solid(sprite, mask, lx, ly);
    }
};

// Common start of the tests: -1 go on, else the answer (no masks: true; no frames: false).
int32_t Sprite_TestPrelude(CSprite* sprite)
{
    // Decoding must come before the built flag is read, as it is what sets it. The missing masks
    // are tested before the frame count, so a sprite with neither answers true.
    sprite->DecodeStoredMasks();
    if (!sprite->m_masksBuilt)
        return 1;
    if (sprite->m_frameCount <= 0)
        return 0;
    return -1;
}

// The overlap of two boxes; false when empty.
bool Sprite_BoxOverlap(SpriteBox a, SpriteBox b, SpriteBox* out)
{
    out->left = a.left > b.left ? a.left : b.left;
    out->top = a.top > b.top ? a.top : b.top;
    out->right = a.right < b.right ? a.right : b.right;
    out->bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    // Edges are inclusive, so boxes that share a single column or row still overlap.
    return out->left <= out->right && out->top <= out->bottom;
}

}  // namespace

// Note the parameter order: py comes last, after the angle. Points outside the instance's box miss
// without a look at the mask.
bool CSprite::CollidePoint(int32_t frame, SpriteBox box, int32_t x, int32_t y, int32_t px, float xscale, float yscale,
                           float angle, int32_t py)
{
    int32_t answer = Sprite_TestPrelude(this);
    if (answer >= 0)
        return answer != 0;
    if (px < box.left || px > box.right || py < box.top || py > box.bottom)
        return false;
    PixelMap map(this, frame, x, y, xscale, yscale, angle);
    if (std::fabs(angle) >= 0.0001f)
        return map.Solid(float(px), float(py));
    // Without rotation the mapping needs only the scale, so an angle below the tolerance has no
    // effect on the result.
    float dx = float(px) - (float(x) - 0.5f);
    float dy = float(py) - (float(y) - 0.5f);
    int32_t lx, ly;
    return Local_Floor(dx / xscale + float(m_xOrigin), m_width, &lx)
           && Local_Floor(dy / yscale + float(m_yOrigin), m_height, &ly) && Mask_Solid(this, map.mask, lx, ly);
}

// Tests each pixel of the overlap row by row and stops at the first solid one, so a miss costs the
// whole area.
bool CSprite::CollideRectangle(int32_t frame, SpriteBox box, int32_t x, int32_t y, SpriteBox rectangle, float xscale,
                               float yscale, float angle)
{
    int32_t answer = Sprite_TestPrelude(this);
    if (answer >= 0)
        return answer != 0;
    SpriteBox area;
    if (!Sprite_BoxOverlap(box, rectangle, &area))
        return false;
    PixelMap map(this, frame, x, y, xscale, yscale, angle);
    // The counters are 64 bits wide so that an edge at the largest 32-bit value still ends the
    // loop instead of overflowing.
    for (int64_t py = area.top; py <= area.bottom; py++)
        for (int64_t px = area.left; px <= area.right; px++)
            if (map.SolidPixel(px, py))
                return true;
    return false;
}

bool CSprite::CollideEllipse(int32_t frame, SpriteBox box, int32_t x, int32_t y, SpriteBox ellipse, float xscale,
                             float yscale, float angle)
{
    int32_t answer = Sprite_TestPrelude(this);
    if (answer >= 0)
        return answer != 0;
    // Centre and radius are halved as integers: left 0 and right 5 give centre 2 and radius 2, so
    // column 5 lies outside (3 / 2 squared is over 1). The sums are 64 bits wide so that far
    // coordinates do not overflow.
    float cx = float((int64_t(ellipse.left) + ellipse.right) / 2);
    float rx = float((int64_t(ellipse.right) - ellipse.left) / 2);
    float cy = float((int64_t(ellipse.top) + ellipse.bottom) / 2);
    float ry = float((int64_t(ellipse.bottom) - ellipse.top) / 2);
    // An ellipse one pixel wide or high has no radius to divide by: it is its rectangle.
    if (rx == 0.0f || ry == 0.0f)
        return CollideRectangle(frame, box, x, y, ellipse, xscale, yscale, angle);
    SpriteBox area;
    if (!Sprite_BoxOverlap(box, ellipse, &area))
        return false;
    PixelMap map(this, frame, x, y, xscale, yscale, angle);
    for (int64_t py = area.top; py <= area.bottom; py++) {
        for (int64_t px = area.left; px <= area.right; px++) {
            float ex = (float(px) - cx) / rx;
            float ey = (float(py) - cy) / ry;
            // Points exactly on the edge of the ellipse still count as inside.
            if (ex * ex + ey * ey > 1.0f)
                continue;
            if (map.fast) {
                // Whole-number form of the mapping: with x = 100 and origin 8, room pixel 95 is
                // column 3. There is no fraction here to round.
                int64_t lx = px + m_xOrigin - x;
                int64_t ly = py + m_yOrigin - y;
                if (lx >= 0 && lx < m_width && ly >= 0 && ly < m_height
                    && Mask_Solid(this, map.mask, int32_t(lx), int32_t(ly)))
                    return true;
            } else if (map.Solid(float(px), float(py))) {
                return true;
            }
        }
    }
    return false;
}

// Needs x1 ≤ x2, as the header says, while y1 and y2 may come in either order.
bool CSprite::CollideLine(int32_t frame, SpriteBox box, int32_t x, int32_t y, int32_t x1, float xscale, float yscale,
                          float angle, int32_t y1, int32_t x2, int32_t y2)
{
    int32_t answer = Sprite_TestPrelude(this);
    if (answer >= 0)
        return answer != 0;
    // Straight lines and single points become a rectangle one pixel thick, which also keeps zero
    // differences out of the slope divisions below.
    if (x1 == x2 || y1 == y2) {
        SpriteBox line{x1, y1 < y2 ? y1 : y2, x2, y1 < y2 ? y2 : y1};
        return CollideRectangle(frame, box, x, y, line, xscale, yscale, angle);
    }
    PixelMap map(this, frame, x, y, xscale, yscale, angle);
    // Walks along the longer axis so that the line has no gaps: from (0, 0) to (2, 10) it tests
    // eleven rows, where walking by x would test three points.
    if (std::llabs(int64_t(x2) - x1) < std::llabs(int64_t(y2) - y1)) {
        // The ends are ordered by y, each x staying with its y, so that the rows can be walked
        // upwards in number.
        bool firstHigher = y1 < y2;
        float xa = float(firstHigher ? x1 : x2), ya = float(firstHigher ? y1 : y2);
        float xb = float(firstHigher ? x2 : x1), yb = float(firstHigher ? y2 : y1);
        int64_t from = box.top > int32_t(ya) ? box.top : int32_t(ya);
        int64_t to = box.bottom < int32_t(yb) ? box.bottom : int32_t(yb);
        // The x between the ends stays fractional, 0.6 at row 3 of that example, so the general
        // mapping is used even for an unscaled, unrotated sprite.
        for (int64_t py = from; py <= to; py++)
            if (map.Solid((float(py) - ya) * (xb - xa) / (yb - ya) + xa, float(py)))
                return true;
        return false;
    }
    int64_t from = box.left > x1 ? box.left : x1;
    int64_t to = box.right < x2 ? box.right : x2;
    // The differences are taken in 64 bits before the conversion to float, as the ends may lie
    // further apart than 32 bits can hold.
    for (int64_t px = from; px <= to; px++)
        if (map.Solid(float(px), (float(px) - float(x1)) * float(y2 - int64_t(y1)) / float(x2 - int64_t(x1)) + float(y1)))
            return true;
    return false;
}

namespace {

// One side of the sprite against sprite test: the inverse mapping of a room pixel into its frame. Down
// a column (u fixed) the local coordinates move by fixed steps, so each column starts from the exact
// mapping of its first pixel and then steps.
struct SpriteSide {
    const CSprite* sprite;
    const uint8_t* mask;
    int32_t ex, ey;
    double xscale, yscale, inverseX, inverseY;
    bool rotated;
    double s, c;
    double stepX, stepY;  // change of the local coordinates per room row

    SpriteSide(const CSprite* sprite, int32_t frame, int32_t x, int32_t y, float xscale, float yscale, float angle)
        : sprite(sprite), mask(Mask_ForFrame(sprite, frame)), xscale(xscale), yscale(yscale)
    {
        // A negative scale mirrors the frame to the other side of x, and the extra 1 lines its
        // pixels up. With scale −1, x = 10 and origin 0, pixel 9 gives u = 0, column 0, and pixel
        // 8 gives column 1, while pixel 10 is outside.
        ex = -x + (xscale < 0 ? 1 : 0);
        ey = -y + (yscale < 0 ? 1 : 0);
        // The division is done in single precision and only then widened; dividing in double would
        // shift coordinates slightly and could change border pixels.
        inverseX = 1.0f / xscale;
        inverseY = 1.0f / yscale;
        // An exact test, unlike the tolerance of PixelMap: the smallest angle takes the rotated
        // formulas and their bounds.
        rotated = angle != 0.0f;
        float a = -angle * PI_SINGLE / 180.0f;
        s = std::sin(a);
        c = std::cos(a);
        // One row down adds 1 to v, which changes local x by s and local y by c, each over its
        // scale. The this-> picks the double member over the float parameter of the same name.
        stepX = rotated ? s / this->xscale : 0.0;
        stepY = rotated ? c / this->yscale : inverseY;
    }

    // The local coordinates of room pixel (px, py).
    void Local(int64_t px, int64_t py, double* lx, double* ly) const
    {
        double u = double(px + ex), v = double(py + ey);
        if (!rotated) {
            *lx = sprite->m_xOrigin + u * inverseX;
            *ly = v * inverseY + sprite->m_yOrigin;
        } else {
            *lx = (s * v + c * u) / xscale + sprite->m_xOrigin;
            *ly = (c * v - s * u) / yscale + sprite->m_yOrigin;
        }
    }

    // Solid at local (lx, ly): unrotated coordinates are truncated toward zero, rotated ones rejected
    // when negative; positions outside the frame are never solid.
    bool Solid(double lx, double ly) const
    {
        // With the bound at −1 an unrotated −0.4 passes and the cast makes it column 0. With the
        // bound at 0 a rotated coordinate has to be greater than 0.
        double low = rotated ? 0.0 : -1.0;
        if (!(lx > low && lx < sprite->m_width && ly > low && ly < sprite->m_height) || (rotated && (lx < 0 || ly < 0)))
            return false;
        return !mask || mask[int32_t(ly) * sprite->m_width + int32_t(lx)] != 0;
    }
};

// Unscaled and unrotated: the overlap clipped to both frames, then the two masks walked column by column.
bool Sprite_CollideFast(const CSprite* s1, int32_t frame1, int32_t x1, int32_t y1, const CSprite* s2, int32_t frame2,
                        int32_t x2, int32_t y2, SpriteBox area)
{
    // These offsets turn a room pixel into a frame pixel. For x = 100 and origin 8 the offset is
    // −92, so a frame 16 wide covers room columns 92 to 107, the limits used below.
    int64_t dx1 = int64_t(s1->m_xOrigin) - x1, dy1 = int64_t(s1->m_yOrigin) - y1;
    int64_t dx2 = int64_t(s2->m_xOrigin) - x2, dy2 = int64_t(s2->m_yOrigin) - y2;
    int64_t left = std::max<int64_t>({area.left, -dx1, -dx2});
    int64_t right = std::min<int64_t>({area.right, s1->m_width - 1 - dx1, s2->m_width - 1 - dx2});
    int64_t top = std::max<int64_t>({area.top, -dy1, -dy2});
    int64_t bottom = std::min<int64_t>({area.bottom, s1->m_height - 1 - dy1, s2->m_height - 1 - dy2});
    if (left > right || top > bottom)
        return false;
    const uint8_t* mask1 = Mask_ForFrame(s1, frame1);
    const uint8_t* mask2 = Mask_ForFrame(s2, frame2);
    // The clipped overlap holds at least one pixel, and with both frames solid that pixel is a
    // hit.
    if (!mask1 && !mask2)
        return true;
    int64_t w1 = s1->m_width, w2 = s2->m_width, rows = bottom - top + 1;
    for (int64_t px = left; px <= right; px++) {
        // Points at the column's top pixel in each mask; adding the frame's width moves down one
        // row. The clipping above keeps every row within both masks.
        const uint8_t* c1 = mask1 ? mask1 + (top + dy1) * w1 + (px + dx1) : nullptr;
        const uint8_t* c2 = mask2 ? mask2 + (top + dy2) * w2 + (px + dx2) : nullptr;
        if (c1 && c2) {
            // The bitwise test relies on mask bytes being 0 or 1; solid bytes of 1 and 2 would
            // give 0.
            for (int64_t k = 0; k < rows; k++)
                if (c1[k * w1] & c2[k * w2])
                    return true;
        } else {
            const uint8_t* only = c1 ? c1 : c2;
            int64_t w = c1 ? w1 : w2;
            for (int64_t k = 0; k < rows; k++)
                if (only[k * w])
                    return true;
        }
    }
    return false;
}

// Does the work of Sprite_CollideSprites and is free to return early, since the caller closes the
// profiler section. A sprite without built masks does not answer true outright as in the shape
// tests: the other sprite's pixels still have to meet its frame.
bool Sprite_CollideSpritesInSection(CSprite* sprite1, int32_t frame1, SpriteBox box1, int32_t x1, int32_t y1,
                                    CSprite* sprite2, float xscale1, float yscale1, float angle1, float xscale2,
                                    float yscale2, float angle2, int32_t frame2, SpriteBox box2, int32_t x2, int32_t y2)
{
    if (!sprite1 || !sprite2 || sprite1->m_frameCount < 1 || sprite2->m_frameCount < 1)
        return false;
    // A zero scale has no inverse and shows no pixels, so it cannot hit.
    if (xscale1 == 0.0f || yscale1 == 0.0f || xscale2 == 0.0f || yscale2 == 0.0f)
        return false;
    sprite1->DecodeStoredMasks();
    sprite2->DecodeStoredMasks();
    SpriteBox area;
    if (!Sprite_BoxOverlap(box1, box2, &area))
        return false;
    if (xscale1 == 1.0f && yscale1 == 1.0f && xscale2 == 1.0f && yscale2 == 1.0f && angle1 == 0.0f && angle2 == 0.0f)
        return Sprite_CollideFast(sprite1, frame1, x1, y1, sprite2, frame2, x2, y2, area);
    SpriteSide side1(sprite1, frame1, x1, y1, xscale1, yscale1, angle1);
    SpriteSide side2(sprite2, frame2, x2, y2, xscale2, yscale2, angle2);
    for (int64_t px = area.left; px <= area.right; px++) {
        double ax, ay, bx, by;
        side1.Local(px, area.top, &ax, &ay);
        side2.Local(px, area.top, &bx, &by);
        for (int64_t py = area.top; py <= area.bottom; py++) {
            if (side1.Solid(ax, ay) && side2.Solid(bx, by))
                return true;
            // Both sides step on each row, whether or not they were solid there, so that the two
            // pairs keep describing the same room pixel.
            ax += side1.stepX;
            ay += side1.stepY;
            bx += side2.stepX;
            by += side2.stepY;
        }
    }
    return false;
}

}  // namespace

bool Sprite_CollideSprites(CSprite* sprite1, int32_t frame1, SpriteBox box1, int32_t x1, int32_t y1, CSprite* sprite2,
                           float xscale1, float yscale1, float angle1, float xscale2, float yscale2, float angle2,
                           int32_t frame2, SpriteBox box2, int32_t x2, int32_t y2)
{
    // The flag is read once and kept, so that the start and end calls stay paired even if
    // profiling is switched during the test.
    bool profiled = g_ProfilerActive;
    if (profiled)
        Profiler_Start(PROFILER_KIND_SECTION, PROFILER_SECTION_PRECISE_COLLISION);
    bool hit = Sprite_CollideSpritesInSection(sprite1, frame1, box1, x1, y1, sprite2, xscale1, yscale1, angle1, xscale2,
                                              yscale2, angle2, frame2, box2, x2, y2);
    if (profiled)
        Profiler_End();
    return hit;
}
