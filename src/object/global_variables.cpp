// Global variables and the scope chain: reads, writes, deletion and the fallback to builtin functions.
#include "object/global_variables.h"

#include "core/rvalue.h"
#include "core/gc.h"
#include "core/object_model.h"
#include "object/js_get_put.h"
#include "script/builtin_table.h"
#include "script/code_variable.h"

// Reads, writes and deletes variables by id, either on the global object alone or along the scope
// chain that starts there and follows m_scopeParent. Objects without slots are passed over. The
// chain functions settle on the first object that holds the variable, and chain reads and writes
// run an accessor pair instead of treating it as a plain value. A read that finds nothing tries a
// builtin function of that name, while a chain write that finds nothing goes to the global object.
static bool Global_InUse(const ZyObjectBase* object)
{
    return object->m_slotCount != 0;
}

// A global read that found nothing falls back to a builtin function of the variable's name.
static bool Global_FunctionFallback(int32_t id, RValue* out)
{
    int32_t index;
    if (!Code_Function_Find(Code_Variable_GetName(nullptr, 0, id), &index))
        return false;
    // The index picks a table row directly, so it is range-checked even after a successful find.
    if (index < 0 || index >= g_BuiltinFunctions.count)
        return false;
    RValue_InitScriptRef(out);
    // The function object is made for this read and is not stored back in the variable.
    static_cast<CScriptRef*>(out->obj)->m_builtin = g_BuiltinFunctions.rows[index].function;
    return true;
}

bool Variable_Global_Get(int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow)
{
    ZyObjectBase* global = g_GlobalObject;
    if (!global || !Global_InUse(global))
        return false;
    RValue* slot = Object_ValueForId(global, id);
    // Access for writing needs an array, so any other value is discarded: a variable holding 5
    // loses it and becomes an empty array before the element is looked up.
    if (forWrite && RValue_Kind(slot) != VALUE_ARRAY) {
        RValue_Release(slot);
        slot->arr = RefDynamicArrayOfRValue::Create();
        slot->kind = VALUE_ARRAY;
        GC_WriteBarrier(global, slot->arr);
    }
    // The owner is set only for the duration of the element access and cleared right after it, so
    // later code does not see a stale one.
    g_pVariableOwner = global;
    bool read = RValue_GetArrayElement(out, slot, reinterpret_cast<CInstance*>(global), arrayIndex, forWrite, grow);
    g_pVariableOwner = nullptr;
    // The kind of out, not the returned bool, tells whether anything was found.
    if (out->kind == VALUE_UNSET && Global_FunctionFallback(id, out))
        return true;
    return read;
}

// Assigns keeping the attribute bits of an existing variable; a new one gets all three.
static void Global_AssignKeepingAttributes(ZyObjectBase* object, RValue* slot, int32_t arrayIndex, const RValue* value)
{
    // Must be read before the assignment, which may change both the kind and the flags of the
    // slot.
    uint32_t attributes = slot->kind == VALUE_UNSET ? VARIABLE_ATTRIBUTES : slot->flags & VARIABLE_ATTRIBUTES;
    {
        GCContextScope context(object);
        RValue_AssignAt(slot, value, reinterpret_cast<CInstance*>(object), arrayIndex);
    }
    // Only the attribute bits are put back; the other flag bits stay as the assignment left them.
    slot->flags = (slot->flags & ~uint32_t{VARIABLE_ATTRIBUTES}) | attributes;
}

// Makes no accessor test, unlike the scope chain form: the value is assigned to the slot itself.
void Variable_Global_Set(int32_t id, int32_t arrayIndex, const RValue* value)
{
    ZyObjectBase* global = g_GlobalObject;
    if (!global || !Global_InUse(global))
        return;
    Global_AssignKeepingAttributes(global, Object_ValueForId(global, id), arrayIndex, value);
}

static bool Global_IsAccessor(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT && value->obj && value->obj->m_objectKind == OBJECT_KIND_TWO_SLOT;
}

bool Variable_ScopeChain_Get(int32_t id, int32_t arrayIndex, RValue* out)
{
    // Unset is the "not found" mark tested after each object. The old content of out is not
    // released, so it must own nothing on entry.
    out->kind = VALUE_UNSET;
    bool result = false;
    for (ZyObjectBase* object = g_GlobalObject; object; object = object->m_scopeParent) {
        if (!Global_InUse(object))
            continue;
        result = RValue_GetArrayElement(out, Object_ValueForId(object, id), reinterpret_cast<CInstance*>(object), arrayIndex, false, false);
        if (out->kind == VALUE_UNSET)
            continue;
        if (!Global_IsAccessor(out))
            return true;
        // The getter writes to out, which still holds the pair, so the pair is copied aside first.
        // A pair with no getter gives undefined, which counts as found.
        RValue accessor = *out;
        JS_CallAccessorGetter(object, out, &accessor);
        if (out->kind != VALUE_UNSET)
            return true;
        // A getter that left out unset ends the search: outer scopes are not tried, but the
        // builtin function fallback still is.
        result = true;
        break;
    }
    if (Global_FunctionFallback(id, out))
        return true;
    return result;
}

void Variable_ScopeChain_Set(int32_t id, int32_t arrayIndex, const RValue* value)
{
    ZyObjectBase* target = nullptr;
    RValue* slot = nullptr;
    for (ZyObjectBase* object = g_GlobalObject; object; object = object->m_scopeParent) {
        if (!Global_InUse(object))
            continue;
        RValue* candidate = Object_ValueForId(object, id);
        // The nearest holder wins: if only the second object in the chain has the variable, the
        // assignment goes there and not to the global object.
        if (candidate->kind != VALUE_UNSET) {
            target = object;
            slot = candidate;
            break;
        }
    }
    if (!target) {
        if (!g_GlobalObject || !Global_InUse(g_GlobalObject))
            return;
        target = g_GlobalObject;
        slot = Object_ValueForId(target, id);
    }
    if (Global_IsAccessor(slot)) {
        JS_CallAccessorSetter(target, value, slot);
        return;
    }
    Global_AssignKeepingAttributes(target, slot, arrayIndex, value);
}

// True means the variable was deleted or was not found at all; false means it exists but is not
// configurable.
bool Variable_ScopeChain_Delete(int32_t id, int32_t arrayIndex)
{
    for (ZyObjectBase* object = g_GlobalObject; object; object = object->m_scopeParent) {
        if (!Global_InUse(object))
            continue;
        RValue* slot = Object_ValueForId(object, id);
        RValue read;
        read.v64 = 0;
        read.flags = 0;
        read.kind = VALUE_UNSET;
        // Reading through arrayIndex makes an unset element count as not held, and the search then
        // moves outwards.
        RValue_GetArrayElement(&read, slot, reinterpret_cast<CInstance*>(object), arrayIndex, false, false);
        // Both answers are taken before the release, after which read must not be relied on.
        bool held = read.kind != VALUE_UNSET;
        bool configurable = (read.flags & VARIABLE_CONFIGURABLE) != 0;
        RValue_Release(&read);
        if (!held)
            continue;
        if (!configurable)
            return false;
        RValue unset;
        unset.v64 = 0;
        unset.flags = 0;
        unset.kind = VALUE_UNSET;
        GCContextScope context(object);
        // Deleting is assigning unset: the slot stays in the object, and later lookups treat it as
        // not found.
        RValue_AssignAt(slot, &unset, reinterpret_cast<CInstance*>(object), arrayIndex);
        return true;
    }
    return true;
}
