// A small playable game file: a header and options, and when given, objects, rooms, the game-end code
// and the names of compiled code units. Tests start the runner on it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/gamedata_objects.h"
#include "gamedata/gamedata_rooms.h"

struct GDSampleGame {
    std::string displayName = "VANTREL";
    int32_t width = 320;
    int32_t height = 240;
    uint32_t infoFlags = 0;
    std::vector<std::string> constants;   // names the options chunk lists, each with the value "0"
    std::vector<std::string> extraChunks; // ids of one-word chunks added at the end
    uint8_t version = 10;
    uint32_t lastInstanceId = 100000;
    std::vector<int32_t> roomOrder;
    // Written only when not empty; rooms and code units refer to code by its position in `codeNames`,
    // which the compiled side's game functions must match name for name.
    std::vector<GDObject> objects;
    std::vector<GDRoom> rooms;
    std::vector<int32_t> gameEndCode; // "GMEN": code run when the game ends
    std::vector<std::string> codeNames;
};

std::vector<uint8_t> GD_SampleGameBytes(const GDSampleGame& game);
// Writes the file, making its directory; false when it cannot be written.
bool GD_WriteSampleGame(const GDSampleGame& game, const std::string& path);
