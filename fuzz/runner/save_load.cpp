// Fuzz target over saved games: a small game is running; each input is queued as a save buffer and the
// step's load applies it. A load either replaces the game, which must then save again, or is refused, and
// then the game must save to exactly the bytes it saved to before.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "save_load_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static std::string s_saved;
    static bool ready = [] {
        // Each refused load prints a warning line; libFuzzer reports on the error stream.
        if (!std::freopen("/dev/null", "w", stdout))
            return false;
        SaveLoad_BuildGame();
        return SaveLoad_Save(&s_saved);
    }();
    if (!ready)
        abort();
    int32_t index = Buffer_New(int32_t(size > 0 ? size : 1), BUFFER_GROW, 1);
    Buffer_Get(index)->WriteArray(BUFFER_U8, data, int32_t(size));
    Run_QueueLoadBuffer(index);
    bool applied = Run_ApplyQueuedLoad();
    Buffer_Free(index);
    std::string now;
    if (!SaveLoad_Save(&now))
        abort();
    if (!applied && now != s_saved) {
        size_t at = 0;
        while (at < now.size() && at < s_saved.size() && now[at] == s_saved[at])
            at++;
        std::fprintf(stderr, "re-save differs at byte %zu (%zu and %zu bytes)\n", at, s_saved.size(), now.size());
        abort();
    }
    s_saved = now;
    return 0;
}
