// Instance collision tests against a point, a rectangle, an ellipse, a segment and another instance:
// the bounding box first, then the rotated box of rotated-box sprites, then the masks for precise tests.
#include "instance/instance_collision.h"

#include <algorithm>
#include <cmath>

#include "instance/collision_round.h"
#include "instance/instance.h"
#include "script/profiler.h"
#include "instance/skeleton_collision.h"
#include "sprite/sprite_table.h"

// Asks the skeleton for its box at the instance's current frame, position, scale and angle.
// Instance_PrepareBox uses the box only when the result is true.
bool Instance_SkeletonBox(CInstance* instance, InstanceBox* box)
{
    return SkeletonInstance_GetBoundingBox(instance, box, instance->GetImageIndex(), instance->i_x, instance->i_y,
                                           instance->i_imagescalex, instance->i_imagescaley, instance->i_imageangle);
}

namespace {

// The box brought up to date (by the skeleton when it has one); false for an instance marked for
// destruction, which never collides.
bool Instance_PrepareBox(CInstance* instance)
{
    if (instance->m_skeleton) {
        InstanceBox box;
        if (Instance_SkeletonBox(instance, &box)) {
            instance->i_bbox = box;
            // Clearing the dirty flag keeps the sprite computation below from replacing the
            // skeleton's box. If the skeleton gives no box, that computation still runs for a
            // dirty instance.
            instance->m_instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
            // Instance_TestsMasks goes by this flag, so setting it lets precise queries go on to
            // the skeleton tests.
            instance->m_instanceFlags |= INSTANCE_FLAG_PRECISE;
        }
    }
    if (instance->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        instance->Compute_BoundingBox(true);
    return !CInstance_IsDestroyed(instance);
}

// The box sprite when it exists and has frames.
CSprite* Instance_FramedSprite(const CInstance* instance)
{
    CSprite* sprite = instance->GetBoxSprite();
    return sprite && sprite->m_frameCount > 0 ? sprite : nullptr;
}

bool Instance_TestsMasks(const CInstance* instance, bool precise)
{
    return precise && (instance->m_instanceFlags & INSTANCE_FLAG_PRECISE);
}

int32_t Instance_Frame(const CInstance* instance)
{
    // Floor, not truncation: an image index of 2.9 is frame 2 and -0.5 is frame -1.
    return Collision_Saturate(std::floor(double(instance->GetImageIndex())));
}

SpriteBox Instance_SpriteBox(const CInstance* instance)
{
    return SpriteBox{instance->i_bbox.left, instance->i_bbox.top, instance->i_bbox.right, instance->i_bbox.bottom};
}

// right + 1 and bottom + 1 without overflow.
double Box_After(int32_t edge)
{
    // Box edges are inclusive pixels while the tested shapes have fractional coordinates. A right
    // edge of 25 reaches up to but not including 26, so 25.9 still hits.
    return double(int64_t(edge) + 1);
}

// The rectangle is apart from the box.
bool Box_RejectsRectangle(const InstanceBox& box, float x1, float y1, float x2, float y2)
{
    // The corners may come in either order. Against a box from 10 to 25, a rectangle starting at
    // 25.9 or ending at 10 meets it, while one starting at 26 or ending at 9.9 is apart.
    return std::min(x1, x2) >= Box_After(box.right) || box.left > std::max(x1, x2)
           || std::min(y1, y2) >= Box_After(box.bottom) || box.top > std::max(y1, y2);
}

bool Any_Nan(float a, float b, float c, float d)
{
    // Comparisons with NaN are false, so such coordinates could slip through the rejection tests
    // as if they overlapped; the shape queries turn them away first.
    return std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d);
}

bool Boxes_Overlap(const InstanceBox& a, const InstanceBox& b)
{
    // Both boxes are inclusive, so 0 to 15 overlaps 15 to 20 but not 16 to 20.
    return a.right >= b.left && b.right >= a.left && a.bottom >= b.top && b.bottom >= a.top;
}

bool Collision_InstanceInSection(CInstance* a, CInstance* b, bool precise, bool refreshBoxes)
{
    if (!a || !b || a == b || CInstance_IsDestroyed(a) || CInstance_IsDestroyed(b))
        return false;
    // A skeleton is tested by its pose only while no mask is assigned; with a mask the instance
    // goes through the sprite path below. When both qualify, a is the one that runs the test.
    if (a->m_skeleton && a->i_maskindex < 0)
        return a->CollisionSkeleton(b, precise);
    if (b->m_skeleton && b->i_maskindex < 0)
        return b->CollisionSkeleton(a, precise);
    // When refreshBoxes is false the stored boxes are used as they are, so the caller must have
    // brought them up to date. The skeleton paths above refresh theirs regardless.
    if (refreshBoxes) {
        if (b->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
            b->Compute_BoundingBox(true);
        if (a->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
            a->Compute_BoundingBox(true);
    }
    if (!Boxes_Overlap(a->i_bbox, b->i_bbox))
        return false;
    CSprite* spriteA = Instance_FramedSprite(a);
    CSprite* spriteB = Instance_FramedSprite(b);
    if (!spriteA || !spriteB)
        return false;
    bool anyMasks = spriteA->m_precise || spriteB->m_precise;
    // One rotated sprite is enough for the tighter test; the other instance's box is then
    // converted to corners too.
    if (spriteA->m_rotatedBox || spriteB->m_rotatedBox) {
        OrientedBox boxA = a->GetOrientedBox();
        OrientedBox boxB = b->GetOrientedBox();
        if (!OrientedBox_Intersects(&boxA, &boxB))
            return false;
    }
    // The boxes settle the matter when precision is not asked for or neither sprite is precise. If
    // just one is precise, both still go to the mask test.
    if (!precise || !anyMasks)
        return true;
    // The arguments interleave the two sides: spriteB follows a's position, then come a's scales
    // and angle, b's scales and angle, and last b's frame, box and position. Most are plain
    // numbers, so a swapped pair may well compile unnoticed.
    return Sprite_CollideSprites(spriteA, Instance_Frame(a), Instance_SpriteBox(a), Collision_Rint(a->i_x),
                                 Collision_Rint(a->i_y), spriteB, a->i_imagescalex, a->i_imagescaley,
                                 a->i_imageangle, b->i_imagescalex, b->i_imagescaley, b->i_imageangle,
                                 Instance_Frame(b), Instance_SpriteBox(b), Collision_Rint(b->i_x),
                                 Collision_Rint(b->i_y));
}

}  // namespace

bool CInstance::CollisionPoint(bool precise, float px, float py)
{
    if (std::isnan(px) || std::isnan(py) || !Instance_PrepareBox(this))
        return false;
    // Cheapest test first: the point is rejected by the upright box before a sprite is looked up
    // or a rotation computed.
    if (px >= Box_After(i_bbox.right) || px < i_bbox.left || py >= Box_After(i_bbox.bottom) || py < i_bbox.top)
        return false;
    CSprite* sprite = Instance_FramedSprite(this);
    if (!sprite)
        return false;
    if (sprite->m_rotatedBox) {
        OrientedBox box = GetOrientedBox();
        if (!OrientedBox_ContainsPoint(&box, px, py))
            return false;
    }
    // The sprite's own kind decides here, where the other shapes go by the instance's precise flag,
    // which a posed skeleton sets whatever its sprite's kind.
    if (!precise || !sprite->m_precise)
        return true;
    if (m_skeleton)
        return SkeletonInstance_CollidePoint(this, px, py);
    // The point's two coordinates are not adjacent in this call: px comes before the scales and
    // angle, py after them.
    return sprite->CollidePoint(Instance_Frame(this), Instance_SpriteBox(this), Collision_Rint(i_x), Collision_Rint(i_y),
                                Collision_Rint(px), i_imagescalex, i_imagescaley, i_imageangle, Collision_Rint(py));
}

bool CInstance::CollisionRectangle(bool precise, float x1, float y1, float x2, float y2)
{
    if (Any_Nan(x1, y1, x2, y2) || !Instance_PrepareBox(this) || Box_RejectsRectangle(i_bbox, x1, y1, x2, y2))
        return false;
    CSprite* sprite = Instance_FramedSprite(this);
    if (!sprite)
        return false;
    if (sprite->m_rotatedBox) {
        OrientedBox box = GetOrientedBox();
        // Listed round the outline in the same corner order as GetOrientedBox.
        OrientedBox rectangle{{x1, x2, x2, x1}, {y1, y1, y2, y2}};
        if (!OrientedBox_Intersects(&box, &rectangle))
            return false;
    }
    if (!Instance_TestsMasks(this, precise))
        return true;
    if (m_skeleton)
        return SkeletonInstance_CollideRectangle(this, x1, y1, x2, y2);
    // The mask test takes whole pixels with the smaller edge first, so the corners are sorted
    // before rounding.
    SpriteBox rectangle{Collision_Rint(std::min(x1, x2)), Collision_Rint(std::min(y1, y2)),
                        Collision_Rint(std::max(x1, x2)), Collision_Rint(std::max(y1, y2))};
    return sprite->CollideRectangle(Instance_Frame(this), Instance_SpriteBox(this), Collision_Rint(i_x),
                                    Collision_Rint(i_y), rectangle, i_imagescalex, i_imagescaley, i_imageangle);
}

bool CInstance::CollisionEllipse(bool precise, float x1, float y1, float x2, float y2)
{
    if (Any_Nan(x1, y1, x2, y2) || !Instance_PrepareBox(this) || Box_RejectsRectangle(i_bbox, x1, y1, x2, y2))
        return false;
    // An ellipse that rounds to no width or no height is tested as a rectangle, for example with
    // x1 = 10.2 and x2 = 10.4, which both round to 10.
    if (Collision_Rint(x1) == Collision_Rint(x2) || Collision_Rint(y1) == Collision_Rint(y2))
        return CollisionRectangle(precise, x1, y1, x2, y2);
    int32_t u = Collision_Rint(std::min(x1, x2)), v = Collision_Rint(std::min(y1, y2));
    int32_t w = Collision_Rint(std::max(x1, x2)), a = Collision_Rint(std::max(y1, y2));
    float centreX = (x1 + x2) / 2, centreY = (y1 + y2) / 2;
    // When the centre is beyond the box on both axes, the nearest point of the box is a corner, so
    // the ellipse must contain one to reach it. For a box from 0 to 10 both ways and an ellipse
    // from 10 to 16, the centre is (13, 13) and the corner (10, 10) lies about 4.24 away, more
    // than the radius of 3. Otherwise the overlap of the bounding rectangles is enough.
    if ((centreX < i_bbox.left || centreX > i_bbox.right) && (centreY < i_bbox.top || centreY > i_bbox.bottom)) {
        const int32_t corners[4][2] = {{i_bbox.left, i_bbox.top},
                                       {i_bbox.left, i_bbox.bottom},
                                       {i_bbox.right, i_bbox.top},
                                       {i_bbox.right, i_bbox.bottom}};
        bool inside = false;
        for (const auto& corner : corners)
            if (Ellipse_ContainsPoint(u, v, w, a, corner[0], corner[1])) {
                inside = true;
                break;
            }
        if (!inside)
            return false;
    }
    CSprite* sprite = Instance_FramedSprite(this);
    if (!sprite)
        return false;
    if (sprite->m_rotatedBox) {
        OrientedBox box = GetOrientedBox();
        // Half the absolute differences are the radii, whichever way round the corners were given.
        if (!OrientedBox_IntersectsEllipse(&box, centreX, centreY, std::fabs(x1 - x2) / 2, std::fabs(y2 - y1) / 2))
            return false;
    }
    if (!Instance_TestsMasks(this, precise))
        return true;
    if (m_skeleton)
        return SkeletonInstance_CollideEllipse(this, x1, y1, x2, y2);
    return sprite->CollideEllipse(Instance_Frame(this), Instance_SpriteBox(this), Collision_Rint(i_x),
                                  Collision_Rint(i_y), SpriteBox{u, v, w, a}, i_imagescalex, i_imagescaley,
                                  i_imageangle);
}

bool CInstance::CollisionLine(bool precise, float x1, float y1, float x2, float y2)
{
    if (Any_Nan(x1, y1, x2, y2) || !Instance_PrepareBox(this) || Box_RejectsRectangle(i_bbox, x1, y1, x2, y2))
        return false;
    float xa = x1, ya = y1, xb = x2, yb = y2;
    // The ends are put in left to right order, both coordinates together so that it stays the same
    // segment. The clipping below relies on xb not being less than xa.
    if (x2 < x1) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    // Clipped to the box's columns along the slope (Δy + 1)/(Δx + 1).
    float left = float(i_bbox.left);
    float after = float(Box_After(i_bbox.right));
    if (xa < left) {
        // The added 1 keeps the divisor at 1 or more, even for a vertical segment. From (0, 0) to
        // (9, 19) with a box starting at 5, ya grows by 5 * 20 / 10 = 10 and the start becomes (5,
        // 10).
        ya += (left - xa) * (yb - ya + 1) / (xb - xa + 1);
        xa = left;
    }
    if (xb > after) {
        // The slope is taken again from the start as already clipped. From (5, 10) to (9, 19) with
        // the box ending before 8, yb changes by 10 / 5 * -1 = -2, giving (8, 17).
        yb += (yb - ya + 1) / (xb - xa + 1) * (after - xb);
        xb = after;
    }
    // Within the box's columns the segment misses only if both ends are above it or both are below
    // it.
    if ((ya < i_bbox.top && yb < i_bbox.top) || (ya >= Box_After(i_bbox.bottom) && yb >= Box_After(i_bbox.bottom)))
        return false;
    CSprite* sprite = Instance_FramedSprite(this);
    if (!sprite)
        return false;
    if (sprite->m_rotatedBox) {
        OrientedBox box = GetOrientedBox();
        if (!OrientedBox_IntersectsSegment(&box, xa, ya, xb, yb))
            return false;
    }
    if (!Instance_TestsMasks(this, precise))
        return true;
    if (m_skeleton)
        return SkeletonInstance_CollideLine(this, xa, ya, xb, yb);
    // From here the clipped ends are used, not the given ones. As in the point test, xa stands
    // before the scales and angle, and the other three coordinates after them.
    return sprite->CollideLine(Instance_Frame(this), Instance_SpriteBox(this), Collision_Rint(i_x), Collision_Rint(i_y),
                               Collision_Rint(xa), i_imagescalex, i_imagescaley, i_imageangle, Collision_Rint(ya),
                               Collision_Rint(xb), Collision_Rint(yb));
}

bool CInstance::CollisionSkeleton(CInstance* other, bool precise)
{
    // The results are not needed: Collision_InstanceInSection has already turned away destroyed
    // instances. The calls are made for the fresh boxes.
    Instance_PrepareBox(this);
    Instance_PrepareBox(other);
    if (!Boxes_Overlap(i_bbox, other->i_bbox))
        return false;
    CSprite* otherSprite = other->GetBoxSprite();
    if (!otherSprite)
        return false;
    // Without precision the overlap of the boxes is a hit, provided the other sprite has frames.
    if (otherSprite->m_frameCount <= 0 || !precise)
        return otherSprite->m_frameCount > 0;
    const CSprite* own = Sprite_Data(i_spriteindex);
    // Masks matter if either sprite is precise; an own sprite that is not found counts as not
    // precise.
    if (!(own && own->m_precise) && !otherSprite->m_precise)
        return true;
    // The other's skeleton is used here even if it also has a mask assigned.
    if (other->m_skeleton)
        return SkeletonInstance_CollideSkeleton(this, other);
    return SkeletonInstance_CollideSprite(this, other);
}

bool Collision_Instance(CInstance* a, CInstance* b, bool precise, bool refreshBoxes)
{
    bool profiled = g_ProfilerActive;
    if (profiled)
        Profiler_Start(PROFILER_KIND_SECTION, PROFILER_SECTION_COLLISION_INSTANCE);
    // The test has many early returns, so it lives in its own function; the section is then closed
    // whichever of them is taken.
    bool hit = Collision_InstanceInSection(a, b, precise, refreshBoxes);
    if (profiled)
        Profiler_End();
    return hit;
}
