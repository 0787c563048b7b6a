// Writes the high-score fuzzer's seeds with the table's own composer: a fresh table, a full one with an
// empty, a long and a multi-byte name, and one whose second entry declares too long a name.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "runner/high_score.h"

static void Save(const std::string& path, const uint8_t* bytes, int64_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes, 1, size_t(size), f) != size_t(size))
        std::fprintf(stderr, "hiscore_seeds: cannot write %s\n", path.c_str());
    if (f)
        std::fclose(f);
}

static void SaveTable(const std::string& path, uint32_t secondLength = 0)
{
    int64_t size = 0;
    uint8_t* bytes = HighScore_Compose(&size);
    if (secondLength) {
        uint32_t first;
        std::memcpy(&first, bytes + 8, 4);
        std::memcpy(bytes + 8 + 4 + ((first + 3) & ~3u) + 4, &secondLength, 4);
    }
    Save(path, bytes, size);
    MemoryManager::Free(bytes);
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: hiscore_seeds <directory>\n");
        return 1;
    }
    MemoryManager::Init();
    std::string dir = argv[1];
    HighScore_Reset();
    SaveTable(dir + "/fresh");
    HighScore_Add("", 90);
    HighScore_Add(std::string(300, 'w').c_str(), 80);
    HighScore_Add("caf\xC3\xA9", 70);
    for (int32_t i = 0; i < 7; i++)
        HighScore_Add("p", 60 - i);
    SaveTable(dir + "/full");
    SaveTable(dir + "/second_too_long", 300);
    return 0;
}
