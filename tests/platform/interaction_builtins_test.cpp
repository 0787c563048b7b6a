// The interaction family's registration in its order, the splash settings and the show family, the
// info and file-name rows, and show_error with its message for the debugger.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "platform/dialog_builtins.h"
#include "platform/input_state.h"
#include "platform/splash_builtins.h"
#include "platform/window.h"
#include "platform/window_dialog.h"
#include "platform/platform_setup.h"
#include "runner/game_header.h"
#include "runner/high_score_builtins.h"
#include "script/builtin_table.h"
#include "debugger/debug_link.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// The arguments are taken by value, so a test can pass a braced list or a vector it goes on using.
// The returned value belongs to the test, which hands it to RValue_Release.
RValue CallForValue(Builtin f, std::vector<RValue> args)
{
    return Builtin_CallFunction(f, std::move(args));
}

// One expected registration: the script name and the argument count Function_GetInfo has to
// report. The index is not stored, since it follows from the row's position in kRows.
struct Row {
    const char* name;
    int32_t count;
};

// The order is part of the test: a builtin added to the registration needs its row at the same
// place here, or every later index is off by one. With all rows registered keyboard_clear is at
// index 60.
const Row kRows[] = {{"splash_set_caption", 1}, {"splash_set_fullscreen", 1}, {"splash_set_border", 1},
    {"splash_set_size", 2}, {"splash_set_adapt", 1}, {"splash_set_top", 1}, {"splash_set_color", 1},
    {"splash_set_main", 1}, {"splash_set_scale", 1}, {"splash_set_cursor", 1}, {"splash_set_interrupt", 1},
    {"splash_set_stop_key", 1}, {"splash_set_stop_mouse", 1}, {"splash_show_video", 2}, {"splash_show_image", 2},
    {"splash_show_text", 2}, {"show_image", 3}, {"show_video", 3}, {"show_text", 4}, {"show_message", 1},
    {"show_question", 1}, {"show_message_async", 1}, {"show_question_async", 1}, {"show_error", 2},
    {"show_info", 0}, {"load_info", 1}, {"highscore_clear", 0}, {"highscore_add", 2}, {"highscore_value", 1},
    {"highscore_name", 1}, {"draw_highscore", 4}, {"get_integer", 2}, {"get_integer_async", 2},
    {"get_string", 2}, {"get_string_async", 2}, {"get_login_async", 2}, {"get_open_filename", 2},
    {"get_save_filename", 2}, {"get_open_filename_ext", 4}, {"get_save_filename_ext", 4},
    {"keyboard_get_numlock", 0}, {"keyboard_set_numlock", 1}, {"keyboard_key_press", 1},
    {"keyboard_key_release", 1}, {"keyboard_set_map", 2}, {"keyboard_get_map", 1}, {"keyboard_unset_map", 0},
    {"keyboard_check", 1}, {"keyboard_check_pressed", 1}, {"keyboard_check_released", 1},
    {"keyboard_check_direct", 1}, {"mouse_check_button", 1}, {"mouse_check_button_pressed", 1},
    {"mouse_check_button_released", 1}, {"mouse_wheel_up", 0}, {"mouse_wheel_down", 0},
    {"keyboard_virtual_show", 4}, {"keyboard_virtual_hide", 0}, {"keyboard_virtual_status", 0},
    {"keyboard_virtual_height", 0}, {"keyboard_clear", 1}, {"mouse_clear", 1}, {"io_clear", 0},
    {"device_mouse_dbclick_enable", 0}, {"browser_input_capture", 1}};

// 17 is the length of "keyboard_virtual_", so only the prefix is compared. That picks the show,
// hide, status and height rows and leaves names such as "keyboard_unset_map" out.
bool IsVirtualKeyboardRow(const char* name)
{
    return std::strncmp(name, "keyboard_virtual_", 17) == 0;
}

