// The smallest playable game file: a header and options, no rooms yet. Tests start the runner on it and
// scripts/play runs it until the game's own data can be built.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct GDSampleGame {
    std::string displayName = "VANTREL";
    int32_t width = 320;
    int32_t height = 240;
    uint32_t infoFlags = 0;
    std::vector<std::string> constants;   // names the options chunk lists, each with the value "0"
    std::vector<std::string> extraChunks; // ids of one-word chunks added at the end
};

std::vector<uint8_t> GD_SampleGameBytes(const GDSampleGame& game);
// Writes the file, making its directory; false when it cannot be written.
bool GD_WriteSampleGame(const GDSampleGame& game, const std::string& path);
