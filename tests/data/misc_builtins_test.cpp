// The event, alarm and game-speed builtins on real objects and instances, and the miscellaneous registration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/builtin_registration.h"
#include "data/misc_builtins.h"
#include "platform/frame_timer.h"
#include "script/builtin_table.h"
#include "script/event_state.h"
#include "script/room_fixture.h"

namespace {

// Finds a builtin by name and registers the family when the name is missing. This lets a test run
// alone, or after the registration test below has freed the table. If the name is still unknown,
// the expectation fails and null is returned.
BuiltinFunction MiscBuiltin(const char* name)
{
    int32_t index = -1;
    if (!Code_Function_Find(name, &index))
        Misc_RegisterFunctions();
    BuiltinFunction function = nullptr;
    if (Code_Function_Find(name, &index))
        Function_GetInfo(index, nullptr, &function, nullptr);
    EXPECT_NE(function, nullptr) << name;
    return function;
}

// Runs a builtin with self in the role of other as well. Without a function the result stays
// undefined, so a missing name shows up as a failed expectation and not as a crash. The arguments
// are not released afterwards, which is fine for the reals passed in these tests; a string would
// need releasing.
RValue CallMisc(const char* name, CInstance* self, std::vector<RValue> args)
{
    RValue result{{0}, 0, VALUE_UNDEFINED};
    if (BuiltinFunction f = MiscBuiltin(name))
        f(result, self, self, static_cast<int>(args.size()), args.data());
    return result;
}

// For builtins that return a number. The kind is checked first, because the real field means
// nothing for a value of another kind.
double CallMiscReal(const char* name, CInstance* self, std::vector<RValue> args)
{
    RValue result = CallMisc(name, self, std::move(args));
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL) << name;
    return result.real;
}

// What one handler saw while it ran: the event globals at that moment and the instance it ran on.
struct HandlerRun {
    int32_t object, type, number;
    CInstance* self;
};

// Builds a line of three objects, child under parent under grandparent, and a fourth object
// outside it. Handlers registered with body 0 add a HandlerRun to m_runs, so a test can tell which
// handlers ran, in what order and on which instance.
class EventBuiltins : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        m_grand = Object_Add("obj_grand");
        m_parent = Object_Add("obj_parent");
        m_child = Object_Add("obj_child");
        m_lone = Object_Add("obj_lone");
        Object_SetParent(m_parent, m_grand);
        Object_SetParent(m_child, m_parent);
        // The globals are copied inside the body because they describe the event that is running;
        // read after the call, they could already have changed.
        SetBody(0, [this](CInstance* self, CInstance*) { m_runs.push_back({g_EventObject, g_EventType, g_EventNumber, self}); });
        // No object is running an event when a test begins.
        g_EventObject = -1;
    }
    void TearDown() override
    {
        RoomFixture::TearDown();
        // The tests change these globals directly, so they are reset for whatever runs next.
        g_EventObject = g_EventType = g_EventNumber = 0;
    }

    int32_t m_grand = 0, m_parent = 0, m_child = 0, m_lone = 0;
    std::vector<HandlerRun> m_runs;
};

} // namespace

// Each case runs once through the builtin and once through the direct entry.
TEST_F(EventBuiltins, UserEventsAreOtherEventsFromTen)
{
    // User event n is the Other event numbered 10 + n, so 10 and 25 are user events 0 and 15, the
    // first and the last of sixteen.
    AddEvent(m_lone, EVENT_OTHER, 10, 0, {m_lone});
    AddEvent(m_lone, EVENT_OTHER, 25, 0, {m_lone});
    CInstance* self = Add(m_lone);
    for (bool direct : {false, true}) {
        m_runs.clear();
        // Event 3 would be number 13, which has no handler. It must be passed over quietly,
        // leaving two runs from three calls.
        for (int n : {0, 15, 3}) {
            if (direct)
                F_EventUser(self, self, n);
            else
                CallMisc("event_user", self, {V_Real(n)});
        }
        ASSERT_EQ(m_runs.size(), 2u) << "user event 3 has no handler";
        EXPECT_EQ(m_runs[0].type, EVENT_OTHER);
        EXPECT_EQ(m_runs[0].number, 10);
        EXPECT_EQ(m_runs[1].number, 25);
        EXPECT_EQ(m_runs[1].self, self);
    }
    m_runs.clear();
    // event_perform takes the event number as it is. 25 is not shifted by ten here, as it would be
    // for event_user.
    CallMisc("event_perform", self, {V_Real(EVENT_OTHER), V_Real(25)});
    F_EventPerform(self, self, EVENT_OTHER, 10);
    ASSERT_EQ(m_runs.size(), 2u);
    EXPECT_EQ(m_runs[0].number, 25);
    EXPECT_EQ(m_runs[1].number, 10);
}

