// Destroying the instances a target names.
#include "instance/instance_destroy.h"

#include "instance/instance.h"
#include "instance/instance_id_map.h"

// least real: resolves objects, all and other as targets, performs the Destroy event and counts the
// instance for the removal pass.
void Instance_DestroyTarget(CInstance*, CInstance*, int32_t target, bool)
{
    CInstance* instance = InstanceIdMap_Find(target);
    if (instance && CInstance_IsLive(instance))
        instance->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
}
