// Calling the halves of an accessor pair. Only native and compiled functions are called so far.
#include "object/accessor.h"

#include "core/gc.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/script_ref.h"

static ZyObjectBase* Accessor_Pair(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !value->obj || value->obj->m_objectKind != OBJECT_KIND_TWO_SLOT)
        return nullptr;
    return value->obj->m_slots && value->obj->m_slotCount >= 2 ? value->obj : nullptr;
}

static CScriptRef* Accessor_Function(const RValue* cell)
{
    if (RValue_Kind(cell) != VALUE_OBJECT || !cell->obj || cell->obj->m_objectKind != OBJECT_KIND_SCRIPTREF)
        return nullptr;
    return static_cast<CScriptRef*>(cell->obj);
}

static void Accessor_Call(ZyObjectBase* self, CScriptRef* function, RValue* result, int argc, RValue* args)
{
    auto* instance = reinterpret_cast<CInstance*>(self);
    GCContextScope context(self);
    if (function->m_builtin) {
        function->m_builtin(*result, instance, instance, argc, args);
    } else if (function->m_compiledFunction) {
        RValue* pointers[1] = {args};
        function->m_compiledFunction(instance, instance, *result, argc, argc ? pointers : nullptr);
    }
}

void JS_CallAccessorGetter(ZyObjectBase* self, RValue* out, const RValue* accessor)
{
    ZyObjectBase* pair = Accessor_Pair(accessor);
    if (!pair)
        return;
    const RValue* getter = &pair->m_slots[0];
    if (getter->kind == VALUE_UNSET) {
        out->kind = VALUE_UNDEFINED;
        return;
    }
    if (CScriptRef* function = Accessor_Function(getter))
        Accessor_Call(self, function, out, 0, nullptr);
}

void JS_CallAccessorSetter(ZyObjectBase* self, const RValue* value, RValue* holder)
{
    ZyObjectBase* pair = Accessor_Pair(holder);
    if (!pair)
        return;
    const RValue* setter = &pair->m_slots[1];
    if (setter->kind == VALUE_UNSET) {
        RValue_Release(holder);
        return;
    }
    if (CScriptRef* function = Accessor_Function(setter)) {
        RValue argument;
        RValue_InitCopy(&argument, value);
        RValue dropped;
        dropped.v64 = 0;
        dropped.flags = 0;
        dropped.kind = VALUE_UNDEFINED;
        Accessor_Call(self, function, &dropped, 1, &argument);
        RValue_Release(&dropped);
        RValue_Release(&argument);
    }
}
