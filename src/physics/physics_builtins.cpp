// World, fixture and body builtins: argument checks, pixel and degree conversion, and the hand-over to
// the room's world, a fixture definition or the caller's body. Every failure goes through RaiseError.
#include "physics/physics_setup.h"

#include <cmath>

#include "core/builtin_record.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "instance/instance.h"
#include "instance/instance_iterator.h"
#include "instance/physics_binding.h"
#include "os/timing.h"
#include "physics/physics_builtin_support.h"
#include "physics/physics_builtins.h"
#include "physics/physics_debug.h"
#include "physics/physics_world_instances.h"
#include "physics_world/physics_world.h"
#include "room_record/room.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

namespace {

constexpr float PI_F = 3.1415927f;
constexpr const char* NO_ROOM = "No room is available to create a physics world for";
constexpr const char* NO_FIXTURE = "The physics fixture does not exist";
constexpr const char* NO_BIND_WORLD = "Cannot bind a fixture if no physics world exists for the current room";
constexpr const char* NO_BODY = "The instance does not have an associated physics representation";
constexpr const char* BAD_POINT =
    "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";


// The result can be null, so callers that dereference it test it first or rely on an earlier body
// check.
CInstance* SelfInstance(CInstance* self)
{
    return CInstance_From(static_cast<ZyObjectBase*>(self));
}

// The world, or null after the two-step report (no room, then no world).
CPhysicsWorld* WorldOrError()
{
    // The room has to be tested first because the next test reads through it. With no room only
    // the room message is raised.
    if (!g_RunRoom) {
        RaiseErrorText(NO_ROOM);
        return nullptr;
    }
    if (!g_RunRoom->m_physicsWorld)
        RaiseErrorText(NO_WORLD);
    // RaiseErrorText may come back while errors are being caught, so the null pointer is still
    // returned and callers must test it.
    return g_RunRoom->m_physicsWorld;
}

// PhysicsBuiltin_World gives null both for no room and for a room without a world, so both cases
// raise the one message passed in.
CPhysicsWorld* WorldOnlyOrError(const char* message = NO_WORLD)
{
    CPhysicsWorld* world = PhysicsBuiltin_World();
    if (!world)
        RaiseErrorText(message);
    return world;
}

// The id is read from argument 0, so each fixture builtin that uses this has to keep the fixture
// id as its first script argument.
CPhysicsFixture* FixtureOrError(RValue* args)
{
    CPhysicsFixture* f = Physics_FindFixture(ZyGetInt32(args, 0));
    if (!f)
        RaiseErrorText(NO_FIXTURE);
    return f;
}

// A caller that is not an instance and an instance without a body raise the same error. After a
// non-null return, SelfInstance(self) is known to be non-null too.
CPhysicsObject* BodyOrError(CInstance* self)
{
    CInstance* instance = SelfInstance(self);
    CPhysicsObject* object = instance ? instance->m_physicsObject : nullptr;
    if (!object)
        RaiseErrorText(NO_BODY);
    return object;
}

// Visits the live instances the target names (the caller standing for self and other as given).
template <typename F>
void ForEachTarget(int32_t target, CInstance* self, CInstance* other, F visit)
{
    CInstanceIterator it;
    it.Init(target, self, other, false);
    // The iterator moves on only after the visit has returned, so it still stands on the current
    // object while visit runs.
    for (ZyObjectBase* o = it.Current(); o; it.Next(), o = it.Current()) {
        CInstance* instance = CInstance_From(o);
        // Objects that do not convert to an instance, and instances no longer live, are passed
        // over without ending the walk.
        if (!instance || !CInstance_IsLive(instance))
            continue;
        // A visitor returns false to stop the walk, as the overlap test does at its first hit; the
        // bind and remove visitors return true to reach every target.
        if (!visit(instance))
            return;
    }
}

// --- World builtins ---

PHYSICS_BUILTIN(F_PhysicsWorldCreate)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (!g_RunRoom) {
        RaiseErrorText(NO_ROOM);
        return;
    }
    float scale = ZyGetFloat(args, 0);
    // Every read-back divides by the scale.
    if (!(scale > 0) || !std::isfinite(scale)) {
        // Writing the test as !(scale > 0) also refuses NaN, which scale <= 0 would let through.
        // Nothing in the room has changed at this point.
        RaiseErrorText("physics_world_create: the pixel to metre scale must be greater than 0");
        return;
    }
    double speed = GameData_NewFormat ? FrameTimer_GetFPS(&g_GameTimer) : g_RunRoom->m_speed;
    // Casting an out-of-range double to an int is undefined, so the range is tested first: 59.94
    // becomes 59, while NaN, infinity or 3e9 become 0.
    int32_t updateSpeed = std::isfinite(speed) && std::fabs(speed) < 2147483647.0 ? static_cast<int32_t>(speed) : 0;
    // A repeated call keeps the existing world and replaces only these two values, so the pointer
    // held by the room stays the same. Nothing here converts lengths that were already scaled with
    // the old value.
    if (CPhysicsWorld* world = g_RunRoom->m_physicsWorld) {
        world->m_scale = scale;
        world->m_updateSpeed = updateSpeed;
        return;
    }
    // The room holds the pointer from here on, and the other builtins find the world through it.
    g_RunRoom->m_physicsWorld = PhysicsWorld_Create(updateSpeed, scale);
}

