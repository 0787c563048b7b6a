// Construction of objects by constructor calls, static copying and the instance test entry.
#include "object/js_construct.h"

#include <cstring>

#include "core/argument_getters.h"
#include "core/function_object.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/property_map.h"
#include "core/rvalue.h"
#include "instance/instance_iterator.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_method_value.h"
#include "object/js_object.h"
#include "script/builtin_table.h"
#include "script/code_unit.h"
#include "script/code_variable.h"
#include "script/globals.h"
#include "instance/method_call.h"
#include "script/runtime_error.h"
#include "script/script.h"

// The reserved id marking a static object whose static initialisation has run.
constexpr int32_t STATIC_MARKER_ID = 99999;
// The prefix script names carry in the game file.
constexpr size_t SCRIPT_NAME_PREFIX_LENGTH = 11;

static RValue Construct_Undefined()
{
    return RValue{{0}, 0, VALUE_UNDEFINED};
}

// The global object's cell of a script's function: looked up by the script's short name, made once.
static RValue* Construct_ScriptConstructor(int32_t k, RValue* made)
{
    CScript* script = Script_Get(k - FUNCTION_INDEX_SCRIPT);
    if (!script || !script->m_name || !g_GlobalObject)
        return nullptr;
    const char* name = script->m_name;
    if (std::strlen(name) >= SCRIPT_NAME_PREFIX_LENGTH)
        name += SCRIPT_NAME_PREFIX_LENGTH;
    int32_t id = Code_Variable_FindSlot(nullptr, name);
    if (id >= 0) {
        RValue* cell = Object_SlotForId(g_GlobalObject, id);
        if (!cell)
            cell = g_GlobalObject->FindSlot(id);
        if (cell && RValue_Kind(cell) != VALUE_UNSET)
            return cell;
    }
    JS_MethodOfFunctionIndex(made, k);
    g_GlobalObject->AddValue(name, made, 0);
    return made;
}

// Binds a method to the object being built for one call and restores it on every exit.
namespace {
struct BoundSelfDuringCall {
    CScriptRef* function = nullptr;
    ZyObjectBase* saved = nullptr;
    void Bind(CScriptRef* f, ZyObjectBase* object)
    {
        if (RValue_Kind(&f->m_boundSelf) != VALUE_OBJECT)
            return;
        function = f;
        saved = f->m_boundSelf.obj;
        f->m_boundSelf.obj = object;
        GC_WriteBarrier(f, object);
    }
    ~BoundSelfDuringCall()
    {
        if (function)
            function->m_boundSelf.obj = saved;
    }
};
}

void F_JS_NewQSLObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)other;
    ZyObjectBase* object = JS_NewPlainObject();
    RValue_Release(&result);
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
    GCContextScope keep(object);

    RValue undefined = Construct_Undefined();
    RValue made = Construct_Undefined();
    const RValue* constructor = argc > 0 ? &args[0] : &undefined;
    uint32_t kind = RValue_Kind(constructor);
    if (argc == 0 || kind == VALUE_UNSET) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
        if (JS_HandlerFound)
            return; // the exception already propagates
    } else if (kind != VALUE_OBJECT) {
        int32_t k = ZyGetInt32(args, 0);
        if (k >= FUNCTION_INDEX_SCRIPT)
            if (RValue* cell = Construct_ScriptConstructor(k, &made))
                constructor = cell;
    }
    if (RValue_Kind(constructor) != VALUE_OBJECT || !JS_IsFunctionObject(constructor->obj)) {
        JS_ThrowTypeError("Trying to construct something that isn't a function");
        return;
    }
    auto* function = static_cast<CScriptRef*>(constructor->obj);
    object->m_prototype = Object_ReservedObject(function, PROPERTY_CELL_INSTANCE_PROTOTYPE);
    GC_WriteBarrier(object, object->m_prototype);
    // A method of a compiled script names its script through its entry.
    CScript* script = function->m_script;
    if (!script && function->m_compiledFunction)
        script = Script_FindByFunction(function->m_compiledFunction);
    if (script && script->m_name)
        object->m_className = script->m_name;
    if (!(function->m_flags & OBJECT_FLAG_CONSTRUCTOR))
        RaiseError("target function for 'new' must be a constructor");

    BoundSelfDuringCall bound;
    bound.Bind(function, object);
    int n = argc > 1 ? argc - 1 : 0;
    RValue* store[8];
    RValue** pointers = n > 8 ? static_cast<RValue**>(MemoryManager::Alloc(sizeof(RValue*) * size_t(n), __FILE__,
                                                                           __LINE__, false))
                              : store;
    struct FreePointers {
        RValue** p;
        RValue** store;
        ~FreePointers() { if (p != store) MemoryManager::Free(p); }
    } freePointers{pointers, store};
    for (int i = 0; i < n; i++)
        pointers[i] = &args[i + 1];
    RValue dropped = Construct_Undefined();
    RValue method = *constructor;
    try {
        CallMethodValue(reinterpret_cast<CInstance*>(object), self, dropped, n, &method, pointers);
    } catch (...) {
        RValue_Release(&dropped);
        throw;
    }
    RValue_Release(&dropped);
}

