// Variable access by id: objects, targets and holder values.
#include "instance/variable_access.h"

#include <cstring>

#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "instance/instance_iterator.h"
#include "instance/object_table.h"
#include "instance/pending_instances.h"
#include "room_record/room.h"
#include "script/builtin_variable.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"
#include "script/vm_state.h"

// Reads and writes script variables by numeric id, on an object, on a numeric target or on a value
// holding either. Object access treats low ids as builtin rows with getters and setters, while
// higher ids are looked up in the object's own slots and then its prototype's. Targets split by
// range into object indexes, instance ids and negative specials, and are turned into instances
// before slots are touched. The first-instance lookups set this flag when they find no instance,
// and the reporting code tests it, after the pending array index error, to choose the message.
bool g_VariableNoInstance;

// The own slot: the dense entry when the id has one, else the map's cell; never creates one.
static RValue* Variable_OwnSlot(ZyObjectBase* obj, int32_t id)
{
    RValue* slot = Object_SlotForId(obj, id);
    if (slot)
        return slot;
    ZyPropertyMap* map = Object_Properties(obj);
    if (!map)
        return nullptr;
    auto* cell = map->Find(id);
    return cell ? cell->value : nullptr;
}

static RValue* Variable_NamedSlot(ZyObjectBase* obj, const char* name)
{
    int32_t id = Code_Variable_Find(name);
    return id < 0 ? nullptr : Variable_OwnSlot(obj, id);
}

// The slot for a builtin instance variable on a struct: own, named, the prototype's, its named.
static RValue* Variable_MemberSlot(ZyObjectBase* obj, int32_t id, ZyObjectBase** holder)
{
    // A struct may hold a builtin name such as x under the row's id or under the id registered for
    // the name, so both are tried on the object before its prototype. When nothing is found,
    // holder can point at the prototype, so callers must test the slot first.
    const char* name = g_BuiltinVariables.rows[id].name;
    *holder = obj;
    RValue* slot = Variable_OwnSlot(obj, id);
    if (!slot)
        slot = Variable_NamedSlot(obj, name);
    if (!slot && obj->m_prototype) {
        *holder = obj->m_prototype;
        slot = Variable_OwnSlot(obj->m_prototype, id);
        if (!slot)
            slot = Variable_NamedSlot(obj->m_prototype, name);
    }
    return slot;
}

// A missing variable read for writing becomes an empty array under the id.
static RValue* Variable_NewArraySlot(ZyObjectBase* obj, int32_t id)
{
    // The old value is released before the array goes in, and the barrier comes last, when obj
    // really holds the array it is told about.
    RValue* slot = Object_ValueForId(obj, id);
    RValue_Release(slot);
    slot->arr = RefDynamicArrayOfRValue::Create();
    slot->kind = VALUE_ARRAY;
    GC_WriteBarrier(obj, slot->arr);
    return slot;
}

// Kinds whose whole-value read or write is a plain copy: no array, object, getter or barrier involved.
static bool Variable_IsPlainKind(uint32_t kind)
{
    // The range test comes first because shifting a 32-bit 1 by 32 or more is undefined. Below
    // that, the kind picks one bit of the mask, so six comparisons become one.
    return kind < 32 && ((1u << kind) & ((1u << VALUE_REAL) | (1u << VALUE_STRING) | (1u << VALUE_UNDEFINED)
                                          | (1u << VALUE_INT32) | (1u << VALUE_INT64) | (1u << VALUE_BOOL)));
}

// The owner is the object whose slot was found, self the one the read was asked of; they differ
// when an object read finds the value on a prototype or static object.
static bool Variable_ReadSlot(RValue* out, RValue* slot, ZyObjectBase* owner, ZyObjectBase* self, int32_t arrayIndex,
                              bool forWrite, bool grow)
{
    // out holds nothing here, so a whole plain value is just copied.
    if (arrayIndex == ARRAY_INDEX_NONE && !forWrite && Variable_IsPlainKind(RValue_Kind(slot))) {
        RValue_InitCopy(out, slot);
        return true;
    }
    g_pVariableOwner = owner;
    bool read = RValue_GetArrayElement(out, slot, reinterpret_cast<CInstance*>(self), arrayIndex, forWrite, grow);
    g_pVariableOwner = nullptr;
    return read;
}

