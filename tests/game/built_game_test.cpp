// The built game.unx and the game code agree, one table at a time: CODE, SCPT, OBJT, the room codes
// and GLOB all name the game function at its own code index, and after the load every name resolves.
// Built only where the game-data builder is part of the tree.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "game_fixture.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "room_record/room.h"
#include "room/room_table.h"
#include "script/builtin_variable.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "script/code_tables.h"
#include "script/link_record.h"
#include "script/script.h"

namespace {

// Each test gets its own started game and a map from function name to position in the link record.
// IndexOf turns a name into the index the other tables are expected to carry, so the record is the
// reference for every comparison by name.
class BuiltGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_game.UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
        // A fatal failure here keeps the test body from running, and the record is read only after
        // a successful start.
        ASSERT_TRUE(m_game.Start()) << m_game.Output();
        const CompiledCodeLinkRecord* record = m_game.Record();
        for (int32_t i = 0; i < record->gameFunctionCount; i++)
            m_index[record->gameFunctions[i].name] = i;
    }
    void TearDown() override { m_game.Stop(); }

    int32_t IndexOf(const std::string& name) const
    {
        auto it = m_index.find(name);
        // An unknown name gives -1, which equals no valid index, so the comparison in the test
        // fails and the missing name is not added to the map.
        return it == m_index.end() ? -1 : it->second;
    }

    GameHarness m_game;
    std::map<std::string, int32_t> m_index;
};

TEST_F(BuiltGame, EveryTableNamesTheGameFunctionAtItsCodeIndex)
{
    const CompiledCodeLinkRecord* record = m_game.Record();
    // This has to be fatal: the loop below reads both arrays with one index, and unequal counts
    // would run past the shorter one.
    ASSERT_EQ(g_VMCodeRecords.count, record->gameFunctionCount);
    for (int32_t i = 0; i < g_VMCodeRecords.count; i++)
        EXPECT_STREQ(g_VMCodeRecords.records[i].name, record->gameFunctions[i].name) << "CODE " << i;

    int32_t scripts = Script_GetCount();
    EXPECT_EQ(scripts, 68);
    // Scripts must fill the first code positions in the same order. The script in slot 5, for
    // example, must be named after game function 5, which makes its id 100005.
    for (int32_t slot = 0; slot < scripts; slot++) {
        CScript* script = Script_Get(slot);
        ASSERT_NE(script, nullptr) << "SCPT " << slot;
        EXPECT_EQ(IndexOf(script->m_name), slot) << script->m_name << ": script id = 100000 + code index";
        // The mask drops the top bit, so only the lower 31 bits have to equal the slot.
        EXPECT_EQ(script->m_codeIndex & 0x7FFFFFFF, slot);
    }

    int handlers = 0;
    for (int32_t i = 0; i < record->gameFunctionCount; i++) {
        std::string object, sub;
        int32_t type;
        // Names that do not parse as an object's event handler are skipped and do not count
        // towards the total below.
        if (!GameHarness_ParseHandler(record->gameFunctions[i].name, &object, &type, &sub))
            continue;
        SCOPED_TRACE(record->gameFunctions[i].name);
        handlers++;
        int32_t index = Object_Find(object.c_str());
        ASSERT_GE(index, 0);
        // For type 4 the last part of the name is another object's name and has to be looked up;
        // for the other types it is the event number written as text.
        int32_t number = type == 4 ? Object_Find(sub.c_str()) : std::atoi(sub.c_str());
        CEvent* event = Object_Data(index)->GetOwnEvent(type, number);
        ASSERT_NE(event, nullptr);
        ASSERT_NE(event->code, nullptr);
        EXPECT_EQ(event->code->m_index, i);
    }
    // The fixed total keeps the loop from passing without checking anything, as it would if no
    // name parsed as a handler.
    EXPECT_EQ(handlers, 270);

    CRoom* init = Room_Data(Room_Find("init"));
    ASSERT_NE(init, nullptr);
    ASSERT_NE(init->m_code, nullptr);
    EXPECT_EQ(init->m_code->m_index, IndexOf("qsl_Room_init_Create"));
    CRoom* room01 = Room_Data(Room_Find("room01"));
    ASSERT_NE(room01, nullptr);
    int32_t hotSpot = Object_Find("uiHitbox");
    // Counts only the hot spots, not all instances. If records 0 and 3 were the first two hot
    // spots, their code names would carry 0 and 1.
    int32_t spot = 0;
    for (int32_t r = 0; r < room01->m_instanceDefinitions.count; r++) {
        RoomInstanceRecord definition;
        std::memcpy(&definition, room01->m_instanceDefinitions.records[r], sizeof definition);
        if (definition.object != hotSpot)
            continue;
        // The load turned the record's code id into the position of its code unit.
        CCode* code = Code_Get(definition.code);
        ASSERT_NE(code, nullptr) << "hot spot " << spot;
        EXPECT_EQ(code->m_index, IndexOf("qsl_RoomCC_room01_" + std::to_string(spot) + "_Create")) << "hot spot " << spot;
        spot++;
    }
    EXPECT_EQ(spot, 11);

    std::set<int32_t> initialisers;
    for (int32_t i = 0; i < record->gameFunctionCount; i++)
        if (std::strncmp(record->gameFunctions[i].name, "qsl_GlobalScript_", 17) == 0)
            initialisers.insert(i);
    // Fatal because ids[48] is read below and must lie inside the list.
    ASSERT_EQ(g_GlobalInitCodes.count, 49);
    // Sets ignore order, so this checks only which codes are listed; the next line fixes the one
    // position that matters, qsl_GlobalScript_0 as the last entry.
    EXPECT_EQ(std::set<int32_t>(g_GlobalInitCodes.ids, g_GlobalInitCodes.ids + g_GlobalInitCodes.count), initialisers);
    EXPECT_EQ(g_GlobalInitCodes.ids[48], IndexOf("qsl_GlobalScript_0"));
}

TEST_F(BuiltGame, AfterTheLoadEveryNameResolvesOnce)
{
    const CompiledCodeLinkRecord* record = m_game.Record();
    std::set<std::string> seen;
    // The list has no count: it ends at a null pointer, as the variable list below does.
    for (FunctionRefEntry** entry = record->functionRefs; *entry; entry++) {
        EXPECT_GE((*entry)->index, 0) << (*entry)->name;
        EXPECT_TRUE(seen.insert((*entry)->name).second) << (*entry)->name << " listed twice";
    }
    // Functions and variables are checked apart, so one name may appear once in each list.
    seen.clear();
    for (int32_t p = 0; record->variableNames[p]; p++) {
        EXPECT_TRUE(seen.insert(record->variableNames[p]->name).second) << record->variableNames[p]->name;
        // The names before globalCount are checked only for duplicates; from that position on,
        // each id must be a row of the built-in variables.
        if (p >= record->globalCount) {
            EXPECT_TRUE(Variable_BuiltIn_IsRow(record->variableNames[p]->id)) << record->variableNames[p]->name;
        }
    }
}

} // namespace
#endif
