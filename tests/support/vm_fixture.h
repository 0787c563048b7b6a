// Bytecode units assembled by the test, scripts over them, and running them through the interpreter.
#pragma once
#include <algorithm>
#include <optional>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rvalue.h"
#include "gamedata/gamedata_bytecode.h"
#include "object/js_exception.h"
#include "script/vm_state.h"
#include "script/builtin_table.h"
#include "script/code_unit.h"
#include "script/runtime_error.h"
#include "script/script.h"
#include "vm/vm_buffer.h"
#include "vm/vm_exec.h"
#include "support/gc_test_roots.h"
#include "support/script_values.h"

// Units, scripts over them and runs; a test fixture mixes it in and calls Begin and End.
class VMUnits {
public:
    void Begin()
    {
        m_roots.emplace();
        Code_Function_Free();
        g_ErrorCatching = false;
        g_ErrorFlag = false;
        g_VMUnsetReadAllowed = false;
        g_VMBadRefsIgnore = false;
        g_VMInstructionBudget = 0;
        g_VMTrace = false;
    }
    void End()
    {
        g_Scripts = ScriptTable{};
        for (CScript* script : m_scripts) {
            script->m_code = nullptr; // the units are the fixture's
            delete script;
        }
        for (CCode* code : m_units)
            delete code;
        Code_Function_Free();
        g_ErrorCatching = false;
        g_VMUnsetReadAllowed = false;
        g_VMBadRefsIgnore = false;
        g_VMInstructionBudget = 0;
        EXPECT_EQ(g_pCurrentExec, nullptr);
        RValue_Release(&JS_ExceptionValue);
        JS_ExceptionValue = RValue{{0}, 0, VALUE_REAL};
        JS_ExceptionActive = false;
        JS_HandlerFound = false;
        JS_HandlerContext = nullptr;
        m_roots.reset();
    }

    // A unit over the assembled words; the test owns it.
    CCode* Unit(const GDBytecode& code, int32_t args = 0, int32_t locals = 0, int32_t flags = 0,
                const char* name = "qsl_Script_test")
    {
        return UnitOfWords(code.Finish(), args, locals, flags, name);
    }

    CCode* UnitOfWords(const std::vector<uint32_t>& words, int32_t args = 0, int32_t locals = 0, int32_t flags = 0,
                       const char* name = "qsl_Script_test", int32_t entry = 0)
    {
        // Exactly the code's size, so a read past its end is one past the allocation.
        auto* buffer = new VMWriteBuffer(int32_t(4 * std::max<size_t>(words.size(), 1)));
        buffer->EmitWords(words.data(), int32_t(words.size()));
        buffer->m_localCount = uint16_t(locals);
        buffer->m_argWord = uint16_t(args | (flags << 13));
        CCode* code = new CCode(int32_t(m_units.size()) + 1000000, 0);
        code->m_buffer = buffer;
        code->m_name = name;
        code->m_argCount = args;
        code->m_localCount = locals;
        code->m_argFlags = flags;
        code->m_entryOffset = entry;
        m_units.push_back(code);
        return code;
    }

    // Script n of the table (id 100000 + n) runs the unit; null makes a script without bytecode.
    int32_t AddScript(CCode* code, const char* name = "script")
    {
        auto* script = new CScript();
        script->m_name = name;
        m_scripts.push_back(script);
        m_names.push_back(name);
        m_slots.push_back(script);
        g_Scripts = ScriptTable{m_slots.data(), const_cast<char**>(m_names.data()), int32_t(m_slots.size())};
        script->m_code = code;
        return 100000 + int32_t(m_slots.size()) - 1;
    }

    // Runs the unit with the values; the result starts as the marker -12345.
    RValue RunUnit(CCode* code, std::vector<RValue> args = {}, CInstance* self = nullptr)
    {
        RValue result = V_Real(-12345);
        VM_ExecCode(code, self, nullptr, &result, nullptr, int(args.size()), args.empty() ? nullptr : args.data(),
                    nullptr);
        for (RValue& v : args)
            RValue_Release(&v);
        return result;
    }

    double RunReal(CCode* code, std::vector<RValue> args = {})
    {
        RValue r = RunUnit(code, std::move(args));
        double d = RValue_ToRealOrNaN(r);
        RValue_Release(&r);
        return d;
    }

    static double RValue_ToRealOrNaN(const RValue& r)
    {
        switch (RValue_Kind(&r)) {
        case VALUE_REAL:
        case VALUE_BOOL: return r.real;
        case VALUE_INT32: return r.v32;
        case VALUE_INT64: return double(r.v64);
        default: return __builtin_nan("");
        }
    }

    // The message a run raised, or "<none>".
    std::string RunError(CCode* code, std::vector<RValue> args = {})
    {
        return Raised([&] {
            RValue r = RunUnit(code, args);
            RValue_Release(&r);
        });
    }

    std::vector<CCode*> m_units;
    std::vector<CScript*> m_scripts;
    std::vector<CScript*> m_slots;
    std::vector<const char*> m_names;
    std::optional<GCTestRootContainer> m_roots;
};

class VMFixture : public ::testing::Test, public VMUnits {
public:
    void SetUp() override { Begin(); }
    void TearDown() override { End(); }
};
