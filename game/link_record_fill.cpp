// CompiledCodeLinkRecord_Fill: what the compiled game brings, handed to the runtime at load.
#include "game/function_refs.h"
#include "game/game_code.h"
#include "game/game_function_table.h"
#include "game/variable_names.h"

StackTraceFrame* g_GameStackTraceHead;

// Every entry as the compiled side starts it, so a second load (a restart) binds from the start:
// the game's names at 100000 + position, builtin names -1, references 0, scripts 100000 + position.
static void LinkRecord_ResetEntries()
{
    for (int32_t p = 0; g_GameVariableNames[p]; p++)
        g_GameVariableNames[p]->id = p < g_GameVariableCount ? 100000 + p : -1;
    for (int32_t r = 0; g_GameFunctionRefs[r]; r++)
        g_GameFunctionRefs[r]->index = 0;
    int32_t script = 0;
    for (int32_t i = 0; i < g_GameFunctionCount; i++)
        if (g_GameFunctions[i].scriptEntry)
            g_GameFunctions[i].scriptEntry->id = 100000 + script++;
}

void CompiledCodeLinkRecord_Fill(CompiledCodeLinkRecord* record)
{
    LinkRecord_ResetEntries();
    record->embeddedData = nullptr; // the game data is read from the game file
    record->embeddedSize = 0;
    record->globalCount = g_GameVariableCount;
    record->instanceCount = g_GameVariableCount;
    record->gameFunctionCount = g_GameFunctionCount;
    record->variableNames = g_GameVariableNames;
    record->functionRefs = g_GameFunctionRefs;
    record->gameFunctions = g_GameFunctions;
    record->stackTraceHead = &g_GameStackTraceHead;
}
