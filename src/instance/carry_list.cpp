// The carry list: two parallel arrays, instances and their layer names, growing by 6 from 10.
#include "instance/carry_list.h"

#include "core/memory_manager.h"
#include "core/text.h"
#include "instance/instance.h"

// Keeps the carried instances and their layer names in step: entry n of one array belongs to entry
// n of the other, under one count and one capacity. The list owns its copies of the names and
// frees them, but only points at the instances. It can be filled again after either
// CarryList_Clear or CarryList_Free.
static CInstance** s_instances;
static char** s_layerNames;
static int32_t s_count;
static int32_t s_capacity;

static void Carry_Reserve(int32_t capacity)
{
    s_instances = static_cast<CInstance**>(MemoryManager::ReAlloc(
        s_instances, sizeof(CInstance*) * static_cast<size_t>(capacity), __FILE__, __LINE__));
    s_layerNames = static_cast<char**>(
        MemoryManager::ReAlloc(s_layerNames, sizeof(char*) * static_cast<size_t>(capacity), __FILE__, __LINE__));
    s_capacity = capacity;
}

void CarryList_Append(CInstance* instance, const char* layerName)
{
    if (!instance)
        return;
    // Capacity runs 0, 10, 16, 22, and both arrays grow together.
    if (s_count == s_capacity)
        Carry_Reserve(s_capacity ? s_capacity + 6 : 10);
    s_instances[s_count] = instance;
    s_layerNames[s_count] = layerName ? ZyStrDup(layerName) : nullptr;
    s_count++;
}

void CarryList_Clear()
{
    for (int32_t i = 0; i < s_count; i++)
        MemoryManager::Free(s_layerNames[i]);
    s_count = 0;
    // Also brings a list that had grown back to 10 entries.
    Carry_Reserve(10);
}

int32_t CarryList_Count()
{
    return s_count;
}

CInstance* CarryList_Instance(int32_t n)
{
    return n >= 0 && n < s_count ? s_instances[n] : nullptr;
}

const char* CarryList_LayerName(int32_t n)
{
    return n >= 0 && n < s_count ? s_layerNames[n] : nullptr;
}

bool CarryList_HasId(int32_t id)
{
    for (int32_t i = 0; i < s_count; i++)
        if (s_instances[i]->i_id == id)
            return true;
    return false;
}

void CarryList_Free()
{
    for (int32_t i = 0; i < s_count; i++)
        MemoryManager::Free(s_layerNames[i]);
    MemoryManager::Free(s_instances);
    MemoryManager::Free(s_layerNames);
    s_instances = nullptr;
    s_layerNames = nullptr;
    // With the capacity at 0, the next append reserves afresh.
    s_count = s_capacity = 0;
}
