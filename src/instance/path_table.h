// The path table and its "PATH" chunk reader; paths are not read yet.
#pragma once

struct GameReader;

void Path_Free();
bool Path_LoadChunk(GameReader* reader);
