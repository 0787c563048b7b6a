// The link record of compiled code: what the compiled game brings (functions, variable names,
// function references, the stack-trace head) and how the runner binds those names to its ids.
#pragma once
#include <cstdint>

#include "script/stack_trace.h"

struct RValue;
class CInstance;
struct VMCodeRecordTable;

// The form of every compiled game function: arguments come as pointers to the caller's values.
using CompiledFunction = void (*)(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);

struct VariableNameEntry {
    const char* name;
    int32_t id; // 100000 + position for the game's own names; -1 for builtin names until resolved
};

struct FunctionRefEntry {
    const char* name;
    int32_t index; // 0 until resolved
};

struct ScriptIdEntry {
    const char* name;
    int32_t id;
};

// An entry of the compiled code's game-function table.
struct GameFunctionEntry {
    const char* name;
    CompiledFunction function;
    ScriptIdEntry* scriptEntry; // null for global-script entries
};

struct CompiledCodeLinkRecord {
    void* embeddedData;   // null: the game data comes from the game file
    int32_t embeddedSize;
    int32_t globalCount;
    int32_t instanceCount;
    int32_t gameFunctionCount;
    VariableNameEntry** variableNames; // null-terminated
    FunctionRefEntry** functionRefs;   // null-terminated
    GameFunctionEntry* gameFunctions;  // gameFunctionCount entries
    StackTraceFrame** stackTraceHead;
};

// Defined by the compiled game (a stand-in in test programs without game code): fills every field
// of a zeroed record from the compiled side's tables.
void CompiledCodeLinkRecord_Fill(CompiledCodeLinkRecord* record);

// The record the game load installed; null while no compiled code is linked.
extern CompiledCodeLinkRecord* g_pLinkRecord;

// Keeps the record for the run and takes its stack-trace head as the runtime's.
void LinkRecord_Install(CompiledCodeLinkRecord* record);
// The game-function entry at a code index (bit 31 ignored), or null at or past the count.
GameFunctionEntry* LinkRecord_GameFunction(int32_t codeIndex);
// Start of the game-data load: sizes the variable-name tables, registers the game's own names as
// user variables in order and gives builtin names (id -1) their rows.
void LinkRecord_RegisterVariables(CompiledCodeLinkRecord* record);
// End of the game-data load: every variable name, function reference and script entry takes the
// id the runner's registries give its name.
void LinkRecord_Resolve(CompiledCodeLinkRecord* record);
// The load's last check that the game file was built for this code: with both a CODE chunk and
// compiled functions, the counts and every name by index must agree. Prints the first difference.
bool LinkRecord_MatchesCodeRecords(const CompiledCodeLinkRecord* record, const VMCodeRecordTable* table);
