// The "SEQN" chunk read back through the game-file load, and the preparation that binds the functions
// it names.
#include "anim/anim_load.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/anim_curve.h"
#include "anim/anim_setup.h"
#include "anim/asset_names.h"
#include "anim/sequence.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_track.h"
#include "core/rvalue.h"
#include "gamedata/gamedata_curves.h"
#include "gamedata/gamedata_sequences.h"
#include "support/game_load_fixture.h"
#include "support/gc_test_roots.h"

namespace {

// Writes sequences, and curves where a test gives them, into a game file, loads it and inspects
// the tables the load filled. The free helpers Key, TrackChannel and TrackOf build plain records
// that a test can still alter, nest or damage before LoadSequences writes them. The sequence
// tables are shared by all tests, so TearDown empties them before the base fixture goes.
class SequenceChunk : public GameLoadTest {
protected:
    void TearDown() override
    {
        SequenceManager_FreeAll();
        GameLoadTest::TearDown();
    }
    bool LoadSequences(const std::vector<GDSequence>& sequences, const std::vector<GDCurve>& curves = {})
    {
        GDWriter w = Begin();
        GD_WriteSequences(w, sequences);
        // Without curves no curve chunk is written at all, so a load with one and a load without
        // one are both covered.
        if (!curves.empty())
            GD_WriteAnimCurves(w, curves);
        Finish(w);
        // Taken after writing and just before loading, this is the id the first track read will
        // get. Tests that put ids into link tags compare it with the number they assumed.
        m_firstId = SequenceTrack_NextId();
        return Load();
    }
    // Only for use after a successful load: the sequence is dereferenced without a check.
    static CKeyFrameStore* Messages(int32_t index) { return SequenceManager_GetSequence(index)->messageEventKeyframes; }
    int32_t m_firstId = 0;
};

// The written channel count follows the vector unless a test sets overrideCount and countOverride
// on the returned key, which is how the damaged counts are made.
GDSeqKey Key(float frame, float length, std::vector<GDSeqChannel> channels)
{
    GDSeqKey key;
    key.frame = frame;
    key.length = length;
    key.channels = std::move(channels);
    return key;
}

// A text may be null, which loads back as a null string. The pointers are kept as given and must
// live until the file is written, as string literals do.
GDSeqChannel TrackChannel(int32_t number, int32_t value, std::vector<const char*> texts = {})
{
    GDSeqChannel c;
    c.channel = number;
    c.value = value;
    c.texts = std::move(texts);
    return c;
}

// The type name and the kind number are set separately, so a test can pair a name the loader does
// not know with an ordinary kind.
GDSeqTrack TrackOf(const char* typeName, int32_t kind, std::vector<GDSeqKey> keys = {})
{
    GDSeqTrack t;
    t.typeName = typeName;
    t.kind = kind;
    t.keys = std::move(keys);
    return t;
}

TEST_F(SequenceChunk, ALoadStartsFromEmptyTables)
{
    // What an earlier game or script left: a sequence past the file's count, an instance and a curve,
    // made while that game's roots were there.
    {
        GCTestRootContainer earlierRoots;
        // Slot 4 lies past the single entry of the file, so a load that merely overwrote the slots
        // it reads would leave this sequence behind.
        SequenceManager_SetSequence(4, new CSequence());
        SequenceManager_CreateInstance();
        AnimCurveManager_NewCurve();
    }
    GDSequence only;
    only.name = "only";
    ASSERT_TRUE(LoadSequences({only}));
    EXPECT_EQ(SequenceManager_Used(), 1);
    EXPECT_EQ(SequenceManager_GetSequence(4), nullptr);
    EXPECT_EQ(SequenceManager_GetInstance(0), nullptr);
    // The file has no curve chunk, yet the old curve must be gone: clearing the table cannot be
    // left to the reading of that chunk.
    EXPECT_EQ(AnimCurveManager_Count(), 0);
}

TEST_F(SequenceChunk, NoEntriesMakeNoSequence)
{
    // An empty list is a valid file: the load succeeds and leaves the table without sequences.
    ASSERT_TRUE(LoadSequences({}));
    EXPECT_EQ(SequenceManager_Used(), 0);
}

TEST_F(SequenceChunk, RecordFieldsAndDefaultSlots)
{
    GDSequence first;
    first.name = "seq_intro";
    // The values differ from one another, so two fields read in the wrong order would show up. The
    // negative xorigin also shows that the sign survives.
    first.loopMode = 2;
    first.playbackSpeed = 12.5f;
    first.playbackSpeedType = 1;
    first.length = 60;
    first.xorigin = -7;
    first.yorigin = 9;
    first.volume = 0.5f;
    GDSequence missing;
    // An absent entry still takes its place: slot 1 gets a default sequence without a name, with
    // length 0 and speed 30, and the third record keeps index 2.
    missing.present = false;
    GDSequence third;
    third.misalign = 2; // the keyframe block then starts after two bytes of padding
    third.tracks = {TrackOf("GraphicTrack", 1, {Key(3, 12, {TrackChannel(0, 7)})})};
    ASSERT_TRUE(LoadSequences({first, missing, third})) << m_output;
    ASSERT_EQ(SequenceManager_Used(), 3);
    CSequence* a = SequenceManager_GetSequence(0);
    EXPECT_STREQ(a->name, "seq_intro");
    EXPECT_EQ(a->loopMode, 2);
    EXPECT_EQ(a->playbackSpeed, 12.5f);
    EXPECT_EQ(a->playbackSpeedType, 1);
    EXPECT_EQ(a->xorigin, -7.0f);
    EXPECT_EQ(a->yorigin, 9.0f);
    EXPECT_EQ(a->volume, 0.5f);
    EXPECT_TRUE(a->fromGameData);
    CSequence* b = SequenceManager_GetSequence(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->index, 1);
    EXPECT_EQ(b->name, nullptr);
    EXPECT_EQ(b->length, 0.0f);
    EXPECT_EQ(b->playbackSpeed, 30.0f);
    EXPECT_EQ(SequenceManager_FindIndex("seq_intro"), 0);
    CSequenceBaseTrack* graphic = SequenceManager_GetSequence(2)->tracks;
    ASSERT_NE(graphic, nullptr);
    ASSERT_EQ(graphic->keyframes->count, 1);
    // The written frame 3, length 12 and sprite 7 come back only if the reader stepped over the
    // two padding bytes.
    Keyframe* key = graphic->keyframes->keyframes[0];
    EXPECT_EQ(key->frame, 3.0f);
    EXPECT_EQ(key->length, 12.0f); // a graphic key keeps its stored length
    EXPECT_EQ(key->FirstChannel()->spriteIndex, 7);
}

TEST_F(SequenceChunk, EventKeysSnapToTheEndAndLoseTheirLength)
{
    GDSequence s;
    s.length = 60;
    // Against a length of 60, 59.9999 is close enough to be stored as 60, while 59.9 is not and
    // 60.5 stays past the end. Sorted, the keys become 59.9, 60, 60.5, though the file gives
    // 59.9999 first.
    for (float frame : {59.9999f, 59.9f, 60.5f})
        s.messages.push_back(Key(frame, 12, {TrackChannel(0, 0, {"first"}), TrackChannel(0, 0, {"second", nullptr})}));
    s.moments = {Key(10, 12, {TrackChannel(0, 0, {"abs"})})};
    ASSERT_TRUE(LoadSequences({s})) << m_output;
    CKeyFrameStore* messages = Messages(0);
    ASSERT_EQ(messages->count, 3);
    EXPECT_EQ(messages->keyframes[0]->frame, 59.9f);
    EXPECT_EQ(messages->keyframes[1]->frame, 60.0f);
    EXPECT_EQ(messages->keyframes[2]->frame, 60.5f);
    for (int32_t i = 0; i < 3; i++)
        EXPECT_EQ(messages->keyframes[i]->length, 0.0f);
    // The repeated channel keeps the second record.
    Keyframe* key = messages->keyframes[0];
    ASSERT_EQ(ChannelMap_Count(key->channels), 1);
    CTrackKeyBase* data = key->FirstChannel();
    // The null text counts as a message of its own, so the second record's two texts give a count
    // of 2.
    ASSERT_EQ(data->messageCount, 2);
    EXPECT_STREQ(data->messages[0], "second");
    EXPECT_EQ(data->messages[1], nullptr);
    CKeyFrameStore* moments = SequenceManager_GetSequence(0)->momentKeyframes;
    ASSERT_EQ(moments->count, 1);
    EXPECT_EQ(moments->keyframes[0]->length, 0.0f);
    // The load keeps the function's name as text. Looking it up is the work of Sequence_Prepare,
    // which this test does not call.
    EXPECT_STREQ(moments->keyframes[0]->FirstChannel()->functionName, "abs");
}

TEST_F(SequenceChunk, TagsResourcesLinksAndChannelLayouts)
{
    GDSeqTrack first = TrackOf("SpriteFramesTrack", 13, {Key(0, 4, {TrackChannel(0, 2)})});
    GDSeqTrack linkedBack = TrackOf("SpriteFramesTrack", 13, {Key(8, 4, {TrackChannel(0, 5)})});
    // Two link tags (the second wins), an invisible tag, and an unknown kind that takes one word.
    linkedBack.tagCount = 4;
    // 0x100 is stored lowest byte first as 00 01 00 00, so its first byte is 0 and the key reads
    // false, where a test of the whole word would give true.
    GDSeqTrack linkedAhead =
        TrackOf("BoolTrack", 5, {Key(1, 1, {TrackChannel(0, 0x100)}), Key(2, 1, {TrackChannel(0, 1)})});
    GDSeqResource other;
    // A resource of a foreign type has to be passed over without upsetting the one after it: two
    // go in, and the track ends with one curve.
    other.type = "QMSomethingElse";
    GDSeqResource curve;
    curve.curve.channels.push_back(GDCurveChannel{"c", 0, 16, {{0, 0}, {1, 1}}});
    linkedAhead.resources = {other, curve};
    GDSeqTrack group = TrackOf("GroupTrack", 11);
    group.subTracks = {TrackOf("StringTrack", 6, {Key(0, 1, {TrackChannel(3, 0, {"text"})})})};
    GDSequence s;
    s.tracks = {first, linkedBack, linkedAhead, group};
    // Ids are given in reading order: first, linkedBack, linkedAhead, group, group's string track.
    int32_t base = SequenceTrack_NextId();
    // The first link names linkedAhead (base + 2) and the second names the first track (base), so
    // the winner is a track already read. The tags are set on s.tracks because it holds copies of
    // the locals.
    s.tracks[1].tagWords = {TRACK_TAG_LINK, base + 2, TRACK_TAG_LINK, base, TRACK_TAG_INVISIBLE, 7};
    s.tracks[2].tagCount = 1;
    // base + 3 is the group track, which is not read until after this one.
    s.tracks[2].tagWords = {TRACK_TAG_LINK, base + 3};
    ASSERT_TRUE(LoadSequences({s})) << m_output;
    // The links were written with ids counted from base, so they point at the right tracks only if
    // writing the file used up no id.
    ASSERT_EQ(m_firstId, base);

    CSequence* sequence = SequenceManager_GetSequence(0);
    // The list runs from the last read to the first.
    CSequenceBaseTrack* t = sequence->tracks;
    ASSERT_EQ(t->type, TRACK_GROUP);
    CSequenceBaseTrack* boolTrack = t->nextTrack;
    CSequenceBaseTrack* back = boolTrack->nextTrack;
    CSequenceBaseTrack* front = back->nextTrack;
    EXPECT_EQ(front->id, base);
    EXPECT_EQ(front->nextTrack, nullptr);

    EXPECT_EQ(back->GetLinkedTrack(), front);
    EXPECT_FALSE(back->IsVisible());
    EXPECT_EQ(back->keyframes->count, 0);
    ASSERT_EQ(front->keyframes->count, 2); // the linked track's keys went to the earlier track
    // front had its own key at frame 0; linkedBack's key at frame 8 sorts behind it as entry 1 and
    // brings its image 5 along.
    EXPECT_EQ(front->keyframes->keyframes[1]->FirstChannel()->imageIndex, 5);

    // Linked to a track read later: its keys stay its own.
    EXPECT_EQ(boolTrack->keyframes->count, 2);
    EXPECT_FALSE(boolTrack->keyframes->keyframes[0]->FirstChannel()->boolValue); // 0x100: only the first byte
    EXPECT_TRUE(boolTrack->keyframes->keyframes[1]->FirstChannel()->boolValue);
    ASSERT_EQ(boolTrack->curveCount, 1);
    // A track's curve is registered in the curve table under its own index, although it is not
    // marked as coming from the game data.
    EXPECT_EQ(AnimCurveManager_GetCurve(boolTrack->curves[0]->index), boolTrack->curves[0]);
    EXPECT_FALSE(boolTrack->curves[0]->fromGameData);

    CSequenceBaseTrack* text = t->tracks;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->parent, t);
    EXPECT_STREQ(text->keyframes->keyframes[0]->FindChannel(3)->text, "text");
}

