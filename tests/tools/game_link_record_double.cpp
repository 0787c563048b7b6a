// Test double of the game's link record over functions that do nothing.
#include "tools/game_link_record_double.h"

#include <fstream>

namespace {

void DoNothing(CInstance*, CInstance*, RValue&, int, RValue**) {}

} // namespace

bool GameLinkRecordDouble_Fill(GameLinkRecordDouble& d, const std::string& functionsPath)
{
    std::ifstream in(functionsPath);
    if (!in)
        return false;
    // All names are read first; the entries below keep pointers into these strings, which a deque
    // does not move when it grows at the end.
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            d.names.push_back(line);
    for (const std::string& name : d.names) {
        ScriptIdEntry* script = nullptr;
        if (name.rfind("qsl_Script_", 0) == 0) {
            // The function entry keeps this address, so scripts is a deque too: later additions
            // leave it valid.
            d.scripts.push_back({name.c_str(), -1});
            script = &d.scripts.back();
        }
        d.functions.push_back({name.c_str(), DoNothing, script});
    }
    // Taken after the last push_back, which could still have moved the vector.
    d.record.gameFunctionCount = int32_t(d.functions.size());
    d.record.gameFunctions = d.functions.data();
    d.record.variableNames = d.variables;
    d.record.functionRefs = d.references;
    d.record.stackTraceHead = &d.stackHead;
    return true;
}
