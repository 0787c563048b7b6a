// CInstance life cycle: construction, the collector's operations, unlinking, ids and destruction.
#include "instance/instance.h"

#include <algorithm>


#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "instance/collision_queue.h"
#include "instance/collision_tree.h"
#include "instance/instance_id_map.h"
#include "instance/object.h"
#include "object/object_setup.h"
#include "physics_world/physics_world.h"
#include "room_record/room.h"
#include "instance/pending_instances.h"
#include "instance/record_pool.h"
#include "script/code_variable.h"
#include "instance/skeleton_state.h"

// An instance's number is its id.
static int Instance_IdPrimitive(ZyObjectBase* object, RValue* out, int)
{
    out->real = static_cast<CInstance*>(object)->i_id;
    out->flags = 0;
    out->kind = VALUE_REAL;
    return 0;
}

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool joinLists)
    : ZyObjectBase(0, VALUE_UNSET),
      m_creationStamp(g_EventStamp), i_objindex(objectIndex), i_x(x), i_y(y), i_xprevious(x), i_yprevious(y),
      i_xstart(x), i_ystart(y), i_id(id)
{
    m_objectKind = OBJECT_KIND_INSTANCE;
    m_className = "[[Instance]]";
    m_primitiveHook = Instance_IdPrimitive;
    m_slotLimit = static_cast<uint32_t>(g_CodeVariables.instances.count);
    for (int32_t& alarm : i_alarm)
        alarm = -1;
    g_TargetLinkOffset = int32_t(reinterpret_cast<char*>(&m_targetLink) - reinterpret_cast<char*>(this));
    SetObjectIndex(objectIndex, joinLists);
    if (GameData_ScriptObjects) {
        JS_SetupInstanceAccessors();
        m_flags |= OBJECT_FLAG_ACCESSORS_PENDING;
    }
    // The window of variables the object's instances reached so far, in an array an ended instance left
    // when one of that width is kept; further ones widen it when reached.
    if (m_object) {
        uint32_t width = m_object->m_slotWidth;
        auto* kept = static_cast<RValue*>(RecordPool_TakeSlots(&g_InstanceRecords, width));
        if (!PropertyMap_ReserveSlotsIn(this, m_object->m_slotBase, width, kept) && kept &&
            !RecordPool_KeepSlots(&g_InstanceRecords, kept, width))
            MemoryManager::Free(kept);
    }
}

void* CInstance::operator new(size_t size)
{
    (void)size;
    void* record = RecordPool_Take(&g_InstanceRecords);
    if (!record)
        MemoryManager::EndProcessForSize(g_InstanceRecords.recordBytes);
    return record;
}

void CInstance::operator delete(void* block)
{
    RecordPool_Give(&g_InstanceRecords, block);
}

void CInstance::LeaveObjectLists()
{
    // An instance whose accessors took their slots (script code looked at all its properties) reached
    // more than its object's code does: its window is no model for the next ones.
    bool model = m_slots && (!GameData_ScriptObjects || (m_flags & OBJECT_FLAG_ACCESSORS_PENDING));
    if (m_object && model) {
        uint32_t low = m_slotBase, high = m_slotBase + m_slotCount;
        if (m_object->m_slotWidth) {
            low = std::min(low, m_object->m_slotBase);
            high = std::max(high, m_object->m_slotBase + m_object->m_slotWidth);
        }
        m_object->m_slotBase = low;
        m_object->m_slotWidth = high - low;
    }
    if (m_objectBeforeChange)
        m_objectBeforeChange->RemoveInstance(this);
    else if (m_object)
        m_object->RemoveInstance(this);
    m_objectBeforeChange = nullptr;
}

void CInstance::DestroyPhysicsBody()
{
    CPhysicsObject* object = m_physicsObject;
    if (!object)
        return;
    if (object->world && object->body)
        object->world->DestroyBody(object);
    object->FreeFixtureMap();
    MemoryManager::Free(object);
    m_physicsObject = nullptr;
}

