// Parameter tracks: rows baked from keyframes and curves, held or interpolated, colour components,
// the application of parameter sub-tracks to an evaluation node, and sprite-frames image indices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/anim_curve.h"
#include "anim/sequence_track.h"
#include "anim_roots_fixture.h"
#include "support/gc_test_roots.h"

namespace {

struct KeySpec {
    float frame, length, value;
    bool stretch = false;
    int32_t curveIndex = -1;
    uint32_t colour = 0xFFFFFFFF;
};

CSequenceBaseTrack* Track(int32_t type, std::vector<KeySpec> keys, int32_t interpolation = 1)
{
    CSequenceBaseTrack* track = Keep(SequenceTrack_New(type));
    track->interpolation = interpolation;
    for (const KeySpec& k : keys) {
        auto* data = Keep(new CTrackKeyBase(type));
        data->channel = 0;
        data->value = k.value;
        data->imageIndex = int32_t(k.value);
        data->curveIndex = k.curveIndex;
        data->colour = k.colour;
        ChannelMap map{};
        ChannelMap_Insert(&map, 0, data);
        EXPECT_TRUE(track->keyframes->AddKeyframe(k.frame, k.length, k.stretch, false, &map));
    }
    return track;
}

float Real(CSequenceBaseTrack* track, float at, float length = 60.0f)
{
    float value = -999.0f;
    EXPECT_TRUE(track->EvaluateChannel(0, &value, at, length)) << at;
    return value;
}

using ParameterTracks = AnimRootsTest;

TEST_F(ParameterTracks, RealRowsHoldOrRampBetweenKeys)
{
    CSequenceBaseTrack* ramp = Track(TRACK_REAL, {{0, 10, 0}, {20, 1, 10}}, 1);
    CSequenceBaseTrack* hold = Track(TRACK_REAL, {{0, 10, 0}, {20, 1, 10}}, 0);
    struct Case {
        float at, ramp, hold;
    } cases[] = {{-5, 0, 0}, {5, 0, 0}, {10, 0, 0}, {15, 5, 0}, {19.9f, 9.9f, 0}, {20, 10, 10}, {40, 10, 10}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Real(ramp, c.at), c.ramp) << c.at;
        EXPECT_FLOAT_EQ(Real(hold, c.at), c.hold) << c.at;
    }
    CSequenceBaseTrack* single = Track(TRACK_REAL, {{10, 1, 5}});
    EXPECT_EQ(Real(single, 0), 5.0f);
    EXPECT_EQ(Real(single, 100), 5.0f);

    CSequenceBaseTrack* stretched = Track(TRACK_REAL, {{0, 1, 3, true}});
    Real(stretched, 0);
    ASSERT_EQ(stretched->rows[0].count, 2);
    EXPECT_EQ(stretched->rows[0].samples[1].x, 61.0f);
    EXPECT_EQ(stretched->rows[0].samples[1].y, 3.0f);

    // Disabled, empty, or asked for a channel without samples: false and the output untouched.
    float untouched = 7.0f;
    CSequenceBaseTrack* empty = Track(TRACK_REAL, {});
    EXPECT_FALSE(empty->EvaluateChannel(0, &untouched, 0, 60));
    EXPECT_FALSE(ramp->EvaluateChannel(3, &untouched, 0, 60)); // the keys borrowed for it carry no curve
    ramp->AddTag(TRACK_TAG_DISABLE);
    EXPECT_FALSE(ramp->EvaluateChannel(0, &untouched, 0, 60));
    EXPECT_EQ(untouched, 7.0f);
}

