// The phy_ builtin variables: an instance's Box2D body in the room's pixel units.
#include "physics/physics_setup.h"

#include <box2d/box2d.h>

#include <cmath>

#include "instance/instance.h"
#include "instance/object_table.h"
#include "os/timing.h"
#include "physics_world/physics_world.h"
#include "room_record/room.h"
#include "script/builtin_variable.h"
#include "script/runtime_error.h"

namespace {

// Reads and writes an instance's Box2D body as script variables. A getter follows the instance to
// its physics object and body, and gives undefined when a link it needs is missing. Setters obtain
// the physics object through Target, or through ScaledTarget when the value has to be converted
// with the room's scale. Box2D works in metres and radians, so lengths are divided by m_scale when
// read and multiplied when written, and angles appear in degrees. PhysicsBuiltin_ProvideVariables
// ties the functions to their names, with template arguments choosing axis and variant.
constexpr double RADIANS_TO_DEGREES = 180.0 / 3.14159265358979323846;

// CInstance_From may yield null, so callers test the result before using it.
CInstance* Self(CInstance* self)
{
    return CInstance_From(static_cast<ZyObjectBase*>(self));
}

// Null covers three cases alike: no instance, an instance without physics, and a physics object
// without a body. The getters turn each into undefined.
b2Body* BodyOf(CInstance* self)
{
    CInstance* instance = Self(self);
    return instance && instance->m_physicsObject ? instance->m_physicsObject->body : nullptr;
}

// Null both without a room and in a room that has no physics world.
CPhysicsWorld* World()
{
    return g_RunRoom ? g_RunRoom->m_physicsWorld : nullptr;
}

// Per-step divisor: the measured frame rate or the room speed; 0 when there is no room.
double StepDivisor()
{
    // Callers that divide have to test for 0 first, as GV_PhyVelocity does.
    if (!g_RunRoom)
        return 0;
    return g_PhysicsTimingByFPS ? FrameTimer_GetFPS(&g_GameTimer) : g_RunRoom->m_speed;
}

// The body for a setter that needs the room's scale: no room is a silent success (null body, true).
CPhysicsObject* ScaledTarget(CInstance* self, bool* result)
{
    *result = true;
    // A missing instance fails quietly: the setter returns false and no error is raised.
    CInstance* instance = Self(self);
    if (!instance) {
        *result = false;
        return nullptr;
    }
    // Tested before the errors below, so that setting a property outside a room raises nothing;
    // result is still true here.
    if (!g_RunRoom)
        return nullptr;
    *result = false;
    // Callers use World()->m_scale without a null test, so a non-null return has to guarantee that
    // the world exists.
    if (!g_RunRoom->m_physicsWorld) {
        RaiseErrorText("Can not set any physics properties as physics has not been in this room.");
        return nullptr;
    }
    if (!instance->m_physicsObject) {
        RaiseError("Can not set the physics property for object \"%s\", as physics have not been enabled for "
                   "this object.",
            Object_GetName(instance->i_objindex));
        return nullptr;
    }
    *result = true;
    // With a non-null return the caller ignores result; it only matters as the setter's return
    // value when the pointer is null.
    return instance->m_physicsObject;
}

// For setters that need no scale. It never looks at the room, so these setters work on the body
// even when there is no current world.
CPhysicsObject* Target(CInstance* self)
{
    CInstance* instance = Self(self);
    if (!instance)
        return nullptr;
    // The null pointer is still returned after the error, which makes the setter report false.
    if (!instance->m_physicsObject)
        RaiseError("Can not set the physics property for object \"%s\", as physics have not been enabled for "
                   "this object.",
            Object_GetName(instance->i_objindex));
    return instance->m_physicsObject;
}

// Script values are doubles while Box2D works in floats, so precision is lost here, once, for the
// setters.
float ToFloat(const RValue* value)
{
    return static_cast<float>(BuiltinValue_ToReal(value));
}

bool GV_PhyRotation(CInstance* self, int, RValue* out)
{
    b2Body* body = BodyOf(self);
    // The body's own sign is kept. CreateBody negates the image angle, so an instance made at
    // image angle 90 reads -90 here.
    return body ? BuiltinValue_Real(out, body->GetAngle() * RADIANS_TO_DEGREES) : BuiltinValue_Undefined(out);
}

bool SV_PhyRotation(CInstance* self, int, const RValue* value)
{
    CPhysicsObject* target = Target(self);
    if (!target)
        return false;
    // SetRotation takes degrees and converts them itself; converting here as well would apply the
    // factor twice.
    target->SetRotation(ToFloat(value));
    return true;
}

// Axis 0 is x, 1 is y.
template <int Axis>
bool GV_PhyPosition(CInstance* self, int, RValue* out)
{
    b2Body* body = BodyOf(self);
    CPhysicsWorld* world = World();
    if (!body || !world)
        return BuiltinValue_Undefined(out);
    b2Vec2 p = body->GetPosition();
    // With a scale of 0.1, a body at 5 metres reads as 50 pixels.
    return BuiltinValue_Real(out, (Axis == 0 ? p.x : p.y) / world->m_scale);
}

template <int Axis>
bool SV_PhyPosition(CInstance* self, int, const RValue* value)
{
    bool result;
    CPhysicsObject* target = ScaledTarget(self, &result);
    if (!target)
        return result;
    // Box2D sets both coordinates at once, so the other axis is read back and passed through
    // unchanged.
    b2Vec2 p = target->body->GetPosition();
    // The inverse of the getter: 50 pixels at a scale of 0.1 become 5 metres.
    float metres = ToFloat(value) * World()->m_scale;
    target->SetPosition(Axis == 0 ? metres : p.x, Axis == 0 ? p.y : metres);
    return true;
}

bool GV_PhyAngularVelocity(CInstance* self, int, RValue* out)
{
    b2Body* body = BodyOf(self);
    return body ? BuiltinValue_Real(out, body->GetAngularVelocity() * RADIANS_TO_DEGREES) : BuiltinValue_Undefined(out);
}

bool SV_PhyAngularVelocity(CInstance* self, int, const RValue* value)
{
    CPhysicsObject* target = Target(self);
    if (!target)
        return false;
    // The value is in degrees per second; the physics object converts it and leaves static bodies
    // without spin.
    target->SetAngularVelocity(ToFloat(value));
    return true;
}

// Velocity in pixels per second (PerStep false) or per step (true).
template <int Axis, bool PerStep>
bool GV_PhyVelocity(CInstance* self, int, RValue* out)
{
    b2Body* body = BodyOf(self);
    CPhysicsWorld* world = World();
    double divisor = PerStep ? StepDivisor() : 1;
    // A divisor of 0 means no room or a rate of 0, and the value is then undefined instead of a
    // division by zero.
    if (!body || !world || divisor == 0)
        return BuiltinValue_Undefined(out);
    b2Vec2 v = body->GetLinearVelocity();
    // At a scale of 0.1, 3 metres per second are 30 pixels per second, or 0.5 pixels per step at
    // 60 steps per second.
    return BuiltinValue_Real(out, (Axis == 0 ? v.x : v.y) / world->m_scale / divisor);
}

template <int Axis, bool PerStep>
bool SV_PhyVelocity(CInstance* self, int, const RValue* value)
{
    bool result;
    CPhysicsObject* target = ScaledTarget(self, &result);
    if (!target)
        return result;
    b2Vec2 v = target->body->GetLinearVelocity();
    // Reverses the getter's sum: 0.5 pixels per step x 0.1 x 60 gives 3 metres per second.
    float component = static_cast<float>(ToFloat(value) * World()->m_scale * (PerStep ? StepDivisor() : 1));
    target->SetLinearVelocity(Axis == 0 ? component : v.x, Axis == 0 ? v.y : component);
    return true;
}

bool GV_PhyAngularDamping(CInstance* self, int, RValue* out)
{
    b2Body* body = BodyOf(self);
    // Damping has no length in it, so it passes through without the scale.
    return body ? BuiltinValue_Real(out, body->GetAngularDamping()) : BuiltinValue_Undefined(out);
}

bool SV_PhyAngularDamping(CInstance* self, int, const RValue* value)
{
    CPhysicsObject* target = Target(self);
    if (!target)
        return false;
    // Goes straight to the body; the fixture definition copied into the physics object keeps the
    // value it was created with.
    target->body->SetAngularDamping(ToFloat(value));
    return true;
}

bool GV_PhyLinearDamping(CInstance* self, int, RValue* out)
{
    b2Body* body = BodyOf(self);
    return body ? BuiltinValue_Real(out, body->GetLinearDamping()) : BuiltinValue_Undefined(out);
}

bool SV_PhyLinearDamping(CInstance* self, int, const RValue* value)
{
    CPhysicsObject* target = Target(self);
    if (!target)
        return false;
    target->body->SetLinearDamping(ToFloat(value));
    return true;
}

bool GV_PhyBullet(CInstance* self, int, RValue* out)
{
    b2Body* body = BodyOf(self);
    return body ? BuiltinValue_Real(out, body->IsBullet() ? 1 : 0) : BuiltinValue_Undefined(out);
}

bool SV_PhyBullet(CInstance* self, int, const RValue* value)
{
    CPhysicsObject* target = Target(self);
    if (!target)
        return false;
    // A value counts as true only above 0.5, so 0.5 itself is false. The other on/off setters use
    // the same test.
    target->body->SetBullet(BuiltinValue_ToReal(value) > 0.5);
    return true;
}

bool GV_PhyFixedRotation(CInstance* self, int, RValue* out)
{
    b2Body* body = BodyOf(self);
    return body ? BuiltinValue_Real(out, body->IsFixedRotation() ? 1 : 0) : BuiltinValue_Undefined(out);
}

bool SV_PhyFixedRotation(CInstance* self, int, const RValue* value)
{
    CPhysicsObject* target = Target(self);
    if (!target)
        return false;
    // When the setting changes, Box2D also clears the angular velocity and recomputes the mass
    // data, so spin set earlier is lost.
    target->body->SetFixedRotation(BuiltinValue_ToReal(value) > 0.5);
    return true;
}

bool GV_PhyActive(CInstance* self, int, RValue* out)
{
    b2Body* body = BodyOf(self);
    return body ? BuiltinValue_Real(out, body->IsEnabled() ? 1 : 0) : BuiltinValue_Undefined(out);
}

bool SV_PhyActive(CInstance* self, int, const RValue* value)
{
    CPhysicsObject* target = Target(self);
    if (!target)
        return false;
    // Enabling or disabling adds or removes the body's collision proxies, which Box2D does not
    // allow while the world is stepping.
    target->body->SetEnabled(BuiltinValue_ToReal(value) > 0.5);
    return true;
}

bool GV_PhyMass(CInstance* self, int, RValue* out)
{
    b2Body* body = BodyOf(self);
    // Box2D reports 0 for static and kinematic bodies, whatever density their fixture has.
    return body ? BuiltinValue_Real(out, body->GetMass()) : BuiltinValue_Undefined(out);
}

// Box2D reports the inertia about the body origin: about the centre of mass plus mass x centre offset².
bool GV_PhyInertia(CInstance* self, int, RValue* out)
{
    b2Body* body = BodyOf(self);
    return body ? BuiltinValue_Real(out, body->GetInertia()) : BuiltinValue_Undefined(out);
}

template <int Axis>
bool GV_PhyCom(CInstance* self, int, RValue* out)
{
    b2Body* body = BodyOf(self);
    CPhysicsWorld* world = World();
    if (!body || !world)
        return BuiltinValue_Undefined(out);
    // The centre of mass differs from phy_position when the shape is not balanced around the
    // body's origin.
    b2Vec2 c = body->GetWorldCenter();
    return BuiltinValue_Real(out, (Axis == 0 ? c.x : c.y) / world->m_scale);
}

bool GV_PhySpeed(CInstance* self, int arrayIndex, RValue* out)
{
    // Built from the two per-step getters, so it follows their units: components 3 and 4 give 5
    // pixels per step.
    RValue x, y;
    GV_PhyVelocity<0, true>(self, arrayIndex, &x);
    GV_PhyVelocity<1, true>(self, arrayIndex, &y);
    // Both getters test the same body, world and divisor, so checking x is enough to cover y.
    if (x.kind != VALUE_REAL)
        return BuiltinValue_Undefined(out);
    return BuiltinValue_Real(out, std::sqrt(x.real * x.real + y.real * y.real));
}

template <b2BodyType Type>
bool GV_PhyType(CInstance* self, int, RValue* out)
{
    b2Body* body = BodyOf(self);
    // A static body reads 0 for both phy_dynamic and phy_kinematic, which is how a script can tell
    // it.
    return body ? BuiltinValue_Real(out, body->GetType() == Type ? 1 : 0) : BuiltinValue_Undefined(out);
}

bool GV_PhySleeping(CInstance* self, int, RValue* out)
{
    b2Body* body = BodyOf(self);
    return body ? BuiltinValue_Real(out, body->IsAwake() ? 0 : 1) : BuiltinValue_Undefined(out);
}

template <int Axis>
bool GV_PhyPositionPrevious(CInstance* self, int, RValue* out)
{
    CInstance* instance = Self(self);
    CPhysicsWorld* world = World();
    if (!instance || !instance->m_physicsObject || !world)
        return BuiltinValue_Undefined(out);
    // The previous position is kept on the physics object in metres, not in the Box2D body, hence
    // no use of BodyOf.
    const CPhysicsObject* o = instance->m_physicsObject;
    return BuiltinValue_Real(out, (Axis == 0 ? o->previousX : o->previousY) / world->m_scale);
}

bool GV_PhyCollisionPoints(CInstance* self, int, RValue* out)
{
    CPhysicsWorld* world = World();
    if (!world)
        return BuiltinValue_Undefined(out);
    // Undefined depends on the world alone; a null instance or one outside the recorded contact
    // gives 0.
    return BuiltinValue_Real(out, world->GetCollisionPointCount(Self(self)));
}

// Point (Normal false) or normal (true) component of contact number arrayIndex; out unchanged
// when there is none.
template <int Axis, bool Normal>
bool GV_PhyContact(CInstance* self, int arrayIndex, RValue* out)
{
    CPhysicsWorld* world = World();
    float x, y;
    if (!world)
        return BuiltinValue_Undefined(out);
    // x and y are written only when found is true, so they must not be read otherwise.
    bool found = Normal ? world->GetCollisionNormal(Self(self), arrayIndex, &x, &y)
                        : world->GetCollisionPoint(Self(self), arrayIndex, &x, &y);
    if (found)
        BuiltinValue_Real(out, Axis == 0 ? x : y);
    return true;
}

} // namespace

