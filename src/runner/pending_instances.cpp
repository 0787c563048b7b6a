// Applying the pending instance lists: activation changes, finished object changes and depth moves.
#include "runner/pending_instances.h"

#include "core/run_state.h"
#include "instance/instance.h"
#include "instance/room_entry.h"
#include "particles/particles_setup.h"
#include "room/layer_manager.h"
#include "room/room_operations.h"
#include "room_record/room.h"
#include "script/profiler.h"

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
            Room_ApplyActivation(room);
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
