// Calls of maths-family builtins with owned argument values, and readers of their results.
#pragma once
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace mathtest {

// Calls f with the values (released afterwards) as the builtin named `name`; the caller releases
// the result.
inline RValue Call(BuiltinFunction f, std::initializer_list<RValue> values, const char* name = "test_builtin")
{
    BuiltinFunctionRecord record{};
    std::strncpy(record.name, name, BUILTIN_NAME_SIZE - 1);
    record.function = f;
    struct Current {
        const BuiltinFunctionRecord* saved = g_CurrentBuiltin;
        ~Current() { g_CurrentBuiltin = saved; }
    } current;
    g_CurrentBuiltin = &record;
    return Builtin_CallFunction(f, values);
}

inline std::string Text(BuiltinFunction f, std::initializer_list<RValue> values, const char* name = "test_builtin")
{
    RValue r = Call(f, values, name);
    EXPECT_EQ(RValue_Kind(&r), VALUE_STRING);
    std::string text = V_Text(r);
    RValue_Release(&r);
    return text;
}

inline double Real(BuiltinFunction f, std::initializer_list<RValue> values)
{
    RValue r = Call(f, values);
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
    double x = r.real;
    RValue_Release(&r);
    return x;
}

inline RValue S(const char* text)
{
    return V_String(text);
}

// A counted copy, for passing a value the test keeps to Call.
inline RValue Copy(const RValue& v)
{
    RValue c;
    RValue_InitCopy(&c, &v);
    return c;
}

inline RValue Num(double x)
{
    return V_Real(x);
}

} // namespace mathtest
