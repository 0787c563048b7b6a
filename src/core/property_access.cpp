// Values read and written through property objects.
#include "core/property_access.h"

#include "core/gc.h"
#include "core/object_base.h"
#include "core/property_object.h"
#include "core/rvalue.h"

// Reads and writes values that may be property objects, falling back to a plain copy or assignment
// for anything else. Both entry points test the value first, fetch the getter or setter from the
// object's slots, settle which instance it runs on, and call it with the index as an int64. The
// test includes m_slots because the slot lookup that follows indexes it unchecked.
bool RValue_IsPropertyObject(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT && value->obj && value->obj->m_objectKind == OBJECT_KIND_ACCESSOR
           && value->obj->m_slots;
}

static void* Property_Slot(const RValue* property, int slot)
{
    return property->obj->m_slots[slot].ptr;
}

// The bound target when there is one, else the caller's self; both null is an error.
static CInstance* Property_Self(const RValue* property, CInstance* self)
{
    CInstance* bound = static_cast<CInstance*>(Property_Slot(property, PROPERTY_SLOT_TARGET));
    if (bound)
        return bound;
    if (!self)
        RaiseError("Dynamically bound property called with NULL self");
    // Still null if RaiseError comes back, so callers test the result before they call the
    // accessor.
    return self;
}

static RValue Property_Int64(int64_t n)
{
    RValue v;
    v.v64 = n;
    v.flags = 0;
    v.kind = VALUE_INT64;
    return v;
}

void RValue_CopyWithGetter(RValue* result, const RValue* source, CInstance* self, int32_t i)
{
    if (!RValue_IsPropertyObject(source)) {
        // The old content has to go before RValue_InitCopy overwrites it.
        if (RValue_KindHasRelease(result->kind))
            RValue_ReleaseContent(result);
        RValue_InitCopy(result, source);
        return;
    }
    ZyAccessorFunction getter = reinterpret_cast<ZyAccessorFunction>(Property_Slot(source, PROPERTY_SLOT_GETTER));
    if (!getter) {
        RaiseError("Unable to get property");
        return;
    }
    CInstance* target = Property_Self(source, self);
    if (!target)
        return;
    RValue index = Property_Int64(i);
    RValue* args[1] = {&index};
    getter(target, target, *result, 1, args);
    // The getter writes into result directly, so an array or object it left there is reported to
    // the collector here against the current context.
    uint32_t kind = RValue_Kind(result);
    if (kind == VALUE_ARRAY)
        GC_WriteBarrier(GC_ContextTop(), result->arr);
    else if (kind == VALUE_OBJECT)
        GC_WriteBarrier(GC_ContextTop(), result->obj);
}

void RValue_AssignWithSetter(RValue* target, const RValue* source, CInstance* self, int32_t i)
{
    if (!RValue_IsPropertyObject(target)) {
        RValue_Assign(target, source);
        return;
    }
    ZyAccessorFunction setter = reinterpret_cast<ZyAccessorFunction>(Property_Slot(target, PROPERTY_SLOT_SETTER));
    if (!setter) {
        RaiseError("Unable to set property");
        return;
    }
    CInstance* bound = Property_Self(target, self);
    if (!bound)
        return;
    // The index travels beyond the count, as the second argument.
    RValue index = Property_Int64(i);
    // Takes whatever the setter returns. It is released on both paths, since an exception would
    // otherwise skip the release.
    RValue scratch = {{0}, 0, VALUE_UNDEFINED};
    RValue* args[2] = {const_cast<RValue*>(source), &index};
    try {
        setter(bound, bound, scratch, 1, args);
    } catch (...) {
        RValue_Release(&scratch);
        throw;
    }
    RValue_Release(&scratch);
}
