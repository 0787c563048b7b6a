// Making property objects.
#include "core/property_object.h"

#include "core/rvalue.h"
#include "core/object_model.h"

// Builds an accessor object whose three slots hold plain pointers to the target, getter and
// setter, and gives it the default property hooks.
static void Property_SetPtr(RValue* slot, void* pointer)
{
    slot->ptr = pointer;
    // Zero flags leave RVALUE_FLAG_OWNED clear, so releasing a slot does not delete the target or
    // treat a function address as a COwnedObject.
    slot->flags = 0;
    slot->kind = VALUE_PTR;
}

ZyObjectBase* Property_Create(ZyObjectBase* target, ZyAccessorFunction getter, ZyAccessorFunction setter)
{
    ZyObjectBase* property = ZyObjectBase::Alloc(3, VALUE_UNSET, OBJECT_KIND_ACCESSOR, true);
    Property_SetPtr(&property->m_slots[PROPERTY_SLOT_TARGET], target);
    Property_SetPtr(&property->m_slots[PROPERTY_SLOT_GETTER], reinterpret_cast<void*>(getter));
    Property_SetPtr(&property->m_slots[PROPERTY_SLOT_SETTER], reinterpret_cast<void*>(setter));
    property->m_className = "Property";
    property->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    property->m_getHook = JS_GetOwnPropertyDefault;
    property->m_deleteHook = JS_DeletePropertyDefault;
    property->m_putHook = JS_DefineOwnPropertyDefault;
    return property;
}