bool Variable_BuiltIn_Get(CInstance* self, int32_t id, int32_t arrayIndex, RValue* out)
{
    // Set before the first return, so a failed read leaves a defined kind in out.
    out->kind = VALUE_UNSET;
    if (!Variable_BuiltIn_IsRow(id))
        return false;
    return g_BuiltinVariables.rows[id].getter(self, arrayIndex, out);
}

bool Variable_GetFromObjectAny(ZyObjectBase* obj, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                               bool grow)
{
    out->kind = VALUE_UNSET;
    // The unsigned cast sends negative ids to the user branch as well: -1 becomes 4294967295, far
    // above the limit, and does not index the rows.
    if (static_cast<uint32_t>(id) <= BUILTIN_VARIABLE_ID_LIMIT) {
        if (!Variable_BuiltIn_IsRow(id))
            return false;
        if (Variable_IsAccessorRow(obj, id))
            return g_BuiltinVariables.rows[id].getter(reinterpret_cast<CInstance*>(obj), arrayIndex, out);
        // Objects for which the row is no accessor, such as structs, keep the builtin name as an
        // ordinary member. A missing one fails here even when read for writing; no array is made.
        ZyObjectBase* holder;
        RValue* slot = Variable_MemberSlot(obj, id, &holder);
        return slot && Variable_ReadSlot(out, slot, holder, obj, arrayIndex, forWrite, grow);
    }
    ZyObjectBase* holder = obj;
    RValue* slot = Variable_OwnSlot(obj, id);
    if (!slot && obj->m_prototype) {
        holder = obj->m_prototype;
        slot = Variable_OwnSlot(holder, id);
    }
    // The running unit's static object as it is now: the run may have made it since its frame began.
    if (!slot && g_pCurrentExec && g_pCurrentExec->pCode && g_pCurrentExec->pCode->m_staticObject) {
        holder = g_pCurrentExec->pCode->m_staticObject;
        slot = Variable_OwnSlot(holder, id);
    }
    if (!slot) {
        if (!forWrite)
            return false;
        // The new array goes on the object itself, whatever prototype or static object was
        // searched last, so holder is set back with it.
        holder = obj;
        slot = Variable_NewArraySlot(obj, id);
    }
    return Variable_ReadSlot(out, slot, holder, obj, arrayIndex, forWrite, grow);
}

static void Variable_Assign(ZyObjectBase* obj, RValue* slot, int32_t arrayIndex, const RValue* value)
{
    // Plain over plain: nothing for the write barrier to see.
    if (arrayIndex == ARRAY_INDEX_NONE && Variable_IsPlainKind(RValue_Kind(slot)) && Variable_IsPlainKind(RValue_Kind(value))) {
        RValue_Assign(slot, value);
        return;
    }
    // Element writes, and values that are or replace something other than a plain kind, take the
    // full assign with obj as collector context.
    GCContextScope context(obj);
    RValue_AssignAt(slot, value, reinterpret_cast<CInstance*>(obj), arrayIndex);
}

