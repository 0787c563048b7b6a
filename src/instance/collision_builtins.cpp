// Place, position, collision and instance-query builtins over the query workers.
#include "instance/collision_builtins.h"

#include <cmath>

#include "core/builtin_record.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "data/ds_native.h"
#include "instance/collision_query.h"
#include "instance/instance_activation.h"
#include "instance/instance.h"
#include "instance/instance_iterator.h"
#include "format/game_header.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"
#include "instance/variable_access.h"

namespace {

// Turns a found instance into the script's answer, its id as a real, with COLLISION_NOONE for a
// miss. The forms that answer with a single instance end here, while the list forms answer with a
// count.
void CollisionBuiltin_ResultInstance(RValue& result, const CInstance* instance)
{
    BuiltinResult_Real(result, instance ? instance->i_id : COLLISION_NOONE);
}

// The caller as an instance; null after raising for anything else. Under error catching the query then
// answers as if there were no room.
CInstance* Caller_Instance(CInstance* self)
{
    if (self && self->m_objectKind == OBJECT_KIND_INSTANCE)
        return self;
    RaiseErrorText("current self is not an instance");
    return nullptr;
}

// -1 and -2 as the caller's and the other instance's id (noone without one).
int32_t Target_Resolved(CInstance* self, CInstance* other, int32_t target)
{
    // Object indices, instance ids and the other special targets pass through as they are; only
    // these two depend on who is calling.
    if (target != TARGET_SELF && target != TARGET_OTHER)
        return target;
    CInstance* instance = CInstance_From(target == TARGET_SELF ? self : other);
    return instance ? instance->i_id : COLLISION_NOONE;
}

using SingleQuery = CInstance* (*)(CInstance*, int32_t, bool, bool, CollisionFound*, float, float, float, float);

// The four-coordinate collision builtins: args x1, y1, x2, y2, target, precise, notme [, list, ordered].
void CollisionBuiltin_Shape(RValue& result, CInstance* self, RValue* args, SingleQuery query, bool list, bool fromFirstPoint)
{
    float x1 = ZyGetFloat(args, 0), y1 = ZyGetFloat(args, 1), x2 = ZyGetFloat(args, 2), y2 = ZyGetFloat(args, 3);
    int32_t target = ZyGetInt32(args, 4);
    bool precise = ZyGetBool(args, 5), notme = ZyGetBool(args, 6);
    CInstance* caller = CInstance_From(self);
    // A null found pointer asks the query for one instance; the list forms below pass a
    // CollisionFound for it to fill instead.
    if (!list) {
        CollisionBuiltin_ResultInstance(result, query(caller, target, precise, notme, nullptr, x1, y1, x2, y2));
        return;
    }
    // The list is looked up before the query runs, so with no list there is no search, and result
    // is left as it came in.
    CDS_List* destination = DsList_GetOrError(ZyGetInt32(args, 7));
    if (!destination)
        return;
    CollisionFound found{};
    query(caller, target, precise, notme, &found, x1, y1, x2, y2);
    // The point that ordering is measured from: the start of a line, or the middle of the box for
    // the other shapes. A rectangle from 0, 0 to 10, 20 is ordered around 5, 10.
    float rx = fromFirstPoint ? x1 : (x1 + x2) / 2, ry = fromFirstPoint ? y1 : (y1 + y2) / 2;
    Collision_SortIntoList(&found, destination, ZyGetBool(args, 8), rx, ry);
    // The count is read before CollisionFound_Free, which releases what the query gathered.
    BuiltinResult_Real(result, found.count);
    CollisionFound_Free(&found);
}

// Point and circle forms: args x, y [, r], target, precise, notme [, list, ordered].
void Centred_Builtin(RValue& result, CInstance* self, RValue* args, bool circle, bool list)
{
    float x = ZyGetFloat(args, 0), y = ZyGetFloat(args, 1);
    // The radius pushes the later arguments along by one. The target is argument 2 for a point and
    // 3 for a circle, the list 5 or 6 and the ordered flag 6 or 7.
    int32_t at = circle ? 3 : 2;
    float r = circle ? ZyGetFloat(args, 2) : 0;
    int32_t target = ZyGetInt32(args, at);
    bool precise = ZyGetBool(args, at + 1), notme = ZyGetBool(args, at + 2);
    CInstance* caller = CInstance_From(self);
    auto ask = [&](CollisionFound* found) {
        // A circle is asked for as the ellipse in its bounding square: centre 50, 50 and radius 10
        // give the corners 40, 40 and 60, 60.
        return circle ? Collision_Ellipse(caller, target, precise, notme, found, x - r, y - r, x + r, y + r)
                      : Collision_Point(caller, target, precise, notme, found, x, y);
    };
    if (!list) {
        CollisionBuiltin_ResultInstance(result, ask(nullptr));
        return;
    }
    CDS_List* destination = DsList_GetOrError(ZyGetInt32(args, at + 3));
    if (!destination)
        return;
    CollisionFound found{};
    ask(&found);
    // Ordering is measured from the point or the circle's centre, with no midpoint to work out.
    Collision_SortIntoList(&found, destination, ZyGetBool(args, at + 4), x, y);
    BuiltinResult_Real(result, found.count);
    CollisionFound_Free(&found);
}

}  // namespace

