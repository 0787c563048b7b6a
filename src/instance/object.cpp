// The object record: defaults, name, event lookups, ancestry and the instance lists.
#include "instance/object.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/text.h"
#include "instance/object_table.h"
#include "script/event.h"

// Manages the memory of object records, answers event lookups and keeps track of which instances
// belong to each object. A lookup first consults the type mask and searches the hash map only if
// the mask allows it, so entries have to go in through InsertEvent. Each instance list holds the
// same instances twice, as a dense array and as linked nodes, and an append or removal must change
// both alike. Adding or removing an instance also updates the recursive list of each ancestor,
// found by following m_parent.
static constexpr int32_t OBJECT_CHILDREN_CAPACITY = 4;
static constexpr int32_t OBJECT_EVENTS_CAPACITY = 8;

void* CObject::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

// Pairs with operator new above: the block came from the memory manager and has to go back to it.
void CObject::operator delete(void* block)
{
    MemoryManager::Free(block);
}

CObject::CObject(int32_t index) : m_children(OBJECT_CHILDREN_CAPACITY), m_events(OBJECT_EVENTS_CAPACITY), m_index(index)
{
}

// Frees the lists' own nodes and arrays; the instances they point to are not touched.
CObject::~CObject()
{
    MemoryManager::Free(m_name);
    MemoryManager::Free(m_physicsVertices);
    ObjectInstanceList_Free(&m_instances);
    ObjectInstanceList_Free(&m_instancesRecursive);
}

void CObject::Clear()
{
    MemoryManager::Free(m_name);
    // Nulled because the destructor and SetName free m_name again.
    m_name = nullptr;
    MemoryManager::Free(m_physicsVertices);
    m_physicsVertices = nullptr;
    ObjectInstanceList_Free(&m_instances);
    ObjectInstanceList_Free(&m_instancesRecursive);
    m_events.Clear();
    // The mask may be zeroed only together with emptying the map: a clear bit makes GetEvent
    // answer null without a search.
    m_eventTypes = 0;
    m_parent = nullptr;
    m_usesPhysics = m_isSensor = m_awake = m_kinematic = 0;
    m_vertexCount = 0;
    m_flags = OBJECT_DEFAULT_FLAGS;
    m_spriteIndex = -1;
    m_depth = 0;
    m_parentIndex = -1;
    m_maskIndex = -1;
}

void CObject::SetName(const char* name)
{
    // The old text is freed before the copy is made, so name must not point into the current
    // m_name.
    MemoryManager::Free(m_name);
    m_name = name && name[0] ? ZyStrDup(name) : nullptr;
}

void CObject::SetNameOwned(char* name)
{
    MemoryManager::Free(m_name);
    m_name = name;
}

CEvent* CObject::GetEvent(int32_t type, int32_t number) const
{
    if (!Object_MayHaveEvent(this, type))
        return nullptr;
    // An entry can exist with a null record; callers see that the same way as no entry.
    CObjectEventMap::Element* e = m_events.Find(Event_Key(type, number));
    return e ? e->value : nullptr;
}

CEvent* CObject::GetOwnEvent(int32_t type, int32_t number) const
{
    CEvent* event = GetEvent(type, number);
    // Inherited entries share the ancestor's record, so its owner is the ancestor's index and not
    // this one.
    return event && event->owner == m_index ? event : nullptr;
}

bool CObject::HasEvent(int32_t type, int32_t number) const
{
    return GetEvent(type, number) != nullptr;
}

void CObject::SetEvent(int32_t type, int32_t number, CEvent* event)
{
    InsertEvent(Event_Key(type, number), event);
}

void CObject::InsertEvent(int64_t key, CEvent* event)
{
    // Also right for negative numbers: type 4 with number -1 is stored as (4 << 32) - 1, and
    // Event_KeyType adds the 1 back before shifting, which gives 4. Types outside 0 to 31 get no
    // bit, and Object_MayHaveEvent answers true for them so that the map is searched.
    uint32_t type = uint32_t(Event_KeyType(key));
    if (type < 32)
        m_eventTypes |= 1u << type;
    m_events.Insert(key, event);
}

