// The room record: a room definition of the room table, or the running room copied from one. What
// touches instances, layers, cameras or worlds is room/'s (room/room_operations.h), and an instance
// entering a room is instance/'s (instance/room_entry.h).
#pragma once
#include <cstdint>

#include "core/hash_map.h"
#include "room_record/layer.h"

class CCode;
class CInstance;
class CPhysicsWorld;

constexpr int32_t ROOM_BACKGROUND_COUNT = 8;
constexpr int32_t ROOM_VIEW_COUNT = 8;
constexpr int32_t ROOM_MAP_CAPACITY = 128;
constexpr int32_t ROOM_RECORD_BYTES = 96;
constexpr int32_t ROOM_INSTANCE_RECORD_BYTES = 48;
constexpr int32_t ROOM_TILE_RECORD_BYTES = 48;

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

struct CRoomTile {
    float x, y;
    int32_t background;
    int32_t left, top, width, height;
    float depth;
    int32_t id;
    float xscale, yscale;
    uint32_t blend;
    float alpha;
    bool visible;
};

// A legacy tile list (layer element kind 3): its tiles in chunks of up to 32, each tile's background
// field naming the sprite it is cut from. No operation makes one; the layer walk still draws it.
constexpr int32_t LAYER_TILE_CHUNK_SIZE = 32;
struct CLayerTileChunk {
    int32_t count;
    CRoomTile tiles[LAYER_TILE_CHUNK_SIZE];
    CLayerTileChunk* next;
};
struct CLayerTileListElement : CLayerElementBase {
    CLayerTileChunk* first;
};

// 48 bytes as in the image; the two code fields hold code-table positions once loaded.
struct RoomInstanceRecord {
    int32_t x, y;
    int32_t object;
    int32_t id;
    int32_t code;
    float xscale, yscale;
    float imageSpeed;
    int32_t imageIndex;
    uint32_t colour;
    float angle;
    int32_t preCode;
};
static_assert(sizeof(RoomInstanceRecord) == ROOM_INSTANCE_RECORD_BYTES);

// A count, then pointers to 48-byte records (null entries allowed).
struct RoomRecordList {
    int32_t count;
    uint8_t** records;
};

// A room's list of instances (active or deactivated), linked through the instances.
struct InstanceChain {
    CInstance* first;
    CInstance* last;
    int32_t count;
    // Raised by every change of the chain, so a dense copy of its order knows when it is stale.
    uint64_t version;
};

// A chain's order as a dense array: a pass over many instances reads its pointers ahead of the one it
// is at and prefetches them, which a walk along the links cannot do.
struct InstanceOrder {
    CInstance** items;
    int32_t count;
    int32_t capacity;
    uint64_t version;
    bool taken;
};

using LayerMap = CHashMap<int32_t, CLayer*, CHashMapIntKey>;
using ElementMap = CHashMap<int32_t, CLayerElementBase*, CHashMapIntKey>;
using InstanceElementMap = CHashMap<int32_t, CLayerInstanceElement*, CHashMapIntKey>;

class CRoom {
public:
    CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // A room made at run time: its own source record and empty definition lists.
    void InitEmpty();
    // room_instance_add: a new definition in a block this room owns; the new instance id.
    int32_t AddInstanceDefinition(int32_t objectIndex, float x, float y);
    void AddSequenceElementId(int32_t id);
    void RemoveSequenceElementId(int32_t id);
    // The legacy background slots move by their speeds (no wrapping).
    void ScrollBackgrounds();
    // Legacy tiles by depth, deepest first, equal depths keeping their order; a sorted array is untouched.
    void SortTiles();
    // Caption, size, speed, colours, flags, background slots and views back to their defaults.
    void ResetSettings();
    // Lets go of the source record and the definition lists this room owns, and of its name.
    void FreeDefinitions();