// A block's keys join the store in frame order whatever order the file gives, the first of a repeated
// frame wins, and a channel repeated in one key keeps its first place with its last data: the order and
// repeats of a damaged file cost n log n, as the one-by-one rules would have left them.
// Channels lie in the slots of the keyframe's hash map: a repeated channel keeps its last data, and the
// map is walked in slot order, not in the order the file gave.
TEST_F(SequenceChunk, KeysInAnyOrderSettleAsOneByOneAndChannelsLieInTheirSlots)
{
    GDSequence s;
    // The frames arrive as 5, 1, 5, 3 and settle as 1, 3, 5. The second key at 5, with image 99,
    // is dropped because the frame is already taken.
    s.tracks = {TrackOf("SpriteFramesTrack", 13,
                        {Key(5, 1, {TrackChannel(2, 20), TrackChannel(0, 21), TrackChannel(2, 22)}),
                         Key(1, 1, {TrackChannel(0, 11)}), Key(5, 1, {TrackChannel(0, 99)}),
                         Key(3, 1, {TrackChannel(7, 31), TrackChannel(1, 32)})})};
    ASSERT_TRUE(LoadSequences({s})) << m_output;
    CKeyFrameStore* store = SequenceManager_GetSequence(0)->tracks->keyframes;
    ASSERT_EQ(store->count, 3);
    EXPECT_EQ(store->keyframes[0]->frame, 1.0f);
    EXPECT_EQ(store->keyframes[1]->frame, 3.0f);
    EXPECT_EQ(store->keyframes[2]->frame, 5.0f);
    // (channel, image) of each occupied slot, in slot order.
    auto slots = [](const Keyframe* key) {
        std::vector<std::pair<int32_t, int32_t>> out;
        // Empty slots give null and are skipped, so the result shows the order of the occupied
        // slots but not their numbers.
        for (int32_t slot = 0; slot < ChannelMap_Slots(key->channels); slot++)
            if (const CTrackKeyBase* data = ChannelMap_At(key->channels, slot))
                out.push_back({data->channel, data->imageIndex});
        return out;
    };
    using Slots = std::vector<std::pair<int32_t, int32_t>>;
    // Channel 7 comes before channel 1, so slot order is not the order of the channel numbers.
    EXPECT_EQ(slots(store->keyframes[1]), (Slots{{7, 31}, {1, 32}}));
    // Channel 2 then 0 fill a map of two slots from its end; the third insert doubles it to four.
    EXPECT_EQ(slots(store->keyframes[2]), (Slots{{0, 21}, {2, 22}}));
    // FirstChannel means the first occupied slot: channel 0 with image 21, even though the file
    // lists channel 2 first.
    EXPECT_EQ(store->keyframes[2]->FirstChannel()->imageIndex, 21);
}

