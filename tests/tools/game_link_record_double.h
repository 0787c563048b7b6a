// Test double of the game's link record: the game-function list's names over functions that do nothing,
// for loading the built game data before the game library is linked.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "script/link_record.h"

struct GameLinkRecordDouble {
    std::deque<std::string> names;
    std::vector<GameFunctionEntry> functions;
    std::deque<ScriptIdEntry> scripts;
    VariableNameEntry* variables[1] = {nullptr};
    FunctionRefEntry* references[1] = {nullptr};
    StackTraceFrame* stackHead = nullptr;
    CompiledCodeLinkRecord record = {};
};

// Reads the list (one name a line); false when it cannot be read.
bool GameLinkRecordDouble_Fill(GameLinkRecordDouble& d, const std::string& functionsPath);
