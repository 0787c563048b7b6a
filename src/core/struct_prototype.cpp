// The shared "[[Object]]" prototype of plain structs.
#include "core/object_model.h"

#include "core/function_object.h"
#include "core/gc.h"
#include "core/rvalue.h"

ZyObjectBase* g_StructObjectPrototype;

void Struct_SetObjectPrototype(ZyObjectBase* object)
{
    object->m_className = "Object";
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_getHook = JS_GetOwnPropertyDefault;
    object->m_deleteHook = JS_DeletePropertyDefault;
    object->m_putHook = JS_DefineOwnPropertyDefault;
    if (!g_StructObjectPrototype) {
        // The object and the shared prototype live through the collections that making the prototype
        // may start.
        GCLocalRoot keepObject(&object);
        RValue holder;
        RValue_InitStruct(&holder);
        ZyObjectBase* prototype = holder.obj;
        GC_AddRoot(prototype);
        prototype->m_className = "[[Object]]";
        prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
        prototype->AddObject("toString", FunctionObject_NewNative(JS_StructToString, 0), 6);
        prototype->m_getHook = JS_GetOwnPropertyDefault;
        g_StructObjectPrototype = prototype;
    }
    object->m_prototype = g_StructObjectPrototype;
    GC_WriteBarrier(object, g_StructObjectPrototype);
}
