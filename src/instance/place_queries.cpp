// Place queries by scanning the instances a target names, and the moves built on them.
#include "instance/place_queries.h"

#include <cmath>

#include "draw/sprite_table.h"
#include "instance/instance.h"
#include "instance/instance_iterator.h"
#include "room/room.h"

namespace {

constexpr float PLACE_PI = 3.1415927f;

// The sprite whose frames give the collision shape: the mask, else the sprite; null without frames.
const CSprite* Place_ShapeSprite(const CInstance* instance)
{
    // A mask index of 0 or more wins outright: if that sprite is missing or has no frames the
    // result is null, with no second try at the instance's own sprite.
    const CSprite* sprite = Sprite_Data(instance->i_maskindex >= 0 ? instance->i_maskindex : instance->i_spriteindex);
    return sprite && sprite->m_frameCount > 0 ? sprite : nullptr;
}

// least real: boxes overlapping inclusively with a shape on both sides; the full test adds rotated
// boxes, per-pixel masks and skeletons.
bool Place_InstancesMeet(CInstance* a, CInstance* b)
{
    if (a == b || CInstance_IsDestroyed(a) || CInstance_IsDestroyed(b))
        return false;
    b->Compute_BoundingBox(false);
    a->Compute_BoundingBox(false);
    const InstanceBox& p = a->i_bbox;
    const InstanceBox& q = b->i_bbox;
    // The comparisons are strict, so touching edges count as meeting: a right edge of 10 meets a
    // left edge of 10 but not one of 11.
    if (p.right < q.left || q.right < p.left || p.bottom < q.top || q.bottom < p.top)
        return false;
    return Place_ShapeSprite(a) && Place_ShapeSprite(b);
}

// Places the caller at (x, y), asks whether an instance of the target (solid ones only when asked)
// meets it, and puts it back.
// least real: scans the target's instances instead of searching the collision tree.
bool Place_AnyMeets(CInstance* caller, int32_t target, bool solidOnly, float x, float y)
{
    // The caller is really moved for the test, so every path after this point must reach the
    // SetPosition that restores it; the loop therefore ends through met instead of returning.
    float savedX = caller->i_x, savedY = caller->i_y;
    caller->SetPosition(x, y);
    caller->Compute_BoundingBox(true);
    bool met = false;
    CInstanceIterator it;
    it.Init(target, caller, nullptr, false);
    for (ZyObjectBase* object = it.Current(); object && !met; it.Next(), object = it.Current()) {
        CInstance* other = CInstance_From(object);
        if (!other || other == caller || !CInstance_IsLive(other))
            continue;
        if (solidOnly && !(other->m_instanceFlags & INSTANCE_FLAG_SOLID))
            continue;
        met = Place_InstancesMeet(caller, other);
    }
    caller->SetPosition(savedX, savedY);
    return met;
}

bool Place_Free(CInstance* caller, bool all, float x, float y)
{
    return all ? Collision_PlaceEmpty(caller, -3, x, y) : Collision_PlaceFree(caller, x, y);
}

// Turns a maximum distance into a count of one-pixel steps. The negated test sends zero, negatives
// and NaN alike to 1000. Other values round to the nearest integer, so 0.4 gives no steps at all,
// and the cap is applied before the cast because an out-of-range float-to-int conversion is
// undefined.
int32_t Move_Steps(float maximum)
{
    if (!(maximum > 0))
        return 1000;
    double n = std::nearbyint(static_cast<double>(maximum));
    return n > 1e9 ? 1000000000 : static_cast<int32_t>(n);
}

}  // namespace

bool Collision_PlaceEmpty(CInstance* caller, int32_t target, float x, float y)
{
    if (!g_RunRoom || !caller)
        return true;
    return !Place_AnyMeets(caller, target, false, x, y);
}

bool Collision_PlaceFree(CInstance* caller, float x, float y)
{
    if (!caller)
        return true;
    return !Place_AnyMeets(caller, -3, true, x, y);
}

bool Collision_PlaceMeeting(CInstance* caller, int32_t target, float x, float y)
{
    if (!g_RunRoom || !caller)
        return false;
    return Place_AnyMeets(caller, target, false, x, y);
}

