// The achievement cache list, its file and its sender.
#include "net/achievement_cache.h"
#include "net/net_setup.h"

#include <cstring>
#include <new>
#include <string>

#include "core/memory_manager.h"
#include "core/thread.h"
#include "os/load_save.h"
#include "platform/platform_hooks.h"

namespace {

// Keeps posts in a doubly linked list, mirrors the list to a per-player file and feeds it to the
// platform one entry at a time. Add appends at the tail and saves; Tick takes the head, marks it
// as sending and waits for SetState to report the outcome, then removes the entry or moves it to
// the tail. An entry stays linked and in the file until it is reported sent, so a restart in
// between sends it again. Add and Tick hold the mutex while they change the list; the list helpers
// and Save take no lock themselves. Init has to clear before it loads, because Load leaves a list
// with entries alone.
struct CacheEntry {
    CacheEntry* next;
    CacheEntry* previous;
    int32_t kind;
    uint32_t value;
    char name[1];  // the name's bytes and its NUL, in the same block
};

struct AchievementCache {
    CacheEntry* head;
    CacheEntry* tail;
    int32_t count;
    // Set by each append and unlink, cleared by Save; Load uses it to see whether it took in
    // anything.
    bool dirty;
    bool available;
    int32_t state;
    // Points at an entry that is still linked in the list, so it must be cleared whenever that
    // entry is freed.
    CacheEntry* sending;
    // Steps left in the waiting state.
    int32_t countdown;
};

AchievementCache s_cache;
Mutex* s_mutex;

// Built on first use in static storage, so no destructor runs at exit. The test for null takes no
// lock, which is why Init calls this early.
Mutex* Cache_Mutex()
{
    if (!s_mutex) {
        alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
        s_mutex = new (storage) Mutex("comsachievementcache");
    }
    return s_mutex;
}

// "player" + "achievementcache.dat", or empty without a player name.
std::string Cache_FileName()
{
    const char* player = Platform_GetPlayerName();
    if (!player || !*player)
        return std::string();
    return std::string(player) + "achievementcache.dat";
}

CacheEntry* Cache_NewEntry(int32_t kind, const char* name, size_t length, uint32_t value)
{
    // The struct already holds one byte of name, which pays for the NUL: "abc" asks for 3 bytes
    // beyond sizeof and fills 4 from name on.
    auto* entry = static_cast<CacheEntry*>(
        MemoryManager::Alloc(sizeof(CacheEntry) + length, __FILE__, __LINE__, true));
    entry->kind = kind;
    entry->value = value;
    std::memcpy(entry->name, name, length);
    entry->name[length] = '\0';
    return entry;
}

void AchievementCache_Append(CacheEntry* entry)
{
    entry->next = nullptr;
    entry->previous = s_cache.tail;
    if (s_cache.tail)
        s_cache.tail->next = entry;
    else
        s_cache.head = entry;
    s_cache.tail = entry;
    s_cache.count++;
    s_cache.dirty = true;
}

// Only takes the entry out of the list; the caller still owns it and may append it again, as Tick
// does after a failure.
void AchievementCache_Unlink(CacheEntry* entry)
{
    if (entry->previous)
        entry->previous->next = entry->next;
    else
        s_cache.head = entry->next;
    if (entry->next)
        entry->next->previous = entry->previous;
    else
        s_cache.tail = entry->previous;
    entry->next = entry->previous = nullptr;
    s_cache.count--;
    s_cache.dirty = true;
}

// Saves right after freeing, so a sent entry doesn't come back from the file at the next start.
void AchievementCache_Remove(CacheEntry* entry)
{
    AchievementCache_Unlink(entry);
    MemoryManager::Free(entry);
    AchievementCache_Save();
}

// Lowest byte first on any host, matching the reader: 0x01020304 is written as 04 03 02 01.
void Cache_PutU32(uint8_t* out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out[i] = uint8_t(v >> (8 * i));
}

// The little-endian word at *at; *at moves past it. The caller has checked that 4 bytes are there.
uint32_t AchievementCache_ReadU32(const uint8_t* data, int64_t* at)
{
    const uint8_t* in = data + *at;
    *at += 4;
    // Each byte is widened to unsigned before the shift; a byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

// The zero-terminated text at *at, its length in *length; *at moves past its zero byte. Null, with *at
// unchanged, when no zero byte comes before size.
const char* AchievementCache_ReadString(const uint8_t* data, int64_t size, int64_t* at, size_t* length)
{
    // Also keeps the unsigned length passed to memchr from wrapping when the position is past the
    // end.
    if (*at >= size)
        return nullptr;
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data + *at, 0, size_t(size - *at)));
    if (!nul)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(data + *at);
    *length = size_t(nul - (data + *at));
    *at += int64_t(*length) + 1;
    return text;
}

