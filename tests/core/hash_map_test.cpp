/*
 * Exercises an open-addressing hash map with Robin Hood placement, with int, text and pointer
 * keys. Keys are chosen so that hashes or home positions coincide, because that is where deletes,
 * rebuilds and remembered places can lose an entry. Most tests finish by walking the raw entry
 * array to prove that the probe chains still hold. The last two run long random sequences against
 * std::unordered_map and compare after each step.
 */
#include "core/hash_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using IntMap = CHashMap<int32_t, int64_t, CHashMapIntKey>;

// Every used entry is reachable from its home position without crossing an empty entry,
// and its Robin Hood distance is what its position says.
template <typename Map>
void ExpectProbeChainsIntact(const Map& map)
{
    int used = 0;
    for (int32_t p = 0; p < map.m_capacity; p++) {
        // Hash 0 marks an empty entry, which is why a key that hashes to 0 has to be stored under
        // another value.
        uint32_t hash = map.m_entries[p].hash;
        if (hash == 0)
            continue;
        used++;
        EXPECT_GT(static_cast<int32_t>(hash), 0) << "iteration takes entries with a positive hash";
        // The mask is the capacity less one, so this is the hash modulo the capacity: hash 449 in
        // a map of 64 entries has its home at 449 & 63 = 1.
        int32_t home = static_cast<int32_t>(hash & static_cast<uint32_t>(map.m_mask));
        // The walk wraps at the end of the array: from home 62 to position 1 in a map of 64 it
        // checks 62, 63 and 0.
        for (int32_t q = home; q != p; q = (q + 1) & map.m_mask)
            EXPECT_NE(map.m_entries[q].hash, 0u) << "entry at " << p << " sits before its home " << home;
        // Comparing the entry's address, and not just its value, also catches a key stored twice,
        // since Find can return only one of the two.
        EXPECT_EQ(map.Find(map.m_entries[p].key), &map.m_entries[p]);
    }
    EXPECT_EQ(used, map.m_count);
}

// The first `count` keys whose home position in a map of 64 entries is `home`.
std::vector<int32_t> KeysOfOneHome(size_t count, uint32_t home)
{
    // Tries keys upwards from 0, so the result is distinct and ascending. The fixed mask of 63
    // ties it to maps of 64 entries; once such a map grows, the keys no longer need to share a
    // home.
    std::vector<int32_t> keys;
    for (int32_t k = 0; keys.size() < count; k++)
        if ((IntMap::StoredHash(k) & 63u) == home)
            keys.push_back(k);
    return keys;
}

} // namespace

TEST(HashMap, ThresholdsAndGrowth)
{
    // The threshold is 60 percent of the capacity, rounded down: 8 gives 4.8 and so 4, 64 gives
    // 38.4 and so 38.
    struct Case {
        int32_t capacity;
        int32_t threshold;
    } cases[] = {{8, 4}, {16, 9}, {32, 19}, {64, 38}};
    for (const Case& c : cases) {
        IntMap map(c.capacity);
        EXPECT_EQ(map.m_threshold, c.threshold);
        EXPECT_EQ(map.m_mask, c.capacity - 1);
    }

    IntMap map(8);
    // The fifth key takes the map one past its threshold of 4 without growing it. The sixth insert
    // doubles the capacity to 16, and the keys placed earlier must survive the move.
    for (int32_t k = 1; k <= 5; k++)
        map.Insert(k * 1000, k);
    EXPECT_EQ(map.m_capacity, 8);
    EXPECT_EQ(map.m_count, 5);
    map.Insert(6000, 6);
    EXPECT_EQ(map.m_capacity, 16);
    EXPECT_EQ(map.m_threshold, 9);
    for (int32_t k = 1; k <= 6; k++) {
        ASSERT_NE(map.Find(k * 1000), nullptr);
        EXPECT_EQ(map.Find(k * 1000)->value, k);
    }
    ExpectProbeChainsIntact(map);
}

