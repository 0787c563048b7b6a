// The step's timeline pass, seen through a log of the moments it performs.
#include "anim/timeline_step.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/timeline_table.h"
#include "script/event.h"
#include "support/room_fixture.h"
#include "script/script.h"
#include "anim/anim_setup.h"

namespace {

// One performed moment: the instance it ran for and its step. The defaulted comparison lets a test
// compare whole logs, order included.
struct Performed {
    int32_t instance;
    int32_t step;
    bool operator==(const Performed&) const = default;
};
std::vector<Performed> g_log;
// What the moment at step 20 does besides logging.
std::function<void(CInstance*)> g_atTwenty;

// Stands in for a compiled script and serves all three moments, telling them apart by
// g_EventNumber. It logs before calling the hook, so the entry is there whatever the hook does.
void LogMoment(CInstance* self, CInstance*, RValue&, int, RValue**)
{
    g_log.push_back(Performed{self->i_id, g_EventNumber});
    if (g_EventNumber == 20 && g_atTwenty)
        g_atTwenty(self);
}

class TimelineStep : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        g_log.clear();
        g_atTwenty = nullptr;
        m_entry = GameFunctionEntry{"qsl_Script_moment", LogMoment, nullptr};
        m_script = new CScript();
        m_script->m_function = &m_entry;
        // The table points at members of this fixture, so TearDown must reset it before they go
        // away. The moments below refer to the script by its index 0.
        g_Scripts = ScriptTable{&m_script, &m_name, 1};
        m_object = Object_Add("runner");
        m_timeline = TimeLine_Add();
        for (int32_t step : {10, 20, 30})
            TimeLine_Data(m_timeline)->AddMomentScript(step, 0);
    }
    void TearDown() override
    {
        TimeLine_Free();
        g_Scripts = ScriptTable{};
        delete m_script;
        g_atTwenty = nullptr;
        RoomFixture::TearDown();
    }
    // Sets the previous position equal to the current one, so a test that needs them to differ
    // changes it afterwards.
    CInstance* Runner(float position, float speed, bool loops = false)
    {
        CInstance* instance = Add(m_object);
        InstancePathState* t = instance->GetPathState();
        t->timelineIndex = m_timeline;
        t->timelinePosition = position;
        t->timelinePrevious = position;
        t->timelineSpeed = speed;
        instance->m_instanceFlags |= INSTANCE_FLAG_TIMELINE_RUNNING;
        if (loops)
            instance->m_instanceFlags |= INSTANCE_FLAG_TIMELINE_LOOPS;
        return instance;
    }
    std::vector<int32_t> Steps() const
    {
        std::vector<int32_t> steps;
        for (const Performed& p : g_log)
            steps.push_back(p.step);
        return steps;
    }
    GameFunctionEntry m_entry{};
    CScript* m_script = nullptr;
    char* m_name = nullptr;
    int32_t m_object = -1;
    int32_t m_timeline = -1;
};

TEST_F(TimelineStep, SpeedsAndLoopsPerformThePassedMoments)
{
    // The starting position counts and the end does not: going from 30 back to 20 performs 30 but
    // leaves 20 for the next pass, so no moment runs twice. Looping forward, 28 + 5 = 33 is past
    // the last moment and goes to 0; looping backward, 3 - 5 = -2 goes to 30, without performing
    // that moment yet.
    struct Case {
        const char* what;
        float position, previous, speed;
        bool loops;
        std::vector<int32_t> steps;
        float after;
    } cases[] = {
        {"forward over one moment", 5, 5, 10, false, {10}, 15},
        {"forward from a moment", 10, 10, 15, false, {10, 20}, 25},
        {"speed 0: from the previous position", 25, 5, 0, false, {10, 20}, 25},
        {"backward", 25, 25, -10, false, {20}, 15},
        {"backward onto a moment", 30, 30, -10, false, {30}, 20},
        {"loop forward past the last moment", 28, 28, 5, true, {30}, 0},
        {"no loop: the position runs on", 28, 28, 5, false, {30}, 33},
        {"loop backward below 0", 3, 3, -5, true, {}, 30},
    };
    for (const Case& c : cases) {
        g_log.clear();
        CInstance* instance = Runner(c.position, c.speed, c.loops);
        instance->m_pathTimeline->timelinePrevious = c.previous;
        Timeline_Step();
        EXPECT_EQ(Steps(), c.steps) << c.what;
        EXPECT_EQ(instance->m_pathTimeline->timelinePosition, c.after) << c.what;
        // The instance stays in the room, so it is stopped here to keep its moments out of the
        // next case's log.
        instance->m_instanceFlags &= ~INSTANCE_FLAG_TIMELINE_RUNNING;
    }
}

TEST_F(TimelineStep, SkipsTheNewTheDestroyedAndTheDeactivated)
{
    // All the runners start at 15 with speed 10, so each would pass the moment at 20 if it were
    // not skipped.
    CInstance* first = Runner(15, 10);
    CInstance* destroyed = Runner(15, 10);
    destroyed->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    CInstance* asleep = Runner(15, 10);
    asleep->m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    CInstance* stopped = Runner(15, 10);
    stopped->m_instanceFlags &= ~INSTANCE_FLAG_TIMELINE_RUNNING;
    CInstance* made = nullptr;
    // The moment makes a runner of its own, which waits for the next pass, and moves the position.
    g_atTwenty = [&](CInstance* self) {
        // Creates just one runner, even if the moment is performed again.
        if (!made)
            made = Runner(15, 10);
        self->m_pathTimeline->timelinePosition = 100;
    };
    Timeline_Step();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(g_log, (std::vector<Performed>{{first->i_id, 20}}));
    EXPECT_EQ(first->m_pathTimeline->timelinePosition, 100.0f); // the moment's move stands
    // The previous position is the one from before the step, not the 100 set by the moment.
    EXPECT_EQ(first->m_pathTimeline->timelinePrevious, 15.0f);
    EXPECT_EQ(destroyed->m_pathTimeline->timelinePosition, 15.0f);
    EXPECT_EQ(asleep->m_pathTimeline->timelinePosition, 15.0f);
    EXPECT_EQ(stopped->m_pathTimeline->timelinePosition, 15.0f);
    g_log.clear();
    // Without this the hook would also move the new runner. In the second pass the first runner is
    // at 100, past every moment, so only the new one logs.
    g_atTwenty = nullptr;
    Timeline_Step();
    EXPECT_EQ(g_log, (std::vector<Performed>{{made->i_id, 20}}));
}

} // namespace
