// Method values, plain structs and the static objects of scripts and code units.
#include "core/method_value.h"

#include "core/gc_barrier.h"
#include "core/gc_roots.h"
#include "core/rvalue.h"
#include "core/script_ref.h"
#include "object/function_object.h"
#include "core/property_hooks.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "script/script.h"

static uint32_t Method_SlotCount()
{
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
    method->m_prototype = nullptr;
    method->m_className = "[[Method]]";
    method->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    method->AddObject("toString", JS_NewBuiltinFunction(JS_StructToString, 0, false), 6);
    method->m_getHook = JS_GetOwnPropertyDefault;
    GC_AddRoot(method);
    return method;
}

static ZyObjectBase* Script_Statics(CScript* script)
{
    if (!script->m_statics)
        script->m_statics = Method_Create();
    return script->m_statics;
}

void RValue_InitMethod(RValue* value, ZyAccessorFunction function, CInstance* self)
{
    RValue_InitScriptRef(value);
    auto* ref = static_cast<CScriptRef*>(value->obj);
    if (self) {
        ref->m_boundSelf.obj = reinterpret_cast<ZyObjectBase*>(self);
        ref->m_boundSelf.flags = 0;
        ref->m_boundSelf.kind = VALUE_OBJECT;
        GC_WriteBarrier(ref, ref->m_boundSelf.obj);
    }
    ref->m_compiledFunction = function;
    CScript* script = Script_FindByFunction(function);
    if (!script)
        return;
    if (script->m_codeIndex < 0)
        ref->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    ref->m_staticObject = Script_Statics(script);
    GC_WriteBarrier(ref, ref->m_staticObject);
    ZyObjectBase::SetClassName(ref->m_staticObject, script->m_name);
}

ZyObjectBase* Script_GetStatics(int32_t id)
{
    if (id < 100000)
        return nullptr;
    if (CScript* script = Script_Get(id - 100000))
        return Script_Statics(script);
    for (CCode* code = g_CodeList.head; code; code = code->m_next)
        if (static_cast<int64_t>(code->m_index) + 100000 == id)
            return CCode::GetStaticObject(code);
    return nullptr;
}