TEST_F(SequenceChunk, CurvesOfTracksMoveAsideForTheCurveChunk)
{
    GDSeqTrack real = TrackOf("RealTrack", 3);
    real.resources.resize(1);
    // This curve is read before the curve chunk and takes slot 0 of the table, the very slot the
    // chunk's first curve needs.
    real.resources[0].curve.channels.push_back(GDCurveChannel{"own", 0, 16, {{0, 0}, {1, 1}}});
    GDSeqChannel c = TrackChannel(0, 0);
    c.real = 2.5f;
    c.curveIndex = 0;
    GDSeqChannel embedded = TrackChannel(1, 0);
    embedded.embeddedCurve = true;
    // The embedded curve rises from 0 to 4 between 0 and 1, so the value at 0.5 checked at the end
    // is 2.
    embedded.curve.channels.push_back(GDCurveChannel{"e", 0, 16, {{0, 0}, {1, 4}}});
    real.keys = {Key(0, 10, {c, embedded})};
    real.interpolation = 1;
    GDSequence s;
    s.tracks = {real};
    GDCurve asset{"asset", {}};
    asset.channels.push_back(GDCurveChannel{"x", 0, 16, {{0, 0}, {1, 100}}});
    ASSERT_TRUE(LoadSequences({s}, {asset})) << m_output;
    CSequenceBaseTrack* track = SequenceManager_GetSequence(0)->tracks;
    EXPECT_EQ(track->interpolation, 1);
    CAnimCurve* fromChunk = AnimCurveManager_GetCurve(0);
    ASSERT_NE(fromChunk, nullptr);
    EXPECT_STREQ(fromChunk->name, "asset");
    EXPECT_EQ(track->curves[0]->index, 1); // moved out of slot 0, its index following
    EXPECT_EQ(AnimCurveManager_GetCurve(1), track->curves[0]);
    Keyframe* key = track->keyframes->keyframes[0];
    EXPECT_EQ(key->FindChannel(0)->value, 2.5f);
    // The key was written with curve index 0. That has to mean the chunk's curve, not the track's
    // own curve that held slot 0 for a while during the load.
    EXPECT_EQ(key->FindChannel(0)->GetCurve(), fromChunk);
    CAnimCurve* own = key->FindChannel(1)->GetCurve();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->index, -1); // a key's own curve is not registered
    EXPECT_FLOAT_EQ(own->channels[0]->Evaluate(0.5f), 2.0f);
}

