// game_screenshot FILE.png: the README's picture. The built game starts in-process in its window on a
// save whose player owns the phone, plays the play-room part of the play-through's schedule (manual
// shots) and writes the frame, read back from the window, as a 1024 × 768 PNG.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/memory_manager.h"
#include "gpu/graphics.h"
#include "gpu/image.h"
#include "playthrough_schedule.h"
#include "runner/run_state.h"
#include "support/game_harness.h"

namespace {

constexpr int32_t WIDTH = 1024, HEIGHT = 768, PLAY_STEPS = 150;

const char kSave[] =
    "[Base Stats]\nPlvl=\"12.000000\"\nAP=\"3.000000\"\nSP=\"2.000000\"\n"
    "[VODI Stats]\nVure Rank=\"1.000000\"\n"
    "[Abilities]\nAutofire=\"2.000000\"\nTurret_L=\"1.000000\"\n"
    "[Upgrades]\nCellphone=\"1.000000\"\n"
    "[Options]\nAuto_Saves=\"0.000000\"\nManual_Key=\"32.000000\"\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: game_screenshot FILE.png\n");
        return 2;
    }
    std::string output = argv[1];
    if (output[0] != '/') {
        char* here = getcwd(nullptr, 0);
        output = std::string(here ? here : ".") + "/" + output;
        std::free(here);
    }
    setenv("VANTREL_FRAME_WAIT", "0", 1);
    GameHarness game;
    game.SeedSaveArea({{"qor_save.sav", kSave}});
    game.UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
    game.UseWindow();
    if (!game.Start()) {
        std::fprintf(stderr, "game_screenshot: the game did not start\n%s", game.Output().c_str());
        return 1;
    }
    // The play room's first shots of the schedule, a manual shot every other step.
    PlaySchedule schedule = PlaySchedule_Make();
    std::vector<GamePlaybackFrame> shots(schedule.frames.begin() + long(schedule.openingDone),
                                         schedule.frames.begin() + long(schedule.openingDone) + PLAY_STEPS);
    game.PlayBack(shots);
    game.Step(PLAY_STEPS);
    int status = 1;
    if (g_RunCommand.room != 7) {
        std::fprintf(stderr, "game_screenshot: the save did not open the play room (room %d)\n", g_RunCommand.room);
    } else if (uint8_t* pixels = Graphics_ReadPixels(0, 0, WIDTH, HEIGHT)) {
        for (int32_t i = 0; i < WIDTH * HEIGHT; i++)
            pixels[i * 4 + 3] = 255;
        size_t length = 0;
        uint8_t* png = PNG_EncodeRGBA(pixels, WIDTH, HEIGHT, "game_screenshot", &length);
        if (FILE* file = png ? std::fopen(output.c_str(), "wb") : nullptr) {
            status = std::fwrite(png, 1, length, file) == length ? 0 : 1;
            status |= std::fclose(file) != 0;
        }
        MemoryManager::Free(png);
        MemoryManager::Free(pixels);
    }
    game.Stop();
    if (status != 0)
        std::fprintf(stderr, "game_screenshot: could not write %s\n", output.c_str());
    return status;
}
