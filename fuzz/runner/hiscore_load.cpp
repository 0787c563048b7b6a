// Fuzz target over HighScore_Load: each input becomes "hiscore.dat" in a temporary save area and is
// loaded into a reset table. The loaded table, saved and loaded again, must give the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/memory_manager.h"
#include "os/load_save.h"
#include "runner/high_score.h"

namespace {

std::string s_home;

void RemoveHome()
{
    std::error_code ignored;
    std::filesystem::remove_all(s_home, ignored);
}

bool Init()
{
    MemoryManager::Init();
    std::freopen("/dev/null", "w", stdout); // the save area's console line
    char path[] = "/tmp/vantrel-hiscore-fuzz-XXXXXX";
    if (!mkdtemp(path))
        std::abort();
    s_home = path;
    setenv("HOME", path, 1);
    SaveArea_SetGameName("fuzz");
    SavePrePend_Set(nullptr);
    std::atexit(RemoveHome);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = Init();
    (void)ready;
    if (size > (1u << 16) || !LoadSave_WriteSaveFile("hiscore.dat", data, int64_t(size)))
        return 0;
    HighScore_Reset();
    HighScore_Load();
    if (HighScore_IsDirty())
        std::abort();
    int64_t first = 0, second = 0;
    uint8_t* composed = HighScore_Compose(&first);
    if (!LoadSave_WriteSaveFile("hiscore.dat", composed, first))
        std::abort();
    HighScore_Reset();
    HighScore_Load();
    uint8_t* again = HighScore_Compose(&second);
    if (first != second || std::memcmp(composed, again, size_t(first)) != 0)
        std::abort();
    MemoryManager::Free(composed);
    MemoryManager::Free(again);
    return 0;
}
