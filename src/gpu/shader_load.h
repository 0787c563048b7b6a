// The shader reader of the "SHDR" chunk; shaders are not read yet.
#pragma once

struct GameReader;

bool SHDR_Load(GameReader* reader);
