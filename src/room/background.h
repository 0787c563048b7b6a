// The background table and its "BGND" chunk reader; backgrounds are not read yet.
#pragma once

struct GameReader;

void Background_Free();
bool Background_Load(GameReader* reader);
