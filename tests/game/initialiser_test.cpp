// The script-file initialisers ran once at preparation: each bound script's global holds a method of
// that script bound to the global object, and the game's own globals have their start values.
#include <gtest/gtest.h>

#include <cstring>

#include "core/script_ref.h"
#include "game_fixture.h"
#include "script/code_variable.h"
#include "script/link_record.h"
#include "instance/method_call.h"
#include "script/script.h"

namespace {

// Walks the loaded game's link record and compares its script entries with the global of the same
// short name, the script table and the id looked up by name. The other two tests read the start
// values of two plain globals, then call one script through its method value and through its name
// and compare the arguments that the recorded native calls received. The fixture's m_game supplies
// the loaded game throughout.
class Initialisers : public GameTest {};

TEST_F(Initialisers, EveryBoundScriptsGlobalIsItsMethodOnTheGlobalObject)
{
    const CompiledCodeLinkRecord* record = m_game.Record();
    int bound = 0;
    for (int32_t i = 0; i < record->gameFunctionCount; i++) {
        const GameFunctionEntry& entry = record->gameFunctions[i];
        if (!entry.scriptEntry)
            continue;
        // Skips the 11 characters of the prefix, so qsl_Script_pelmo_murmel_create looks up the
        // global pelmo_murmel_create.
        const char* name = entry.name + std::strlen("qsl_Script_");
        bool declaredInAnEvent = std::strstr(name, "Popup_qsl_Object_") != nullptr;
        SCOPED_TRACE(name);
        RValue method = m_game.Global(name);
        // These entries leave the loop before the count: of the record's 68 scripts, 64 are
        // counted and 4 take this branch.
        if (declaredInAnEvent) {
            EXPECT_EQ(Take(method), "undefined") << "constructors declared in events have no file";
            continue;
        }
        // Stops here on another kind, since the next line takes the value's obj for a CScriptRef.
        ASSERT_EQ(RValue_Kind(&method), VALUE_OBJECT);
        auto* ref = static_cast<CScriptRef*>(method.obj);
        EXPECT_EQ(ref->m_compiledFunction, entry.function) << "a call of the method is a call of the script";
        EXPECT_EQ(RValue_Kind(&ref->m_boundSelf), VALUE_OBJECT);
        EXPECT_EQ(ref->m_boundSelf.obj, g_GlobalObject);
        RValue_Release(&method);
        int32_t id = m_game.ScriptId(entry.name);
        EXPECT_EQ(id, 100000 + i);
        // Script_Get takes the bare index, so the 100000 base comes off first; a null here would
        // be dereferenced below.
        ASSERT_NE(Script_Get(id - 100000), nullptr);
        EXPECT_EQ(Script_Get(id - 100000)->m_function, &record->gameFunctions[i])
            << "script_execute of the id runs the same function";
        bound++;
    }
    EXPECT_EQ(bound, 64);
}

TEST_F(Initialisers, TheGamesOwnGlobalsStartSet)
{
    EXPECT_EQ(m_game.GlobalReal("SaveValid"), 1);
    EXPECT_EQ(m_game.GlobalReal("__pelmo_murmel"), -4) << "no presence instance before the first room";
}

// The method, script_execute of the id and the direct call reach the library with the same value.
TEST_F(Initialisers, TheMethodAndTheScriptIdCallTheScript)
{
    GameHarness::RecordNativeCalls();
    RValue created = m_game.CallScript("pelmo_murmel_create", {Text("a"), Text("b")});
    RValue_Release(&created);
    // Drops whatever the create call recorded, so that entries 0 and 1 below are the two calls
    // under test.
    GameHarness::Calls().clear();

    RValue method = m_game.Global("pelmo_murmel_set_details");
    RValue argument = Text("via method");
    RValue* arguments[] = {&argument};
    RValue result = Undefined();
    auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    CallMethodValue(global, global, result, 1, &method, arguments);
    RValue_Release(&result);
    RValue_Release(&argument);
    RValue_Release(&method);
    RValue byId = m_game.CallScript("qsl_Script_pelmo_murmel_set_details", {Text("via id")});
    RValue_Release(&byId);

    ASSERT_EQ(GameHarness::Calls().size(), 2u);
    EXPECT_EQ(GameHarness::Calls()[0].arguments, std::vector<std::string>{"\"via method\""});
    EXPECT_EQ(GameHarness::Calls()[1].arguments, std::vector<std::string>{"\"via id\""});
}

} // namespace
