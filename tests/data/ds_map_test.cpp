// CDS_Map: key hashing and buckets, walk order, lookups, Set/Replace/Delete, clearing and copying.
#include "data/ds_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

#include "core/memory_manager.h"
#include "core/numbers.h"
#include "support/ds_values.h"

using namespace dstest;

namespace {

// Tests CDS_Map itself: a key's hash chooses its bucket, lookups go by hash, and a walk goes
// through the buckets in turn. WalkKeys collects that order by handing each key back to FindNext,
// so it depends on every key being found again by comparison. It releases nothing, so the keys it
// returns should be read while the map still holds them. The later tests compare the map with
// std::map, force equal hashes and measure memory, to cover the index and the reuse of nodes.
std::vector<RValue> WalkKeys(CDS_Map* map)
{
    std::vector<RValue> keys;
    for (DsMapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key))
        keys.push_back(e->key);
    return keys;
}

} // namespace

TEST(DsMap, BucketsAreTheLowHashBitsAndFixTheWalkOrder)
{
    RValue a = V_String("a"), b = V_String("b"), one = V_Real(1.0), two = V_Real(2.0);
    struct {
        const RValue* key;
        uint32_t bucket;
    } buckets[] = {{&b, 6}, {&two, 6}, {&one, 22}, {&a, 188}};
    for (const auto& c : buckets)
        EXPECT_EQ(DsMap_HashKey(c.key) & 0xFF, c.bucket);
    // The low byte ties this to the table above: inverting 0xE8B7BE43 gives 0x174841BC, and 0xBC
    // is 188, the bucket listed for "a". A change of hash would alter the order in which scripts
    // walk their maps.
    EXPECT_EQ(DsMap_HashKey(&a), 0xE8B7BE43u ^ 0xFFFFFFFFu) << "CRC-32 without the final inversion";

    CDS_Map map;
    // Added in an order unlike the walk. The walk gives bucket 6 first, where 2.0 comes before "b"
    // because it was added earlier, then 1.0 in bucket 22 and "a" in bucket 188.
    const RValue* order[] = {&a, &two, &b, &one};
    for (const RValue* k : order)
        EXPECT_TRUE(map.Add(k, k));
    std::vector<RValue> walk = WalkKeys(&map);
    ASSERT_EQ(walk.size(), 4u);
    EXPECT_EQ(walk[0].real, 2.0);
    EXPECT_EQ(Text(walk[1]), "b");
    EXPECT_EQ(walk[2].real, 1.0);
    EXPECT_EQ(Text(walk[3]), "a");
    EXPECT_EQ(Text(map.FindLast()->key), "a");
    EXPECT_EQ(map.FindNext(&a), nullptr) << "next of the last key";
    EXPECT_EQ(map.FindPrevious(&two), nullptr) << "previous of the first key";
    EXPECT_EQ(map.FindPrevious(&a)->key.real, 1.0);
    RValue missing = V_String("zz");
    EXPECT_EQ(map.FindNext(&missing), nullptr);
    EXPECT_EQ(map.FindPrevious(&missing), nullptr);
    RValue_Release(&missing);
    map.Clear();
    for (RValue* v : {&a, &b})
        RValue_Release(v);
}

TEST(DsMap, NumberLikeKeysAreOneKeyAndTextIsAnother)
{
    CDS_Map map;
    RValue one = V_Real(1), first = V_String("a"), second = V_String("b");
    // The values are only labels: finding "a" through any key shows that the first add's entry is
    // still the one in place.
    EXPECT_TRUE(map.Add(&one, &first));
    RValue oneAgain = V_Real(1.0);
    EXPECT_FALSE(map.Add(&oneAgain, &second));
    EXPECT_EQ(map.Size(), 1);
    // Int32, int64 and bool forms of 1 all reach the entry stored under the real 1, while the text
    // "1" hashes as text and finds nothing.
    RValue i32 = V_Int32(1), i64 = V_Int64(1), yes = Bool(1), text = V_String("1");
    EXPECT_EQ(Text(map.Find(&i32)->value), "a");
    EXPECT_EQ(Text(map.Find(&i64)->value), "a");
    EXPECT_EQ(Text(map.Find(&yes)->value), "a");
    EXPECT_EQ(map.Find(&text), nullptr);
    EXPECT_TRUE(map.Exists(&i32));
    // A refused add takes no reference to its value.
    EXPECT_EQ(second.str->count, 1);
    map.Clear();
    for (RValue* v : {&first, &second, &text})
        RValue_Release(v);
}

