// What the runner calls to load, register, start, tick and end the audio: the chunk readers ("SOND",
// "AGRP" and "AUDO"), the builtin rows, the switches and the start, the audio tick and the end.
#pragma once
#include <cstdint>

struct GameReader;

// Fills the sound and name tables from the "SOND" chunk.
bool Audio_Load(GameReader* reader);
// Creates the group table from the "AGRP" chunk, each group named.
bool AudioGroup_Load(GameReader* reader);
// Gives the entries of `group` their AUDO records from the table at the reader's chunk, offsets counted
// from the reader's file. False (with the reader failed) when the table or a record lies outside the file.
bool Audio_WAVs(GameReader* reader, int32_t group);
// Forgets what the chunks gave: the audio groups (their loaders joined first) and the sound tables.
void Audio_FreeChunks();

// Adds the audio rows to the builtin function table in the family's order.
void Audio_RegisterFunctions();

// The "-noaudio" switch (kept by the sound hardware) and the game options' audio flag, before Audio_Init.
void Audio_SetSwitches(bool noAudio, bool available);
void Audio_Init();
// Assigns the entries to their groups and makes every entry of group 0 ready.
void Audio_PrepareSounds();
void Audio_Tick();
void Audio_Quit();
// Closes the sound layer at process end: Audio_Quit, then the device and context.
void Audio_CloseHardware();
