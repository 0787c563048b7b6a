// The sequence and animation-curve builtins over a loaded game file: how each finds its sequence,
// track or curve, its defaults and messages, keyframes as maps, creating and destroying, the script
// constructors, and the lifetime of what they hand out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/anim_curve.h"
#include "anim/sequence.h"
#include "anim/sequence_keys.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_track.h"
#include "core/rvalue.h"
#include "core/gc.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "gamedata/gamedata_curves.h"
#include "gamedata/gamedata_sequences.h"
#include "support/game_load_fixture.h"
#include "runner/resource_registration.h"
#include "script/code_variable.h"
#include "instance/variable_access.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"
#include "support/gc_test_roots.h"
#include "anim/anim_setup.h"

namespace {

// Calls the sequence and animation-curve builtins by name with script values, and checks their
// results and messages against the engine's own structs. The fixture writes and loads a small game
// file, so each test starts with sequences "intro" and "outro" and the curve "bounce". Real, Text,
// Reals, Object and Message all go through Call, which hands the arguments over to be released. A
// raised error normally ends the builtin and comes back as text; inside a CatchingScope it sets
// g_ErrorFlag and the builtin runs on to its result. Structs a test still needs after a collection
// must be held by Keep, a table or a rooted holder.
RValue V_Object(ZyObjectBase* object)
{
    RValue v = V_Kind(VALUE_OBJECT);
    v.obj = object;
    return v;
}

// Two points, at positions 0 and 1, are enough for a channel that runs straight between the two
// values; equal values give a flat one.
GDCurveChannel Straight(const char* name, float from, float to)
{
    GDCurveChannel c;
    c.name = name;
    c.points = {GDCurvePoint{0, from}, GDCurvePoint{1, to}};
    return c;
}

// Holds the loaded game file that the tests share in content but not in state: it is written and
// loaded again for each test, so one test may rename or destroy what another relies on.
class SequenceBuiltins : public GameLoadTest {
protected:
    void SetUp() override
    {
        GameLoadTest::SetUp();
        GDWriter w = Begin();
        // The two differ in their tracks: "intro" gets one group track with a curve of its own,
        // for the lifetime test, while "outro" stays empty and free for tests to change.
        GDSequence intro, outro;
        intro.name = "intro";
        outro.name = "outro";
        GDSeqTrack owner; // owns a track-level curve
        owner.typeName = "GroupTrack";
        owner.kind = TRACK_GROUP;
        GDSeqResource resource;
        resource.curve.channels = {Straight("own", 0, 1)};
        owner.resources = {resource};
        intro.tracks = {owner};
        GD_WriteSequences(w, {intro, outro});
        GDCurve curve;
        curve.name = "bounce";
        // Channels 0 and 2 share the name "x" on purpose: a lookup by name must stop at the first,
        // and the curve test expects channel 0.
        curve.channels = {Straight("x", 0, 10), Straight("y", 5, 5), Straight("x", 1, 2)};
        GD_WriteAnimCurves(w, {curve});
        Finish(w);
        ASSERT_TRUE(Load());
        GameData_NewFormat = true;
        int32_t index;
        // The function table outlives a single test, so the builtins are registered when
        // sequence_get is not found there and left alone otherwise.
        if (!Code_Function_Find("sequence_get", &index))
            Resource_RegisterFunctions();
        m_bounce = AnimCurveManager_FindCurve("bounce");
        ASSERT_NE(m_bounce, nullptr);
    }
    void TearDown() override
    {
        SequenceManager_FreeAll();
        GameLoadTest::TearDown();
    }

    // The builtin called with the arguments, which are released afterwards; the raised message, or
    // "<none>", in *raised. The caller releases the result.
    static RValue Call(const char* name, std::vector<RValue> args, std::string* raised = nullptr)
    {
        RValue result;
        std::string message = Builtin_Try(&result, name, std::move(args));
        // A caller that passes raised expects an error and checks the text itself. Without it any
        // error fails the test, under the builtin's name.
        if (raised)
            *raised = message;
        else
            EXPECT_EQ(message, "<none>") << name;
        return result;
    }
    // Setters are called through this too, with the number ignored, which also checks that they
    // leave a real as their result.
    static double Real(const char* name, std::vector<RValue> args, std::string* raised = nullptr)
    {
        RValue result = Call(name, std::move(args), raised);
        EXPECT_EQ(RValue_Kind(&result), VALUE_REAL) << name;
        double x = result.real;
        RValue_Release(&result);
        return x;
    }
    static std::string Message(const char* name, std::vector<RValue> args)
    {
        std::string raised;
        RValue result = Call(name, std::move(args), &raised);
        RValue_Release(&result);
        return raised;
    }
    // The result is not released but kept, so the pointer stays good across collections. A test
    // that wants to see a struct freed must use Call instead.
    static ZyObjectBase* Object(const char* name, std::vector<RValue> args)
    {
        RValue result = Call(name, std::move(args));
        EXPECT_EQ(RValue_Kind(&result), VALUE_OBJECT) << name;
        // Held for the rest of the case, as the script variable it would go to in play.
        return RValue_Kind(&result) == VALUE_OBJECT ? Keep(result.obj) : nullptr;
    }
    static std::vector<double> Reals(const char* name, std::vector<RValue> args)
    {
        RValue result = Call(name, std::move(args));
        std::vector<double> out;
        EXPECT_EQ(RValue_Kind(&result), VALUE_ARRAY) << name;
        // A result of another kind has already failed the check above; the guard keeps the loop
        // from reading it as an array.
        if (RValue_Kind(&result) == VALUE_ARRAY)
            for (int32_t i = 0; i < result.arr->m_length; i++)
                out.push_back(result.arr->m_items[i].real);
        RValue_Release(&result);
        return out;
    }
    static std::string Text(const char* name, std::vector<RValue> args)
    {
        RValue result = Call(name, std::move(args));
        EXPECT_EQ(RValue_Kind(&result), VALUE_STRING) << name;
        // The text is copied out first, since the release may free the string behind it.
        std::string text = V_Text(result);
        RValue_Release(&result);
        return text;
    }

