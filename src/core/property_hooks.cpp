// Property hooks of the object model: own reads, chain reads, deletion and definition.
#include "core/property_hooks.h"

#include "core/gc.h"
#include "core/object_base.h"
#include "core/property_map.h"
#include "core/rvalue.h"
#include "script/code_variable.h"

constexpr uint32_t PROPERTY_CONFIGURABLE = 2;

static void Property_SetUnset(RValue* out)
{
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNSET;
}

void JS_GetOwnPropertyDefault(ZyObjectBase* object, RValue* out, const char* name)
{
    Property_SetUnset(out);
    if (!object->m_propertyMap)
        return;
    int32_t id = Code_Variable_FindOrAddSlot(nullptr, name);
    if (ZyPropertyMap::Element* e = object->m_propertyMap->Find(id))
        *out = *e->value;
}

static ZyGetOwnHook Property_FindGetHook(ZyObjectBase* object)
{
    for (ZyObjectBase* o = object; o; o = o->m_prototype)
        if (o->m_getHook)
            return o->m_getHook;
    return nullptr;
}

void JS_GetProperty(ZyObjectBase* object, RValue* out, const char* name)
{
    for (ZyObjectBase* p = object; p; p = p->m_prototype) {
        Property_SetUnset(out);
        if (ZyGetOwnHook hook = Property_FindGetHook(p)) {
            hook(p, out, name);
            if (RValue_Kind(out) != VALUE_UNSET)
                return;
        }
    }
    Property_SetUnset(out);
}

void JS_DeletePropertyDefault(ZyObjectBase* object, RValue* out, const char* name, bool strict)
{
    (void)strict;
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_BOOL;
    int32_t id = Code_Variable_FindSlot(nullptr, name);
    RValue* cell = id < 0 ? nullptr : Object_SlotForId(object, id);
    if (id >= 0 && !cell)
        cell = object->FindSlot(id);
    if (!cell || RValue_Kind(cell) == VALUE_UNSET) {
        out->real = 1.0;
        return;
    }
    if (!(cell->flags & PROPERTY_CONFIGURABLE))
        return;
    RValue_Release(cell);
    Property_SetUnset(cell);
    out->real = 1.0;
}

int JS_DefineOwnPropertyDefault(ZyObjectBase* object, const char* name, RValue* descriptor, bool throwOnReject)
{
    RValue current;
    Property_SetUnset(&current);
    if (ZyGetOwnHook hook = Property_FindGetHook(object))
        hook(object, &current, name);
    uint32_t kind = RValue_Kind(&current);
    bool absent = kind == VALUE_UNSET || kind == VALUE_UNDEFINED;
    if (absent && !object->IsExtensible())
        return throwOnReject ? 2 : 0;
    if (!absent && RValue_Kind(descriptor) == VALUE_UNSET)
        return 1;
    RValue* cell = object->FindOrAddValue(name);
    {
        GCContextScope context(object);
        RValue_Assign(cell, descriptor);
    }
    cell->flags = descriptor->flags;
    return 1;
}
