// Animation curves: sample tables of the three channel types, evaluation, the curve table and the
// "ACRV" chunk read back through the game-file load.
#include "anim/anim_curve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gc.h"
#include "anim_roots_fixture.h"
#include "anim/sequence.h"
#include "anim/sequence_manager.h"
#include "anim/sequence_track.h"
#include "gamedata/gamedata_curves.h"
#include "gamedata/gamedata_sequences.h"
#include "support/game_load_fixture.h"
#include "support/gc_test_roots.h"
#include "anim/anim_setup.h"

namespace {

// Builds channels from position and value pairs and compares evaluated values with numbers worked
// out by hand, then exercises the global curve table and the load path. Channel() creates the
// objects through Keep() and hands the points to SetPoints(). Evaluate() brings the samples up to
// date by itself, so only the tests that inspect the samples call UpdateSamples() first. The slot
// numbers asserted later assume that a test starts with an empty curve table. The chunk tests
// write a game file, load it, and look at the curves through the same table functions.
CAnimCurveChannel* Channel(int32_t type, std::vector<std::pair<float, float>> points, int32_t iterations = 16)
{
    auto* channel = Keep(new CAnimCurveChannel());
    channel->type = type;
    channel->iterations = iterations;
    std::vector<CCurvePoint*> list;
    for (auto [position, value] : points) {
        auto* point = Keep(new CCurvePoint());
        point->position = position;
        point->value = value;
        list.push_back(point);
    }
    // With no points the count is 0 and data() may be null, so SetPoints() has to accept that
    // pair; the empty-channel cases rely on it.
    channel->SetPoints(list.data(), int32_t(list.size()));
    return channel;
}

using AnimCurves = AnimRootsTest;

TEST_F(AnimCurves, StraightChannelsInterpolateClampAndExtendTheEndSegments)
{
    // Positions are clamped to 0..1 before the lookup, which is why -3 gives 0 and 7 gives 10.
    // Inside that range the end segments run on past their points: from (0.25, 0) to (0.75, 10)
    // the slope is 20, so position 0 gives 0 - 0.25 * 20 = -5 and position 1 gives 15. Two points
    // at 0.5 form a segment of zero width with no slope to extend, and the first of the pair, 1,
    // is the result.
    struct Case {
        std::vector<std::pair<float, float>> points;
        float at, expected;
    } cases[] = {
        {{{0, 0}, {1, 10}}, 0.5f, 5.0f},
        {{{0, 0}, {1, 10}}, -3.0f, 0.0f},
        {{{0, 0}, {1, 10}}, 7.0f, 10.0f},
        {{{0.25f, 0}, {0.75f, 10}}, 0.0f, -5.0f},
        {{{0.25f, 0}, {0.75f, 10}}, 1.0f, 15.0f},
        {{{0, 0}, {0.5f, 1}, {0.5f, 2}}, 0.75f, 1.0f},
        {{{0, 0}, {0.5f, 1}, {0.5f, 2}}, 1.0f, 1.0f},
        {{{0.3f, 4}}, 0.9f, 4.0f}, // one sample: its value everywhere
        {{}, 0.5f, 0.0f},           // no sample at all
    };
    for (const Case& c : cases) {
        CAnimCurveChannel* channel = Channel(ANIMCURVE_LINEAR, c.points);
        EXPECT_FLOAT_EQ(channel->Evaluate(c.at), c.expected) << c.points.size() << " points at " << c.at;
    }
}

TEST_F(AnimCurves, SmoothChannelsSampleEverySegmentAndKeepTheirEndPoints)
{
    CAnimCurveChannel* smooth =
        Channel(ANIMCURVE_CATMULL_ROM, {{0, 0}, {0.2f, 5}, {0.5f, -3}, {0.7f, 8}, {1, 2}}, 16);
    smooth->UpdateSamples();
    // Five points make four segments of 16 samples each, plus the closing end point: 4 * 16 + 1 =
    // 65. Index 16 is therefore the start of the second segment.
    ASSERT_EQ(smooth->sampleCount, 65);
    EXPECT_EQ(smooth->samples[0].x, 0.0f);
    EXPECT_EQ(smooth->samples[0].y, 0.0f);
    EXPECT_EQ(smooth->samples[64].x, 1.0f);
    EXPECT_EQ(smooth->samples[64].y, 2.0f);
    EXPECT_EQ(smooth->samples[16].x, 0.2f); // every segment starts on its first point
    for (int32_t i = 1; i < 65; i++)
        EXPECT_GE(smooth->samples[i].x, smooth->samples[i - 1].x) << i;
    // Position 0.5 is the third point, so the curve has to pass through its value, -3; the
    // tolerance allows for rounding.
    EXPECT_NEAR(smooth->Evaluate(0.5f), -3.0f, 1e-4f);

    CAnimCurveChannel* bezier = Channel(ANIMCURVE_BEZIER, {{0, 0}, {0.5f, 1}, {1, 0}}, 4);
    bezier->UpdateSamples();
    // A bezier segment takes two samples per iteration, unlike catmull-rom: 2 segments * 2 * 4 + 1
    // = 17, with the second segment starting at index 8.
    EXPECT_EQ(bezier->sampleCount, 17);
    EXPECT_EQ(bezier->samples[8].x, 0.5f);

    // Iterations beyond every sensible bound are capped instead of exhausting memory.
    CAnimCurveChannel* huge = Channel(ANIMCURVE_BEZIER, {{0, 0}, {1, 1}}, 2147483647);
    huge->UpdateSamples();
    // One segment, so the capped count is twice the limit plus the end point.
    EXPECT_EQ(huge->sampleCount, 2 * ANIMCURVE_MAX_ITERATIONS + 1);

    // A type outside the known three is evaluated as straight segments: a quarter of the way from
    // 0 to 10 is 2.5.
    CAnimCurveChannel* unknown = Channel(7, {{0, 0}, {1, 10}});
    EXPECT_FLOAT_EQ(unknown->Evaluate(0.25f), 2.5f);
}

TEST_F(AnimCurves, ChangedPointsAndTypesShowAtTheNextEvaluation)
{
    CAnimCurveChannel* channel = Channel(ANIMCURVE_LINEAR, {{0, 0}, {1, 10}});
    EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 5.0f);
    channel->points[1]->value = 20;
    // Writing the field directly leaves the change stamp alone; Touch() is what tells the channel
    // that its samples are out of date.
    channel->points[1]->Touch();
    EXPECT_FLOAT_EQ(channel->Evaluate(0.5f), 10.0f);
    // Nothing touched since: the table stays as it is.
    int64_t stamp = channel->changeStamp;
    EXPECT_FLOAT_EQ(channel->Evaluate(0.25f), 5.0f);
    EXPECT_EQ(channel->changeStamp, stamp);
    // The comparison is strict: a channel is not newer than its own stamp.
    EXPECT_FALSE(channel->IsNewerThan(channel->changeStamp));
    EXPECT_TRUE(channel->points[1]->IsNewerThan(stamp - 1));
}

