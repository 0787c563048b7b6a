// The texture-group and embedded-entry tables, searched in chunk order; the embedded entries are read from
// their chunk here, the groups in draw/, beside the sprites they list.
#include "gpu/texture_page.h"

#include <cstring>

#include "core/memory_manager.h"
#include "format/game_reader.h"

// Keeps two tables, the texture groups and the named embedded entries, and searches both from the
// front, so the first match wins. Group texture lists start as page indices of the game file;
// TextureGroup_RemapTextures has to turn them into page ids before TextureGroup_FindByTexture can
// match them. The pointers returned by the searches point into the tables and end with the
// matching FreeAll.
TextureGroupTable g_TextureGroups;
EmbeddedTPETable g_EmbeddedTPEs;

int32_t TextureGroup_ListAt(const uint8_t* list, int32_t i)
{
    int32_t v;
    // Copied bytewise, as the list may be unaligned; the caller keeps i within the list.
    std::memcpy(&v, list + 4 * int64_t(i), 4);
    return v;
}

void TextureGroup_RemapTextures()
{
    int32_t pages = 0;
    const int32_t* ids = Texture_PageIds(&pages);
    for (int32_t i = 0; i < g_TextureGroups.count; i++) {
        TextureGroup& g = g_TextureGroups.groups[i];
        // Rewrites the list in place, so it must run once only: with ids 1, 2, 3 an index 0
        // becomes 1, and a second pass would make it 2. Values outside the page table stay as they
        // are.
        for (int32_t j = 0; j < g.chunkTextureCount; j++)
            if (g.textures[j] >= 0 && g.textures[j] < pages)
                g.textures[j] = ids[g.textures[j]];
    }
}

TextureGroup* TextureGroup_FindByName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (int32_t i = 0; i < g_TextureGroups.count; i++) {
        TextureGroup& g = g_TextureGroups.groups[i];
        if (g.name != nullptr && std::strcmp(g.name, name) == 0)
            return &g;
    }
    return nullptr;
}

TextureGroup* TextureGroup_FindByTexture(int32_t pageId)
{
    for (int32_t i = 0; i < g_TextureGroups.count; i++) {
        TextureGroup& g = g_TextureGroups.groups[i];
        for (int32_t j = 0; j < g.textureCount; j++)
            if (g.textures[j] == pageId)
                return &g;
    }
    return nullptr;
}

void TextureGroup_FreeAll()
{
    // The lists go before the array that holds their pointers.
    for (int32_t i = 0; i < g_TextureGroups.count; i++)
        MemoryManager::Free(g_TextureGroups.groups[i].textures);
    MemoryManager::Free(g_TextureGroups.groups);
    g_TextureGroups = TextureGroupTable{};
}

bool EmbeddedTPE_Load(GameReader* r)
{
    uint32_t version, count;
    if (!GameReader_ChunkU32(r, 0, &version) || version != 1)
        return false;
    // Only after the version is accepted, so another version leaves the loaded table untouched.
    EmbeddedTPE_FreeAll();
    if (!GameReader_ChunkU32(r, 4, &count) || !GameReader_CountFits(r, count, 8, 8))
        return false;
    if (count == 0)
        return true;
    g_EmbeddedTPEs.records =
        static_cast<EmbeddedTPE*>(MemoryManager::Alloc(sizeof(EmbeddedTPE) * count, __FILE__, __LINE__, true));
    for (uint32_t i = 0; i < count; i++) {
        uint32_t name, entry;
        EmbeddedTPE e = {};
        // Records of 8 bytes follow the version and count: record 2 has its name at 24 and its
        // entry at 28. An entry offset of 0 is valid and gives a null entry.
        if (!GameReader_ChunkU32(r, 8 + 8 * int64_t(i), &name) || !GameReader_ChunkU32(r, 12 + 8 * int64_t(i), &entry)
            || !GameReader_Text(r, name, &e.name) || (entry != 0 && !GameReader_Check(r, entry, 22)))
            return false;
        e.entry = entry ? reinterpret_cast<TexturePageEntry*>(r->file + entry) : nullptr;
        // The count grows only after a record is complete, so a failure midway leaves the earlier
        // ones usable.
        g_EmbeddedTPEs.records[g_EmbeddedTPEs.count++] = e;
    }
    return true;
}

EmbeddedTPE* EmbeddedTPE_Find(const char* name, bool substring)
{
    if (name == nullptr)
        return nullptr;
    for (int32_t i = 0; i < g_EmbeddedTPEs.count; i++) {
        EmbeddedTPE& e = g_EmbeddedTPEs.records[i];
        if (e.name != nullptr && (substring ? std::strstr(e.name, name) != nullptr : std::strcmp(e.name, name) == 0))
            return &e;
    }
    return nullptr;
}

void EmbeddedTPE_FreeAll()
{
    // Frees the records only; the entries they point to lie in the game data.
    MemoryManager::Free(g_EmbeddedTPEs.records);
    g_EmbeddedTPEs = EmbeddedTPETable{};
}