bool Variable_SetOnObjectAny(ZyObjectBase* obj, int32_t id, int32_t arrayIndex, const RValue* value)
{
    RValue* slot;
    if (static_cast<uint32_t>(id) <= BUILTIN_VARIABLE_ID_LIMIT) {
        if (!Variable_BuiltIn_IsRow(id))
            return false;
        const BuiltinVariable& row = g_BuiltinVariables.rows[id];
        if (Variable_IsAccessorRow(obj, id)) {
            // A row without a setter is read-only: the write raises an error and no slot is made
            // to shadow the builtin.
            if (row.setter)
                return row.setter(reinterpret_cast<CInstance*>(obj), arrayIndex, value);
            RaiseError("unable to set built in variable %s\n", row.name);
            return false;
        }
        ZyObjectBase* holder;
        slot = Variable_MemberSlot(obj, id, &holder);
        if (!slot)
            slot = Object_ValueForId(obj, id);
    } else {
        slot = Variable_OwnSlot(obj, id);
        // An inherited slot is written just when it holds an accessor object. A plain inherited
        // value is shadowed: with 4 on the prototype, writing 9 makes an own slot with 9 and the
        // prototype keeps 4.
        if (!slot && obj->m_prototype) {
            RValue* inherited = Variable_OwnSlot(obj->m_prototype, id);
            if (inherited && RValue_Kind(inherited) == VALUE_OBJECT && inherited->obj
                && inherited->obj->m_objectKind == OBJECT_KIND_ACCESSOR)
                slot = inherited;
        }
        if (!slot)
            slot = Object_ValueForId(obj, id);
    }
    Variable_Assign(obj, slot, arrayIndex, value);
    return true;
}

// One instance's variable by an object index or an instance id: builtin rows through their getter
// (game code reads `x` or `depth` of an object this way, and the instance keeps no slot for them),
// user ids from the slots.
static bool Variable_ReadInstance(CInstance* instance, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                                  bool grow)
{
    if (static_cast<uint32_t>(id) <= BUILTIN_VARIABLE_ID_LIMIT)
        return Variable_BuiltIn_IsRow(id) && g_BuiltinVariables.rows[id].getter(instance, arrayIndex, out);
    // The running unit's static object is not searched here, unlike in Variable_GetFromObjectAny.
    RValue* slot = Variable_OwnSlot(instance, id);
    if (!slot && instance->m_prototype)
        slot = Variable_OwnSlot(instance->m_prototype, id);
    if (!slot) {
        if (!forWrite)
            return false;
        slot = Variable_NewArraySlot(instance, id);
    }
    Variable_ReadSlot(out, slot, instance, instance, arrayIndex, forWrite, grow);
    return true;
}

static bool Variable_ExactMatch(const CInstance* instance, int32_t objectIndex)
{
    return instance->i_objindex == objectIndex;
}

// For an instance of object 5 whose ancestor is 3, target 3 matches here and fails in the exact
// test. The choice between the two decides whether descendants waiting in the pending lists are
// found.
static bool Variable_AncestryMatch(const CInstance* instance, int32_t objectIndex)
{
    return instance->i_objindex == objectIndex || (instance->m_object && instance->m_object->HasAncestor(objectIndex));
}

static CInstance* Variable_FirstLivePending(const PendingInstanceList& list, int32_t objectIndex,
                                            bool (*match)(const CInstance*, int32_t))
{
    for (int32_t i = 0; i < list.count; i++)
        if (CInstance_IsLive(list.items[i]) && match(list.items[i], objectIndex))
            return list.items[i];
    return nullptr;
}

static bool Variable_GetFromObjectIndex(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                                        bool grow)
{
    // Live instances found through the object win over pending ones. The pending match is exact,
    // so a waiting descendant of the target does not answer this read.
    CInstance* instance = Instance_FirstLiveOfObject(target);
    if (!instance)
        instance = Variable_FirstLivePending(Run_PendingObjectChanges, target, Variable_ExactMatch);
    if (!instance)
        instance = Variable_FirstLivePending(Run_PendingActivations, target, Variable_ExactMatch);
    return instance && Variable_ReadInstance(instance, id, arrayIndex, out, forWrite, grow);
}

static bool Variable_GetFromInstanceId(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                                       bool grow)
{
    CInstance* instance = InstanceIdMap_Find(target);
    if (!instance || CInstance_IsDestroyed(instance))
        return false;
    return Variable_ReadInstance(instance, id, arrayIndex, out, forWrite, grow);
}

