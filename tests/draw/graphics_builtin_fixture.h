// A GL window with the whole graphics family registered, and calls of its builtins by name.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "draw/draw_setup.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"

class GraphicsBuiltinTest : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        Code_Function_Free();
        Graphics_RegisterFunctions();
    }
    void TearDown() override { Code_Function_Free(); }
    // Calls the builtin; the raised message, or "<none>". The result goes to *out (the caller releases it)
    // or is released.
    std::string Call(const char* name, std::vector<RValue> args, RValue* out = nullptr)
    {
        return Builtin_Try(out, name, std::move(args));
    }
    // The number the builtin answers, NaN for any other result; it must raise nothing.
    double Get(const char* name, std::vector<RValue> args = {})
    {
        RValue result;
        EXPECT_EQ(Call(name, std::move(args), &result), "<none>") << name;
        double value = result.kind == VALUE_REAL ? result.real : std::nan("");
        RValue_Release(&result);
        return value;
    }
};
