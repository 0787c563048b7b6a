// Steam, loaded at run time: start-up, the per-step pump, shutdown and the builtin registration.
#pragma once
#include <cstdint>

#include "steam/steam_api.h"

// What the start-up needs from the runner: the application id of the game header (0: no Steam; a
// negative id stands for its absolute value and leaves "steam_appid.txt" alone), the running
// executable's path, and the hook that receives the library's warnings.
void Steam_Configure(int32_t appId, const char* executablePath, SteamWarningHook warningHook);

void Steam_Init();
bool Steam_IsInitialised();
// Once per step: the library's callbacks, then the statistics store.
void Steam_Process();
void Steam_Shutdown();
// Starts Steam, then adds the Steam builtins whatever the outcome.
void Steam_RegisterFunctions();

// Test seams: the library opened instead of "libsteam_api.so" (null restores it), and forgetting an
// earlier start (failed, or wanting Steam) so that the next Steam_Init decides afresh.
void Steam_SetLibraryName(const char* name);
void Steam_ForgetFailedStart();
