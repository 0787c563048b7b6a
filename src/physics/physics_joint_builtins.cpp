// Joint builtins: two instances resolved and checked, units converted at the script side, and the joint
// made, driven, read, changed or deleted through the room's world.
#include <cstdio>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "physics/physics_builtins.h"
#include "physics_world/physics_joint.h"
#include "physics/physics_builtin_support.h"
#include "physics_world/physics_world.h"
#include "room_record/room.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

namespace {

// Gives scripts the functions that create, drive, read, change and delete joints. The create
// functions set the result to -1, resolve arguments 0 and 1 to instances, require a body on both
// and a current world, and only then store what the world's create method returns. JointParties
// does this shared work for all of them but gear, which also needs two existing joints. Reading,
// changing and driving a joint start from JointOrError, which looks the number up, while deletion
// hands the number to the world. Failures are reported as runtime errors, and the function then
// returns without acting. PhysicsJoint_RegisterFunctions publishes the table of names.
constexpr const char* NO_JOINT = "A joint does not exist";


// -1 the caller, -2 the other instance, an id from 100000, else the first instance of that object.
CInstance* ResolveInstance(int32_t value, CInstance* self, CInstance* other)
{
    // Stays null for values that no branch takes, such as -3, and for an object number whose
    // object does not exist or has no instances, so all of them end in the same report below.
    CInstance* found = nullptr;
    // The order of the tests matters: the two negative keywords come first, then instance ids, and
    // what is left from 0 to 99999 is read as an object number. For example 100005 is looked up as
    // an instance, and 5 gives the first instance of object 5.
    if (value == -1)
        found = CInstance_From(static_cast<ZyObjectBase*>(self));
    else if (value == -2)
        found = CInstance_From(static_cast<ZyObjectBase*>(other));
    else if (value >= 100000)
        found = InstanceIdMap_Find(value);
    else if (value >= 0 && Object_Exists(value) && Object_Data(value)->m_instances.first)
        found = Object_Data(value)->m_instances.first->instance;
    if (!found) {
        char text[256];
        std::snprintf(text, sizeof text, "Unable to find instance: %d", value);
        RaiseErrorText(text);
    }
    // Null is returned after the report, so callers must test the pointer before using it.
    return found;
}

// The world with both bodies, or null after the report; the result stays -1.
CPhysicsWorld* JointParties(const char* name, RValue& result, CInstance* self, CInstance* other, RValue* args,
                            CPhysicsObject** a, CPhysicsObject** b)
{
    // Stored first so that the early returns below, and a caller that skips its create call on
    // null, leave -1 for the script.
    PhysicsBuiltin_SetReal(result, -1);
    CInstance* first = ResolveInstance(ZyGetInt32(args, 0), self, other);
    // The second instance is not looked up once the first has failed, so one call reports at most
    // one unresolved instance.
    if (!first)
        return nullptr;
    CInstance* second = ResolveInstance(ZyGetInt32(args, 1), self, other);
    if (!second)
        return nullptr;
    // Fetched before the body check because its absence decides which message that check raises.
    CPhysicsWorld* world = PhysicsBuiltin_World();
    *a = first->m_physicsObject;
    *b = second->m_physicsObject;
    // The object pointers are tested before their bodies are read. With no world, a lack of bodies
    // is blamed on the room, so NO_WORLD takes precedence over the message about the instance.
    if (!*a || !*b || !(*a)->body || !(*b)->body) {
        if (world)
            RaiseError("%s: An instance does not have an associated physics representation", name);
        else
            RaiseErrorText(NO_WORLD);
        return nullptr;
    }
    // Reached with two valid bodies; the null world is still returned, and it is the caller's sign
    // to stop.
    if (!world)
        RaiseErrorText(NO_WORLD);
    return world;
}

// Reads two neighbouring arguments, so Point(args, 4) takes arguments 4 and 5 and the next free
// index is 6.
b2Vec2 Point(RValue* args, int index)
{
    return b2Vec2(ZyGetFloat(args, index), ZyGetFloat(args, index + 1));
}

PHYSICS_BUILTIN(F_PhysicsJointDistanceCreate)
{
    (void)argc;
    // Left unset here: JointParties fills both before it can return a world, and they are read
    // only inside that branch. The other create functions rely on the same rule.
    CPhysicsObject *a, *b;
    if (CPhysicsWorld* w = JointParties("physics_joint_distance_create", result, self, other, args, &a, &b))
        PhysicsBuiltin_SetReal(result, w->CreateDistanceJoint(a, b, Point(args, 2), Point(args, 4), ZyGetBool(args, 6)));
}

PHYSICS_BUILTIN(F_PhysicsJointRopeCreate)
{
    (void)argc;
    CPhysicsObject *a, *b;
    if (CPhysicsWorld* w = JointParties("physics_rope_distance_create", result, self, other, args, &a, &b))
        PhysicsBuiltin_SetReal(result, w->CreateRopeJoint(a, b, Point(args, 2), Point(args, 4), ZyGetFloat(args, 6),
                                           ZyGetBool(args, 7)));
}

PHYSICS_BUILTIN(F_PhysicsJointRevoluteCreate)
{
    (void)argc;
    CPhysicsObject *a, *b;
    // Arguments 4 and 5 are angles in degrees and are converted here, so 90 reaches the world as
    // about 1.5708. The flag in argument 6 is passed after the numbers 7 and 8, so the call does
    // not follow the script's order.
    if (CPhysicsWorld* w = JointParties("physics_joint_revolute_create", result, self, other, args, &a, &b))
        PhysicsBuiltin_SetReal(result, w->CreateRevoluteJoint(a, b, Point(args, 2), ZyGetFloat(args, 4) * RADIANS_PER_DEGREE,
                                               ZyGetFloat(args, 5) * RADIANS_PER_DEGREE, ZyGetFloat(args, 7),
                                               ZyGetFloat(args, 8), ZyGetBool(args, 6), ZyGetBool(args, 9),
                                               ZyGetBool(args, 10)));
}

PHYSICS_BUILTIN(F_PhysicsJointPrismaticCreate)
{
    (void)argc;
    CPhysicsObject *a, *b;
    // As in the revolute form, the flag in argument 8 moves behind the numbers 9 and 10. None of
    // the numbers is an angle in need of conversion, so they go on unchanged.
    if (CPhysicsWorld* w = JointParties("physics_joint_prismatic_create", result, self, other, args, &a, &b))
        PhysicsBuiltin_SetReal(result, w->CreatePrismaticJoint(a, b, Point(args, 2), Point(args, 4), ZyGetFloat(args, 6),
                                                ZyGetFloat(args, 7), ZyGetFloat(args, 9), ZyGetFloat(args, 10),
                                                ZyGetBool(args, 8), ZyGetBool(args, 11), ZyGetBool(args, 12)));
}

PHYSICS_BUILTIN(F_PhysicsJointPulleyCreate)
{
    (void)argc;
    CPhysicsObject *a, *b;
    // Four points fill arguments 2 to 9, which leaves 10 for the number and 11 for the flag.
    if (CPhysicsWorld* w = JointParties("physics_joint_pulley_create", result, self, other, args, &a, &b))
        PhysicsBuiltin_SetReal(result, w->CreatePulleyJoint(a, b, Point(args, 2), Point(args, 4), Point(args, 6), Point(args, 8),
                                             ZyGetFloat(args, 10), ZyGetBool(args, 11)));
}

PHYSICS_BUILTIN(F_PhysicsJointWheelCreate)
{
    (void)argc;
    CPhysicsObject *a, *b;
    if (CPhysicsWorld* w = JointParties("physics_joint_wheel_create", result, self, other, args, &a, &b))
        PhysicsBuiltin_SetReal(result, w->CreateWheelJoint(a, b, Point(args, 2), Point(args, 4), ZyGetBool(args, 6),
                                            ZyGetFloat(args, 7), ZyGetFloat(args, 8), ZyGetFloat(args, 9),
                                            ZyGetFloat(args, 10), ZyGetBool(args, 11)));
}

PHYSICS_BUILTIN(F_PhysicsJointWeldCreate)
{
    (void)argc;
    CPhysicsObject *a, *b;
    if (CPhysicsWorld* w = JointParties("physics_joint_weld_create", result, self, other, args, &a, &b))
        PhysicsBuiltin_SetReal(result, w->CreateWeldJoint(a, b, Point(args, 2), ZyGetFloat(args, 4), ZyGetFloat(args, 5),
                                           ZyGetFloat(args, 6), ZyGetBool(args, 7)));
}

PHYSICS_BUILTIN(F_PhysicsJointFrictionCreate)
{
    (void)argc;
    CPhysicsObject *a, *b;
    if (CPhysicsWorld* w = JointParties("physics_joint_friction_create", result, self, other, args, &a, &b))
        PhysicsBuiltin_SetReal(result, w->CreateFrictionJoint(a, b, Point(args, 2), ZyGetFloat(args, 4), ZyGetFloat(args, 5),
                                               ZyGetBool(args, 6)));
}

// Does its own checks instead of calling JointParties, because the joint lookup sits between the
// body check and the final world check. With valid bodies, a joint that is not found is therefore
// reported as NO_JOINT even when there is no world.
PHYSICS_BUILTIN(F_PhysicsJointGearCreate)
{
    (void)argc;
    PhysicsBuiltin_SetReal(result, -1);
    CInstance* first = ResolveInstance(ZyGetInt32(args, 0), self, other);
    // The conditional keeps a failed first lookup from raising a second report, and the single
    // test of second then covers both failures.
    CInstance* second = first ? ResolveInstance(ZyGetInt32(args, 1), self, other) : nullptr;
    if (!second)
        return;
    CPhysicsWorld* world = PhysicsBuiltin_World();
    CPhysicsObject* a = first->m_physicsObject;
    CPhysicsObject* b = second->m_physicsObject;
    if (!a || !b || !a->body || !b->body) {
        if (world)
            RaiseErrorText("physics_joint_gear_create: An instance does not have an associated physics representation");
        else
            RaiseErrorText(NO_WORLD);
        return;
    }
    CPhysicsJoint* joint1 = Physics_FindJoint(ZyGetInt32(args, 2));
    CPhysicsJoint* joint2 = Physics_FindJoint(ZyGetInt32(args, 3));
    if (!joint1 || !joint2) {
        RaiseErrorText(NO_JOINT);
        return;
    }
    // Only the case of two bodies and two joints without a world gets here; the world pointer must
    // not be used before this test.
    if (!world) {
        RaiseErrorText(NO_WORLD);
        return;
    }
    PhysicsBuiltin_SetReal(result, world->CreateGearJoint(a, b, joint1, joint2, ZyGetFloat(args, 4)));
}

// Argument 0 is the joint number in every function that calls this. Null means the error has
// already been raised, so callers just do nothing.
CPhysicsJoint* JointOrError(RValue* args)
{
    CPhysicsJoint* joint = Physics_FindJoint(ZyGetInt32(args, 0));
    if (!joint)
        RaiseErrorText(NO_JOINT);
    return joint;
}

PHYSICS_BUILTIN(F_PhysicsJointEnableMotor)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsJoint* joint = JointOrError(args))
        joint->EnableMotor(ZyGetBool(args, 1));
}

