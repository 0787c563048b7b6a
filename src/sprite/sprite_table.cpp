// The sprite table's slots and names, and the name map.
#include "sprite/sprite_table.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/hash_map.h"
#include "core/memory_manager.h"

// Keeps sprites and their names in two parallel arrays under one index, with a map from name to
// index beside them. Sprite_Create grows the arrays by one and hands the slot to Sprite_Store,
// which copies the name and enters it in the map. The map shares those copies, so a name must
// leave the map before its text is freed. Sprite_FillSlot and Sprite_EnterName split that work in
// two for slots that already exist.
SpriteTable g_Sprites;
// Name → index; the keys are the table's name texts.
static CHashMap_StrInt* s_SpriteNames;

static CHashMap_StrInt* Sprite_Names()
{
    // Made on first use in a block from MemoryManager, hence the placement new.
    if (!s_SpriteNames)
        s_SpriteNames = new (MemoryManager::Alloc(sizeof(CHashMap_StrInt), __FILE__, __LINE__, true))
            CHashMap_StrInt(128);
    return s_SpriteNames;
}

void Sprite_Resize(int32_t count)
{
    // A count of 0 or less still asks for room for one pointer.
    size_t pointers = sizeof(void*) * size_t(count > 0 ? count : 1);
    g_Sprites.sprites = static_cast<CSprite**>(
        g_Sprites.sprites ? MemoryManager::ReAlloc(g_Sprites.sprites, pointers, __FILE__, __LINE__)
                          : MemoryManager::Alloc(pointers, __FILE__, __LINE__, true));
    g_Sprites.names = static_cast<char**>(g_Sprites.names
                                              ? MemoryManager::ReAlloc(g_Sprites.names, pointers, __FILE__, __LINE__)
                                              : MemoryManager::Alloc(pointers, __FILE__, __LINE__, true));
    // Growing from 3 to 5 clears slots 3 and 4, so the old count must stay until this loop is
    // done. Shrinking frees no sprite or name; the slots cut off must be emptied first.
    for (int32_t i = g_Sprites.count; i < count; i++) {
        g_Sprites.sprites[i] = nullptr;
        g_Sprites.names[i] = nullptr;
    }
    g_Sprites.count = count;
}

static char* Sprite_CopyName(const char* name)
{
    size_t length = std::strlen(name);
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, name, length + 1);
    return copy;
}

void Sprite_Store(int32_t index, CSprite* sprite, const char* name)
{
    char* copy = Sprite_CopyName(name);
    g_Sprites.sprites[index] = sprite;
    g_Sprites.names[index] = copy;
    sprite->m_index = index;
    sprite->m_name = copy;
    if (copy[0])
        Sprite_Names()->Insert(copy, index);
}

CSprite* Sprite_TakeSlot(int32_t index)
{
    char* name = g_Sprites.names[index];
    if (name && s_SpriteNames) {
        CHashMap_StrInt::Element* e = s_SpriteNames->Find(name);
        // The same name may be entered for another slot, so the entry goes only when it points
        // here. Find and Delete read the text, so both come before its release.
        if (e && e->value == index)
            s_SpriteNames->Delete(name);
    }
    CSprite* sprite = g_Sprites.sprites[index];
    MemoryManager::Free(name);
    g_Sprites.sprites[index] = nullptr;
    g_Sprites.names[index] = nullptr;
    return sprite;
}

void Sprite_ForgetNames()
{
    if (s_SpriteNames)
        s_SpriteNames->Clear();
    for (int32_t i = 0; i < g_Sprites.count; i++) {
        MemoryManager::Free(g_Sprites.names[i]);
        g_Sprites.names[i] = nullptr;
    }
}

void Sprite_EmptyTable()
{
    MemoryManager::Free(g_Sprites.sprites);
    MemoryManager::Free(g_Sprites.names);
    g_Sprites = SpriteTable{};
    if (s_SpriteNames)
        s_SpriteNames->Clear();
}

int32_t Sprite_Create()
{
    // The old count is the new slot's index: an empty table gives 0 and "__newsprite0".
    int32_t index = g_Sprites.count;
    Sprite_Resize(index + 1);
    char name[64];
    std::snprintf(name, sizeof name, "__newsprite%d", index);
    Sprite_Store(index, new CSprite(), name);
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

const char* Sprite_GetName(int32_t index)
{
    return Sprite_Exists(index) && g_Sprites.names[index] ? g_Sprites.names[index] : "<undefined>";
}

int32_t Sprite_Find(const char* name)
{
    // Until a first name is entered there is no map, and a lookup does not make one.
    if (!name || !s_SpriteNames)
        return -1;
    const CHashMap_StrInt::Element* e = s_SpriteNames->Find(name);
    return e ? e->value : -1;
}

CSprite* Sprite_FillSlot(int32_t index)
{
    if (index < 0 || index >= g_Sprites.count)
        return nullptr;
    // A filled slot comes back as it is. For a new sprite, m_index, m_name and the map entry are
    // left to Sprite_EnterName.
    if (!g_Sprites.sprites[index]) {
        g_Sprites.sprites[index] = new CSprite();
        if (!g_Sprites.names[index]) {
            char name[64];
            std::snprintf(name, sizeof name, "__newsprite%d", index);
            g_Sprites.names[index] = Sprite_CopyName(name);
        }
    }
    return g_Sprites.sprites[index];
}

void Sprite_EnterName(int32_t index)
{
    if (!Sprite_Exists(index))
        return;
    CSprite* sprite = g_Sprites.sprites[index];
    sprite->m_index = index;
    sprite->m_name = g_Sprites.names[index];
    if (sprite->m_name && sprite->m_name[0])
        Sprite_Names()->Insert(g_Sprites.names[index], index);
}

int32_t Sprite_Count()
{
    return g_Sprites.count;
}

uint32_t Sprite_CountLoaded()
{
    uint32_t filled = 0;
    for (int32_t i = 0; i < g_Sprites.count; i++)
        filled += g_Sprites.sprites[i] != nullptr;
    return filled;
}
