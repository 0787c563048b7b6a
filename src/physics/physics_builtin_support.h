// What the physics builtin files share: the result setter, the current room's world and the builtin form.
#pragma once
#include "core/rvalue.h"
#include "physics_world/physics_world.h"
#include "room_record/room.h"

#define PHYSICS_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// The error of a builtin that needs the room's world where it has none.
constexpr const char* NO_WORLD = "The current room does not have a physics world representation";

inline void PhysicsBuiltin_SetReal(RValue& result, double value)
{
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// The current room's world, or null.
inline CPhysicsWorld* PhysicsBuiltin_World()
{
    return g_RunRoom ? g_RunRoom->m_physicsWorld : nullptr;
}
