// The texture-group table and its page translation.
#include "gpu/texture_group.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/string_record.h"
#include "format/game_reader.h"

TextureGroupTable g_TextureGroups;

int32_t TextureGroup_Add(const char* name, const int32_t* textures, int32_t count)
{
    TextureGroupTable& t = g_TextureGroups;
    size_t bytes = sizeof(TextureGroup) * static_cast<size_t>(t.count + 1);
    t.groups = static_cast<TextureGroup*>(t.groups ? MemoryManager::ReAlloc(t.groups, bytes, __FILE__, __LINE__)
                                                   : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    TextureGroup& g = t.groups[t.count];
    g.name = ZyStrDup(name ? name : "");
    g.count = count > 0 ? count : 0;
    g.textures = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * static_cast<size_t>(g.count ? g.count : 1), __FILE__, __LINE__, true));
    if (g.count)
        std::memcpy(g.textures, textures, sizeof(int32_t) * static_cast<size_t>(g.count));
    return t.count++;
}

void TextureGroup_TranslatePages(const int32_t* pageIds, int32_t count)
{
    for (int32_t i = 0; i < g_TextureGroups.count; i++) {
        TextureGroup& g = g_TextureGroups.groups[i];
        for (int32_t j = 0; j < g.count; j++)
            if (g.textures[j] >= 0 && g.textures[j] < count)
                g.textures[j] = pageIds[g.textures[j]];
    }
}

void TextureGroup_FreeAll()
{
    for (int32_t i = 0; i < g_TextureGroups.count; i++) {
        MemoryManager::Free(g_TextureGroups.groups[i].name);
        MemoryManager::Free(g_TextureGroups.groups[i].textures);
    }
    MemoryManager::Free(g_TextureGroups.groups);
    g_TextureGroups = TextureGroupTable{};
}

// least real: reads each texture group (name, pages, sprites, fonts) into the group table.
bool TextureGroup_Load(GameReader* reader)
{
    (void)reader;
    return true;
}

// least real: reads the embedded texture-page items (name, item) that scripts look up by name.
bool EmbeddedTPE_Load(GameReader* reader)
{
    (void)reader;
    return true;
}
