// The builtins that move the calling instance: random and snapped places, wrapping, motion, moving
// toward a point, contact and bounce moves, distances, and starting or ending a path. A caller that
// is not an instance is left alone and gets no result.
#include "instance/game_builtins.h"

#include <cmath>

#include "core/builtin_record.h"
#include "core/numbers.h"
#include "core/rvalue.h"
#include "sprite/sprite_table.h"
#include "instance/instance.h"
#include "instance/instance_iterator.h"
#include "instance/collision_moves.h"
#include "instance/collision_query.h"
#include "room_record/room.h"
#include "script/runtime_error.h"

// Turns script arguments into movement of the calling instance, or into a number about its place.
// The builtins resolve self through Game_SelfInstance; snapping, contact, outside and bounce moves
// go through Motion_SelfOrError and raise an error on a null answer, while the others return
// quietly. Movement then goes through the instance's own setters or the collision moves, and
// answers go out through Game_SetReal. Random placement and wrapping also need a running room,
// g_RunRoom. Code that reads i_bbox first calls Compute_BoundingBox, so the box matches the
// current position.
CInstance* Game_SelfInstance(CInstance* self)
{
    return CInstance_From(static_cast<ZyObjectBase*>(self));
}

void Game_SetReal(RValue& result, double value)
{
    // The old value may hold a reference, so it is released before its fields are overwritten.
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

namespace {

// The caller for the operations that report a non-instance self.
CInstance* Motion_SelfOrError(CInstance* self)
{
    // Null is still returned after the error is raised, so callers must test the result before
    // using it.
    CInstance* instance = Game_SelfInstance(self);
    if (!instance)
        RaiseErrorText("current self is not an instance");
    return instance;
}

float Fl(RValue* args, int i)
{
    return ZyGetFloat(args, i);
}

}  // namespace

GAME_BUILTIN(F_MoveRandom)
{
    (void)result, (void)other, (void)argc;
    CInstance* instance = Game_SelfInstance(self);
    if (!instance || !g_RunRoom)
        return;
    int32_t hsnap = ZyGetInt32(args, 0);
    int32_t vsnap = ZyGetInt32(args, 1);
    // Without a sprite or mask there is no box to keep inside, and the position is drawn from the
    // whole room.
    float left = 0, top = 0;
    float width = float(g_RunRoom->m_width), height = float(g_RunRoom->m_height);
    if (Sprite_Exists(instance->i_spriteindex) || Sprite_Exists(instance->i_maskindex)) {
        instance->Compute_BoundingBox(false);
        const InstanceBox& b = instance->i_bbox;
        float x = instance->i_x, y = instance->i_y;
        // The range is narrowed so that the whole box stays in the room, not just the origin. With
        // x 50, a box from 40 to 60 and a room 640 wide, left is 10 and width is 640 + 50 - 60 -
        // 10 = 620.
        left = std::nearbyint(x - float(b.left));
        width = std::nearbyint(float(g_RunRoom->m_width) + x - float(b.right)) - left;
        top = std::nearbyint(y - float(b.top));
        height = std::nearbyint(float(g_RunRoom->m_height) + y - float(b.bottom)) - top;
    }
    auto draw = [](float range) {
        // The range is clamped before the cast, because converting a float outside the int32 range
        // is undefined. A NaN passes both comparisons and is turned into 0 by the isfinite test.
        double n = range >= 2147483647.0f ? 2147483647.0 : range <= -2147483647.0f ? -2147483647.0 : double(range);
        return float(Random_Int(std::isfinite(n) ? int32_t(n) : 0));
    };
    // At most 100 places are tried; if none is free, the instance stays where it was.
    for (int attempt = 0; attempt < 100; attempt++) {
        float x = left + draw(width);
        // Snapping rounds down to a grid line, so 45 with a snap of 16 gives 32. The free test
        // below sees the snapped place, the one that will really be used.
        if (hsnap >= 1)
            x = float(hsnap) * std::floor(x / float(hsnap));
        float y = top + draw(height);
        if (vsnap >= 1)
            y = float(vsnap) * std::floor(y / float(vsnap));
        if (Collision_PlaceFree(instance, x, y)) {
            instance->SetPosition(x, y);
            return;
        }
    }
}

GAME_BUILTIN(F_PlaceSnapped)
{
    (void)other, (void)argc;
    CInstance* instance = Game_SelfInstance(self);
    if (!instance)
        return;
    double hsnap = Fl(args, 0), vsnap = Fl(args, 1);
    double x = instance->i_x, y = instance->i_y;
    bool snapped = true;
    // The distance to the nearest grid line must stay under 0.001. With a snap of 16, x 48.0005
    // counts as snapped and x 24 is 8 off. An axis whose snap is zero or negative is not tested.
    if (hsnap > 0 && std::fabs(x - std::nearbyint(x / hsnap) * hsnap) >= 0.001)
        snapped = false;
    if (vsnap > 0 && std::fabs(y - std::nearbyint(y / vsnap) * vsnap) >= 0.001)
        snapped = false;
    Game_SetReal(result, snapped ? 1 : 0);
}

// Snaps the caller's position to the grid, halves to even; the position is set even without a snap.
static void Motion_MoveSnap(CInstance* self, double hsnap, double vsnap)
{
    CInstance* instance = Motion_SelfOrError(self);
    if (!instance)
        return;
    float x = instance->i_x, y = instance->i_y;
    // With a snap of 16, x 24 gives 1.5, rounds to 2 and lands on 32; x 40 gives 2.5, also rounds
    // to 2 and lands on 32 too.
    if (hsnap > 0)
        x = float(hsnap * std::nearbyint(double(x) / hsnap));
    if (vsnap > 0)
        y = float(vsnap * std::nearbyint(double(y) / vsnap));
    instance->SetPosition(x, y);
}

// The speeds towards the point, then the speed along that direction.
static void Motion_MoveTowardsPoint(CInstance* self, float x, float y, float speed)
{
    CInstance* instance = Game_SelfInstance(self);
    if (!instance)
        return;
    // The offset to the point serves only as a direction. From (10, 10) to (13, 14) the components
    // are 3 and 4, a speed of 5, which SetSpeed then replaces with the requested one; hence it
    // must come last.
    instance->SetHSpeed(x - instance->i_x);
    instance->SetVSpeed(y - instance->i_y);
    instance->SetSpeed(speed);
}

GAME_BUILTIN(F_MoveSnap)
{
    (void)result, (void)other, (void)argc;
    Motion_MoveSnap(self, Fl(args, 0), Fl(args, 1));
}

GAME_BUILTIN(F_MoveTowardsPoint)
{
    (void)result, (void)other, (void)argc;
    Motion_MoveTowardsPoint(self, Fl(args, 0), Fl(args, 1), Fl(args, 2));
}

// `all` is the only difference between the solid and the all builtin of each pair.
static void Motion_Contact(CInstance* self, RValue* args, bool all)
{
    if (CInstance* instance = Motion_SelfOrError(self))
        Motion_MoveContact(instance, all, Fl(args, 0), Fl(args, 1));
}

static void Motion_Outside(CInstance* self, RValue* args, bool all)
{
    if (CInstance* instance = Motion_SelfOrError(self))
        Motion_MoveOutside(instance, all, Fl(args, 0), Fl(args, 1));
}

static void Motion_Bounce(CInstance* self, RValue* args, bool all)
{
    // The flag read from the script goes before `all` here, while the contact and outside moves
    // take `all` first. Both are booleans, so a swap would compile unnoticed.
    if (CInstance* instance = Motion_SelfOrError(self))
        Motion_MoveBounce(instance, ZyGetBool(args, 0), all);
}

GAME_BUILTIN(F_MoveContactSolid) { (void)result, (void)other, (void)argc; Motion_Contact(self, args, false); }
GAME_BUILTIN(F_MoveContactAll) { (void)result, (void)other, (void)argc; Motion_Contact(self, args, true); }
GAME_BUILTIN(F_MoveOutsideSolid) { (void)result, (void)other, (void)argc; Motion_Outside(self, args, false); }
GAME_BUILTIN(F_MoveOutsideAll) { (void)result, (void)other, (void)argc; Motion_Outside(self, args, true); }
GAME_BUILTIN(F_MoveBounceSolid) { (void)result, (void)other, (void)argc; Motion_Bounce(self, args, false); }
GAME_BUILTIN(F_MoveBounceAll) { (void)result, (void)other, (void)argc; Motion_Bounce(self, args, true); }

GAME_BUILTIN(F_MoveWrap)
{
    (void)result, (void)other, (void)argc;
    CInstance* instance = Game_SelfInstance(self);
    if (!instance || !g_RunRoom)
        return;
    bool horizontal = ZyGetBool(args, 0), vertical = ZyGetBool(args, 1);
    float margin = Fl(args, 2);
    float width = float(g_RunRoom->m_width), height = float(g_RunRoom->m_height);
    // Room size plus the margin on both sides is one full lap. In a room 640 wide with margin 16,
    // x -20 becomes 652 and x 660 becomes -12. A position exactly on -margin or width + margin
    // stays, and each test shifts by one lap at most.
    if (horizontal) {
        float x = instance->i_x;
        if (x < -margin)
            x = x + width + 2 * margin;
        if (x > width + margin)
            x = x - width - 2 * margin;
        instance->SetPosition(x, instance->i_y);
    }
    if (vertical) {
        float y = instance->i_y;
        if (y < -margin)
            y = y + height + 2 * margin;
        if (y > height + margin)
            y = y - height - 2 * margin;
        // i_x is read again here, so the x wrapped just above is kept.
        instance->SetPosition(instance->i_x, y);
    }
}

GAME_BUILTIN(F_MotionSet)
{
    (void)result, (void)other, (void)argc;
    if (CInstance* instance = Game_SelfInstance(self)) {
        instance->SetDirection(Fl(args, 0));
        instance->SetSpeed(Fl(args, 1));
    }
}

GAME_BUILTIN(F_MotionAdd)
{
    (void)result, (void)other, (void)argc;
    if (CInstance* instance = Game_SelfInstance(self))
        instance->AddMotion(Fl(args, 0), Fl(args, 1));
}

GAME_BUILTIN(F_DistanceToPoint)
{
    (void)other, (void)argc;
    CInstance* instance = Game_SelfInstance(self);
    if (!instance)
        return;
    double x = Fl(args, 0), y = Fl(args, 1);
    instance->Compute_BoundingBox(false);
    const InstanceBox& b = instance->i_bbox;
    // Each axis counts only the part outside the box. For a box from 10 to 20, x 25 gives 5 and x
    // 15 gives 0, so a point inside or on the edge has distance 0.
    double dx = x < b.left ? x - b.left : x > b.right ? x - b.right : 0;
    double dy = y < b.top ? y - b.top : y > b.bottom ? y - b.bottom : 0;
    Game_SetReal(result, std::sqrt(dx * dx + dy * dy));
}

GAME_BUILTIN(F_DistanceToObject)
{
    (void)argc;
    CInstance* instance = Game_SelfInstance(self);
    if (!instance)
        return;
    int32_t target = ZyGetInt32(args, 0);
    instance->Compute_BoundingBox(false);
    // This is also the answer when no other live instance matches the target.
    float best = 1000000.0f;
    CInstanceIterator it;
    it.Init(target, instance, other, false);
    for (ZyObjectBase* object = it.Current(); object; it.Next(), object = it.Current()) {
        CInstance* found = CInstance_From(object);
        // The caller is skipped because its distance to itself would be 0 and would win.
        if (!found || found == instance || !CInstance_IsLive(found))
            continue;
        found->Compute_BoundingBox(false);
        const InstanceBox& a = instance->i_bbox;
        const InstanceBox& b = found->i_bbox;
        // A gap exists only where the boxes don't overlap on that axis. Its sign depends on the
        // side but vanishes in the square: gaps of 3 and -4 give distance 5.
        float gx = b.right < a.left ? float(b.right - a.left) : a.right < b.left ? float(b.left - a.right) : 0.0f;
        float gy = b.bottom < a.top ? float(b.bottom - a.top) : a.bottom < b.top ? float(b.top - a.bottom) : 0.0f;
        float distance = std::sqrt(gx * gx + gy * gy);
        if (distance < best)
            best = distance;
    }
    Game_SetReal(result, best);
}

GAME_BUILTIN(F_PathStart)
{
    (void)result, (void)other, (void)argc;
    CInstance* instance = Game_SelfInstance(self);
    if (!instance)
        return;
    int32_t path = ZyGetInt32(args, 0);
    float speed = Fl(args, 1);
    int32_t endAction = ZyGetInt32(args, 2);
    bool absolute = ZyGetBool(args, 3);
    // StartPath takes the opposite sense of the script's flag, hence the negation.
    instance->StartPath(path, !absolute, endAction, speed, 1, 0);
}

GAME_BUILTIN(F_PathEnd)
{
    (void)result, (void)other, (void)argc, (void)args;
    // Path index -1 with zero speed takes the place of the current path.
    if (CInstance* instance = Game_SelfInstance(self))
        instance->StartPath(-1, false, 0, 0, 1, 0);
}