TEST(InteractionBuiltins, RegistersEveryRowInOrderAndCaptionsTheDialogs)
{
    // Both data formats are registered in turn, because the virtual keyboard rows exist in the new
    // one only. The display names differ, so a caption left from the first pass would fail the
    // second.
    for (bool newFormat : {false, true}) {
        GameData_NewFormat = newFormat;
        g_GameHeader.displayName = newFormat ? "new game" : "old game";
        // Empties the function table so that the indices of each pass start at 0 again.
        Code_Function_Free();
        // The start-up's "Interaction.." line runs the three routines in this order.
        Interaction_RegisterFunctions();
        HighScore_RegisterFunctions();
        Interaction_RegisterInputFunctions();
        int32_t expected = 0;
        for (const Row& row : kRows) {
            int32_t index = -1, count = -1;
            bool found = Code_Function_Find(row.name, &index);
            // A skipped row does not advance expected. In the old format the four virtual keyboard
            // rows take no index, so keyboard_clear moves from 60 to 56.
            if (IsVirtualKeyboardRow(row.name) && !newFormat) {
                EXPECT_FALSE(found) << row.name;
                continue;
            }
            // Stops the test on a missing name, since index would still be -1 and the lookup below
            // would use it.
            ASSERT_TRUE(found) << row.name;
            EXPECT_EQ(index, expected++) << row.name;
            Function_GetInfo(index, nullptr, nullptr, &count);
            EXPECT_EQ(count, row.count) << row.name;
        }
        EXPECT_STREQ(Window_GetCaption(), g_GameHeader.displayName);
    }
    // The function table and the header are shared by the whole process, so they are put back for
    // the tests that follow.
    Code_Function_Free();
    GameData_NewFormat = false;
    g_GameHeader.displayName = nullptr;
}

TEST(InteractionBuiltins, SplashSettersStoreTheirValuesFromTheInitialOnes)
{
    // Starts from the initial settings whatever an earlier test stored, so the checks below read
    // the defaults themselves.
    SplashBuiltin_ResetSettings();
    EXPECT_EQ(g_Splash.caption, nullptr);
    EXPECT_FALSE(g_Splash.fullScreen);
    EXPECT_EQ(g_Splash.width, 640);
    EXPECT_EQ(g_Splash.height, 480);
    EXPECT_TRUE(g_Splash.adapt && g_Splash.border && g_Splash.top && g_Splash.main && g_Splash.cursor
                && g_Splash.interrupt && g_Splash.stopKey && g_Splash.stopMouse);
    EXPECT_EQ(g_Splash.colour, 0);
    EXPECT_EQ(g_Splash.scale, -1.0);

    // One setter call and a check of what it stored. The lambdas capture nothing, which lets them
    // convert to the plain function pointer.
    struct Case {
        Builtin builtin;
        std::vector<double> args;
        bool (*stored)();
    };
    // Each value differs from the initial one checked above, so a setter that did nothing would
    // fail its row. The width 320.7 has to be stored as 320: the fraction is dropped, where
    // rounding would give 321.
    const Case cases[] = {
        {F_SplashSetFullscreen, {1}, [] { return g_Splash.fullScreen; }},
        {F_SplashSetBorder, {0}, [] { return !g_Splash.border; }},
        {F_SplashSetSize, {320.7, 200}, [] { return g_Splash.width == 320 && g_Splash.height == 200; }},
        {F_SplashSetAdapt, {0}, [] { return !g_Splash.adapt; }},
        {F_SplashSetTop, {0}, [] { return !g_Splash.top; }},
        {F_SplashSetColor, {0xFF00FF}, [] { return g_Splash.colour == 0xFF00FF; }},
        {F_SplashSetMain, {0}, [] { return !g_Splash.main; }},
        {F_SplashSetScale, {2.5}, [] { return g_Splash.scale == 2.5; }},
        {F_SplashSetCursor, {0}, [] { return !g_Splash.cursor; }},
        {F_SplashSetInterrupt, {0}, [] { return !g_Splash.interrupt; }},
        {F_SplashSetStopKey, {0}, [] { return !g_Splash.stopKey; }},
        {F_SplashSetStopMouse, {0}, [] { return !g_Splash.stopMouse; }},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args)
            args.push_back(V_Real(a));
        RValue result = CallForValue(c.builtin, args);
        // The pointer difference is the row's index in cases, which names the failing setter.
        EXPECT_TRUE(c.stored()) << &c - cases;
        RValue_Release(&result);
    }
    // A number is passed where a text is expected: the caption has to become its text form, "12".
    RValue result = CallForValue(F_SplashSetCaption, {V_Real(12)});
    ASSERT_NE(g_Splash.caption, nullptr);
    EXPECT_STREQ(g_Splash.caption, "12");
    RValue_Release(&result);
    SplashBuiltin_ResetSettings();
}

