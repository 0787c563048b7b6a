// Writes seeds from a run of the built game: started on its built data with a player's earlier progress,
// played for a moment in its play room, then saved by its own save script. The pair that script writes
// (the ini text and its companion), the room being played as the room's writer saves it, its cameras
// as the camera manager saves them, and the runner's save of the same moment become seeds of the
// targets reading those kinds of input.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/rvalue.h"
#include "data/buffer.h"
#include "gpu/camera.h"
#include "os/load_save.h"
#include "room/room_operations.h"
#include "room_record/room.h"
#include "runner/run_state.h"
#include "runner/save_game.h"
#include "support/game_harness.h"

// Progress that makes the game start in its play room, as a player's second session does.
static const char EARLIER_SAVE[] = "[Base Stats]\r\nPlvl=\"2.000000\"\r\n";
static const char SAVE_FILE[] = "qor_save.sav";
static const char COMPANION_FILE[] = "qor_save.qor";

static std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

static bool Write(const std::string& path, const void* bytes, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

static bool WriteBuffer(const std::string& path, IBuffer* buffer)
{
    return Write(path, buffer->m_data, size_t(buffer->m_usedSize));
}

// Where the running game reads and writes a save-area file of that name.
static std::string SavePath(const char* name)
{
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_ResolveSavePath(path, sizeof path, name);
    return path;
}

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr,
            "usage: real_save_seeds <assets> <pair dir> <ini dir> <room dir> <camera dir> <save dir>\n");
        return 2;
    }
    std::string assets = argv[1], pairDir = argv[2], iniDir = argv[3], roomDir = argv[4], cameraDir = argv[5],
                saveDir = argv[6];
    GameHarness game;
    // The harness's game saves into its HOME, which it makes anew for every start.
    game.SeedHome({{SAVE_FILE, EARLIER_SAVE}});
    game.UseBuiltGame(assets);
    if (!game.Start()) {
        std::fprintf(stderr, "real_save_seeds: the built game did not start\n%s", game.Output().c_str());
        return 1;
    }
    // The game's console lines are no news in a build's output; failures go to the error stream.
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    game.Step(120);
    RValue saved = game.CallScript("scr_savegame", {});
    bool ok = RValue_ToReal(&saved) == 1;
    RValue_Release(&saved);
    std::string text = Read(SavePath(SAVE_FILE)), companion = Read(SavePath(COMPANION_FILE));
    ok = ok && !text.empty() && !companion.empty();
    // The pair target reads both files from one input: the companion's length in two bytes, the
    // companion, then the save text.
    std::string pair = {char(companion.size() & 0xFF), char(companion.size() >> 8)};
    pair += companion + text;
    ok = ok && Write(pairDir + "/real_pair", pair.data(), pair.size());
    ok = ok && Write(iniDir + "/real_save", text.data(), text.size());

    IBuffer room(1024, BUFFER_GROW, 1);
    if (g_RunRoom)
        Room_Serialise(g_RunRoom, &room);
    ok = ok && g_RunRoom && WriteBuffer(roomDir + "/real_play_room", &room);
    IBuffer cameras(256, BUFFER_GROW, 1);
    CameraManager_Write(&cameras);
    ok = ok && WriteBuffer(cameraDir + "/real_play_cameras", &cameras);
    int32_t index = Buffer_New(1024, BUFFER_GROW, 1);
    ok = ok && Run_SaveGame(index) && WriteBuffer(saveDir + "/real_play", Buffer_Get(index));
    Buffer_Free(index);
    game.Stop();
    if (!ok)
        std::fprintf(stderr, "real_save_seeds: the game's save was not written whole\n%s", game.Output().c_str());
    return ok ? 0 : 1;
}
