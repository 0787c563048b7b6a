// InstanceIdMap over the shared Robin Hood map.
#include "instance/instance_id_map.h"

#include <new>

#include "core/hash_map.h"
#include "core/memory_manager.h"
#include "instance/instance.h"

// The id is its own hash: ids are handed out one after another, so the instances made together sit in
// neighbouring cells, each at its home, and making or ending a run of them walks the table in order.
struct InstanceIdKey {
    static uint32_t Hash(int32_t id) { return static_cast<uint32_t>(id); }
    static bool Equals(int32_t a, int32_t b) { return a == b; }
};
using InstanceMap = CHashMap<int32_t, CInstance*, InstanceIdKey>;

static InstanceMap* s_map;
// No id above this was ever entered: the search for the next free id, which asks for ids past every
// one in use, answers without reaching into the table.
static int32_t s_highestId = -1;
static constexpr int32_t INSTANCE_ID_MAP_CELLS = 512;

[[gnu::noinline]] static InstanceMap* InstanceIdMap_Make()
{
    s_map = new (MemoryManager::Alloc(sizeof(InstanceMap), __FILE__, __LINE__, false)) InstanceMap(INSTANCE_ID_MAP_CELLS);
    return s_map;
}

// Every instance made and ended asks for the map: the made one answers without a call.
static inline InstanceMap* InstanceIdMap_Get()
{
    return s_map ? s_map : InstanceIdMap_Make();
}

void InstanceIdMap_Add(CInstance* instance)
{
    InstanceIdMap_Get()->Insert(instance->i_id, instance);
    if (instance->i_id > s_highestId)
        s_highestId = instance->i_id;
}

void InstanceIdMap_Remove(const CInstance* instance)
{
    InstanceMap* map = InstanceIdMap_Get();
    auto* cell = map->Find(instance->i_id);
    if (cell && cell->value == instance)
        map->DeleteAt(cell);
}

CInstance* InstanceIdMap_Find(int32_t id)
{
    if (id < 0 || id > s_highestId)
        return nullptr;
    auto* cell = InstanceIdMap_Get()->Find(id);
    return cell ? cell->value : nullptr;
}

void InstanceIdMap_Clear()
{
    if (!s_map)
        return;
    s_map->~InstanceMap();
    MemoryManager::Free(s_map);
    s_map = nullptr;
    s_highestId = -1;
}

void Instance_DeleteAll()
{
    if (!s_map)
        return;
    int32_t count = s_map->m_count;
    auto* doomed = static_cast<CInstance**>(
        MemoryManager::Alloc(sizeof(CInstance*) * static_cast<size_t>(count > 0 ? count : 1), __FILE__, __LINE__, false));
    int32_t n = 0;
    for (int32_t i = 0; i < s_map->m_capacity; i++)
        if (s_map->m_entries[i].hash && n < count)
            doomed[n++] = s_map->m_entries[i].value;
    s_map->Clear();
    for (int32_t i = 0; i < n; i++)
        Instance_Delete(doomed[i]);
    MemoryManager::Free(doomed);
}
