// The sample game with a window title unique to this test process: the tests run in parallel on one X
// server and find their window by its title.
#pragma once
#include <string>

#include <unistd.h>

#include "gamedata/sample_game.h"

struct SmallGame : GDSampleGame {
    SmallGame() { displayName = "vantrel test " + std::to_string(getpid()); }
};

inline std::vector<uint8_t> SmallGame_Bytes(const SmallGame& game) { return GD_SampleGameBytes(game); }
inline bool SmallGame_Write(const SmallGame& game, const std::string& path) { return GD_WriteSampleGame(game, path); }
