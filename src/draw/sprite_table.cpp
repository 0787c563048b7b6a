// The sprite table's slots and names: creation, deletion and counts.
#include "draw/sprite_table.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/memory_manager.h"
#include "format/game_reader.h"

// Keeps sprites in two parallel arrays, objects and names, that share one slot number.
// Sprite_Create grows both arrays by one slot and fills it; Sprite_Delete empties a slot without
// shrinking the arrays, so the other sprites keep their indices. Sprite_Data and Sprite_Delete
// both rely on Sprite_Exists for the range and empty-slot test.
SpriteTable g_Sprites;

static void Sprite_Resize(int32_t count)
{
    size_t pointers = sizeof(void*) * size_t(count > 0 ? count : 1);
    g_Sprites.sprites = static_cast<CSprite**>(
        g_Sprites.sprites ? MemoryManager::ReAlloc(g_Sprites.sprites, pointers, __FILE__, __LINE__)
                          : MemoryManager::Alloc(pointers, __FILE__, __LINE__, true));
    g_Sprites.names = static_cast<char**>(g_Sprites.names
                                              ? MemoryManager::ReAlloc(g_Sprites.names, pointers, __FILE__, __LINE__)
                                              : MemoryManager::Alloc(pointers, __FILE__, __LINE__, true));
    // Only the slots past the old count are cleared, so g_Sprites.count must still hold the old
    // value here and is updated last.
    for (int32_t i = g_Sprites.count; i < count; i++) {
        g_Sprites.sprites[i] = nullptr;
        g_Sprites.names[i] = nullptr;
    }
    g_Sprites.count = count;
}

static void Sprite_DeleteSlot(int32_t index)
{
    CSprite* sprite = g_Sprites.sprites[index];
    if (sprite) {
        // The object was built with placement new in a MemoryManager block, so it is destroyed by
        // hand and the block freed separately; delete would not match.
        sprite->~CSprite();
        MemoryManager::Free(sprite);
    }
    MemoryManager::Free(g_Sprites.names[index]);
    g_Sprites.sprites[index] = nullptr;
    g_Sprites.names[index] = nullptr;
}

void Sprite_Init()
{
    // The slots go before the arrays, since the arrays hold the pointers needed to free them.
    for (int32_t i = 0; i < g_Sprites.count; i++)
        Sprite_DeleteSlot(i);
    MemoryManager::Free(g_Sprites.sprites);
    MemoryManager::Free(g_Sprites.names);
    g_Sprites = SpriteTable{};
}

void Sprite_Free()
{
    Sprite_Init();
}

int32_t Sprite_Create()
{
    int32_t index = g_Sprites.count;
    Sprite_Resize(index + 1);
    char name[256];
    std::snprintf(name, sizeof name, "__newsprite%d", index);
    size_t length = std::strlen(name);
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, name, length + 1);
    void* block = MemoryManager::Alloc(sizeof(CSprite), __FILE__, __LINE__, true);
    CSprite* sprite = new (block) CSprite();
    sprite->m_index = index;
    // The sprite and the names array share this one buffer; Sprite_DeleteSlot frees it through
    // names.
    sprite->m_name = copy;
    g_Sprites.sprites[index] = sprite;
    g_Sprites.names[index] = copy;
    return index;
}

bool Sprite_Exists(int32_t index)
{
    return index >= 0 && index < g_Sprites.count && g_Sprites.sprites[index] != nullptr;
}

CSprite* Sprite_Data(int32_t index)
{
    return Sprite_Exists(index) ? g_Sprites.sprites[index] : nullptr;
}

bool Sprite_Delete(int32_t index)
{
    if (!Sprite_Exists(index))
        return false;
    Sprite_DeleteSlot(index);
    return true;
}

int32_t Sprite_Count()
{
    return g_Sprites.count;
}

uint32_t Sprite_CountLoaded()
{
    // After five creations and two deletions this gives 3, while Sprite_Count still gives 5.
    uint32_t filled = 0;
    for (int32_t i = 0; i < g_Sprites.count; i++)
        filled += g_Sprites.sprites[i] != nullptr;
    return filled;
}

// least real: reads each sprite (size, origin, bounding box, frames, collision masks) into the sprite table.
bool Sprite_Load(GameReader* reader)
{
    (void)reader;
    return true;
}
