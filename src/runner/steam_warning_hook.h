// The hook that passes the Steam library's warnings to the main console.
#pragma once
#include <cstdint>

void Run_SteamWarningHook(int32_t severity, const char* text);
