// Finding the instances a target names.
#include "instance/instance_iterator.h"

#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "instance/object_table.h"
#include "room/room.h"
#include "script/globals.h"

CInstance* Instance_FirstLiveInRoom()
{
    if (!g_RunRoom)
        return nullptr;
    for (CInstance* instance = g_RunRoom->m_activeFirst; instance; instance = instance->m_roomNext)
        if (CInstance_IsLive(instance))
            return instance;
    return nullptr;
}

CInstance* Instance_FirstLiveOfObject(int32_t objectIndex)
{
    const CObject* object = Object_Data(objectIndex);
    if (!object)
        return nullptr;
    for (const CObjectInstanceNode* node = object->m_instancesRecursive; node && node->instance; node = node->next)
        if (CInstance_IsLive(node->instance))
            return node->instance;
    return nullptr;
}

void CInstanceIterator::Init(CInstanceIterator* iterator, int32_t target, CInstance* self, CInstance* other, int flags)
{
    (void)flags;
    ZyObjectBase* current = nullptr;
    if (target == -1)
        current = self;
    else if (target == -2)
        current = other;
    else if (target == -3)
        current = Instance_FirstLiveInRoom();
    else if (target == -5)
        current = g_GlobalObject;
    else if (target >= 0 && target < 100000)
        current = Instance_FirstLiveOfObject(target);
    else if (target >= 100000) {
        CInstance* instance = InstanceIdMap_Find(target);
        current = instance && !CInstance_IsDestroyed(instance) ? instance : nullptr;
    }
    iterator->m_current = current;
}