TEST_F(ParameterTracks, RowsFollowNewKeysAndCurves)
{
    CAnimCurve* curve = AnimCurveManager_NewCurve();
    auto* channel = Keep(new CAnimCurveChannel());
    CCurvePoint* points[2] = {Keep(new CCurvePoint()), Keep(new CCurvePoint())};
    points[1]->position = 1;
    points[1]->value = 100;
    channel->SetPoints(points, 2);
    curve->SetChannels(&channel, 1);
    CSequenceBaseTrack* track = Track(TRACK_REAL, {{30, 10, 0, false, curve->index}});
    EXPECT_FLOAT_EQ(Real(track, 35), 50.0f);
    ASSERT_EQ(track->rows[0].count, 2);
    EXPECT_EQ(track->rows[0].samples[0].x, 30.0f);
    EXPECT_EQ(track->rows[0].samples[1].x, 40.0f);
    // A changed point reaches the row through the key that names the curve.
    points[1]->value = 200;
    points[1]->Touch();
    EXPECT_FLOAT_EQ(Real(track, 35), 100.0f);
    // A new key rebuilds the row.
    ChannelMap map{};
    auto* data = Keep(new CTrackKeyBase(TRACK_REAL));
    data->value = -4;
    ChannelMap_Insert(&map, 0, data);
    ASSERT_TRUE(track->keyframes->AddKeyframe(50, 1, false, false, &map));
    EXPECT_FLOAT_EQ(Real(track, 60), -4.0f);

    CSequenceBaseTrack* missing = Track(TRACK_REAL, {{0, 1, 1}, {10, 5, 0, false, 77}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(Real(missing, 20), 1.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not find anim curve.\n");
}

TEST_F(ParameterTracks, ColourComponentsPackAndClamp)
{
    // Alpha ramps from 0 to 1 between keys; the colour plateau ends a frame early, at 9.
    CSequenceBaseTrack* track = Track(TRACK_COLOUR, {{0, 10, 0, false, -1, 0x00FF8040}, {20, 1, 0, false, -1, 0xFF000000}});
    uint32_t c = 0;
    ASSERT_TRUE(track->EvaluateColour(&c, 9, 60));
    EXPECT_EQ(c, 0x00FF8040u);
    ASSERT_TRUE(track->EvaluateColour(&c, 14.5f, 60));
    EXPECT_EQ(c >> 24, 127u);
    ASSERT_TRUE(track->EvaluateColour(&c, 25, 60));
    EXPECT_EQ(c, 0xFF000000u);
    // A curve undershooting below 0 gives full intensity: a negative component is read as unsigned.
    CAnimCurve* curve = AnimCurveManager_NewCurve();
    auto* channel = Keep(new CAnimCurveChannel());
    CCurvePoint* points[2] = {Keep(new CCurvePoint()), Keep(new CCurvePoint())};
    points[0]->value = -10;
    points[1]->position = 1;
    points[1]->value = 255;
    channel->SetPoints(points, 2);
    curve->SetChannels(&channel, 1);
    CSequenceBaseTrack* under = Track(TRACK_COLOUR, {{0, 10, 0, false, curve->index}});
    ASSERT_TRUE(under->EvaluateColour(&c, 0, 60));
    EXPECT_EQ(c, 0xFFFFFFFFu);
}

TEST_F(ParameterTracks, SubTracksWriteTheirParametersOnce)
{
    CSequenceBaseTrack* parent = Keep(SequenceTrack_New(TRACK_GRAPHIC));
    CSequenceBaseTrack* ordinary = Track(TRACK_REAL, {{0, 1, 5}});
    ordinary->subType = 14;
    CSequenceBaseTrack* once = Track(TRACK_REAL, {{0, 1, 9}});
    once->subType = 14;
    once->applyOnce = true;
    CSequenceBaseTrack* rotation = Track(TRACK_REAL, {{0, 1, 45}});
    rotation->subType = 19;
    CSequenceBaseTrack* multiply = Track(TRACK_COLOUR, {{0, 1, 0, false, -1, 0x80FF0000}});
    multiply->subType = 10;
    CSequenceBaseTrack* outside = Track(TRACK_REAL, {{0, 1, 1}});
    outside->subType = -3; // no parameter, never a shift by a negative count
    CSequenceBaseTrack* wrongKind = Track(TRACK_COLOUR, {{0, 1, 0}});
    wrongKind->subType = 5; // gain takes only real tracks
    // The walk meets the most recently added first: the once-only track comes after the ordinary one.
    for (CSequenceBaseTrack* t : {once, ordinary, rotation, multiply, outside, wrongKind})
        parent->AddTrack(t);
    TrackEvalNode& node = *Keep(new TrackEvalNode()); // the collector's
    node.gain = -1;
    parent->ApplyParameterTracks(&node, 0xFFFFFFFF, 0, 60);
    EXPECT_EQ(node.posx, 5.0f);
    EXPECT_EQ(node.rotation, 45.0f);
    EXPECT_EQ(node.gain, -1.0f);
    EXPECT_FLOAT_EQ(node.colourMultiply[2], 1.0f);
    EXPECT_FLOAT_EQ(node.colourMultiply[0], 0.0f);
    EXPECT_FLOAT_EQ(node.colourMultiply[3], float(128.0 / 255.0));
    EXPECT_EQ(node.writtenBits, 0x4000u | 0x80100u | 0x100400u);

    // A sub-type of 32 or more writes nothing but claims its bit modulo 32 like any once-only track:
    // 46 claims bit 14, and the once-only position track after it is skipped.
    CSequenceBaseTrack* holder = Keep(SequenceTrack_New(TRACK_GRAPHIC));
    CSequenceBaseTrack* position = Track(TRACK_REAL, {{0, 1, 7}});
    position->subType = 14;
    position->applyOnce = true;
    CSequenceBaseTrack* high = Track(TRACK_REAL, {{0, 1, 3}});
    high->subType = 46;
    high->applyOnce = true;
    for (CSequenceBaseTrack* t : {position, high})
        holder->AddTrack(t);
    TrackEvalNode& fresh = *Keep(new TrackEvalNode());
    fresh.posx = -1;
    holder->ApplyParameterTracks(&fresh, 0xFFFFFFFF, 0, 60);
    EXPECT_EQ(fresh.posx, -1.0f);
    EXPECT_EQ(fresh.writtenBits, 0u);
    EXPECT_EQ(fresh.fillBits, 0x4000u);
}

TEST_F(ParameterTracks, SpriteFramesImageIndexRunsBetweenKeys)
{
    CSequenceBaseTrack* two = Track(TRACK_SPRITE_FRAMES, {{0, 10, 0}, {10, 1, 4}});
    EXPECT_FLOAT_EQ(two->GetImageIndex(5), 2.0f);
    CSequenceBaseTrack* one = Track(TRACK_SPRITE_FRAMES, {{0, 4, 2}});
    EXPECT_FLOAT_EQ(one->GetImageIndex(2), 2.5f);
    EXPECT_EQ(one->GetImageIndex(9), -1.0f);
    EXPECT_EQ(Track(TRACK_SPRITE_FRAMES, {})->GetImageIndex(0), -1.0f);
}

} // namespace