    // A key at the frame whose one channel (0) is the data, or no channel at all for null.
    static void AddKey(CSequenceBaseTrack* track, float frame, CTrackKeyBase* data, float length = 2)
    {
        ChannelMap map{};
        if (data) {
            // The data carries the same channel number as the map entry it is filed under, so the
            // two cannot disagree.
            data->channel = 0;
            ChannelMap_Insert(&map, 0, data);
        }
        // A failed ASSERT leaves this helper alone, not the test that called it; the test would go
        // on with a track that lacks the key.
        ASSERT_TRUE(track->keyframes->AddKeyframe(frame, length, true, false, &map));
    }

    CAnimCurve* m_bounce = nullptr;
};

// The value under the key of a ds_map; unset when the key is absent.
RValue MapValue(int32_t map, const char* key)
{
    CDS_Map* m = DsMap_Get(map);
    EXPECT_NE(m, nullptr);
    RValue k = V_String(key);
    // The EXPECT above records a missing map but does not stop, so the pointer is tested again
    // before use.
    DsMapEntry* entry = m ? m->Find(&k) : nullptr;
    RValue_Release(&k);
    // This is the entry's own value, handed out without a new reference; it still belongs to the
    // map, and callers do not release it.
    return entry ? entry->value : V_Kind(VALUE_UNSET);
}

int32_t MapSize(int32_t map)
{
    CDS_Map* m = DsMap_Get(map);
    int32_t n = 0;
    // The walk steps from key to key, as FindNext takes the current key and not the entry. A map
    // that is not there counts as 0.
    for (DsMapEntry* e = m ? m->FindFirst() : nullptr; e; e = m->FindNext(&e->key))
        n++;
    return n;
}

TEST_F(SequenceBuiltins, SequenceAndTrackArgumentsAreFoundByNameIndexStructOrId)
{
    CSequence* outro = SequenceManager_FindSequence("outro");
    ASSERT_NE(outro, nullptr);
    EXPECT_EQ(Object("sequence_get", {V_String("outro")}), outro);
    EXPECT_EQ(Object("sequence_get", {V_Real(outro->index)}), outro);
    // The fixture sets no length for "outro", so 60 is the length a GDSequence has when written
    // untouched.
    EXPECT_EQ(Real("sequence_get_length", {V_Object(outro)}), 60.0);
    EXPECT_EQ(Text("sequence_get_name", {V_Real(outro->index)}), "outro");

    // A curve struct, a missing name or a missing index: the default, silently, but for get and destroy.
    struct Case {
        const char* what;
        RValue sequence;
    };
    for (const Case& c : {Case{"curve struct", V_Object(m_bounce)}, Case{"missing name", V_String("credits")},
             Case{"missing index", V_Real(9)}}) {
        SCOPED_TRACE(c.what);
        RValue copy;
        // Each call releases its arguments, so each gets a fresh copy. The original in the case is
        // released once, after the last call; for "credits" that is a counted string.
        RValue_InitCopy(&copy, &c.sequence);
        EXPECT_EQ(Real("sequence_get_length", {copy}), -1.0);
        RValue_InitCopy(&copy, &c.sequence);
        EXPECT_EQ(Message("sequence_get", {copy}), "sequence_get() - specified sequence not valid");
        RValue_InitCopy(&copy, &c.sequence);
        EXPECT_EQ(Message("sequence_destroy", {copy}), "sequence_destroy() - specified sequence not valid");
        RValue_Release(const_cast<RValue*>(&c.sequence));
    }

    // Tracks: a struct of kind 10, or an id in the track-id map; a released track's id finds nothing.
    CSequenceBaseTrack* kept = Keep(SequenceTrack_New(TRACK_GRAPHIC));
    kept->name = ZyStrDup("kept");
    outro->AddTrack(kept);
    // This track is neither kept nor added to a sequence, so nothing holds it through the
    // collection below. Its id is taken now because the pointer would then be dead.
    int32_t goneId = SequenceTrack_New(TRACK_AUDIO)->id;
    EXPECT_EQ(Text("sequence_track_get_name", {V_Real(kept->id)}), "kept");
    EXPECT_EQ(Real("sequence_track_get_type", {V_Object(kept)}), TRACK_GRAPHIC);
    EXPECT_EQ(Real("sequence_track_get_type", {V_Real(goneId)}), TRACK_AUDIO);
    EXPECT_EQ(Real("sequence_track_get_type", {V_Object(outro)}), -1.0); // a sequence is not a track
    GC_CollectAll();
    // The id map does not keep a track alive: the loose track is gone after the collection, while
    // the kept one is still found under its id.
    EXPECT_EQ(Real("sequence_track_get_type", {V_Real(goneId)}), -1.0);
    EXPECT_EQ(Real("sequence_track_get_type", {V_Real(kept->id)}), TRACK_GRAPHIC);
}

TEST_F(SequenceBuiltins, SettersGettersAndWrongCounts)
{
    CSequence* s = SequenceManager_FindSequence("outro");
    Real("sequence_length", {V_Object(s), V_Real(-5)});
    // Lengths below zero are clamped to 0, and fractions are cut off, not rounded: 42.7 below
    // reads back as 42.
    EXPECT_EQ(s->length, 0.0f);
    Real("sequence_length", {V_Object(s), V_Real(42.7)});
    EXPECT_EQ(Real("sequence_get_length", {V_Object(s)}), 42.0);
    for (double speed : {-1.0, std::nan("")}) {
        // The speed is put back to 30 before each call, so the 0 must come from the setter. NaN is
        // tried beside -1 because it compares false with everything, and a bare "below zero" check
        // would let it through.
        s->playbackSpeed = 30;
        Real("sequence_fps", {V_Object(s), V_Real(speed)});
        EXPECT_EQ(s->playbackSpeed, 0.0f) << speed;
    }
    // Unlike the length, the speed keeps its fraction.
    Real("sequence_fps", {V_Object(s), V_Real(12.5)});
    EXPECT_EQ(Real("sequence_get_fps", {V_Object(s)}), 12.5);
    Real("sequence_loopmode", {V_Object(s), V_Real(2)});
    EXPECT_EQ(Real("sequence_get_loopmode", {V_Object(s)}), 2.0);
    {
        // The name is a copy: it outlives the script's string.
        RValue name = V_String("finale");
        // The function is called through its pointer, not through Call, so that this test holds
        // the string itself and can release it right after the call. A sequence that had kept the
        // script's pointer would then read freed memory.
        RValue args[2] = {V_Object(s), name};
        int32_t index;
        ASSERT_TRUE(Code_Function_Find("sequence_name", &index));
        BuiltinFunction f;
        Function_GetInfo(index, nullptr, &f, nullptr);
        RValue result = V_Kind(VALUE_UNDEFINED);
        f(result, nullptr, nullptr, 2, args);
        RValue_Release(&name);
    }
    EXPECT_EQ(Text("sequence_get_name", {V_Object(s)}), "finale");
    CSequence* unnamed = SequenceManager_NewSequence();
    // A sequence that was never named gives an empty string, not an error or -1.
    EXPECT_EQ(Text("sequence_get_name", {V_Object(unnamed)}), "");

    // Tracks in list order; a track's linked curves by id.
    CSequenceBaseTrack* a = Keep(SequenceTrack_New(TRACK_GROUP));
    CSequenceBaseTrack* b = Keep(SequenceTrack_New(TRACK_GROUP));
    CSequenceBaseTrack* c = Keep(SequenceTrack_New(TRACK_REAL));
    unnamed->AddTrack(a);
    unnamed->AddTrack(b); // b is first now
    // This track hangs under another track, so it must not show up in the sequence's own list: the
    // builtins list direct children and do not descend.
    a->AddTrack(c);
    CAnimCurve* own = AnimCurveManager_NewCurve();
    c->AddCurve(own);
    // Linked curves keep the order in which they were added, unlike tracks, where the newest comes
    // first.
    c->AddCurve(m_bounce);
    EXPECT_EQ(Reals("sequence_get_tracks", {V_Object(unnamed)}), (std::vector<double>{double(b->id), double(a->id)}));
    EXPECT_EQ(Reals("sequence_track_get_tracks", {V_Real(a->id)}), (std::vector<double>{double(c->id)}));
    // A track without children gives an empty array; -1 or 0 would mean a bad argument.
    EXPECT_EQ(Reals("sequence_track_get_tracks", {V_Real(c->id)}), std::vector<double>{});
    EXPECT_EQ(Reals("sequence_track_get_animcurves", {V_Object(c)}),
        (std::vector<double>{double(own->index), double(m_bounce->index)}));

    // A wrong count raises the registered name's message and gives the row's default.
    struct Count {
        // Each row gives a count the builtin does not accept. The fallback is 0 for the key count
        // and a track's sub-tracks, and -1 for the rest.
        const char* name;
        int argc;
        double fallback;
    } counts[] = {
        {"sequence_length", 1, -1}, {"sequence_fps", 3, -1}, {"sequence_loopmode", 0, -1}, {"sequence_name", 1, -1},
        {"sequence_get_length", 0, -1}, {"sequence_get_fps", 2, -1}, {"sequence_get_loopmode", 2, -1},
        {"sequence_get_name", 0, -1}, {"sequence_get_tracks", 2, -1}, {"sequence_track_get_name", 0, -1},
        {"sequence_track_get_type", 2, -1}, {"sequence_track_get_animcurves", 0, -1},
        {"sequence_track_get_numkeyframes", 0, 0}, {"sequence_track_get_keyframe", 1, -1},
        {"sequence_track_get_tracks", 2, 0}, {"sequence_get_objects", 0, -1},
    };
    for (const Count& k : counts) {
        SCOPED_TRACE(k.name);
        // The arguments are plain numbers that need no release, so the same list can serve both
        // calls.
        std::vector<RValue> args(size_t(k.argc), V_Real(0));
        std::string raised;
        RValue result = Call(k.name, args, &raised);
        EXPECT_EQ(raised, std::string(k.name) + "() - wrong number of arguments");
        // The first call was cut short by the error. From here to the end of the pass the error
        // just sets the flag, so the same call reaches its end and its default result can be read.
        CatchingScope catching;
        result = Call(k.name, args, &raised);
        EXPECT_TRUE(g_ErrorFlag);
        EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
        EXPECT_EQ(result.real, k.fallback);
    }
}

TEST_F(SequenceBuiltins, KeyframesAsMaps)
{
    CSequence* holder = SequenceManager_NewSequence();
    auto track = [&](int32_t type) {
        CSequenceBaseTrack* t = Keep(SequenceTrack_New(type));
        holder->AddTrack(t);
        return t;
    };
    // Gives the index of the map built for the keyframe, or -1 when there is none.
    auto keyframe = [&](CSequenceBaseTrack* t, int32_t index) {
        return Real("sequence_track_get_keyframe", {V_Object(t), V_Real(index)});
    };
    auto real = [](int32_t map, const char* key) {
        RValue v = MapValue(map, key);
        EXPECT_EQ(RValue_Kind(&v), VALUE_REAL) << key;
        return v.real;
    };

    CSequenceBaseTrack* colour = track(TRACK_COLOUR);
    AddKey(colour, 5, Keep(new CTrackKeyBase(TRACK_COLOUR)));
    int32_t map = int32_t(keyframe(colour, 0));
    ASSERT_GE(map, 0);
    EXPECT_EQ(real(map, "key"), 5.0);
    EXPECT_EQ(real(map, "length"), 2.0);
    EXPECT_EQ(real(map, "stretch"), 1.0);
    EXPECT_EQ(real(map, "disabled"), 0.0);
    // A new colour key holds 0xFFFFFFFF, and the map gives it as an unsigned number, so 4294967295
    // and not -1.
    EXPECT_EQ(real(map, "value"), 4294967295.0);
    // The four common keys, which are key, length, stretch and disabled, plus the value.
    EXPECT_EQ(MapSize(map), 5);

    // Real keys: no curve, a key's own curve named by its curve index among the track's curves (as the
    // loader leaves it: the key's curve is a copy of its own), a registered curve.
    CSequenceBaseTrack* realTrack = track(TRACK_REAL);
    CAnimCurve* owned = AnimCurveManager_NewCurve();
    // The track must list this curve, because a key's embedded curve is looked up by index in that
    // list.
    realTrack->AddCurve(owned);
    auto* plain = Keep(new CTrackKeyBase(TRACK_REAL));
    plain->value = 2.5f;
    auto* embedded = Keep(new CTrackKeyBase(TRACK_REAL));
    embedded->hasEmbeddedCurve = true;
    embedded->embeddedCurve = owned;
    embedded->curveIndex = owned->index;
    auto* stray = Keep(new CTrackKeyBase(TRACK_REAL)); // its curve index names none of the track's
    stray->hasEmbeddedCurve = true;
    stray->embeddedCurve = owned;
    stray->curveIndex = owned->index + 1;
    auto* copied = Keep(new CTrackKeyBase(TRACK_REAL));
    copied->hasEmbeddedCurve = true;
    // The embedded curve here is a different object from the one the track lists, yet the index
    // agrees and the id is still found. The match goes by index and not by pointer.
    copied->embeddedCurve = Keep(new CAnimCurve());
    copied->curveIndex = owned->index;
    auto* registered = Keep(new CTrackKeyBase(TRACK_REAL));
    // No embedded curve this time: the index is looked up among the registered curves, where 77,
    // in the next key, finds nothing and gives -1.
    registered->curveIndex = m_bounce->index;
    auto* vanished = Keep(new CTrackKeyBase(TRACK_REAL));
    vanished->curveIndex = 77;
    CTrackKeyBase* reals[] = {plain, embedded, stray, copied, registered, vanished};
    // The expected ids in key order: plain and stray give -1, embedded and copied the track's own
    // curve, registered the loaded one, and vanished -1 again.
    const double curveIds[] = {-1, double(owned->index), -1, double(owned->index), double(m_bounce->index), -1};
    // Keys start ten frames apart and last two, so they do not overlap, and keyframe i is the i-th
    // in the array.
    for (int32_t i = 0; i < 6; i++)
        AddKey(realTrack, float(i * 10), reals[i]);
    for (int32_t i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        int32_t m = int32_t(keyframe(realTrack, i));
        EXPECT_EQ(real(m, "curve_index"), curveIds[i]);
        // Just the plain key was given a value; the keys with curves still hold their 0, and the
        // map shows it as it is.
        EXPECT_EQ(real(m, "value"), i == 0 ? 2.5 : 0.0);
    }

    // Other kinds, by their keys.
    CSequenceBaseTrack* audio = track(TRACK_AUDIO);
    auto* sound = Keep(new CTrackKeyBase(TRACK_AUDIO));
    sound->soundIndex = 4;
    sound->emitterIndex = 2;
    sound->playbackMode = 1;
    AddKey(audio, 0, sound);
    map = int32_t(keyframe(audio, 0));
    EXPECT_EQ(real(map, "sound_index"), 4.0);
    EXPECT_EQ(real(map, "emitter_index"), 2.0);
    EXPECT_EQ(real(map, "mode"), 1.0);
    CSequenceBaseTrack* text = track(TRACK_STRING);
    auto* words = Keep(new CTrackKeyBase(TRACK_STRING));
    // The key gets its own copy of the text, not a pointer to the literal.
    words->text = ZyStrDup("hello");
    AddKey(text, 0, words);
    RValue value = MapValue(int32_t(keyframe(text, 0)), "value");
    EXPECT_EQ(V_Text(value), "hello");
    CSequenceBaseTrack* nested = track(TRACK_SEQUENCE);
    auto* inner = Keep(new CTrackKeyBase(TRACK_SEQUENCE));
    inner->sequence = 1;
    AddKey(nested, 0, inner);
    EXPECT_EQ(real(int32_t(keyframe(nested, 0)), "sequence_index"), 1.0);

    // A keyframe without channels gives the four common keys alone.
    CSequenceBaseTrack* bare = track(TRACK_INSTANCE);
    AddKey(bare, 3, nullptr);
    map = int32_t(keyframe(bare, 0));
    EXPECT_EQ(MapSize(map), 4);
    EXPECT_EQ(real(map, "key"), 3.0);

    // Sprite frames have no row; indices outside the keys give -1.
    CSequenceBaseTrack* frames = track(TRACK_SPRITE_FRAMES);
    AddKey(frames, 0, Keep(new CTrackKeyBase(TRACK_SPRITE_FRAMES)));
    // The keyframe exists, so the -1 comes from the track kind and not from the index.
    EXPECT_EQ(keyframe(frames, 0), -1.0);
    EXPECT_EQ(keyframe(colour, -1), -1.0);
    // The colour track has one key, so 1 is the first index past its end.
    EXPECT_EQ(keyframe(colour, 1), -1.0);

    // A linked track reads the keyframes of the end of its link chain.
    CSequenceBaseTrack* end = track(TRACK_GRAPHIC);
    CSequenceBaseTrack* middle = track(TRACK_GRAPHIC);
    CSequenceBaseTrack* linked = track(TRACK_GRAPHIC);
    auto* sprite = Keep(new CTrackKeyBase(TRACK_GRAPHIC));
    sprite->spriteIndex = 7;
    AddKey(end, 1, sprite);
    AddKey(end, 2, Keep(new CTrackKeyBase(TRACK_GRAPHIC)));
    // Links name their target by track id, and the chain has two steps, linked to middle to end.
    // Stopping at middle would find no keys at all.
    middle->AddTag(TRACK_TAG_LINK, end->id);
    linked->AddTag(TRACK_TAG_LINK, middle->id);
    // The linked track has no keys of its own; both are those of the track at the end.
    EXPECT_EQ(Real("sequence_track_get_numkeyframes", {V_Object(linked)}), 2.0);
    EXPECT_EQ(real(int32_t(keyframe(linked, 0)), "sprite_index"), 7.0);
}

TEST_F(SequenceBuiltins, CreateGetExistDestroy)
{
    CSequence* made = static_cast<CSequence*>(Object("sequence_create", {}));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_objectKind, SEQUENCE_KIND_SEQUENCE);
    // The index is noted before the sequence is destroyed, so that the test can ask for it
    // afterwards.
    int32_t index = made->index;
    EXPECT_EQ(Real("sequence_exists", {V_Object(made)}), 1.0);
    EXPECT_EQ(Real("sequence_exists", {V_Real(index)}), 1.0);
    EXPECT_EQ(Real("sequence_exists", {V_Object(m_bounce)}), 0.0);
    Real("sequence_destroy", {V_Object(made)});
    // Destroying takes the sequence out of the table but the struct is still held by the test. It
    // is therefore a live object that no longer counts as an existing sequence, by struct or by
    // index.
    EXPECT_EQ(Real("sequence_exists", {V_Object(made)}), 0.0);
    EXPECT_EQ(Real("sequence_exists", {V_Real(index)}), 0.0);
    EXPECT_EQ(Message("sequence_destroy", {V_Object(made)}), "sequence_destroy() - specified sequence not valid");

