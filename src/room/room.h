// The running room: caption, size, speed, backgrounds and views, instance lists, layers and physics world.
#pragma once
#include <cstdint>

#include "instance/instance_chain.h"

class CInstance;
class CPhysicsWorld;
struct CLayer;

constexpr int32_t ROOM_BACKGROUND_COUNT = 8;
constexpr int32_t ROOM_VIEW_COUNT = 8;

struct CRoomBackground {
    bool visible;
    bool foreground;
    int32_t index;
    float x, y;
    bool htiled, vtiled;
    float hspeed, vspeed;
    float xscale, yscale;
    int32_t blend;
    float alpha;
};

struct CRoomView {
    bool visible;
    float xview, yview, wview, hview;
    int32_t xport, yport, wport, hport;
    float angle;
    int32_t hborder, vborder, hspeed, vspeed;
    int32_t object;
    int32_t surfaceId;
    int32_t cameraId;
};

class CRoom {
public:
    CRoom() = default;
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // A new instance with the next instance id, in the id map, its object's lists and the active list.
    CInstance* AddInstance(int32_t objectIndex, float x, float y);
    // Takes the instance out of this room's lists, its object's lists and the id map; does not free it.
    void DeleteInstance(CInstance* instance);

    char* m_caption = nullptr; // owned; null for none
    int32_t m_speed = 30;
    int32_t m_width = 1024;
    int32_t m_height = 768;
    uint32_t m_backgroundColour = 0;
    bool m_showBackgroundColour = true;
    CRoomBackground m_backgrounds[ROOM_BACKGROUND_COUNT]{};
    bool m_viewsEnabled = false;
    CRoomView m_views[ROOM_VIEW_COUNT]{};
    // Owned array of the room's layers.
    CLayer* m_layers = nullptr;
    int32_t m_layerCount = 0;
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
