// The smallest playable game file.
#include "gamedata/sample_game.h"

#include <filesystem>

#include "gamedata/gamedata_chunks.h"
#include "gamedata/gamedata_objects.h"
#include "gamedata/gamedata_rooms.h"
#include "gamedata/gamedata_writer.h"

// Turns a game description into file bytes, then saves them. One writer passes through each step,
// from begin to finish, collecting the chunks in order. Empty lists skip their chunk, so a default
// game gets just header, options and strings.
std::vector<uint8_t> GD_SampleGameBytes(const GDSampleGame& game)
{
    GDWriter w;
    GD_Begin(w);
    GDHeader header;
    header.version = game.version;
    header.lastInstanceId = game.lastInstanceId;
    header.roomOrder = game.roomOrder;
    header.gameName = "vantrel";
    header.windowWidth = game.width;
    header.windowHeight = game.height;
    header.infoFlags = game.infoFlags;
    header.displayName = game.displayName.c_str();
    GD_WriteHeader(w, header);

    GDOptions options;
    options.newer = false;
    for (const std::string& name : game.constants)
        options.constants.emplace_back(name, "0");
    GD_WriteOptions(w, options);

    if (!game.objects.empty())
        GD_WriteObjects(w, game.objects, game.version);
    if (!game.rooms.empty())
        GD_WriteRooms(w, game.rooms);
    if (!game.gameEndCode.empty())
        GD_WriteCodeIds(w, "GMEN", game.gameEndCode);
    if (!game.codeNames.empty()) {
        std::vector<GDCode> code;
        for (const std::string& name : game.codeNames)
            code.push_back(GDCode{name.c_str(), {}});
        // The flag depends on the version: 14 passes false, 15 passes true, and the default 10
        // passes false.
        GD_WriteCode(w, code, game.version >= 15);
    }

    // Each id yields its own chunk holding a single zero, repeated ids included.
    for (const std::string& id : game.extraChunks) {
        GD_BeginChunk(w, id.c_str());
        GD_U32(w, 0);
        GD_EndChunk(w);
    }
    GD_WriteStrings(w);
    return GD_Finish(w);
}

bool GD_WriteSampleGame(const GDSampleGame& game, const std::string& path)
{
    // A bare name like "game.bin" has an empty parent path, so directory errors are dropped and
    // the save alone decides the result.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return GD_SaveFile(GD_SampleGameBytes(game), path);
}
