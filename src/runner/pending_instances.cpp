// Pending instance lists: arrays of 32 entries at first, doubled when full.
#include "runner/pending_instances.h"

#include "core/memory_manager.h"
#include "core/run_switches.h"
#include "instance/instance.h"
#include "instance/instance_chain.h"
#include "particles/particle_system.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "script/profiler.h"

PendingInstanceList Run_PendingActivations;
PendingInstanceList Run_PendingObjectChanges;
PendingInstanceList Run_PendingDepthChanges;

void PendingInstanceList_Add(PendingInstanceList* list, CInstance* instance)
{
    if (list->count == list->capacity) {
        list->capacity = list->capacity ? list->capacity * 2 : 32;
        size_t bytes = sizeof(CInstance*) * static_cast<size_t>(list->capacity);
        list->items = static_cast<CInstance**>(list->items ? MemoryManager::ReAlloc(list->items, bytes, __FILE__, __LINE__)
                                                           : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
    }
    list->items[list->count++] = instance;
}

bool PendingInstanceList_Holds(const PendingInstanceList* list, const CInstance* instance)
{
    for (int32_t i = 0; i < list->count; i++)
        if (list->items[i] == instance)
            return true;
    return false;
}

void PendingInstanceList_AddOnce(PendingInstanceList* list, CInstance* instance)
{
    if (!PendingInstanceList_Holds(list, instance))
        PendingInstanceList_Add(list, instance);
}

void PendingInstanceList_Clear(PendingInstanceList* list)
{
    list->count = 0;
}

static void PendingInstanceList_RemoveAll(PendingInstanceList* list, const CInstance* instance)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < list->count; i++)
        if (list->items[i] != instance)
            list->items[kept++] = list->items[i];
    list->count = kept;
}

void Run_DropPendingEntries(CInstance* instance)
{
    PendingInstanceList_RemoveAll(&Run_PendingActivations, instance);
    PendingInstanceList_RemoveAll(&Run_PendingDepthChanges, instance);
    PendingInstanceList_RemoveAll(&Run_PendingObjectChanges, instance);
}

void Run_RemovePendingInstance(CInstance* instance)
{
    // A freed instance must not stay in the room's lists, where a waiting activation change would move it.
    if (Run_PendingActivations.count > 0 && g_RunRoom)
        g_RunRoom->RemoveInstance(instance);
    Run_DropPendingEntries(instance);
}

// An instance in the active list moves to the place of its new depth; a deactivated one only takes
// the depth, so neither list is corrupted by unlinking it from the wrong one.
static void Run_ApplyDepthChange(CRoom* room, CInstance* instance)
{
    if (GameData_NewFormat) {
        CLayerManager::UpdateInstanceDepth(room, instance);
        return;
    }
    if (!CInstance_IsDestroyed(instance) && !(instance->m_instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST)
        && InstanceChain_Holds(&room->m_active, instance)) {
        InstanceChain_Remove(&room->m_active, instance);
        InstanceChain_InsertByDepth(&room->m_active, instance);
    }
    instance->i_sortdepth = instance->i_depth;
}

void UpdateActiveLists()
{
    bool profiled = g_ProfilerActive;
    if (profiled)
        Profiler_Start(PROFILER_KIND_SECTION, PROFILER_SECTION_UPDATE_ACTIVE_LISTS);
    CRoom* room = g_RunRoom;
    if (Run_PendingActivations.count > 0) {
        if (room)
            room->ApplyActivation();
        PendingInstanceList_Clear(&Run_PendingActivations);
    }
    // Entries are read by position: finishing a change may queue another.
    for (int32_t i = 0; i < Run_PendingObjectChanges.count; i++) {
        CInstance* instance = Run_PendingObjectChanges.items[i];
        instance->FinishObjectChange();
        instance->m_instanceFlags &= ~INSTANCE_FLAG_CHANGE_PENDING;
    }
    PendingInstanceList_Clear(&Run_PendingObjectChanges);
    if (room)
        for (int32_t i = 0; i < Run_PendingDepthChanges.count; i++)
            Run_ApplyDepthChange(room, Run_PendingDepthChanges.items[i]);
    PendingInstanceList_Clear(&Run_PendingDepthChanges);
    ParticleSystem_ApplyDepthChanges();
    if (profiled)
        Profiler_End();
}
