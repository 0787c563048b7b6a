/*
 * Builds a minimal game file in memory and can save it to disk. The bytes come from one writer
 * that opens, fills and closes each chunk in turn, so the order of the calls is the order in the
 * file: header, options, extra chunks, then the strings that the references point to. Saving
 * builds the same bytes and passes them on.
 */
#include "runner/small_game.h"

#include <filesystem>

#include "gamedata/gamedata_writer.h"

std::vector<uint8_t> SmallGame_Bytes(const SmallGame& game)
{
    GDWriter w;
    GD_Begin(w);
    GD_BeginChunk(w, "GEN8");
    size_t start = GD_Offset(w);
    GD_U8(w, 0);   // debug on
    GD_U8(w, 10);  // header version
    // Offsets count from the chunk's body, so the zeros put the name at 40.
    while (GD_Offset(w) < start + 40)
        GD_U8(w, 0);
    GD_StringRef(w, "smallgame");               // 40: game name
    GD_I32(w, 2);                               // 44: major version
    while (GD_Offset(w) < start + 60)
        GD_U8(w, 0);
    GD_I32(w, game.width);                      // 60
    GD_I32(w, game.height);                     // 64
    GD_U32(w, game.infoFlags);                  // 68
    while (GD_Offset(w) < start + 100)
        GD_U8(w, 0);
    GD_StringRef(w, game.displayName.c_str());  // 100: display name
    GD_U32(w, 0);                               // 104: room order, no rooms
    GD_EndChunk(w);

    GD_BeginChunk(w, "OPTN");
    for (int i = 0; i < 35; i++)                // the older layout's settings, all 0
        GD_U32(w, 0);
    GD_U32(w, static_cast<uint32_t>(game.constants.size()));
    for (const std::string& name : game.constants) {
        GD_StringRef(w, name.c_str());
        GD_StringRef(w, "0");
    }
    GD_EndChunk(w);

    for (const std::string& id : game.extraChunks) {
        GD_BeginChunk(w, id.c_str());
        GD_U32(w, 0);
        GD_EndChunk(w);
    }
    GD_WriteStrings(w);
    return GD_Finish(w);
}

bool SmallGame_Write(const SmallGame& game, const std::string& path)
{
    // A failed directory is not reported here; the save's result tells.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return GD_SaveFile(SmallGame_Bytes(game), path);
}
