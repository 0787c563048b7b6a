// The platform's window and clipboard builtins: the handle is the X window id, the rest leave their
// result as the caller preset it.
#include <gtest/gtest.h>

#include <string>

#include "core/rvalue.h"
#include "platform/platform_builtins.h"
#include "platform/window.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

TEST(PlatformBuiltins, DeviceAndClipboardLeaveTheResultAlone)
{
    // Only F_ClipboardSetText is given an argument; the other three are called with none.
    // Builtin_Unwritten then checks that the preset result was not touched.
    for (BuiltinFunction builtin : {F_WindowDevice, F_ClipboardHasText, F_ClipboardGetText, F_ClipboardSetText}) {
        std::vector<RValue> args;
        if (builtin == F_ClipboardSetText)
            args.push_back(V_Real(1));
        RValue result = Builtin_CallFunction(builtin, args);
        EXPECT_TRUE(Builtin_Unwritten(result));
    }
}

TEST(PlatformBuiltins, HandleIsTheWindowIdAndIsLogged)
{
    unsigned long saved = g_Window.window;
    // No window is opened: an invented id is enough, and the real one is put back before the
    // checks.
    g_Window.window = 0x2a00007;
    testing::internal::CaptureStdout();
    RValue result = Builtin_CallFunction(F_WindowHandle);
    std::string out = testing::internal::GetCapturedStdout();
    g_Window.window = saved;
    EXPECT_EQ(RValue_Kind(&result), VALUE_PTR);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(result.ptr), 0x2a00007u);
    // The log shows the id in decimal: 0x2a00007 is 44040192 + 7 = 44040199.
    EXPECT_NE(out.find("Window is 44040199\n"), std::string::npos) << out;
}

} // namespace

#include "core/memory_manager.h"
#include "os/os_services.h"
#include "platform/platform_hooks.h"

namespace {

TEST(PlatformHooks, FixedAnswersAndLoggedPosts)
{
    float savedX = g_DpiX, savedY = g_DpiY;
    // The two values differ so that mixed-up axes would show.
    g_DpiX = 96;
    g_DpiY = 120;
    EXPECT_EQ(Platform_GetDPIX(), 96);
    EXPECT_EQ(Platform_GetDPIY(), 120);
    g_DpiX = savedX;
    g_DpiY = savedY;
    EXPECT_EQ(Platform_GetDisplayOrientation(), 0);
    EXPECT_EQ(Platform_GetDeviceType(), -1);
    EXPECT_EQ(Platform_GetCPUDetails(), 0);
    EXPECT_TRUE(Platform_IsNetworkConnected());
    EXPECT_STREQ(Platform_GetPlayerName(), "player");
    EXPECT_EQ(Platform_GetAchievementLoginStatus(), 0);
    EXPECT_EQ(Platform_GetAdsDisplayWidth(), 0);
    EXPECT_EQ(Platform_GetAdsDisplayHeight(), 0);
    EXPECT_EQ(Platform_GetFileAttributes("any"), 0);
    char* challenge = Platform_AcceptChallenge();
    EXPECT_STREQ(challenge, "");
    // The caller owns the returned text, even an empty one, and frees it through MemoryManager.
    MemoryManager::Free(challenge);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Platform_SendHighScore(1, "board", 10), 0);
    EXPECT_EQ(Platform_SendAchievement(2, "medal", 50.0f), 0);
    // Both posts return 0 and log only the board or medal name, in call order; the score and the
    // percentage do not appear.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Post High Score board\nPost Achievement medal\n");
}

} // namespace