// A missing joint leaves the result as the caller passed it.
PHYSICS_BUILTIN(F_PhysicsJointGetValue)
{
    (void)self, (void)other, (void)argc;
    if (CPhysicsJoint* joint = JointOrError(args))
        PhysicsBuiltin_SetReal(result, joint->GetValue(ZyGetInt32(args, 1)));
}

PHYSICS_BUILTIN(F_PhysicsJointSetValue)
{
    (void)result, (void)self, (void)other, (void)argc;
    // The value is read as a float and goes on without any unit conversion; the same holds for
    // what GetValue returns.
    if (CPhysicsJoint* joint = JointOrError(args))
        joint->SetValue(ZyGetInt32(args, 1), ZyGetFloat(args, 2));
}

PHYSICS_BUILTIN(F_PhysicsJointDelete)
{
    (void)result, (void)self, (void)other, (void)argc;
    CPhysicsWorld* world = PhysicsBuiltin_World();
    // Deletion goes through the world, so unlike the other functions that take a joint number it
    // needs a current world and reports its absence.
    if (!world) {
        RaiseErrorText(NO_WORLD);
        return;
    }
    world->DeleteJoint(ZyGetInt32(args, 0));
}

// One script function: the name scripts use, the function behind it and its argument count.
struct JointRow {
    const char* name;
    BuiltinFunction function;
    int argCount;
};

