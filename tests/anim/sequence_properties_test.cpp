// Script properties of sequences, tracks, keyframes, keyframe stores, keyframe data, curves, channels
// and points, read and written through the property machinery as compiled code does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/anim_curve.h"
#include "anim/sequence.h"
#include "anim/sequence_keys.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_track.h"
#include "anim_roots_fixture.h"
#include "core/rvalue.h"
#include "core/gc.h"
#include "core/support.h"
#include "script/code_variable.h"
#include "instance/variable_access.h"
#include "support/script_values.h"
#include "support/gc_test_roots.h"
#include "anim/anim_setup.h"

namespace {

class SequenceProperties : public AnimRootsTest {
protected:
    void SetUp() override
    {
        AnimRootsTest::SetUp();
        m_names = new VariableNamesScope();
    }
    // The sequences go first, while the base fixture is still up. The names scope is deleted last,
    // so it outlives both steps, the reverse of the order in SetUp.
    void TearDown() override
    {
        SequenceManager_FreeAll();
        AnimRootsTest::TearDown();
        delete m_names;
    }

    // The read value (the caller releases it) and the raised message, "<none>" for none.
    static std::string Read(ZyObjectBase* object, const char* name, RValue* out, int32_t index = ARRAY_INDEX_NONE)
    {
        *out = V_Kind(VALUE_UNSET);
        return Raised([&] {
            Variable_GetFromObject(object, Code_Variable_FindOrAddMember(name), index, out, false, false);
        });
    }
    // Uses EXPECT, not ASSERT, because gtest's ASSERT macros need a function returning void. After
    // a failed check the helper carries on and returns whatever v.real holds. A property that
    // reads as another kind, such as the integer "traits", needs Read itself.
    static double ReadReal(ZyObjectBase* object, const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        RValue v;
        EXPECT_EQ(Read(object, name, &v, index), "<none>") << name;
        EXPECT_EQ(RValue_Kind(&v), VALUE_REAL) << name;
        double x = v.real;
        RValue_Release(&v);
        return x;
    }
    static std::string ReadText(ZyObjectBase* object, const char* name)
    {
        RValue v;
        EXPECT_EQ(Read(object, name, &v), "<none>") << name;
        std::string text = V_Text(v);
        RValue_Release(&v);
        return text;
    }
    // The objects of an array read (numbers as null).
    static std::vector<ZyObjectBase*> ReadObjects(ZyObjectBase* object, const char* name)
    {
        RValue v;
        EXPECT_EQ(Read(object, name, &v), "<none>") << name;
        std::vector<ZyObjectBase*> out;
        EXPECT_EQ(RValue_Kind(&v), VALUE_ARRAY) << name;
        if (RValue_Kind(&v) == VALUE_ARRAY)
            for (int32_t i = 0; i < v.arr->m_length; i++)
                out.push_back(RValue_Kind(&v.arr->m_items[i]) == VALUE_OBJECT ? v.arr->m_items[i].obj : nullptr);
        RValue_Release(&v);
        return out;
    }
    // Copies the real field of each item without checking its kind. A value that is not an array
    // gives an empty vector here, so the comparison in the test is what fails.
    static std::vector<double> ReadReals(ZyObjectBase* object, const char* name)
    {
        RValue v;
        EXPECT_EQ(Read(object, name, &v), "<none>") << name;
        std::vector<double> out;
        if (RValue_Kind(&v) == VALUE_ARRAY)
            for (int32_t i = 0; i < v.arr->m_length; i++)
                out.push_back(v.arr->m_items[i].real);
        RValue_Release(&v);
        return out;
    }
    // Writes the value (released afterwards); the raised message, "<none>" for none.
    static std::string Write(ZyObjectBase* object, const char* name, RValue value, int32_t index = ARRAY_INDEX_NONE)
    {
        GCLocalRoot keepValue(&value); // as the caller's stack slot would hold it
        std::string raised = Raised([&] {
            Variable_SetOnObject(object, Code_Variable_FindOrAddMember(name), index, &value);
        });
        RValue_Release(&value);
        return raised;
    }
    // What the write printed on the console.
    static std::string Printed(ZyObjectBase* object, const char* name, RValue value)
    {
        testing::internal::CaptureStdout();
        std::string raised = Write(object, name, value);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(raised, "<none>") << name;
        return out;
    }