    CSequence* intro = SequenceManager_FindSequence("intro");
    EXPECT_EQ(Message("sequence_destroy", {V_String("intro")}),
        "sequence_destroy() - can't delete a sequence created in the IDE");
    // The refusal must leave the loaded sequence in place, as the same object under the same name.
    EXPECT_EQ(SequenceManager_FindSequence("intro"), intro);
    EXPECT_EQ(Message("sequence_destroy", {V_Real(40)}), "sequence_destroy() - specified sequence not valid");
    EXPECT_EQ(Message("sequence_get", {V_Real(40)}), "sequence_get() - specified sequence not valid");

    // Wrong counts raise their own words, then go on with the first argument when there is one.
    struct Count {
        // The message is spelled out in each row because it cannot be built from the registered
        // name: sequence_track_new, for one, reports itself as sequencetrack_new().
        const char* name;
        const char* message;
    } counts[] = {
        {"sequence_destroy", "sequence_destroy() - requires a sequence ID or object"},
        {"sequence_get", "sequence_get() - requires a sequence ID"},
        {"sequence_exists", "sequence_exists() - requires a sequence ID or struct"},
        {"sequence_track_new", "sequencetrack_new() - requires a type parameter"},
        {"sequence_keyframe_new", "sequencekeyframe_new() - requires a type parameter"},
        {"sequence_keyframedata_new", "sequencekeyframedata_new() - requires a type parameter"},
    };
    for (const Count& k : counts) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Message(k.name, {}), k.message);
        // Too many arguments raise the same words as none at all.
        EXPECT_EQ(Message(k.name, {V_Real(1), V_Real(0)}), k.message);
        CatchingScope catching;
        RValue none = Call(k.name, {}, nullptr);
        EXPECT_EQ(RValue_Kind(&none), VALUE_REAL); // no argument to go on with: the default
        EXPECT_EQ(none.real, -1.0);
    }
    CatchingScope catching;
    RValue got = Call("sequence_get", {V_String("outro"), V_Real(0)});
    // The flag shows that the extra argument was reported, although the call went on and found its
    // sequence by the first one.
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_EQ(RValue_Kind(&got), VALUE_OBJECT);
    EXPECT_EQ(got.obj, SequenceManager_FindSequence("outro"));
    RValue track = Call("sequence_track_new", {V_Real(TRACK_BOOL), V_Real(9)});
    // The new track is not kept. That is enough here, since it is looked at straight away with no
    // collection in between.
    ASSERT_EQ(RValue_Kind(&track), VALUE_OBJECT);
    EXPECT_EQ(static_cast<CSequenceBaseTrack*>(track.obj)->type, TRACK_BOOL);
}