// Both components are passed on unscaled, unlike the lengths given to the shape builtins.
PHYSICS_BUILTIN(F_PhysicsWorldGravity)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* world = WorldOrError())
        world->SetGravity(ZyGetFloat(args, 0), ZyGetFloat(args, 1));
}

// This replaces the speed that physics_world_create took from the timer or the room; a later
// create call overwrites it again.
PHYSICS_BUILTIN(F_PhysicsWorldUpdateSpeed)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* world = WorldOrError())
        world->m_updateSpeed = ZyGetInt32(args, 0);
}

PHYSICS_BUILTIN(F_PhysicsWorldUpdateIterations)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* world = WorldOrError())
        world->m_updateIterations = ZyGetInt32(args, 0);
}

// It passes its own message, which names the builtin, in place of the default. A missing room gets
// that same message.
PHYSICS_BUILTIN(F_PhysicsPauseEnable)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* world =
            WorldOnlyOrError("physics_pause_enable() The current room does not have a physics world representation"))
        world->m_paused = ZyGetBool(args, 0);
}

// The flags are in the script's bit order; PhysicsWorld_DrawDebug translates them for the library.
PHYSICS_BUILTIN(F_PhysicsWorldDrawDebug)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* world = WorldOnlyOrError())
        PhysicsWorld_DrawDebug(world, ZyGetUint32(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsDrawDebug)
{
    (void)result, (void)other, (void)argc, (void)args;
    // The world is needed here only for its scale, but a missing one is still an error. A caller
    // without a body just draws nothing, unlike in the body builtins below.
    CPhysicsWorld* world = WorldOnlyOrError();
    CInstance* instance = SelfInstance(self);
    // The inverse scale turns metres into pixels: a scale of 0.1 gives a factor of 10.
    if (world && instance && instance->m_physicsObject)
        PhysicsObject_DrawDebug(instance->m_physicsObject, 1.0f / world->m_scale);
}

// --- Fixture builtins ---

PHYSICS_BUILTIN(F_PhysicsFixtureCreate)
{
    (void)self, (void)other, (void)argc, (void)args;
    // This needs neither a room nor a world. The script gets only the id, and later calls look the
    // definition up again by it.
    PhysicsBuiltin_SetReal(result, Physics_CreateFixture()->id);
}

// The row passes only the fixture id, so the call can switch the flag on but not off.
PHYSICS_BUILTIN(F_PhysicsFixtureSetKinematic)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOrError(args))
        f->kinematic = true;
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetAwake)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOrError(args))
        f->awake = ZyGetBool(args, 1);
}

