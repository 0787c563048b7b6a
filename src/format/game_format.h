// Format switches of the loaded game file that many subsystems read.
#pragma once

// Set by the header pass when the game file's major version is above 1.
extern bool GameData_NewFormat;
// The header's layout flag: set for the newer code-record and variable-chunk layouts, which this
// system's game file uses; the header pass clears it for an older file.
extern bool GameData_NewLayout;
// The header's script-object mode (info-flags bit 15): script objects are set up at load, and the
// collector looks for "dispose" members.
extern bool GameData_ScriptObjects;
// The game's name from the header (the save area is named after it); null before the header pass.
extern const char* GameData_GameName;
