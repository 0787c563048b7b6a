// Plain objects of the script-object runtime.
#include "object/js_object.h"

#include "core/object_model.h"
#include "core/rvalue.h"
#include "object/js_default_value.h"

// Sets up plain script objects. JS_NewPlainObject allocates one and passes it through
// JS_MakePlainObject, so new and converted objects get the same set-up.
void JS_MakePlainObject(ZyObjectBase* object)
{
    object->m_className = "Object";
    object->m_prototype = g_JSObjectPrototype;
    // Only adds the extensible bit; other flags of an existing object stay.
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_getHook = JS_GetOwnPropertyDefault;
    object->m_deleteHook = JS_DeletePropertyDefault;
    object->m_putHook = JS_DefineOwnPropertyDefault;
    object->m_primitiveHook = JS_Object_DefaultValue;
}

ZyObjectBase* JS_NewPlainObject()
{
    ZyObjectBase* object = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    JS_MakePlainObject(object);
    return object;
}
