// InstanceIdMap over the shared Robin Hood map.
#include "instance/instance_id_map.h"

#include <new>

#include "core/hash_map.h"
#include "core/memory_manager.h"
#include "instance/instance.h"

using InstanceMap = CHashMap<int32_t, CInstance*, CHashMapIntKey>;

static InstanceMap* s_map;
static constexpr int32_t INSTANCE_ID_MAP_CELLS = 512;

static InstanceMap* InstanceIdMap_Get()
{
    if (!s_map)
        s_map = new (MemoryManager::Alloc(sizeof(InstanceMap), __FILE__, __LINE__, false)) InstanceMap(INSTANCE_ID_MAP_CELLS);
    return s_map;
}

void InstanceIdMap_Add(CInstance* instance)
{
    InstanceIdMap_Get()->Insert(instance->i_id, instance);
}

void InstanceIdMap_Remove(const CInstance* instance)
{
    InstanceMap* map = InstanceIdMap_Get();
    auto* cell = map->Find(instance->i_id);
    if (cell && cell->value == instance)
        map->Delete(instance->i_id);
}

CInstance* InstanceIdMap_Find(int32_t id)
{
    if (id < 0)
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
}
