// The script call stack as scripts and error texts see it.
#pragma once

struct RValue;
class CInstance;

// debug_get_callstack ([maximum]): the innermost frames (100 by default, a negative maximum as 0)
// as "name:line" texts with the 1-based line, then the real 0.
void F_DebugGetCallstack(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The text form of the call stack for error reports: always "".
const char* VM_GetCallStackText();
