// Reading the texture-group chunk: each group's lists, with the atlas pages of its skeleton sprites added
// to its textures, which needs the sprites read first.
#include "draw/draw_setup.h"

#include <climits>
#include <cstring>

#include "core/memory_manager.h"
#include "format/game_reader.h"
#include "gpu/texture_page.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"

// A list at `at`: its count and the values behind it, all inside the file; offset 0 is the empty list.
static bool TextureGroupLoad_ReadList(GameReader* r, uint32_t at, int32_t* count, const uint8_t** values)
{
    *count = 0;
    *values = nullptr;
    if (at == 0)
        return true;
    // The count is kept in a local until every check has passed, so a failed read leaves the
    // caller with an empty list.
    uint32_t n;
    if (!GameReader_U32(r, at, &n))
        return false;
    // Keeps the byte size of the list, 4 per value, within int32.
    if (n > INT32_MAX / 4)
        return GameReader_Fault(r, at);
    // The sum is formed in 64 bits, so an offset near the top of the uint32 range cannot wrap
    // round to the start of the file.
    if (!GameReader_Check(r, int64_t(at) + 4, int64_t(n) * 4))
        return false;
    *count = int32_t(n);
    *values = r->file + at + 4;
    // The values are not copied: they point into the file's bytes, which must outlive the group.
    return true;
}

// Null both for a missing sprite and for one without a skeleton, so callers skip the two alike.
static SkeletonSprite* TextureGroupLoad_Skeleton(int32_t sprite)
{
    CSprite* s = Sprite_Data(sprite);
    return s ? s->m_skeleton : nullptr;
}

static bool TextureGroupLoad_ReadGroup(GameReader* r, uint32_t record, TextureGroup* g)
{
    uint32_t at[6];
    if (!GameReader_Check(r, record, 24))
        return false;
    // The check above covered all 24 bytes, so the single reads need no test of their own.
    for (int k = 0; k < 6; k++)
        GameReader_U32(r, int64_t(record) + 4 * k, &at[k]);
    const uint8_t* textures;
    int32_t chunkTextures;
    if (!GameReader_Text(r, at[0], &g->name) || !TextureGroupLoad_ReadList(r, at[1], &chunkTextures, &textures)
        || !TextureGroupLoad_ReadList(r, at[2], &g->spriteCount, &g->sprites)
        || !TextureGroupLoad_ReadList(r, at[3], &g->skeletonSpriteCount, &g->skeletonSprites)
        || !TextureGroupLoad_ReadList(r, at[4], &g->fontCount, &g->fonts)
        || !TextureGroupLoad_ReadList(r, at[5], &g->tilesetCount, &g->tilesets))
        return false;
    // The first of two passes only counts, so the array can be allocated once. With 3 chunk
    // textures and skeletons of 2 and 1 pages the total is 6, and the second pass fills slots 3 to
    // 5.
    int64_t total = chunkTextures;
    for (int32_t i = 0; i < g->skeletonSpriteCount; i++)
        if (SkeletonSprite* skeleton = TextureGroupLoad_Skeleton(TextureGroup_ListAt(g->skeletonSprites, i)))
            total += SkeletonSprite_GetAtlasPageCount(skeleton);
    if (total > INT32_MAX / 4)
        return GameReader_Fault(r, record);
    g->chunkTextureCount = chunkTextures;
    g->textureCount = int32_t(total);
    // The textures are the one list the group owns, because atlas pages are appended to it; the
    // others stay in the file's bytes.
    g->textures = static_cast<int32_t*>(
        MemoryManager::Alloc(size_t(total > 0 ? total : 1) * 4, __FILE__, __LINE__, true));
    if (chunkTextures > 0)
        std::memcpy(g->textures, textures, size_t(chunkTextures) * 4);
    int32_t next = chunkTextures;
    for (int32_t i = 0; i < g->skeletonSpriteCount; i++) {
        SkeletonSprite* skeleton = TextureGroupLoad_Skeleton(TextureGroup_ListAt(g->skeletonSprites, i));
        if (skeleton == nullptr)
            continue;
        int32_t pages = SkeletonSprite_GetAtlasPageCount(skeleton);
        // The bound on next keeps the writes inside the array whatever the page counts say on this
        // second pass.
        for (int32_t p = 0; p < pages && next < g->textureCount; p++)
            g->textures[next++] = SkeletonSprite_GetAtlasPageTexture(skeleton, p);
    }
    return true;
}

bool TextureGroup_Load(GameReader* r)
{
    uint32_t version, count;
    if (!GameReader_ChunkU32(r, 0, &version) || version > 1)
        return false;
    // The old table goes only after the version was accepted, so an unsupported chunk leaves it in
    // place.
    TextureGroup_FreeAll();
    if (!GameReader_ChunkU32(r, 4, &count))
        return false;
    // A count with the top bit set is negative here and, like 0, means no groups, which is a
    // success.
    if (int32_t(count) <= 0)
        return true;
    // Tested before the allocation below, whose size comes straight from this count.
    if (!GameReader_CountFits(r, count, 8, 4))
        return false;
    g_TextureGroups.groups =
        static_cast<TextureGroup*>(MemoryManager::Alloc(sizeof(TextureGroup) * count, __FILE__, __LINE__, true));
    for (uint32_t i = 0; i < count; i++) {
        uint32_t record;
        TextureGroup g = {};
        if (!GameReader_ChunkU32(r, 8 + 4 * int64_t(i), &record) || !TextureGroupLoad_ReadGroup(r, record, &g)) {
            MemoryManager::Free(g.textures);
            return false;
        }
        // The count grows only after a group was read in full, so a failure midway leaves the
        // finished groups and no partial one.
        g_TextureGroups.groups[g_TextureGroups.count++] = g;
    }
    // Pages made before the groups arrived: the lists are remapped now instead of by the texture reader.
    if (Texture_PageIdsKnown())
        TextureGroup_RemapTextures();
    return true;
}