    // A new array value of the objects (null as the number 3).
    static RValue Array(std::vector<ZyObjectBase*> objects)
    {
        RValue v = V_Kind(VALUE_ARRAY);
        v.arr = RefDynamicArrayOfRValue::Create();
        RefDynamicArrayOfRValue::Grow(v.arr, int64_t(objects.size()));
        for (size_t i = 0; i < objects.size(); i++) {
            RValue* item = &v.arr->m_items[i];
            if (objects[i]) {
                item->obj = objects[i];
                item->kind = VALUE_OBJECT;
            } else {
                // Only the number is stored here; the kind is left as Grow set it. The tests use
                // such an item as the entry of the wrong type.
                item->real = 3;
            }
        }
        return v;
    }
    // Like the number branch of Array, this fills in only the real field and relies on the kind
    // that Grow gives new items. An empty vector makes an array of length 0, which the "events"
    // test uses to clear a list.
    static RValue Numbers(std::vector<double> numbers)
    {
        RValue v = V_Kind(VALUE_ARRAY);
        v.arr = RefDynamicArrayOfRValue::Create();
        RefDynamicArrayOfRValue::Grow(v.arr, int64_t(numbers.size()));
        for (size_t i = 0; i < numbers.size(); i++)
            v.arr->m_items[i].real = numbers[i];
        return v;
    }

    static CSequenceBaseTrack* Track(int32_t type, CSequence* owner)
    {
        CSequenceBaseTrack* t = Keep(SequenceTrack_New(type));
        owner->AddTrack(t);
        return t;
    }
    // Builds a map holding one channel, number 0, of the track's own type, and adds a keyframe
    // with it. AddKeyframe reports only success, so the new keyframe is looked up by its frame.
    // The exact float comparison works because the stored frame is the very value passed in; with
    // two keyframes on one frame the first would be returned.
    static Keyframe* AddKey(CSequenceBaseTrack* track, float frame)
    {
        ChannelMap map{};
        auto* data = Keep(new CTrackKeyBase(track->type));
        data->channel = 0;
        ChannelMap_Insert(&map, 0, data);
        EXPECT_TRUE(track->keyframes->AddKeyframe(frame, 1, false, false, &map));
        for (int32_t i = 0; i < track->keyframes->count; i++)
            if (track->keyframes->keyframes[i]->frame == frame)
                return track->keyframes->keyframes[i];
        return nullptr;
    }

