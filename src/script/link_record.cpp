// Binding the compiled code's names to the runner's ids.
#include "script/link_record.h"

#include <cstring>

#include "script/builtin_table.h"
#include "script/builtin_variable.h"
#include "core/console.h"
#include "script/code_variable.h"
#include "script/code_tables.h"

// Ties the names in the compiled game's tables to the ids the runner gives them. The installed
// record is borrowed, not copied, so it must outlive its use here. LinkRecord_RegisterVariables
// runs at the start of the game-data load and LinkRecord_Resolve at its end, when the names can be
// looked up.
CompiledCodeLinkRecord* g_pLinkRecord;

void LinkRecord_Install(CompiledCodeLinkRecord* record)
{
    g_pLinkRecord = record;
    g_pStackTraceHead = record ? record->stackTraceHead : nullptr;
}

GameFunctionEntry* LinkRecord_GameFunction(int32_t codeIndex)
{
    // Clearing bit 31 also rules out a negative index: 0x80000005 becomes 5, and -1 becomes
    // 0x7FFFFFFF, which no count exceeds.
    int32_t index = codeIndex & 0x7FFFFFFF;
    if (!g_pLinkRecord || !g_pLinkRecord->gameFunctions || index >= g_pLinkRecord->gameFunctionCount)
        return nullptr;
    return &g_pLinkRecord->gameFunctions[index];
}

void LinkRecord_RegisterVariables(CompiledCodeLinkRecord* record)
{
    if (record->globalCount > 0 || record->instanceCount > 0)
        Code_Variable_Init(record->globalCount, record->instanceCount, 0);
    VariableNameEntry** names = record->variableNames;
    int32_t position = 0;
    for (; names && names[position] && position < record->instanceCount; position++)
        Code_Variable_Register(names[position]->name, -1, position);
    for (int32_t p = 0; names && names[p] && p < record->globalCount; p++)
        Code_Variable_AddGlobalName(names[p]->name);
    // Only entries still at -1 are looked up, so ids already set in the table stay as they are.
    for (int32_t p = 0; names && names[p]; p++)
        if (names[p]->id == -1)
            names[p]->id = Variable_BuiltIn_Find(names[p]->name);
}

void LinkRecord_Resolve(CompiledCodeLinkRecord* record)
{
    for (VariableNameEntry** entry = record->variableNames; entry && *entry; entry++)
        (*entry)->id = Code_Variable_Add((*entry)->name);
    for (FunctionRefEntry** entry = record->functionRefs; entry && *entry; entry++)
        Code_Function_Find((*entry)->name, &(*entry)->index);
    // Global-script entries have no scriptEntry and are skipped. For the others id is read only
    // after a successful lookup; a miss, or an id of 0 or less, leaves the entry's present id.
    for (int32_t i = 0; record->gameFunctions && i < record->gameFunctionCount; i++) {
        GameFunctionEntry& function = record->gameFunctions[i];
        int32_t id;
        if (function.scriptEntry && Code_Function_Find(function.name, &id) && id > 0)
            function.scriptEntry->id = id;
    }
}

bool LinkRecord_MatchesCodeRecords(const CompiledCodeLinkRecord* record, const VMCodeRecordTable* table)
{
    int32_t count = table ? table->count : 0;
    // With nothing to compare on one side the check passes.
    if (!record || record->gameFunctionCount <= 0 || count <= 0)
        return true;
    // Equal counts let the loop below use one index for both tables. With 120 entries against 118
    // it fails here without looking at names.
    if (count != record->gameFunctionCount) {
        g_pLogConsole->Output("Game data does not match the game code: the game data has %d code entries, the game "
                              "code has %d\n",
                              count, record->gameFunctionCount);
        return false;
    }
    for (int32_t i = 0; i < count; i++) {
        // A missing name is compared as an empty one, since strcmp cannot take null.
        const char* name = table->records[i].name ? table->records[i].name : "";
        const char* own = record->gameFunctions[i].name ? record->gameFunctions[i].name : "";
        if (std::strcmp(name, own) != 0) {
            g_pLogConsole->Output("Game data does not match the game code: code entry %d is %s, the game code has %s\n",
                                  i, name, own);
            return false;
        }
    }
    return true;
}