// They succeed, show nothing and clear the input; show_image, show_video and show_text choose full
// screen or the main window first.
TEST(InteractionBuiltins, ShowFamilySucceedsAndClearsTheInput)
{
    // The arguments here leave out the file name, which the loop puts in front. show_text
    // therefore gets four in all, the count kRows gives it.
    struct Case {
        const char* name;
        Builtin builtin;
        std::vector<double> args;
        int fullScreen;  // -1: left alone
        int colour;      // -1: left alone
    };
    const Case cases[] = {
        {"splash_show_video", F_SplashShowVideo, {1}, -1, -1},
        {"splash_show_image", F_SplashShowImage, {100}, -1, -1},
        {"splash_show_text", F_SplashShowText, {100}, -1, -1},
        {"show_image", F_ShowImage, {1, 100}, 1, -1},
        {"show_video", F_ShowVideo, {0, 1}, 0, -1},
        {"show_text", F_ShowText, {1, 0x123456, 100}, 1, 0x123456},
    };
    for (const Case& c : cases) {
        SplashBuiltin_ResetSettings();
        // Starts from the opposite of the expected value: false for a row that expects 1, true for
        // a row that expects 0. A builtin that left the setting alone would be caught.
        g_Splash.fullScreen = c.fullScreen == 0;
        // Holds the space key down so that there is something to clear; without it the check below
        // would pass on untouched input.
        IO_KeyDownEvent(0x20, 0, ' ');
        std::vector<RValue> args = {V_String("missing.file")};
        for (double a : c.args)
            args.push_back(V_Real(a));
        std::string raised = Raised([&] {
            RValue result = CallForValue(c.builtin, args);
            RValue_Release(&result);
        });
        EXPECT_EQ(raised, "<none>") << c.name;
        bool anyDown = false;
        // Scans every key of the live state, the one the key event above writes to, and not just
        // the space key.
        for (int k = 0; k < IO_KEY_COUNT; k++)
            anyDown = anyDown || g_Input.live.keyDown[k];
        EXPECT_FALSE(anyDown) << c.name << " clears the input";
        // The two settings are opposites: 1 gives fullScreen true and main false, 0 gives the
        // reverse.
        if (c.fullScreen >= 0) {
            EXPECT_EQ(g_Splash.fullScreen, c.fullScreen == 1) << c.name;
            EXPECT_EQ(g_Splash.main, c.fullScreen == 0) << c.name;
        }
        if (c.colour >= 0) {
            EXPECT_EQ(g_Splash.colour, c.colour) << c.name;
        }
    }
    SplashBuiltin_ResetSettings();
}

TEST(InteractionBuiltins, InfoRowsLogThatTheyAreUnsupportedAndFileNamesAreEmpty)
{
    // Looks at the live state and at the frame copy, so a clear that reached only one of them
    // would still count as a key down.
    auto anyDown = [] {
        for (int k = 0; k < IO_KEY_COUNT; k++)
            if (g_Input.live.keyDown[k] || g_Input.frame.keyDown[k])
                return true;
        return false;
    };
    // One capture spans both calls, so the comparison below also fixes the order of the two log
    // lines and rules out other output.
    testing::internal::CaptureStdout();
    IO_KeyDownEvent(0x20, 0, ' ');
    RValue shown = CallForValue(F_ShowInfo, {});
    EXPECT_FALSE(anyDown()) << "show_info clears the input";
    // Pressed again because show_info has just cleared it; load_info has to leave this press in
    // place.
    IO_KeyDownEvent(0x20, 0, ' ');
    RValue loaded = CallForValue(F_LoadInfo, {V_String("info.txt")});
    EXPECT_TRUE(anyDown()) << "load_info leaves it";
    // load_info left the space key down, so it is cleared by hand before the file-name cases.
    IO_Clear();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "show_info(str) not supported\nload_info(str) not supported\n");
    ASSERT_EQ(RValue_Kind(&loaded), VALUE_REAL);
    EXPECT_EQ(loaded.real, 0);
    RValue_Release(&shown);
    // One builtin serves the plain and the "_ext" file-name rows, so it is called with both of
    // their argument counts, 2 and 4.
    for (int argc : {2, 4}) {
        std::vector<RValue> args;
        for (int i = 0; i < argc; i++)
            args.push_back(V_String("*.txt"));
        IO_KeyDownEvent(0x20, 0, ' ');
        RValue name = CallForValue(F_GetFileName, args);
        EXPECT_FALSE(anyDown()) << "a file-name builtin clears the input";
        ASSERT_EQ(RValue_Kind(&name), VALUE_STRING);
        EXPECT_EQ(V_Text(name), "");
        RValue_Release(&name);
    }
}

