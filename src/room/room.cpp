// The running room's instance list.
#include "room/room.h"

#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "instance/object_table.h"

CRoom* g_RunRoom;
int32_t g_LastInstanceId = 100000;

CInstance* CRoom::AddInstance(int32_t objectIndex, float x, float y)
{
    auto* instance = new CInstance(x, y, ++g_LastInstanceId, objectIndex, true);
    InstanceIdMap_Add(instance);
    instance->m_roomPrevious = m_activeLast;
    if (m_activeLast)
        m_activeLast->m_roomNext = instance;
    else
        m_activeFirst = instance;
    m_activeLast = instance;
    m_activeCount++;
    return instance;
}

void CRoom::DeleteInstance(CInstance* instance)
{
    if (instance->m_roomPrevious)
        instance->m_roomPrevious->m_roomNext = instance->m_roomNext;
    else if (m_activeFirst == instance)
        m_activeFirst = instance->m_roomNext;
    if (instance->m_roomNext)
        instance->m_roomNext->m_roomPrevious = instance->m_roomPrevious;
    else if (m_activeLast == instance)
        m_activeLast = instance->m_roomPrevious;
    instance->m_roomNext = instance->m_roomPrevious = nullptr;
    m_activeCount--;
    if (instance->m_object)
        instance->m_object->RemoveInstance(instance);
    InstanceIdMap_Remove(instance);
}
