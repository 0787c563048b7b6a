// Soft-body particle builtins: single particles, region deletes, their flags, their data read into byte
// buffers, drawing and the particle system's settings, on the current room's world.
#include <cmath>

#include "data/ds_containers.h"
#include "data/ds_native.h"
#include "physics/physics_builtins.h"
#include "physics/physics_particle_builtin_support.h"
#include "physics/physics_particle_draw.h"
#include "physics_world/physics_world.h"
#include "script/builtin_table.h"

namespace {

// Gives scripts the soft-body particles of the current room. Each function first asks
// ParticleBuiltin_World for the world, which raises the error itself when there is none, so the
// function only has to skip its work. Functions that return a value store -1 before that check and
// replace it on success, except the two data readers, whose output goes into a buffer. Single
// particles, regions and data are handled by methods of the world, drawing by the particle draw
// functions, and the settings are read and written directly in the world's m_particles.
// PhysicsParticle_RegisterFunctions publishes all of it, the group functions included.
PHYSICS_BUILTIN(F_PhysicsParticleCreate)
{
    (void)self, (void)other, (void)argc;
    PhysicsBuiltin_SetReal(result, -1);
    // The world method takes its parameters in another order than the script: the whole numbers 0,
    // 5 and 7 come first, then the floats 1 to 4 and 6. Argument 7 is read as 64 bits so that
    // large values keep all their digits.
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_create"))
        PhysicsBuiltin_SetReal(result, world->CreateParticle(ZyGetUint32(args, 0), ZyGetUint32(args, 5),
                                                             ZyGetInt64(args, 7), ZyGetFloat(args, 1),
                                                             ZyGetFloat(args, 2), ZyGetFloat(args, 3),
                                                             ZyGetFloat(args, 4), ZyGetFloat(args, 6)));
}

PHYSICS_BUILTIN(F_PhysicsParticleDelete)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_delete"))
        world->DeleteParticle(ZyGetInt32(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsParticleDeleteRegionCircle)
{
    (void)result, (void)self, (void)other, (void)argc;
    // The position and size go on as the script gave them, with no use of m_scale here, so any
    // conversion belongs to the world method. The box form below does the same.
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_delete_region_circle"))
        world->DeleteParticlesInCircle(ZyGetFloat(args, 0), ZyGetFloat(args, 1), ZyGetFloat(args, 2));
}

PHYSICS_BUILTIN(F_PhysicsParticleDeleteRegionBox)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_delete_region_box"))
        world->DeleteParticlesInBox(ZyGetFloat(args, 0), ZyGetFloat(args, 1), ZyGetFloat(args, 2),
                                    ZyGetFloat(args, 3));
}

// The list holds x, y pairs (an odd last item is left out); the world uses the first 8 points.
PHYSICS_BUILTIN(F_PhysicsParticleDeleteRegionPoly)
{
    (void)result, (void)self, (void)other, (void)argc;
    // Checked before the list is looked up, so without a world the list argument is never
    // examined.
    CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_delete_region_poly");
    if (!world)
        return;
    CDS_List* list = DsList_GetOrError(ZyGetInt32(args, 0));
    // An empty list ends the call without an error of its own.
    if (!list || list->Size() < 1)
        return;
    // Integer division drops an unpaired last item: 5 items give 2 points, and only items 0 to 3
    // are read.
    int32_t points = list->Size() / 2;
    // The cap must come before the copy, as xy has room for just this many points. A list of 20
    // items gives 10 points, which is cut to 8, so 16 floats are copied.
    if (points > PHYSICS_POLYGON_MAX_POINTS)
        points = PHYSICS_POLYGON_MAX_POINTS;
    float xy[2 * PHYSICS_POLYGON_MAX_POINTS];
    // Items are read one by one as x0, y0, x1, y1 and so on; index 0 is used because each item is
    // a single value and not an argument array.
    for (int32_t i = 0; i < 2 * points; ++i)
        xy[i] = ZyGetFloat(list->GetItem(i), 0);
    world->DeleteParticlesInPolygon(xy, points);
}

PHYSICS_BUILTIN(F_PhysicsParticleSetFlags)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_set_flags"))
        world->SetParticleFlags(ZyGetInt32(args, 0), ZyGetUint32(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsParticleSetCategoryFlags)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_set_category_flags"))
        world->SetParticleCategoryFlags(ZyGetInt32(args, 0), ZyGetUint32(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsParticleCount)
{
    (void)self, (void)other, (void)argc, (void)args;
    PhysicsBuiltin_SetReal(result, -1);
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_count"))
        PhysicsBuiltin_SetReal(result, world->m_particles.count);
}

PHYSICS_BUILTIN(F_PhysicsParticleGetData)
{
    (void)self, (void)other, (void)argc;
    // The result is -1 on success as well, since the particle data goes into the buffer and not
    // into the return value.
    PhysicsBuiltin_SetReal(result, -1);
    CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_data");
    if (!world)
        return;
    // The buffer is looked up only once the world is known, and an invalid index has already been
    // reported when this is null.
    if (IBuffer* buffer = ParticleBuiltin_Buffer(args, 0))
        world->GetParticleData(buffer, ZyGetUint32(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsParticleGetDataParticle)
{
    (void)self, (void)other, (void)argc;
    PhysicsBuiltin_SetReal(result, -1);
    CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_get_data_particle");
    if (!world)
        return;
    // Here the particle number comes first, so the buffer is argument 1 and the flags are argument
    // 2, each one place later than in the form for all particles.
    if (IBuffer* buffer = ParticleBuiltin_Buffer(args, 1))
        world->GetParticleDataParticle(ZyGetInt32(args, 0), buffer, ZyGetUint32(args, 2));
}

PHYSICS_BUILTIN(F_PhysicsParticleDraw)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particles_draw"))
        PhysicsWorld_DrawParticles(world, ZyGetUint32(args, 0), ZyGetInt32(args, 1), ZyGetInt32(args, 2),
                                   ZyGetInt32(args, 3));
}

PHYSICS_BUILTIN(F_PhysicsParticleDrawExt)
{
    (void)result, (void)self, (void)other, (void)argc;
    // Argument 6 is an angle in degrees and is turned into radians here, so 90 becomes about
    // 1.5708. Argument 8 is the alpha as a fraction, which the draw function turns into a byte.
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particles_draw"))
        PhysicsWorld_DrawParticlesExt(world, ZyGetUint32(args, 0), ZyGetInt32(args, 1), ZyGetInt32(args, 2),
                                      ZyGetInt32(args, 3), ZyGetFloat(args, 4), ZyGetFloat(args, 5),
                                      ZyGetFloat(args, 6) * 3.1415927f / 180.0f, ZyGetUint32(args, 7),
                                      ZyGetFloat(args, 8));
}

// The settings: getters give the value (radius in pixels), setters store it.
PHYSICS_BUILTIN(F_PhysicsParticleGetMaxCount)
{
    (void)self, (void)other, (void)argc, (void)args;
    PhysicsBuiltin_SetReal(result, -1);
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_max_count"))
        PhysicsBuiltin_SetReal(result, world->m_particles.maxCount);
}

PHYSICS_BUILTIN(F_PhysicsParticleSetMaxCount)
{
    (void)result, (void)self, (void)other, (void)argc;
    // Below 0 means no limit, as 0 does; a maximum below the count keeps the particles.
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_set_max_count")) {
        int32_t count = ZyGetInt32(args, 0);
        // Stores 0 for anything not above it, so -5 and 0 have the same effect and code reading
        // maxCount never meets a negative number.
        world->m_particles.maxCount = count > 0 ? count : 0;
    }
}

PHYSICS_BUILTIN(F_PhysicsParticleGetRadius)
{
    (void)self, (void)other, (void)argc, (void)args;
    PhysicsBuiltin_SetReal(result, -1);
    // The radius is kept in world units, so dividing by m_scale undoes the setter's
    // multiplication. With a scale of 0.1, setting 20 stores 2 and reading gives 20 again. This
    // conversion is why radius does not use GetSetting.
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_radius"))
        PhysicsBuiltin_SetReal(result, world->m_particles.radius / world->m_scale);
}

PHYSICS_BUILTIN(F_PhysicsParticleSetRadius)
{
    (void)result, (void)self, (void)other, (void)argc;
    // A radius of 0 or below, or not finite, would give a fill spacing that never advances: kept out.
    if (CPhysicsWorld* world = ParticleBuiltin_World("physics_particle_set_radius")) {
        // Converted before the test, so the check covers the value that would really be stored,
        // including one that the scale pushes to infinity or down to 0.
        float radius = ZyGetFloat(args, 0) * world->m_scale;
        // A rejected value leaves the previous radius in place and raises no error. NaN and
        // infinity fail the first test, zero and negatives the second.
        if (std::isfinite(radius) && radius > 0)
            world->m_particles.radius = radius;
    }
}

// The field is a template argument, so each setting gets its own small function and the getters
// differ only in the member and the message prefix. The value is returned as stored, with no unit
// conversion.
template <float PhysicsParticleSystem::*Field>
void GetSetting(const char* prefix, RValue& result)
{
    PhysicsBuiltin_SetReal(result, -1);
    if (CPhysicsWorld* world = ParticleBuiltin_World(prefix))
        PhysicsBuiltin_SetReal(result, world->m_particles.*Field);
}

// The counterpart of GetSetting. It stores the float with no range check, so a setting that needs
// limits or conversion wants its own function, as the radius and the maximum count have.
template <float PhysicsParticleSystem::*Field>
void SetSetting(const char* prefix, RValue* args)
{
    if (CPhysicsWorld* world = ParticleBuiltin_World(prefix))
        world->m_particles.*Field = ZyGetFloat(args, 0);
}

PHYSICS_BUILTIN(F_PhysicsParticleGetDensity)
{
    (void)self, (void)other, (void)argc, (void)args;
    GetSetting<&PhysicsParticleSystem::density>("physics_particle_density", result);
}

PHYSICS_BUILTIN(F_PhysicsParticleSetDensity)
{
    (void)result, (void)self, (void)other, (void)argc;
    SetSetting<&PhysicsParticleSystem::density>("physics_particle_set_density", args);
}

PHYSICS_BUILTIN(F_PhysicsParticleGetDamping)
{
    (void)self, (void)other, (void)argc, (void)args;
    GetSetting<&PhysicsParticleSystem::damping>("physics_particle_damping", result);
}

PHYSICS_BUILTIN(F_PhysicsParticleSetDamping)
{
    (void)result, (void)self, (void)other, (void)argc;
    SetSetting<&PhysicsParticleSystem::damping>("physics_particle_set_damping", args);
}

PHYSICS_BUILTIN(F_PhysicsParticleGetGravityScale)
{
    (void)self, (void)other, (void)argc, (void)args;
    GetSetting<&PhysicsParticleSystem::gravityScale>("physics_particle_gravity_scale", result);
}

PHYSICS_BUILTIN(F_PhysicsParticleSetGravityScale)
{
    (void)result, (void)self, (void)other, (void)argc;
    SetSetting<&PhysicsParticleSystem::gravityScale>("physics_particle_set_gravity_scale", args);
}

// One script function: its script name, the function behind it and how many arguments it takes.
struct ParticleRow {
    const char* name;
    BuiltinFunction function;
    int argCount;
};

// The count must cover the highest argument index the function reads, for example 9 for the
// extended draw, which reads up to index 8. A function that is not listed here cannot be called by
// its script name.
const ParticleRow PARTICLE_ROWS[] = {
    {"physics_particle_create", F_PhysicsParticleCreate, 8},
    {"physics_particle_delete", F_PhysicsParticleDelete, 1},
    {"physics_particle_delete_region_circle", F_PhysicsParticleDeleteRegionCircle, 3},
    {"physics_particle_delete_region_box", F_PhysicsParticleDeleteRegionBox, 4},
    {"physics_particle_delete_region_poly", F_PhysicsParticleDeleteRegionPoly, 1},
    {"physics_particle_set_flags", F_PhysicsParticleSetFlags, 2},
    {"physics_particle_set_category_flags", F_PhysicsParticleSetCategoryFlags, 2},
    {"physics_particle_count", F_PhysicsParticleCount, 0},
    {"physics_particle_get_data", F_PhysicsParticleGetData, 2},
    {"physics_particle_get_data_particle", F_PhysicsParticleGetDataParticle, 3},
    {"physics_particle_draw", F_PhysicsParticleDraw, 4},
    {"physics_particle_draw_ext", F_PhysicsParticleDrawExt, 9},
    {"physics_particle_get_max_count", F_PhysicsParticleGetMaxCount, 0},
    {"physics_particle_set_max_count", F_PhysicsParticleSetMaxCount, 1},
    {"physics_particle_get_radius", F_PhysicsParticleGetRadius, 0},
    {"physics_particle_set_radius", F_PhysicsParticleSetRadius, 1},
    {"physics_particle_get_density", F_PhysicsParticleGetDensity, 0},
    {"physics_particle_set_density", F_PhysicsParticleSetDensity, 1},
    {"physics_particle_get_damping", F_PhysicsParticleGetDamping, 0},
    {"physics_particle_set_damping", F_PhysicsParticleSetDamping, 1},
    {"physics_particle_get_gravity_scale", F_PhysicsParticleGetGravityScale, 0},
    {"physics_particle_set_gravity_scale", F_PhysicsParticleSetGravityScale, 1},
};

}  // namespace

void PhysicsParticle_RegisterFunctions()
{
    for (const ParticleRow& row : PARTICLE_ROWS)
        Code_Function_Add(row.name, row.function, row.argCount, false);
    // The group functions are registered from here, so one call to this function covers both sets
    // and the caller should not register the groups again.
    PhysicsParticleGroup_RegisterFunctions();
}