// Pairs each name with its getter and setter; the template arguments have to agree with the name,
// since the compiler cannot notice a swapped axis.
void PhysicsBuiltin_ProvideVariables()
{
    BuiltinVariable_Provide("phy_rotation", GV_PhyRotation, SV_PhyRotation);
    BuiltinVariable_Provide("phy_position_x", GV_PhyPosition<0>, SV_PhyPosition<0>);
    BuiltinVariable_Provide("phy_position_y", GV_PhyPosition<1>, SV_PhyPosition<1>);
    BuiltinVariable_Provide("phy_angular_velocity", GV_PhyAngularVelocity, SV_PhyAngularVelocity);
    BuiltinVariable_Provide("phy_linear_velocity_x", GV_PhyVelocity<0, false>, SV_PhyVelocity<0, false>);
    BuiltinVariable_Provide("phy_linear_velocity_y", GV_PhyVelocity<1, false>, SV_PhyVelocity<1, false>);
    // The same functions as phy_linear_velocity_x and _y, with PerStep on.
    BuiltinVariable_Provide("phy_speed_x", GV_PhyVelocity<0, true>, SV_PhyVelocity<0, true>);
    BuiltinVariable_Provide("phy_speed_y", GV_PhyVelocity<1, true>, SV_PhyVelocity<1, true>);
    BuiltinVariable_Provide("phy_angular_damping", GV_PhyAngularDamping, SV_PhyAngularDamping);
    BuiltinVariable_Provide("phy_linear_damping", GV_PhyLinearDamping, SV_PhyLinearDamping);
    BuiltinVariable_Provide("phy_bullet", GV_PhyBullet, SV_PhyBullet);
    BuiltinVariable_Provide("phy_fixed_rotation", GV_PhyFixedRotation, SV_PhyFixedRotation);
    BuiltinVariable_Provide("phy_active", GV_PhyActive, SV_PhyActive);
    // From here on no setter is given: these values are read from the body, the physics object or
    // the recorded contact.
    BuiltinVariable_Provide("phy_mass", GV_PhyMass, nullptr);
    BuiltinVariable_Provide("phy_inertia", GV_PhyInertia, nullptr);
    BuiltinVariable_Provide("phy_com_x", GV_PhyCom<0>, nullptr);
    BuiltinVariable_Provide("phy_com_y", GV_PhyCom<1>, nullptr);
    BuiltinVariable_Provide("phy_speed", GV_PhySpeed, nullptr);
    BuiltinVariable_Provide("phy_dynamic", GV_PhyType<b2_dynamicBody>, nullptr);
    BuiltinVariable_Provide("phy_kinematic", GV_PhyType<b2_kinematicBody>, nullptr);
    BuiltinVariable_Provide("phy_sleeping", GV_PhySleeping, nullptr);
    BuiltinVariable_Provide("phy_position_xprevious", GV_PhyPositionPrevious<0>, nullptr);
    BuiltinVariable_Provide("phy_position_yprevious", GV_PhyPositionPrevious<1>, nullptr);
    BuiltinVariable_Provide("phy_collision_points", GV_PhyCollisionPoints, nullptr);
    BuiltinVariable_Provide("phy_collision_x", GV_PhyContact<0, false>, nullptr);
    BuiltinVariable_Provide("phy_collision_y", GV_PhyContact<1, false>, nullptr);
    BuiltinVariable_Provide("phy_col_normal_x", GV_PhyContact<0, true>, nullptr);
    BuiltinVariable_Provide("phy_col_normal_y", GV_PhyContact<1, true>, nullptr);
}
