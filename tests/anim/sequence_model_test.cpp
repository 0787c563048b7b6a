// The sequence object model: the sequence table, object kinds, change stamps, tracks by id and their
// links, keyframe stores and the search for the keyframes a move of the head crossed.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "anim/anim_curve.h"
#include "anim/asset_names.h"
#include "anim/sequence.h"
#include "anim/sequence_keys.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_track.h"
#include "support/collector_fixture.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "core/string_record.h"
#include "support/gc_test_roots.h"
#include "anim/anim_setup.h"

namespace {

// Builds sequences, tracks, keys and curves in memory and checks how they are stored, linked,
// found and freed. Objects that only a local variable holds go through Keep, so that a collection
// in the middle of a test does not take them. In TearDown the tables are emptied first, so that
// the collection after it can free what only they held, and the base fixture goes last.
class SequenceModel : public CollectorTest {
protected:
    void TearDown() override
    {
        SequenceManager_FreeAll();
        GC_CollectAll();
        CollectorTest::TearDown();
    }
};

// A store of the given keys (frame, length), each with one channel.
CKeyFrameStore* Store(std::vector<std::pair<float, float>> keys)
{
    auto* store = Keep(new CKeyFrameStore(TRACK_GRAPHIC));
    for (auto [frame, length] : keys) {
        ChannelMap map{};
        ChannelMap_Insert(&map, 0, Keep(new CTrackKeyBase(TRACK_GRAPHIC)));
        // An accepted map passes to the store, so nothing is freed here. The frames given must
        // differ, since a repeated one is refused.
        EXPECT_TRUE(store->AddKeyframe(frame, length, false, false, &map));
    }
    return store;
}

TEST_F(SequenceModel, TableSlotsGrowByDoublingAndAreReused)
{
    std::vector<CSequence*> made;
    // Three sequences need room for 1, 2 and 3 entries; doubling from 1 gives 1, 2 and 4.
    const int32_t capacities[] = {1, 2, 4};
    for (int32_t i = 0; i < 3; i++) {
        made.push_back(SequenceManager_NewSequence());
        EXPECT_EQ(made.back()->index, i);
        EXPECT_EQ(SequenceManager_Capacity(), capacities[i]);
    }
    made[1]->name = ZyStrDup("twin");
    made[2]->name = ZyStrDup("twin");
    // Where two sequences share a name, the one with the lower index is found.
    EXPECT_EQ(SequenceManager_FindIndex("twin"), 1);
    EXPECT_EQ(SequenceManager_FindSequence("twin"), made[1]);
    EXPECT_EQ(SequenceManager_FindIndex(""), -1); // the unnamed sequence 0 is never found by name

    SequenceManager_DestroySequence(made[0]);
    // The slot counts as empty as soon as the sequence is destroyed, before any collection has
    // run.
    EXPECT_FALSE(SequenceManager_Exists(0));
    EXPECT_FALSE(SequenceManager_ContainsSequence(made[0]));
    GC_CollectAll();
    // The freed slot 0 is filled before the table goes on to slot 3, so the used count stays at 3.
    EXPECT_EQ(SequenceManager_NewSequence()->index, 0);
    EXPECT_EQ(SequenceManager_Used(), 3);
    EXPECT_EQ(SequenceManager_GetSequence(2), made[2]); // kept by the table through the collection
    // 4 equals the capacity and -1 lies before the table. Both must give null, not a read outside
    // the array.
    EXPECT_EQ(SequenceManager_GetSequence(4), nullptr);
    EXPECT_EQ(SequenceManager_GetSequence(-1), nullptr);
}

TEST_F(SequenceModel, ObjectKindsAndChangeStamps)
{
    auto* store = Keep(new CKeyFrameStore(TRACK_GRAPHIC));
    struct Case {
        const char* what;
        CSequenceBaseClass* object;
        int32_t kind;
    } cases[] = {
        {"sequence", Keep(new CSequence()), 8},
        {"track", Keep(SequenceTrack_New(TRACK_GROUP)), 10},
        {"curve", Keep(new CAnimCurve()), 11},
        {"channel", Keep(new CAnimCurveChannel()), 12},
        {"point", Keep(new CCurvePoint()), 13},
        {"store", store, 14},
        {"keyframe", Keep(new Keyframe(TRACK_GRAPHIC)), 15},
        {"data", Keep(new CTrackKeyBase(TRACK_GRAPHIC)), 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.object->m_objectKind, c.kind) << c.what;
        int64_t own = c.object->changeStamp;
        // The comparison is strict: an object is not newer than its own stamp, so a reader that
        // stored the stamp sees no change until the next Touch.
        EXPECT_FALSE(c.object->IsNewerThan(own)) << c.what;
        // Touch gives the object the counter's current value, so the value read here is the stamp
        // expected afterwards.
        int64_t before = SequenceChangeCounter;
        c.object->Touch();
        EXPECT_EQ(c.object->changeStamp, before) << c.what;
        EXPECT_TRUE(c.object->IsNewerThan(own)) << c.what;
        EXPECT_FALSE(c.object->IsNewerThan(c.object->changeStamp)) << c.what;
    }
    EXPECT_EQ(SequenceTrack_New(12), nullptr); // there is no kind 12
    // A new moment key has "event" -1; a new colour key is opaque white without a curve.
    auto* moment = Keep(new CTrackKeyBase(KEY_KIND_MOMENT_EVENT));
    EXPECT_EQ(moment->FindValue("event")->real, -1.0);
    EXPECT_EQ(moment->functionName, nullptr);
    auto* colour = Keep(new CTrackKeyBase(TRACK_COLOUR));
    EXPECT_EQ(colour->colour, 0xFFFFFFFFu);
    EXPECT_EQ(colour->GetCurve(), nullptr);
}

TEST_F(SequenceModel, TrackIdsOnlyGrowAndReleasedTracksAreNotFound)
{
    // The second round repeats everything with the collector's thread in use, where the outcome of
    // a collection arrives later.
    for (bool thread : {false, true}) {
        if (thread)
            UseThread();
        CSequenceBaseTrack* kept = Keep(SequenceTrack_New(TRACK_GRAPHIC));
        // Left out of Keep on purpose, since the test needs it to become unreachable. The local
        // root covers only the creation of the holder sequence.
        CSequenceBaseTrack* dropped = SequenceTrack_New(TRACK_GRAPHIC);
        CSequence* holder;
        {
            GCLocalRoot keepDropped(&dropped); // until only the registry is left to reach it
            holder = SequenceManager_NewSequence();
        }
        holder->AddTrack(kept);
        int32_t keptId = kept->id, droppedId = dropped->id;
        EXPECT_EQ(droppedId, keptId + 1);
        // A link through the registry: once the target is released the track is unlinked.
        kept->AddTag(TRACK_TAG_LINK, droppedId);
        EXPECT_EQ(kept->GetLinkedTrack(), dropped);
        kept->hasLink = false; // nothing but the registry reaches the dropped track now
        EXPECT_EQ(SequenceManager_FindTrack(droppedId), dropped);
        GC_CollectAll();
        if (thread) {
            // The thread has to finish before its results are merged, and the registry is asked
            // only after both steps.
            GC_WaitForThread();
            GC_MergeThreadResults();
        }
        EXPECT_EQ(SequenceManager_FindTrack(droppedId), nullptr) << thread;
        EXPECT_EQ(SequenceManager_FindTrack(keptId), kept) << thread;
        // A link to an id that is no longer registered can still be tagged, but it resolves to
        // nothing and the track falls back on its own store.
        kept->AddTag(TRACK_TAG_LINK, droppedId);
        EXPECT_EQ(kept->GetLinkedTrack(), nullptr);
        EXPECT_EQ(kept->GetLinkedKeyframeStore(), kept->keyframes);
        EXPECT_GT(SequenceTrack_New(TRACK_GROUP)->id, droppedId); // ids are never reused
        SequenceManager_DestroySequence(holder);
    }
}

TEST_F(SequenceModel, LinkChainsFollowToTheEndAndLoopsCountAsUnlinked)
{
    CSequenceBaseTrack* a = Keep(SequenceTrack_New(TRACK_SPRITE_FRAMES));
    CSequenceBaseTrack* b = Keep(SequenceTrack_New(TRACK_SPRITE_FRAMES));
    CSequenceBaseTrack* c = Keep(SequenceTrack_New(TRACK_SPRITE_FRAMES));
    a->AddTag(TRACK_TAG_LINK, b->id);
    b->AddTag(TRACK_TAG_LINK, c->id);
    // The link is followed through b to the end of the chain, so a ends up with the store of c.
    EXPECT_EQ(a->GetLinkedKeyframeStore(), c->keyframes);
    SequenceTrack_AddKeyframe(a, 0, 1, 3); // keys written through a link land at its end
    EXPECT_EQ(c->keyframes->count, 1);
    EXPECT_EQ(a->GetLinkedKeyframeCount(), 1);
    // No track here has this id. Had the old link to b stayed in force, the lookup would still
    // return a track.
    a->AddTag(TRACK_TAG_LINK, 987654321); // a second link tag replaces the first
    EXPECT_EQ(a->GetLinkedTrack(), nullptr);
    // a -> b -> c -> a: every track of the loop uses its own store.
    a->AddTag(TRACK_TAG_LINK, b->id);
    // The link from b to c is still in place from above, so this tag closes the loop.
    c->AddTag(TRACK_TAG_LINK, a->id);
    for (CSequenceBaseTrack* t : {a, b, c}) {
        EXPECT_EQ(t->GetLinkedTrack(), nullptr);
        EXPECT_EQ(t->GetLinkedKeyframeStore(), t->keyframes);
    }
    CSequenceBaseTrack* self = Keep(SequenceTrack_New(TRACK_GRAPHIC));
    // A track linked to itself is the shortest loop and is treated the same way.
    self->AddTag(TRACK_TAG_LINK, self->id);
    EXPECT_EQ(self->GetLinkedKeyframeStore(), self->keyframes);
}

// A clip-mask track keeps its mask and subject alive whether or not it is linked: a linked one that
// let them go would hold freed tracks in its two fields.
TEST_F(SequenceModel, AClipMaskTrackKeepsItsMaskAndSubjectWhenLinked)
{
    for (bool linked : {false, true}) {
        CSequenceBaseTrack* clip = Keep(SequenceTrack_New(TRACK_CLIP_MASK));
        CSequenceBaseTrack* target = Keep(SequenceTrack_New(TRACK_CLIP_MASK));
        if (linked)
            clip->AddTag(TRACK_TAG_LINK, target->id);
        ASSERT_EQ(clip->GetLinkedTrack() != nullptr, linked);
        CSequenceBaseTrack* mask = SequenceTrack_New(TRACK_CLIP_MASK_MASK);
        {
            GCLocalRoot keepMask(&mask); // until the clip-mask track holds it
            // The mask is not yet stored in clip while the subject is being made, so the root
            // above is what holds it.
            CSequenceBaseTrack* subject = SequenceTrack_New(TRACK_CLIP_MASK_SUBJECT);
            clip->mask = mask;
            // The fields are assigned directly, so each assignment needs its own write barrier to
            // tell the collector about the new reference.
            GC_WriteBarrier(clip, mask);
            clip->subject = subject;
            GC_WriteBarrier(clip, subject);
        }
        // The ids are taken before the collection: looking them up afterwards shows whether the
        // tracks survived without reading through pointers that might be stale.
        int32_t maskId = clip->mask->id, subjectId = clip->subject->id;
        GC_CollectAll();
        EXPECT_EQ(SequenceManager_FindTrack(maskId), clip->mask) << linked;
        EXPECT_EQ(SequenceManager_FindTrack(subjectId), clip->subject) << linked;
    }
}

TEST_F(SequenceModel, KeyframeStoresStaySortedAndRefuseRepeatedFrames)
{
    auto* store = Keep(new CKeyFrameStore(TRACK_GRAPHIC));
    auto add = [store](float frame) {
        ChannelMap map{};
        ChannelMap_Insert(&map, 0, Keep(new CTrackKeyBase(TRACK_GRAPHIC)));
        bool added = store->AddKeyframe(frame, 0, false, true, &map);
        // A refused map stays with the caller, so it is freed here; after a successful add it
        // belongs to the store.
        if (!added)
            ChannelMap_Free(&map);
        return added;
    };
    const int32_t capacities[] = {1, 2, 4};
    // Given out of order, so the sorted result 0, 5, 10 can only come from the store's own
    // placing.
    const float frames[] = {10, 0, 5};
    for (int32_t i = 0; i < 3; i++) {
        int64_t before = store->changeStamp;
        ASSERT_TRUE(add(frames[i]));
        EXPECT_EQ(store->capacity, capacities[i]);
        EXPECT_TRUE(store->IsNewerThan(before));
    }
    EXPECT_EQ(store->keyframes[0]->frame, 0.0f);
    EXPECT_EQ(store->keyframes[1]->frame, 5.0f);
    EXPECT_EQ(store->keyframes[2]->frame, 10.0f);
    EXPECT_FALSE(add(5));
    // NaN compares false with every number, itself included, so it has no place in a sorted list
    // and could not be recognised as a repeat.
    EXPECT_FALSE(add(std::nanf(""))) << "a key at no frame could never be reached";
    EXPECT_EQ(store->count, 3);
    ASSERT_TRUE(add(7));
    // 7 goes between 5 and 10 and pushes 10 to index 3, which fills the capacity of 4. Adding 20
    // then doubles it to 8.
    EXPECT_EQ(store->keyframes[2]->frame, 7.0f);
    // The store is stamped right after the keyframe it took in, so the two stamps differ by
    // exactly one.
    EXPECT_EQ(store->changeStamp, store->keyframes[2]->changeStamp + 1);
    EXPECT_FALSE(store->keyframes[2]->disabled); // the flag is not kept
    ASSERT_TRUE(add(20));
    EXPECT_EQ(store->capacity, 8);
    // A keyframe follows its channel data's changes.
    Keyframe* key = store->keyframes[0];
    int64_t stamp = key->changeStamp;
    key->FirstChannel()->Touch();
    EXPECT_TRUE(key->IsNewerThan(stamp));
}

TEST_F(SequenceModel, FindKeyframesOfEveryLoopMode)
{
    // One move of the head per case. first0 to last0 is the run of key indices it crossed, first1
    // to last1 a second run after a wrap or bounce, and -1 marks a run that is not there. Going
    // backward, first is the higher index: from 5 to 3 the keys at 5 and 4 give 2 and 1, and the
    // key at the end of the move is left out.
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> keys;
        // Mode 0 plays straight on, 1 wraps at the length and 2 turns back. In mode 3 the search
        // reports nothing, although the key at 1 lies within the move from 0 to 5.
        int32_t mode;
        bool includeEnds;
        float rate, length, from, to, direction;
        bool found;
        // In the wrap from 8 to 2 over a length of 10, the keys at 8 and 10 form the first run, 2
        // to 3. The second run starts again at frame 0 and is 0 to 0: the key at 2 is left out
        // even with includeEnds.
        int32_t first0, last0, first1, last1;
    } cases[] = {
        {"empty store", {}, 0, false, 1, 10, 0, 5, 1, false, -1, -1, -1, -1},
        {"mode 3", {{1, 0}}, 3, false, 1, 10, 0, 5, 1, false, -1, -1, -1, -1},
        {"start of the move, not its end", {{0, 0}, {1, 0}}, 0, false, 1, 1, 0, 1, 1, true, 0, 0, -1, -1},
        {"end taken with includeEnds", {{0, 0}, {1, 0}}, 0, true, 1, 1, 0, 1, 1, true, 0, 1, -1, -1},
        {"backward", {{3, 0}, {4, 0}, {5, 0}}, 0, false, 1, 10, 5, 3, -1, true, 2, 1, -1, -1},
        {"loop wrap", {{0, 0}, {2, 0}, {8, 0}, {10, 0}}, 1, true, 1, 10, 8, 2, 1, true, 2, 3, 0, 0},
        {"loop from the end", {{0, 0}, {2, 0}, {8, 0}, {10, 0}}, 1, true, 1, 10, 10, 2, 1, true, -1, -1, 0, 0},
        {"ping-pong bounce", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 2, false, 1, 10, 3, 3.5f, 1, true, 3, 1, 0, 3},
        {"ping-pong plain move", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 2, false, 1, 10, 3, 4, 1, true, 3, 3, -1,
            -1},
        {"only the last key starting before the move", {{0, 10}, {5, 1}}, 0, false, 1, 20, 7, 8, 1, false, -1, -1,
            -1, -1},
        {"a key reaching into the move", {{4, 2}}, 0, false, 1, 20, 6, 7, 1, true, 0, 0, -1, -1},
        {"a key inside the move", {{4, 2}}, 0, false, 1, 20, 3, 5, 1, true, 0, 0, -1, -1},
    };
    // Key lengths matter as well. A key at 4 with length 2 reaches 6 and is found by a move
    // starting there. For the move from 7 to 8, only the key at 5 is considered; it ends at 6, so
    // nothing is found, though the key at 0 reaches 10.
    for (const Case& c : cases) {
        CKeyFrameStore* store = Store(c.keys);
        // Left without values because FindKeyframes has to write all four entries even when it
        // finds nothing; they are compared in every case.
        int32_t first[2], last[2];
        bool found =
            store->FindKeyframes(c.mode, first, last, c.includeEnds, false, c.rate, c.length, c.from, c.to, c.direction);
        EXPECT_EQ(found, c.found) << c.what;
        EXPECT_EQ((std::vector<int32_t>{first[0], last[0], first[1], last[1]}),
            (std::vector<int32_t>{c.first0, c.last0, c.first1, c.last1}))
            << c.what;
    }
}

} // namespace

