// Method values and plain structs: their initialisers and the "[[Method]]" static objects.
#include "core/object_model.h"

#include "core/function_object.h"
#include "core/gc.h"
#include "core/rvalue.h"
#include "core/script_ref.h"
#include "core/variable_names.h"

// Creates plain structs, CScriptRef objects and rooted "[[Method]]" objects, with slots for the
// current count of instance variables. Method_Create builds on RValue_InitStruct, then sets the
// class name, flags, toString and property hook.
static uint32_t Method_SlotCount()
{
    // A negative count would turn into a huge unsigned one (-1 becomes 4294967295), so it yields 0
    // slots.
    int32_t count = g_CodeVariables.instances.count;
    return count > 0 ? static_cast<uint32_t>(count) : 0;
}

void RValue_InitStruct(RValue* value)
{
    value->obj = ZyObjectBase::Alloc(Method_SlotCount(), VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    value->kind = VALUE_OBJECT;
}

void RValue_InitScriptRef(RValue* value)
{
    value->obj = new CScriptRef(Method_SlotCount(), VALUE_UNSET);
    value->kind = VALUE_OBJECT;
}

ZyObjectBase* Method_Create()
{
    RValue holder;
    RValue_InitStruct(&holder);
    ZyObjectBase* method = holder.obj;
    // Rooted before its toString is made, which may collect.
    GC_AddRoot(method);
    method->m_prototype = nullptr;
    method->m_className = "[[Method]]";
    method->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    method->AddObject("toString", FunctionObject_NewNative(JS_StructToString, 0), 6);
    method->m_getHook = JS_GetOwnPropertyDefault;
    return method;
}