// The data offset and length of the file's "SEQN" chunk, found by walking the chunk headers.
void SeqnChunk(const std::vector<uint8_t>& file, size_t* data, size_t* length)
{
    *data = *length = 0;
    // The chunks begin at byte 8, each with a four-byte tag, a four-byte size and then its data.
    // The loop condition keeps the header read inside the file. If the tag is not met, both
    // results stay 0 and the caller's check on the length stops the test.
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t size;
        // Copied byte by byte because a header may lie at an address that is not aligned for a
        // uint32_t.
        std::memcpy(&size, file.data() + at + 4, 4);
        if (std::memcmp(file.data() + at, "SEQN", 4) == 0) {
            *data = at + 8;
            *length = size;
            return;
        }
        // The size leaves out the header's eight bytes: a chunk at 8 with size 20 is followed by
        // one at 36.
        at += 8 + size;
    }
}

// Every refusal names an offset inside the chunk: a reader of the file finds the damaged record there.
TEST_F(SequenceChunk, DamagedRecordsFailTheLoadAtAnOffsetInsideTheChunk)
{
    // NONE marks a case whose damage is already in the record handed to the writer. The other
    // values change a word of the finished file, for damage the record's fields are not used to
    // express.
    enum Patch { NONE, ENTRY_PAST_FILE, ENTRY_BEFORE_CHUNK, NAME_PAST_FILE, TRACK_NAME_PAST_FILE };
    struct Case {
        const char* what;
        GDSequence sequence;
        Patch patch;
    };
    std::vector<Case> cases;
    GDSequence unknown;
    unknown.tracks = {TrackOf("NoSuchTrack", 11)};
    cases.push_back({"unknown track kind", unknown, NONE});
    GDSequence negativeKeys;
    negativeKeys.messages = {Key(0, 0, {})};
    negativeKeys.messages[0].overrideCount = true;
    // A count below zero must be refused, not taken for an empty list.
    negativeKeys.messages[0].countOverride = -1;
    cases.push_back({"negative channel count", negativeKeys, NONE});
    GDSequence hugeTags;
    hugeTags.tracks = {TrackOf("GroupTrack", 11)};
    // The count is positive but needs far more words than the chunk has left, so a check of the
    // sign alone would not catch it.
    hugeTags.tracks[0].tagCount = 0x7fffffff;
    cases.push_back({"huge tag count", hugeTags, NONE});
    GDSequence negativeTags;
    negativeTags.tracks = {TrackOf("GroupTrack", 11)};
    negativeTags.tracks[0].tagCount = -3;
    cases.push_back({"negative tag count", negativeTags, NONE});
    GDSequence hugeKeys;
    hugeKeys.tracks = {TrackOf("GraphicTrack", 1, {Key(0, 1, {TrackChannel(0, 1)})})};
    hugeKeys.tracks[0].keys[0].overrideCount = true;
    // With a record size that is a multiple of four bytes, 0x40000000 records come to a multiple
    // of 2^32, which is 0 in 32-bit arithmetic. A bound worked out that way would let the count
    // through.
    hugeKeys.tracks[0].keys[0].countOverride = 0x40000000;
    cases.push_back({"huge channel count", hugeKeys, NONE});
    GDSequence hugeMessages;
    hugeMessages.messages = {Key(0, 0, {TrackChannel(0, 0, {"a"})})};
    hugeMessages.messages[0].overrideCount = true;
    hugeMessages.messages[0].countOverride = 3; // the records run on into the strings
    cases.push_back({"channel records past the chunk", hugeMessages, NONE});
    GDSequence embedded;
    GDSeqChannel curved = TrackChannel(0, 0);
    curved.embeddedCurve = true;
    curved.curve.channels = {GDCurveChannel{}};
    curved.curve.channels[0].overrideCount = true;
    // This count sits deep down, in a curve inside a channel inside a key, so the bounds have to
    // be applied at that level as well.
    curved.curve.channels[0].countOverride = 0x1000000;
    embedded.tracks = {TrackOf("RealTrack", 3, {Key(0, 1, {curved})})};
    cases.push_back({"embedded curve points past the chunk", embedded, NONE});
    GDSequence plain;
    // A sound sequence shared by the four patched cases. It needs a name and a track so that both
    // string references exist to be overwritten.
    plain.name = "seq";
    plain.tracks = {TrackOf("GroupTrack", 11)};
    cases.push_back({"entry offset past the file", plain, ENTRY_PAST_FILE});
    cases.push_back({"entry offset before the chunk", plain, ENTRY_BEFORE_CHUNK});
    cases.push_back({"name reference past the file", plain, NAME_PAST_FILE});
    cases.push_back({"track type reference past the file", plain, TRACK_NAME_PAST_FILE});
    for (Case& c : cases) {
        GDWriter w = Begin();
        GD_WriteSequences(w, {c.sequence});
        // A reference and not a copy, because the patch below has to land in the bytes that Load
        // reads.
        std::vector<uint8_t>& file = Finish(w);
        size_t data, length;
        SeqnChunk(file, &data, &length);
        ASSERT_GT(length, 0u) << c.what;
        // The first entry, eight bytes into the chunk's data, holds the file offset of the
        // sequence's record.
        uint32_t record = U32At(data + 8);
        uint32_t patchAt = 0, value = 0;
        switch (c.patch) {
        case NONE: break;
        case ENTRY_PAST_FILE: patchAt = uint32_t(data + 8), value = uint32_t(file.size() + 64); break;
        // Offset 8 lies inside the file but ahead of the chunk's data, so a check against the
        // file's size alone would accept it.
        case ENTRY_BEFORE_CHUNK: patchAt = uint32_t(data + 8), value = 8; break;
        case NAME_PAST_FILE: patchAt = record, value = 0xFFFFFF00u; break;
        // The track's type reference is 0x28, or 40, bytes into the record as the writer lays out
        // plain. If that layout changes, this number has to follow.
        case TRACK_NAME_PAST_FILE: patchAt = record + 0x28, value = 0xFFFFFF00u; break;
        }
        if (c.patch != NONE)
            std::memcpy(file.data() + patchAt, &value, 4);
        EXPECT_FALSE(Load()) << c.what;
        const std::string line = "Damaged game file: chunk SEQN, file offset ";
        // Refusal alone is not enough: the message has to name the chunk, and the number behind it
        // is parsed as a file offset.
        size_t at = m_output.find(line);
        ASSERT_NE(at, std::string::npos) << c.what << ": " << m_output;
        long long offset = std::stoll(m_output.substr(at + line.size()));
        EXPECT_GE(offset, static_cast<long long>(data)) << c.what;
        EXPECT_LT(offset, static_cast<long long>(data + length)) << c.what;
        if (c.patch == ENTRY_PAST_FILE || c.patch == ENTRY_BEFORE_CHUNK) {
            // The reported place is the entry holding the bad value, not the place the value
            // points to, which would lie outside the chunk.
            EXPECT_EQ(offset, static_cast<long long>(data + 8)) << c.what << ": the entry that points outside";
        }
        if (c.patch == NAME_PAST_FILE || c.patch == TRACK_NAME_PAST_FILE) {
            EXPECT_EQ(offset, static_cast<long long>(patchAt)) << c.what << ": the reference itself";
        }
        // TearDown runs once per test, not once per case, so each round clears what its load left
        // before the next file is read.
        ChunkWalk_FreeGameData();
        SequenceManager_FreeAll();
    }
}