// The value goes into the definition as given; the world's scale is not applied, so no world has
// to exist yet.
PHYSICS_BUILTIN(F_PhysicsFixtureSetDensity)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOrError(args))
        f->def.density = ZyGetFloat(args, 1);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetRestitution)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOrError(args))
        f->def.restitution = ZyGetFloat(args, 1);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetFriction)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOrError(args)) {
        float friction = ZyGetFloat(args, 1);
        // A negative friction is stored as 0, so -0.5 becomes 0 and 0.5 stays.
        f->def.friction = friction < 0 ? 0 : friction;
    }
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetCollisionGroup)
{
    (void)result, (void)self, (void)other, (void)argc;
    // Only the low 16 bits are kept, then read as signed: 65535 becomes -1, 40000 becomes -25536
    // and 65536 becomes 0. The sign matters because in Box2D fixtures sharing a negative group
    // never collide, those sharing a positive one always do, and 0 means no group.
    if (CPhysicsFixture* f = FixtureOrError(args))
        f->def.filter.groupIndex = static_cast<int16_t>(static_cast<uint16_t>(ZyGetInt32(args, 1) & 0xFFFF));
}

// A Box2D sensor reports contacts but gives no collision response.
PHYSICS_BUILTIN(F_PhysicsFixtureSetSensor)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOrError(args))
        f->def.isSensor = ZyGetBool(args, 1);
}

// Damping sits beside def, not in it, because in Box2D it belongs to the body and a fixture
// definition has no field for it.
PHYSICS_BUILTIN(F_PhysicsFixtureSetLinearDamping)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOrError(args))
        f->linearDamping = ZyGetFloat(args, 1);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetAngularDamping)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOrError(args))
        f->angularDamping = ZyGetFloat(args, 1);
}

// The definition and the world's scale for a shape builtin, or null after the report.
CPhysicsFixture* ShapeTarget(RValue* args, float* scale)
{
    // The fixture is checked before the world, so a call that lacks both reports the fixture.
    CPhysicsFixture* f = FixtureOrError(args);
    if (!f)
        return nullptr;
    CPhysicsWorld* world = WorldOnlyOrError();
    if (!world)
        return nullptr;
    *scale = world->m_scale;
    // The scale is written only on this path. Callers leave their own variable unset, so they must
    // test the returned pointer before using it.
    return f;
}

// The radius comes in pixels and is stored in metres: 32 pixels at a scale of 0.1 become 3.2.
PHYSICS_BUILTIN(F_PhysicsFixtureSetCircleShape)
{
    (void)result, (void)self, (void)other, (void)argc;
    float s;
    if (CPhysicsFixture* f = ShapeTarget(args, &s))
        f->SetCircleShape(ZyGetFloat(args, 1) * s);
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetBoxShape)
{
    (void)result, (void)self, (void)other, (void)argc;
    float s;
    if (CPhysicsFixture* f = ShapeTarget(args, &s))
        f->SetBoxShape(ZyGetFloat(args, 1) * s, ZyGetFloat(args, 2) * s);
}

// Arguments 1 to 4 are two x, y pairs, and each coordinate is scaled on its own.
PHYSICS_BUILTIN(F_PhysicsFixtureSetEdgeShape)
{
    (void)result, (void)self, (void)other, (void)argc;
    float s;
    if (CPhysicsFixture* f = ShapeTarget(args, &s))
        f->SetEdgeShape(ZyGetFloat(args, 1) * s, ZyGetFloat(args, 2) * s, ZyGetFloat(args, 3) * s,
                        ZyGetFloat(args, 4) * s);
}

// No length is passed, so no world is needed here. The points come one at a time through
// physics_fixture_add_point, which scales them and does need a world.
PHYSICS_BUILTIN(F_PhysicsFixtureSetPolygonShape)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOrError(args))
        f->SetPolygonShape();
}