// Each count must reach the highest index its function reads. Distance reads two instances, two
// points of two arguments and a flag, 2 + 4 + 1 = 7, so its last index is 6. Change the count
// together with the function.
const JointRow JOINT_ROWS[] = {
    {"physics_joint_distance_create", F_PhysicsJointDistanceCreate, 7},
    {"physics_joint_rope_create", F_PhysicsJointRopeCreate, 8},
    {"physics_joint_revolute_create", F_PhysicsJointRevoluteCreate, 11},
    {"physics_joint_prismatic_create", F_PhysicsJointPrismaticCreate, 13},
    {"physics_joint_pulley_create", F_PhysicsJointPulleyCreate, 12},
    {"physics_joint_wheel_create", F_PhysicsJointWheelCreate, 12},
    {"physics_joint_gear_create", F_PhysicsJointGearCreate, 5},
    {"physics_joint_weld_create", F_PhysicsJointWeldCreate, 8},
    {"physics_joint_friction_create", F_PhysicsJointFrictionCreate, 7},
    {"physics_joint_enable_motor", F_PhysicsJointEnableMotor, 2},
    {"physics_joint_get_value", F_PhysicsJointGetValue, 2},
    {"physics_joint_set_value", F_PhysicsJointSetValue, 3},
    {"physics_joint_delete", F_PhysicsJointDelete, 1},
};

}  // namespace

void PhysicsJoint_RegisterFunctions()
{
    for (const JointRow& row : JOINT_ROWS)
        Code_Function_Add(row.name, row.function, row.argCount, false);
}
