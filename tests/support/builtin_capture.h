// A builtin called by name as compiled code calls it, with its raised message and printed lines kept.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/builtin_calls.h"
#include "support/script_values.h"

// Calls the builtin (Builtin_Call) and releases the arguments; gives the raised
// message, or "<none>". The result goes to *out (the caller releases it) or is released; the lines
// printed go to *printed.
inline std::string Builtin_CallCapturing(const char* name, std::vector<RValue> args, RValue* out = nullptr,
                                         std::string* printed = nullptr)
{
    testing::internal::CaptureStdout();
    std::string raised = Builtin_Try(out, name, std::move(args));
    std::string text = testing::internal::GetCapturedStdout();
    if (printed)
        *printed = text;
    return raised;
}