TEST(HashMap, ReplacingAValueKeepsTheCount)
{
    IntMap map(8);
    map.Insert(7, 1);
    map.Insert(8, 2);
    map.Insert(7, 3);
    EXPECT_EQ(map.m_count, 2);
    EXPECT_EQ(map.Find(7)->value, 3);
    EXPECT_EQ(map.Find(8)->value, 2);
}

TEST(HashMap, HashFunctions)
{
    // Exact results are pinned because a changed hash would still give a working map, and the
    // other tests might not notice it.
    EXPECT_EQ(CHashMap_PointerHash(reinterpret_cast<void*>(0x1000)), 449u);
    EXPECT_EQ(CHashMap_StringHash("hello"), 0x248BFA47u);
    EXPECT_EQ(CHashMap_StringHash("abc"), 0x33DD93FAu);
    EXPECT_EQ(CHashMap_StringHash(""), 0u);
    EXPECT_EQ(CHashMap_IntHash(0), 1u);
    EXPECT_EQ(CHashMap_IntHash2(12345), CHashMap_IntHash(12345));
    // Keys whose hash is 0 are stored with a nonzero mark of the same home position.
    EXPECT_EQ(CHashMap_IntHash(1903481007), 0u);
    EXPECT_EQ(CHashMap_IntHash(-244002641), 0u);
    EXPECT_EQ(IntMap::StoredHash(1903481007), CHASHMAP_ZERO_HASH);
    EXPECT_EQ(CHashMap_StrInt::StoredHash(""), CHASHMAP_ZERO_HASH);
    // Bit 31 does not reach the hash: k and k ^ 0x80000000 collide.
    EXPECT_EQ(CHashMap_IntHash(5), CHashMap_IntHash(static_cast<int32_t>(5u ^ 0x80000000u)));
}

TEST(HashMap, ZeroHashKeysAndBit31TwinsStayDistinct)
{
    // The two zero-hash keys are each other's bit-31 twin.
    EXPECT_EQ(static_cast<int32_t>(1903481007u ^ 0x80000000u), -244002641);
    // Two pairs of keys with equal hashes, so a lookup that trusted the hash alone would mix them
    // up. Five entries still fit in the initial capacity of 8, which keeps the chains crowded.
    IntMap map(8);
    const int32_t twin = static_cast<int32_t>(5u ^ 0x80000000u);
    map.Insert(5, 5);
    map.Insert(1903481007, 1);
    map.Insert(-244002641, 2);
    map.Insert(twin, 3);
    map.Insert(0, 4);
    EXPECT_EQ(map.m_count, 5);
    EXPECT_EQ(map.Find(5)->value, 5);
    EXPECT_EQ(map.Find(1903481007)->value, 1);
    EXPECT_EQ(map.Find(-244002641)->value, 2);
    EXPECT_EQ(map.Find(twin)->value, 3);
    EXPECT_EQ(map.Find(0)->value, 4);
    // Takes one key out of each pair; its twin with the same hash must stay reachable.
    map.Delete(1903481007);
    map.Delete(5);
    EXPECT_EQ(map.Find(1903481007), nullptr);
    EXPECT_EQ(map.Find(5), nullptr);
    EXPECT_EQ(map.Find(twin)->value, 3);
    EXPECT_EQ(map.Find(-244002641)->value, 2);
    ExpectProbeChainsIntact(map);

    // The same rule for text: the empty string hashes to 0 and must still be stored and found.
    CHashMap_StrInt names(8);
    names.Insert("", 10);
    names.Insert("a", 11);
    EXPECT_EQ(names.Find("")->value, 10);
    EXPECT_EQ(names.Find("a")->value, 11);
    EXPECT_EQ(names.Find("b"), nullptr);
}

