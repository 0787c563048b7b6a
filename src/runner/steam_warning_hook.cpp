// The Steam warning hook: the text is printed as it is, never used as a format.
#include "runner/steam_warning_hook.h"

#include "core/console.h"

void Run_SteamWarningHook(int32_t, const char* text)
{
    g_pLogConsole->Output("%s", text ? text : "");
}