TEST_F(SequenceBuiltins, ConstructorsMakeTracksKeyframesAndData)
{
    VariableNamesScope names;
    // Goes through the script's property lookup and not the struct's fields, so it also checks
    // that the new objects answer to these names. The caller releases what it gets.
    auto read = [](ZyObjectBase* object, const char* property) {
        RValue out = V_Kind(VALUE_UNSET);
        Variable_GetFromObject(object, Code_Variable_FindOrAddMember(property), ARRAY_INDEX_NONE, &out, false, false);
        return out;
    };
    // Real, colour and clip-mask tracks have class names of their own; the other types share
    // "SequenceTrack". Type 12 is absent because the constructor refuses it, as checked below.
    struct TrackClass {
        int32_t type;
        const char* className;
    } classes[] = {{1, "SequenceTrack"}, {2, "SequenceTrack"}, {3, "SequenceRealTrack"}, {4, "SequenceColourTrack"},
        {5, "SequenceTrack"}, {6, "SequenceTrack"}, {7, "SequenceTrack"}, {8, "SequenceClipMaskTrack"},
        {9, "SequenceTrack"}, {10, "SequenceTrack"}, {11, "SequenceTrack"}, {13, "SequenceTrack"},
        {14, "SequenceTrack"}};
    for (const TrackClass& c : classes) {
        SCOPED_TRACE(c.type);
        ZyObjectBase* track = Object("sequence_track_new", {V_Real(c.type)});
        ASSERT_NE(track, nullptr);
        EXPECT_STREQ(track->m_className, c.className);
        EXPECT_EQ(read(track, "type").real, c.type);
    }
    for (int32_t bad : {12, 15, 0})
        EXPECT_EQ(Message("sequence_track_new", {V_Real(bad)}), "Unsupported track type") << bad;

    // Key types are not the same set as track types: 15 and 16 are accepted here though 15 is no
    // track type, while 8 makes a track but no key.
    for (int32_t type : {1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 16}) {
        SCOPED_TRACE(type);
        ZyObjectBase* key = Object("sequence_keyframe_new", {V_Real(type)});
        ASSERT_NE(key, nullptr);
        EXPECT_STREQ(key->m_className, "SequenceKeyframe");
        for (const char* property : {"frame", "length", "stretch", "disabled"})
            EXPECT_EQ(read(key, property).real, 0.0) << property;
        RValue channels = read(key, "channels");
        ASSERT_EQ(RValue_Kind(&channels), VALUE_ARRAY);
        // A new keyframe has an array of channels from the start, though an empty one.
        EXPECT_EQ(channels.arr->m_length, 0);
        RValue_Release(&channels);
        EXPECT_NE(Object("sequence_keyframedata_new", {V_Real(type)}), nullptr);
    }
    EXPECT_EQ(Message("sequence_keyframe_new", {V_Real(8)}), "Unsupported keyframe type");
    EXPECT_EQ(Message("sequence_keyframedata_new", {V_Real(8)}), "Unsupported keyframe type");

    ZyObjectBase* colour = Object("sequence_keyframedata_new", {V_Real(4)});
    EXPECT_STREQ(colour->m_className, "SequenceColourKeyframeData");
    for (const char* spelling : {"color", "colour"}) {
        RValue v = read(colour, spelling);
        ASSERT_EQ(RValue_Kind(&v), VALUE_ARRAY) << spelling;
        ASSERT_EQ(v.arr->m_length, 4);
        // The components are the default colour 0xFFFFFFFF split up: each byte of 255 reads as 1.
        for (int32_t i = 0; i < 4; i++)
            EXPECT_EQ(v.arr->m_items[i].real, 1.0);
        RValue_Release(&v);
    }
}

