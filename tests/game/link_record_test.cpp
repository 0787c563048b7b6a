// The link record the game fills: its function table follows the game's function list, and after the
// load every name it brings is bound.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "script/builtin_table.h"
#include "script/builtin_variable.h"
#include "script/link_record.h"
#include "script/script.h"

namespace {

// Compares the link record with a function list read from a text file, first as the fill call
// leaves it and then as the game load leaves it. Two tests fill a record of their own, with no
// game fixture, and check order, ids and duplicates. The last one reads the loaded game's record
// and checks that ids and references now agree with the script and builtin tables.
std::vector<std::string> FunctionList()
{
    std::vector<std::string> names;
    std::ifstream file(VANTREL_GAME_FUNCTION_LIST);
    // A file that fails to open yields no lines, so the list comes back empty and the caller's
    // size check fails.
    for (std::string line; std::getline(file, line);)
        if (!line.empty())
            names.push_back(line);
    return names;
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

TEST(GameLinkRecord, TheTableIsTheFunctionListInCodeOrder)
{
    CompiledCodeLinkRecord record{};
    CompiledCodeLinkRecord_Fill(&record);
    std::vector<std::string> list = FunctionList();
    // Both sizes are asserted before the loop, which indexes the list by the record's positions.
    ASSERT_EQ(list.size(), 399u);
    ASSERT_EQ(record.gameFunctionCount, 399);
    EXPECT_EQ(record.embeddedData, nullptr);
    ASSERT_NE(record.stackTraceHead, nullptr);
    int scripts = 0, handlers = 0, rooms = 0, initialisers = 0;
    for (int32_t i = 0; i < record.gameFunctionCount; i++) {
        const GameFunctionEntry& entry = record.gameFunctions[i];
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.name, list[size_t(i)]);
        EXPECT_NE(entry.function, nullptr);
        bool script = StartsWith(entry.name, "qsl_Script_");
        ASSERT_EQ(entry.scriptEntry != nullptr, script);
        if (script) {
            // The counter holds the script entries seen so far, so it equals i only while nothing
            // else has come before: a handler at 3 would leave a script at 4 with a count of 3.
            EXPECT_EQ(i, scripts) << "scripts come first, so a script's id is 100000 + its code index";
            EXPECT_EQ(entry.scriptEntry->id, 100000 + i);
            EXPECT_STREQ(entry.scriptEntry->name, entry.name);
            scripts++;
        }
        // Each test adds 1 or 0, and no name can match two of the prefixes. The totals below, 68 +
        // 270 + 12 + 49, make 399, so no entry falls outside the four groups.
        handlers += StartsWith(entry.name, "qsl_Object_");
        rooms += StartsWith(entry.name, "qsl_Room");
        initialisers += StartsWith(entry.name, "qsl_GlobalScript_");
    }
    EXPECT_EQ(scripts, 68);
    EXPECT_EQ(handlers, 270);
    EXPECT_EQ(rooms, 12);
    EXPECT_EQ(initialisers, 49);
    EXPECT_STREQ(record.gameFunctions[398].name, "qsl_GlobalScript_0");
}

TEST(GameLinkRecord, TheGamesOwnNamesComeFirstThenTheBuiltinsItReads)
{
    CompiledCodeLinkRecord record{};
    CompiledCodeLinkRecord_Fill(&record);
    ASSERT_GT(record.globalCount, 0);
    EXPECT_EQ(record.instanceCount, record.globalCount);
    int32_t p = 0;
    std::set<std::string> names;
    // The list ends at a null pointer, and p outlives the loop as the full count, own names and
    // builtins together.
    for (; record.variableNames[p]; p++) {
        SCOPED_TRACE(record.variableNames[p]->name);
        EXPECT_TRUE(names.insert(record.variableNames[p]->name).second) << "listed twice";
        EXPECT_EQ(record.variableNames[p]->id, p < record.globalCount ? 100000 + p : -1);
    }
    EXPECT_GT(p, record.globalCount) << "the builtin variables the game reads follow its own";
    std::set<std::string> references;
    for (FunctionRefEntry** entry = record.functionRefs; *entry; entry++) {
        EXPECT_TRUE(references.insert((*entry)->name).second) << (*entry)->name << " listed twice";
        EXPECT_EQ((*entry)->index, 0);
    }
}

class GameLoad : public GameTest {};

TEST_F(GameLoad, EveryNameTheRecordBringsIsBound)
{
    const CompiledCodeLinkRecord* record = m_game.Record();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->gameFunctionCount, 399);
    for (FunctionRefEntry** entry = record->functionRefs; *entry; entry++) {
        SCOPED_TRACE((*entry)->name);
        EXPECT_GE((*entry)->index, 0) << "a builtin, a script or an extension function";
        if (StartsWith((*entry)->name, "qsl_Script_")) {
            // Script_Find gives the index without the base: a script at index 5 must be referenced
            // as 100005.
            EXPECT_EQ((*entry)->index, 100000 + Script_Find((*entry)->name));
        }
    }
    for (int32_t p = 0; record->variableNames[p]; p++) {
        SCOPED_TRACE(record->variableNames[p]->name);
        if (p < record->globalCount) {
            EXPECT_EQ(record->variableNames[p]->id, 100000 + p);
        } else {
            // The fill left these ids at -1, so passing here needs the load to have replaced them.
            EXPECT_TRUE(Variable_BuiltIn_IsRow(record->variableNames[p]->id)) << "a builtin variable has its row";
        }
    }
    for (int32_t i = 0; i < record->gameFunctionCount; i++) {
        // Entries that are not scripts have a null scriptEntry, which must not be dereferenced.
        if (record->gameFunctions[i].scriptEntry) {
            EXPECT_EQ(record->gameFunctions[i].scriptEntry->id, 100000 + Script_Find(record->gameFunctions[i].name));
        }
    }
}

} // namespace