namespace {

TEST_F(SequenceModel, ObjectIndicesOfNestedSequencesOnceEach)
{
    CSequence* outer = SequenceManager_NewSequence();
    CSequence* inner = SequenceManager_NewSequence();
    CSequenceBaseTrack* instances = Keep(SequenceTrack_New(TRACK_INSTANCE));
    // The keys name the objects 3, 5 and 3, so one of them is repeated within a single track.
    for (int32_t k = 0; k < 3; k++)
        SequenceTrack_AddKeyframe(instances, float(k), 1, float(k == 1 ? 5 : 3));
    inner->AddTrack(instances);
    // The outer sequence holds the inner one and itself; the inner one holds the outer one.
    CSequenceBaseTrack* nested = Keep(SequenceTrack_New(TRACK_SEQUENCE));
    SequenceTrack_AddKeyframe(nested, 0, 1, float(inner->index));
    SequenceTrack_AddKeyframe(nested, 1, 1, float(outer->index));
    outer->AddTrack(nested);
    CSequenceBaseTrack* back = Keep(SequenceTrack_New(TRACK_SEQUENCE));
    // This closes a second cycle, besides the one where outer holds itself. The search has to
    // remember the sequences it has visited, or it would never end.
    SequenceTrack_AddKeyframe(back, 0, 1, float(outer->index));
    inner->AddTrack(back);
    CSequenceBaseTrack* own = Keep(SequenceTrack_New(TRACK_INSTANCE));
    SequenceTrack_AddKeyframe(own, 0, 1, 7);
    outer->AddTrack(own);
    int32_t count = -1;
    int32_t* objects = outer->GetObjectIndices(&count);
    // The order is part of the check. The track added last to outer comes first and gives 7; the
    // nested track then leads into inner, whose 3, 5, 3 are reduced to 3 and 5.
    EXPECT_EQ(std::vector<int32_t>(objects, objects + count), (std::vector<int32_t>{7, 3, 5}));
    // The array belongs to the caller, who has to free it through the memory manager.
    MemoryManager::Free(objects);
}

TEST_F(SequenceModel, InstanceIdsReuseFreedSlotsAndFreeAllEmptiesTheTables)
{
    CSequenceInstance* made[3];
    for (CSequenceInstance*& instance : made)
        instance = SequenceManager_CreateInstance();
    SequenceManager_DestroyInstance(made[1]);
    CSequenceInstance* next = SequenceManager_CreateInstance();
    // Slot 1, freed from the middle, is used again instead of a new slot 3.
    EXPECT_EQ(next->index, 1);
    // With a sequence and a curve added to the instances, FreeAll has something to clear in all
    // three tables. The sequence table must give up its capacity too, not just its entries.
    SequenceManager_NewSequence();
    AnimCurveManager_NewCurve();
    SequenceManager_FreeAll();
    EXPECT_EQ(SequenceManager_GetInstance(0), nullptr);
    EXPECT_EQ(SequenceManager_Used(), 0);
    EXPECT_EQ(SequenceManager_Capacity(), 0);
    EXPECT_EQ(AnimCurveManager_Count(), 0);
}

} // namespace