// Copies the bits instead of converting the number: 0x3F800000 becomes 1.0.
float Cache_Float(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

void AchievementCache_Clear()
{
    while (s_cache.head) {
        CacheEntry* entry = s_cache.head;
        s_cache.head = entry->next;
        MemoryManager::Free(entry);
    }
    // Resets the tail, count, state, sending pointer and availability too, so nothing still refers
    // to the freed entries. The file isn't touched.
    s_cache = AchievementCache{};
}

void AchievementCache_Init()
{
    Cache_Mutex();
    AchievementCache_Clear();
    AchievementCache_Load();
}

void Platform_InitAchievements()
{
    AchievementCache_SetAvailable(false);
}

void AchievementCache_Load()
{
    if (s_cache.count > 0)
        return;
    std::string name = Cache_FileName();
    if (name.empty())
        return;
    int64_t size = 0;
    uint8_t* data = LoadSave_ReadSaveFile(name.c_str(), &size);
    if (!data)
        return;
    // Records are {kind, name, NUL, value}; one cut short ends the walk.
    int64_t at = 0;
    // A record needs its 4 kind bytes and at least one more for the name's NUL, hence the strict
    // comparison.
    while (at + 4 < size) {
        int32_t kind = int32_t(AchievementCache_ReadU32(data, &at));
        size_t length = 0;
        const char* name = AchievementCache_ReadString(data, size, &at, &length);
        if (!name || at + 4 > size)
            break;
        uint32_t value = AchievementCache_ReadU32(data, &at);
        // Records over the limit are still parsed, which moves the walk on, but not kept.
        if (s_cache.count <= ACHIEVEMENT_CACHE_MAX_PENDING)
            AchievementCache_Append(Cache_NewEntry(kind, name, length, value));
    }
    MemoryManager::Free(data);
    if (s_cache.dirty)
        AchievementCache_Save();
}

bool AchievementCache_Add(int32_t kind, const char* name, uint32_t value)
{
    Cache_Mutex()->Lock();
    // With 2048 entries pending one more is still taken, making 2049; the next is refused.
    bool added = s_cache.count <= ACHIEVEMENT_CACHE_MAX_PENDING;
    if (added) {
        AchievementCache_Append(Cache_NewEntry(kind, name ? name : "", name ? std::strlen(name) : 0, value));
        AchievementCache_Save();
    }
    Cache_Mutex()->Unlock();
    return added;
}

void AchievementCache_Save()
{
    std::string name = Cache_FileName();
    if (!name.empty()) {
        int64_t size = 0;
        // Each record takes the name plus 9 bytes: 4 for the kind, 1 for the NUL, 4 for the value.
        // "abc" takes 12. The fill loop below must advance by the same amount.
        for (CacheEntry* e = s_cache.head; e; e = e->next)
            size += int64_t(std::strlen(e->name)) + 9;
        auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size > 0 ? size : 1), __FILE__, __LINE__, false));
        int64_t at = 0;
        for (CacheEntry* e = s_cache.head; e; e = e->next) {
            size_t length = std::strlen(e->name);
            Cache_PutU32(bytes + at, uint32_t(e->kind));
            std::memcpy(bytes + at + 4, e->name, length + 1);
            Cache_PutU32(bytes + at + 5 + length, e->value);
            at += int64_t(length) + 9;
        }
        // An empty list empties a file that is there; it makes none.
        if (size > 0 || LoadSave_SaveFileExists(name.c_str()))
            LoadSave_WriteSaveFile(name.c_str(), bytes, size);
        MemoryManager::Free(bytes);
    }
    s_cache.dirty = false;
}