PHYSICS_BUILTIN(F_PhysicsFixtureSetChainShape)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOrError(args))
        f->SetChainShape(ZyGetBool(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsFixtureAddPoint)
{
    (void)result, (void)self, (void)other, (void)argc;
    float s;
    CPhysicsFixture* f = ShapeTarget(args, &s);
    if (!f)
        return;
    if (!f->AddPoint(ZyGetFloat(args, 1) * s, ZyGetFloat(args, 2) * s)) {
        // The definition's own reason was reported first; under catching the builtin returns at once.
        if (g_ErrorCatching && g_ErrorFlag)
            return;
        // Reached when errors are not being caught, or when AddPoint refused the point without
        // leaving the error flag set.
        RaiseErrorText(BAD_POINT);
    }
}

void Physics_FixtureBind(RValue& result, CInstance* self, int32_t id, int32_t target, float offsetX, float offsetY)
{
    // Set before any check, so a missing fixture, a missing world or a target that matches nothing
    // all leave -1.
    PhysicsBuiltin_SetReal(result, -1);
    CPhysicsFixture* f = Physics_FindFixture(id);
    if (!f) {
        RaiseErrorText(NO_FIXTURE);
        return;
    }
    CPhysicsWorld* world = WorldOnlyOrError(NO_BIND_WORLD);
    if (!world)
        return;
    int32_t last = -1;
    CInstance* caller = SelfInstance(self);
    // The caller is passed for both self and other, so a target naming other also resolves to the
    // caller here, unlike in the overlap and remove builtins.
    ForEachTarget(target, caller, caller, [&](CInstance* instance) {
        // Each bind overwrites the value, so with three targets the script gets what the third one
        // returned.
        last = Instance_BindFixture(world, f, instance, false, offsetX, offsetY);
        return true;
    });
    PhysicsBuiltin_SetReal(result, last);
}

PHYSICS_BUILTIN(F_PhysicsFixtureBind)
{
    (void)other, (void)argc;
    Physics_FixtureBind(result, self, ZyGetInt32(args, 0), ZyGetInt32(args, 1), 0, 0);
}

// The offsets are handed over as the script gave them, with no scaling here; the bind receives the
// world alongside them.
PHYSICS_BUILTIN(F_PhysicsFixtureBindExt)
{
    (void)other, (void)argc;
    Physics_FixtureBind(result, self, ZyGetInt32(args, 0), ZyGetInt32(args, 1), ZyGetFloat(args, 2),
                        ZyGetFloat(args, 3));
}

// The id goes straight on without FixtureOrError, so this function itself raises no error for an
// unknown fixture.
PHYSICS_BUILTIN(F_PhysicsFixtureDelete)
{
    (void)result, (void)self, (void)other, (void)argc;
    Physics_DeleteFixture(ZyGetInt32(args, 0));
}

// --- Body builtins ---

// The caller's body and the world's scale, or null after the report (body first, then the world).
CPhysicsObject* BodyAndWorld(CInstance* self, float* scale)
{
    CPhysicsObject* object = BodyOrError(self);
    if (!object)
        return nullptr;
    CPhysicsWorld* world = WorldOnlyOrError();
    if (!world)
        return nullptr;
    *scale = world->m_scale;
    // As in ShapeTarget, the scale is valid only when the returned pointer is not null.
    return object;
}

PHYSICS_BUILTIN(F_PhysicsMassProperties)
{
    (void)result, (void)other, (void)argc;
    float s;
    // The middle two arguments are lengths and are scaled to metres; the first and last pass
    // through unchanged.
    if (CPhysicsObject* o = BodyAndWorld(self, &s))
        o->SetMassData(ZyGetFloat(args, 0), ZyGetFloat(args, 1) * s, ZyGetFloat(args, 2) * s, ZyGetFloat(args, 3));
}

// The body method is a template argument, so the force and impulse rows share this code and each
// instance is still a plain function that fits the table.
template <void (CPhysicsObject::*Apply)(b2Vec2, b2Vec2)>
PHYSICS_BUILTIN(F_PhysicsApply)
{
    (void)result, (void)other, (void)argc;
    float s;
    // The first pair is a point in pixels and is scaled, the second is the vector and is not: at a
    // scale of 0.1, (100, 50) with (0, 20) becomes (10, 5) with (0, 20).
    if (CPhysicsObject* o = BodyAndWorld(self, &s))
        (o->*Apply)(b2Vec2(ZyGetFloat(args, 0) * s, ZyGetFloat(args, 1) * s),
                    b2Vec2(ZyGetFloat(args, 2), ZyGetFloat(args, 3)));
}

PHYSICS_BUILTIN(F_PhysicsApplyTorque)
{
    (void)result, (void)other, (void)argc;
    // Torque involves no length, so only the body is required and no world check is made.
    if (CPhysicsObject* o = BodyOrError(self))
        o->ApplyTorque(ZyGetFloat(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsApplyAngularImpulse)
{
    (void)result, (void)other, (void)argc;
    float s;
    // Going through BodyAndWorld means a missing world is reported here, which the torque builtin
    // does not do.
    if (CPhysicsObject* o = BodyAndWorld(self, &s))
        o->ApplyAngularImpulse(ZyGetFloat(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsTestOverlap)
{
    (void)argc;
    // The answer starts as 0, so every early return and a walk without a hit leave a number in the
    // result.
    PhysicsBuiltin_SetReal(result, 0);
    float s;
    CPhysicsObject* o = BodyAndWorld(self, &s);
    if (!o)
        return;
    CInstance* caller = SelfInstance(self);
    int32_t target = ZyGetInt32(args, 3);
    float x = ZyGetFloat(args, 0) * s, y = ZyGetFloat(args, 1) * s;
    // The script's degrees become radians: 90 gives about 1.5708.
    float angle = ZyGetFloat(args, 2) * PI_F / 180.0f;
    // This cannot be null, since BodyAndWorld has just found the same world.
    CPhysicsWorld* world = PhysicsBuiltin_World();
    auto test = [&](CInstance* instance) {
        if (!PhysicsWorld_TestOverlap(world, caller, instance, x, y, angle))
            return true;
        PhysicsBuiltin_SetReal(result, 1);
        return false;
    };
    // For -1 the caller is tested directly, without the iterator and its live check.
    if (target == -1) {
        test(caller);
        return;
    }
    ForEachTarget(target, caller, SelfInstance(other), test);
}

PHYSICS_BUILTIN(F_PhysicsRemoveFixture)
{
    (void)argc;
    // The -1 stays when there is no world, or when no visited target has a body.
    PhysicsBuiltin_SetReal(result, -1);
    if (!WorldOnlyOrError(NO_BIND_WORLD))
        return;
    int32_t id = ZyGetInt32(args, 1);
    // Every target is visited and the last one with a body decides the result: if the first
    // removes the fixture and the second returns false, the script gets 0.
    ForEachTarget(ZyGetInt32(args, 0), SelfInstance(self), SelfInstance(other), [&](CInstance* instance) {
        if (instance->m_physicsObject)
            PhysicsBuiltin_SetReal(result, instance->m_physicsObject->RemoveFixture(id) ? 1 : 0);
        return true;
    });
}

template <float (CPhysicsObject::*Get)(int32_t) const>
PHYSICS_BUILTIN(F_PhysicsGetFixtureValue)
{
    (void)other, (void)argc;
    // The -1 stays when the caller has no body. No world is needed, because the value is returned
    // unscaled.
    PhysicsBuiltin_SetReal(result, -1);
    if (CPhysicsObject* o = BodyOrError(self))
        PhysicsBuiltin_SetReal(result, (o->*Get)(ZyGetInt32(args, 0)));
}

// The fixture id is resolved by the caller's own body, not by Physics_FindFixture, and the result
// is 0 whether or not the call succeeds.
template <void (CPhysicsObject::*Set)(int32_t, float)>
PHYSICS_BUILTIN(F_PhysicsSetFixtureValue)
{
    (void)other, (void)argc;
    PhysicsBuiltin_SetReal(result, 0);
    // The value is passed on as given; the clamp in physics_fixture_set_friction is not applied
    // here.
    if (CPhysicsObject* o = BodyOrError(self))
        (o->*Set)(ZyGetInt32(args, 0), ZyGetFloat(args, 1));
}

struct PhysicsRow {
    const char* name;
    BuiltinFunction function;
    // The builtins ignore argc and read fixed positions, so this must cover the highest one read:
    // physics_fixture_bind_ext reads args[3] and therefore needs 4.
    int argCount;
};

// A builtin is visible to scripts only through its row, so a new function also needs an entry here
// with a matching count.
const PhysicsRow PHYSICS_ROWS[] = {
    {"physics_world_create", F_PhysicsWorldCreate, 1},
    {"physics_world_gravity", F_PhysicsWorldGravity, 2},
    {"physics_world_update_speed", F_PhysicsWorldUpdateSpeed, 1},
    {"physics_world_update_iterations", F_PhysicsWorldUpdateIterations, 1},
    {"physics_pause_enable", F_PhysicsPauseEnable, 1},
    {"physics_world_draw_debug", F_PhysicsWorldDrawDebug, 1},
    {"physics_draw_debug", F_PhysicsDrawDebug, 0},
    {"physics_fixture_create", F_PhysicsFixtureCreate, 0},
    {"physics_fixture_set_kinematic", F_PhysicsFixtureSetKinematic, 1},
    {"physics_fixture_set_awake", F_PhysicsFixtureSetAwake, 2},
    {"physics_fixture_set_density", F_PhysicsFixtureSetDensity, 2},
    {"physics_fixture_set_restitution", F_PhysicsFixtureSetRestitution, 2},
    {"physics_fixture_set_friction", F_PhysicsFixtureSetFriction, 2},
    {"physics_fixture_set_collision_group", F_PhysicsFixtureSetCollisionGroup, 2},
    {"physics_fixture_set_sensor", F_PhysicsFixtureSetSensor, 2},
    {"physics_fixture_set_linear_damping", F_PhysicsFixtureSetLinearDamping, 2},
    {"physics_fixture_set_angular_damping", F_PhysicsFixtureSetAngularDamping, 2},
    {"physics_fixture_set_circle_shape", F_PhysicsFixtureSetCircleShape, 2},
    {"physics_fixture_set_box_shape", F_PhysicsFixtureSetBoxShape, 3},
    {"physics_fixture_set_edge_shape", F_PhysicsFixtureSetEdgeShape, 5},
    {"physics_fixture_set_polygon_shape", F_PhysicsFixtureSetPolygonShape, 1},
    {"physics_fixture_set_chain_shape", F_PhysicsFixtureSetChainShape, 2},
    {"physics_fixture_add_point", F_PhysicsFixtureAddPoint, 3},
    {"physics_fixture_bind", F_PhysicsFixtureBind, 2},
    {"physics_fixture_bind_ext", F_PhysicsFixtureBindExt, 4},
    {"physics_fixture_delete", F_PhysicsFixtureDelete, 1},
    {"physics_mass_properties", F_PhysicsMassProperties, 4},
    {"physics_apply_force", F_PhysicsApply<&CPhysicsObject::ApplyForce>, 4},
    {"physics_apply_impulse", F_PhysicsApply<&CPhysicsObject::ApplyImpulse>, 4},
    {"physics_apply_local_force", F_PhysicsApply<&CPhysicsObject::ApplyLocalForce>, 4},
    {"physics_apply_local_impulse", F_PhysicsApply<&CPhysicsObject::ApplyLocalImpulse>, 4},
    {"physics_apply_torque", F_PhysicsApplyTorque, 1},
    {"physics_apply_angular_impulse", F_PhysicsApplyAngularImpulse, 1},
    {"physics_test_overlap", F_PhysicsTestOverlap, 4},
    {"physics_remove_fixture", F_PhysicsRemoveFixture, 2},
    {"physics_get_friction", F_PhysicsGetFixtureValue<&CPhysicsObject::GetFixtureFriction>, 1},
    {"physics_get_density", F_PhysicsGetFixtureValue<&CPhysicsObject::GetFixtureDensity>, 1},
    {"physics_get_restitution", F_PhysicsGetFixtureValue<&CPhysicsObject::GetFixtureRestitution>, 1},
    {"physics_set_friction", F_PhysicsSetFixtureValue<&CPhysicsObject::SetFixtureFriction>, 2},
    {"physics_set_density", F_PhysicsSetFixtureValue<&CPhysicsObject::SetFixtureDensity>, 2},
    {"physics_set_restitution", F_PhysicsSetFixtureValue<&CPhysicsObject::SetFixtureRestitution>, 2},
};

}  // namespace

void Physics_RegisterFunctions()
{
    for (const PhysicsRow& row : PHYSICS_ROWS)
        Code_Function_Add(row.name, row.function, row.argCount, false);
    // The joint and particle families keep their own registration and are added after the rows
    // above; the particle call brings in the particle-group builtins.
    PhysicsJoint_RegisterFunctions();
    PhysicsParticle_RegisterFunctions();
}
