// CObject: the template of instances — name, defaults, parent and children, physics block, event map
// and the two instance lists.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/hash_map.h"

class CInstance;
class CObject;
struct CEvent;

enum CObjectFlags : uint32_t {
    OBJECT_SOLID = 0x1,
    OBJECT_VISIBLE = 0x2,
    OBJECT_PERSISTENT = 0x4,
    OBJECT_COLLISION_EVENTS = 0x8,      // takes part in collision events
    OBJECT_TREE_ALLOWED = 0x10,         // set for every object, never cleared
    OBJECT_TRACKED_IN_TREE = 0x20,      // named by a collision query, or an ancestor collides
    OBJECT_COLLISIONS_RESOLVED = 0x40,
};

constexpr uint32_t OBJECT_DEFAULT_FLAGS = OBJECT_VISIBLE | OBJECT_TREE_ALLOWED;

// A node of an object's instance list.
struct CObjectInstanceNode {
    CObjectInstanceNode* next;
    CInstance* instance;
    CObjectInstanceNode* previous;
};

struct CObjectInstanceNodeBlock;

// Each list takes its nodes from blocks of its own, so a list built in one go lies in order in one
// stretch of memory, however the lists' appends interleave: a walk then follows `next` through cache
// lines it has just read instead of missing on every node. `items` holds the same instances in the
// same order, densely, for walks that need no node to stand on (the step's object-by-object pass).
struct CObjectInstanceList {
    CObjectInstanceNode* first;
    CObjectInstanceNode* last;
    int32_t count;
    int32_t capacity;                  // cells of the array `items` lies in, counted from its start
    int32_t lead;                      // cells of that array before `items`, freed by removals near the head
    CInstance** items;                 // items[0 .. count) in list order
    CObjectInstanceNodeBlock* blocks;  // newest first; the newest may have room at its end
    CObjectInstanceNode* spare;        // removed nodes, reused before the newest block's room
};

struct CPhysicsVertex {
    float x;
    float y;
};

// Event maps are keyed (type << 32) + sub-event, the sub-event sign-extended.
inline int64_t Event_Key(int32_t type, int32_t number)
{
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) + number;
}
inline int32_t Event_KeyType(int64_t key)
{
    return static_cast<int32_t>((key - static_cast<int32_t>(key)) >> 32);
}
inline int32_t Event_KeyNumber(int64_t key) { return static_cast<int32_t>(key); }

using CObjectEventMap = CHashMap<int64_t, CEvent*, CHashMapInt64Key>;
using CObjectChildMap = CHashMap<int32_t, CObject*, CHashMapIntKey>;

class CObject {
public:
    explicit CObject(int32_t index);
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Frees the name and physics data, empties both instance lists (instances untouched) and the
    // event map (capacity kept), and restores the defaults.
    void Clear();
    // Copies the text; an empty or null text leaves no name.
    void SetName(const char* name);
    // Takes over a memory-manager text as the name, without copying it.
    void SetNameOwned(char* name);

    // The record for (type, number), own or inherited; null when none.
    CEvent* GetEvent(int32_t type, int32_t number) const;
    // Null unless the record was defined by this object.
    CEvent* GetOwnEvent(int32_t type, int32_t number) const;
    bool HasEvent(int32_t type, int32_t number) const;
    // Enters (or replaces) a record under (type, number); the map does not own it.
    void SetEvent(int32_t type, int32_t number, CEvent* event);
    // The same under a map key; every entry enters the map through here, so the type mask stays whole.
    void InsertEvent(int64_t key, CEvent* event);

    // True when index names an ancestor (never the object itself).
    bool HasAncestor(int32_t index) const;
    // Appends to `instances` and to `instancesRecursive` of this object and each ancestor.
    void AddInstance(CInstance* instance);
    void RemoveInstance(CInstance* instance);

    // Copies the ancestors' entries whose keys are absent; the nearest ancestor wins.
    void InheritEvents();
    // Removes every entry whose owner is another object.
    void RemoveInheritedEvents();
    void ResolveCollisionEvents();
    void PropagateCollisionEvent(CEvent* event, CObject* target, int32_t type);
    void MarkTrackedInTree();

    char* m_name = nullptr;
    CObject* m_parent = nullptr;
    CObjectChildMap m_children;
    CObjectEventMap m_events;
    // Bit t set when the map may hold an entry of event type t (below 32): a lookup of a type the object
    // has none of, as most instance events are, answers without a search. Removals leave bits set.
    uint32_t m_eventTypes = 0;
    CPhysicsVertex* m_physicsVertices = nullptr;
    uint8_t m_usesPhysics = 0;
    uint8_t m_isSensor = 0;
    uint8_t m_awake = 0;
    uint8_t m_kinematic = 0;
    int32_t m_collisionShape = 0;
    int32_t m_collisionGroup = 0;
    float m_density = 0;
    float m_restitution = 0;
    float m_linearDamping = 0;
    float m_angularDamping = 0;
    float m_friction = 0;
    int32_t m_vertexCount = 0;
    // Instances whose object is exactly this one.
    CObjectInstanceList m_instances{};
    // Instances of this object or of any descendant.
    CObjectInstanceList m_instancesRecursive{};
    uint32_t m_flags = OBJECT_DEFAULT_FLAGS;
    int32_t m_spriteIndex = -1;
    int32_t m_depth = 0;
    int32_t m_parentIndex = -1;
    int32_t m_maskIndex = -1;
    int32_t m_index;
    // The slot window its instances have reached (first slot number and width); a new instance starts
    // with it, so it seldom widens (and moves) its array afterwards.
    uint32_t m_slotBase = 0;
    uint32_t m_slotWidth = 0;
};

// False when the object has no entry of the event type at all: a lookup need not search.
inline bool Object_MayHaveEvent(const CObject* object, int32_t type)
{
    return uint32_t(type) >= 32 || (object->m_eventTypes & (1u << type));
}

// Appends a node holding the instance at the tail.
void ObjectInstanceList_Append(CObjectInstanceList* list, CInstance* instance);
// Removes the first node holding the instance; false when there is none.
bool ObjectInstanceList_Remove(CObjectInstanceList* list, CInstance* instance);
// Empties the list and frees its node blocks.
void ObjectInstanceList_Free(CObjectInstanceList* list);
