// The platform step's frame hook and pause event, focus loss as a pause, and the analytics builtins' check
// and what they hand the platform's hooks.
#include <gtest/gtest.h>

#include <string>

#include "core/rvalue.h"
#include "net/net_setup.h"
#include "net/platform_step.h"
#include "platform/platform_hooks.h"
#include "platform/window.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

// The pause state lives outside the fixture and moves on only when a step runs, so each test must
// begin from a state with no pause waiting or active.
class PlatformStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformServices_RegisterFunctions();
        // Cleared before stepping, since a step that sees lost focus registers a new pause.
        g_Window.focusLost = false;
        // The messages of these clearing steps are captured and thrown away to keep them out of
        // the test output.
        testing::internal::CaptureStdout();
        PlatformServices_Step();  // whatever an earlier test left ends here
        // Two steps are needed for the worst case: a pause that is registered but not yet
        // processed becomes active in the first and ends in the second.
        PlatformServices_Step();
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override { Code_Function_Free(); }
    static RValue Call(const char* name, int argc, RValue* args, std::string* raised = nullptr)
    {
        RValue result;
        std::string message = Builtin_TryIndex(&result, Builtin_Index(name), argc, args);
        if (raised)
            *raised = message;
        return result;
    }
    static double Paused() { return Call("os_is_paused", 0, nullptr).real; }
    // Runs one step and returns what it printed, which is how the tests see a pause begin or end.
    static std::string Step()
    {
        testing::internal::CaptureStdout();
        PlatformServices_Step();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(PlatformStep, APauseLastsOneStep)
{
    EXPECT_EQ(Paused(), 0);
    // Registering alone changes nothing yet. The first step prints the message and makes
    // os_is_paused 1, the second brings it back to 0, and the third is silent.
    PauseEvent_Register();
    EXPECT_EQ(Step(), "Pause event has been registered for this frame\n");
    EXPECT_EQ(Paused(), 1);
    EXPECT_EQ(Step(), "Pause event has been unregistered\n");
    EXPECT_EQ(Paused(), 0);
    EXPECT_EQ(Step(), "");
}

// The frame hook comes first: a pause registered before the step is processed after it, in the same step.
TEST_F(PlatformStep, EveryStepCallsTheFrameHookOnce)
{
    // Round 0 is an idle step, round 1 starts a pause and round 2 ends it, so the hook is counted
    // in all three situations.
    for (int step = 0; step < 3; step++) {
        int64_t calls = PlatformHooks_CallCount();
        if (step == 1)
            PauseEvent_Register();
        std::string printed = Step();
        EXPECT_EQ(PlatformHooks_CallCount(), calls + 1) << step;
        // The frame hook is also the last one called, so handling a pause makes no hook call of
        // its own.
        EXPECT_STREQ(PlatformHooks_LastCall(), "Platform_FrameUpdate()");
        EXPECT_EQ(printed, step == 1 ? "Pause event has been registered for this frame\n" : step == 2 ? "Pause event has been unregistered\n" : "");
    }
}

TEST_F(PlatformStep, LosingFocusRegistersAPause)
{
    g_Window.focusLost = true;
    EXPECT_EQ(Step(), "Pause event has been registered for this frame\n");
    // The step uses the flag up; if it stayed set, every later step would register another pause.
    EXPECT_FALSE(g_Window.focusLost);
    EXPECT_EQ(Paused(), 1);
}

// Pairs start after the event name. With four arguments there is one pair, and the lone last
// argument is ignored even if it is a number. With one or two there is no pair, and the plain
// event hook is called instead.
TEST_F(PlatformStep, AnalyticsPairsMustBeTextAndNumber)
{
    const char* malformed = "malformed analytics parameter must be string, number pair";
    struct Case {
        const char* what;
        const char* builtin;
        int argc;
        // Room for six values, of which argc says how many are passed; the longest row uses five.
        RValue args[6];
        const char* raised;
        const char* handed; // null: no hook call
    } cases[] = {
        {"the name alone", "analytics_event", 1, {V_String("ev")}, "<none>", "Platform_AnalyticsEvent(\"ev\")"},
        {"valid pairs", "analytics_event_ext", 5, {V_String("ev"), V_String("k"), V_Real(1), V_String("l"), V_Real(2.5)},
         "<none>", "Platform_AnalyticsEventExt(\"ev\", \"k\": 1, \"l\": 2.5)"},
        {"odd last argument", "analytics_event_ext", 4, {V_String("ev"), V_String("k"), V_Real(1), V_Real(9)}, "<none>",
         "Platform_AnalyticsEventExt(\"ev\", \"k\": 1)"},
        {"the name only, as analytics_event", "analytics_event_ext", 1, {V_String("ev")}, "<none>",
         "Platform_AnalyticsEvent(\"ev\")"},
        {"one extra argument: no pair", "analytics_event_ext", 2, {V_String("ev"), V_String("k")}, "<none>",
         "Platform_AnalyticsEvent(\"ev\")"},
        {"a real as key, valid pair after", "analytics_event_ext", 5,
         {V_String("ev"), V_Real(3), V_Real(1), V_String("l"), V_Real(2)}, malformed, nullptr},
        {"text as value", "analytics_event_ext", 3, {V_String("ev"), V_String("k"), V_String("v")}, malformed, nullptr},
    };
    // The two malformed rows must reach no hook at all. In the first of them a valid pair follows
    // the bad one, which shows that a bad pair stops the whole event instead of being skipped.
    for (Case& c : cases) {
        std::string raised;
        int64_t calls = PlatformHooks_CallCount();
        Call(c.builtin, c.argc, c.args, &raised);
        EXPECT_EQ(raised, c.raised) << c.what;
        if (c.handed) {
            EXPECT_EQ(PlatformHooks_CallCount(), calls + 1) << c.what;
            EXPECT_STREQ(PlatformHooks_LastCall(), c.handed) << c.what;
        } else {
            EXPECT_EQ(PlatformHooks_CallCount(), calls) << c.what << ": nothing handed on";
        }
        // The table's strings were created by the test and are still its own after the call, so
        // they are released here, as far as argc reaches.
        for (int i = 0; i < c.argc; i++)
            RValue_Release(&c.args[i]);
    }
}

} // namespace
