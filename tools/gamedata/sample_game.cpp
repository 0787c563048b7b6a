// The smallest playable game file.
#include "gamedata/sample_game.h"

#include <filesystem>

#include "gamedata/gamedata_chunks.h"
#include "gamedata/gamedata_writer.h"

std::vector<uint8_t> GD_SampleGameBytes(const GDSampleGame& game)
{
    GDWriter w;
    GD_Begin(w);
    GDHeader header;
    header.version = 10;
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
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return GD_SaveFile(GD_SampleGameBytes(game), path);
}