// Every live instance of the room; the last one that has the variable in its slots gives the value.
static bool Variable_GetFromAll(int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow)
{
    bool found = false;
    for (CInstance* instance = g_RunRoom->m_active.first; instance; instance = instance->m_roomNext) {
        if (!CInstance_IsLive(instance))
            continue;
        RValue* slot = Variable_OwnSlot(instance, id);
        if (!slot && instance->m_prototype)
            slot = Variable_OwnSlot(instance->m_prototype, id);
        if (!slot)
            continue;
        RValue value;
        // A hit is read into a fresh value, because the slot read needs an empty out, and is moved
        // to out once the earlier one is released. With hits 3 and then 7, 3 is released and 7
        // stays. out must hold a valid value on entry, as the first hit releases it too.
        value.v64 = 0;
        value.flags = 0;
        value.kind = VALUE_UNSET;
        Variable_ReadSlot(&value, slot, instance, instance, arrayIndex, forWrite, grow);
        RValue_Release(out);
        *out = value;
        found = true;
    }
    return found;
}

static int32_t Variable_ReportedSelfId()
{
    CInstance* self = g_pCurrentExec ? g_pCurrentExec->pSelf : nullptr;
    return self ? self->i_id : -1;
}

static bool Variable_ReportGetFailure(int32_t target, int32_t id, int32_t arrayIndex)
{
    if (g_ArrayIndexError.pending)
        RaiseError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayIndexError.index,
                   g_ArrayIndexError.length, target, id, id, arrayIndex);
    else if (g_VariableNoInstance)
        RaiseError("Unable to find any instance for object index '%d' name '%s'", target, Object_GetName(target));
    else
        RaiseError("Variable Get %d (%d, %d)", target == TARGET_SELF ? Variable_ReportedSelfId() : target, id,
                   arrayIndex);
    return false;
}

bool Variable_GetFromTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow)
{
    // Targets split at VARIABLE_ID_USER_BASE: from 0 up to it they are object indexes, from it
    // upwards instance ids. A lookup that fails falls through to the report at the end, as do
    // negative targets without a branch, while a missing room returns false with no error raised.
    if (target == TARGET_ALL) {
        if (!g_RunRoom)
            return false;
        if (Variable_GetFromAll(id, arrayIndex, out, forWrite, grow))
            return true;
    } else if (target >= 0 && target < VARIABLE_ID_USER_BASE) {
        if (Variable_GetFromObjectIndex(target, id, arrayIndex, out, forWrite, grow))
            return true;
    } else if (target >= VARIABLE_ID_USER_BASE) {
        if (Variable_GetFromInstanceId(target, id, arrayIndex, out, forWrite, grow))
            return true;
    } else if (target == TARGET_NOONE) {
        // Reading from noone succeeds with undefined instead of raising an error.
        out->kind = VALUE_UNDEFINED;
        return true;
    }
    return Variable_ReportGetFailure(target, id, arrayIndex);
}

bool Variable_GetFromTargetChecked(int32_t target, int32_t id, int32_t arrayIndex, RValue* out)
{
    return Variable_GetFromTarget(target, id, arrayIndex, out, false, false);
}

static bool Variable_GetFromFirstOfObject(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                                          bool grow)
{
    CInstance* instance = Instance_FirstLiveOfObject(target);
    if (!instance)
        instance = Variable_FirstLivePending(Run_PendingObjectChanges, target, Variable_AncestryMatch);
    if (!instance)
        instance = Variable_FirstLivePending(Run_PendingActivations, target, Variable_AncestryMatch);
    if (!instance) {
        // The flag separates a missing instance from an instance without the variable; both return
        // false.
        g_VariableNoInstance = true;
        return false;
    }
    return Variable_GetFromObject(instance, id, arrayIndex, out, forWrite, grow);
}

