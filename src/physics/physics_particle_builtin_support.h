// What the soft-body particle builtin files share: the world check with its message and the buffer
// argument.
#pragma once
#include "core/builtin_record.h"
#include "data/buffer.h"
#include "physics/physics_builtin_support.h"
#include "script/runtime_error.h"

// The world, or null after raising "<prefix>() The current room does not have a physics world representation".
inline CPhysicsWorld* ParticleBuiltin_World(const char* prefix)
{
    CPhysicsWorld* world = PhysicsBuiltin_World();
    if (!world)
        RaiseError("%s() The current room does not have a physics world representation", prefix);
    return world;
}

// The buffer of the argument, or null after "Illegal Buffer Index".
inline IBuffer* ParticleBuiltin_Buffer(const RValue* args, int index)
{
    IBuffer* buffer = Buffer_Get(ZyGetInt32(args, index));
    if (!buffer)
        RaiseError("Illegal Buffer Index");
    return buffer;
}
