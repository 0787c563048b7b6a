// Fuzz target over the "LANG" reader: each input is a chunk body, put in a FORM made with tools/gamedata
// and read by Language_Load; after a read, Language_Select runs over every record and the current
// language is read back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory_manager.h"
#include "format/game_reader.h"
#include "gamedata/gamedata_writer.h"
#include "runner/language.h"

namespace {

struct Read {
    bool done;
};

void Visit(GameReader* r, void* context)
{
    if (r->chunkId == ChunkId("LANG"))
        static_cast<Read*>(context)->done = Language_Load(r) && !r->failed;
}

void Exercise()
{
    const LanguageTable& t = g_Languages;
    if (t.current != -1 && (t.current < 0 || t.current >= t.languageCount))
        std::abort();
    for (int32_t l = 0; l < t.languageCount; l++) {
        const LanguageRecord& record = t.languages[l];
        Language_Select(record.name, record.region);
        Language_Select(record.name, "");
        if (record.name && record.region && g_Languages.current < 0)
            std::abort();
        char* name = nullptr;
        char* region = nullptr;
        Language_GetCurrent(&name, &region);
        MemoryManager::Free(name);
        MemoryManager::Free(region);
        for (int32_t k = 0; k < t.entryCount; k++)
            if (const char* text = record.texts[k])
                (void)std::strlen(text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        MemoryManager::Init();
        return std::freopen("/dev/null", "w", stdout) != nullptr; // the reader's console lines
    }();
    (void)ready;
    if (size > (1u << 20))
        return 0;
    GDWriter w;
    GD_Begin(w);
    GD_BeginChunk(w, "LANG");
    GD_Bytes(w, data, size);
    GD_EndChunk(w);
    std::vector<uint8_t> file = GD_Finish(w);
    // A block of exactly the file's size, so AddressSanitizer sees its end.
    auto* image = static_cast<uint8_t*>(std::malloc(file.size()));
    std::memcpy(image, file.data(), file.size());
    GameReader r;
    GameReader_Init(&r, image, int64_t(file.size()));
    Read read = {false};
    GameReader_WalkChunks(&r, Visit, &read);
    if (read.done)
        Exercise();
    Language_Free();
    std::free(image);
    return 0;
}