bool Variable_GetFromFirstInstance(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                                   bool grow)
{
    // Cleared first, so that after a false result the flag describes this lookup. A missing
    // instance raises no error here; reporting it is left to the caller.
    g_VariableNoInstance = false;
    if (target >= 0 && target < VARIABLE_ID_USER_BASE)
        return Variable_GetFromFirstOfObject(target, id, arrayIndex, out, forWrite, grow);
    CInstance* instance = nullptr;
    if (target == TARGET_ALL) {
        instance = Instance_FirstLiveInRoom();
    } else if (target >= VARIABLE_ID_USER_BASE) {
        instance = InstanceIdMap_Find(target);
        if (instance && CInstance_IsDestroyed(instance))
            instance = nullptr;
    }
    if (!instance) {
        g_VariableNoInstance = true;
        return false;
    }
    return Variable_GetFromObject(instance, id, arrayIndex, out, forWrite, grow);
}

// A raw write by target into the instance's slot, made when missing, whatever the id.
static void Variable_WriteInstance(CInstance* instance, int32_t id, int32_t arrayIndex, const RValue* value)
{
    // A builtin id gets a slot here too, and its row's setter is not run.
    Variable_Assign(instance, Object_ValueForId(instance, id), arrayIndex, value);
}

// True means that the target was understood, not that something was written. A missing room, an
// object without instances and an unknown or destroyed instance id give true; negative targets
// other than TARGET_ALL give false.
bool Variable_SetOnTarget(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value)
{
    if (target == TARGET_ALL) {
        if (!g_RunRoom)
            return true;
        for (CInstance* instance = g_RunRoom->m_active.first; instance; instance = instance->m_roomNext)
            if (CInstance_IsLive(instance))
                Variable_WriteInstance(instance, id, arrayIndex, value);
        return true;
    }
    if (target < 0)
        return false;
    if (target < VARIABLE_ID_USER_BASE) {
        if (const CObject* object = Object_Data(target))
            for (const CObjectInstanceNode* node = object->m_instancesRecursive.first; node && node->instance; node = node->next)
                if (CInstance_IsLive(node->instance))
                    Variable_WriteInstance(node->instance, id, arrayIndex, value);
        for (int32_t i = 0; i < Run_PendingObjectChanges.count; i++) {
            CInstance* instance = Run_PendingObjectChanges.items[i];
            if (CInstance_IsLive(instance) && Variable_ExactMatch(instance, target))
                Variable_WriteInstance(instance, id, arrayIndex, value);
        }
        return true;
    }
    CInstance* instance = InstanceIdMap_Find(target);
    if (instance && !CInstance_IsDestroyed(instance))
        Variable_WriteInstance(instance, id, arrayIndex, value);
    return true;
}

static const char* Variable_ObjectNameOrNull(int32_t objectIndex)
{
    const CObject* object = Object_Data(objectIndex);
    return object && object->m_name ? object->m_name : "(null)";
}

// found is set before the live test, so a match that is no longer live keeps the caller from
// raising its no-instance error though nothing is written. last comes in with the earlier result
// and goes back unchanged when there is no write.
static bool Variable_SetOnPending(const PendingInstanceList& list, int32_t target, int32_t id, int32_t arrayIndex,
                                  const RValue* value, bool* found, bool last)
{
    for (int32_t i = 0; i < list.count; i++) {
        CInstance* instance = list.items[i];
        if (!Variable_AncestryMatch(instance, target))
            continue;
        *found = true;
        if (CInstance_IsLive(instance))
            last = Variable_SetOnObject(instance, id, arrayIndex, value);
    }
    return last;
}

