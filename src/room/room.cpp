// The running room's instance lists.
#include "room/room.h"

#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "instance/object_table.h"

CRoom* g_RunRoom;
int32_t g_LastInstanceId = 100000;
bool g_RoomLayerDepth;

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