TEST_F(AnimCurves, SmoothChannelsWithOnePointLogAndEvaluateToZero)
{
    CAnimCurveChannel* smooth = Channel(ANIMCURVE_CATMULL_ROM, {{0.5f, 3}});
    testing::internal::CaptureStdout();
    float value = smooth->Evaluate(0.5f);
    // The whole captured text is compared, so the message must appear exactly once and without a
    // line break. The result is 0 and not the lone point's 3, whereas a straight channel with one
    // point returns that point's value.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required");
    EXPECT_EQ(value, 0.0f);
    CAnimCurveChannel* bezier = Channel(ANIMCURVE_BEZIER, {});
    testing::internal::CaptureStdout();
    bezier->Evaluate(0.5f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "Cannot evaluate bezier animation curve, a minimum of 2 points is required");
}

TEST_F(AnimCurves, TableReusesSlotsAndReleasesACurveOnce)
{
    CAnimCurve* a = AnimCurveManager_NewCurve();
    CAnimCurve* b = AnimCurveManager_NewCurve();
    CAnimCurve* c = AnimCurveManager_NewCurve();
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(c->index, 2);
    // Three curves are in use but the capacity is 4, so capacity must not be read as the number of
    // curves.
    EXPECT_EQ(AnimCurveManager_Capacity(), 4);
    b->name = ZyStrDup("same");
    c->name = ZyStrDup("same");
    // Slots 1 and 2 share the name, and the lowest index wins.
    EXPECT_EQ(AnimCurveManager_FindCurveIndex("same"), 1);
    EXPECT_EQ(AnimCurveManager_FindCurveIndex("missing"), -1);

    AnimCurveManager_DestroyCurve(b);
    AnimCurveManager_DestroyCurve(b); // a second release (an owning track's) changes nothing
    // The count drops from 3 to 2 on the first release and stays there on the second, before any
    // collection has run.
    EXPECT_EQ(AnimCurveManager_Count(), 2);
    GC_CollectAll();
    EXPECT_FALSE(AnimCurveManager_CurveExists(1));
    CAnimCurve* d = AnimCurveManager_NewCurve();
    // The freed slot 1 is filled before the unused slot 3, so an index can come to mean a
    // different curve after a release.
    EXPECT_EQ(d->index, 1);
    EXPECT_EQ(AnimCurveManager_Count(), 3);
    EXPECT_EQ(AnimCurveManager_GetCurve(0), a); // roots survived the collection
}

