// The audio chunk readers: "SOND", "AGRP" and "AUDO".
#pragma once
#include <cstdint>

#include "audio/audio_group.h"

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
