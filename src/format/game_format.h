// Format switches of the loaded game file that many subsystems read.
#pragma once

// GameData_NewFormat and GameData_ScriptObjects, which the ground floor reads too.
#include "core/run_switches.h"

// The header's layout flag: set for the newer code-record and variable-chunk layouts, which this
// system's game file uses; the header pass clears it for an older file.
extern bool GameData_NewLayout;
// The game's name from the header (the save area is named after it); null before the header pass.
extern const char* GameData_GameName;
