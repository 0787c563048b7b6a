// Soft-body particle-group builtins: the pending group definition and its shape, making, joining and
// deleting groups, their flags, their figures and their particles' data, on the current room's world.
#include "physics/physics_builtins.h"
#include "physics/physics_particle_builtin_support.h"
#include "physics_world/physics_world.h"
#include "script/builtin_table.h"

namespace {

// Lets scripts build, change and query particle groups by forwarding their arguments to the world
// that ParticleBuiltin_World returns for the builtin's name. A null world turns the call into a
// no-op, and the builtins that return a value store -1 before asking for the world, so that is
// what the script then sees. Begin opens a definition, the shape and point builtins fill it in,
// and End turns it into a group; the pending definition lives in the world, not here. The
// remaining builtins take a group number as their first argument.
// PhysicsParticleGroup_RegisterFunctions publishes the functions through GROUP_ROWS.
PHYSICS_BUILTIN(F_PhysicsParticleGroupBegin)
{
    (void)result, (void)self, (void)other, (void)argc;
    // The script order differs from the method's order: arguments 0, 1, 8 and 11 go first as
    // integers, then 2 to 7, 9 and 10 as floats. Neighbouring parameters share a type, so a
    // swapped index would still compile and silently feed the wrong value. Argument 11 is read as
    // 64 bits, the others of the integers as 32.
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_group_begin"))
        world->BeginParticleGroup(ZyGetUint32(args, 0), ZyGetUint32(args, 1), ZyGetUint32(args, 8),
                                  ZyGetInt64(args, 11), ZyGetFloat(args, 2), ZyGetFloat(args, 3),
                                  ZyGetFloat(args, 4), ZyGetFloat(args, 5), ZyGetFloat(args, 6),
                                  ZyGetFloat(args, 7), ZyGetFloat(args, 9), ZyGetFloat(args, 10));
}

// The shape builtins read only their first arguments; the further registered ones are not read.
PHYSICS_BUILTIN(F_PhysicsParticleGroupCircle)
{
    (void)result, (void)self, (void)other, (void)argc;
    // The radius is passed on as the script gave it; any unit conversion is left to the world.
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_group_circle"))
        world->SetParticleGroupCircle(ZyGetFloat(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupBox)
{
    (void)result, (void)self, (void)other, (void)argc;
    // As with the circle, both sizes go to the world unconverted.
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_group_box"))
        world->SetParticleGroupBox(ZyGetFloat(args, 0), ZyGetFloat(args, 1));
}

// Carries no points itself; they follow one at a time through F_PhysicsParticleGroupAddPoint.
PHYSICS_BUILTIN(F_PhysicsParticleGroupPolygon)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_group_polygon"))
        world->SetParticleGroupPolygon();
}

// Passes one point per call, so a triangle takes three calls between begin and end.
PHYSICS_BUILTIN(F_PhysicsParticleGroupAddPoint)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_group_add_point"))
        world->AddParticleGroupPoint(ZyGetFloat(args, 0), ZyGetFloat(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupEnd)
{
    (void)self, (void)other, (void)argc, (void)args;
    // Set before the world is looked up, so that a script without a world reads -1 and not a
    // leftover value.
    PhysicsBuiltin_SetReal(result, -1);
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_group_end"))
        PhysicsBuiltin_SetReal(result, world->EndParticleGroup());
}

// Hands both group numbers on in script order and returns nothing, so a script gets no sign of
// whether the join took place.
PHYSICS_BUILTIN(F_PhysicsParticleGroupJoin)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_group_join"))
        world->JoinParticleGroups(ZyGetInt32(args, 0), ZyGetInt32(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupDelete)
{
    (void)result, (void)self, (void)other, (void)argc;
    // The group number is not checked here; the world has to deal with one that names no group.
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_group_delete"))
        world->DeleteParticleGroup(ZyGetInt32(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupCount)
{
    (void)self, (void)other, (void)argc;
    // Keeps "no world" (-1) apart from a count of 0.
    PhysicsBuiltin_SetReal(result, -1);
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_group_count"))
        PhysicsBuiltin_SetReal(result, world->GetParticleGroupCount(ZyGetInt32(args, 0)));
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupGetData)
{
    (void)self, (void)other, (void)argc;
    // The data goes out through the buffer, and nothing below changes this value, so the script
    // reads -1 whether or not records were written.
    PhysicsBuiltin_SetReal(result, -1);
    CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_group_get_data");
    if (!world)
        return;
    // The buffer is looked up only once a world is known, and a null buffer ends the call before
    // the group is touched.
    if (IBuffer* buffer = ParticleBuiltin_Buffer(args, 1))
        world->GetParticleGroupData(ZyGetInt32(args, 0), buffer, ZyGetUint32(args, 2));
}

PHYSICS_BUILTIN(F_PhysicsParticleSetGroupFlags)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_set_group_flags"))
        world->SetParticleGroupFlags(ZyGetInt32(args, 0), ZyGetUint32(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsParticleGetGroupFlags)
{
    (void)self, (void)other, (void)argc;
    // Flags are a bit set, so -1 here stands for no world and not for a combination of flags.
    PhysicsBuiltin_SetReal(result, -1);
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_get_group_flags"))
        PhysicsBuiltin_SetReal(result, world->GetParticleGroupFlags(ZyGetInt32(args, 0)));
}

using GroupGetter = float (CPhysicsWorld::*)(int32_t);

// The getter is a template argument, so each builtin gets its own copy with the method fixed at
// compile time and needs no lookup at run time. The name is only used to fetch the world.
template <GroupGetter Getter>
void GroupValue(const char* name, RValue& result, const RValue* args)
{
    PhysicsBuiltin_SetReal(result, -1);
    if (CPhysicsWorld* world = ParticleBuiltin_World(name))
        PhysicsBuiltin_SetReal(result, (world->*Getter)(ZyGetInt32(args, 0)));
}

// Wraps GroupValue in the common builtin signature. The getter is given without its class and has
// to be a non-const method taking an int32_t and returning float, or it will not match
// GroupGetter.
#define PARTICLE_GROUP_GETTER(function, name, getter)      \
    PHYSICS_BUILTIN(function)                              \
    {                                                      \
        (void)self, (void)other, (void)argc;               \
        GroupValue<&CPhysicsWorld::getter>(name, result, args); \
    }

// These builtins differ only in the name and the method; a new one needs a line here and a row in
// GROUP_ROWS.
PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupGetMass, "physics_particle_group_get_mass", GetParticleGroupMass)
PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupGetInertia, "physics_particle_group_get_inertia",
                      GetParticleGroupInertia)
PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupGetCentreX, "physics_particle_group_get_centre_x",
                      GetParticleGroupCentreX)
PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupGetCentreY, "physics_particle_group_get_centre_y",
                      GetParticleGroupCentreY)
PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupGetVelX, "physics_particle_group_get_vel_x", GetParticleGroupVelX)
PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupGetVelY, "physics_particle_group_get_vel_y", GetParticleGroupVelY)
PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupGetAngVel, "physics_particle_group_get_ang_vel",
                      GetParticleGroupAngularVelocity)
PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupGetX, "physics_particle_group_get_x", GetParticleGroupX)
PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupGetY, "physics_particle_group_get_y", GetParticleGroupY)
PARTICLE_GROUP_GETTER(F_PhysicsParticleGroupGetAngle, "physics_particle_group_get_angle", GetParticleGroupAngle)

struct GroupRow {
    // The name scripts call. The same text is passed to ParticleBuiltin_World inside the function,
    // so change both together.
    const char* name;
    BuiltinFunction function;
    // The count given at registration, which may exceed what the function reads: the box registers
    // 3 and reads 2.
    int argCount;
};

// The functions are local to this file, so one without a row here cannot be reached by a script.
const GroupRow GROUP_ROWS[] = {
    {"physics_particle_group_begin", F_PhysicsParticleGroupBegin, 12},
    {"physics_particle_group_circle", F_PhysicsParticleGroupCircle, 2},
    {"physics_particle_group_box", F_PhysicsParticleGroupBox, 3},
    {"physics_particle_group_polygon", F_PhysicsParticleGroupPolygon, 1},
    {"physics_particle_group_add_point", F_PhysicsParticleGroupAddPoint, 3},
    {"physics_particle_group_end", F_PhysicsParticleGroupEnd, 0},
    {"physics_particle_group_join", F_PhysicsParticleGroupJoin, 2},
    {"physics_particle_group_delete", F_PhysicsParticleGroupDelete, 1},
    {"physics_particle_group_count", F_PhysicsParticleGroupCount, 1},
    {"physics_particle_group_get_data", F_PhysicsParticleGroupGetData, 3},
    {"physics_particle_set_group_flags", F_PhysicsParticleSetGroupFlags, 2},
    {"physics_particle_get_group_flags", F_PhysicsParticleGetGroupFlags, 1},
    {"physics_particle_group_get_mass", F_PhysicsParticleGroupGetMass, 1},
    {"physics_particle_group_get_inertia", F_PhysicsParticleGroupGetInertia, 1},
    {"physics_particle_group_get_centre_x", F_PhysicsParticleGroupGetCentreX, 1},
    {"physics_particle_group_get_centre_y", F_PhysicsParticleGroupGetCentreY, 1},
    {"physics_particle_group_get_vel_x", F_PhysicsParticleGroupGetVelX, 1},
    {"physics_particle_group_get_vel_y", F_PhysicsParticleGroupGetVelY, 1},
    {"physics_particle_group_get_ang_vel", F_PhysicsParticleGroupGetAngVel, 1},
    {"physics_particle_group_get_x", F_PhysicsParticleGroupGetX, 1},
    {"physics_particle_group_get_y", F_PhysicsParticleGroupGetY, 1},
    {"physics_particle_group_get_angle", F_PhysicsParticleGroupGetAngle, 1},
};

}  // namespace

void PhysicsParticleGroup_RegisterFunctions()
{
    // The last argument is the same for every row, which is why GroupRow has no field for it.
    for (const GroupRow& row : GROUP_ROWS)
        Code_Function_Add(row.name, row.function, row.argCount, false);
}
