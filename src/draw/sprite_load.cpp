// The "SPRT" chunk read into the sprite table, and each of its records, plain or extended, with its kind data,
// stored masks, sequence and nine-slice blocks. Every read goes through the game file's bounds-checked reader.
#include <cstdio>
#include <cstring>

#include "anim/sequence.h"
#include "core/console.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "draw/draw_setup.h"
#include "draw/nine_slice.h"
#include "draw/sprite_lifetime.h"
#include "draw/sprite_record.h"
#include "draw/vector_shapes.h"
#include "format/game_file.h"
#include "format/game_reader.h"
#include "gpu/batch.h"
#include "skeleton/skeleton_errors.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite_table.h"
#include "sprite/sprite.h"
#include "draw/skeleton_sprite_load.h"

// Turns the sprite chunk into CSprite objects. Sprite_Load empties and resizes the table, then for
// each non-zero record offset reads the name, fills a new sprite with SpriteDraw_LoadFromChunk and
// stores it in its slot. That function reads fifteen fixed words and lets the frame count word
// choose between a plain frame list and an extended record with skeleton, vector or bitmap data. A
// failed read returns false up through the callers, and the unfinished sprite is destroyed.
// Texture entries and stored masks stay pointers into the file image, so that memory must outlive
// the sprites.
static constexpr int64_t SPRITE_WORD_FRAMES = 56;
static constexpr int64_t SPRITE_ENTRY_BYTES = sizeof(TexturePageEntry);

// Reads `count` words at `at` into out; a negative value fails the reader when `sizes` says they are sizes.
static bool SpriteDraw_ReadWords(GameReader* r, int64_t at, int32_t* out, int count, bool sizes)
{
    for (int i = 0; i < count; i++) {
        if (!GameReader_I32(r, at + 4 * i, &out[i]))
            return false;
        // The fault is put at the offending word itself: the third word of a list at 100 gives
        // 108. The words before it are already in out, so a caller must not use out after false.
        if (sizes && out[i] < 0)
            return GameReader_Fault(r, at + 4 * i);
    }
    return true;
}

