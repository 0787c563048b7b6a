// Writes the saved-game fuzzer's seeds with the game's own writer: the small game as it runs, again
// after it went back into its persistent first room, and that room with a view port past the integer range.
#include <cstdint>
#include <cstdio>
#include <string>

#include "save_load_game.h"

static bool Write(const std::string& path)
{
    std::string bytes;
    if (!SaveLoad_Save(&bytes))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::string dir = argv[1];
    SaveLoad_BuildGame();
    bool ok = Write(dir + "/running");
    SwitchRoom(0);
    ok = Write(dir + "/first_room") && ok;
    // A view whose port ends past the integer range: loading it once overflowed the port sums.
    CRoomView& view = g_RunRoom->m_views[0];
    g_RunRoom->m_viewsEnabled = true;
    view.visible = true;
    view.xport = view.wport = INT32_MAX;
    view.yport = INT32_MIN;
    view.hport = INT32_MIN;
    ok = Write(dir + "/port_past_the_range") && ok;
    return ok ? 0 : 1;
}
