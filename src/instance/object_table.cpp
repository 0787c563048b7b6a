// The object table: records by index, names, parents and the instance lists of each object.
#include "instance/object_table.h"

#include "core/memory_manager.h"
#include "core/string_record.h"

struct ObjectTable {
    CObject** records;
    int32_t count;
};

static ObjectTable s_objects;

int32_t Object_Add(const char* name)
{
    size_t bytes = sizeof(CObject*) * static_cast<size_t>(s_objects.count + 1);
    s_objects.records = static_cast<CObject**>(
        s_objects.records ? MemoryManager::ReAlloc(s_objects.records, bytes, __FILE__, __LINE__)
                          : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    CObject* object = static_cast<CObject*>(MemoryManager::Alloc(sizeof(CObject), __FILE__, __LINE__, true));
    object->m_name = name && name[0] ? ZyStrDup(name) : nullptr;
    object->m_parentIndex = -1;
    object->m_index = s_objects.count;
    s_objects.records[s_objects.count] = object;
    return s_objects.count++;
}

CObject* Object_Data(int32_t index)
{
    return index >= 0 && index < s_objects.count ? s_objects.records[index] : nullptr;
}

bool Object_Exists(int32_t index)
{
    return Object_Data(index) != nullptr;
}

const char* Object_GetName(int32_t index)
{
    const CObject* object = Object_Data(index);
    return object && object->m_name ? object->m_name : "<undefined>";
}

void Object_SetParent(int32_t index, int32_t parentIndex)
{
    CObject* object = Object_Data(index);
    if (!object)
        return;
    object->m_parent = Object_Data(parentIndex);
    object->m_parentIndex = object->m_parent ? parentIndex : -1;
}

int32_t Object_Count()
{
    return s_objects.count;
}

static void CObject_FreeList(CObjectInstanceNode* node)
{
    while (node) {
        CObjectInstanceNode* next = node->next;
        MemoryManager::Free(node);
        node = next;
    }
}

void Object_FreeAll()
{
    for (int32_t i = 0; i < s_objects.count; i++) {
        CObject_FreeList(s_objects.records[i]->m_instancesRecursive);
        MemoryManager::Free(s_objects.records[i]->m_name);
        MemoryManager::Free(s_objects.records[i]->m_events);
        MemoryManager::Free(s_objects.records[i]);
    }
    MemoryManager::Free(s_objects.records);
    s_objects = ObjectTable{};
}

void CObject::AddInstance(CInstance* instance)
{
    int32_t depth = 0;
    for (CObject* object = this; object && depth <= s_objects.count; object = object->m_parent, depth++) {
        auto* node = static_cast<CObjectInstanceNode*>(
            MemoryManager::Alloc(sizeof(CObjectInstanceNode), __FILE__, __LINE__, true));
        node->instance = instance;
        CObjectInstanceNode** tail = &object->m_instancesRecursive;
        while (*tail)
            tail = &(*tail)->next;
        *tail = node;
        object->m_instancesRecursiveCount++;
    }
}

void CObject::RemoveInstance(CInstance* instance)
{
    int32_t depth = 0;
    for (CObject* object = this; object && depth <= s_objects.count; object = object->m_parent, depth++) {
        for (CObjectInstanceNode** link = &object->m_instancesRecursive; *link; link = &(*link)->next) {
            if ((*link)->instance == instance) {
                CObjectInstanceNode* node = *link;
                *link = node->next;
                MemoryManager::Free(node);
                object->m_instancesRecursiveCount--;
                break;
            }
        }
    }
}

bool CObject::HasAncestor(int32_t index) const
{
    int32_t depth = 0;
    for (const CObject* object = m_parent; object && depth <= s_objects.count; object = object->m_parent, depth++)
        if (object->m_index == index)
            return true;
    return false;
}

static int64_t CObject_EventKey(int32_t type, int32_t number)
{
    return (static_cast<int64_t>(type) << 32) | static_cast<uint32_t>(number);
}

CEvent* CObject::GetEvent(int32_t type, int32_t number) const
{
    int64_t key = CObject_EventKey(type, number);
    for (int32_t i = 0; i < m_eventCount; i++)
        if (m_events[i].key == key)
            return m_events[i].event;
    return nullptr;
}

void CObject::SetEvent(int32_t type, int32_t number, CEvent* event)
{
    int64_t key = CObject_EventKey(type, number);
    for (int32_t i = 0; i < m_eventCount; i++) {
        if (m_events[i].key == key) {
            m_events[i].event = event;
            return;
        }
    }
    size_t bytes = sizeof(CObjectEventEntry) * static_cast<size_t>(m_eventCount + 1);
    m_events = static_cast<CObjectEventEntry*>(m_events ? MemoryManager::ReAlloc(m_events, bytes, __FILE__, __LINE__)
                                                        : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    m_events[m_eventCount++] = CObjectEventEntry{key, event};
}

bool OBJT_Load(GameReader* reader)
{
    (void)reader;
    return true;
}
