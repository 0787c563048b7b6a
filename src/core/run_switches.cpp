// The process-wide switches the ground floor reads.
#include "core/run_state.h"

bool GameData_NewFormat;
uint8_t GameData_DebuggerOff;
bool GameData_ScriptObjects;
bool g_HeadlessMode;
