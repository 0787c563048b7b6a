// Calls to the data-structure and JSON builtins by their registered names, as compiled code makes them.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/rvalue.h"
#include "data/builtin_registration.h"
#include "net/http_builtins.h"
#include "script/builtin_table.h"

namespace dstest {

// The registered function of a name; when the name is not there yet, `registerFamilies` runs first.
inline BuiltinFunction BuiltinIn(const char* name, void (*registerFamilies)())
{
    int32_t index = -1;
    if (!Code_Function_Find(name, &index)) {
        registerFamilies();
        if (!Code_Function_Find(name, &index)) {
            ADD_FAILURE() << name << " is not registered";
            return nullptr;
        }
    }
    BuiltinFunction function = nullptr;
    Function_GetInfo(index, nullptr, &function, nullptr);
    return function;
}

// The function's result (undefined when it set none or there is no function); the arguments stay the
// caller's.
inline RValue CallFunction(BuiltinFunction function, std::initializer_list<RValue> args)
{
    std::vector<RValue> list(args);
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    if (function)
        function(result, nullptr, nullptr, static_cast<int>(list.size()), list.data());
    return result;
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

// The registered function of a name; the families are registered on first use.
inline BuiltinFunction Builtin(const char* name)
{
    return BuiltinIn(name, RegisterDsAndFileFamilies);
}

// The builtin's result (undefined when it set none); the arguments stay the caller's.
inline RValue Call(const char* name, std::initializer_list<RValue> args = {})
{
    return CallFunction(Builtin(name), args);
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