TEST(DsMap, FindHashesWhileFindNextComparesWithTolerance)
{
    CDS_Map map;
    RValue close = V_Real(0.30000000000000004), third = V_Real(0.3), after = V_Real(5);
    map.Add(&close, &close);
    map.Add(&after, &after);
    // Find starts from the hash, and these two doubles differ in their bits, so 0.3 does not reach
    // the stored key. FindNext walks and compares within the tolerance, so it does take 0.3 for
    // that key.
    EXPECT_EQ(map.Find(&third), nullptr);
    DsMapEntry* first = map.FindFirst();
    DsMapEntry* next = map.FindNext(&third);
    // Which key the walk gives first depends on the hashes, so both orders are accepted: the near
    // key is followed by 5, or it is the last and has no next.
    if (first->key.real == close.real) {
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->key.real, 5.0);
    } else {
        EXPECT_EQ(next, nullptr) << "0.3 matches the last key";
    }
}

TEST(DsMap, SetRefusesIllegalKeysAndReplacesKeyAndValue)
{
    CDS_Map map;
    ZyObjectBase method(0, VALUE_UNSET);
    // Only an object of this kind is refused as a key. The plain struct object further down is
    // accepted.
    method.m_objectKind = OBJECT_KIND_SCRIPTREF;
    RValue value = V_Real(1);
    RValue illegal[] = {Kind(VALUE_OBJECT, &method), Kind(VALUE_VEC3), Kind(VALUE_VEC4), Kind(VALUE_VEC44),
                        Kind(VALUE_ACCESSOR), Kind(VALUE_NULL), Kind(VALUE_ITERATOR), Kind(VALUE_UNSET), Kind(20)};
    for (RValue& key : illegal) {
        EXPECT_EQ(RaisedMessage([&] { map.Set(&key, &value, nullptr); }), "Illegal key type for ds_map")
            << RValue_Kind(&key);
    }
    // The key is checked before anything is stored, so a refused key leaves neither an entry nor a
    // proxy behind.
    EXPECT_EQ(map.Size(), 0);
    EXPECT_EQ(map.m_proxy, nullptr);

    ZyObjectBase object(0, VALUE_UNSET);
    RValue structKey = Kind(VALUE_OBJECT, &object);
    map.Set(&structKey, &value, nullptr);
    // The value is a plain number, so it is the struct key that calls for the proxy: keys count as
    // well as values.
    EXPECT_NE(map.m_proxy, nullptr);
    EXPECT_EQ(map.m_proxy->m_containerKind, int32_t(DS_KIND_MAP));

    RValue key = V_Int32(7), newer = V_String("new"), out = Undef();
    map.Set(&key, &value, &out);
    EXPECT_EQ(out.real, 1.0) << "a missing key: out gets the new value";
    RValue numberKey = V_Real(7);
    // The real 7 finds the entry made with the int32 7 and takes the place of its key, which the
    // kind check below shows. The size still counts two entries, the struct and 7.
    map.Set(&numberKey, &newer, &out);
    EXPECT_EQ(out.real, 1.0) << "a present key: out gets the old value";
    DsMapEntry* entry = map.Find(&key);
    EXPECT_EQ(RValue_Kind(&entry->key), uint32_t(VALUE_REAL)) << "the key is replaced too";
    EXPECT_EQ(Text(entry->value), "new");
    EXPECT_EQ(map.Size(), 2);

    RValue absent = V_String("absent"), other = V_Real(2);
    EXPECT_EQ(map.Replace(&absent, &other), 0);
    EXPECT_EQ(map.Replace(&absent, &value), 1);
    EXPECT_EQ(map.Find(&absent)->value.real, 1.0);
    EXPECT_EQ(map.Size(), 3);
    // Add and Replace take any key.
    RValue vec = Kind(VALUE_VEC3);
    // Set refused this same kind of key earlier in the test.
    EXPECT_TRUE(map.Add(&vec, &value));
    map.Clear();
    EXPECT_EQ(map.m_proxy, nullptr);
    for (RValue* v : {&newer, &absent})
        RValue_Release(v);
}