// The static object of the script's code, or null when it has none yet.
static ZyObjectBase* Construct_Statics(int32_t slot)
{
    CScript* script = Script_Get(slot);
    if (!script)
        return nullptr;
    if (script->m_statics)
        return script->m_statics;
    CCode* code = CScript::GetCode(script);
    return code ? code->m_staticObject : nullptr;
}

void F_JS_CopyStatic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)result, (void)other;
    if (argc < 1 || !self)
        return;
    int32_t k = ZyGetInt32(args, 0);
    ZyObjectBase* statics = Construct_Statics(k >= FUNCTION_INDEX_SCRIPT ? k - FUNCTION_INDEX_SCRIPT : k);
    ZyObjectBase* prototype = reinterpret_cast<ZyObjectBase*>(self)->m_prototype;
    if (!statics || !prototype || !statics->m_propertyMap)
        return;
    RValue* marker = prototype->m_propertyMap ? prototype->FindSlot(STATIC_MARKER_ID) : nullptr;
    if (marker && RValue_Kind(marker) != VALUE_UNSET)
        return;
    GCContextScope keep(prototype);
    ZyPropertyMap* map = statics->m_propertyMap;
    for (int32_t i = 0; i < map->m_capacity; i++) {
        const ZyPropertyMap::Element& e = map->m_entries[i];
        if (e.hash == 0 || e.key == STATIC_MARKER_ID || RValue_Kind(e.value) == VALUE_UNSET)
            continue;
        RValue* cell = Object_ValueForId(prototype, e.key);
        RValue_Release(cell);
        RValue_InitCopy(cell, e.value);
    }
}

static void Construct_SetBool(RValue& result, bool b)
{
    RValue_Release(&result);
    result.real = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

void F_JS_InstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    (void)self, (void)other;
    RValue unset = {{0}, 0, VALUE_UNSET};
    const RValue* constructor = argc > 0 ? &args[0] : &unset;
    const RValue* value = argc > 1 ? &args[1] : &unset;
    if (RValue_Kind(value) == VALUE_UNSET) {
        JS_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (RValue_Kind(constructor) == VALUE_UNSET) {
        JS_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    Construct_SetBool(result, false);
    if (RValue_Kind(constructor) != VALUE_OBJECT) {
        JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (!constructor->obj)
        return;
    if (!JS_IsFunctionObject(constructor->obj)) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* function = static_cast<CScriptRef*>(constructor->obj);
    if (!function->m_hasInstance) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    int code = function->m_hasInstance(function, value);
    if (code == 2)
        JS_ThrowTypeError("Left-hand side of instanceof is not an object");
    else if (code == 1)
        Construct_SetBool(result, true);
}

ZyObjectBase* ResolveTargetObject(CInstance* self, CInstance* other, int32_t target)
{
    CInstanceIterator iterator;
    iterator.Init(target, self, other, false);
    return iterator.Current();
}

void F_JS_GetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ZyObjectBase* object = argc > 0 ? ResolveTargetObject(self, other, ZyGetInt32(args, 0)) : nullptr;
    RValue_Release(&result);
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}