    int32_t m_cachedTile = -1;
    char* m_caption = nullptr; // owned; null for none
    int32_t m_speed = 30;
    int32_t m_width = 640;
    int32_t m_height = 480;
    bool m_persistent = false;
    uint32_t m_backgroundColour = 0xC0C0C0;
    bool m_showBackgroundColour = true;
    CRoomBackground m_backgrounds[ROOM_BACKGROUND_COUNT]{};
    bool m_viewsEnabled = false;
    bool m_clearDisplayBuffer = false;
    bool m_clearViewBackground = false;
    CRoomView m_views[ROOM_VIEW_COUNT]{};
    char* m_codeText = nullptr; // owned
    CCode* m_code = nullptr;
    bool m_physicsEnabled = false;
    int32_t m_gravityX = 0;
    int32_t m_gravityY = 0;
    float m_pixelsToMetres = 0;
    InstanceChain m_active{};
    InstanceChain m_deactivated{};
    // The active chain's order for the step's passes over every active instance.
    InstanceOrder m_activeOrder{};
    int32_t* m_createdIds = nullptr;
    int32_t m_createdIdCount = 0;
    // The record in the image, or an owned in-memory record of the same shape.
    uint8_t* m_source = nullptr;
    // Null when the room has no physics.
    CPhysicsWorld* m_physicsWorld = nullptr;
    int32_t m_tileCount = 0;
    int32_t m_tileCapacity = 0;
    CRoomTile* m_tiles = nullptr;
    RoomRecordList m_tileDefinitions{};
    RoomRecordList m_instanceDefinitions{};
    char* m_name = nullptr; // owned
    // What this room frees: its source record, and each definition list (pointer array, and the records
    // when they were copied into the list's block).
    bool m_ownsSource = false;
    bool m_ownsTileDefinitions = false;
    bool m_ownsInstanceDefinitions = false;
    // Lists replaced while a running room may still share them; freed with this room.
    uint8_t** m_retired = nullptr;
    int32_t m_retiredCount = 0;
    // The definition this one replaced (room_assign); freed with it.
    CRoom* m_replaced = nullptr;
    CLayer* m_layerFirst = nullptr;
    CLayer* m_layerLast = nullptr;
    int32_t m_layerCount = 0;
    LayerMap m_layerMap{ROOM_MAP_CAPACITY};
    ElementMap m_elementMap{ROOM_MAP_CAPACITY};
    CLayerElementBase* m_elementCache = nullptr;
    int32_t m_elementCacheId = -1;
    InstanceElementMap m_instanceElementMap{ROOM_MAP_CAPACITY};
    int32_t* m_sequenceElementIds = nullptr;
    int32_t m_sequenceElementCount = 0;
    int32_t m_sequenceElementCapacity = 0;
};

void CRoomBackground_Init(CRoomBackground* slot);
void CRoomView_Init(CRoomView* view);
// A block of count + extra pointers followed by copies of the 48-byte records the list points at (null
// stays null), for a room that owns its definitions.
uint8_t** RoomRecord_CopyList(const RoomRecordList& from, int32_t extra);
// An in-memory source record of the shape of the image's, at the speed, its two lists read as present.
uint8_t* RoomRecord_NewSource(int32_t speed);

// The instance is in its room's deactivated list (set and cleared by Room_ApplyActivation alone).
constexpr uint32_t INSTANCE_FLAG_IN_DEACTIVATED_LIST = 0x80000;
// Above this many instances removed at once the collision tree is rebuilt rather than updated.
constexpr int32_t ROOM_TREE_REBUILD_THRESHOLD = 250;

// The room being played; null before the first room starts.
extern CRoom* g_RunRoom;
// Counter shared by every instance creation: a new instance gets the counter plus 1.
extern int32_t g_LastInstanceId;
// The last instance and tile ids the rooms of the game file use; new ones count up from them.
extern int32_t g_RoomLastInstanceId;
extern int32_t g_RoomLastTileId;
// Depth follows layers (newer format): an object change keeps the instance's depth.
extern bool g_RoomLayerDepth;
