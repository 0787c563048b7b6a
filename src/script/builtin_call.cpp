// Builtin calls from compiled code, and the current-builtin pointer.
#include "script/builtin_call.h"

#include <alloca.h>

#include <cstring>

#include "core/rvalue.h"
#include "script/runtime_error.h"
#include "script/script.h"

static constexpr int CALL_INLINE_ARGS = 16;

static void CallBuiltinByIndex_NotBuiltin(CInstance* self, CInstance* other, RValue& result, int argc,
                                          int32_t index, RValue* values)
{
    if (index >= FUNCTION_INDEX_SCRIPT && index < FUNCTION_INDEX_EXTENSION) {
        ScriptArguments arguments{argc, values};
        if (Script_Perform(index, self, other, argc, result, &arguments))
            return;
    }
    RaiseError("attempting to call invalid function with script index %d", index);
}

// The result slot may also be an argument (x = f(x)): its old content must outlive the call, so it is
// released afterwards, also when the call raises.
struct DeferredRelease {
    RValue old;
    ~DeferredRelease() { RValue_Release(&old); }
};

[[gnu::noinline]] static void CallBuiltinByIndex_Aliased(CInstance* self, CInstance* other, RValue& result, int argc,
                                                         int32_t index, RValue* values);

[[gnu::always_inline]] static inline void CallBuiltinByIndex_Dispatch(CInstance* self, CInstance* other, RValue& result, int argc, int32_t index,
                                        RValue* values, bool aliased)
{
    if (aliased) {
        CallBuiltinByIndex_Aliased(self, other, result, argc, index, values);
        return;
    }
    RValue_Release(&result);
    if (static_cast<uint32_t>(index) < static_cast<uint32_t>(g_BuiltinFunctions.count)) {
        const BuiltinFunctionRecord* row = &g_BuiltinFunctions.rows[index];
        CurrentBuiltinScope scope(row);
        row->function(result, self, other, argc, values);
    } else {
        CallBuiltinByIndex_NotBuiltin(self, other, result, argc, index, values);
    }
}

static void CallBuiltinByIndex_Aliased(CInstance* self, CInstance* other, RValue& result, int argc, int32_t index,
                                       RValue* values)
{
    DeferredRelease deferred{result};
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    result.v64 = 0;
    CallBuiltinByIndex_Dispatch(self, other, result, argc, index, values, false);
}

// Whether the result slot is also an argument (x = f(x)). Only a result holding something to release
// can be harmed by releasing it before the call, so only then are the arguments compared.
[[gnu::always_inline]] static inline bool CallBuiltinByIndex_ResultIsArgument(const RValue& result, int argc,
                                                                            RValue** args)
{
    if (!RValue_KindHasRelease(result.kind))
        return false;
    for (int i = 0; i < argc; i++)
        if (args[i] == &result)
            return true;
    return false;
}

// Long argument lists copy onto a stack block of their own size, away from the common path.
[[gnu::noinline]] static void CallBuiltinByIndex_Long(CInstance* self, CInstance* other, RValue& result, int argc,
                                                      int32_t index, RValue** args)
{
    RValue* values = static_cast<RValue*>(alloca(sizeof(RValue) * argc));
    for (int i = 0; i < argc; i++)
        CallBuiltinByIndex_CopyValue(&values[i], args[i]);
    CallBuiltinByIndex_Dispatch(self, other, result, argc, index, values,
                                CallBuiltinByIndex_ResultIsArgument(result, argc, args));
}

RValue& CallBuiltinByIndex_Other(CInstance* self, CInstance* other, RValue& result, int argc, int32_t index,
                                 RValue** args)
{
    if (argc > CALL_INLINE_ARGS) {
        CallBuiltinByIndex_Long(self, other, result, argc, index, args);
        return result;
    }
    // A shallow copy: the callee sees the caller's values and must not release them.
    RValue values[CALL_INLINE_ARGS];
    for (int i = 0; i < argc; i++)
        CallBuiltinByIndex_CopyValue(&values[i], args[i]);
    CallBuiltinByIndex_Dispatch(self, other, result, argc, index, values,
                                CallBuiltinByIndex_ResultIsArgument(result, argc, args));
    return result;
}
