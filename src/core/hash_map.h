// CHashMap: the Robin Hood open-addressing map over a power-of-two array, and its key instances.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/memory_manager.h"

struct RValue;

inline uint32_t CHashMap_IntHash(int32_t key)
{
    return (static_cast<uint32_t>(key) * 0x9E3779B1u + 1u) & 0x7FFFFFFFu;
}

inline uint32_t CHashMap_IntHash2(int32_t key)
{
    return CHashMap_IntHash(key);
}

// 64-bit keys (object event maps): the high word of the key times the golden-ratio constant, plus 1.
inline uint32_t CHashMap_Int64Hash(int64_t key)
{
    uint64_t scaled = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C55ull;
    return (static_cast<uint32_t>(scaled >> 32) + 1u) & 0x7FFFFFFFu;
}

inline uint32_t CHashMap_PointerHash(const void* address)
{
    uint32_t scaled = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) >> 6);
    return (scaled * 7u + 1u) & 0x7FFFFFFFu;
}

uint32_t MurmurHash3_x86_32(const void* data, int length, uint32_t seed);
// MurmurHash3 (x86, 32-bit, seed 0) of the text without its NUL, bit 31 cleared.
uint32_t CHashMap_StringHash(const char* text);
bool CHashMap_StringEquals(const char* a, const char* b);

// An instance brings Hash (any 32 bits; the map clears bit 31) and Equals for its key type.
// Entries are {value, key, hash}; a hash of 0 marks an empty entry, so a computed 0 is stored as
// CHASHMAP_ZERO_HASH, which still has home position 0 at every capacity below 2^30.
constexpr uint32_t CHASHMAP_ZERO_HASH = 0x40000000u;

template <typename K, typename V, typename Traits>
class CHashMap {
public:
    struct Element {
        V value;
        K key;
        uint32_t hash;
    };

    int32_t m_capacity;
    int32_t m_count;
    int32_t m_mask;
    int32_t m_threshold;
    Element* m_entries;

    explicit CHashMap(int32_t capacity) : m_capacity(0), m_count(0), m_mask(0), m_threshold(0), m_entries(nullptr)
    {
        Allocate(capacity);
    }
    ~CHashMap() { MemoryManager::Free(m_entries); }
    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;

    static uint32_t StoredHash(K key)
    {
        uint32_t h = Traits::Hash(key) & 0x7FFFFFFFu;
        return h ? h : CHASHMAP_ZERO_HASH;
    }

    int32_t Distance(int32_t position, uint32_t hash) const
    {
        return (position + m_capacity - static_cast<int32_t>(hash & static_cast<uint32_t>(m_mask))) & m_mask;
    }

    Element* Find(K key) const
    {
        uint32_t h = StoredHash(key);
        int32_t p = static_cast<int32_t>(h & static_cast<uint32_t>(m_mask));
        for (int32_t d = 0;; d++) {
            Element* e = &m_entries[p];
            if (e->hash == 0)
                return nullptr;
            if (e->hash == h && Traits::Equals(e->key, key))
                return e;
            if (Distance(p, e->hash) < d)
                return nullptr;
            p = (p + 1) & m_mask;
        }
    }

    // Find, looking first where the key was found last: a key is held in one entry only, so an entry that
    // holds it is its entry. *at is that place, or anything when there is none yet.
    Element* FindFrom(K key, int32_t* at) const
    {
        if (uint32_t(*at) < uint32_t(m_capacity)) {
            Element* guess = &m_entries[*at];
            if (guess->hash != 0 && Traits::Equals(guess->key, key))
                return guess;
        }
        Element* e = Find(key);
        if (e)
            *at = static_cast<int32_t>(e - m_entries);
        return e;
    }

    void Insert(K key, V value)
    {
        if (m_count > m_threshold)
            Rebuild(m_capacity * 2);
        m_count++;
        Element carry{value, key, StoredHash(key)};
        Place(carry, true);
    }

