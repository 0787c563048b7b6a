// The audio chunk readers: "SOND", "AGRP" and "AUDO".
#pragma once
#include <cstdint>

struct GameReader;

bool Audio_Load(GameReader* reader);
// Reads the group count (u32, then that many record offsets); the groups' sounds come with the mixer.
bool AudioGroup_Load(GameReader* reader);
int32_t AudioGroup_Count();
void AudioGroup_Free();
bool Audio_WAVs(GameReader* reader, int32_t group);
