// Event dispatch: handlers own and inherited, the event state, nesting, the room-change rule,
// the walk over the room, timeline moments and event records read from game data.
#include "script/event.h"
#include "instance/perform_event.h"
#include "anim/timeline_step.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/timeline_table.h"
#include "core/memory_manager.h"
#include "format/game_reader.h"
#include "support/room_fixture.h"
#include "script/vm_state.h"
#include "script/script.h"
#include "anim/anim_setup.h"

namespace {

// Snapshot of the event globals taken while a handler runs. Dispatch puts the globals back on
// return, so a test can check what the handler saw only through such a copy.
struct EventSeen {
    int runs;
    int32_t object, type, number, nesting;
    CInstance* self;
    CInstance* other;
    bool relative;
};

// Fixture with a child object under a parent and an unrelated third object. Body 0 records each
// run in m_seen, so any handler or script built on body 0 is observable.
class EventDispatch : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        m_parent = Object_Add("obj_parent");
        m_child = Object_Add("obj_child");
        m_other = Object_Add("obj_other");
        Object_SetParent(m_child, m_parent);
        m_seen = EventSeen{};
        // The old run count is read before the record is replaced, so runs grows across calls
        // while the other fields describe the latest run only.
        SetBody(0, [this](CInstance* self, CInstance* other) {
            m_seen = EventSeen{m_seen.runs + 1, g_EventObject, g_EventType, g_EventNumber, g_EventNesting,
                               self, other, g_ArgumentRelative};
        });
        // Marker values that differ from what the tests dispatch. A dispatcher that forgets to put
        // one back is caught by ExpectStateRestored.
        g_EventObject = 70;
        g_EventType = 80;
        g_EventNumber = 90;
        g_EventNesting = 0;
    }
    void TearDown() override
    {
        RoomFixture::TearDown();
        TimeLine_Free();
        // The markers from SetUp must not leak into later tests, as these globals outlive the
        // fixture.
        g_EventObject = g_EventType = g_EventNumber = 0;
        g_ArgumentRelative = false;
    }

    // Holds only outside any handler, since it expects nesting 0; inside the outermost handler the
    // count is already 1.
    void ExpectStateRestored()
    {
        EXPECT_EQ(g_EventObject, 70);
        EXPECT_EQ(g_EventType, 80);
        EXPECT_EQ(g_EventNumber, 90);
        EXPECT_EQ(g_EventNesting, 0);
    }

    int32_t m_parent = 0, m_child = 0, m_other = 0;
    EventSeen m_seen;
};

TEST_F(EventDispatch, OwnAndInheritedHandlers)
{
    // Only the parent defines the Step handler, so the dispatch to the child below has to reach it
    // by inheritance.
    AddEvent(m_parent, EVENT_STEP, 0, 0, {m_parent, m_child});
    CInstance* child = Add(m_child);
    CInstance* other = Add(m_other);
    // Set to true beforehand so that two things show: the handler runs with the flag false, and
    // the caller's true comes back afterwards.
    g_ArgumentRelative = true;

    PerformEvent(child, other, m_child, EVENT_STEP, 0);
    EXPECT_EQ(m_seen.runs, 1);
    EXPECT_EQ(m_seen.object, m_parent); // the object whose handler runs
    EXPECT_EQ(m_seen.type, EVENT_STEP);
    EXPECT_EQ(m_seen.number, 0);
    EXPECT_EQ(m_seen.nesting, 1);
    EXPECT_EQ(m_seen.self, child);
    EXPECT_EQ(m_seen.other, other);
    EXPECT_FALSE(m_seen.relative);
    EXPECT_TRUE(g_ArgumentRelative);
    ExpectStateRestored();

    // No object, no handler, no code unit: nothing.
    CEvent* empty = AddEvent(m_other, EVENT_DRAW, 0, 0, {m_other});
    // Freeing the event takes away its code but leaves the object's Draw entry in place, which
    // gives the case of a handler without a code unit.
    Event_Free(empty);
    // The four calls cover an index beyond the objects, a negative index, an event number without
    // a handler, and the emptied Draw event. The run count must stay at 1.
    PerformEvent(child, other, 99, EVENT_STEP, 0);
    PerformEvent(child, other, -1, EVENT_STEP, 0);
    PerformEvent(child, other, m_child, EVENT_STEP, 1);
    PerformEvent(child, other, m_other, EVENT_DRAW, 0);
    EXPECT_EQ(m_seen.runs, 1);
    ExpectStateRestored();
}

