// A fresh input module per test, and the interaction builtins called by name as game code calls them.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/run_state.h"
#include "platform/input_state.h"
#include "platform/platform_setup.h"
#include "runner/command_line.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_LaunchOptions.record = g_LaunchOptions.playback = false;
        g_LaunchOptions.inputFile = nullptr;
        IO_Init();
        // The first roll-over fills the live copy from the frame copy; have it behind us.
        IO_Update();
    }
    void TearDown() override
    {
        IO_End();
        // IO_Init clears device 0 only (a process starts with every device up): a button a case left
        // held on another device would be a touch that later suites in the process never pressed.
        for (int32_t device = 0; device < IO_MOUSE_DEVICES; device++)
            IO_ClearMouseDevice(device);
        g_LaunchOptions.record = g_LaunchOptions.playback = false;
        g_LaunchOptions.inputFile = nullptr;
    }

    // The builtin as registered for the format (the table is rebuilt when missing or the format changed).
    static RValue Value(const char* name, std::initializer_list<double> args = {})
    {
        static bool registeredNewFormat = false;
        int32_t index = -1;
        if (!Code_Function_Find("io_clear", &index) || registeredNewFormat != GameData_NewFormat) {
            Code_Function_Free();
            Interaction_RegisterFunctions();
            Interaction_RegisterInputFunctions();
            registeredNewFormat = GameData_NewFormat;
        }
        std::vector<RValue> values;
        for (double a : args)
            values.push_back(V_Real(a));
        return Builtin_Call(name, std::move(values));
    }
    static double Call(const char* name, std::initializer_list<double> args = {})
    {
        return Value(name, args).real;
    }

    static void Press(uint32_t keysym, int32_t ch = 0)
    {
        IO_KeyDownEvent(keysym, 0, ch);
        IO_CharInput(keysym, ch);
    }
    static void Release(uint32_t keysym, int32_t ch = 0) { IO_KeyUpEvent(keysym, 0, ch); }
};
