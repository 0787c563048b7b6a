// Live-block set of the checked routing, where every block is its own system allocation.
#include "core/checked_blocks.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/memory_manager.h"

// Keeps a hash table of live block addresses, each with a kind and a target pointer, so that a
// pointer can be checked before it is freed. For pool elements the target is the owning pool:
// CheckedBlocks_AllocElement records it, and CheckedBlocks_ReleaseElement frees a block only when
// it matches. These two hold the memory manager's lock around the table; the plain add, find and
// remove take no lock themselves.
struct CheckedSlot {
    const void* address;    // null: empty
    const void* target;
    uint8_t kind;
};

// Open addressing with linear probing; removal shifts later entries back, so no tombstones.
static CheckedSlot* g_checkedSlots;
// Zero or a power of two, so a mask can wrap the probe index.
static size_t g_checkedCapacity;
// At most half the capacity, so a probe always meets an empty slot and ends.
static size_t g_checkedCount;

static size_t CheckedBlocks_Home(const void* address, size_t capacity)
{
    // Heap blocks are usually 16-byte aligned, so the low four bits would tell little apart.
    uint64_t h = reinterpret_cast<uintptr_t>(address) >> 4;
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 20) & (capacity - 1);
}

static void CheckedBlocks_Grow()
{
    size_t capacity = g_checkedCapacity ? g_checkedCapacity * 2 : 1024;
    CheckedSlot* slots = static_cast<CheckedSlot*>(std::calloc(capacity, sizeof(CheckedSlot)));
    // Thrown before anything changes, so the old table stays usable.
    if (slots == nullptr)
        throw std::bad_alloc();
    for (size_t i = 0; i < g_checkedCapacity; i++) {
        if (g_checkedSlots[i].address == nullptr)
            continue;
        size_t at = CheckedBlocks_Home(g_checkedSlots[i].address, capacity);
        // Addresses in the old table are distinct, so looking for an empty slot is enough.
        while (slots[at].address != nullptr)
            at = (at + 1) & (capacity - 1);
        slots[at] = g_checkedSlots[i];
    }
    std::free(g_checkedSlots);
    g_checkedSlots = slots;
    g_checkedCapacity = capacity;
}

void CheckedBlocks_Add(const void* address, uint8_t kind, const void* target)
{
    // With 1024 slots, the 513th entry doubles the table first.
    if ((g_checkedCount + 1) * 2 > g_checkedCapacity)
        CheckedBlocks_Grow();
    size_t at = CheckedBlocks_Home(address, g_checkedCapacity);
    while (g_checkedSlots[at].address != nullptr && g_checkedSlots[at].address != address)
        at = (at + 1) & (g_checkedCapacity - 1);
    // An address already present keeps its slot and gets the new kind and target.
    if (g_checkedSlots[at].address == nullptr)
        g_checkedCount++;
    g_checkedSlots[at] = CheckedSlot{address, target, kind};
}

static size_t CheckedBlocks_Slot(const void* address)
{
    // Null marks an empty slot and so cannot be looked up.
    if (g_checkedCapacity == 0 || address == nullptr)
        return SIZE_MAX;
    size_t at = CheckedBlocks_Home(address, g_checkedCapacity);
    while (g_checkedSlots[at].address != nullptr) {
        if (g_checkedSlots[at].address == address)
            return at;
        at = (at + 1) & (g_checkedCapacity - 1);
    }
    return SIZE_MAX;
}

uint8_t CheckedBlocks_Find(const void* address, const void** target)
{
    size_t at = CheckedBlocks_Slot(address);
    if (at == SIZE_MAX)
        return 0;
    // On a miss the caller's target stays untouched.
    if (target != nullptr)
        *target = g_checkedSlots[at].target;
    return g_checkedSlots[at].kind;
}

void CheckedBlocks_Remove(const void* address)
{
    size_t at = CheckedBlocks_Slot(address);
    if (at == SIZE_MAX)
        return;
    size_t mask = g_checkedCapacity - 1;
    size_t hole = at;
    for (size_t next = (hole + 1) & mask; g_checkedSlots[next].address != nullptr; next = (next + 1) & mask) {
        // With the hole at 5 and an entry at 7, home 5 gives distances 2 and 2 and the entry
        // moves. Home 6 gives 1 against 2 and it stays, as its probe starts after the hole.
        size_t home = CheckedBlocks_Home(g_checkedSlots[next].address, g_checkedCapacity);
        // Move the entry back when its home does not lie cyclically in (hole, next].
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            g_checkedSlots[hole] = g_checkedSlots[next];
            hole = next;
        }
    }
    g_checkedSlots[hole] = CheckedSlot{nullptr, nullptr, 0};
    g_checkedCount--;
}

void* CheckedBlocks_AllocElement(const void* owner, size_t size, bool zero)
{
    void* e = std::malloc(size);
    if (e == nullptr)
        throw std::bad_alloc();
    if (zero)
        std::memset(e, 0, size);
    MemoryManager::Lock();
    CheckedBlocks_Add(e, CHECKED_ELEMENT, owner);
    MemoryManager::Unlock();
    return e;
}

bool CheckedBlocks_ReleaseElement(const void* owner, void* element)
{
    const void* target = nullptr;
    MemoryManager::Lock();
    bool mine = CheckedBlocks_Find(element, &target) == CHECKED_ELEMENT && target == owner;
    // Removed before the block is freed; otherwise another thread could receive the same address
    // and lose its new entry here.
    if (mine)
        CheckedBlocks_Remove(element);
    MemoryManager::Unlock();
    if (mine)
        std::free(element);
    return mine;
}
