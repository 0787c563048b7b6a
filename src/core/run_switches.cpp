// The process-wide switches the ground floor reads.
#include "core/run_switches.h"

bool GameData_NewFormat;
bool GameData_ScriptObjects;
bool g_HeadlessMode;
