// Activation and deactivation by all, target and region, and their builtins.
#include "instance/instance_activation.h"

#include "core/builtin_record.h"
#include "core/object_model.h"
#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "instance/instance_iterator.h"
#include "instance/object.h"
#include "instance/pending_instances.h"
#include "room_record/room.h"
#include "script/builtin_table.h"

namespace {

// Between this call and the applying of the queue an instance's flag and the chain it is linked in
// disagree. The flag is what the rest of this code goes by, so a change takes effect for the next
// call in the same step even though the chains have not moved.
void Activation_Change(CInstance* instance, bool deactivate)
{
    instance->SetDeactivated(deactivate);
    PendingInstanceList_Add(&Run_PendingActivations, instance);
}

bool Instance_IsDeactivated(const CInstance* instance)
{
    return (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
}

void Snapshot_Add(CollisionFound* out, const InstanceChain& chain, bool deactivated)
{
    // The flag decides, not the chain being walked, so an instance whose change is still queued is
    // sorted by its new state. Destroyed instances are left out here, which is why the activating
    // loops below do not test for them again.
    for (CInstance* instance = chain.first; instance; instance = instance->m_roomNext)
        if (!CInstance_IsDestroyed(instance) && Instance_IsDeactivated(instance) == deactivated)
            CollisionFound_Add(out, instance);
}

// Callers work through this copy instead of the chains themselves. The list is emptied first, so
// without a room the result is an empty list and the callers' loops do nothing.
void Snapshot_Build(CollisionFound* out, bool deactivated)
{
    out->count = 0;
    if (!g_RunRoom)
        return;
    const InstanceChain& home = deactivated ? g_RunRoom->m_deactivated : g_RunRoom->m_active;
    const InstanceChain& away = deactivated ? g_RunRoom->m_active : g_RunRoom->m_deactivated;
    Snapshot_Add(out, home, deactivated);
    // An instance deactivated earlier in the step has its flag set but is still linked in
    // m_active. A request for deactivated instances misses it in the home chain and finds it in
    // this second walk. With nothing queued the walk is skipped.
    if (Run_PendingActivations.count > 0)
        Snapshot_Add(out, away, deactivated);
}

// The box brought up to date; outside when it lies wholly beyond one edge of the region.
bool Box_OutsideRegion(CInstance* instance, float left, float top, float width, float height)
{
    // The stored box may lag behind the instance's position, scale or angle, so a dirty one is
    // recomputed before its edges are read.
    if (instance->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        instance->Compute_BoundingBox(true);
    const InstanceBox& box = instance->i_bbox;
    // Touching an edge counts as meeting the region. With left 100 and width 50, a box whose right
    // is 100 or whose left is 150 is not outside, while a right of 99 or a left of 151 is.
    return top > float(box.bottom) || left > float(box.right) || float(box.left) > left + width
           || float(box.top) > top + height;
}

// Deactivates a live instance whose box is outside the region when inside is false, or meets it when true.
void Instance_DeactivateIfInRegion(CInstance* instance, float left, float top, float width, float height, bool inside)
{
    bool outside = Box_OutsideRegion(instance, left, top, width, height);
    // The two booleans differ in just the wanted cases: inside true picks boxes that are not
    // outside, inside false picks boxes that are.
    if (outside != inside)
        Activation_Change(instance, true);
}

// Activates a deactivated instance as deactivation would have chosen it: by its box with a sprite or a
// mask, by its position without either.
void Instance_ActivateIfInRegion(CInstance* instance, float left, float top, float width, float height, bool inside)
{
    bool outside;
    // Index 0 is a valid sprite or mask, so only negative values mean there is none. The position
    // test is inclusive on all four edges: an i_x equal to left or to left + width still counts as
    // in the region.
    if (instance->i_spriteindex >= 0 || instance->i_maskindex >= 0)
        outside = Box_OutsideRegion(instance, left, top, width, height);
    else
        outside = instance->i_x < left || instance->i_x > left + width || instance->i_y < top
                  || instance->i_y > top + height;
    if (outside != inside)
        Activation_Change(instance, false);
}

}  // namespace

void Instance_SnapshotActive(CollisionFound* out)
{
    Snapshot_Build(out, false);
}

void Instance_SnapshotInactive(CollisionFound* out)
{
    Snapshot_Build(out, true);
}

void Instance_DeactivateAll(CInstance* caller, bool notme)
{
    CollisionFound snapshot{};
    Instance_SnapshotActive(&snapshot);
    for (int32_t i = 0; i < snapshot.count; i++)
        if (CInstance_IsLive(snapshot.items[i]))
            Activation_Change(snapshot.items[i], true);
    CollisionFound_Free(&snapshot);
    // The loop above has switched the caller off with the others, so notme switches it back on
    // afterwards. Its flag ends clear and it has been handed to the queue twice, which the queue's
    // handling has to allow for.
    caller = CInstance_From(caller);
    if (notme && caller && !CInstance_IsDestroyed(caller))
        Activation_Change(caller, false);
}

// Works in three passes: collect, flag, queue. No flag changes while the iterator is still
// running, so the iteration cannot be disturbed by its own effects, and every hit is flagged
// before the first one is queued.
void Instance_DeactivateTarget(CInstance* self, CInstance* other, int32_t target)
{
    CollisionFound hits{};
    CInstanceIterator it;
    it.Init(target, self, other, false);
    for (ZyObjectBase* object = it.Current(); object; it.Next(), object = it.Current()) {
        auto* instance = static_cast<CInstance*>(object);
        // The kind is tested first because an iterated object need not be an instance; the cast
        // pointer is used only once the kind has been confirmed.
        if (object->m_objectKind == OBJECT_KIND_INSTANCE && CInstance_IsLive(instance))
            CollisionFound_Add(&hits, instance);
    }
    for (int32_t i = 0; i < hits.count; i++)
        hits.items[i]->SetDeactivated(true);
    for (int32_t i = 0; i < hits.count; i++)
        PendingInstanceList_Add(&Run_PendingActivations, hits.items[i]);
    CollisionFound_Free(&hits);
}

void Instance_DeactivateRegion(CInstance* caller, float left, float top, float width, float height, bool inside,
                               bool notme)
{
    CollisionFound snapshot{};
    Instance_SnapshotActive(&snapshot);
    for (int32_t i = 0; i < snapshot.count; i++) {
        CInstance* instance = snapshot.items[i];
        if (CInstance_IsLive(instance))
            Instance_DeactivateIfInRegion(instance, left, top, width, height, inside);
    }
    CollisionFound_Free(&snapshot);
    caller = CInstance_From(caller);
    // Unlike in Instance_DeactivateAll, the caller may not have been picked by the region. The
    // flag test keeps a caller that is still active out of the queue.
    if (notme && caller && Instance_IsDeactivated(caller) && !CInstance_IsDestroyed(caller))
        Activation_Change(caller, false);
}

void Instance_ActivateAll()
{
    CollisionFound snapshot{};
    Instance_SnapshotInactive(&snapshot);
    for (int32_t i = 0; i < snapshot.count; i++)
        Activation_Change(snapshot.items[i], false);
    CollisionFound_Free(&snapshot);
}

// The target is narrowed in order: everything, self (-1) or other (-2), a single instance id, and
// whatever remains is compared as an object index. The id range has to be handled before the
// object match.
void Instance_ActivateTarget(CInstance* self, CInstance* other, int32_t target)
{
    if (target == COLLISION_TARGET_ALL) {
        Instance_ActivateAll();
        return;
    }
    if (target == -1 || target == -2) {
        CInstance* instance = CInstance_From(target == -1 ? self : other);
        // No flag test here: self or other is queued even when it is already active.
        if (instance && !CInstance_IsDestroyed(instance))
            Activation_Change(instance, false);
        return;
    }
    if (target >= COLLISION_FIRST_INSTANCE_ID) {
        CInstance* instance = InstanceIdMap_Find(target);
        // An id that finds no instance, or one that is already active or destroyed, leaves
        // everything unchanged.
        if (instance && Instance_IsDeactivated(instance) && !CInstance_IsDestroyed(instance))
            Activation_Change(instance, false);
        return;
    }
    CollisionFound snapshot{};
    Instance_SnapshotInactive(&snapshot);
    for (int32_t i = 0; i < snapshot.count; i++) {
        CInstance* instance = snapshot.items[i];
        // Descendants count too: an instance matches when its own object is the target or has the
        // target as an ancestor.
        if (instance->i_objindex == target || (instance->m_object && instance->m_object->HasAncestor(target)))
            Activation_Change(instance, false);
    }
    CollisionFound_Free(&snapshot);
}

void Instance_ActivateRegion(float left, float top, float width, float height, bool inside)
{
    CollisionFound snapshot{};
    Instance_SnapshotInactive(&snapshot);
    for (int32_t i = 0; i < snapshot.count; i++)
        Instance_ActivateIfInRegion(snapshot.items[i], left, top, width, height, inside);
    CollisionFound_Free(&snapshot);
}

// The result parameter is unnamed in these builtins, so none of them writes a value for the
// script; they only convert arguments by position and pass them on.
void F_InstanceDeactivateAll(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    Instance_DeactivateAll(self, ZyGetBool(args, 0));
}
void F_InstanceDeactivateObject(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    Instance_DeactivateTarget(self, other, ZyGetInt32(args, 0));
}
void F_InstanceDeactivateRegion(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    Instance_DeactivateRegion(self, ZyGetFloat(args, 0), ZyGetFloat(args, 1), ZyGetFloat(args, 2),
                              ZyGetFloat(args, 3), ZyGetBool(args, 4), ZyGetBool(args, 5));
}
void F_InstanceActivateAll(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Instance_ActivateAll();
}
void F_InstanceActivateObject(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    Instance_ActivateTarget(self, other, ZyGetInt32(args, 0));
}
void F_InstanceActivateRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Instance_ActivateRegion(ZyGetFloat(args, 0), ZyGetFloat(args, 1), ZyGetFloat(args, 2), ZyGetFloat(args, 3),
                            ZyGetBool(args, 4));
}
