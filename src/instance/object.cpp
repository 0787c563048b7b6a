// The object record: defaults, name, event lookups, ancestry and the instance lists.
#include "instance/object.h"

#include "core/memory_manager.h"
#include "core/string_record.h"
#include "instance/object_table.h"
#include "script/event.h"

static constexpr int32_t OBJECT_CHILDREN_CAPACITY = 4;
static constexpr int32_t OBJECT_EVENTS_CAPACITY = 8;

void* CObject::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void CObject::operator delete(void* block)
{
    MemoryManager::Free(block);
}

CObject::CObject(int32_t index) : m_children(OBJECT_CHILDREN_CAPACITY), m_events(OBJECT_EVENTS_CAPACITY), m_index(index)
{
}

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
    m_name = nullptr;
    MemoryManager::Free(m_physicsVertices);
    m_physicsVertices = nullptr;
    ObjectInstanceList_Free(&m_instances);
    ObjectInstanceList_Free(&m_instancesRecursive);
    m_events.Clear();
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
    CObjectEventMap::Element* e = m_events.Find(Event_Key(type, number));
    return e ? e->value : nullptr;
}

CEvent* CObject::GetOwnEvent(int32_t type, int32_t number) const
{
    CEvent* event = GetEvent(type, number);
    return event && event->owner == m_index ? event : nullptr;
}

bool CObject::HasEvent(int32_t type, int32_t number) const
{
    return GetEvent(type, number) != nullptr;
}

void CObject::SetEvent(int32_t type, int32_t number, CEvent* event)
{
    m_events.Insert(Event_Key(type, number), event);
}

bool CObject::HasAncestor(int32_t index) const
{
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

void CObject::AddInstance(CInstance* instance)
{
    ObjectInstanceList_Append(&m_instances, instance);
    int32_t steps = Object_Count();
    for (CObject* object = this; object && steps-- >= 0; object = object->m_parent)
        ObjectInstanceList_Append(&object->m_instancesRecursive, instance);
}

void CObject::RemoveInstance(CInstance* instance)
{
    ObjectInstanceList_Remove(&m_instances, instance);
    int32_t steps = Object_Count();
    for (CObject* object = this; object && steps-- >= 0; object = object->m_parent)
        ObjectInstanceList_Remove(&object->m_instancesRecursive, instance);
}

void CObject::MarkTrackedInTree()
{
    if (m_flags & (OBJECT_COLLISION_EVENTS | OBJECT_TRACKED_IN_TREE))
        return;
    m_flags |= OBJECT_TRACKED_IN_TREE;
    for (int32_t i = 0; i < m_children.m_capacity; i++)
        if (m_children.m_entries[i].hash)
            m_children.m_entries[i].value->MarkTrackedInTree();
}

// List nodes come from blocks of 1024 kept for the life of the process, so that the nodes of a list
// made in one go lie close together; freed nodes are reused first.
static constexpr int32_t NODE_BLOCK = 1024;
static CObjectInstanceNode* s_freeNodes;
static CObjectInstanceNode* s_nodeBlock;
static int32_t s_nodeBlockUsed = NODE_BLOCK;

static CObjectInstanceNode* ObjectInstanceNode_New()
{
    if (CObjectInstanceNode* node = s_freeNodes) {
        s_freeNodes = node->next;
        return node;
    }
    if (s_nodeBlockUsed == NODE_BLOCK) {
        s_nodeBlock = static_cast<CObjectInstanceNode*>(
            MemoryManager::Alloc(sizeof(CObjectInstanceNode) * NODE_BLOCK, __FILE__, __LINE__, false));
        s_nodeBlockUsed = 0;
    }
    return &s_nodeBlock[s_nodeBlockUsed++];
}

static void ObjectInstanceNode_Free(CObjectInstanceNode* node)
{
    node->next = s_freeNodes;
    s_freeNodes = node;
}

void ObjectInstanceList_Append(CObjectInstanceList* list, CInstance* instance)
{
    CObjectInstanceNode* node = ObjectInstanceNode_New();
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

bool ObjectInstanceList_Remove(CObjectInstanceList* list, CInstance* instance)
{
    for (CObjectInstanceNode* node = list->first; node; node = node->next) {
        if (node->instance != instance)
            continue;
        if (node->previous)
            node->previous->next = node->next;
        else
            list->first = node->next;
        if (node->next)
            node->next->previous = node->previous;
        else
            list->last = node->previous;
        ObjectInstanceNode_Free(node);
        list->count--;
        return true;
    }
    return false;
}

void ObjectInstanceList_Free(CObjectInstanceList* list)
{
    CObjectInstanceNode* node = list->first;
    while (node) {
        CObjectInstanceNode* next = node->next;
        ObjectInstanceNode_Free(node);
        node = next;
    }
    *list = CObjectInstanceList{};
}