// With several instances the result is that of the last write: writes that give false and then
// true return true. An object index covers the recursive instance list and then both pending
// lists, and one found flag across them decides whether the error is raised.
bool Variable_SetOnTargetChecked(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value)
{
    bool found = false;
    bool last = false;
    if (target == TARGET_ALL) {
        if (!g_RunRoom)
            return false;
        for (CInstance* instance = g_RunRoom->m_active.first; instance; instance = instance->m_roomNext) {
            if (!CInstance_IsLive(instance))
                continue;
            found = true;
            last = Variable_SetOnObject(instance, id, arrayIndex, value);
        }
        if (!found) {
            RaiseError("Unable to find any instance for object index '%d'", target);
            return false;
        }
        return last;
    }
    if (target < 0)
        return false;
    if (target < VARIABLE_ID_USER_BASE) {
        if (const CObject* object = Object_Data(target)) {
            for (const CObjectInstanceNode* node = object->m_instancesRecursive.first; node && node->instance; node = node->next) {
                if (!CInstance_IsLive(node->instance))
                    continue;
                found = true;
                last = Variable_SetOnObject(node->instance, id, arrayIndex, value);
            }
        }
        last = Variable_SetOnPending(Run_PendingObjectChanges, target, id, arrayIndex, value, &found, last);
        last = Variable_SetOnPending(Run_PendingActivations, target, id, arrayIndex, value, &found, last);
        if (!found)
            RaiseError("Unable to find any instance for object index '%d' name '%s'", target,
                       Variable_ObjectNameOrNull(target));
        return last;
    }
    CInstance* instance = InstanceIdMap_Find(target);
    if (!instance) {
        RaiseError("Unable to find any instance for object index '%d'", target);
        return false;
    }
    // An unknown id raises an error, while a destroyed instance still in the map fails without
    // one.
    if (CInstance_IsDestroyed(instance))
        return false;
    return Variable_SetOnObject(instance, id, arrayIndex, value);
}

// Numbers and booleans can name a target. Variable_GetFromValueEx and Variable_SetOnValue do not
// ask this and convert whatever is not an object.
static bool Variable_HolderIsTarget(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

bool Variable_GetFromValueEx(const RValue* holder, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite,
                             bool grow)
{
    // Kept for the messages at the end: an instance is reported with its object index, while other
    // objects leave -1.
    int32_t reportTarget = -1;
    ZyObjectBase* reportObject = nullptr;
    if (RValue_Kind(holder) == VALUE_OBJECT) {
        reportObject = holder->obj;
        if (CInstance* instance = CInstance_From(reportObject))
            reportTarget = instance->i_objindex;
        if (reportObject && Variable_GetFromObject(reportObject, id, arrayIndex, out, forWrite, grow))
            return true;
    } else {
        reportTarget = RValue_ToInt32(holder);
        if (Variable_GetFromTarget(reportTarget, id, arrayIndex, out, forWrite, grow))
            return true;
    }
    // Reached by a null object, a failed object read and a failed target read. The target read has
    // already raised its own error, unless the target was TARGET_ALL with no running room, which
    // is first reported here.
    if (g_ArrayIndexError.pending)
        RaiseError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayIndexError.index,
                   g_ArrayIndexError.length, reportTarget, id, id, arrayIndex);
    else if (g_VariableNoInstance)
        RaiseError("Unable to find any instance for object index '%d' name '%s'", reportTarget,
                   Object_GetName(reportTarget));
    else
        RaiseError("Unable to get variable %s from object %p\n", Code_Variable_GetName(nullptr, 0, id),
                   static_cast<void*>(reportObject));
    return false;
}

void Variable_GetFromValue(const RValue* holder, int32_t id, int32_t arrayIndex, RValue* out)
{
    uint32_t kind = RValue_Kind(holder);
    // Other kinds and a null object leave out untouched, and a failed read is not passed on, so
    // the caller has to set out before the call.
    if (Variable_HolderIsTarget(kind))
        Variable_GetFromTargetChecked(RValue_ToInt32(holder), id, arrayIndex, out);
    else if (kind == VALUE_OBJECT && holder->obj)
        Variable_GetFromObject(holder->obj, id, arrayIndex, out, false, false);
}