void AchievementCache_SetAvailable(bool available)
{
    s_cache.available = available;
}

bool AchievementCache_IsAvailable()
{
    return s_cache.available;
}

void AchievementCache_SetState(int32_t state)
{
    s_cache.state = state;
}

int32_t AchievementCache_GetState()
{
    return s_cache.state;
}

int32_t AchievementCache_PendingCount()
{
    return s_cache.count;
}

// The name handed out points into the entry, so it lasts only until that entry is freed. On false
// the outputs are left unwritten; a negative k skips the walk and is refused afterwards.
bool AchievementCache_Entry(int32_t k, const char** name, int32_t* kind, uint32_t* value)
{
    CacheEntry* e = s_cache.head;
    for (; e && k > 0; k--)
        e = e->next;
    if (!e || k < 0)
        return false;
    *name = e->name;
    *kind = e->kind;
    *value = e->value;
    return true;
}

void AchievementCache_Tick()
{
    // The waiting countdown stands still during these steps too.
    if (!s_cache.available || s_cache.count == 0)
        return;
    Cache_Mutex()->Lock();
    switch (s_cache.state) {
    case ACHIEVEMENT_CACHE_IDLE:
        if (CacheEntry* entry = s_cache.head) {
            s_cache.sending = entry;
            // Set before the platform call, so an answer given from inside that call isn't
            // overwritten.
            s_cache.state = ACHIEVEMENT_CACHE_SENDING;
            if (entry->kind == 2 || entry->kind == 3) {
                Platform_SendAchievement(entry->kind, entry->name, Cache_Float(entry->value));
            } else if (entry->kind == ACHIEVEMENT_CACHE_SCORE) {
                Platform_SendHighScore(1, entry->name, int32_t(entry->value));
            } else {
                // An entry of another kind can't be sent; it is dropped for good, and the sender
                // pauses as after a failure.
                s_cache.sending = nullptr;
                AchievementCache_Remove(entry);
                s_cache.countdown = ACHIEVEMENT_CACHE_RETRY_STEPS;
                s_cache.state = ACHIEVEMENT_CACHE_WAITING;
            }
        }
        break;
    case ACHIEVEMENT_CACHE_SENT:
        if (s_cache.sending)
            AchievementCache_Remove(s_cache.sending);
        s_cache.sending = nullptr;
        // The next entry goes out on the following step, not in this one.
        s_cache.state = ACHIEVEMENT_CACHE_IDLE;
        break;
    case ACHIEVEMENT_CACHE_FAILED:
        s_cache.countdown = ACHIEVEMENT_CACHE_RETRY_STEPS;
        s_cache.state = ACHIEVEMENT_CACHE_WAITING;
        if (CacheEntry* entry = s_cache.sending) {
            // Moved behind the others so one failing entry can't block them: A, B, C becomes B, C,
            // A, and the save keeps that order.
            AchievementCache_Unlink(entry);
            AchievementCache_Append(entry);
            AchievementCache_Save();
        }
        s_cache.sending = nullptr;
        break;
    case ACHIEVEMENT_CACHE_WAITING:
        // After a failure sets 600, the 600th waiting step reaches 0 and turns idle, and the step
        // after it sends.
        if (s_cache.countdown > 0)
            s_cache.countdown--;
        if (s_cache.countdown == 0)
            s_cache.state = ACHIEVEMENT_CACHE_IDLE;
        break;
    default:  // sending: the service answers through AchievementCache_SetState
        break;
    }
    Cache_Mutex()->Unlock();
}
