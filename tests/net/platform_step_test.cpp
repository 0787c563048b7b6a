// The platform step's pause event, focus loss as a pause, and the analytics argument check.
#include <gtest/gtest.h>

#include <string>

#include "core/rvalue.h"
#include "net/platform_services.h"
#include "net/platform_step.h"
#include "platform/window.h"
#include "script/builtin_call.h"
#include "script/builtin_table.h"
#include "support/script_values.h"

namespace {

class PlatformStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformServices_RegisterFunctions();
        g_Window.focusLost = false;
        testing::internal::CaptureStdout();
        PlatformServices_Step();  // whatever an earlier test left ends here
        PlatformServices_Step();
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override { Code_Function_Free(); }
    static RValue Call(const char* name, int argc, RValue* args, std::string* raised = nullptr)
    {
        int32_t index = -1;
        EXPECT_TRUE(Code_Function_Find(name, &index)) << name;
        RValue* pointers[8] = {};
        for (int i = 0; i < argc; i++)
            pointers[i] = &args[i];
        RValue result = V_Kind(VALUE_UNSET);
        std::string message = Raised([&] { CallBuiltinByIndex(nullptr, nullptr, result, argc, index, pointers); });
        if (raised)
            *raised = message;
        return result;
    }
    static double Paused() { return Call("os_is_paused", 0, nullptr).real; }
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
    PauseEvent_Register();
    EXPECT_EQ(Step(), "Pause event has been registered for this frame\n");
    EXPECT_EQ(Paused(), 1);
    EXPECT_EQ(Step(), "Pause event has been unregistered\n");
    EXPECT_EQ(Paused(), 0);
    EXPECT_EQ(Step(), "");
}

TEST_F(PlatformStep, LosingFocusRegistersAPause)
{
    g_Window.focusLost = true;
    EXPECT_EQ(Step(), "Pause event has been registered for this frame\n");
    EXPECT_FALSE(g_Window.focusLost);
    EXPECT_EQ(Paused(), 1);
}

TEST_F(PlatformStep, AnalyticsPairsMustBeTextAndNumber)
{
    struct Case {
        const char* what;
        int argc;
        RValue args[6];
        const char* raised;
    } cases[] = {
        {"valid pairs", 5, {V_Real(0), V_String("k"), V_Real(1), V_String("l"), V_Real(2)}, "<none>"},
        {"odd last argument", 4, {V_Real(0), V_String("k"), V_Real(1), V_Real(9)}, "<none>"},
        {"a real as key, valid pair after", 5, {V_Real(0), V_Real(3), V_Real(1), V_String("l"), V_Real(2)},
         "malformed analytics parameter must be string, number pair"},
        {"text as value", 3, {V_Real(0), V_String("k"), V_String("v")},
         "malformed analytics parameter must be string, number pair"},
    };
    for (Case& c : cases) {
        std::string raised;
        Call("analytics_event_ext", c.argc, c.args, &raised);
        EXPECT_EQ(raised, c.raised) << c.what;
        for (int i = 0; i < c.argc; i++)
            RValue_Release(&c.args[i]);
    }
}

} // namespace
