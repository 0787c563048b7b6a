// Calls of method values from compiled code.
#include "object/js_call.h"
#include "instance/method_call.h"

#include "core/memory_manager.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "instance/method_builtins.h"
#include "script/builtin_table.h"
#include "script/script.h"
#include "script/runtime_error.h"

namespace {
// Counted copies of the arguments in one contiguous block, released on every exit.
struct ArgumentCopies {
    // One contiguous run of values, since JS_CallFunction is handed a pointer to the first value
    // while the caller supplies an array of pointers.
    RValue* values;
    int count;
    ArgumentCopies(int argc, RValue** args) : count(argc)
    {
        // With argc 0 the block still has room for one value, so the allocation is never asked for
        // zero bytes.
        size_t bytes = sizeof(RValue) * static_cast<size_t>(argc > 0 ? argc : 1);
        values = static_cast<RValue*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
        for (int i = 0; i < argc; i++)
            RValue_InitCopy(&values[i], args[i]);
    }
    ~ArgumentCopies()
    {
        // The values give up their references before the block holding them is freed.
        for (int i = 0; i < count; i++)
            RValue_Release(&values[i]);
        MemoryManager::Free(values);
    }
};
}

// A number names a builtin or a script: it becomes a method value as the builtin `method` makes it.
static bool MethodCall_FromIndex(CInstance* self, CInstance* other, RValue* method, RValue* made)
{
    int32_t index = RValue_ToInt32(method);
    // Two separate ranges are accepted: builtins from 0 up to Code_Function_Count(), and scripts
    // from FUNCTION_INDEX_SCRIPT up that also exist. An index between the ranges raises the error
    // and leaves `made` untouched.
    bool builtin = index >= 0 && index < Code_Function_Count();
    bool script = index >= FUNCTION_INDEX_SCRIPT && Script_Exists(index);
    if (!builtin && !script) {
        RaiseError("attempting to call invalid function with script index %d", index);
        return false;
    }
    // The first argument, the self to bind, is undefined; the second carries the function index as
    // a real.
    RValue methodArgs[2] = {{{0}, 0, VALUE_UNDEFINED}, {{0}, 0, VALUE_REAL}};
    methodArgs[1].real = index;
    F_Method(*made, self, other, 2, methodArgs);
    return true;
}

RValue& CallMethodValue(CInstance* self, CInstance* other, RValue& result, int argc, RValue* method, RValue** args)
{
    uint32_t kind = RValue_Kind(method);
    // Declared outside the branch because `method` may point at it until the call is over.
    RValue made{{0}, 0, VALUE_UNDEFINED};
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) {
        if (!MethodCall_FromIndex(self, other, method, &made))
            return result;
        method = &made;
    }
    if (RValue_Kind(method) != VALUE_OBJECT || !method->obj || method->obj->m_objectKind != OBJECT_KIND_SCRIPTREF) {
        RaiseError("argument is not a method, unable to call");
        return result;
    }
    // Released only after the checks, so both error returns leave the caller's result as it was.
    RValue_Release(&result);
    CScriptRef* function = static_cast<CScriptRef*>(method->obj);
    // A compiled function takes the argument pointers as they are, without copies. Its bound self
    // replaces the caller's self only when it holds an object.
    if (function->m_compiledFunction) {
        CInstance* callSelf = self;
        if (RValue_Kind(&function->m_boundSelf) == VALUE_OBJECT)
            callSelf = reinterpret_cast<CInstance*>(function->m_boundSelf.obj);
        function->m_compiledFunction(callSelf, other, result, argc, args);
        return result;
    }
    ArgumentCopies copies(argc, args);
    JS_CallFunction(reinterpret_cast<ZyObjectBase*>(self), reinterpret_cast<ZyObjectBase*>(other), &result,
                    function, argc, copies.values);
    return result;
}