// Step performs Alarm and Alarm performs Step, for ever; a handler may throw at a depth or catch at one.
class EventNesting : public EventDispatch {
protected:
    void SetUp() override
    {
        EventDispatch::SetUp();
        // Both events share body 1, which tells them apart by g_EventType and dispatches the other
        // one.
        AddEvent(m_parent, EVENT_STEP, 0, 1, {m_parent});
        AddEvent(m_parent, EVENT_ALARM, 0, 1, {m_parent});
        SetBody(1, [this](CInstance* self, CInstance* other) {
            m_runs++;
            // Nesting is 1 in the outermost handler. Starting with Step, odd depths run Step and
            // even depths run Alarm.
            int depth = g_EventNesting;
            if (depth == m_throwAt)
                RaiseError("deep failure");
            int32_t next = g_EventType == EVENT_STEP ? EVENT_ALARM : EVENT_STEP;
            if (depth != m_catchAt) {
                PerformEvent(self, other, m_parent, next, 0);
                return;
            }
            // Only the nested dispatch is wrapped, so an error from any deeper handler ends here
            // and this handler carries on.
            m_caught = Raised([&] { PerformEvent(self, other, m_parent, next, 0); });
            // Reads the globals after the catch, to show that they describe this handler again and
            // not the one that failed. The leading 0 and the final false are fillers that no test
            // checks.
            m_afterCatch = EventSeen{0, g_EventObject, g_EventType, g_EventNumber, g_EventNesting, self, other, false};
        });
    }

    int m_runs = 0;
    // Depths start at 1, so -1 means that no handler throws; m_catchAt uses the same convention.
    int m_throwAt = -1;
    int m_catchAt = -1;
    std::string m_caught;
    EventSeen m_afterCatch{};
};