bool Variable_SetOnValue(const RValue* holder, int32_t id, int32_t arrayIndex, const RValue* value)
{
    if (RValue_Kind(holder) == VALUE_OBJECT)
        return holder->obj && Variable_SetOnObject(holder->obj, id, arrayIndex, value);
    return Variable_SetOnTarget(RValue_ToInt32(holder), id, arrayIndex, value);
}

bool Variable_SetOnValueChecked(const RValue* holder, int32_t id, int32_t arrayIndex, const RValue* value)
{
    uint32_t kind = RValue_Kind(holder);
    // Unlike in Variable_SetOnValue, kinds that are neither numeric nor an object are refused
    // instead of being converted to a target number.
    if (Variable_HolderIsTarget(kind))
        return Variable_SetOnTargetChecked(RValue_ToInt32(holder), id, arrayIndex, value);
    if (kind == VALUE_OBJECT)
        return holder->obj && Variable_SetOnObject(holder->obj, id, arrayIndex, value);
    return false;
}

CInstance* Variable_FindTargetInstance(int32_t target)
{
    CInstance* instance = nullptr;
    if (target >= 0 && target < VARIABLE_ID_USER_BASE && Instance_FirstLiveOfObject(target)) {
        // Once a live instance exists, a pending activation is preferred to a pending object
        // change, and both to the live one: the reverse of the order in the read functions.
        instance = Variable_FirstLivePending(Run_PendingActivations, target, Variable_AncestryMatch);
        if (!instance)
            instance = Variable_FirstLivePending(Run_PendingObjectChanges, target, Variable_AncestryMatch);
        if (!instance)
            instance = Instance_FirstLiveOfObject(target);
    } else if (target >= 0) {
        instance = InstanceIdMap_Find(target);
    }
    if (!instance)
        RaiseError("Unable to find any instance for object index '%d' name '%s'", target,
                   Variable_ObjectNameOrNull(target));
    return instance;
}

static const char* Variable_UnknownTypeName()
{
    // Asking for a type name can therefore change how a later failure is reported, since the
    // placeholder name comes with the flag set.
    g_VariableNoInstance = true;
    return "<unknown_object>";
}

const char* Variable_TargetTypeName(CInstance* self, CInstance* other, int32_t target)
{
    CInstanceIterator iterator;
    // The first object the iterator yields decides the name; further matches are not looked at.
    iterator.Init(target, self, other, false);
    ZyObjectBase* current = iterator.Current();
    if (!current)
        return Variable_UnknownTypeName();
    switch (current->m_objectKind) {
    case OBJECT_KIND_SCRIPTREF:
        return "function";
    case OBJECT_KIND_TWO_SLOT:
        return "accessor";
    case OBJECT_KIND_INSTANCE: {
        const CObject* object = static_cast<CInstance*>(current)->m_object;
        return object && object->m_name ? object->m_name : Variable_UnknownTypeName();
    }
    default:
        break;
    }
    const char* name = current->m_className;
    if (!name)
        return Variable_UnknownTypeName();
    static constexpr char SCRIPT_PREFIX[] = "qsl_Script_";
    static constexpr char STRUCT_PREFIX[] = "___struct___";
    // The script prefix goes first because a name may carry both: qsl_Script____struct___7 becomes
    // ___struct___7 and is then reported as struct, while qsl_Script_spawn is reported as spawn.
    // The subtracted 1 leaves the terminating zero out of the comparison.
    if (std::strncmp(name, SCRIPT_PREFIX, sizeof(SCRIPT_PREFIX) - 1) == 0)
        name += sizeof(SCRIPT_PREFIX) - 1;
    if (std::strncmp(name, STRUCT_PREFIX, sizeof(STRUCT_PREFIX) - 1) == 0)
        return "struct";
    // The result points into the object's class name and is not a copy, so it must not be freed or
    // kept beyond that string.
    return name;
}
