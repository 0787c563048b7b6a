// Calls of method values from compiled code.
#include "script/method_call.h"

#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/script_ref.h"
#include "core/function_object.h"
#include "script/runtime_error.h"

namespace {
// Counted copies of the arguments in one contiguous block, released on every exit.
struct ArgumentCopies {
    RValue* values;
    int count;
    ArgumentCopies(int argc, RValue** args) : count(argc)
    {
        // A call without arguments still gets one slot, so the block is never of size 0.
        size_t bytes = sizeof(RValue) * static_cast<size_t>(argc > 0 ? argc : 1);
        values = static_cast<RValue*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
        for (int i = 0; i < argc; i++)
            RValue_InitCopy(&values[i], args[i]);
    }
    ~ArgumentCopies()
    {
        for (int i = 0; i < count; i++)
            RValue_Release(&values[i]);
        MemoryManager::Free(values);
    }
};
}

// Checks the value, then takes one of two ways: compiled functions are called directly with the
// caller's argument pointers, others go through JS_CallFunction with copies. When the check fails,
// result keeps its old value.
RValue& CallMethodValue(CInstance* self, CInstance* other, RValue& result, int argc, RValue* method, RValue** args)
{
    if (RValue_Kind(method) != VALUE_OBJECT || !method->obj || method->obj->m_objectKind != OBJECT_KIND_SCRIPTREF) {
        RaiseError("argument is not a method, unable to call");
        return result;
    }
    RValue_Release(&result);
    CScriptRef* function = static_cast<CScriptRef*>(method->obj);
    if (function->m_compiledFunction) {
        CInstance* callSelf = self;
        // A self bound to the method wins over the caller's self; other is passed on unchanged.
        if (RValue_Kind(&function->m_boundSelf) == VALUE_OBJECT)
            callSelf = reinterpret_cast<CInstance*>(function->m_boundSelf.obj);
        function->m_compiledFunction(callSelf, other, result, argc, args);
        return result;
    }
    // JS_CallFunction takes the values side by side rather than as pointers. The copies are
    // released when this scope ends, also when the call throws.
    ArgumentCopies copies(argc, args);
    JS_CallFunction(reinterpret_cast<ZyObjectBase*>(self), reinterpret_cast<ZyObjectBase*>(other), &result,
                    function, argc, copies.values);
    return result;
}
