// The constructor-call and instance entries of the script-object runtime: a constructor runs as a
// method value and a target number walks the instances, both here beside them; and their rows.
#include "instance/construct_entries.h"

#include <cstring>

#include "core/builtin_record.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "instance/instance_iterator.h"
#include "instance/instance_setup.h"
#include "instance/method_call.h"
#include "object/js_call.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "object/js_object.h"
#include "script/builtin_table.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"
#include "script/script.h"

// The prefix script names carry in the game file.
constexpr size_t SCRIPT_NAME_PREFIX_LENGTH = 11;

static RValue Construct_Undefined()
{
    return RValue{{0}, 0, VALUE_UNDEFINED};
}

// The global object's cell of a script's function: looked up by the script's short name, made once.
static RValue* Construct_ScriptConstructor(int32_t k, RValue* made)
{
    // The returned cell belongs either to the global object or to the caller, through made, so
    // made must outlive its use.
    CScript* script = Script_Get(k - FUNCTION_INDEX_SCRIPT);
    if (!script || !script->m_name || !g_GlobalObject)
        return nullptr;
    const char* name = script->m_name;
    // The prefix is dropped by length: a name of 14 characters is looked up by its last 3, and one
    // shorter than 11 is used whole.
    if (std::strlen(name) >= SCRIPT_NAME_PREFIX_LENGTH)
        name += SCRIPT_NAME_PREFIX_LENGTH;
    int32_t id = Code_Variable_FindSlot(nullptr, name);
    if (id >= 0) {
        RValue* cell = Object_SlotForId(g_GlobalObject, id);
        if (!cell)
            cell = g_GlobalObject->FindSlot(id);
        // An unset cell counts as missing, so the method is made below and added under the short
        // name, where the next call finds it.
        if (cell && RValue_Kind(cell) != VALUE_UNSET)
            return cell;
    }
    JS_MethodOfFunctionIndex(made, k);
    g_GlobalObject->AddValue(name, made, 0);
    return made;
}

// Binds a method to the object being built for one call and restores it on every exit.
namespace {
// Calls may nest on one function: each guard saves the object bound before it, and the destructors
// run innermost first, so the outermost puts back the original.
struct BoundSelfDuringCall {
    CScriptRef* function = nullptr;
    ZyObjectBase* saved = nullptr;
    void Bind(CScriptRef* f, ZyObjectBase* object)
    {
        // A function whose bound self is not an object is left as it is. The guard's function then
        // stays null and the destructor has nothing to restore.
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

// result receives the new object before the constructor is even looked at, so it already holds
// that object on every early return and when the constructor throws.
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
    // With no argument, constructor points at the local undefined value. If no handler is found
    // for the reference error, control falls through to the function test below, which raises the
    // type error and returns.
    if (argc == 0 || kind == VALUE_UNSET) {
        JS_ThrowReferenceError("Trying to find a constructor which does not exist");
        if (JS_HandlerFound)
            return; // the exception already propagates
    } else if (kind != VALUE_OBJECT) {
        // A number names a script's function only from FUNCTION_INDEX_SCRIPT upwards. A lower one
        // leaves constructor a plain number, which the function test below rejects.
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
    // The class name is the script's full name, prefix included, unlike the short name used for
    // the global lookup.
    if (script && script->m_name)
        object->m_className = script->m_name;
    if (!(function->m_flags & OBJECT_FLAG_CONSTRUCTOR))
        RaiseError("target function for 'new' must be a constructor");

    BoundSelfDuringCall bound;
    // Bound only after the checks above. The method value copied below refers to this same
    // function object, so the call sees the new binding.
    bound.Bind(function, object);
    // The first argument is the constructor itself: with argc 4 the call gets 3 arguments, the
    // first being args[1].
    int n = argc > 1 ? argc - 1 : 0;
    RValue* store[8];
    // Up to 8 pointers fit on the stack; argc 10 gives n = 9 and takes an allocation.
    RValue** pointers = n > 8 ? static_cast<RValue**>(MemoryManager::Alloc(sizeof(RValue*) * size_t(n), __FILE__,
                                                                           __LINE__, false))
                              : store;
    // Frees the array only when it is not the stack one, and does so on an exception too, since
    // CallMethodValue may throw.
    struct FreePointers {
        RValue** p;
        RValue** store;
        ~FreePointers() { if (p != store) MemoryManager::Free(p); }
    } freePointers{pointers, store};
    for (int i = 0; i < n; i++)
        pointers[i] = &args[i + 1];
    // The constructor's own return value lands here and is released on both paths; the caller gets
    // the object built above instead.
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

void F_JS_GetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Resolved before result is released, so the target number is still readable if result and
    // args[0] are the same value. Without an argument the object is null, yet the kind is still
    // VALUE_OBJECT, so callers must test the pointer.
    ZyObjectBase* object = argc > 0 ? ResolveTargetObject(self, other, ZyGetInt32(args, 0)) : nullptr;
    RValue_Release(&result);
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

void ConstructEntries_RegisterInstanceEntry()
{
    Code_Function_Add("@@GetInstance@@", F_JS_GetInstance, 1, true);
}

void ConstructEntries_RegisterConstructEntry()
{
    // F_JS_NewQSLObject takes any number of arguments and goes by argc itself, answering 0 with
    // its own error.
    Code_Function_Add("@@NewQSLObject@@", F_JS_NewQSLObject, 0, true);
}