TEST(HashMap, DeleteShiftsDisplacedSuccessorsBack)
{
    // Keys of one home position form a displaced run; deleting from its middle must close the gap.
    IntMap map(64);
    // Put into an empty map, the six keys fill positions 5 to 10 in a row, all but the first away
    // from home.
    std::vector<int32_t> sameHome = KeysOfOneHome(6, 5);
    for (int32_t k : sameHome)
        map.Insert(k, k);
    // At most 26 entries in total, below the threshold of 38, so the map does not grow and the
    // shared home stays valid.
    for (int32_t k = 0; k < 20; k++)
        map.Insert(k * 7919, k);
    // Both keys lie inside the run. Merely marking their entries empty would end the search early
    // and hide the later keys, so the successors have to move back.
    map.Delete(sameHome[1]);
    map.Delete(sameHome[3]);
    map.Delete(123456); // absent: nothing changes
    EXPECT_EQ(map.Find(sameHome[1]), nullptr);
    EXPECT_EQ(map.Find(sameHome[3]), nullptr);
    for (size_t i : {0u, 2u, 4u, 5u})
        EXPECT_EQ(map.Find(sameHome[i])->value, sameHome[i]);
    ExpectProbeChainsIntact(map);
}

// A remembered place stays a guess: after the entries shift under deletes and a rebuild, a key is found
// where it now is (or not at all), never as the other key that took its old place.
TEST(HashMap, FindFromAStalePlaceFindsTheKeyWhereItIsNow)
{
    IntMap map(64);
    // These four fill positions 9 to 12, which puts sameHome[2] at 11.
    std::vector<int32_t> sameHome = KeysOfOneHome(4, 9);
    for (int32_t k : sameHome)
        map.Insert(k, k * 10);
    // No place is remembered yet. FindFrom writes the place it found back through the pointer.
    int32_t at = -1;
    ASSERT_EQ(map.FindFrom(sameHome[2], &at)->value, sameHome[2] * 10);
    EXPECT_EQ(&map.m_entries[at], map.Find(sameHome[2]));
    map.Delete(sameHome[0]);  // the run shifts back one place: another key now sits at the old place
    int32_t held = at;
    ASSERT_NE(map.FindFrom(sameHome[3], &held), nullptr);
    // Place 11 now holds sameHome[3], so the guess must be rejected by its key; the search then
    // finds sameHome[2] at 10 and updates the place.
    EXPECT_EQ(map.FindFrom(sameHome[2], &at)->value, sameHome[2] * 10);
    EXPECT_EQ(&map.m_entries[at], map.Find(sameHome[2]));
    map.Delete(sameHome[2]);
    EXPECT_EQ(map.FindFrom(sameHome[2], &at), nullptr);
    for (int32_t k = 100; k < 400; k++)  // grows past its capacity: every place moves
        map.Insert(k, k);
    for (int32_t k : {sameHome[1], sameHome[3], 250}) {
        // A fresh copy for each key, because FindFrom may overwrite it and each search should
        // start from the same outdated place.
        int32_t guess = at;
        EXPECT_EQ(map.FindFrom(k, &guess), map.Find(k)) << k;
    }
    // A guess past the end of the array, as one kept from before a shrink could be, must be
    // recognised before it is used as an index.
    int32_t outside = map.m_capacity + 5;
    EXPECT_EQ(map.FindFrom(sameHome[1], &outside)->value, sameHome[1] * 10);
}

TEST(HashMap, ShrinkAndClear)
{
    // Three entries and none go down to the requested floor of 8. Ten still fit in 16, one above
    // its threshold of 9. Thirty are too many for 32, whose threshold is 19, so the map stays at
    // 64.
    struct Case {
        int keep;
        int32_t capacity;
    } cases[] = {{3, 8}, {10, 16}, {0, 8}, {30, 64}};
    for (const Case& c : cases) {
        CHashMapPointerSet<int> set(64);
        // The element addresses serve as keys, so the vector gets its full size first and must not
        // reallocate while the set is in use.
        std::vector<int> objects(c.keep);
        for (int& o : objects)
            set.Insert(&o, &o);
        ASSERT_EQ(set.m_capacity, 64);
        set.Shrink(8);
        EXPECT_EQ(set.m_capacity, c.capacity) << c.keep << " entries";
        EXPECT_EQ(set.m_count, c.keep);
        for (int& o : objects)
            EXPECT_EQ(set.Find(&o)->value, &o);
        ExpectProbeChainsIntact(set);
    }

    CHashMapPointerSet<int> set(16);
    int objects[5];
    for (int& o : objects)
        set.Insert(&o, &o);
    // Clear empties the entries but keeps the capacity, and the set must accept new keys right
    // after it.
    set.Clear();
    EXPECT_EQ(set.m_capacity, 16);
    EXPECT_EQ(set.m_count, 0);
    for (int& o : objects)
        EXPECT_EQ(set.Find(&o), nullptr);
    set.Insert(&objects[0], &objects[0]);
    EXPECT_EQ(set.m_count, 1);
}

