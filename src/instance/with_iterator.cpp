// With-statement iteration: target resolution and instance snapshots.
#include "instance/with_iterator.h"

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "instance/object_table.h"
#include "instance/pending_instances.h"
#include "room_record/room.h"
#include "script/runtime_error.h"

// Works out which instances a with statement runs over and fixes them in an array, so that changes
// the body makes to the room's or object's lists do not alter the walk. Groups are gathered in the
// shared g_TargetList and drained by WithSnapshot_Take, or read straight from the object's list
// when nothing is pending. The last instance collected goes to self and the others wait below the
// cursor. Each collection empties the shared list first, so one must be taken before the next
// starts. WithIterator_End frees the array and restores self and other.
int32_t WithSnapshot_CollectAll()
{
    TargetList_Clear();
    if (!g_RunRoom)
        return 0;
    for (CInstance* instance = g_RunRoom->m_active.first; instance; instance = instance->m_roomNext)
        if (CInstance_IsLive(instance))
            TargetList_Append(instance);
    return TargetList_Count();
}

// Appends without clearing, so the caller must have emptied the list. Only an exact object index
// matches here, not a descendant's.
static void WithSnapshot_CollectPending(const PendingInstanceList* list, int32_t objectIndex)
{
    for (int32_t i = 0; i < list->count; i++) {
        CInstance* instance = list->items[i];
        if (instance->i_objindex == objectIndex && CInstance_IsLive(instance))
            TargetList_Append(instance);
    }
}

int32_t WithSnapshot_CollectObject(int32_t objectIndex)
{
    // Clearing before the lookup leaves an unknown object with an empty list, not the previous
    // collection.
    TargetList_Clear();
    const CObject* object = Object_Data(objectIndex);
    if (!object)
        return 0;
    for (const CObjectInstanceNode* node = object->m_instancesRecursive.first; node; node = node->next)
        if (node->instance && CInstance_IsLive(node->instance))
            TargetList_Append(node->instance);
    WithSnapshot_CollectPending(&Run_PendingObjectChanges, objectIndex);
    WithSnapshot_CollectPending(&Run_PendingActivations, objectIndex);
    return TargetList_Count();
}

CInstance* WithSnapshot_Take(CInstance*** snapshot)
{
    int32_t count = TargetList_Count();
    *snapshot = nullptr;
    CInstance* last = count > 0 ? TargetList_InstanceOf(g_TargetList.previous) : nullptr;
    if (count >= 2) {
        auto* array = static_cast<CInstance**>(
            MemoryManager::Alloc(sizeof(CInstance*) * static_cast<size_t>(count), __FILE__, __LINE__, false));
        // The null in slot 0 is a stop mark for WithIterator_Next. Collecting A, B, C returns C
        // and stores [null, A, B], so the body runs for C, B, then A.
        array[0] = nullptr;
        int32_t k = 1;
        // Stops short of the final link, which is returned instead; slots 1 to count - 1 are
        // filled.
        for (TargetLink* link = g_TargetList.next; link != g_TargetList.previous; link = link->next)
            array[k++] = TargetList_InstanceOf(link);
        *snapshot = array;
    }
    TargetList_Clear();
    return last;
}

// Runs one instance (or struct): no snapshot is needed.
static int32_t With_One(CInstance** self, CInstance** other, CInstance* target, CInstance* oldSelf)
{
    *self = target;
    *other = oldSelf;
    return 1;
}

static int32_t With_Collected(WithIterator* iterator, CInstance** self, CInstance** other, int32_t count)
{
    // An empty collection leaves self and other untouched.
    if (count <= 0)
        return 0;
    CInstance* first = WithSnapshot_Take(&iterator->snapshot);
    // Points one past the end because WithIterator_Next decrements before it reads.
    iterator->cursor = iterator->snapshot ? iterator->snapshot + count : nullptr;
    *other = iterator->savedSelf;
    *self = first;
    return count;
}