CInstance::~CInstance()
{
    if (!(m_instanceFlags & INSTANCE_FLAG_PREFREED))
        Run_RemovePendingInstance(this);
    DestroyPhysicsBody();
    if (m_skeleton)
        Instance_ReleaseSkeleton(this);
    MemoryManager::Free(m_pathTimeline);
    m_pathTimeline = nullptr;
    if (!(m_instanceFlags & INSTANCE_FLAG_UNLINKED)) {
        RTree_RemoveInstance(this);
        LeaveObjectLists();
    }
    m_sequenceOwner = nullptr;
    // A gathered target list lives only within its with-statement; one ended there must not stay linked.
    if (m_targetLink.owner)
        TargetList_Remove(this);
    // Ended while still a root (by whoever made it without a room): the container must not keep it.
    if (m_rootIndex >= 0)
        Instance_RemoveRoot(this);
    if (m_collectorSlot >= 0) {
        GC_ReleaseSlot(&g_GCObjectTable, this);
        m_collectorSlot = -1;
    }
}

bool CInstance::Mark(uint32_t* bitmap, int32_t bitCount)
{
    bool marked = ZyObjectBase::Mark(bitmap, bitCount);
    if (marked && m_sequenceOwner)
        m_sequenceOwner->Mark(bitmap, bitCount);
    return marked;
}

// The slot array of an instance the collector ends on this thread: its values let go, it is kept for the
// next instance of its width, or freed when the pool keeps enough.
static void Instance_KeepSlots(CInstance* instance)
{
    RValue* slots = instance->m_slots;
    uint32_t width = instance->m_slotCapacity;
    if (!slots || width == 0 || width > uint32_t(RECORD_POOL_SLOT_WIDTHS))
        return;
    for (uint32_t i = 0; i < instance->m_slotCount; i++)
        if (RValue_KindHasRelease(slots[i].kind))
            RValue_ReleaseContent(&slots[i]);
    instance->m_slots = nullptr;
    instance->m_slotCount = 0;
    instance->m_slotCapacity = 0;
    if (!RecordPool_KeepSlots(&g_InstanceRecords, slots, width))
        MemoryManager::Free(slots);
}

void CInstance::Free(bool keepSmallMap)
{
    Instance_KeepSlots(this);
    FreeSlots(this, keepSmallMap, nullptr);
    delete this;
}

void CInstance::ThreadFree(bool keepSmallMap, GCDeferredRelease* record)
{
    FreeSlots(this, keepSmallMap, record);
    delete this;
}

void CInstance::PreFree()
{
    // On the main thread, before a collector thread may free the record: whatever of the run loop the
    // destructor would touch is left here. Unreachable, it is no root, so it has no container to leave.
    DestroyPhysicsBody();
    Unlink();
    if (m_targetLink.owner)
        TargetList_Remove(this);
    m_rootIndex = -1;
    m_instanceFlags |= INSTANCE_FLAG_PREFREED;
    ZyObjectBase::PreFree();
}

void CInstance::PrefetchEnd() const
{
    ZyObjectBase::PrefetchEnd();
    // The destructor's lines: the flags and links it checks, the body and root place, the target link
    // beside the pool's link to the record's page.
    __builtin_prefetch(&m_instanceFlags, 1);
    __builtin_prefetch(&m_physicsObject, 1);
    __builtin_prefetch(&m_targetLink, 1);
}

void CInstance::Unlink()
{
    PendingInstanceList_DropEntries(this);
    if (m_instanceFlags & INSTANCE_FLAG_UNLINKED)
        return;
    RTree_RemoveInstance(this);
    LeaveObjectLists();
    m_object = nullptr;
    m_instanceFlags |= INSTANCE_FLAG_UNLINKED;
}

void CInstance::SetId(int32_t id, bool rehash)
{
    if (!rehash) {
        i_id = id;
        return;
    }
    InstanceIdMap_Remove(this);
    i_id = id;
    InstanceIdMap_Add(this);
}

void Instance_AddRoot(CInstance* instance)
{
    GC_AddListedRoot(instance, &instance->m_rootIndex);
}

void Instance_RemoveRoot(CInstance* instance)
{
    if (!g_GCRootContainer || !instance)
        return;
    instance->DestroyPhysicsBody();
    GC_RemoveListedRoot(instance, &instance->m_rootIndex);
}

void Instance_Delete(CInstance* instance)
{
    if (!instance)
        return;
    Instance_RemoveRoot(instance);
    GC_RemoveFromGenerations(instance);
    ZyObjectBase::DestroyWithoutDispose(instance, false);
}

void Instance_Adopt(CInstance* instance)
{
    if (instance && g_GCRootContainer)
        GC_RegisterNew(instance);
}