// least real: the box and the shape sprite only; the full test adds rotated boxes and per-pixel masks.
bool Instance_CollisionRectangle(CInstance* instance, bool precise, float x1, float y1, float x2, float y2)
{
    (void)precise;
    if (CInstance_IsDestroyed(instance))
        return false;
    instance->Compute_BoundingBox(false);
    const InstanceBox& b = instance->i_bbox;
    // fmin and fmax let the corners come in any order. The box reaches one pixel past its right
    // and bottom values: with right at 10, a rectangle starting at 10.5 still meets it and one
    // starting at 11 does not.
    if (std::fmin(x1, x2) >= b.right + 1.0f || b.left > std::fmax(x1, x2) || std::fmin(y1, y2) >= b.bottom + 1.0f
        || b.top > std::fmax(y1, y2))
        return false;
    return Place_ShapeSprite(instance) != nullptr;
}

void Motion_MoveContact(CInstance* caller, bool all, float direction, float maximum)
{
    int32_t steps = Move_Steps(maximum);
    float a = direction * PLACE_PI / 180.0f;
    // Y grows downwards, hence the minus: direction 90 gives a dy of -1, one pixel up.
    float dx = std::cos(a), dy = -std::sin(a);
    if (!Place_Free(caller, all, caller->i_x, caller->i_y))
        return;
    for (int32_t i = 0; i < steps; i++) {
        // The next place is tested before the caller moves there, so it stops on the last free
        // place and never inside the obstacle.
        float nx = caller->i_x + dx, ny = caller->i_y + dy;
        if (!Place_Free(caller, all, nx, ny))
            return;
        caller->SetPosition(nx, ny);
    }
}

bool Motion_MoveOutside(CInstance* caller, bool all, float direction, float maximum)
{
    int32_t steps = Move_Steps(maximum);
    float a = direction * PLACE_PI / 180.0f;
    float dx = std::cos(a), dy = -std::sin(a);
    for (int32_t i = 0; i < steps && !Place_Free(caller, all, caller->i_x, caller->i_y); i++)
        caller->SetPosition(caller->i_x + dx, caller->i_y + dy);
    // Asked again because the loop also ends when the steps run out, with the caller possibly
    // still blocked.
    return Place_Free(caller, all, caller->i_x, caller->i_y);
}

void Motion_MoveBounce(CInstance* caller, bool advanced, bool all)
{
    bool hit = false;
    // A blocked start goes back to the previous position, and the probes below then measure from
    // there.
    if (!Place_Free(caller, all, caller->i_x, caller->i_y)) {
        caller->SetPosition(caller->i_xprevious, caller->i_yprevious);
        hit = true;
    }
    float x = caller->i_x, y = caller->i_y;
    if (!advanced) {
        bool h = Place_Free(caller, all, x + caller->i_hspeed, y);
        bool v = Place_Free(caller, all, x, y + caller->i_vspeed);
        bool d = Place_Free(caller, all, x + caller->i_hspeed, y + caller->i_vspeed);
        // A wall on one axis reverses that axis alone. Both reverse when both axes are blocked, or
        // when each is free but the diagonal is not, as at an outer corner; if all three are free
        // nothing changes.
        bool reverseH = (!h && !v) || (v && !h) || (h && v && !d);
        bool reverseV = (!h && !v) || (h && !v) || (h && v && !d);
        if (reverseH)
            caller->SetHSpeed(-caller->i_hspeed);
        if (reverseV)
            caller->SetVSpeed(-caller->i_vspeed);
        return;
    }
    // The heading is rounded to a multiple of 10, so 47 becomes 50, and both sides are then
    // searched in 10 degree steps for the nearest free angle.
    float h0 = static_cast<float>(std::nearbyint(caller->i_direction / 10.0f) * 10.0);
    float speed = caller->i_speed;
    auto probe = [&](float angle) {
        float r = angle * PLACE_PI / 180.0f;
        return Place_Free(caller, all, x + std::cos(r) * speed, y - std::sin(r) * speed);
    };
    // Used when all 35 probes on this side are blocked. With both sides blocked the two fallbacks
    // cancel out and the caller turns right round, to h0 + 180.
    float d = h0 - 350;
    for (int k = 1; k <= 35; k++) {
        if (probe(h0 - 10.0f * k)) {
            d = h0 - 10.0f * k;
            break;
        }
        hit = true;
    }
    float e = h0 + 350;
    for (int k = 1; k <= 35; k++) {
        if (probe(h0 + 10.0f * k)) {
            // Still unset only if the start was free and so were the first probes on both sides:
            // nothing is near, so the direction stays.
            if (!hit)
                return;
            e = h0 + 10.0f * k;
            break;
        }
        hit = true;
    }
    // Mirrors the heading about the surface lying between the two free angles. Heading 300 onto a
    // floor with free angles 180 and 360 gives 180 + 360 + 180 - 300 = 420, which is the same as
    // 60.
    caller->SetDirection(d + e + 180 - h0);
}