class CurveChunk : public GameLoadTest {
protected:
    void TearDown() override
    {
        // Sequences go before the base fixture is torn down, since the loaded tracks refer to
        // curves of their own.
        SequenceManager_FreeAll();
        GameLoadTest::TearDown();
    }
};

TEST_F(CurveChunk, CurvesLandInTheirSlotsWithChannelsAndPoints)
{
    GDWriter w = Begin();
    GDCurve first{"ease", {}};
    first.channels.push_back(GDCurveChannel{"x", 0, 16, {{0, 0}, {1, 10}}});
    // The six numbers of a point are position, value, inX, inY, outX and outY, as the checks on
    // outY 0.2 and inX -0.1 below confirm. The null name must come back as null, not as an empty
    // string.
    first.channels.push_back(GDCurveChannel{nullptr, 2, 4, {{0, 0, 0, 0, 0.1f, 0.2f}, {1, 1, -0.1f, 0, 0, 0}}});
    GDCurve second{"other", {}};
    // A track's own curve, read before the chunk, is in slot 0 and moves aside for the chunk's curve 0.
    GDSeqTrack track;
    track.resources.push_back(GDSeqResource{"QMAnimCurve", GDCurve{"own", {}}});
    GDSequence sequence;
    sequence.tracks.push_back(track);
    // The order of the two writes matters: the sequences have to be read first for the track's own
    // curve to occupy slot 0 when the chunk arrives.
    GD_WriteSequences(w, {sequence});
    GD_WriteAnimCurves(w, {first, second});
    Finish(w);
    ASSERT_TRUE(Load());
    CSequenceBaseTrack* owner = SequenceManager_GetSequence(0)->tracks;
    ASSERT_EQ(owner->curveCount, 1);
    // Held by pointer through its track, because its index changes during the load.
    CAnimCurve* early = owner->curves[0];
    CAnimCurve* ease = AnimCurveManager_GetCurve(0);
    ASSERT_NE(ease, nullptr);
    EXPECT_STREQ(ease->name, "ease");
    EXPECT_TRUE(ease->fromGameData);
    ASSERT_EQ(ease->channelCount, 2);
    EXPECT_STREQ(ease->channels[0]->name, "x");
    EXPECT_EQ(ease->channels[1]->name, nullptr);
    EXPECT_EQ(ease->channels[1]->type, 2);
    EXPECT_EQ(ease->channels[1]->iterations, 4);
    EXPECT_FLOAT_EQ(ease->channels[1]->points[0]->outY, 0.2f);
    EXPECT_FLOAT_EQ(ease->channels[1]->points[1]->inX, -0.1f);
    EXPECT_FLOAT_EQ(ease->channels[0]->Evaluate(0.5f), 5.0f);
    EXPECT_EQ(AnimCurveManager_FindCurveIndex("other"), 1);
    // The chunk's two curves need slots 0 and 1, so the displaced curve ends up in 2. It stays the
    // same object, and its index field agrees with the slot that holds it.
    EXPECT_EQ(early->index, 2);
    EXPECT_EQ(AnimCurveManager_GetCurve(2), early);
    EXPECT_FALSE(early->fromGameData);
    EXPECT_EQ(AnimCurveManager_Count(), 3);
}

TEST_F(CurveChunk, DamagedCountsFailTheLoad)
{
    struct Case {
        const char* what;
        bool curveCount;
        int32_t count;
    } cases[] = {
        {"negative channel count", true, -1},
        {"huge channel count", true, 0x7fffffff},
        {"negative point count", false, -5},
        {"huge point count", false, 0x10000000},
    };
    // Only the stored count is falsified; the data behind it is still one channel with two points.
    // The flag selects which count is replaced, the curve's channel count or the channel's point
    // count.
    for (const Case& c : cases) {
        GDWriter w = Begin();
        GDCurve curve{"c", {}};
        curve.channels.push_back(GDCurveChannel{"x", 0, 16, {{0, 0}, {1, 1}}});
        if (c.curveCount)
            curve.overrideCount = true, curve.countOverride = c.count;
        else
            curve.channels[0].overrideCount = true, curve.channels[0].countOverride = c.count;
        GD_WriteAnimCurves(w, {curve});
        Finish(w);
        EXPECT_FALSE(Load()) << c.what;
        EXPECT_NE(m_output.find("Damaged game file: chunk ACRV"), std::string::npos) << c.what;
        // Whatever a failed load left behind is released here, so the next case starts from an
        // empty state.
        ChunkWalk_FreeGameData();
        AnimCurveManager_FreeAll();
    }
}

} // namespace