TEST(DsMap, DeleteUnlinksAndReleases)
{
    CDS_Map map;
    // Removing "b" must leave 2.0 reachable in the same bucket, so this pair checks that the chain
    // is joined up again after a delete.
    RValue keys[] = {V_String("b"), V_Real(2.0), V_Real(3.0)}; // b and 2.0 share bucket 6
    RValue held = V_String("value");
    for (RValue& k : keys)
        map.Add(&k, &held);
    // One reference for the test and one for each of the three entries. Deleting one entry brings
    // it to 3, and deleting the absent key changes nothing.
    EXPECT_EQ(held.str->count, 4);
    map.Delete(&keys[0]);
    RValue missing = V_Real(99);
    map.Delete(&missing);
    EXPECT_EQ(map.Size(), 2);
    EXPECT_EQ(held.str->count, 3);
    EXPECT_EQ(map.Find(&keys[0]), nullptr);
    EXPECT_NE(map.Find(&keys[1]), nullptr);
    EXPECT_EQ(WalkKeys(&map).size(), 2u);
    // The delete also gave back the map's reference to the key.
    EXPECT_EQ(keys[0].str->count, 1);
    map.Clear();
    EXPECT_EQ(held.str->count, 1);
    RValue_Release(&keys[0]);
    RValue_Release(&held);
}

TEST(DsMap, AddStringOrReal)
{
    CDS_Map map;
    EXPECT_TRUE(map.AddStringOrReal("os", "linux", 0));
    // A null text makes the entry take the number, here 12; otherwise the text is stored and the
    // number is not used.
    EXPECT_TRUE(map.AddStringOrReal("version", nullptr, 12));
    EXPECT_FALSE(map.AddStringOrReal("os", "other", 0));
    RValue os = V_String("os"), version = V_String("version");
    EXPECT_EQ(Text(map.Find(&os)->value), "linux");
    EXPECT_EQ(map.Find(&version)->value.real, 12.0);
    // The map made this string itself and is its only holder.
    EXPECT_EQ(map.Find(&os)->value.str->count, 1);
    RValue_Release(&os);
    RValue_Release(&version);
}