TEST_F(SequenceChunk, PreparationBindsEventsAndMoments)
{
    GDSequence s;
    // Only the first entry fills one of the event properties checked below. -1 and 9 come with
    // real functions but bind to none of those properties, 5 names a function that does not exist,
    // and 3 and 4 have no usable name.
    s.functions = {{0, "abs"}, {-1, "sign"}, {3, ""}, {5, "no_such_function"}, {4, nullptr}, {9, "abs"}};
    // The last moment key has no channel at all, so preparation must also get past a key with
    // nothing to bind.
    s.moments = {Key(1, 0, {TrackChannel(0, 0, {"sign"})}), Key(2, 0, {TrackChannel(0, 0, {"no_such_function"})}),
        Key(3, 0, {})};
    ASSERT_TRUE(LoadSequences({s})) << m_output;
    CSequence* sequence = SequenceManager_GetSequence(0);
    // Counted: the named entries, whether they bind or not.
    EXPECT_EQ(sequence->eventFunctionCount, 4);
    ASSERT_TRUE(Sequence_Prepare());
    EXPECT_EQ(RValue_Kind(sequence->FindValue("event_create")), uint32_t(VALUE_OBJECT));
    for (const char* unbound : {"event_destroy", "event_step", "event_step_end", "event_broadcast_message"}) {
        const RValue* v = sequence->FindValue(unbound);
        ASSERT_EQ(RValue_Kind(v), uint32_t(VALUE_REAL)) << unbound;
        EXPECT_EQ(v->real, -1.0) << unbound;
    }
    CKeyFrameStore* moments = sequence->momentKeyframes;
    CTrackKeyBase* bound = moments->keyframes[0]->FirstChannel();
    EXPECT_EQ(RValue_Kind(bound->FindValue("event")), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(bound->functionName, nullptr);
    CTrackKeyBase* unbound = moments->keyframes[1]->FirstChannel();
    EXPECT_EQ(unbound->FindValue("event")->real, -1.0);
    // The text name is dropped whether or not the lookup succeeded; what remains is the event
    // value, here -1.
    EXPECT_EQ(unbound->functionName, nullptr);
}

} // namespace
