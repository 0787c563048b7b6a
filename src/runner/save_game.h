// Saved games: the whole running game written into a buffer or a save-area file, and a queued load that the
// next step checks in full before it replaces anything.
#pragma once
#include <cstdint>

constexpr int32_t SAVED_GAME_VERSION = 852;
// The growing buffer a file save is written into first.
constexpr int32_t SAVED_GAME_FILE_BUFFER_SIZE = 131072;

// Writes the saved game at the buffer's position. False when the buffer does not exist; false with
// "WARNING: Game save failed, buffer %d too small\n" when it cannot hold the save, and false after a room
// refused to be saved. A failed save leaves the buffer's bytes and position as they were.
bool Run_SaveGame(int32_t bufferIndex);
// The saved game into the save-area file through the atomic writer; the old file stays whole on any failure
// ("WARNING: Game save failed, %s not written\n"). False when nothing was written.
bool Run_SaveGameToFile(const char* name);
// Queues the buffer for the next step; a queued buffer load replaces an earlier one, while a file load
// is pending every load is refused with a warning.
bool Run_QueueLoadBuffer(int32_t bufferIndex);
// Reads the save-area (else bundle) file into a buffer of its own and queues it; that buffer is freed once
// the load was applied or refused.
void Run_LoadGameFromFile(const char* name);
// At the start of the step: checks the queued buffer from its start with every block reader, then applies
// it. A refused buffer prints one "WARNING: Game load failed, <why>\n" line and changes nothing. True when a
// saved game was applied.
bool Run_ApplyQueuedLoad();
// The version word read by the last check of a saved game (852 before any).
int32_t Run_GetSavedVersion();
// Forgets a queued load and frees a file load's buffer, for tests.
void Run_ClearQueuedLoad();