TEST_F(SequenceBuiltins, ObjectsOfInstanceTracksAndTheOverrideChecks)
{
    CSequence* s = SequenceManager_NewSequence();
    CSequenceBaseTrack* instances = Keep(SequenceTrack_New(TRACK_INSTANCE));
    s->AddTrack(instances);
    for (int32_t object : {3, 5, 3}) {
        auto* data = Keep(new CTrackKeyBase(TRACK_INSTANCE));
        data->objectIndex = object;
        // The frame comes from the number of keys so far, which puts the three at 0, 10 and 20
        // without a counter.
        AddKey(instances, float(instances->keyframes->count * 10), data);
    }
    // Object 3 appears in two keys but is listed once, at its first place.
    EXPECT_EQ(Reals("sequence_get_objects", {V_Object(s)}), (std::vector<double>{3, 5}));

    EXPECT_EQ(Message("sequence_instance_override_object", {V_Real(0), V_Real(3)}),
        "sequence_instance_override_object() - wrong number of arguments");
    // A sequence struct is an object of the wrong kind here: the builtin wants a playing instance
    // of a sequence.
    EXPECT_EQ(Message("sequence_instance_override_object", {V_Object(s), V_Real(3), V_Real(100001)}),
        "sequence_instance_override_object() - specified sequence instance is not valid");
    EXPECT_EQ(Message("sequence_instance_override_object", {V_Real(0), V_Real(3), V_Real(100001)}),
        "sequence_instance_override_object() - specified sequence instance is not valid");
}

