// Reading the texture-group chunk into gpu/'s group table; it lists sprites, so it stands with them.
#pragma once

struct GameReader;

// Builds the group table from the chunk; false for a version above 1 or a record outside the file.
bool TextureGroup_Load(GameReader* reader);
