// Calls to the data-structure and JSON builtins by their registered names, as compiled code makes them.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/rvalue.h"
#include "data/data_setup.h"
#include "net/http_builtins.h"
#include "net/net_setup.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"

namespace dstest {

// Whether the name is registered; when it is not there yet, `registerFamilies` runs first.
inline bool BuiltinIn(const char* name, void (*registerFamilies)())
{
    int32_t index = -1;
    if (!Code_Function_Find(name, &index))
        registerFamilies();
    return Code_Function_Find(name, &index);
}

// The builtin's result, registering `registerFamilies` first when the name is not there yet (see
// Builtin_Call for a result it never sets); the arguments stay the caller's.
inline RValue CallIn(const char* name, void (*registerFamilies)(), std::initializer_list<RValue> args)
{
    BuiltinIn(name, registerFamilies);
    return Builtin_CallKeeping(name, args);
}

// The start-up's "File.." line: the file rows, the http_ rows of net/, then the JSON, zip and CSV rows.
inline void RegisterFileFamily()
{
    File_RegisterFunctions();
    Http_RegisterFunctions();
    File_RegisterJsonFunctions();
}

inline void RegisterDsAndFileFamilies()
{
    DS_RegisterFunctions();
    RegisterFileFamily();
}

// Whether the name is registered; the families are registered on first use.
inline bool Builtin(const char* name)
{
    return BuiltinIn(name, RegisterDsAndFileFamilies);
}

// The builtin's result; the families are registered on first use, the arguments stay the caller's.
inline RValue Call(const char* name, std::initializer_list<RValue> args = {})
{
    return CallIn(name, RegisterDsAndFileFamilies, args);
}

// The result as a number; any other kind fails the test.
inline double CallReal(const char* name, std::initializer_list<RValue> args = {})
{
    RValue result = Call(name, args);
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL) << name;
    double x = RValue_Kind(&result) == VALUE_REAL ? result.real : -12345.0;
    RValue_Release(&result);
    return x;
}

} // namespace dstest