bool CObject::HasAncestor(int32_t index) const
{
    // Bounds the walk to one more round than there are objects, so it ends even if the parent
    // indices form a loop.
    int32_t steps = Object_Count();
    for (int32_t parent = m_parentIndex; parent != -1 && steps-- >= 0;) {
        const CObject* object = Object_Data(parent);
        if (!object)
            return false;
        if (parent == index)
            return true;
        parent = object->m_parentIndex;
    }
    return false;
}

void CObject::MarkTrackedInTree()
{
    // Either flag is taken to mean that the descendants are marked already, so the whole branch is
    // skipped. Setting the flag before descending also keeps an object from being entered twice.
    if (m_flags & (OBJECT_COLLISION_EVENTS | OBJECT_TRACKED_IN_TREE))
        return;
    m_flags |= OBJECT_TRACKED_IN_TREE;
    for (int32_t i = 0; i < m_children.m_capacity; i++)
        if (m_children.m_entries[i].hash)
            m_children.m_entries[i].value->MarkTrackedInTree();
}

// A list's node storage, the nodes following the header; each new block doubles the last, up to
// NODE_BLOCK_MAX nodes.
struct CObjectInstanceNodeBlock {
    // Links every block of the list, so that ObjectInstanceList_Free can reach them all from the
    // newest.
    CObjectInstanceNodeBlock* older;
    int32_t capacity;
    int32_t used;
};
// The nodes start right behind the header, so its size has to be a multiple of their alignment.
static_assert(sizeof(CObjectInstanceNodeBlock) % alignof(CObjectInstanceNode) == 0);

static CObjectInstanceNode* NodeBlock_Nodes(CObjectInstanceNodeBlock* block)
{
    return reinterpret_cast<CObjectInstanceNode*>(block + 1);
}

static constexpr int32_t NODE_BLOCK_MIN = 8;
static constexpr int32_t ITEMS_MIN = 8;
static constexpr int32_t NODE_BLOCK_MAX = 4096;

// Takes a removed node first, then the next unused one of the newest block. The node's fields
// still hold old or uninitialised values, and InstanceList_Append sets all three.
static CObjectInstanceNode* ObjectInstanceNode_New(CObjectInstanceList* list)
{
    if (CObjectInstanceNode* node = list->spare) {
        list->spare = node->next;
        return node;
    }
    CObjectInstanceNodeBlock* block = list->blocks;
    if (!block || block->used == block->capacity) {
        // Blocks hold 8, 16, 32 nodes and so on up to 4096, and stay at that size from then on.
        int32_t capacity = block ? block->capacity * 2 : NODE_BLOCK_MIN;
        if (capacity > NODE_BLOCK_MAX)
            capacity = NODE_BLOCK_MAX;
        size_t bytes = sizeof(CObjectInstanceNodeBlock) + sizeof(CObjectInstanceNode) * size_t(capacity);
        CObjectInstanceNodeBlock* grown =
            static_cast<CObjectInstanceNodeBlock*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        grown->older = block;
        grown->capacity = capacity;
        grown->used = 0;
        list->blocks = block = grown;
    }
    return &NodeBlock_Nodes(block)[block->used++];
}

static void ObjectInstanceNode_Free(CObjectInstanceList* list, CObjectInstanceNode* node)
{
    // The next field now chains the spare nodes; the memory itself is released only with the whole
    // list.
    node->next = list->spare;
    list->spare = node;
}

// Inline into the object's own adds and removals, which make two list changes an instance.
static inline void InstanceList_Append(CObjectInstanceList* list, CInstance* instance)
{
    if (list->lead + list->count == list->capacity) {
        // The true start of the array, which is what ReAlloc has to be given; items may point
        // further in.
        CInstance** cells = list->items - list->lead;
        if (list->lead > list->count) {
            // Removals at the head left more room there than the list fills: slide back instead of growing.
            std::memmove(cells, list->items, sizeof(CInstance*) * size_t(list->count));
        } else {
            // With capacity 8, lead 3 and count 5 the array grows to 16 cells, whereas lead 5 and
            // count 3 slides back above. A slide therefore always gains more cells than it moves.
            int32_t capacity = list->capacity ? list->capacity * 2 : ITEMS_MIN;
            cells = static_cast<CInstance**>(
                MemoryManager::ReAlloc(cells, sizeof(CInstance*) * size_t(capacity), __FILE__, __LINE__));
            // ReAlloc kept the items lead cells in, so they are moved to the start before lead is
            // reset.
            std::memmove(cells, cells + list->lead, sizeof(CInstance*) * size_t(list->count));
            list->capacity = capacity;
        }
        list->lead = 0;
        list->items = cells;
    }
    list->items[list->count] = instance;
    CObjectInstanceNode* node = ObjectInstanceNode_New(list);
    node->next = nullptr;
    node->instance = instance;
    node->previous = list->last;
    if (list->last)
        list->last->next = node;
    else
        list->first = node;
    list->last = node;
    list->count++;
}

