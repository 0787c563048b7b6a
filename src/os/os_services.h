// What the runtime asks of the operating system: the platform number, language, version, machine id,
// URL opening and environment variables.
#pragma once
#include <cstdint>

// The platform number that reports and the os_type variable name this platform by.
constexpr int32_t PLATFORM_OS_LINUX = 6;

int32_t Platform_GetOSType();

// The first two characters of LC_ALL, else LC_MESSAGES, else LANG (the first set and non-empty);
// "C" when none is. The process locale is never changed, so number text keeps its '.'.
const char* Platform_GetLanguage();
// The region: "us" on this platform.
const char* Platform_GetRegion();
// The number after the label of the last line "lsb_release -r" prints; 0 when it prints nothing,
// -1 when it cannot be run.
double Platform_GetOSVersion();
// A new memory-manager copy of the first 256 bytes of the machine-id file, its newline kept;
// "NOT YET SUPPORTED" when neither file opens or the one that does is empty.
char* Platform_GetMachineId();
// Test seam: the machine-id files, first and fallback; null restores "/etc/machine-id" and
// "/var/lib/dbus/machine-id".
void OSServices_SetMachineIdFiles(const char* first, const char* fallback);
// Starts the opener on url in a grandchild process (so no child is left to reap) and returns at once.
// False, starting nothing, for a null or empty url or one beginning with '-' (the opener would take it
// for an option), or when the process cannot be made.
bool Platform_OpenURL(const char* url);
// Test seam: the program that opens URLs; null restores "/usr/bin/xdg-open".
void OSServices_SetURLOpener(const char* program);
// A new memory-manager copy of the variable's value, or null when it is not set.
char* Platform_GetEnv(const char* name);
// Hooks that have nothing to do on this platform.
void Platform_DefineOSConstants();
// No file attributes are reported here: 0 for any name.
int32_t Platform_GetFileAttributes(const char* name);
