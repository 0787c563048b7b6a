// The one face the compiled game code sees: values and their operators, conversions and comparison,
// builtin calls by function-reference index, variables by id and by target, with-iteration, method
// values, script and event calls, the stack-trace frame guard and runtime errors.
#pragma once
#include <cstdint>

#include "core/rvalue.h"
#include "core/gc.h"
#include "core/text.h"
#include "object/global_variables.h"
#include "object/js_call.h"
#include "script/builtin_call.h"
#include "instance/running_code.h"
#include "script/code_variable.h"
#include "script/script.h"
#include "script/runtime_error.h"

// The value comparison of game code: numbers within the comparison epsilon are equal, texts compare
// by content, undefined against a number is neither equal, less nor greater. The ordering form raises
// on operands it cannot order; equality never raises but for unset operands.
inline int CompiledCode_Compare(const RValue* a, const RValue* b)
{
    return RValue_Compare(a, b, true, Math_Epsilon);
}

inline bool CompiledCode_Equal(const RValue* a, const RValue* b)
{
    return RValue_Compare(a, b, false, Math_Epsilon) == 0;
}

// The global object as the instance that global initialisers run on.
inline CInstance* CompiledCode_GlobalSelf()
{
    return reinterpret_cast<CInstance*>(g_GlobalObject);
}

// The compiled function a method value runs on its caller's self (a method of a compiled function with
// no bound self), or null for any other value: game code that made the method knows its own.
CompiledFunction CompiledCode_UnboundMethodFunction(const RValue* value);
