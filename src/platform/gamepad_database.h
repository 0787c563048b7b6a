// The process-wide gamepad mapping database: a list, most recently added first, filled at start-up
// from the built-in list, "gamecontrollerdb.txt" and "SDL_GAMECONTROLLERCONFIG", and never emptied.
#pragma once
#include <cstdint>

#include "platform/gamepad_mapping.h"

// Parses every line of the bytes (runs of CR and LF end a line, "#" lines are comments) and adds each
// record at the front; returns the number added. Lines that do not parse are logged.
int32_t GamepadMapping_ParseList(const char* bytes, int64_t length);
// Reads the file from the save area, else from the bundle, and parses it as a list; 0 when missing.
int32_t GamepadMapping_LoadFile(const char* name);
// Parses one mapping and adds it at the front, or logs the text when it does not parse.
bool GamepadMapping_AddFromString(const char* text);
// The first record for this system whose GUID text is the 16 bytes in hexadecimal, any case.
GamepadMapping* GamepadMapping_FindByGuid(const uint8_t guid[16]);
// Every record's text from the front, each followed by "\n"; "" when empty. A new memory-manager block.
char* GamepadMapping_DatabaseText();
// The built-in list, the mapping file and the environment mapping, in that order (later ones win).
void GamepadMapping_LoadStartup();

// The front record, or null.
GamepadMapping* GamepadMapping_DatabaseFront();
// Test seam: frees the records added in front of `keep` (null: every record). The running game never
// drops a record; tests and fuzzing use this to go back to an earlier state.
void GamepadMapping_DropDatabaseUntil(const GamepadMapping* keep);