TEST_F(EventNesting, ThirtyTwoHandlersRunAndTheNextIsRefused)
{
    CInstance* self = Add(m_parent);
    EXPECT_EQ(Raised([&] { PerformEvent(self, self, m_parent, EVENT_STEP, 0); }),
              "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    // The refused dispatch never enters its handler, so the count stops at exactly the limit:
    // handler 32 runs, and its own nested call is the one that fails.
    EXPECT_EQ(m_runs, EVENT_NESTING_LIMIT);
    ExpectStateRestored();

    // While errors are caught the 33rd handler is skipped and everything unwinds normally.
    m_runs = 0;
    {
        // The block bounds the catching state to this one dispatch. No Raised is needed here,
        // because the refusal does not come out as an exception.
        CatchingScope catching;
        PerformEvent(self, self, m_parent, EVENT_STEP, 0);
        EXPECT_EQ(m_runs, EVENT_NESTING_LIMIT);
    }
    ExpectStateRestored();
}

TEST_F(EventNesting, ACatchThreeDeepContinuesWithItsOwnState)
{
    CInstance* self = Add(m_parent);
    // Two ways to fail below the catching handler: a throw from the handler at depth 7, and the
    // nesting limit itself when no handler throws.
    struct Case {
        int throwAt;
        const char* message;
    } cases[] = {
        {7, "deep failure"},
        {-1, "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting"},
    };
    for (const Case& c : cases) {
        m_runs = 0;
        m_throwAt = c.throwAt;
        m_catchAt = 3;
        m_caught.clear();
        PerformEvent(self, self, m_parent, EVENT_STEP, 0);
        EXPECT_EQ(m_caught, c.message);
        EXPECT_EQ(m_afterCatch.type, EVENT_STEP); // depth 3 runs Step; deeper ones alternate
        // The count must drop from the depth of the failure back to 3. With the throw at depth 7,
        // the handlers at 7, 6, 5 and 4 are all left by the exception.
        EXPECT_EQ(m_afterCatch.nesting, 3);
        EXPECT_EQ(m_afterCatch.object, m_parent);
        ExpectStateRestored();
    }
}

TEST_F(EventDispatch, RoomChangeRule)
{
    for (int32_t type : {0, 1, 2, 3, 7, 8, 12, 14})
        AddEvent(m_parent, type, 0, 0, {m_parent});
    CInstance* instance = Add(m_parent);
    // Without a room nothing runs. With a room and nothing pending, events run, except type 12
    // under the error flag. With change 4 pending, type 12 still runs, types 0, 1, 2, 7 and 14
    // need a persistent instance (type 0 is also shown with a persistent room), and types 3 and 8
    // are refused even then.
    struct Row {
        bool room;
        bool roomPersistent;
        bool instancePersistent;
        int32_t pending;
        bool errorFlag;
        int32_t type;
        bool runs;
    } rows[] = {
        {false, false, false, -1, false, 3, false},
        {false, false, false, -1, false, 12, false},
        {true, false, false, -1, false, 8, true},
        {true, false, false, -1, true, 12, false},
        {true, false, false, -1, false, 12, true},
        {true, false, false, 4, false, 12, true},
        {true, false, false, 4, true, 12, false},
        {true, false, false, 4, false, 3, false},
        {true, false, false, 4, false, 0, false},
        {true, false, true, 4, false, 0, true},
        {true, false, true, 4, false, 1, true},
        {true, false, true, 4, false, 2, true},
        {true, false, true, 4, false, 7, true},
        {true, false, true, 4, false, 14, true},
        {true, false, true, 4, false, 8, false},
        {true, false, true, 4, false, 3, false},
        {true, true, false, 4, false, 0, true},
        {true, true, false, 4, false, 8, false},
    };
    // Both entry points must obey the same table, one finding the object through the instance and
    // the other being given it.
    for (int variant = 0; variant < 2; variant++) {
        for (const Row& row : rows) {
            g_RunRoom = row.room ? &m_room : nullptr;
            m_room.m_persistent = row.roomPersistent;
            // The flags are assigned whole, so persistence from an earlier row cannot carry over.
            instance->m_instanceFlags = row.instancePersistent ? uint32_t{INSTANCE_FLAG_PERSISTENT} : 0u;
            g_PendingRoomChange = row.pending;
            g_ErrorFlag = row.errorFlag;
            // The run count accumulates over all rows, so each row is judged by its difference.
            int before = m_seen.runs;
            if (variant == 0)
                PerformEvent_Instance(instance, instance, row.type, 0);
            else
                PerformEvent_AsObject(instance, instance, m_parent, row.type, 0);
            EXPECT_EQ(m_seen.runs - before, row.runs ? 1 : 0)
                << (variant ? "as object" : "instance") << " type " << row.type << " pending " << row.pending
                << " persistent " << row.instancePersistent << row.roomPersistent << " error " << row.errorFlag;
        }
    }
    // Room and pending state go back to normal first, so neither can be the reason the null call
    // below does nothing. That call passes simply by returning.
    g_RunRoom = &m_room;
    g_PendingRoomChange = ROOM_CHANGE_NONE;
    PerformEvent_Instance(nullptr, nullptr, 3, 0);
}

TEST_F(EventDispatch, UncaughtErrorInAnInstanceEventEndsTheProcess)
{
    AddEvent(m_parent, EVENT_STEP, 0, 2, {m_parent});
    SetBody(2, [](CInstance*, CInstance*) { RaiseError("instance step failed"); });
    CInstance* instance = Add(m_parent);
    // The statement runs in a child process, so the exit does not end the test run and the state
    // of this process is untouched. The empty pattern accepts any error output.
    EXPECT_EXIT(PerformEvent_Instance(instance, instance, EVENT_STEP, 0), ::testing::ExitedWithCode(1), "");
    // The other forms hand the exception to their caller.
    EXPECT_EQ(Raised([&] { PerformEvent_AsObject(instance, instance, m_parent, EVENT_STEP, 0); }),
              "instance step failed");
    EXPECT_EQ(Raised([&] { PerformEvent_All(EVENT_STEP, 0); }), "instance step failed");
    ExpectStateRestored();
}

TEST_F(EventDispatch, AllInstancesOfTheRoom)
{
    AddEvent(m_parent, EVENT_STEP, 0, 0, {m_parent, m_child});
    AddEvent(m_parent, EVENT_OTHER, 10, 1, {m_parent, m_child});
    AddEvent(m_parent, EVENT_CLEANUP, 0, 0, {m_parent, m_child});
    CInstance* a = Add(m_parent);
    CInstance* deactivated = Add(m_parent);
    CInstance* selfDestroying = Add(m_child);
    CInstance* destroyed = Add(m_parent);
    CInstance* b = Add(m_child);
    Add(m_other); // has no handler
    // The flags are set directly, without detaching the instances, so the walk itself has to skip
    // them.
    deactivated->m_instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    destroyed->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    std::vector<CInstance*> ran;
    // The walk passes each instance as both self and other. Their order in ran is the order of
    // creation.
    SetBody(0, [&](CInstance* self, CInstance* other) {
        EXPECT_EQ(self, other);
        ran.push_back(self);
        if (self == selfDestroying)
            Detach(self);
    });
    PerformEvent_All(EVENT_STEP, 0);
    EXPECT_EQ(ran, (std::vector<CInstance*>{a, selfDestroying, b}));

    // Nothing while a room change is pending, nor without a room; Clean Up not after an error.
    ran.clear();
    // Each condition is set alone and undone before the next, so every empty result has a single
    // cause.
    g_PendingRoomChange = 3;
    PerformEvent_All(EVENT_STEP, 0);
    g_PendingRoomChange = ROOM_CHANGE_NONE;
    g_RunRoom = nullptr;
    PerformEvent_All(EVENT_STEP, 0);
    g_RunRoom = &m_room;
    g_ErrorFlag = true;
    PerformEvent_All(EVENT_CLEANUP, 0);
    EXPECT_TRUE(ran.empty());
    g_ErrorFlag = false;
    PerformEvent_All(EVENT_CLEANUP, 0);
    // The self-destroying instance was detached during the Step walk, so only a and b are left to
    // clean up.
    EXPECT_EQ(ran, (std::vector<CInstance*>{a, b}));

    // A room change that becomes pending during the walk stops it except for persistent instances.
    b->m_instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    ran.clear();
    // The first instance makes a change pending while the walk is under way; b follows it and
    // still runs because it was made persistent.
    SetBody(1, [&](CInstance* self, CInstance*) {
        ran.push_back(self);
        g_PendingRoomChange = 2;
    });
    PerformEvent_All(EVENT_OTHER, 10);
    EXPECT_EQ(ran, (std::vector<CInstance*>{a, b}));
}

TEST_F(EventDispatch, TimelineMoments)
{
    // Scripts 0..3, script 3 recording the event state.
    GameFunctionEntry scriptFunction{"qsl_Script_tick", m_functions[0].function, nullptr};
    // Slots 0 to 2 stay null, so script 3 is the only one that can run. It wraps the function of
    // body 0 and therefore records into m_seen.
    CScript* scripts[4] = {};
    scripts[3] = new CScript();
    scripts[3]->m_function = &scriptFunction;
    char* names[4] = {};
    g_Scripts = ScriptTable{scripts, names, 4};

    // Taking one index first means the tested timeline is not the first in the table, which makes
    // the later check of g_EventObject against its index more telling.
    int32_t unused = TimeLine_Add();
    int32_t timeline = TimeLine_Add();
    (void)unused;
    // A compiled moment belongs to its timeline, which releases it.
    auto* event = static_cast<CEvent*>(MemoryManager::Alloc(sizeof(CEvent), __FILE__, __LINE__, true));
    *event = CEvent{new CCode(0, 0), m_other};
    // The three moments cover the kinds of entry: 7 leads to script 3, the next is a pointer to a
    // compiled event, and 0 stands for no action.
    TimeLine_AddMoment(timeline, 10, 7);
    TimeLine_AddMoment(timeline, 20, reinterpret_cast<TimeLineEntry>(event));
    TimeLine_AddMoment(timeline, 30, 0);
    CInstance* self = Add(m_parent);
    CInstance* other = Add(m_other);

    // The last argument is the moment's position in the timeline, not its time: position 0 is the
    // moment at 10, and the handler sees 10 as the event number.
    TimeLine_PerformMoment(self, other, timeline, 0);
    EXPECT_EQ(m_seen.runs, 1);
    EXPECT_EQ(m_seen.type, EVENT_TYPE_TIMELINE);
    EXPECT_EQ(m_seen.object, timeline);
    EXPECT_EQ(m_seen.number, 10);
    // Unlike an object event, a timeline moment does not raise the nesting count.
    EXPECT_EQ(m_seen.nesting, 0);
    EXPECT_EQ(m_seen.self, self);
    EXPECT_EQ(m_seen.other, other);
    ExpectStateRestored();

    TimeLine_PerformMoment(self, other, timeline, 1);
    EXPECT_EQ(m_seen.runs, 2);
    EXPECT_EQ(m_seen.number, 20);
    EXPECT_EQ(m_seen.type, EVENT_TYPE_TIMELINE);
    EXPECT_EQ(m_seen.nesting, 0);
    ExpectStateRestored();

    // No entry, no moment, no timeline, a pending room change: nothing.
    TimeLine_PerformMoment(self, other, timeline, 2);
    // Positions run from 0 to 2 here, so 3 lies just past the last moment and -1 just before the
    // first.
    TimeLine_PerformMoment(self, other, timeline, 3);
    TimeLine_PerformMoment(self, other, timeline, -1);
    TimeLine_PerformMoment(self, other, 9, 0);
    g_PendingRoomChange = 1;
    TimeLine_PerformMoment(self, other, timeline, 0);
    EXPECT_EQ(m_seen.runs, 2);
    ExpectStateRestored();

    // The table points at arrays local to this test, so it is emptied before they go out of scope
    // and before the script is deleted.
    g_Scripts = ScriptTable{};
    delete scripts[3];
}

TEST_F(EventDispatch, EventRecordsFromGameData)
{
    // Action lists at 0 (one action at 16), 8 (none) and 12 (an action past the end).
    std::vector<uint8_t> file(16 + 36, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(file.data() + at, &v, 4); };
    // A list is a count word followed by the offsets of its actions, so this one has a single
    // action at 16.
    put(0, 1);
    put(4, 16);
    put(8, 0);
    put(12, 1);
    // The code id is the word 32 bytes into the 36-byte action, here at offset 48. Its top bit is
    // not part of the index, which must come out as 2.
    put(16 + 32, 0x80000002u);
    GameReader reader;
    GameReader_Init(&reader, file.data(), static_cast<int64_t>(file.size()));
    GameReader_SetChunk(&reader, ChunkId("OBJT"), 0, static_cast<int64_t>(file.size()));
    // The code pointer starts as a non-null address that is no CCode, so Event_Init has to
    // overwrite it without using it.
    CEvent event{reinterpret_cast<CCode*>(&file), 5};
    Event_Init(&event);
    EXPECT_EQ(event.code, nullptr);
    ASSERT_TRUE(Event_Load(&event, &reader, 0));
    ASSERT_NE(event.code, nullptr);
    EXPECT_EQ(event.code->m_index, 2);
    EXPECT_EQ(event.code->m_compiled, &m_functions[2]);
    Event_Free(&event);

    ASSERT_TRUE(Event_Load(&event, &reader, 8));
    EXPECT_EQ(event.code, nullptr);
    // An empty list is a success with no code, distinct from a damaged one.
    EXPECT_FALSE(reader.failed);

    // The count word at 12 reads 1, its first offset lies at 16, whose action would end past the file:
    // the reader names the action's code-id word, once, and every later list fails silently.
    put(16, 40);
    // The offset word now reads 40, so the code id would lie at 40 + 32 = 72, beyond the 52 bytes
    // of the file. That is the offset reported.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Event_Load(&event, &reader, 12));
    // This list loaded before; it fails now only because the reader stays failed, and it adds no
    // second message.
    EXPECT_FALSE(Event_Load(&event, &reader, 0));
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "Damaged game file: chunk OBJT, file offset 72\n");
    EXPECT_TRUE(reader.failed);
    EXPECT_EQ(event.code, nullptr);

    // A list whose count word lies past the end fails a fresh reader at the list.
    GameReader_Init(&reader, file.data(), static_cast<int64_t>(file.size()));
    GameReader_SetChunk(&reader, ChunkId("OBJT"), 0, static_cast<int64_t>(file.size()));
    testing::internal::CaptureStdout();
    // The count word would cover bytes 50 to 53, but the file ends after byte 51, so even a partly
    // present word is refused.
    EXPECT_FALSE(Event_Load(&event, &reader, 50));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Damaged game file: chunk OBJT, file offset 50\n");
    EXPECT_EQ(event.code, nullptr);
}

} // namespace
