// The "TMLN" chunk read back through the game-file load.
#include "anim/timeline_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/gamedata_timelines.h"
#include "support/game_load_fixture.h"
#include "anim/anim_setup.h"
#include "script/event.h"

namespace {

// Writes timelines into a game file, loads it back and inspects the table that the load filled.
// TearDown empties that table before the base fixture is torn down.
class TimelineChunk : public GameLoadTest {
protected:
    void TearDown() override
    {
        TimeLine_Free();
        GameLoadTest::TearDown();
    }
    // The result is Load's own, so a test can also expect a damaged chunk to be refused.
    bool LoadTimelines(const std::vector<GDTimeline>& timelines)
    {
        GDWriter w = Begin();
        GD_WriteTimelines(w, timelines);
        Finish(w);
        return Load();
    }
};

TEST_F(TimelineChunk, SlotsNamesAndMomentsAsWritten)
{
    GDTimeline first{true, "tl_intro", {{10, 0}, {20, 0}, {30, 0}}};
    // A slot without a timeline still takes up index 1, so the unnamed one lands at index 2.
    GDTimeline hole;
    hole.present = false;
    GDTimeline unnamed{true, nullptr, {}};
    ASSERT_TRUE(LoadTimelines({first, hole, unnamed})) << m_output;
    EXPECT_EQ(TimeLine_Number(), 3);
    EXPECT_EQ(TimeLine_CountExisting(), 2);
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_STREQ(TimeLine_Name(1), "<undefined>");
    EXPECT_EQ(TimeLine_Find("tl_intro"), 0);
    const CTimeLine* t = TimeLine_Data(0);
    ASSERT_EQ(CTimeLine::GetCount(t), 3);
    for (int32_t k = 0; k < 3; k++) {
        EXPECT_EQ(CTimeLine::GetMomentTime(t, k), 10 * (k + 1));
        TimeLineEntry entry = CTimeLine::GetMomentEvent(t, k);
        EXPECT_NE(entry, 0u);
        EXPECT_EQ(entry & 1, 0u); // a compiled event, owned by the timeline
    }
    // The searches return an index. 20 matches moment 1 itself, 20.5 moves on to the one at 30,
    // and 31 gives 3, the count, for no match. Searching backwards, no match is -1.
    EXPECT_EQ(t->FindMomentAtOrAfter(20), 1);
    EXPECT_EQ(t->FindMomentAtOrAfter(20.5), 2);
    EXPECT_EQ(t->FindMomentAtOrAfter(31), 3);
    EXPECT_EQ(t->FindMomentAtOrBefore(19.9), 0);
    EXPECT_EQ(t->FindMomentAtOrBefore(9), -1);
    EXPECT_EQ(CTimeLine::GetCount(TimeLine_Data(2)), 0);
    // Deleting a moment releases its event; added timelines append after the loaded slots.
    TimeLine_Data(0)->DeleteMoment(20);
    // DeleteMoment took the step 20, not an index, and t still points at the same timeline.
    EXPECT_EQ(CTimeLine::GetCount(t), 2);
    EXPECT_EQ(TimeLine_Add(), 3);
    EXPECT_EQ(TimeLine_Find("__newtimeline3"), 3);
    EXPECT_TRUE(TimeLine_Prepare());
    // The context is left as the last moment set it: the last timeline, the last moment's step.
    EXPECT_EQ(g_EventObject, 3);
    EXPECT_EQ(g_EventType, 100000);
    // Timeline 3 has no moments, so this step is left from timeline 0.
    EXPECT_EQ(g_EventNumber, 30);
}

TEST_F(TimelineChunk, DamagedCountsFailTheLoad)
{
    for (int32_t count : {-1, 0x10000000}) {
        GDTimeline t{true, "t", {{1, 0}}};
        // Replaces the count in the file with a negative one, then with one far above the single
        // moment written.
        t.overrideCount = true;
        t.countOverride = count;
        ASSERT_FALSE(LoadTimelines({t})) << count;
        EXPECT_NE(m_output.find("Damaged game file: chunk TMLN"), std::string::npos) << count;
        // TearDown runs once, after the loop, so each refused load is cleared here before the
        // next.
        ChunkWalk_FreeGameData();
        TimeLine_Free();
    }
}

} // namespace
