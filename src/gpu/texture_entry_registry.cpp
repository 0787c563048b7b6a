// Known texture-page entries: a sorted table of addresses, so a script number is never taken for one.
#include "gpu/texture_page.h"

#include <cstring>

#include "core/memory_manager.h"
#include "format/game_reader.h"
#include "gpu/batch.h"

// Decides whether a number from a script names a texture, by looking its value up before it is
// ever used as a pointer. Two sorted address tables hold the entries found in the game data and
// those registered at run time, and lookups search both by bisection. TextureArg_Resolve tries
// page ids first, then these tables, and TextureArg_GLTexture builds on its answer. The tables
// store bare addresses, so an entry has to be removed before its memory goes away.
constexpr int64_t TPAG_ITEM_SIZE = 22;

// Addresses are unique as well as ascending; Entries_Insert keeps both, and the binary search
// depends on the order.
struct EntryTable {
    uintptr_t* addresses; // ascending
    int32_t count;
    int32_t capacity;
};

static EntryTable s_GameEntries; // the TPAG items of the loaded game data
// Kept apart from the game's items so that forgetting the game data leaves these known.
static EntryTable s_MadeEntries;

// The position of the first address not below a.
static int32_t Entries_Position(const EntryTable& t, uintptr_t a)
{
    int32_t low = 0, high = t.count;
    while (low < high) {
        int32_t mid = (low + high) / 2;
        if (t.addresses[mid] < a)
            low = mid + 1;
        else
            high = mid;
    }
    // Equals count when every address is smaller, so callers must test the bound before reading
    // the slot.
    return low;
}

static bool Entries_Has(const EntryTable& t, uintptr_t a)
{
    int32_t at = Entries_Position(t, a);
    return at < t.count && t.addresses[at] == a;
}

static void Entries_Free(EntryTable* t)
{
    MemoryManager::Free(t->addresses);
    *t = EntryTable{};
}

static void Entries_Insert(EntryTable& s_Entries, uintptr_t a)
{
    int32_t at = Entries_Position(s_Entries, a);
    if (at < s_Entries.count && s_Entries.addresses[at] == a)
        return;
    if (s_Entries.count == s_Entries.capacity) {
        int32_t capacity = s_Entries.capacity ? s_Entries.capacity * 2 : 64;
        s_Entries.addresses = static_cast<uintptr_t*>(s_Entries.addresses
                ? MemoryManager::ReAlloc(s_Entries.addresses, sizeof(uintptr_t) * size_t(capacity), __FILE__, __LINE__)
                : MemoryManager::Alloc(sizeof(uintptr_t) * size_t(capacity), __FILE__, __LINE__, false));
        s_Entries.capacity = capacity;
    }
    // Opens a gap at the sorted position; the ranges overlap, which memmove allows. At the end of
    // the table it moves nothing.
    std::memmove(&s_Entries.addresses[at + 1], &s_Entries.addresses[at],
        sizeof(uintptr_t) * size_t(s_Entries.count - at));
    s_Entries.addresses[at] = a;
    s_Entries.count++;
}

// Reads quietly: the texture loader reports a damaged item list itself, once.
static bool Entries_U32(const GameReader* r, int64_t at, uint32_t* out)
{
    // The sum is done in 64 bits, so a large offset cannot wrap around and pass the check.
    if (at < 0 || at + 4 > r->size)
        return false;
    std::memcpy(out, r->file + at, 4);
    return true;
}

void TextureEntries_SetGameData(const GameReader* r)
{
    Entries_Free(&s_GameEntries);
    uint32_t count;
    // The old table is already gone, so a bad header leaves it empty. The count is held against
    // the chunk: a length of 44 has room for at most 10 offsets after the count.
    if (r->file == nullptr || r->length < 4 || !Entries_U32(r, r->chunk, &count) || int64_t(count) > (r->length - 4) / 4)
        return;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t item;
        if (!Entries_U32(r, r->chunk + 4 + 4 * int64_t(i), &item))
            return;
        // Skips an absent item or one whose 22 bytes would run past the file, without ending the
        // list.
        if (item != 0 && int64_t(item) + TPAG_ITEM_SIZE <= r->size)
            Entries_Insert(s_GameEntries, reinterpret_cast<uintptr_t>(r->file + item));
    }
}

void TextureEntries_ForgetGameData()
{
    Entries_Free(&s_GameEntries);
}

void TextureEntry_Register(const TexturePageEntry* entry)
{
    if (entry != nullptr)
        Entries_Insert(s_MadeEntries, reinterpret_cast<uintptr_t>(entry));
}

void TextureEntry_Unregister(const TexturePageEntry* entry)
{
    EntryTable& t = s_MadeEntries;
    uintptr_t a = reinterpret_cast<uintptr_t>(entry);
    int32_t at = Entries_Position(t, a);
    // An address that was never registered, null included, changes nothing.
    if (at >= t.count || t.addresses[at] != a)
        return;
    std::memmove(&t.addresses[at], &t.addresses[at + 1], sizeof(uintptr_t) * size_t(t.count - at - 1));
    t.count--;
}

bool TextureEntry_IsKnown(const void* address)
{
    // Only compares the address and never reads through it, so any number may be passed.
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    return a != 0 && (Entries_Has(s_GameEntries, a) || Entries_Has(s_MadeEntries, a));
}

void TextureEntries_Clear()
{
    Entries_Free(&s_GameEntries);
    Entries_Free(&s_MadeEntries);
}

TextureArg TextureArg_Resolve(int64_t value)
{
    // Page ids win over addresses, and the range test comes before the cast so that a large value
    // is not cut down to a valid id.
    if (value >= 0 && value <= INT32_MAX && Texture_Exists(int32_t(value)))
        return TextureArg{TEXARG_PAGE, int32_t(value)};
    const void* address = reinterpret_cast<const void*>(uintptr_t(value));
    if (value == -1 || !TextureEntry_IsKnown(address))
        return TextureArg{TEXARG_NONE, -1};
    // Reading the entry is allowed only because the lookup above has found its address.
    int32_t page = static_cast<const TexturePageEntry*>(address)->texturePage;
    return TextureArg{TEXARG_ENTRY, Texture_Exists(page) ? page : -1};
}

GLTexture* TextureArg_GLTexture(int64_t value)
{
    TextureArg t = TextureArg_Resolve(value);
    return t.page >= 0 ? Texture_GetGLTexture(t.page) : nullptr;
}
