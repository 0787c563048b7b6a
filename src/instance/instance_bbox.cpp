// CInstance bounding box: the sprite's (or mask's) box around the position, scaled and rotated, in
// integer room pixels; and the rotated box of the same sprite box.
#include <algorithm>
#include <cmath>

#include "instance/collision_round.h"
#include "instance/instance.h"
#include "script/profiler.h"
#include "sprite/sprite_table.h"

namespace {

// The sprite box relative to the origin, scaled, as the rotated computations take it.
struct ScaledBox {
    // With a negative scale x1 is greater than x2, so users take the minimum and maximum
    // themselves. A box from 0 to 15 with origin 8 and scale -1 gives x1 = 8 and x2 = -8.
    float x1, x2, y1, y2;
};

ScaledBox InstanceBox_ScaledSprite(const CSprite* sprite, float xscale, float yscale)
{
    const SpriteBox& b = sprite->m_bbox;
    int64_t ox = sprite->m_xOrigin, oy = sprite->m_yOrigin;
    // The 1 added to the far edges turns an inclusive last pixel into an end just past it, so a
    // box from 0 to 15 is 16 wide before scaling. The 64-bit origin makes the subtractions 64-bit
    // as well.
    return ScaledBox{float(std::min(b.left, b.right) - ox) * xscale, float(std::max(b.left, b.right) - ox + 1) * xscale,
                     float(std::min(b.top, b.bottom) - oy) * yscale, float(std::max(b.top, b.bottom) - oy + 1) * yscale};
}

// Each sum is formed in single precision, in this order, then rounded ties to even.
InstanceBox Box_Compute(const CSprite* sprite, float x, float y, float xscale, float yscale, float angle)
{
    const SpriteBox& b = sprite->m_bbox;
    int64_t left, top, right, bottom;
    if (angle == 0.0f) {
        left = Collision_Rint(float(int64_t(b.left) - sprite->m_xOrigin) * xscale + x);
        // The width is added to the already rounded left, not to x, so a whole scaled width stays
        // the same wherever x falls between pixels. For a box from 0 to 15, origin 0, scale 1 and
        // x = 10.4, left is 10 and right is 26, stored as 25.
        right = Collision_Rint(float(int64_t(b.right) - b.left + 1) * xscale + float(left));
        // A negative scale puts the far edge first: the same box at x = 10 with scale -1 gives 10
        // and -6, swapped to -6 and 10.
        if (right < left)
            std::swap(left, right);
        top = Collision_Rint(float(int64_t(b.top) - sprite->m_yOrigin) * yscale + y);
        bottom = Collision_Rint(float(int64_t(b.bottom) - b.top + 1) * yscale + float(top));
        if (bottom < top)
            std::swap(top, bottom);
    } else {
        ScaledBox s = InstanceBox_ScaledSprite(sprite, xscale, yscale);
        float a = angle * PI_SINGLE / 180.0f;
        float cs = std::cos(a), sn = std::sin(a);
        // A corner lands at (cs * x + sn * y, cs * y - sn * x). Taking the extreme of each term
        // separately gives the extreme corner without computing all four. At 90 degrees a box 16
        // wide and 8 high with its origin at the top left spans x to x + 8 and y - 16 to y.
        left = Collision_Rint(std::min(sn * s.y1, sn * s.y2) + (std::min(cs * s.x1, cs * s.x2) + x));
        right = Collision_Rint(std::max(sn * s.y1, sn * s.y2) + (std::max(cs * s.x1, cs * s.x2) + x));
        top = Collision_Rint((std::min(cs * s.y1, cs * s.y2) + y) - std::max(sn * s.x1, sn * s.x2));
        bottom = Collision_Rint((std::max(cs * s.y1, cs * s.y2) + y) - std::min(sn * s.x1, sn * s.x2));
    }
    // Right and bottom go from just past the box to the last pixel in it. With a scale of 0 the
    // box therefore ends one pixel before it starts.
    return InstanceBox{int32_t(left), int32_t(top), Collision_Clamp(right - 1), Collision_Clamp(bottom - 1)};
}

void Instance_ComputeBox(CInstance* instance, bool updateTree)
{
    const CSprite* sprite = instance->GetBoxSprite();
    // Without a sprite or mask the box shrinks to the single pixel at the position, and the
    // precise flag is cleared because there is no mask to test.
    if (!sprite) {
        int32_t x = Collision_Trunc(instance->i_x);
        int32_t y = Collision_Trunc(instance->i_y);
        instance->i_bbox = InstanceBox{x, y, x, y};
        instance->m_instanceFlags &= ~(INSTANCE_FLAG_BBOX_DIRTY | INSTANCE_FLAG_PRECISE);
        return;
    }
    // Kept before the overwrite, because the collision tree update is given the former box.
    InstanceBox old = instance->i_bbox;
    instance->i_bbox = Box_Compute(sprite, instance->i_x, instance->i_y, instance->i_imagescalex,
                                   instance->i_imagescaley, instance->i_imageangle);
    if (sprite->m_precise)
        instance->m_instanceFlags |= INSTANCE_FLAG_PRECISE;
    else
        instance->m_instanceFlags &= ~INSTANCE_FLAG_PRECISE;
    instance->m_instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    if (updateTree)
        instance->UpdateInCollisionTree(old);
}

}  // namespace

CSprite* CInstance::GetBoxSprite() const
{
    // A mask takes precedence over the sprite, for its box as well as for its precise and rotated
    // kinds.
    int32_t index = i_maskindex >= 0 ? i_maskindex : i_spriteindex;
    return index >= 0 ? Sprite_Data(index) : nullptr;
}

void CInstance::Compute_BoundingBox(bool updateTree)
{
    // The state is read once so that the start and end calls stay paired even if profiling is
    // switched during the computation.
    bool profiled = g_ProfilerActive;
    if (profiled)
        Profiler_Start(PROFILER_KIND_SECTION, PROFILER_SECTION_COMPUTE_BOUNDING_BOX);
    Instance_ComputeBox(this, updateTree);
    if (profiled)
        Profiler_End();
}

OrientedBox CInstance::GetOrientedBox() const
{
    OrientedBox box{};
    const CSprite* sprite = GetBoxSprite();
    // Without a sprite all four corners are zero.
    if (!sprite)
        return box;
    ScaledBox s = InstanceBox_ScaledSprite(sprite, i_imagescalex, i_imagescaley);
    // The negated angle lets the usual rotation formula below give the same turn as Box_Compute.
    float a = -i_imageangle * PI_SINGLE / 180.0f;
    double c = std::cos(a), sn = std::sin(a);
    // Pixel centres sit half a pixel from the position.
    double u = double(i_x) - 0.5, v = double(i_y) - 0.5;
    // The corners go round the outline, so neighbouring entries share an edge. At angle 0, scale 1
    // and position 10, a corner at offset 0 comes out at 9.5.
    const float corners[4][2] = {{s.x1, s.y1}, {s.x2, s.y1}, {s.x2, s.y2}, {s.x1, s.y2}};
    for (int32_t i = 0; i < 4; i++) {
        double lx = corners[i][0], ly = corners[i][1];
        box.x[i] = lx * c - ly * sn + u;
        box.y[i] = lx * sn + ly * c + v;
    }
    return box;
}