TEST_F(EventBuiltins, InheritedRunsTheRunningObjectsParent)
{
    // The child inherits the parent's Create handler, which calls event_inherited; the grandparent's
    // handler records.
    AddEvent(m_grand, EVENT_CREATE, 0, 0, {m_grand});
    // The body below captures this flag by reference, so changing it between passes switches the
    // same handler from the builtin to the direct entry.
    bool direct = false;
    AddEvent(m_parent, EVENT_CREATE, 0, 1, {m_parent, m_child});
    SetBody(1, [&](CInstance* self, CInstance* other) {
        if (direct)
            F_EventInherited(self, other);
        else
            CallMisc("event_inherited", self, {});
    });
    CInstance* child = Add(m_child);
    for (bool d : {false, true}) {
        direct = d;
        m_runs.clear();
        // The event is performed for the child, but the handler found belongs to the parent.
        // event_inherited has to go on from the handler's owner: starting again from the child
        // would find the parent's handler once more and never reach the grandparent.
        PerformEvent(child, child, m_child, EVENT_CREATE, 0);
        ASSERT_EQ(m_runs.size(), 1u) << direct;
        EXPECT_EQ(m_runs[0].object, m_grand);
        EXPECT_EQ(m_runs[0].type, EVENT_CREATE);
        EXPECT_EQ(m_runs[0].self, child);
    }

    // Without a parent, or without a running object, nothing runs.
    m_runs.clear();
    CInstance* lone = Add(m_lone);
    // This handler is there to be missed. If event_inherited ran the object's own event again,
    // body 0 would record it and the final check would fail.
    AddEvent(m_lone, EVENT_CREATE, 0, 0, {m_lone});
    // In turn: an object with a handler but no parent, the top of the line of three, no running
    // object, and an index that none of the fixture's objects has.
    for (int32_t running : {m_lone, m_grand, -1, 4000}) {
        g_EventObject = running;
        g_EventType = EVENT_CREATE;
        g_EventNumber = 0;
        CallMisc("event_inherited", lone, {});
        F_EventInherited(lone, lone);
    }
    EXPECT_TRUE(m_runs.empty());
}

TEST_F(EventBuiltins, PerformObjectRunsAnotherObjectsHandlerOnSelf)
{
    AddEvent(m_lone, EVENT_STEP, 1, 0, {m_lone});
    CInstance* self = Add(m_child);
    CallMisc("event_perform_object", self, {V_Real(m_lone), V_Real(EVENT_STEP), V_Real(1)});
    F_EventPerformObject(self, self, m_lone, EVENT_STEP, 1);
    // The object has a handler for Step number 1 but not for number 2, so this call must add no
    // run.
    CallMisc("event_perform_object", self, {V_Real(m_lone), V_Real(EVENT_STEP), V_Real(2)});
    ASSERT_EQ(m_runs.size(), 2u);
    for (const HandlerRun& run : m_runs) {
        // The running object is the one named in the call, while self stays the child instance,
        // although the two are not related.
        EXPECT_EQ(run.object, m_lone);
        EXPECT_EQ(run.self, self);
    }
}

TEST_F(EventBuiltins, AlarmsOutsideTheTwelveAreIgnored)
{
    CInstance* self = Add(m_lone);
    // Each alarm gets a value of its own, 100 to 111, so a write that lands in the wrong slot can
    // be seen.
    for (int i = 0; i < 12; ++i)
        CallMisc("alarm_set", self, {V_Real(i), V_Real(100 + i)});
    EXPECT_EQ(CallMiscReal("alarm_get", self, {V_Real(3)}), 103);
    EXPECT_EQ(CallMiscReal("alarm_get", self, {V_Real(12)}), -1);
    EXPECT_EQ(CallMiscReal("alarm_get", self, {V_Real(-1)}), -1);
    // The indices just past either end are written, then all twelve alarms are read again to show
    // that no slot was disturbed.
    CallMisc("alarm_set", self, {V_Real(12), V_Real(5)});
    CallMisc("alarm_set", self, {V_Real(-1), V_Real(5)});
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(CallMiscReal("alarm_get", self, {V_Real(i)}), 100 + i) << i;
}

namespace {

// game_set_speed changes the global timer, so the whole timer is copied when the fixture is built
// and put back after the test.
struct GameSpeed : ::testing::Test {
    FrameTimer saved = g_GameTimer;
    void TearDown() override { g_GameTimer = saved; }
};

// Unit 0 means frames per second and unit 1 means microseconds per frame.
void SetSpeed(double value, double unit)
{
    RValue r = CallMisc("game_set_speed", nullptr, {V_Real(value), V_Real(unit)});
    RValue_Release(&r);
}

double GetSpeed(double unit)
{
    return CallMiscReal("game_get_speed", nullptr, {V_Real(unit)});
}

} // namespace

