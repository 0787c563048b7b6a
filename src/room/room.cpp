// The running room: its instance lists and the storage it owns.
#include "room/room.h"

#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "instance/object_table.h"
#include "core/memory_manager.h"

CRoom* g_RunRoom;
int32_t g_LastInstanceId = 100000;
bool g_RoomLayerDepth;

CRoom::~CRoom()
{
    MemoryManager::Free(m_caption);
    MemoryManager::Free(m_layers);
}

CInstance* CRoom::AddInstance(int32_t objectIndex, float x, float y)
{
    auto* instance = new CInstance(x, y, ++g_LastInstanceId, objectIndex, true);
    InstanceIdMap_Add(instance);
    InstanceChain_Append(&m_active, instance);
    return instance;
}

void CRoom::DeleteInstance(CInstance* instance)
{
    if (InstanceChain_Holds(&m_active, instance))
        InstanceChain_Remove(&m_active, instance);
    else if (InstanceChain_Holds(&m_deactivated, instance))
        InstanceChain_Remove(&m_deactivated, instance);
    if (instance->m_object)
        instance->m_object->RemoveInstance(instance);
    InstanceIdMap_Remove(instance);
}