static int32_t With_Code(WithIterator* iterator, CInstance** self, CInstance** other, int32_t target)
{
    CInstance* oldSelf = iterator->savedSelf;
    switch (target) {
    case -1:
    case -6:
        return With_One(self, other, oldSelf, oldSelf);
    case -2:
        // The target is the enclosing other, while the body's other becomes the old self, so the
        // two swap.
        return With_One(self, other, iterator->savedOther, oldSelf);
    case -3:
        return With_Collected(iterator, self, other, WithSnapshot_CollectAll());
    case -4:
    case -5:
    case -7:
        return -1;
    default:
        break;
    }
    if (target < 0)
        return 0;
    // Splits object indices from instance ids: 5 means object 5 and its descendants, 100003 means
    // the single instance with that id.
    if (target < 100000)
        return With_Collected(iterator, self, other, WithSnapshot_CollectObject(target));
    CInstance* instance = InstanceIdMap_Find(target);
    if (!instance || !CInstance_IsLive(instance))
        return 0;
    return With_One(self, other, instance, oldSelf);
}

// An object's own list when no pending instance can join it: no collection list is needed.
static int32_t With_ObjectDirect(WithIterator* iterator, CInstance** self, CInstance** other, const CObject* object)
{
    int32_t count = 0;
    // This count sizes the array, so it must use the same liveness test as the filling pass below.
    for (const CObjectInstanceNode* node = object->m_instancesRecursive.first; node; node = node->next)
        count += node->instance && CInstance_IsLive(node->instance);
    if (count == 0)
        return 0;
    CInstance** array = nullptr;
    if (count >= 2) {
        array = static_cast<CInstance**>(
            MemoryManager::Alloc(sizeof(CInstance*) * static_cast<size_t>(count), __FILE__, __LINE__, false));
        array[0] = nullptr;
    }
    CInstance* last = nullptr;
    int32_t k = 0;
    for (const CObjectInstanceNode* node = object->m_instancesRecursive.first; node; node = node->next) {
        if (!node->instance || !CInstance_IsLive(node->instance))
            continue;
        // Each instance is stored only when a later one turns up, so the final one stays in last.
        // With a single live instance nothing is stored and the null array is not touched.
        if (last)
            array[++k] = last;
        last = node->instance;
    }
    iterator->snapshot = array;
    iterator->cursor = array ? array + count : nullptr;
    *other = iterator->savedSelf;
    *self = last;
    return count;
}

int32_t WithIterator_Begin(WithIterator* iterator, CInstance** self, CInstance** other, const RValue* target)
{
    // Saved before any target is examined, so WithIterator_End can restore both even when no body
    // runs.
    iterator->savedSelf = *self;
    iterator->savedOther = *other;
    iterator->snapshot = nullptr;
    iterator->cursor = nullptr;
    if (target->kind == VALUE_REAL) {
        double code = target->real;
        if (code == -1.0)
            return With_One(self, other, iterator->savedSelf, iterator->savedSelf);
        bool noPending = Run_PendingObjectChanges.count == 0 && Run_PendingActivations.count == 0;
        // The range test comes first, so the cast cannot overflow. A fraction such as 5.5, or any
        // pending instance, takes the general path below.
        if (code >= 0 && code < 100000 && code == static_cast<int32_t>(code) && noPending) {
            const CObject* object = Object_Data(static_cast<int32_t>(code));
            return object ? With_ObjectDirect(iterator, self, other, object) : 0;
        }
    }
    switch (RValue_Kind(target)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        return With_Code(iterator, self, other, RValue_ToInt32(target));
    case VALUE_OBJECT:
        return With_One(self, other, reinterpret_cast<CInstance*>(target->obj), iterator->savedSelf);
    default:
        // Under error catching the body is skipped: the payload of such a value is no object.
        RaiseError("invalid with reference");
        return 0;
    }
}

void WithIterator_End(WithIterator* iterator, CInstance** self, CInstance** other)
{
    if (iterator->snapshot) {
        MemoryManager::Free(iterator->snapshot);
        // Nulling the pointer keeps a second call from freeing the array again.
        iterator->snapshot = nullptr;
    }
    iterator->cursor = nullptr;
    *self = iterator->savedSelf;
    *other = iterator->savedOther;
}