TEST_F(SequenceBuiltins, Curves)
{
    EXPECT_EQ(Object("animcurve_get", {V_Real(m_bounce->index)}), m_bounce);
    EXPECT_EQ(Message("animcurve_get", {V_Real(12)}), "animcurve_get() - specified curve not valid");
    EXPECT_EQ(Message("animcurve_get", {V_Object(SequenceManager_GetSequence(0))}),
        "animcurve_get() - specified curve not valid");

    // Channels by index and by name; errors for a bad index or a wrong struct, silence otherwise.
    EXPECT_EQ(Object("animcurve_get_channel", {V_Object(m_bounce), V_Real(1)}), m_bounce->channels[1]);
    // Two channels are called "x"; the first one is found.
    EXPECT_EQ(Object("animcurve_get_channel", {V_Real(m_bounce->index), V_String("x")}), m_bounce->channels[0]);
    // The curve has three channels, so 3 is just past the end, and -1 is just before the start.
    EXPECT_EQ(Message("animcurve_get_channel", {V_Object(m_bounce), V_Real(3)}),
        "animcurve_get_channel() - specified channel index out of range");
    EXPECT_EQ(Message("animcurve_get_channel", {V_Object(m_bounce), V_Real(-1)}),
        "animcurve_get_channel() - specified channel index out of range");
    EXPECT_EQ(Real("animcurve_get_channel", {V_Object(m_bounce), V_String("z")}), -1.0);
    // A struct of the wrong kind is an error, while an index that names no curve, two lines below,
    // quietly gives -1.
    EXPECT_EQ(Message("animcurve_get_channel", {V_Object(SequenceManager_GetSequence(0)), V_Real(0)}),
        "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
    EXPECT_EQ(Real("animcurve_get_channel", {V_Real(30), V_Real(0)}), -1.0);
    EXPECT_EQ(Message("animcurve_get_channel", {V_Real(0)}), "animcurve_get_channel() - wrong number of arguments");

    EXPECT_EQ(Real("animcurve_get_channel_index", {V_Object(m_bounce), V_String("x")}), 0.0);
    EXPECT_EQ(Real("animcurve_get_channel_index", {V_Object(m_bounce), V_String("y")}), 1.0);
    // Names are compared with case, so "X" does not find "x".
    EXPECT_EQ(Real("animcurve_get_channel_index", {V_Object(m_bounce), V_String("X")}), -1.0);
    // The index lookup is stricter than the one above: for the same missing curve it raises
    // instead of giving -1.
    EXPECT_EQ(Message("animcurve_get_channel_index", {V_Real(30), V_String("x")}),
        "animcurve_get_channel_index() - specified curve not valid");
    EXPECT_EQ(Message("animcurve_get_channel_index", {V_Object(m_bounce), V_Real(0)}),
        "animcurve_get_channel_index() - channel name should be a string");
    EXPECT_EQ(Message("animcurve_get_channel_index", {V_Object(m_bounce)}),
        "animcurve_get_channel_index() - wrong number of arguments");

    // A script-built straight channel.
    auto* channel = static_cast<CAnimCurveChannel*>(Object("animcurve_channel_new", {}));
    // A channel made by script starts with no name and no points, so it needs SetPoints before it
    // describes a curve.
    EXPECT_EQ(channel->name, nullptr);
    EXPECT_EQ(channel->type, 0);
    EXPECT_EQ(channel->iterations, 16);
    EXPECT_EQ(channel->pointCount, 0);
    auto* p = static_cast<CCurvePoint*>(Object("animcurve_point_new", {}));
    auto* q = static_cast<CCurvePoint*>(Object("animcurve_point_new", {}));
    EXPECT_EQ(p->position, 0.0f);
    EXPECT_EQ(p->value, 0.0f);
    q->position = 1;
    q->value = 10;
    CCurvePoint* points[] = {p, q};
    channel->SetPoints(points, 2);
    // A quarter of the way from 0 to 10 is 2.5. Both numbers are exact in binary, so plain
    // equality will do.
    EXPECT_EQ(Real("animcurve_channel_evaluate", {V_Object(channel), V_Real(0.25)}), 2.5);
    std::string raised;
    // A whole curve is not a channel. The fallback is 0 here, unlike the -1 of most other curve
    // builtins.
    EXPECT_EQ(Real("animcurve_channel_evaluate", {V_Object(m_bounce), V_Real(0.25)}, &raised), 0.0);
    EXPECT_EQ(raised, "animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
    EXPECT_EQ(Message("animcurve_channel_evaluate", {V_Object(channel)}),
        "animcurvechannel_evaluate() - wrong number of arguments");

    // Create, exist, destroy; curves of the game file stay.
    EXPECT_EQ(Message("animcurve_destroy", {V_Object(m_bounce)}),
        "animcurve_destroy() - can't delete a curve created in the IDE");
    EXPECT_EQ(Real("animcurve_exists", {V_Object(m_bounce)}), 1.0);
    auto* made = static_cast<CAnimCurve*>(Object("animcurve_create", {}));
    int32_t index = made->index;
    EXPECT_EQ(Real("animcurve_exists", {V_Real(index)}), 1.0);
    EXPECT_EQ(Real("animcurve_exists", {V_Object(made)}), 1.0);
    // Being an animation struct is not enough: a channel is no curve, so the answer is 0 and no
    // error.
    EXPECT_EQ(Real("animcurve_exists", {V_Object(channel)}), 0.0);
    Real("animcurve_destroy", {V_Real(index)});
    EXPECT_EQ(Real("animcurve_exists", {V_Real(index)}), 0.0);
    // The test still holds the struct, but after its removal from the table it no longer exists
    // for scripts, and a second destroy is refused.
    EXPECT_EQ(Real("animcurve_exists", {V_Object(made)}), 0.0);
    EXPECT_EQ(Message("animcurve_destroy", {V_Object(made)}), "animcurve_destroy() - specified curve not valid");

    struct Count {
        const char* name;
        const char* message;
    } counts[] = {
        {"animcurve_get", "animcurve_get() - requires a curve ID"},
        {"animcurve_destroy", "animcurve_destroy() - requires a curve ID or object"},
        {"animcurve_exists", "animcurve_exists() - requires an animcurve ID or struct"},
    };
    for (const Count& k : counts) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Message(k.name, {}), k.message);
        CatchingScope catching;
        RValue none = Call(k.name, {}, nullptr);
        EXPECT_EQ(none.real, -1.0);
        // With one argument too many the error is flagged and the call goes on with the first. The
        // destroy row must not remove the loaded curve, and the exists row after it would notice
        // if it did.
        RValue goesOn = Call(k.name, {V_Real(m_bounce->index), V_Real(0)}, nullptr);
        EXPECT_TRUE(g_ErrorFlag);
        // The destroy row has no result to compare, so the flag above is its check.
        if (std::string(k.name) == "animcurve_get") {
            EXPECT_EQ(goesOn.obj, m_bounce);
        } else if (std::string(k.name) == "animcurve_exists") {
            EXPECT_EQ(goesOn.real, 1.0);
        }
    }
}

