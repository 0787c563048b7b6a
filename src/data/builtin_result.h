// Result setters the builtins share: a number, a boolean or a struct handed back to the script.
#pragma once
#include "core/rvalue.h"

inline void BuiltinResult_Real(RValue& result, double value)
{
    RValue_Release(&result);
    result.real = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

inline void BuiltinResult_Bool(RValue& result, bool value)
{
    RValue_Release(&result);
    result.real = value ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

inline void BuiltinResult_Object(RValue& result, ZyObjectBase* object)
{
    RValue_Release(&result);
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}
