// Destroying the instances a target names.
#include "instance/instance_destroy.h"

#include "instance/instance.h"
#include "instance/instance_iterator.h"
#include "instance/instance_ops.h"
#include "script/event.h"
#include "instance/perform_event.h"

// Skips whatever is not a live instance, then hands it to Run_InstanceDestroy or runs Clean Up
// alone. Run_InstanceDestroy sets DESTROY_DONE before its events, so a nested call from them
// without the event does not run Clean Up or mark the instance again.
void Instance_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool withEvent)
{
    CInstanceIterator it;
    it.Init(target, self, other, false);
    for (ZyObjectBase* object = it.Current(); object; it.Next(), object = it.Current()) {
        CInstance* instance = CInstance_From(object);
        if (!instance || !CInstance_IsLive(instance))
            continue;
        if (withEvent) {
            Run_InstanceDestroy(instance);
        } else if (!(instance->m_instanceFlags & INSTANCE_FLAG_DESTROY_DONE)) {
            PerformEvent_Instance(instance, instance, EVENT_CLEANUP, 0);
            Instance_MarkDead(instance);
        }
    }
}