TEST_F(GameSpeed, RatesAndUnits)
{
    SetSpeed(60, 0);
    EXPECT_EQ(GetSpeed(0), 60);
    EXPECT_DOUBLE_EQ(GetSpeed(1), 1000000.0 / 60);
    // 20000 microseconds per frame is 1000000 / 20000 = 50 frames per second, and reading it back
    // in either unit is exact.
    SetSpeed(20000, 1);
    EXPECT_EQ(GetSpeed(0), 50);
    EXPECT_EQ(GetSpeed(1), 20000);
    SetSpeed(30, 2);
    EXPECT_EQ(GetSpeed(0), 50) << "an unknown unit changes nothing";

    // Zero is stored as a rate of 0 in both units, and reading it as microseconds gives 0 too,
    // where a plain 1000000 / rate would divide by zero. Setting 60 first makes sure that the
    // second pass starts from a rate other than 0.
    for (double unit : {0.0, 1.0}) {
        SetSpeed(60, 0);
        SetSpeed(0, unit);
        EXPECT_EQ(GetSpeed(0), 0) << unit;
        EXPECT_EQ(GetSpeed(1), 0) << unit;
        EXPECT_EQ(g_GameTimer.fixedRate, 0);
    }
}

TEST_F(GameSpeed, BadValuesChangeNothing)
{
    SetSpeed(60, 0);
    EXPECT_EQ(Raised([] { SetSpeed(-1, 0); }), "game_set_speed() - game time can't run backwards");
    EXPECT_EQ(GetSpeed(0), 60);
    {
        // The block ends the catching before the NaN calls, which must neither raise an error nor
        // change the speed.
        CatchingScope catching;
        SetSpeed(-5, 1);
        EXPECT_TRUE(g_ErrorFlag);
        EXPECT_EQ(GetSpeed(0), 60);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is not less than zero, so the check for negative values does not stop it; it has to be
    // ignored separately.
    SetSpeed(nan, 0);
    SetSpeed(nan, 1);
    EXPECT_EQ(GetSpeed(0), 60);
}

// A rate whose frame would last longer than int64 microseconds is clamped, so the timer's tick
// converts a finite interval (UBSan watches the conversion).
TEST_F(GameSpeed, SlowRatesAreClampedSoTheFrameIntervalFits)
{
    const double inf = std::numeric_limits<double>::infinity();
    // As plain conversions, 1e300 microseconds is a rate of 1e-294, an endless frame is a rate of
    // 0, and 1e-300 frames per second is a frame of 1e306 microseconds, while int64 ends near
    // 9.2e18.
    for (auto [value, unit] : {std::pair{1e300, 1.0}, std::pair{inf, 1.0}, std::pair{1e-300, 0.0}}) {
        SetSpeed(value, unit);
        // The clamped rate must stay above 0, because 0 is what an explicit speed of zero stores.
        EXPECT_GT(g_GameTimer.fixedRate, 0) << value;
        int64_t start = g_GameTimer.last;
        FrameTimer_Tick(&g_GameTimer);
        FrameTimer_Tick(&g_GameTimer);
        EXPECT_GT(g_GameTimer.interval, 0) << value;
        // 1 << 40 microseconds is a little under 13 days, far inside the int64 range, so adding
        // several intervals to the timer's last time cannot overflow.
        EXPECT_LE(g_GameTimer.interval, int64_t(1) << 40) << value;
        // Two ticks move the timer on by exactly two intervals, however little real time has
        // passed between them.
        EXPECT_EQ(g_GameTimer.last - start, 2 * g_GameTimer.interval);
    }
    // At the other extreme, infinitely many frames per second leave no time for a frame: 1000000
    // divided by infinity is 0.
    SetSpeed(inf, 0);
    FrameTimer_Tick(&g_GameTimer);
    EXPECT_EQ(g_GameTimer.interval, 0);
}

TEST(MiscRegistration, Order)
{
    // Other tests may already have filled the table, so it is freed first; otherwise their rows
    // would be compared too.
    Code_Function_FreeTable();
    Misc_RegisterFunctions();
    std::vector<std::string> names;
    for (int32_t i = 0; i < g_BuiltinFunctions.count; ++i)
        names.push_back(g_BuiltinFunctions.rows[i].name);
    // The names were copied into strings above, so the table can go before the comparison. Later
    // tests that need a builtin register the family again through MiscBuiltin.
    Code_Function_FreeTable();
    const std::vector<std::string> expected = {
        "event_inherited", "event_perform", "event_user", "event_perform_object", "window_handle",
        "window_device", "debug_get_callstack",
        "alarm_set", "alarm_get", "variable_global_exists", "variable_global_get", "variable_global_set",
        "variable_instance_exists", "variable_instance_get", "variable_instance_set", "variable_instance_get_names",
        "variable_instance_names_count", "variable_struct_exists", "variable_struct_get", "variable_struct_set",
        "variable_struct_set_pre", "variable_struct_set_post", "variable_struct_get_names",
        "variable_struct_names_count", "variable_struct_remove", "clipboard_has_text",
        "clipboard_set_text", "clipboard_get_text", "game_set_speed", "game_get_speed"};
    EXPECT_EQ(names, expected);
}
