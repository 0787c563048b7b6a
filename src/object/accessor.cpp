// Calling the halves of an accessor pair.
#include "object/accessor.h"

#include "core/function_object.h"
#include "core/gc.h"
#include "core/object_base.h"
#include "core/rvalue.h"

ZyObjectBase* JS_NewAccessorPair()
{
    return ZyObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_TWO_SLOT, true);
}

static ZyObjectBase* Accessor_Pair(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !value->obj || value->obj->m_objectKind != OBJECT_KIND_TWO_SLOT)
        return nullptr;
    return value->obj->m_slots && value->obj->m_slotCount >= 2 ? value->obj : nullptr;
}

// The function object a half holds (as an object or an accessor value), or null.
static ZyObjectBase* Accessor_Function(const RValue* cell)
{
    uint32_t kind = RValue_Kind(cell);
    if ((kind != VALUE_OBJECT && kind != VALUE_ACCESSOR) || !JS_IsFunctionObject(cell->obj))
        return nullptr;
    return cell->obj;
}

void JS_CallAccessorGetter(ZyObjectBase* self, RValue* out, const RValue* accessor)
{
    ZyObjectBase* pair = Accessor_Pair(accessor);
    if (!pair)
        return;
    const RValue* getter = &pair->m_slots[0];
    if (RValue_Kind(getter) == VALUE_UNSET) {
        out->v64 = 0;
        out->flags = 0;
        out->kind = VALUE_UNDEFINED;
        return;
    }
    if (ZyObjectBase* function = Accessor_Function(getter))
        JS_CallFunctionUnbound(self, self, out, function, 0, nullptr);
}

void JS_CallAccessorSetter(ZyObjectBase* self, const RValue* value, const RValue* holder)
{
    ZyObjectBase* pair = Accessor_Pair(holder);
    if (!pair)
        return;
    ZyObjectBase* function = Accessor_Function(&pair->m_slots[1]);
    if (!function)
        return;
    RValue argument;
    RValue_InitCopy(&argument, value);
    RValue dropped = {{0}, 0, VALUE_UNDEFINED};
    JS_CallFunctionUnbound(self, self, &dropped, function, 1, &argument);
    RValue_Release(&dropped);
    RValue_Release(&argument);
}
