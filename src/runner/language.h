// The language table's "LANG" chunk reader; not read yet.
#pragma once

struct GameReader;

bool Language_Load(GameReader* reader);
