// What a test's game file sets process-wide as its header loads, put back when the test ends: the
// small files the loading tests write name no last ids (0), and an instance a later suite makes would
// take an id that reads as an object index; their older versions turn the newer layout and format off.
#pragma once
#include <cstdint>

#include "core/run_state.h"
#include "format/game_file.h"
#include "room_record/room.h"

struct LoadedHeaderKept {
    int32_t instance = g_LastInstanceId, roomInstance = g_RoomLastInstanceId, roomTile = g_RoomLastTileId;
    bool newLayout = GameData_NewLayout, newFormat = GameData_NewFormat;
    ~LoadedHeaderKept()
    {
        g_LastInstanceId = instance;
        g_RoomLastInstanceId = roomInstance;
        g_RoomLastTileId = roomTile;
        GameData_NewLayout = newLayout;
        GameData_NewFormat = newFormat;
    }
};
