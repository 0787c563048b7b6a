// The tag manager's "TAGS" chunk reader; not read yet.
#pragma once

struct GameReader;

bool TagManager_Load(GameReader* reader);