    void Delete(K key)
    {
        if (Element* hole = Find(key))
            DeleteAt(hole);
    }

    // Removes an entry Find returned, without searching for it again.
    void DeleteAt(Element* hole)
    {
        int32_t p = static_cast<int32_t>(hole - m_entries);
        for (;;) {
            int32_t next = (p + 1) & m_mask;
            const Element& e = m_entries[next];
            if (e.hash == 0 || Distance(next, e.hash) == 0)
                break;
            m_entries[p] = e;
            p = next;
        }
        m_entries[p] = Element{};
        m_count--;
    }

    void Shrink(int32_t smallest)
    {
        int32_t wanted = static_cast<int32_t>(m_count * 1.6666666);
        if (wanted < smallest)
            wanted = smallest;
        int32_t n = 1;
        while (n < wanted)
            n *= 2;
        if (n < m_capacity)
            Rebuild(n);
    }

    void Clear()
    {
        for (int32_t i = 0; i < m_capacity; i++)
            m_entries[i] = Element{};
        m_count = 0;
    }

private:
    void Allocate(int32_t capacity)
    {
        m_capacity = capacity;
        m_mask = capacity - 1;
        m_threshold = static_cast<int32_t>(static_cast<float>(capacity) * 0.6f);
        m_entries = static_cast<Element*>(
            MemoryManager::Alloc(sizeof(Element) * static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    }

    // Robin Hood placement of a carried entry; with mayReplace an equal key takes the new value.
    void Place(Element carry, bool mayReplace)
    {
        int32_t p = static_cast<int32_t>(carry.hash & static_cast<uint32_t>(m_mask));
        for (int32_t d = 0;; d++) {
            Element& e = m_entries[p];
            if (e.hash == 0) {
                e = carry;
                return;
            }
            int32_t resident = Distance(p, e.hash);
            if (resident < d) {
                std::swap(carry, e);
                d = resident;
                mayReplace = false; // the carried entry is now a resident key: it cannot be a duplicate
            } else if (mayReplace && e.hash == carry.hash && resident == d && Traits::Equals(e.key, carry.key)) {
                e.key = carry.key;
                e.value = carry.value;
                m_count--;
                return;
            }
            p = (p + 1) & m_mask;
        }
    }

    void Rebuild(int32_t capacity)
    {
        Element* old = m_entries;
        int32_t oldCapacity = m_capacity;
        Allocate(capacity);
        for (int32_t i = 0; i < oldCapacity; i++)
            if (old[i].hash != 0)
                Place(old[i], false);
        MemoryManager::Free(old);
    }
};

struct CHashMapIntKey {
    static uint32_t Hash(int32_t key) { return CHashMap_IntHash(key); }
    static bool Equals(int32_t a, int32_t b) { return a == b; }
};

struct CHashMapInt64Key {
    static uint32_t Hash(int64_t key) { return CHashMap_Int64Hash(key); }
    static bool Equals(int64_t a, int64_t b) { return a == b; }
};

template <typename T>
struct CHashMapPointerKey {
    static uint32_t Hash(T* key) { return CHashMap_PointerHash(key); }
    static bool Equals(T* a, T* b) { return a == b; }
};

struct CHashMapStringKey {
    static uint32_t Hash(const char* key) { return CHashMap_StringHash(key); }
    static bool Equals(const char* a, const char* b) { return CHashMap_StringEquals(a, b); }
};

// Property maps: slot id -> value cell.
using CHashMapIntToCell = CHashMap<int32_t, RValue*, CHashMapIntKey>;
// Collector sets: the object is both key and value.
template <typename T>
using CHashMapPointerSet = CHashMap<T*, T*, CHashMapPointerKey<T>>;
// Name tables: text (kept alive by the caller) -> int.
using CHashMap_StrInt = CHashMap<const char*, int32_t, CHashMapStringKey>;
