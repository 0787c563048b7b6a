// The process-wide switches the ground floor reads, set by the command line and the game file's header.
#pragma once

// Set by the header pass when the game file's major version is above 1.
extern bool GameData_NewFormat;
// The header's script-object mode (info-flags bit 15): script objects are set up at load, and the
// collector looks for "dispose" members.
extern bool GameData_ScriptObjects;
// "-headless": no error dialog, the collector switched off and no full collection at shutdown.
extern bool g_HeadlessMode;
