// A builtin called by name as compiled code calls it, with its raised message and printed lines kept.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/builtin_call.h"
#include "script/builtin_table.h"
#include "support/script_values.h"

// Calls the builtin with the result preset to undefined and releases the arguments; gives the raised
// message, or "<none>". The result goes to *out (the caller releases it) or is released; the lines
// printed go to *printed.
inline std::string Builtin_CallCapturing(const char* name, std::vector<RValue> args, RValue* out = nullptr,
                                         std::string* printed = nullptr)
{
    int32_t index = -1;
    EXPECT_TRUE(Code_Function_Find(name, &index)) << name;
    std::vector<RValue*> pointers;
    for (RValue& a : args)
        pointers.push_back(&a);
    RValue result = V_Kind(VALUE_UNDEFINED);
    testing::internal::CaptureStdout();
    std::string raised =
        Raised([&] { CallBuiltinByIndex(nullptr, nullptr, result, int(args.size()), index, pointers.data()); });
    std::string text = testing::internal::GetCapturedStdout();
    if (printed)
        *printed = text;
    for (RValue& a : args)
        RValue_Release(&a);
    if (out)
        *out = result;
    else
        RValue_Release(&result);
    return raised;
}