// The first node holding the instance, and its place. The dense items find the place; the node is then
// reached from the nearer end, so an instance leaving oldest or newest first costs a few steps.
static CObjectInstanceNode* ObjectInstanceList_FindNode(const CObjectInstanceList* list, const CInstance* instance,
                                                        int32_t* at)
{
    int32_t place = 0;
    while (place < list->count && list->items[place] != instance)
        place++;
    if (place == list->count)
        return nullptr;
    *at = place;
    CObjectInstanceNode* node;
    if (place <= list->count / 2) {
        node = list->first;
        for (int32_t i = 0; i < place; i++)
            node = node->next;
    } else {
        node = list->last;
        for (int32_t i = list->count - 1; i > place; i--)
            node = node->previous;
    }
    return node;
}

static inline bool InstanceList_Remove(CObjectInstanceList* list, CInstance* instance)
{
    int32_t at = 0;
    CObjectInstanceNode* node = ObjectInstanceList_FindNode(list, instance, &at);
    if (!node)
        return false;
    // Items keep list order, so the node's place is the item's; the shorter side moves.
    if (at < list->count / 2) {
        // Removing place 2 of 10 moves items 0 and 1 up by one cell and then starts the array one
        // cell later; the other seven stay where they are.
        if (at > 0)
            std::memmove(&list->items[1], &list->items[0], sizeof(CInstance*) * size_t(at));
        list->items++;
        list->lead++;
    } else {
        std::memmove(&list->items[at], &list->items[at + 1], sizeof(CInstance*) * size_t(list->count - at - 1));
    }
    if (node->previous)
        node->previous->next = node->next;
    else
        list->first = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        list->last = node->previous;
    // Has to follow the unlinking, because it overwrites node->next.
    ObjectInstanceNode_Free(list, node);
    list->count--;
    return true;
}

void ObjectInstanceList_Append(CObjectInstanceList* list, CInstance* instance)
{
    InstanceList_Append(list, instance);
}

bool ObjectInstanceList_Remove(CObjectInstanceList* list, CInstance* instance)
{
    return InstanceList_Remove(list, instance);
}

// Touches one list more than the chain has objects: with a parent and a grandparent that is
// m_instances and three recursive lists.
void CObject::AddInstance(CInstance* instance)
{
    InstanceList_Append(&m_instances, instance);
    int32_t steps = Object_Count();
    for (CObject* object = this; object && steps-- >= 0; object = object->m_parent)
        InstanceList_Append(&object->m_instancesRecursive, instance);
}

// Follows the parent chain as it stands now, so it must be the same chain the instance was added
// under. Lists that do not hold the instance are left unchanged.
void CObject::RemoveInstance(CInstance* instance)
{
    InstanceList_Remove(&m_instances, instance);
    int32_t steps = Object_Count();
    for (CObject* object = this; object && steps-- >= 0; object = object->m_parent)
        InstanceList_Remove(&object->m_instancesRecursive, instance);
}

void ObjectInstanceList_Free(CObjectInstanceList* list)
{
    CObjectInstanceNodeBlock* block = list->blocks;
    while (block) {
        // Read before the block that holds it is freed.
        CObjectInstanceNodeBlock* older = block->older;
        MemoryManager::Free(block);
        block = older;
    }
    // Free needs the start of the allocation, which lies lead cells before items. The list is then
    // reset to empty, so it can be filled or freed again.
    if (list->items)
        MemoryManager::Free(list->items - list->lead);
    *list = CObjectInstanceList{};
}
