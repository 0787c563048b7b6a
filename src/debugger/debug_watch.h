// Watches and breakpoint conditions: bytecode from the peer, patched with this game's ids and run under
// the interpreter's instruction budget with errors caught.
#pragma once
#include <cstdint>

class CInstance;
class IBuffer;
struct DebugReader;
struct RValue;

// Instructions a watch or condition may take before it counts as an error.
constexpr int64_t DEBUG_WATCH_BUDGET = 1000000;

// Command 10: u32 N, then per watch its id and the value record of its result.
void Debug_EvaluateWatches(DebugReader* request, IBuffer* reply);
// A breakpoint condition's payload run to a number; errored when it raised an error, would not read or
// ran out of its budget.
double Debug_EvaluateCondition(const uint8_t* bytes, int32_t size, bool* errored);
// Runs code of size bytes (prepared and checked first); out receives the result, unset when none.
// False when the code raised an error.
bool Debug_RunWatchCode(const uint8_t* code, int32_t size, RValue* out);
// The self and other of watches run while no code runs; made by the first such watch, kept for the
// process's life and held by the collector as a root. Null before.
CInstance* Debug_WatchInstance();
