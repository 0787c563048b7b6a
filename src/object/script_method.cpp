// Method values of compiled script functions, and the static objects of scripts and code units.
#include "object/js_call.h"

#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "script/code_unit.h"
#include "script/script.h"

static ZyObjectBase* ScriptMethod_Statics(CScript* script)
{
    if (!script->m_statics)
        script->m_statics = Method_Create();
    return script->m_statics;
}

void RValue_InitMethod(RValue* value, ZyAccessorFunction function, CInstance* self)
{
    RValue_InitScriptRef(value);
    auto* ref = static_cast<CScriptRef*>(value->obj);
    // Only the caller's value holds the method while its prototype and statics are made.
    GCLocalRoot keepMethod(value);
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
    if (script->m_codeIndex < 0) {
        ref->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
        // What `new` gives its structs as their prototype, so that the statics the constructor copies
        // onto it reach every struct it makes.
        GCContextScope keep(ref);
        ZyObjectBase* prototype = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        PropertyMap_SetReservedObject(ref, PROPERTY_CELL_INSTANCE_PROTOTYPE, prototype, 6);
        prototype->m_className = "FunctionPrototype";
        prototype->m_prototype = g_JSObjectPrototype;
        prototype->m_getHook = JS_GetOwnPropertyDefault;
        prototype->AddObject("constructor", ref, 6);
    }
    ref->m_staticObject = ScriptMethod_Statics(script);
    GC_WriteBarrier(ref, ref->m_staticObject);
    ZyObjectBase::SetClassName(ref->m_staticObject, script->m_name);
}

ZyObjectBase* Script_GetStatics(int32_t id)
{
    if (id < 100000)
        return nullptr;
    if (CScript* script = Script_Get(id - 100000))
        return ScriptMethod_Statics(script);
    for (CCode* code = g_CodeList.head; code; code = code->m_next)
        if (static_cast<int64_t>(code->m_index) + 100000 == id)
            return CCode::GetStaticObject(code);
    return nullptr;
}