TEST(DsMap, CopyKeepsOrderAndSelfCopyChangesNothing)
{
    CDS_Map source;
    for (int i = 0; i < 50; ++i) {
        RValue k = V_Real(i), v = V_String("v");
        source.Add(&k, &v);
        RValue_Release(&v);
    }
    // Starts with four buckets and an unrelated entry. The copy must replace the whole content, so
    // the old key is gone and its two references, as key and as value, are given back.
    CDS_Map destination(4);
    RValue stale = V_String("stale");
    destination.Add(&stale, &stale);
    destination.Copy(&source);
    std::vector<RValue> want = WalkKeys(&source);
    EXPECT_EQ(destination.Size(), 50);
    RValue k = V_Real(17);
    EXPECT_NE(destination.Find(&k), nullptr);
    EXPECT_EQ(destination.Find(&stale), nullptr);
    EXPECT_EQ(stale.str->count, 1);
    // Both maps hold the same string, so the copy adds a reference and does not duplicate the
    // text.
    EXPECT_EQ(source.Find(&k)->value.str->count, 2);

    source.Copy(&source);
    std::vector<RValue> after = WalkKeys(&source);
    ASSERT_EQ(after.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(after[i].real, want[i].real);
    RValue_Release(&stale);
}

TEST(DsMap, SizedConstructorClampsBucketCount)
{
    struct {
        int64_t asked;
        // The mask is the bucket count less one: 16 gives 15, while 0, negative numbers and 1 all
        // end as a single bucket with mask 0. A request for 2^40 is cut to 2^24 buckets.
        int32_t mask;
    } cases[] = {{0, 0}, {-5, 0}, {1, 0}, {16, 15}, {int64_t(1) << 40, (1 << 24) - 1}};
    for (const auto& c : cases) {
        CDS_Map map(c.asked);
        EXPECT_EQ(map.m_table->mask, c.mask) << c.asked;
        // With mask 0 all 40 keys share one bucket, and each must still be stored and walked.
        for (int i = 0; i < 40; ++i) {
            RValue k = V_Real(i);
            map.Add(&k, &k);
        }
        RValue k = V_Real(39);
        EXPECT_NE(map.Find(&k), nullptr);
        if (c.mask < 1024) { // a walk visits every bucket for each step
            EXPECT_EQ(WalkKeys(&map).size(), 40u);
        }
    }
}

TEST(DsMap, LookupIndexAgreesWithAPlainModel)
{
    // Random adds and deletes of a small key space, checked against std::map after every step.
    CDS_Map map(8);
    std::map<int, int> model;
    // The fixed seed makes each run repeat the same steps, so a failing step number can be
    // reproduced.
    std::mt19937 rng(7);
    for (int step = 0; step < 20000; ++step) {
        int key = static_cast<int>(rng() % 300);
        RValue k = V_Real(key), v = V_Real(step);
        if (rng() % 3 == 0) {
            map.Delete(&k);
            model.erase(key);
        } else {
            bool added = map.Add(&k, &v);
            // emplace leaves a present key alone and reports false, which is the rule Add follows,
            // so on both sides a key keeps the step number of its first add until it is deleted.
            EXPECT_EQ(added, model.emplace(key, step).second);
        }
        // Probes a key drawn separately from the one just changed, so misses and entries untouched
        // by this step are checked too.
        RValue probe = V_Real(static_cast<int>(rng() % 300));
        DsMapEntry* e = map.Find(&probe);
        auto it = model.find(static_cast<int>(probe.real));
        ASSERT_EQ(e != nullptr, it != model.end()) << step;
        if (e) {
            ASSERT_EQ(e->value.real, it->second) << step;
        }
    }
    EXPECT_EQ(map.Size(), static_cast<int32_t>(model.size()));
    EXPECT_EQ(WalkKeys(&map).size(), model.size());
}

TEST(DsMap, KeysSharingOneFullHashStayApartThroughDeletes)
{
    // Two texts whose CRC-32 is equal: the index holds them as one chain of one full hash.
    RValue first = V_String("plumless"), second = V_String("buckeroo"), other = V_String("other");
    // The test means nothing unless these two hashes are equal and the third differs, so it stops
    // here if the hash ever changes.
    ASSERT_EQ(DsMap_HashKey(&first), DsMap_HashKey(&second));
    ASSERT_NE(DsMap_HashKey(&first), DsMap_HashKey(&other));
    const RValue* keys[] = {&first, &second};
    // The first pass deletes the entry added first and the second pass the one added after it, so
    // both ends of the chain are unlinked.
    for (int gone = 0; gone < 2; ++gone) {
        CDS_Map map;
        RValue one = V_Real(1), two = V_Real(2), three = V_Real(3);
        ASSERT_TRUE(map.Add(&first, &one));
        ASSERT_TRUE(map.Add(&second, &two));
        ASSERT_TRUE(map.Add(&other, &three));
        EXPECT_FALSE(map.Add(&second, &three)) << "the second of the chain is found, not added again";
        ASSERT_NE(map.Find(&first), nullptr);
        ASSERT_NE(map.Find(&second), nullptr);
        EXPECT_EQ(map.Find(&first)->value.real, 1.0);
        EXPECT_EQ(map.Find(&second)->value.real, 2.0);

        const RValue* deleted = keys[gone];
        const RValue* kept = keys[1 - gone];
        map.Delete(deleted);
        EXPECT_EQ(map.Find(deleted), nullptr) << gone;
        ASSERT_NE(map.Find(kept), nullptr) << gone;
        // The kept key must still show its own value: 2 when the first was deleted, 1 when the
        // second was.
        EXPECT_EQ(map.Find(kept)->value.real, gone == 0 ? 2.0 : 1.0);
        EXPECT_EQ(map.Size(), 2);

        // Back at the chain's end: both found, and a delete of the one kept leaves the new one.
        RValue four = V_Real(4);
        ASSERT_TRUE(map.Add(deleted, &four));
        ASSERT_NE(map.Find(deleted), nullptr);
        EXPECT_EQ(map.Find(deleted)->value.real, 4.0);
        map.Delete(kept);
        EXPECT_EQ(map.Find(kept), nullptr);
        ASSERT_NE(map.Find(deleted), nullptr);
        EXPECT_EQ(map.Find(deleted)->value.real, 4.0);
        map.Delete(deleted);
        EXPECT_EQ(map.Find(deleted), nullptr);
        ASSERT_NE(map.Find(&other), nullptr);
        EXPECT_EQ(map.Size(), 1);
        // Only "other" is left, and the walk agrees with the size, so no entry of the chain
        // remains linked.
        EXPECT_EQ(WalkKeys(&map).size(), 1u);
    }
    for (RValue* v : {&first, &second, &other})
        RValue_Release(v);
}

TEST(DsMap, DeletedEntriesLeaveNodesForNewOnesAndTheMapTakesAllAlong)
{
    // Taken before the map exists. The inner block destroys the map, so the last check can demand
    // that exactly this much is in use again.
    int64_t before = MemoryManager::GetStats().bytesInUse;
    {
        CDS_Map map;
        for (int i = 0; i < 3000; ++i) {
            RValue k = V_Real(i), v = V_Real(-i);
            ASSERT_TRUE(map.Add(&k, &v));
        }
        int64_t full = MemoryManager::GetStats().bytesInUse;
        // At 64 bytes for each pair, 3000 entries take at least 192000 bytes; the map's tables
        // come on top, hence greater and not equal.
        EXPECT_GT(full, before + 3000 * 64) << "a node and its entry take 64 bytes";
        // Removes the 1500 even keys. The 1500 keys added next start at 5000 and so cannot collide
        // with the odd ones that stay; they must fit in the freed nodes without raising the memory
        // in use.
        for (int i = 0; i < 3000; i += 2) {
            RValue k = V_Real(i);
            map.Delete(&k);
        }
        for (int i = 0; i < 1500; ++i) {
            RValue k = V_Real(5000 + i), v = V_Real(i);
            ASSERT_TRUE(map.Add(&k, &v));
        }
        EXPECT_EQ(MemoryManager::GetStats().bytesInUse, full) << "the new entries took the deleted ones' nodes";
        EXPECT_EQ(map.Size(), 3000);
        // Old entries hold the negated key, so 2999 gives -2999, and new ones hold key - 5000, so
        // 6499 gives 1499. Even keys from the first round are gone, and 6500 is one past the last
        // key added.
        struct {
            double key;
            bool present;
            double value;
        } cases[] = {{0, false, 0}, {1, true, -1}, {2998, false, 0}, {2999, true, -2999}, {5000, true, 0},
                     {6499, true, 1499}, {6500, false, 0}};
        for (const auto& c : cases) {
            RValue k = V_Real(c.key);
            DsMapEntry* e = map.Find(&k);
            ASSERT_EQ(e != nullptr, c.present) << c.key;
            if (e) {
                EXPECT_EQ(e->value.real, c.value) << c.key;
            }
        }
        map.Clear();
        EXPECT_EQ(map.Size(), 0);
        RValue k = V_Real(1), v = V_Real(7);
        ASSERT_TRUE(map.Add(&k, &v)) << "a cleared map takes entries again";
        EXPECT_EQ(map.Find(&k)->value.real, 7.0);
    }
    EXPECT_EQ(MemoryManager::GetStats().bytesInUse, before);
}

TEST(DsMap, VisitsEveryKeyAndValue)
{
    CDS_Map map;
    RValue k1 = V_Real(1), v1 = V_Real(10), k2 = V_Real(2), v2 = V_Real(20);
    map.Add(&k1, &v1);
    map.Add(&k2, &v2);
    std::vector<RValue> seen = Held(&map);
    // Each entry is visited as two values, its key and its value, so two entries give four. The
    // sum 1 + 10 + 2 + 20 = 33 shows that none is replaced by a repeat of another.
    ASSERT_EQ(seen.size(), 4u);
    double sum = 0;
    for (const RValue& v : seen)
        sum += v.real;
    EXPECT_EQ(sum, 33.0);
}
