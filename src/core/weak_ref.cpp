// Weak references: construction, retargeting and the "ref" getter.
#include "core/object_model.h"

#include "core/gc_table.h"
#include "core/rvalue.h"

// Builds script structs that point at another struct without sharing its lifetime: retargeting
// takes the reference off the old target's weak list, and the getter turns the stored pointer into
// a struct value or a null pointer value.
CWeakRef::CWeakRef() : ZyObjectBase(0, VALUE_UNSET)
{
    m_objectKind = OBJECT_KIND_WEAKREF;
    GC_RegisterNew(this);
    Struct_SetObjectPrototype(this);
    m_className = "WeakRef";
    AddAccessor("ref", false, WeakRef_GetRef, nullptr, 0);
}

void CWeakRef::SetTarget(CWeakRef* weak, ZyObjectBase* target)
{
    ZyObjectBase* old = weak->m_target;
    if (old && old != target) {
        for (uint32_t i = 0; i < old->m_weakCount; i++) {
            if (old->m_weakList[i] == weak) {
                // The last entry fills the gap, so [A, B, C] without A becomes [C, B] and the
                // list's order is not kept.
                old->m_weakList[i] = old->m_weakList[old->m_weakCount - 1];
                old->m_weakCount--;
                break;
            }
        }
    }
    weak->m_target = target;
}

void WeakRef_GetRef(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args)
{
    (void)other;
    if (argc > 0 && RValue_ToInt32(args[0]) != INT32_MIN) {
        RaiseError("trying to index a property which is not an array");
        return;
    }
    auto* weak = static_cast<CWeakRef*>(reinterpret_cast<ZyObjectBase*>(self));
    result.flags = 0;
    if (weak && weak->m_target) {
        result.obj = weak->m_target;
        result.kind = VALUE_OBJECT;
    } else {
        // A target that was never set ends here too.
        result.ptr = nullptr;
        result.kind = VALUE_PTR;
    }
}
