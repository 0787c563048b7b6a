// The background table and its "BGND" chunk reader.
#pragma once
#include <cstdint>

struct GameReader;

struct CBackground {
    int32_t width;
    int32_t height;
};

bool Background_Exists(int32_t index);
// The background, or null for an index that names none.
CBackground* Background_Data(int32_t index);

void Background_Free();
bool Background_Load(GameReader* reader);