TEST_F(SequenceBuiltins, HandedOutStructsLiveWhileHeldAndTablesKeepTheirs)
{
    // A struct held by a rooted holder survives a full collection; dropped, it is freed.
    ZyObjectBase* holder = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    GC_AddRoot(holder);
    // Call is used and not Object, which would keep the track for the whole test and hide whether
    // the holder is what saves it.
    RValue track = Call("sequence_track_new", {V_Real(TRACK_GRAPHIC)});
    // Ids and indices are noted here because the pointers must not be followed once a collection
    // may have freed the structs.
    int32_t trackId = static_cast<CSequenceBaseTrack*>(track.obj)->id;
    holder->AddValue("track", &track, 0);
    // The curve and the sequence are not given to the holder: nothing but their tables keeps them
    // through the collection.
    RValue curve = Call("animcurve_create", {});
    int32_t curveIndex = static_cast<CAnimCurve*>(curve.obj)->index;
    RValue sequence = Call("sequence_create", {});
    int32_t sequenceIndex = static_cast<CSequence*>(sequence.obj)->index;
    GC_CollectAll();
    EXPECT_NE(SequenceManager_FindTrack(trackId), nullptr);
    EXPECT_EQ(Real("animcurve_exists", {V_Real(curveIndex)}), 1.0); // rooted by the table until destroyed
    EXPECT_EQ(Real("sequence_exists", {V_Real(sequenceIndex)}), 1.0);
    // Overwriting the member with a number drops the last reference to the track, so the next full
    // collection frees it.
    holder->AddReal("track", 0, 0);
    GC_CollectAll();
    EXPECT_EQ(SequenceManager_FindTrack(trackId), nullptr);

    // A curve a loaded track owns, destroyed by script, then its sequence destroyed and collected:
    // released once.
    CSequence* intro = SequenceManager_FindSequence("intro");
    ASSERT_NE(intro->tracks, nullptr);
    ASSERT_EQ(intro->tracks->curveCount, 1);
    CAnimCurve* owned = intro->tracks->curves[0];
    // A curve owned by a track does not count as one from the game file, which is why the destroy
    // below is accepted where "bounce" was refused.
    ASSERT_FALSE(owned->fromGameData);
    int32_t before = AnimCurveManager_Count();
    Real("animcurve_destroy", {V_Object(owned)});
    EXPECT_EQ(AnimCurveManager_Count(), before - 1);
    // Goes to the manager directly, since the builtin refuses to destroy a sequence from the game
    // file.
    SequenceManager_DestroySequence(intro);
    GC_CollectAll();
    // The count drops once, for the script's destroy. Freeing the track that still lists the curve
    // must not take it off a second time, or another curve's entry could be lost.
    EXPECT_EQ(AnimCurveManager_Count(), before - 1);
    EXPECT_EQ(AnimCurveManager_GetCurve(m_bounce->index), m_bounce);
    // The holder stays a root up to here; once removed it can be collected like any other struct
    // and does not carry over into later tests.
    GC_RemoveRoot(holder);
}

} // namespace
