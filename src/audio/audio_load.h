// The audio chunk readers: "SOND", "AGRP" and "AUDO"; sounds are not read yet.
#pragma once
#include <cstdint>

struct GameReader;

bool Audio_Load(GameReader* reader);
bool AudioGroup_Load(GameReader* reader);
bool Audio_WAVs(GameReader* reader, int32_t group);
