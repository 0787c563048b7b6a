// Fuzz target over the game's own save pair: the built game runs, and each input becomes its save file
// "qor_save.sav" and the companion "qor_save.qor" in the save area before the game's load script reads
// them, as it does at start-up. The input holds the companion's length in two bytes (little-endian),
// the companion, then the save text; a length past the end leaves the companion out. The game runs in
// its own HOME as the working directory, so the corpus folders must be given as absolute paths.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/rvalue.h"
#include "os/load_save.h"
#include "support/game_harness.h"

namespace {

GameHarness* s_game;

void StopGame()
{
    s_game->Stop();
}

bool StartGame()
{
    s_game = new GameHarness();
    s_game->UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
    if (!s_game->Start()) {
        std::fprintf(stderr, "save_pair: the built game did not start\n%s", s_game->Output().c_str());
        std::abort();
    }
    std::atexit(StopGame);
    // Every refused file is named on the console; libFuzzer reports on the error stream.
    return std::freopen("/dev/null", "w", stdout) != nullptr;
}

// The pair and whatever the load left beside it ("<name>.unread-N" copies, companions in writing).
void ClearSaveArea()
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_ResolveSavePath(path, sizeof path, "qor_save.sav");
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path(), ignored))
        if (entry.path().filename().string().rfind("qor_save", 0) == 0)
            std::filesystem::remove_all(entry.path(), ignored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = StartGame();
    (void)ready;
    if (size < 2 || size > (1u << 17))
        return 0;
    size_t companion = size_t(data[0]) | size_t(data[1]) << 8;
    const uint8_t* text = data + 2;
    size_t textSize = size - 2;
    if (companion <= textSize) {
        LoadSave_WriteSaveFile("qor_save.qor", text, int64_t(companion));
        text += companion;
        textSize -= companion;
    }
    LoadSave_WriteSaveFile("qor_save.sav", text, int64_t(textSize));
    RValue result = s_game->CallScript("scr_loadgame", {});
    RValue_Release(&result);
    ClearSaveArea();
    return 0;
}