// The two flags passed by this and the next three builtins are circle, then list.
void F_CollisionPoint(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Centred_Builtin(result, self, args, false, false);
}
void F_CollisionPointList(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Centred_Builtin(result, self, args, false, true);
}
void F_CollisionCircle(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Centred_Builtin(result, self, args, true, false);
}
void F_CollisionCircleList(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Centred_Builtin(result, self, args, true, true);
}
// The rectangle, ellipse and line builtins differ only in the query they pass and in two flags:
// list, then whether ordering starts from the first point.
void F_CollisionRectangle(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CollisionBuiltin_Shape(result, self, args, Collision_Rectangle, false, false);
}
void F_CollisionRectangleList(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CollisionBuiltin_Shape(result, self, args, Collision_Rectangle, true, false);
}
void F_CollisionEllipse(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CollisionBuiltin_Shape(result, self, args, Collision_Ellipse, false, false);
}
void F_CollisionEllipseList(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CollisionBuiltin_Shape(result, self, args, Collision_Ellipse, true, false);
}
// A line has a direction, so its list form orders hits from x1, y1 instead of from the middle.
void F_CollisionLine(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CollisionBuiltin_Shape(result, self, args, Collision_Line, false, true);
}
void F_CollisionLineList(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CollisionBuiltin_Shape(result, self, args, Collision_Line, true, true);
}

void F_PlaceFree(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    float x = ZyGetFloat(args, 0), y = ZyGetFloat(args, 1);
    // When catching lets the raised error return, the caller is null and still goes on to the
    // query, so the builtin sets a result either way.
    CInstance* caller = Caller_Instance(self);
    BuiltinResult_Real(result, Collision_PlaceFree(caller, x, y) ? 1 : 0);
}

void F_PlaceEmpty(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    float x = ZyGetFloat(args, 0), y = ZyGetFloat(args, 1);
    // The target is optional, so argc is checked before the third argument is read; a call with
    // two arguments tests against everything.
    int32_t target = argc >= 3 ? ZyGetInt32(args, 2) : COLLISION_TARGET_ALL;
    CInstance* caller = Caller_Instance(self);
    BuiltinResult_Real(result, Collision_PlaceEmpty(caller, target, x, y) ? 1 : 0);
}

void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    float x = ZyGetFloat(args, 0), y = ZyGetFloat(args, 1);
    int32_t target = Target_Resolved(self, other, ZyGetInt32(args, 2));
    // Covers a target of noone as well as self or other with no instance behind it. This comes
    // before the caller check, so such a call answers 0 without raising.
    if (target == COLLISION_NOONE) {
        BuiltinResult_Real(result, 0);
        return;
    }
    CInstance* caller = Caller_Instance(self);
    BuiltinResult_Real(result, Collision_PlaceMeeting(caller, target, x, y) ? 1 : 0);
}

void F_PositionEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    float x = ZyGetFloat(args, 0), y = ZyGetFloat(args, 1);
    // The answer is inverted: the position is empty when nothing at all meets it.
    BuiltinResult_Real(result, Run_PositionMeeting(COLLISION_TARGET_ALL, x, y) ? 0 : 1);
}

void F_PositionMeetingBuiltin(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    float x = ZyGetFloat(args, 0), y = ZyGetFloat(args, 1);
    // Read from the arguments again instead of from the floats, since a float cannot hold every
    // integer above 2^24: 16777217 would become 16777216.
    int32_t ix = ZyGetInt32(args, 0), iy = ZyGetInt32(args, 1);
    int32_t target = Target_Resolved(self, other, ZyGetInt32(args, 2));
    // A bool value carries its truth as a real payload, as every reader of it expects.
    result.v64 = 0;
    result.real = Collision_PositionMeeting(target, x, y, ix, iy) ? 1.0 : 0.0;
    result.kind = VALUE_BOOL;
}

// Position and place forms: args x, y, target [, list, ordered].
static void Probe_Builtin(RValue& result, CInstance* self, RValue* args, bool place, bool list)
{
    float x = ZyGetFloat(args, 0), y = ZyGetFloat(args, 1);
    int32_t target = ZyGetInt32(args, 2);
    // Only the place forms test with the caller's own shape and need an instance; the position
    // forms ask about a bare point and pass no caller.
    CInstance* caller = place ? Caller_Instance(self) : nullptr;
    auto ask = [&](CollisionFound* found) {
        return place ? Collision_InstancePlace(caller, target, found, x, y)
                     : Collision_InstancePosition(target, found, x, y);
    };
    if (!list) {
        CollisionBuiltin_ResultInstance(result, ask(nullptr));
        return;
    }
    // As in the shape builtins, a missing list ends the call before any query is made.
    CDS_List* destination = DsList_GetOrError(ZyGetInt32(args, 3));
    if (!destination)
        return;
    CollisionFound found{};
    ask(&found);
    // Ordering is measured from the position being probed, not from where the caller stands.
    Collision_SortIntoList(&found, destination, ZyGetBool(args, 4), x, y);
    BuiltinResult_Real(result, found.count);
    CollisionFound_Free(&found);
}