TEST(InteractionBuiltins, ShowErrorRaisesItsTextAndTellsTheDebuggerWhenCaught)
{
    DebugMessages_Clear();
    // The new format with quiet at 0 is the setting in which a caught error does send a message,
    // so the count of 0 below comes from the error ending the script.
    GameData_NewFormat = true;
    g_GameHeader.quiet = 0;
    // The percent sign has to come back unchanged, which shows that the text is not treated as a
    // format string.
    EXPECT_EQ(Raised([] { CallForValue(F_ShowError, {V_String("100%"), V_Real(1)}); }), "100%");
    EXPECT_EQ(g_DebugMessages.count, 0) << "an error that ends the script is no message";

    struct Case {
        bool newFormat;
        uint8_t quiet;
        bool message;
    };
    // The second and third rows each change one condition of the first: a message needs both the
    // new format and quiet at 0.
    const Case cases[] = {{true, 0, true}, {false, 0, false}, {true, 1, false}};
    for (const Case& c : cases) {
        DebugMessages_Clear();
        GameData_NewFormat = c.newFormat;
        g_GameHeader.quiet = c.quiet;
        {
            // While this scope lives the error is caught and the call returns, so g_ErrorFlag can
            // be read. The inner block ends the scope before the messages are counted.
            CatchingScope catching;
            RValue result = CallForValue(F_ShowError, {V_String("100%"), V_Real(0)});
            EXPECT_TRUE(g_ErrorFlag);
            RValue_Release(&result);
        }
        // An assertion and not an expectation, because records[0] is read next and means nothing
        // when no message was added.
        ASSERT_EQ(g_DebugMessages.count, c.message ? 1 : 0) << c.newFormat << int(c.quiet);
        if (c.message) {
            EXPECT_EQ(g_DebugMessages.records[0].kind, 1);
            // The debugger gets this fixed text, not the script's "100%".
            EXPECT_STREQ(g_DebugMessages.records[0].text, "Show error");
        }
    }
    DebugMessages_Clear();
    GameData_NewFormat = false;
    g_GameHeader.quiet = 0;
}

TEST(DebugLink, MessagesAreCutAndCountedUpToTheLimit)
{
    DebugMessages_Clear();
    // Longer than a record can hold: the text is cut to DEBUG_MESSAGE_TEXT_SIZE - 1 characters,
    // which leaves room for the terminating zero.
    std::string longText(600, 'm');
    Debug_AddMessage(3, "%s", longText.c_str());
    ASSERT_EQ(g_DebugMessages.count, 1);
    EXPECT_EQ(std::strlen(g_DebugMessages.records[0].text), size_t(DEBUG_MESSAGE_TEXT_SIZE - 1));
    EXPECT_EQ(g_DebugMessages.records[0].kind, 3);
    // Starts at 1 because the long message already took record 0. Each number then equals its
    // record's index, and the last one, 4095, fills the table.
    for (int i = 1; i < DEBUG_MESSAGE_LIMIT; i++)
        Debug_AddMessage(1, "message %d", i);
    EXPECT_EQ(g_DebugMessages.count, DEBUG_MESSAGE_LIMIT);
    // A table that is exactly full has lost nothing yet; the flag is raised by the next message,
    // which is dropped while the count stays.
    EXPECT_FALSE(g_DebugMessages.overflow);
    EXPECT_STREQ(g_DebugMessages.records[DEBUG_MESSAGE_LIMIT - 1].text, "message 4095");
    Debug_AddMessage(1, "dropped");
    EXPECT_EQ(g_DebugMessages.count, DEBUG_MESSAGE_LIMIT);
    EXPECT_TRUE(g_DebugMessages.overflow);
    DebugMessages_Clear();
    EXPECT_FALSE(g_DebugMessages.overflow);
    EXPECT_EQ(g_DebugMessages.count, 0);
}

} // namespace
