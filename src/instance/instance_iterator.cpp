// Walking the instances a target names.
#include "instance/instance_iterator.h"

#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "instance/object_table.h"
#include "instance/pending_instances.h"
#include "room_record/room.h"
#include "script/code_variable.h"

// Turns a target value into a walk over objects. Init picks the starting phase; an object index
// then goes through phases 0 to 3 in rising order, while the other targets stay in one of the two
// negative phases. Current moves the phase on when a pending list holds no further match, and it
// stores where it found one, so a loop must call Current before each Next. The two pending lists
// share the position field, which goes back to 0 between them. The inline Current and Next test
// for phase 0 by number, so PHASE_OBJECT must keep that value.
enum IteratorPhase : int32_t {
    PHASE_ALL = -2,
    PHASE_SINGLE = -1,
    PHASE_OBJECT = 0,
    PHASE_OBJECT_CHANGES = 1,
    PHASE_ACTIVATIONS = 2,
    PHASE_DEACTIVATED = 3,
};

CInstance* Instance_FirstLiveInRoom()
{
    if (!g_RunRoom)
        return nullptr;
    for (CInstance* instance = g_RunRoom->m_active.first; instance; instance = instance->m_roomNext)
        if (CInstance_IsLive(instance))
            return instance;
    return nullptr;
}

CInstance* Instance_FirstLiveOfObject(int32_t objectIndex)
{
    const CObject* object = Object_Data(objectIndex);
    if (!object)
        return nullptr;
    // A node without an instance ends the list just as a null node does.
    for (const CObjectInstanceNode* node = object->m_instancesRecursive.first; node && node->instance; node = node->next)
        if (CInstance_IsLive(node->instance))
            return node->instance;
    return nullptr;
}

// Flags are not checked here, so unlike the two functions above this can return an instance
// already marked dead.
ZyObjectBase* ResolveTargetObject(CInstance* self, CInstance* other, int32_t target)
{
    CInstanceIterator iterator;
    iterator.Init(target, self, other, false);
    return iterator.Current();
}

void CInstanceIterator::Init(int32_t targetValue, CInstance* self, CInstance* other, bool deactivated)
{
    node = nullptr;
    current = nullptr;
    deactivatedCursor = nullptr;
    object = nullptr;
    single = nullptr;
    target = targetValue;
    // The default phase covers global, self, other and instance ids; with single left null the
    // walk is over at once, as for -3 without a room.
    phase = PHASE_SINGLE;
    position = 0;
    includeDeactivated = deactivated;
    switch (targetValue) {
    case -5:
        single = g_GlobalObject;
        return;
    case -3:
        if (g_RunRoom) {
            current = g_RunRoom->m_active.first;
            phase = PHASE_ALL;
        }
        return;
    case -2:
        single = other;
        return;
    case -1:
        single = self;
        return;
    default:
        break;
    }
    // 100000 is looked up as an instance id, 99999 as an object index.
    if (targetValue > 99999) {
        single = InstanceIdMap_Find(targetValue);
        return;
    }
    phase = PHASE_OBJECT;
    object = Object_Data(targetValue);
    node = object ? object->m_instancesRecursive.first : nullptr;
    // Even with an empty list the walk goes on, because a pending instance may already carry this
    // object index.
    if (!node || !node->instance)
        phase = PHASE_OBJECT_CHANGES;
}

// From `from`, the first entry of the list whose object index is exactly the target; -1 when none.
static int32_t InstanceIterator_FindPending(const PendingInstanceList* list, int32_t from, int32_t target)
{
    for (int32_t i = from; i < list->count; i++)
        if (list->items[i]->i_objindex == target)
            return i;
    return -1;
}

// Descendants count as matches here, while the pending lists are searched for the exact index
// only.
static bool InstanceIterator_MatchesObject(const CInstance* instance, int32_t target)
{
    return instance->i_objindex == target || (instance->m_object && instance->m_object->HasAncestor(target));
}

ZyObjectBase* CInstanceIterator::CurrentSlow()
{
    switch (phase) {
    case PHASE_SINGLE:
        return single;
    case PHASE_ALL:
        return current;
    case PHASE_OBJECT:
        return node ? node->instance : nullptr;
    // ChangeObject leaves an instance in its old object's list until FinishObjectChange, so this
    // phase is what lets a walk over the new object find it.
    case PHASE_OBJECT_CHANGES: {
        int32_t at = InstanceIterator_FindPending(&Run_PendingObjectChanges, position, target);
        if (at >= 0) {
            // Storing the match lets NextSlow step past it. With matches at 2 and 5, position
            // becomes 2, Next makes it 3, and the next search finds 5.
            position = at;
            return Run_PendingObjectChanges.items[at];
        }
        phase = PHASE_ACTIVATIONS;
        position = 0;
    }
        [[fallthrough]];
    case PHASE_ACTIVATIONS: {
        int32_t at = InstanceIterator_FindPending(&Run_PendingActivations, position, target);
        if (at >= 0) {
            position = at;
            return Run_PendingActivations.items[at];
        }
        phase = PHASE_DEACTIVATED;
        // The cursor is still null from Init on this return, so later calls in the last phase also
        // give null.
        if (!includeDeactivated || !g_RunRoom)
            return nullptr;
        deactivatedCursor = g_RunRoom->m_deactivated.first;
    }
        [[fallthrough]];
    case PHASE_DEACTIVATED:
        while (deactivatedCursor && !InstanceIterator_MatchesObject(deactivatedCursor, target))
            deactivatedCursor = deactivatedCursor->m_roomNext;
        return deactivatedCursor;
    default:
        return nullptr;
    }
}

void CInstanceIterator::NextSlow()
{
    switch (phase) {
    case PHASE_SINGLE:
        single = nullptr;
        break;
    case PHASE_ALL:
        current = current ? current->m_roomNext : nullptr;
        break;
    case PHASE_OBJECT:
        node = node ? node->next : nullptr;
        if (!node || !node->instance) {
            phase = PHASE_OBJECT_CHANGES;
            position = 0;
        }
        break;
    case PHASE_OBJECT_CHANGES:
        if (position < Run_PendingObjectChanges.count) {
            position++;
        } else {
            phase = PHASE_ACTIVATIONS;
            position = 0;
        }
        break;
    case PHASE_ACTIVATIONS:
        if (position < Run_PendingActivations.count)
            position++;
        else
            phase = PHASE_DEACTIVATED;
        break;
    case PHASE_DEACTIVATED:
        // This may land on an instance of another object; CurrentSlow skips ahead to the next
        // match.
        if (deactivatedCursor)
            deactivatedCursor = deactivatedCursor->m_roomNext;
        break;
    default:
        break;
    }
}
