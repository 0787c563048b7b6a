// Method values of function indices: builtins by row, scripts by id.
#include "object/js_call.h"

#include "core/builtin_record.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "script/builtin_table.h"
#include "script/script.h"

// Turns a function index into an unbound method value. JS_MethodOfFunctionIndex first sets out to
// undefined, so a path that finds nothing just returns. It then leaves the work to the "method"
// builtin when the table has it, and otherwise builds the value itself from a script or a builtin
// row.
static void JSMethodValue_SetUndefined(RValue* out)
{
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
}

void JS_MethodOfFunctionIndex(RValue* out, int32_t n)
{
    JSMethodValue_SetUndefined(out);
    int32_t row;
    BuiltinFunction method = nullptr;
    if (Code_Function_Find("method", &row))
        Function_GetInfo(row, nullptr, &method, nullptr);
    if (method) {
        RValue args[2];
        // Argument 0 is undefined because the method value is bound to no instance; argument 1
        // carries the index as a real.
        JSMethodValue_SetUndefined(&args[0]);
        args[1].v64 = 0;
        args[1].real = n;
        args[1].flags = 0;
        args[1].kind = VALUE_REAL;
        method(*out, nullptr, nullptr, 2, args);
        return;
    }
    // Without the builtin the value is made the way it makes it.
    if (n >= FUNCTION_INDEX_SCRIPT) {
        // FUNCTION_INDEX_SCRIPT itself is script 0, and the index just below it is still a builtin
        // row.
        CScript* script = Script_Get(n - FUNCTION_INDEX_SCRIPT);
        if (script && script->m_function && script->m_function->function)
            RValue_InitMethod(out, script->m_function->function, nullptr);
        return;
    }
    BuiltinFunction function = nullptr;
    int32_t argCount = 0;
    Function_GetInfo(n, nullptr, &function, &argCount);
    if (!function)
        return;
    out->obj = JS_NewBuiltinFunction(function, argCount, false);
    out->flags = 0;
    out->kind = VALUE_OBJECT;
}
