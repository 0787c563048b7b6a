// The debug builtins: debug text, the debug overlay switch and debug commands.
#pragma once

struct RValue;
class CInstance;
class tagIConsole;

#define DEBUG_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
DEBUG_BUILTIN(F_ShowDebugMessage);
DEBUG_BUILTIN(F_ShowDebugOverlay);
DEBUG_BUILTIN(F_DebugEvent);
#undef DEBUG_BUILTIN

// Up to 1,024 bytes in one line; longer texts in pieces of 1,023 bytes, the line end after the last.
void DebugText_Write(tagIConsole* console, const char* text);

// debug_event's "BreakOnError". Errors already stop in the remote debugger whenever one is connected, so
// nothing else reads it.
extern bool g_BreakOnError;
