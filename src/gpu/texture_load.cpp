// Texture pages from the TXTR chunk and the TPAG items' page fields turned into page ids.
#include "gpu/texture_page.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gpu/gpu_setup.h"
#include "gpu/texture_decode.h"
#include "format/game_file.h"
#include "format/game_reader.h"

// What the fix-up needs from whichever of the two chunks came first.
static int64_t s_tpagChunk = -1;
static int64_t s_tpagLength;
static uint32_t s_tpagId;
static int32_t* s_pageIds;
static int32_t s_pageCount = -1; // -1 until TXTR is read
static bool s_fixedUp;

static constexpr int64_t TPAG_PAGE_FIELD = 20;
static constexpr int64_t TPAG_ITEM_BYTES = 22;

void Texture_Reset()
{
    MemoryManager::Free(s_pageIds);
    s_pageIds = nullptr;
    TextureEntries_ForgetGameData();
    s_pageCount = -1;
    s_tpagChunk = -1;
    s_tpagLength = 0;
    s_fixedUp = false;
}

// Every item's page field e becomes the id of page e; other values print "what!!!!" and stay.
static bool Texture_FixUp(GameReader* r)
{
    if (s_fixedUp || s_tpagChunk < 0 || s_pageCount < 0)
        return true;
    s_fixedUp = true;
    GameReader tpag = *r;
    GameReader_SetChunk(&tpag, s_tpagId, s_tpagChunk, s_tpagLength);
    uint32_t count;
    bool ok = GameReader_ChunkU32(&tpag, 0, &count) && GameReader_CountFits(&tpag, count, 4, 4);
    for (uint32_t i = 0; ok && i < count; i++) {
        uint32_t item;
        int16_t e;
        ok = GameReader_ChunkU32(&tpag, 4 + 4 * int64_t(i), &item);
        if (!ok || item == 0)
            continue;
        ok = GameReader_Check(&tpag, item, TPAG_ITEM_BYTES) && GameReader_I16(&tpag, item + TPAG_PAGE_FIELD, &e);
        if (!ok)
            break;
        if (e >= 0 && e < s_pageCount)
            GameReader_PatchI16(&tpag, item + TPAG_PAGE_FIELD, static_cast<int16_t>(s_pageIds[e]));
        else
            g_pLogConsole->Output("what!!!!\n");
    }
    r->failed = tpag.failed;
    return ok && !tpag.failed;
}

bool Texture_PageIdsKnown()
{
    return s_pageCount >= 0;
}

const int32_t* Texture_PageIds(int32_t* count)
{
    *count = s_pageCount > 0 ? s_pageCount : 0;
    return s_pageIds;
}

bool TPAG_Remember(GameReader* r)
{
    s_tpagChunk = r->chunk;
    s_tpagLength = r->length;
    s_tpagId = r->chunkId;
    TextureEntries_SetGameData(r);
    return Texture_FixUp(r);
}

// Read without the reader's checks, which would mark the file damaged: a record this walk cannot read
// is simply not decoded ahead, and the main pass reports it as it always does.
void Texture_DecodeAhead(const GameReader* r)
{
    const uint8_t* file = r->file;
    auto u32 = [&](int64_t at, uint32_t* out) {
        if (at < 0 || at + 4 > r->size)
            return false;
        *out = uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
               uint32_t(file[at + 3]) << 24;
        return true;
    };
    uint32_t count;
    if (r->length < 4 || !u32(r->chunk, &count) || int64_t(count) > (r->length - 4) / 4)
        return;
    int64_t recordBytes = GameData_NewFormat ? 12 : 8;
    const uint8_t** images = static_cast<const uint8_t**>(
        MemoryManager::Alloc(sizeof(uint8_t*) * (count ? count : 1), __FILE__, __LINE__, true));
    int64_t* sizes = static_cast<int64_t*>(MemoryManager::Alloc(sizeof(int64_t) * (count ? count : 1), __FILE__, __LINE__, true));
    static const uint8_t kSignature[4] = {0x89, 'P', 'N', 'G'};
    for (uint32_t i = 0; i < count; i++) {
        uint32_t record, image;
        if (!u32(r->chunk + 4 + 4 * int64_t(i), &record) || record == 0 ||
            !u32(int64_t(record) + recordBytes - 4, &image) || image == 0 || int64_t(image) + 8 > r->size ||
            std::memcmp(file + image, kSignature, 4) != 0)
            continue;
        // As Texture_Load gives it: the image runs to the end of the file.
        images[i] = file + image;
        sizes[i] = r->size - image;
    }
    TextureDecode_Start(images, sizes, int32_t(count), GLTexture_GetMaxSize());
    MemoryManager::Free(images);
    MemoryManager::Free(sizes);
}

bool Texture_Load(GameReader* r)
{
    uint32_t count;
    int64_t recordBytes = GameData_NewFormat ? 12 : 8;
    if (!GameReader_ChunkU32(r, 0, &count) || !GameReader_CountFits(r, count, 4, 4))
        return false;
    MemoryManager::Free(s_pageIds);
    s_pageIds = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * (count ? count : 1), __FILE__, __LINE__, true));
    s_pageCount = 0;
    s_fixedUp = false;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t record, flags, scale = 0, image;
        if (!GameReader_ChunkU32(r, 4 + 4 * int64_t(i), &record))
            return false;
        s_pageCount = static_cast<int32_t>(i + 1);
        s_pageIds[i] = -1;
        if (record == 0)
            continue;
        if (!GameReader_Check(r, record, recordBytes) || !GameReader_U32(r, record, &flags))
            return false;
        if (GameData_NewFormat)
            GameReader_U32(r, record + 4, &scale);
        if (!GameReader_U32(r, record + recordBytes - 4, &image) || !GameReader_Check(r, image, 0))
            return false;
        // The encoded image runs from its offset to the end of the file; it is decoded when first drawn.
        s_pageIds[i] = Texture_CreateFromGameData(image ? r->file + image : nullptr, r->size - image, (flags & 1) != 0);
        if (GameData_NewFormat && Texture_Exists(s_pageIds[i]))
            Texture_Get(s_pageIds[i])->scale = scale;
    }
    TextureGroup_RemapTextures();
    return Texture_FixUp(r);
}
