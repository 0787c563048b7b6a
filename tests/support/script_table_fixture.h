// A script table filled by the test, and an empty builtin table around each test.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "script/builtin_table.h"
#include "script/script.h"

// Builds a script table out of vectors the fixture owns and publishes it through g_Scripts. The
// table holds raw pointers into those vectors, so they must stay unchanged while it is installed.
// SetUp and TearDown both clear the builtin functions, and TearDown empties the table before the
// scripts it points to are deleted.
class ScriptTableFixture : public ::testing::Test {
protected:
    void SetUp() override { Code_Function_Free(); }
    void TearDown() override
    {
        Code_Function_Free();
        g_Scripts = ScriptTable{};
        for (CScript* script : m_owned)
            delete script;
    }

    // Slots named as given; a null name leaves the slot empty.
    void SetScripts(std::vector<const char*> names, CompiledFunction function)
    {
        m_names.assign(names.begin(), names.end());
        m_scriptPointers.assign(names.size(), nullptr);
        m_function = GameFunctionEntry{"qsl_Script_test", function, nullptr};
        for (size_t i = 0; i < names.size(); i++) {
            if (!names[i])
                continue;
            // Every script shares the one m_function, so scripts differ only by name and slot:
            // {"a", nullptr, "b"} fills slots 0 and 2.
            CScript* script = new CScript();
            script->m_function = &m_function;
            script->m_name = names[i];
            m_owned.push_back(script);
            m_scriptPointers[i] = script;
        }
        g_Scripts = ScriptTable{m_scriptPointers.data(), const_cast<char**>(m_names.data()),
                                static_cast<int32_t>(names.size())};
    }

private:
    std::vector<const char*> m_names;
    std::vector<CScript*> m_owned;
    std::vector<CScript*> m_scriptPointers;
    GameFunctionEntry m_function{};
};