TEST(HashMap, MatchesUnorderedMapOnRandomIntOperations)
{
    // A fixed seed makes a failure repeat at the same step.
    std::mt19937 random(20261212);
    // The pool is kept small, 127 keys in all, so that the steps keep hitting keys that were
    // inserted or deleted before. Each random key comes with its bit-31 twin, which has the same
    // hash.
    std::vector<int32_t> pool = {0, 1903481007, -244002641, 1, -1, INT32_MIN, INT32_MAX};
    for (int i = 0; i < 60; i++) {
        int32_t k = static_cast<int32_t>(random());
        pool.push_back(k);
        pool.push_back(static_cast<int32_t>(static_cast<uint32_t>(k) ^ 0x80000000u));
    }

    IntMap map(8);
    std::unordered_map<int32_t, int64_t> reference;
    for (int step = 0; step < 20000; step++) {
        int32_t key = pool[random() % pool.size()];
        switch (random() % 3) {
        case 0:
            map.Insert(key, step);
            reference[key] = step;
            break;
        case 1:
            map.Delete(key);
            reference.erase(key);
            break;
        default: {
            auto found = reference.find(key);
            auto* entry = map.Find(key);
            ASSERT_EQ(entry != nullptr, found != reference.end()) << "key " << key << " step " << step;
            if (entry) {
                ASSERT_EQ(entry->value, found->second);
            }
        }
        }
        ASSERT_EQ(map.m_count, static_cast<int32_t>(reference.size()));
        // Shrinks only a map that is less than a quarter full, for instance under 16 entries at a
        // capacity of 64, so rebuilds downwards are mixed in with the growth.
        if (step % 97 == 0 && map.m_capacity >= 64 && map.m_count * 4 < map.m_capacity)
            map.Shrink(8);
    }
    // Goes through the absent keys too: a deleted key that is still found counts as a failure just
    // like a lost one.
    for (int32_t key : pool)
        EXPECT_EQ(map.Find(key) != nullptr, reference.count(key) == 1) << key;
    ExpectProbeChainsIntact(map);
}

TEST(HashMap, MatchesUnorderedMapOnRandomTextOperations)
{
    std::mt19937 random(7);
    // The empty string is in the pool on purpose, as its hash is 0. Generated names may repeat,
    // which just makes them come up more often.
    std::vector<std::string> pool = {"", "a", "hello", "abc", "ab", "b"};
    for (int i = 0; i < 150; i++)
        pool.push_back("name_" + std::to_string(random() % 100000));

    // Declared after the pool, which is no longer changed, so the text pointers passed to Insert
    // stay valid for as long as the map exists.
    CHashMap_StrInt map(8);
    std::unordered_map<std::string, int32_t> reference;
    for (int step = 0; step < 10000; step++) {
        const std::string& key = pool[random() % pool.size()];
        switch (random() % 3) {
        case 0:
            map.Insert(key.c_str(), step);
            reference[key] = step;
            break;
        case 1:
            map.Delete(key.c_str());
            reference.erase(key);
            break;
        default: {
            // A different buffer with the same text must find the entry.
            std::string probe = key;
            auto found = reference.find(key);
            auto* entry = map.Find(probe.c_str());
            ASSERT_EQ(entry != nullptr, found != reference.end()) << "key '" << key << "' step " << step;
            if (entry) {
                ASSERT_EQ(entry->value, found->second);
            }
        }
        }
        ASSERT_EQ(map.m_count, static_cast<int32_t>(reference.size()));
    }
    ExpectProbeChainsIntact(map);
}
