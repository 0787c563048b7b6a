// The running room: its active and deactivated instance lists, its physics world and persistent flag.
// Only what instances, variable access and event dispatch need so far.
#pragma once
#include <cstdint>

#include "instance/instance_chain.h"

class CInstance;
class CPhysicsWorld;

class CRoom {
public:
    // A new instance with the next instance id, in the id map, its object's lists and the active list.
    CInstance* AddInstance(int32_t objectIndex, float x, float y);
    // Takes the instance out of this room's lists, its object's lists and the id map; does not free it.
    void DeleteInstance(CInstance* instance);

    InstanceChain m_active{};
    InstanceChain m_deactivated{};
    // Null when the room has no physics.
    CPhysicsWorld* m_physicsWorld = nullptr;
    bool m_persistent = false;
};

// The room being played; null before the first room starts.
extern CRoom* g_RunRoom;
// Counter shared by every instance creation: a new instance gets the counter plus 1.
extern int32_t g_LastInstanceId;
// Depth follows layers (newer format): an object change keeps the instance's depth.
extern bool g_RoomLayerDepth;
