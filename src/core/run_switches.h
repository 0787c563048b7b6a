// The process-wide switches the ground floor reads, set by the command line and the game file's header.
#pragma once
#include <cstdint>

// Set by the header pass when the game file's major version is above 1.
extern bool GameData_NewFormat;
// The header's first byte: 0 lets the game queue messages for the remote debugger.
extern uint8_t GameData_DebuggerOff;
// Debugger messages of the game flow, graphics and surfaces are queued by newer-format games that
// leave debugging on.
inline bool GameData_DebuggerHears()
{
    return GameData_NewFormat && GameData_DebuggerOff == 0;
}
// The header's script-object mode (info-flags bit 15): script objects are set up at load, and the
// collector looks for "dispose" members.
extern bool GameData_ScriptObjects;
// "-headless": no error dialog, the collector switched off and no full collection at shutdown.
extern bool g_HeadlessMode;
