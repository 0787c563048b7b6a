// A small valid game file for the start-up tests: a version-10 header and an options chunk.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SmallGame {
    std::string displayName = "vantrel test";
    int32_t width = 320;
    int32_t height = 240;
    uint32_t infoFlags = 0;
    std::vector<std::string> constants;  // names the options chunk lists
    std::vector<std::string> extraChunks; // ids of empty-bodied one-word chunks added at the end
};

std::vector<uint8_t> SmallGame_Bytes(const SmallGame& game);
// Writes the file, making its directory; false when it cannot be written.
bool SmallGame_Write(const SmallGame& game, const std::string& path);