// The flags of this and the next three builtins are place, then list.
void F_InstancePosition(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Probe_Builtin(result, self, args, false, false);
}
void F_InstancePositionList(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Probe_Builtin(result, self, args, false, true);
}
void F_InstancePlace(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Probe_Builtin(result, self, args, true, false);
}
void F_InstancePlaceList(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    Probe_Builtin(result, self, args, true, true);
}

void F_InstanceNearest(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Scripts give x, y and then the target, while the worker takes the target first.
    CollisionBuiltin_ResultInstance(result, Collision_InstanceNearest(ZyGetInt32(args, 2), ZyGetFloat(args, 0), ZyGetFloat(args, 1)));
}

void F_InstanceFurthest(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CollisionBuiltin_ResultInstance(result,
                    Collision_InstanceFurthest(ZyGetInt32(args, 2), ZyGetFloat(args, 0), ZyGetFloat(args, 1)));
}

void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    int32_t target = ZyGetInt32(args, 0), n = ZyGetInt32(args, 1);
    CInstance* found = nullptr;
    // A negative n skips the walk and answers as a miss.
    if (n >= 0) {
        CInstanceIterator it;
        it.Init(target, self, other, false);
        int32_t count = 0;
        for (ZyObjectBase* object = it.Current(); object; it.Next(), object = it.Current()) {
            auto* instance = static_cast<CInstance*>(object);
            // Entries that are not live instances are passed over without counting, so n numbers
            // the live ones from 0. The cast pointer is used only once the kind has been checked.
            if (object->m_objectKind != OBJECT_KIND_INSTANCE || !CInstance_IsLive(instance))
                continue;
            // Compares before counting: n = 2 passes over two live instances and stops at the
            // third. With fewer than three, found stays null.
            if (count++ == n) {
                found = instance;
                break;
            }
        }
    }
    // With the header's instance-reference option the instance itself, a struct value holding none on a miss.
    if (g_GameHeader.infoFlags & HEADER_FLAG_SCRIPT_OBJECTS) {
        result.obj = found;
        result.flags = 0;
        result.kind = VALUE_OBJECT;
        return;
    }
    CollisionBuiltin_ResultInstance(result, found);
}

void F_InstanceExistsBuiltin(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    // Calls the native overload that takes the target directly, so scripts and native code share
    // one test.
    BuiltinResult_Real(result, F_InstanceExists(self, other, ZyGetInt32(args, 0)) ? 1 : 0);
}

void F_InstanceNumberBuiltin(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    BuiltinResult_Real(result, F_InstanceNumber(self, other, ZyGetInt32(args, 0)));
}

// Walks the same iterator as F_InstanceFind but stops at the first live instance, so a target
// whose instances are all dead counts as not existing.
bool F_InstanceExists(CInstance* self, CInstance* other, int32_t target)
{
    CInstanceIterator it;
    it.Init(target, self, other, false);
    for (ZyObjectBase* object = it.Current(); object; it.Next(), object = it.Current())
        if (object->m_objectKind == OBJECT_KIND_INSTANCE && CInstance_IsLive(static_cast<CInstance*>(object)))
            return true;
    return false;
}

int32_t F_InstanceNumber(CInstance* self, CInstance* other, int32_t target)
{
    // Self and other name one instance at most, so the answer is 1 or 0 by whether it is live. The
    // worker takes no self or other, so these two have to be settled here.
    if (target == TARGET_SELF || target == TARGET_OTHER) {
        CInstance* instance = CInstance_From(target == TARGET_SELF ? self : other);
        return instance && CInstance_IsLive(instance) ? 1 : 0;
    }
    return Collision_InstanceNumber(target);
}

// The native counterpart of the script builtin, for callers that hold plain floats instead of
// script arguments. The worker wants integer coordinates too, so they are derived from the floats
// here; self and other serve only to resolve the target.
bool F_PositionMeeting(CInstance* self, CInstance* other, int32_t target, float x, float y)
{
    int32_t ix = std::isnan(x) ? 0 : int32_t(std::fmax(std::fmin(std::trunc(x), 2147483647.0f), -2147483648.0f));
    int32_t iy = std::isnan(y) ? 0 : int32_t(std::fmax(std::fmin(std::trunc(y), 2147483647.0f), -2147483648.0f));
    return Collision_PositionMeeting(Target_Resolved(self, other, target), x, y, ix, iy);
}
