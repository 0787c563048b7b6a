// Fuzz target over the "TAGS" reader: each input is a chunk body, put in a FORM made with tools/gamedata
// and read by TagManager_Load; after a read, every tag of the tag list and every asset of the entries go
// through the tag operations.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory_manager.h"
#include "format/game_reader.h"
#include "gamedata/gamedata_writer.h"
#include "runner/tag_manager.h"

namespace {

struct Read {
    bool done;
};

void Visit(GameReader* r, void* context)
{
    if (r->chunkId == ChunkId("TAGS"))
        static_cast<Read*>(context)->done = TagManager_Load(r) && !r->failed;
}

uint32_t Word(const uint8_t* image, int64_t at)
{
    uint32_t v;
    std::memcpy(&v, image + at, 4);
    return v;
}

// The load succeeded, so every count and offset read below lies inside the image.
void Exercise(const uint8_t* image, int64_t body)
{
    uint32_t tagCount = Word(image, body + 4);
    std::vector<const char*> tags;
    for (uint32_t i = 0; i < tagCount; i++)
        if (uint32_t at = Word(image, body + 8 + 4 * int64_t(i)))
            tags.push_back(reinterpret_cast<const char*>(image + at));
    int64_t entries = body + 8 + 4 * int64_t(tagCount);
    uint32_t entryCount = Word(image, entries);
    char joined[TAGMANAGER_JOIN_SIZE];
    for (const char* tag : tags) {
        const char* one[1] = {tag};
        int32_t count = 0;
        int32_t* ids = TagManager_GetAssetIds(one, 1, -1, &count);
        MemoryManager::Free(ids);
        one[0] = tag;
        const char** names = TagManager_GetAssetNames(one, 1, &count);
        MemoryManager::Free(names);
    }
    for (uint32_t i = 0; i < entryCount; i++) {
        uint32_t at = Word(image, entries + 4 + 4 * int64_t(i));
        if (at == 0)
            continue;
        uint32_t key = Word(image, at);
        int32_t index = int32_t(key & 0xFFFFFF), kind = int32_t(key >> 24);
        TagManager_JoinTags(TagManager_GetAssetTags(index, kind), joined);
        for (const char* tag : tags) {
            const char* one[1] = {tag};
            TagManager_AssetHasTags(index, kind, one, 1, true);
            one[0] = tag;
            TagManager_RemoveAssetTags(index, kind, one, 1);
            one[0] = tag;
            TagManager_AddAssetTags(index, kind, one, 1);
        }
        TagManager_ClearAssetTags(index, kind);
    }
    TagManager_Dump();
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
    GD_BeginChunk(w, "TAGS");
    size_t body = GD_Offset(w);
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
        Exercise(image, int64_t(body));
    TagManager_Free();
    std::free(image);
    return 0;
}