// `count` entry offsets at `at` resolved to pointers into the file (0 stays null), in a new array.
static bool SpriteDraw_ReadEntries(GameReader* r, int64_t at, int32_t count, TexturePageEntry*** out)
{
    *out = nullptr;
    // An empty list is a success with a null array, so callers must look at the count before
    // indexing.
    if (count < 1)
        return true;
    // The whole list has to fit in the file before anything is allocated, so a wild count cannot
    // ask for a huge array.
    if (!GameReader_Check(r, at, int64_t(count) * 4))
        return GameReader_Fault(r, at);
    auto** entries = static_cast<TexturePageEntry**>(
        MemoryManager::Alloc(sizeof(TexturePageEntry*) * size_t(count), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < count; i++) {
        uint32_t offset;
        // The fault call sits inside the condition so that an entry reaching past the end of the
        // file is recorded and then takes the same path as a failed read, which frees the array.
        if (!GameReader_U32(r, at + 4 * int64_t(i), &offset)
            || (offset != 0 && !GameReader_Check(r, offset, SPRITE_ENTRY_BYTES) && !GameReader_Fault(r, offset))) {
            MemoryManager::Free(entries);
            return false;
        }
        entries[i] = offset ? reinterpret_cast<TexturePageEntry*>(r->file + offset) : nullptr;
    }
    *out = entries;
    return true;
}

static void SpriteDraw_ReportSkeletonError(const char* name)
{
    char text[1024];
    // The old error is quoted into the local buffer before Skeleton_ReplaceLastError replaces it.
    // Text beyond 1023 characters is cut.
    std::snprintf(text, sizeof text, "Spine Error Detected: %s - %s\n", name ? name : "",
        g_SkeletonErrors.lastError ? g_SkeletonErrors.lastError : "");
    Skeleton_ReplaceLastError(text);
    char ruler[78];
    std::memset(ruler, '!', 77);
    ruler[77] = 0;
    g_pLogConsole->Output("%s\n%s\n", ruler, ruler);
    g_pLogConsole->Output("%s", text);
    g_pLogConsole->Output("%s\n%s\n", ruler, ruler);
}

// The skeleton block at `at`: versions 0 and 1 carry one atlas page, 2 a list of pages.
static bool SpriteDraw_ReadSkeleton(CSprite* s, GameReader* r, int64_t at)
{
    int32_t version;
    if (!GameReader_I32(r, at, &version))
        return false;
    // The sprite holds the skeleton from here on, so the failure returns below can leave it for
    // SpriteDraw_Clear to free.
    s->m_skeleton = SkeletonSprite_Create();
    if (version == 0 || version == 1) {
        int32_t w[5]; // JSON, atlas and image lengths, image width and height
        if (!SpriteDraw_ReadWords(r, at + 4, w, 5, true))
            return false;
        // Added in 64 bits, because three lengths near the int32 limit would overflow a 32-bit
        // sum. The data starts at byte 24, after the version and five words.
        int64_t bytes = int64_t(w[0]) + w[1] + w[2];
        if (!GameReader_Check(r, at + 24, bytes))
            return GameReader_Fault(r, at + 24);
        SkeletonSprite_LoadSinglePage(s->m_skeleton, r->file + at + 24, r->file + r->size, w[0], w[1], w[2], w[3], w[4]);
    } else if (version == 2) {
        int32_t w[3]; // JSON and atlas lengths, page count
        if (!SpriteDraw_ReadWords(r, at + 4, w, 3, true))
            return false;
        // Pages follow the 16-byte head, the JSON and the atlas. For a block at 1000 with lengths
        // 100 and 50 the first page is at 1166, and if its third word is 20 the next page is at
        // 1198.
        int64_t page = at + 16 + int64_t(w[0]) + w[1];
        if (!GameReader_Check(r, at + 16, int64_t(w[0]) + w[1]))
            return GameReader_Fault(r, at + 16);
        for (int32_t i = 0; i < w[2]; i++) { // each page is at least 12 bytes, so the file bounds the loop
            int32_t p[3];
            if (!SpriteDraw_ReadWords(r, page, p, 3, true))
                return false;
            if (!GameReader_Check(r, page + 12, p[2]))
                return GameReader_Fault(r, page + 12);
            page += 12 + int64_t(p[2]);
        }
        SkeletonSprite_LoadPages(s->m_skeleton, r->file + at + 16, r->file + r->size, w[0], w[1], w[2]);
    } else {
        // No reading is defined for later blocks: the skeleton stays invalid and the report names it.
        char text[96];
        std::snprintf(text, sizeof text, "Unsupported skeleton block version %d", version);
        Skeleton_NoteError(text);
    }
    // An unsupported version also ends here with true, so one unusable skeleton does not stop the
    // rest of the chunk from loading.
    return true;
}

// Vector kind data: the shape-format version, then for versions above 7 the bitmap fills' entries.
static bool SpriteDraw_ReadVector(CSprite* s, GameReader* r, int64_t at)
{
    int32_t version;
    if (!GameReader_I32(r, at, &version))
        return false;
    int64_t data = at + 4;
    if (version > 7) {
        int32_t fills;
        if (!SpriteDraw_ReadWords(r, at + 4, &fills, 1, true)
            || !SpriteDraw_ReadEntries(r, at + 8, fills, &s->m_entries))
            return false;
        s->m_vectorEntryCount = fills;
        // Up to version 7 the shape data follows the version word directly. Above that it follows
        // the fill count and its offsets, so 3 fills put it at byte 20 of the block.
        data = at + 8 + 4 * int64_t(fills);
    }
    s->m_vector = true;
    // The origin passed here is the one from the record's words; a sequence's origin replaces it
    // only later, in SpriteDraw_LoadFromChunk.
    if (data > r->size || !SpriteDraw_ReadVectorData(s, r->file + data, r->size - data, s->m_xOrigin, s->m_yOrigin))
        return GameReader_Fault(r, data);
    return true;
}

// The nine-slice block: the box, enabled and five tile modes.
static bool SpriteDraw_ReadNineSlice(CSprite* s, GameReader* r, int64_t at)
{
    int32_t w[10];
    if (!SpriteDraw_ReadWords(r, at, w, 10, false))
        return false;
    CNineSliceData* n = new CNineSliceData();
    n->left = w[0];
    n->top = w[1];
    n->right = w[2];
    n->bottom = w[3];
    n->enabled = w[4] != 0;
    // Words 5 to 9 are the tile modes, so tileModes must not grow past five 32-bit values without
    // more words being read above.
    std::memcpy(n->tileModes, &w[5], sizeof n->tileModes);
    n->changed = true;
    // Attached only once it is filled, because this call also makes it known to the collector
    // through the sprite's proxy.
    SpriteDraw_SetNineSlice(s, n);
    return true;
}

// A sequence's origin truncated; NaN and values beyond the integer range count as 0.
static int32_t SpriteDraw_TruncateOrigin(float v)
{
    // Both comparisons are false for NaN, and 2147483648.0f is one past the largest int32. So 12.9
    // gives 12, -3.7 gives -3 and 3e9 gives 0.
    return v > -2147483648.0f && v < 2147483648.0f ? int32_t(v) : 0;
}

// Fills the sprite in place. On false it is left partly filled, and the caller has to clear or
// destroy it.
bool SpriteDraw_LoadFromChunk(CSprite* s, GameReader* r, int64_t record)
{
    SpriteDraw_Clear(s);
    int32_t w[15];
    if (!SpriteDraw_ReadWords(r, record, w, 15, false))
        return false;
    const char* name = nullptr;
    if (!GameReader_Text(r, uint32_t(w[0]), &name))
        return false;
    s->m_width = w[1];
    s->m_height = w[2];
    // The file's order is left, right, bottom, top, which differs from the left, top, right,
    // bottom order of SpriteBox.
    s->m_bbox.left = w[3];
    s->m_bbox.right = w[4];
    s->m_bbox.bottom = w[5];
    s->m_bbox.top = w[6];
    s->m_transparent = w[7] != 0;
    s->m_smooth = w[8] != 0;
    s->m_preload = w[9] != 0;
    s->m_bboxMode = uint32_t(w[10]);
    // One word sets both flags: 1 is precise, 2 is a rotated box, and other values leave both
    // false.
    s->m_precise = w[11] == 1;
    s->m_rotatedBox = w[11] == 2;
    s->m_xOrigin = w[12];
    s->m_yOrigin = w[13];
    s->m_frameCount = w[14];

    const bool newer = GameData_NewFormat;
    // The fixed part is 15 words of 4 bytes, so what follows starts at byte 60.
    int64_t list = record + 60;
    int64_t sequenceAt = 0, nineSliceAt = 0;
    bool bitmap = true;
    if (s->m_frameCount < -1) {
        // A count of -1 marks an extended record, so only smaller values are faults.
        return GameReader_Fault(r, record + SPRITE_WORD_FRAMES);
    } else if (s->m_frameCount == -1) {
        int32_t version = 0;
        if (!GameReader_I32(r, record + 64, &s->m_kind))
            return false;
        if (newer) {
            uint32_t sequence = 0, nineSlice = 0;
            // The sequence offset is read only from version 2 on and the nine-slice offset from
            // version 3 on. In older records those bytes already belong to the kind data.
            if (!GameReader_I32(r, record + 60, &version) || !GameReader_F32(r, record + 68, &s->m_playbackSpeed)
                || !GameReader_I32(r, record + 72, &s->m_playbackSpeedType)
                || (version >= 2 && !GameReader_U32(r, record + 76, &sequence))
                || (version >= 3 && !GameReader_U32(r, record + 80, &nineSlice)))
                return false;
            sequenceAt = sequence;
            nineSliceAt = nineSlice;
        }
        // The -1 marker must not survive as a count. In the new format the 0 also makes the bitmap
        // branch below read the real count from the list.
        s->m_frameCount = 0;
        // The head grows with the version: the speed fields end at byte 76, the sequence offset at
        // 80 and the nine-slice offset at 84. In the old format the kind at byte 64 is the last
        // field, so the list starts at 68.
        list = record + (!newer ? 68 : version <= 1 ? 76 : version == 2 ? 80 : 84);
        if (s->m_kind == SPRITE_KIND_SKELETON) {
            if (!SpriteDraw_ReadSkeleton(s, r, list))
                return false;
            s->m_frameCount = SPRITE_SKELETON_FRAMES;
            if (!SkeletonSprite_IsValid(s->m_skeleton))
                SpriteDraw_ReportSkeletonError(name);
            bitmap = false;
        } else if (s->m_kind == SPRITE_KIND_VECTOR) {
            if (!SpriteDraw_ReadVector(s, r, list))
                return false;
            bitmap = false;
        } else if (s->m_kind != SPRITE_KIND_BITMAP) {
            bitmap = false; // a kind s runner does not know: no frames
        }
    }
    if (bitmap) {
        // A plain record with a count of 0 takes this path too in the new format.
        if (newer && s->m_frameCount == 0) {
            if (!SpriteDraw_ReadWords(r, list, &s->m_frameCount, 1, true))
                return false;
            list += 4;
        }
        if (!SpriteDraw_ReadEntries(r, list, s->m_frameCount, &s->m_entries))
            return false;
        // The masks follow the offsets: a list at 1084 with 4 frames puts the mask count at 1100
        // and the mask bytes at 1104.
        int64_t masksAt = list + 4 * int64_t(s->m_frameCount);
        int32_t masks;
        if (!GameReader_I32(r, masksAt, &masks))
            return false;
        if (masks >= 1) {
            if (s->m_width < 0 || s->m_height < 0)
                return GameReader_Fault(r, record + 4);
            // Three numbers of the file: their product may pass 64 bits.
            int64_t bytes;
            // Mask rows are rounded up to whole bytes, so a width of 20 takes 3 bytes; 4 masks of
            // height 10 then take 120 bytes.
            if (__builtin_mul_overflow(int64_t(masks) * s->m_height, (int64_t(s->m_width) + 7) / 8, &bytes) ||
                !GameReader_Check(r, masksAt + 4, bytes))
                return GameReader_Fault(r, masksAt + 4);
            s->m_storedMaskCount = masks;
            s->m_storedMasks = r->file + masksAt + 4;
        }
        s->ComputeCullRadius();
    }
    if (newer && sequenceAt) {
        CSequence* sequence = new CSequence();
        if (sequence->LoadFromChunk(r, sequenceAt + 4)) {
            s->m_xOrigin = SpriteDraw_TruncateOrigin(sequence->xorigin);
            s->m_yOrigin = SpriteDraw_TruncateOrigin(sequence->yorigin);
        }
        // Rooted and attached before the reader's failure is tested, so SpriteDraw_Clear can
        // remove the root again on either outcome.
        GC_AddRoot(sequence);
        s->m_sequence = sequence;
        if (r->failed)
            return false;
    }
    if (newer && nineSliceAt && !SpriteDraw_ReadNineSlice(s, r, nineSliceAt))
        return false;
    return true;
}

bool Sprite_Load(GameReader* reader)
{
    uint32_t n;
    if (!GameReader_ChunkU32(reader, 0, &n))
        return false;
    // The count is checked before Sprite_Init, so a bad one leaves the old table as it was.
    if (n > uint32_t(INT32_MAX) || !GameReader_CountFits(reader, n, 4, 4))
        return GameReader_Fault(reader, reader->chunk);
    Sprite_Init();
    Sprite_Resize(int32_t(n));
    for (int32_t i = 0; i < int32_t(n); i++) {
        uint32_t record;
        if (!GameReader_ChunkU32(reader, 4 + int64_t(i) * 4, &record))
            return false;
        // A zero offset leaves the slot empty, and later sprites still keep their own index.
        if (record == 0)
            continue;
        const char* name = nullptr;
        int32_t nameOffset;
        // SpriteDraw_LoadFromChunk reads this name only for its error report and clears m_name, so
        // the name is read here as well and handed to Sprite_Store.
        if (!GameReader_I32(reader, record, &nameOffset) || !GameReader_Text(reader, uint32_t(nameOffset), &name))
            return false;
        CSprite* sprite = new CSprite();
        if (!SpriteDraw_LoadFromChunk(sprite, reader, record)) {
            // The sprite is not in the table yet, so nothing else would free it. Sprites stored
            // before it stay in the table.
            SpriteDraw_Destroy(sprite);
            return false;
        }
        Sprite_Store(i, sprite, name ? name : "");
    }
    return true;
}