    VariableNamesScope* m_names = nullptr;
};

TEST_F(SequenceProperties, SequenceScalars)
{
    CSequence* s = SequenceManager_NewSequence();
    EXPECT_STREQ(s->m_className, "Sequence");
    EXPECT_EQ(ReadText(s, "name"), "");
    EXPECT_EQ(Write(s, "name", V_String("intro")), "<none>");
    EXPECT_EQ(ReadText(s, "name"), "intro");
    EXPECT_EQ(ReadReal(s, "playbackSpeed"), 30.0);

    // The fraction is dropped, so 2.7 is stored as 2. The values 3.5 and -1 below are out of
    // range: they print a message, raise nothing and leave the 2 in place.
    EXPECT_EQ(Write(s, "loopmode", V_Real(2.7)), "<none>");
    EXPECT_EQ(s->loopMode, 2);
    EXPECT_EQ(Printed(s, "loopmode", V_Real(3.5)),
        "Trying to set loopmode property of sequence to out-of-bounds value 3.500000\n");
    EXPECT_EQ(Printed(s, "loopmode", V_Real(-1)),
        "Trying to set loopmode property of sequence to out-of-bounds value -1.000000\n");
    EXPECT_EQ(s->loopMode, 2);
    // Here 2 is already out of bounds, while 1 is accepted below.
    EXPECT_EQ(Printed(s, "playbackSpeedType", V_Real(2)),
        "Trying to set playbackSpeedType property of sequence to out-of-bounds value 2.000000\n");
    EXPECT_EQ(Write(s, "playbackSpeedType", V_Real(1)), "<none>");
    EXPECT_EQ(s->playbackSpeedType, 1);

    // Floats: as given, negatives to 0, not above 0 to 0.
    struct Case {
        // The limit at 0 holds for length and volume; the origins and playbackSpeed keep their
        // negative values. NaN is covered because it is not above 0 in a comparison, so a check
        // written as "below 0" would let it through.
        const char* name;
        double written;
        double read;
    } cases[] = {
        {"length", -5, 0}, {"length", 12.5, 12.5}, {"volume", -1, 0}, {"volume", std::nan(""), 0},
        {"volume", 0.5, 0.5}, {"xorigin", -4, -4}, {"yorigin", 7, 7}, {"playbackSpeed", -2, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Write(s, c.name, V_Real(c.written)), "<none>") << c.name;
        EXPECT_EQ(ReadReal(s, c.name), c.read) << c.name << " " << c.written;
    }
    RValue v;
    // These properties are not arrays, so even index 0 is refused, and messageEventKeyframes is
    // among them. Nothing needs releasing, as each read is expected to raise.
    for (const char* name : {"name", "loopmode", "length", "messageEventKeyframes"})
        EXPECT_EQ(Read(s, name, &v, 0), "trying to index a property which is not an array") << name;
    EXPECT_EQ(Write(s, "length", V_Real(1), 0), "trying to index a property which is not an array");
    EXPECT_EQ(ReadReal(s, "event_create"), -1.0); // the plain event properties stay
}

TEST_F(SequenceProperties, TrackListsAndTheirGuards)
{
    CSequence* s = SequenceManager_NewSequence();
    CSequenceBaseTrack* a = Keep(SequenceTrack_New(TRACK_GROUP));
    CSequenceBaseTrack* b = Keep(SequenceTrack_New(TRACK_GROUP));
    CSequenceBaseTrack* c = Keep(SequenceTrack_New(TRACK_GROUP));
    // A sequence reads its tracks back in the reverse of the array order, c, b, a, whereas a track
    // given the same array below keeps the order a, b, c.
    EXPECT_EQ(Write(s, "tracks", Array({a, b, c})), "<none>");
    EXPECT_EQ(ReadObjects(s, "tracks"), (std::vector<ZyObjectBase*>{c, b, a}));
    // The owner sits in a second sequence, so the list of s holds just a, b and c and must read as
    // empty once the owner has taken them.
    CSequenceBaseTrack* owner = Track(TRACK_GROUP, SequenceManager_NewSequence());
    EXPECT_EQ(Write(owner, "tracks", Array({a, b, c})), "<none>");
    EXPECT_EQ(ReadObjects(owner, "tracks"), (std::vector<ZyObjectBase*>{a, b, c}));
    for (CSequenceBaseTrack* t : {a, b, c})
        EXPECT_EQ(t->parent, owner);
    // The tracks left the sequence's list when the track took them.
    EXPECT_EQ(ReadObjects(s, "tracks"), std::vector<ZyObjectBase*>{});

    // One bad entry refuses the whole array: although entry 0 is a valid track, the list still
    // reads a, b, c afterwards.
    EXPECT_EQ(Write(owner, "tracks", Array({a, nullptr})), "Entry 1 in array passed to tracks property is not a track");
    // A value that is not an array is ignored without an error, unlike an array with a bad entry.
    EXPECT_EQ(Write(owner, "tracks", V_Real(5)), "<none>");
    EXPECT_EQ(Write(owner, "tracks", V_String("x")), "<none>");
    EXPECT_EQ(ReadObjects(owner, "tracks"), (std::vector<ZyObjectBase*>{a, b, c}));
    EXPECT_EQ(Write(owner, "tracks", Array({a}), 0), "Can't currently set an individual element of the tracks property");
    RValue v;
    // Reading one element is allowed although writing one is refused. Index 1 gives b, and an
    // index past the end raises with both the index and the length.
    EXPECT_EQ(Read(owner, "tracks", &v, 1), "<none>");
    EXPECT_EQ(v.obj, b);
    EXPECT_EQ(Read(owner, "tracks", &v, 7), "trying to access index 7 from an array with 3 elements");

    // A list that would loop: the owner itself, an ancestor of it, a track twice.
    CSequenceBaseTrack* grand = Keep(SequenceTrack_New(TRACK_GROUP));
    // This makes the chain owner, a, grand. Giving grand any of these three as a child would close
    // a loop.
    EXPECT_EQ(Write(a, "tracks", Array({grand})), "<none>");
    // The message names the entry that failed: b at 0 passes and grand itself at 1 does not.
    EXPECT_EQ(Write(grand, "tracks", Array({b, grand})), "Entry 1 in array passed to tracks property is not a track");
    // The check has to climb beyond the direct parent: owner is two levels above grand, and a,
    // tried next, is one level above.
    EXPECT_EQ(Write(grand, "tracks", Array({owner})), "Entry 0 in array passed to tracks property is not a track");
    EXPECT_EQ(Write(grand, "tracks", Array({a})), "Entry 0 in array passed to tracks property is not a track");
    // The first c is acceptable, so it is the repeat at entry 1 that is reported.
    EXPECT_EQ(Write(s, "tracks", Array({c, c})), "Entry 1 in array passed to tracks property is not a track");
    EXPECT_EQ(ReadObjects(grand, "tracks"), std::vector<ZyObjectBase*>{});
}

TEST_F(SequenceProperties, TrackScalarsTagsAndParts)
{
    CSequence* s = SequenceManager_NewSequence();
    CSequenceBaseTrack* t = Track(TRACK_GRAPHIC, s);
    EXPECT_STREQ(t->m_className, "SequenceTrack");
    EXPECT_EQ(ReadReal(t, "type"), TRACK_GRAPHIC);
    // Writing the name also sets subType. This name gives 10, and the next one, "colour", puts it
    // back to 0, so a value from an earlier name does not linger.
    EXPECT_EQ(Write(t, "name", V_String("BLEND_Multiply")), "<none>");
    EXPECT_EQ(ReadReal(t, "subType"), 10.0);
    EXPECT_EQ(Write(t, "name", V_String("colour")), "<none>");
    EXPECT_EQ(ReadReal(t, "subType"), 0.0);
    EXPECT_EQ(ReadText(t, "name"), "colour");
    EXPECT_EQ(Write(t, "traits", V_Real(6)), "<none>");
    RValue v;
    // "traits" comes back as a 32-bit integer, so ReadReal, which expects VALUE_REAL, cannot be
    // used.
    EXPECT_EQ(Read(t, "traits", &v), "<none>");
    EXPECT_EQ(RValue_Kind(&v), VALUE_INT32);
    EXPECT_EQ(v.v32, 6);

    // The 0 is written twice on purpose. If a repeated write toggled the state or stacked a second
    // tag, the read of 0 or the single write of 1 after it would give the wrong result.
    for (const char* tag : {"visible", "enabled"}) {
        EXPECT_EQ(ReadReal(t, tag), 1.0) << tag;
        Write(t, tag, V_Real(0));
        Write(t, tag, V_Real(0));
        EXPECT_EQ(ReadReal(t, tag), 0.0) << tag;
        Write(t, tag, V_Real(1));
        EXPECT_EQ(ReadReal(t, tag), 1.0) << tag;
    }
    EXPECT_TRUE(t->IsVisible());

    // A link to an unregistered id is no link.
    t->AddTag(TRACK_TAG_LINK, 999999);
    EXPECT_EQ(ReadReal(t, "linked"), 0.0);
    EXPECT_EQ(ReadReal(t, "linkedTrack"), -1.0);
    CSequenceBaseTrack* target = Track(TRACK_GRAPHIC, s);
    // The earlier tag with the unknown id is still on the track, so adding a tag of the same kind
    // must make the new id the one that is read.
    t->AddTag(TRACK_TAG_LINK, target->id);
    EXPECT_EQ(ReadReal(t, "linked"), 1.0);
    EXPECT_EQ(Read(t, "linkedTrack", &v), "<none>");
    EXPECT_EQ(v.obj, target);

    // Keyframes through the link: a write lands on the target's store.
    Keyframe* k0 = AddKey(target, 0);
    Keyframe* k1 = AddKey(target, 10);
    EXPECT_EQ(ReadObjects(t, "keyframes"), (std::vector<ZyObjectBase*>{k0, k1}));
    // The keyframes lie at frames 10 and 0 in this array, so a store that sorted by frame would
    // put k0 first.
    EXPECT_EQ(Write(t, "keyframes", Array({k1, k0})), "<none>");
    EXPECT_EQ(target->keyframes->keyframes[0], k1); // array order, not sorted
    EXPECT_EQ(Read(t, "keyframes", &v, 0), "<none>");
    EXPECT_EQ(v.obj, k1);
    EXPECT_EQ(Write(t, "keyframes", Array({k0, nullptr})),
        "Invalid value found in keyframe array passed to keyframes property");
    EXPECT_EQ(Write(t, "keyframes", Array({k0}), 0), "Can't currently set an individual element of the keyframes property");
    CSequenceBaseTrack* group = Track(TRACK_GROUP, s);
    // A group track reads as -1 here, but writing keyframes to it raises an error.
    EXPECT_EQ(ReadReal(group, "keyframes"), -1.0);
    EXPECT_EQ(Write(group, "keyframes", Array({k0})), "Track data is corrupted");
    // The sequence's own moment list accepts k0 although it was made for a graphic track.
    EXPECT_EQ(Write(s, "momentKeyframes", Array({k0})), "<none>");
    EXPECT_EQ(ReadObjects(s, "momentKeyframes"), std::vector<ZyObjectBase*>{k0});

    // Clip masks take parts of the right kinds only.
    CSequenceBaseTrack* clip = Track(TRACK_CLIP_MASK, s);
    EXPECT_STREQ(clip->m_className, "SequenceClipMaskTrack");
    CSequenceBaseTrack* subject = Keep(SequenceTrack_New(TRACK_CLIP_MASK_SUBJECT));
    EXPECT_EQ(Write(clip, "subject", V_Kind(VALUE_UNDEFINED)), "Attempting to set subject track to an invalid value");
    // Holds the subject track for both writes below. Write releases its own copy of the value, and
    // the track is kept separately, so the same value can be passed twice.
    RValue part = V_Kind(VALUE_OBJECT);
    part.obj = subject;
    EXPECT_EQ(Write(clip, "subject", part), "<none>");
    EXPECT_EQ(clip->subject, subject);
    // The subject track is a valid track but of the wrong kind for a mask. The refusal leaves the
    // mask null, which a script reads as -1.
    EXPECT_EQ(Write(clip, "mask", part), "Attempting to set mask track to an invalid value");
    EXPECT_EQ(clip->mask, nullptr);
    EXPECT_EQ(ReadReal(clip, "mask"), -1.0);

    CSequenceBaseTrack* colour = Track(TRACK_COLOUR, s);
    EXPECT_STREQ(colour->m_className, "SequenceColourTrack");
    EXPECT_STREQ(ZyObjectBase::GetPrototype(colour)->m_className, "SequenceColourPrototype");
    EXPECT_EQ(Write(colour, "interpolation", V_Real(1)), "<none>");
    // An out-of-bounds interpolation prints and is dropped, so the 1 written before it is still
    // read below.
    EXPECT_EQ(Printed(colour, "interpolation", V_Real(3)),
        "Trying to set interpolation property of track to out-of-bounds value 3.000000\n");
    EXPECT_EQ(ReadReal(colour, "interpolation"), 1.0);
}

TEST_F(SequenceProperties, KeyframesStoresAndChannels)
{
    CSequence* s = SequenceManager_NewSequence();
    CSequenceBaseTrack* t = Track(TRACK_GRAPHIC, s);
    Keyframe* key = AddKey(t, 4);
    EXPECT_STREQ(key->m_className, "SequenceKeyframe");
    EXPECT_EQ(ReadReal(key, "frame"), 4.0);
    Write(key, "length", V_Real(2.5));
    Write(key, "stretch", V_Real(1));
    EXPECT_EQ(ReadReal(key, "length"), 2.5);
    EXPECT_EQ(ReadReal(key, "stretch"), 1.0);

    // Channels read in channel order whatever the order they went in.
    CTrackKeyBase* data[3];
    // The numbers are out of order on purpose. Reading must give 0, 1, 3, which is data[1],
    // data[2], data[0]. The channel 0 that AddKey made does not appear, since the write replaces
    // the whole map.
    const int32_t numbers[3] = {3, 0, 1};
    for (int32_t i = 0; i < 3; i++) {
        data[i] = Keep(new CTrackKeyBase(TRACK_GRAPHIC));
        data[i]->channel = numbers[i];
    }
    EXPECT_EQ(Write(key, "channels", Array({data[0], data[1], data[2]})), "<none>");
    EXPECT_EQ(ReadObjects(key, "channels"), (std::vector<ZyObjectBase*>{data[1], data[2], data[0]}));
    RValue v;
    // The index is a position in channel order, not a channel number. Position 2 holds channel
    // number 3, and index 3 is out of range even though a channel with that number exists.
    EXPECT_EQ(Read(key, "channels", &v, 2), "<none>");
    EXPECT_EQ(v.obj, data[0]);
    EXPECT_EQ(Read(key, "channels", &v, 3), "trying to access index 3 from an array with 3 elements");
    EXPECT_EQ(Write(key, "channels", Array({data[0], nullptr})),
        "Entry 1 in array passed to channels property is not an keyframe channel");
    // The refused array held a valid channel at entry 0, yet the three channels from the earlier
    // write are all still there.
    EXPECT_EQ(ChannelMap_Count(key->channels), 3);

    // The store's own accessor.
    CKeyFrameStore* store = t->keyframes;
    EXPECT_STREQ(store->m_className, "SequenceKeyframeStore");
    EXPECT_EQ(ReadObjects(store, "keyframes"), std::vector<ZyObjectBase*>{key});
    Keyframe* other = Keep(new Keyframe(TRACK_GRAPHIC));
    // The same keyframe may appear twice in a store, whereas a track list refuses a repeated
    // track.
    EXPECT_EQ(Write(store, "keyframes", Array({other, key, other})), "<none>");
    EXPECT_EQ(store->count, 3);
    EXPECT_EQ(store->capacity, 4) << "a store too small grows to the next power of two";
    EXPECT_EQ(store->keyframes[0], other);
    EXPECT_EQ(store->keyframes[2], other);
    // A shorter list keeps the room.
    EXPECT_EQ(Write(store, "keyframes", Array({key})), "<none>");
    EXPECT_EQ(store->count, 1);
    EXPECT_EQ(store->capacity, 4);
    EXPECT_EQ(ReadObjects(store, "keyframes"), std::vector<ZyObjectBase*>{key});
}

TEST_F(SequenceProperties, KeyframeData)
{
    auto* colour = Keep(new CTrackKeyBase(TRACK_COLOUR));
    // Made a garbage collector root so that the object stays alive while only the test refers to
    // it. The loop at the end of the test removes each root added this way.
    GC_AddRoot(colour);
    EXPECT_EQ(ReadReals(colour, "colour"), (std::vector<double>{1, 1, 1, 1}));
    // The first element goes to the top byte and the second to the lowest. 0.5 * 255 is 127.5, cut
    // to 127 or 0x7F, which is why the read below gives 127/255 and not 0.5.
    EXPECT_EQ(Write(colour, "colour", Numbers({0.5, 1, 0, 0})), "<none>");
    EXPECT_EQ(colour->colour, 0x7F0000FFu);
    EXPECT_EQ(ReadReals(colour, "color"), (std::vector<double>{127.0f / 255.0f, 1, 0, 0}));
    // 2 * 255 is 510, or 0x1FE, and the low byte kept from it is 0xFE, or 254: the component wraps
    // and is not limited to 255.
    Write(colour, "colour", Numbers({1, 2, 0, 0}));
    EXPECT_EQ(colour->colour & 0xFF, 254u);
    // A plain number is taken as the packed colour. 255 fills just the lowest byte, so the second
    // element reads 1 and the others 0.
    Write(colour, "colour", V_Real(255));
    EXPECT_EQ(ReadReals(colour, "colour"), (std::vector<double>{0, 1, 0, 0}));
    Write(colour, "colour", V_Real(4278190335.0)); // opaque red: alpha byte 0xFF survives
    EXPECT_EQ(colour->colour, 0xFF0000FFu);
    EXPECT_EQ(ReadReal(colour, "colour", 0), 1.0);
    RValue v;
    EXPECT_EQ(Read(colour, "colour", &v, 4), "trying to access index 4 from an array with 4 elements");
    // The array must have all four components; three are refused.
    EXPECT_EQ(Write(colour, "colour", Numbers({1, 1, 1})), "Invalid array passed to color property");

    // Curves: a registered one by index or struct, a free one becomes the channel's own, a colour drops it.
    CAnimCurve* registered = AnimCurveManager_NewCurve();
    RValue curveValue = V_Kind(VALUE_OBJECT);
    curveValue.obj = registered;
    EXPECT_EQ(Write(colour, "curve", curveValue), "<none>");
    EXPECT_EQ(colour->curveIndex, registered->index);
    EXPECT_EQ(Read(colour, "curve", &v), "<none>");
    EXPECT_EQ(v.obj, registered);
    // Writing the colour removes the curve set above, so the property reads as -1 again.
    Write(colour, "colour", V_Real(0));
    EXPECT_EQ(ReadReal(colour, "curve"), -1.0);
    auto* real = Keep(new CTrackKeyBase(TRACK_REAL));
    GC_AddRoot(real);
    // Made directly and not through the manager, so it has no registered index and the channel has
    // to hold the curve itself.
    auto* loose = Keep(new CAnimCurve());
    curveValue.obj = loose;
    EXPECT_EQ(Write(real, "curve", curveValue), "<none>");
    EXPECT_TRUE(real->hasEmbeddedCurve);
    EXPECT_EQ(real->embeddedCurve, loose);
    // No curve is registered at this index. The refused write must leave the embedded curve as it
    // was, which the next check confirms.
    EXPECT_EQ(Write(real, "curve", V_Real(registered->index + 3)),
        "Invalid curve passed to curve property of keyframe channel");
    EXPECT_EQ(real->embeddedCurve, loose);
    // As with the colour, writing a plain value drops the curve, here the embedded one.
    Write(real, "value", V_Real(1.5));
    EXPECT_EQ(ReadReal(real, "value"), 1.5);
    EXPECT_EQ(ReadReal(real, "curve"), -1.0);

    auto* nested = Keep(new CTrackKeyBase(TRACK_SEQUENCE));
    GC_AddRoot(nested);
    EXPECT_EQ(Write(nested, "sequence", V_Real(-1)), "Invalid sequence passed to sequence property of keyframe channel");
    CSequence* s = SequenceManager_NewSequence();
    // The sequence is set by its index but read back as the object.
    EXPECT_EQ(Write(nested, "sequence", V_Real(s->index)), "<none>");
    EXPECT_EQ(Read(nested, "sequence", &v), "<none>");
    EXPECT_EQ(v.obj, s);

    auto* message = Keep(new CTrackKeyBase(KEY_KIND_MESSAGE_EVENT));
    GC_AddRoot(message);
    RValue texts = V_Kind(VALUE_ARRAY);
    texts.arr = RefDynamicArrayOfRValue::Create();
    RefDynamicArrayOfRValue::Grow(texts.arr, 2);
    // The strings are created inside the array's items, so the release in Write has to free them
    // together with the array.
    RValue_InitString(&texts.arr->m_items[0], "a");
    RValue_InitString(&texts.arr->m_items[1], "b");
    EXPECT_EQ(Write(message, "events", texts), "<none>");
    EXPECT_EQ(message->messageCount, 2);
    EXPECT_EQ(Read(message, "events", &v, 1), "<none>");
    EXPECT_EQ(V_Text(v), "b");
    RValue_Release(&v);
    EXPECT_EQ(Read(message, "events", &v, 2), "Trying to access entry 2 in an array with 2 elements");
    RValue bad = V_Kind(VALUE_ARRAY);
    bad.arr = RefDynamicArrayOfRValue::Create();
    // Item 1 is left as Grow made it, which is not a string. The two messages stored earlier must
    // survive the refusal.
    RefDynamicArrayOfRValue::Grow(bad.arr, 2);
    RValue_InitString(&bad.arr->m_items[0], "a");
    EXPECT_EQ(Write(message, "events", bad), "Entry 1 in array passed to events property is not a string");
    EXPECT_EQ(message->messageCount, 2);
    // An empty array is a valid value and clears the messages, unlike the invalid one above.
    EXPECT_EQ(Write(message, "events", Numbers({})), "<none>");
    EXPECT_EQ(message->messageCount, 0);

    auto* flag = Keep(new CTrackKeyBase(TRACK_BOOL));
    GC_AddRoot(flag);
    // 0.6 must count as true; cutting it to an integer would give 0.
    Write(flag, "value", V_Real(0.6));
    EXPECT_EQ(ReadReal(flag, "value"), 1.0);
    auto* text = Keep(new CTrackKeyBase(TRACK_STRING));
    GC_AddRoot(text);
    EXPECT_EQ(ReadText(text, "value"), "");
    Write(text, "value", V_String("hi"));
    EXPECT_EQ(ReadText(text, "value"), "hi");
    auto* moment = Keep(new CTrackKeyBase(KEY_KIND_MOMENT_EVENT));
    EXPECT_STREQ(moment->m_className, "SequenceKeyframeData");
    Write(moment, "channel", V_Real(4));
    EXPECT_EQ(ReadReal(moment, "channel"), 4.0);
    EXPECT_EQ(ReadReal(moment, "event"), -1.0);
    // The moment keyframe is missing from this list because it was never added as a root.
    for (ZyObjectBase* o : std::vector<ZyObjectBase*>{colour, real, nested, message, flag, text})
        GC_RemoveRoot(o);
}

TEST_F(SequenceProperties, CurvesChannelsAndPoints)
{
    auto* channel = Keep(new CAnimCurveChannel());
    GC_AddRoot(channel);
    EXPECT_STREQ(channel->m_className, "AnimationCurveChannel");
    std::vector<ZyObjectBase*> points;
    for (int i = 0; i < 3; i++)
        points.push_back(Keep(new CCurvePoint()));
    EXPECT_EQ(Write(channel, "points", Array(points)), "<none>");
    // With the first point at its defaults, the points are now (0, 0), (0.5, 4) and (1, 8). At
    // 0.75, halfway between the last two, the result is 4 + 0.5 * (8 - 4) = 6.
    Write(points[1], "posx", V_Real(0.5));
    Write(points[1], "value", V_Real(4));
    Write(points[2], "posx", V_Real(1));
    Write(points[2], "value", V_Real(8));
    EXPECT_EQ(channel->Evaluate(0.75f), 6.0f);
    // The last two points now both have the value 4, so the line between them is flat. The write
    // goes to the point and not to the channel, so samples kept from the evaluation above must not
    // be used again.
    Write(points[2], "value", V_Real(4)); // a point's new value shows at the next evaluation
    EXPECT_EQ(channel->Evaluate(0.75f), 4.0f);
    EXPECT_EQ(ReadReal(points[1], "posx"), 0.5);

    EXPECT_EQ(Write(channel, "points", Array({points[0], points[1], nullptr})),
        "Entry 2 in array passed to points property is not a point");
    EXPECT_EQ(channel->pointCount, 3);
    // A number is ignored without an error and the three points stay.
    EXPECT_EQ(Write(channel, "points", V_Real(5)), "<none>");
    EXPECT_EQ(channel->pointCount, 3);
    RValue v;
    EXPECT_EQ(Read(channel, "points", &v, 5), "Trying to access entry 5 in an array with 3 elements");
    EXPECT_EQ(Read(channel, "points", &v, 1), "<none>");
    EXPECT_EQ(v.obj, points[1]);
    EXPECT_EQ(Write(channel, "points", Array(points), 0), "Can't currently set an individual element of the points property");
    EXPECT_EQ(ReadObjects(channel, "points"), points);

    // Type 7 evaluates as straight lines; the samples follow a type change.
    Write(channel, "type", V_Real(1));
    EXPECT_EQ(ReadReal(channel, "type"), 1.0);
    Write(channel, "type", V_Real(7));
    // 0.25 lies halfway between the points (0, 0) and (0.5, 4), so a straight line gives 2.
    EXPECT_EQ(channel->Evaluate(0.25f), 2.0f);
    Write(channel, "name", V_String("x"));
    EXPECT_EQ(ReadText(channel, "name"), "x");
    EXPECT_EQ(ReadReal(channel, "iterations"), 16.0);

    CAnimCurve* curve = AnimCurveManager_NewCurve();
    EXPECT_STREQ(curve->m_className, "AnimationCurve");
    EXPECT_EQ(ReadText(curve, "name"), "");
    // The manager's lookup must see a name written through the property, not just one given when
    // the curve was made.
    Write(curve, "name", V_String("wave"));
    EXPECT_EQ(AnimCurveManager_FindCurve("wave"), curve);
    EXPECT_EQ(Write(curve, "channels", Array({channel})), "<none>");
    EXPECT_EQ(ReadObjects(curve, "channels"), std::vector<ZyObjectBase*>{channel});
    // points[0] is a live object but of the wrong class, so the check has to look at the class and
    // not just for an object. The channel list keeps its single entry.
    EXPECT_EQ(Write(curve, "channels", Array({channel, points[0]})),
        "Entry 1 in array passed to channels property is not an animation curve channel");
    EXPECT_EQ(curve->channelCount, 1);
    EXPECT_EQ(Read(curve, "channels", &v, 1), "Trying to access entry 1 in an array with 1 elements");
    EXPECT_EQ(Read(curve, "name", &v, 0), "trying to index a property which is not an array");
    GC_RemoveRoot(channel);
}

TEST_F(SequenceProperties, ObjectsLiveThroughCollectionsWhileHeld)
{
    // The prototype a collection freed with the last object of its class is made again.
    for (int round = 0; round < 2; round++) {
        auto* point = Keep(new CCurvePoint());
        GC_AddRoot(point);
        // The value is 1 in the first round and 2 in the second, so data left over from the first
        // point would not pass as the second's.
        Write(point, "value", V_Real(round + 1));
        GC_CollectAll();
        EXPECT_EQ(ReadReal(point, "value"), round + 1.0);
        // The root has to go before this collection, or the point would survive it and the next
        // round would not start with its class's last object gone.
        GC_RemoveRoot(point);
        GC_CollectAll();
    }
}

} // namespace
