// The global builtin variables over room changes, game state, input and the clock.
#include "support/room_fixture.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "os/timing.h"
#include "platform/input_state.h"
#include "platform/platform_setup.h"
#include "platform/window.h"
#include "room/room_setup.h"
#include "room/room_table.h"
#include "runner/runner_variables.h"
#include "support/builtin_rows.h"

namespace {

// Reaches the variables by name through the Rows_ helpers, as a script would, and compares them
// with the globals behind them.
class GlobalVariables : public RoomFixture {
protected:
    // The variable rows, the run state and the input are all global, so each test starts them
    // afresh once the room fixture is up. m_object is the object that the event test attaches its
    // events to.
    void SetUp() override
    {
        RoomFixture::SetUp();
        Rows_Init();
        Run_InitState();
        IO_Clear();
        m_object = Object_Add("thing");
    }
    void TearDown() override
    {
        // Each caption that was set holds its own reference to its string. It is released and set
        // to null here, so that no later run releases it a second time.
        for (RefString** caption : {&g_RunCommand.captionScore, &g_RunCommand.captionLives, &g_RunCommand.captionHealth}) {
            if (*caption)
                RefString_Release(*caption);
            *caption = nullptr;
        }
        Room_Free();
        IO_Clear();
        BuiltinVariable_ClearProvided();
        RoomFixture::TearDown();
    }
    int32_t m_object = 0;
};

TEST_F(GlobalVariables, RoomChangesGoThroughRunRoomGoto)
{
    // The two rooms get the numbers 0 and 1, so 1 is a valid target below and 7 is not.
    Room_Add();
    Room_Add();
    Rows_Set("room", V_Int32(1)); // the payload is converted, not read as a double
    EXPECT_EQ(g_PendingRoomChange, 1);
    g_PendingRoomChange = ROOM_CHANGE_NONE;
    // The number is rounded to the nearest room and not cut off: 0.6 requests room 1.
    Rows_SetReal("room", 0.6);
    EXPECT_EQ(g_PendingRoomChange, 1);
    g_PendingRoomChange = ROOM_CHANGE_NONE;
    EXPECT_EQ(Raised([] { Rows_SetReal("room", 7); }), "Unexisting room number: 7");
    g_PendingRoomChange = ROOM_CHANGE_NONE;

    testing::internal::CaptureStdout();
    // Any kind is stored as 0 with a line in the log. transition_steps below is held at 0 as well.
    Rows_SetReal("transition_kind", 5);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                   "SV_TransitionKind() .\n");
    EXPECT_EQ(Rows_Real("transition_kind"), 0);
    Rows_SetReal("transition_steps", 9);
    EXPECT_EQ(Rows_Real("transition_steps"), 0);
}

TEST_F(GlobalVariables, LivesAndHealthPerformTheirEvents)
{
    int lives = 0, health = 0;
    // Event 6 runs body 0 and event 9 runs body 1. Two instances are added, so one performed event
    // raises its counter by 2.
    AddEvent(m_object, EVENT_OTHER, 6, 0, {m_object});
    AddEvent(m_object, EVENT_OTHER, 9, 1, {m_object});
    SetBody(0, [&](CInstance*, CInstance*) { lives++; });
    SetBody(1, [&](CInstance*, CInstance*) { health++; });
    Add(m_object);
    Add(m_object);
    EXPECT_EQ(Rows_Real("lives"), -1);
    Rows_SetReal("lives", 0); // from -1: nothing
    EXPECT_EQ(lives, 0);
    // The event is performed only when the value drops from above zero to zero. Going 1 to 0 calls
    // the body on both instances, and writing 0 again adds nothing.
    Rows_SetReal("lives", 1);
    Rows_SetReal("lives", 0);
    EXPECT_EQ(lives, 2); // once on each instance
    Rows_SetReal("lives", 0);
    EXPECT_EQ(lives, 2);
    // Health keeps its fraction, so 0.5 counts as above zero and the drop to 0 performs the event.
    Rows_SetReal("health", 0.5);
    Rows_SetReal("health", 0);
    EXPECT_EQ(health, 2);
    Rows_SetReal("health", 0.4);
    EXPECT_EQ(Rows_Real("health"), 0.4);
}

TEST_F(GlobalVariables, ScoreFlagsAndCaptions)
{
    // Halves round to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    Rows_SetReal("score", 2.5);
    EXPECT_EQ(Rows_Real("score"), 2);
    Rows_SetReal("score", 3.5);
    EXPECT_EQ(Rows_Real("score"), 4);
    EXPECT_FALSE(g_RunCommand.showScoreSet);
    // Any write marks the flag as set, even one that turns it off, so a game's explicit choice can
    // be told from the default.
    Rows_SetReal("show_score", 0);
    EXPECT_TRUE(g_RunCommand.showScoreSet);
    EXPECT_EQ(Rows_Real("show_score"), 0);
    EXPECT_EQ(Rows_Text("caption_health"), "Health: ");
    EXPECT_EQ(Rows_Text("caption_score"), "Score: '");
    EXPECT_EQ(Rows_Text("caption_lives"), "Lives: ");
    RValue text = V_String("Points: ");
    Rows_Set("caption_score", text);
    RValue_Release(&text); // the caption keeps its own reference
    EXPECT_EQ(Rows_Text("caption_score"), "Points: ");
    // A number is not converted to text here; the caption becomes empty.
    Rows_SetReal("caption_score", 5);
    EXPECT_EQ(Rows_Text("caption_score"), "");
    EXPECT_EQ(Rows_Real("cursor_sprite"), -1);
}

TEST_F(GlobalVariables, InputState)
{
    // In this pair and the next, the second value is out of range and is ignored, so the first one
    // stays.
    Rows_SetReal("mouse_button", 2);
    Rows_SetReal("mouse_button", 4);
    EXPECT_EQ(Rows_Real("mouse_button"), 2);
    Rows_SetReal("keyboard_key", 65);
    Rows_SetReal("keyboard_key", 300);
    EXPECT_EQ(Rows_Real("keyboard_key"), 65);
    // Only the first character is kept, and a character may take several bytes: "é" is two in
    // UTF-8.
    Rows_SetText("keyboard_lastchar", "é!");
    EXPECT_EQ(Rows_Text("keyboard_lastchar"), "é");
    Rows_SetText("keyboard_lastchar", "A");
    EXPECT_EQ(Rows_Text("keyboard_lastchar"), "A");
    Rows_SetReal("keyboard_lastchar", 66); // not a string: unchanged
    EXPECT_EQ(Rows_Text("keyboard_lastchar"), "A");

    // 2000 characters that alternate between two bytes and one. A limit counted in bytes would cut
    // at another place than one counted in characters: 1024 characters are 512 pairs of 3 bytes,
    // 1536 bytes in all.
    std::string typed;
    for (int i = 0; i < 2000; i++)
        typed += i % 2 ? "b" : "ä";
    Rows_SetText("keyboard_string", typed.c_str());
    std::string kept = Rows_Text("keyboard_string");
    EXPECT_EQ(kept, typed.substr(0, 512 * 3)); // 1024 characters of 1 and 2 bytes
    IO_Update();
    // The last character kept is number 1023 counting from 0, an odd one and therefore "b", which
    // gives "bz".
    IO_CharInput(0, 'z'); // a full string restarts from its last character
    IO_Update();
    EXPECT_EQ(Rows_Text("keyboard_string"), "bz");
    // A value that is not a string empties keyboard_string, while keyboard_lastchar above keeps
    // its old text.
    Rows_SetReal("keyboard_string", 1);
    EXPECT_EQ(Rows_Text("keyboard_string"), "");

    // Without views the window spans the room: the room's size over the window's scales the mouse.
    int32_t savedWidth = g_ClientWidth, savedHeight = g_ClientHeight;
    g_ClientWidth = 640, g_ClientHeight = 480;
    m_room.m_width = 640, m_room.m_height = 480;
    IO_SetLiveMousePosition(100, 50);
    IO_Update();
    EXPECT_EQ(Rows_Real("mouse_x"), 100);
    EXPECT_EQ(Rows_Real("mouse_y"), 50);
    // The mouse is not moved and IO_Update() is not called again, so the scaling happens on
    // reading: 1280 / 640 = 2 turns 100 into 200, and 960 / 480 = 2 turns 50 into 100.
    m_room.m_width = 1280, m_room.m_height = 960;
    EXPECT_EQ(Rows_Real("mouse_x"), 200);
    EXPECT_EQ(Rows_Real("mouse_y"), 100);
    g_ClientWidth = savedWidth, g_ClientHeight = savedHeight;
}

TEST_F(GlobalVariables, DirectoriesAndTime)
{
    std::string save = Rows_Text("game_save_id");
    ASSERT_FALSE(save.empty());
    EXPECT_EQ(save.back(), '/');
    // The directory exists only between these two calls. After the release the variable still
    // answers, with just the closing slash.
    Variable_BuiltIn_InitWorkingDirectory();
    EXPECT_EQ(Rows_Text("working_directory"), "assets/");
    RunnerVariables_FreeWorkingDirectory();
    EXPECT_EQ(Rows_Text("working_directory"), "/");
    std::string program = Rows_Text("program_directory");
    EXPECT_EQ(program.back(), '/');

    const char* saved = std::getenv("TMPDIR");
    // Copied, because the setenv and unsetenv calls below may invalidate the text that getenv
    // returned. Afterwards the old pointer only tells whether the variable was set.
    std::string keep = saved ? saved : "";
    // Written without a closing slash, which the variable has to add. With TMPDIR unset it falls
    // back to /tmp/.
    setenv("TMPDIR", "/var/scratch", 1);
    EXPECT_EQ(Rows_Text("temp_directory"), "/var/scratch/");
    unsetenv("TMPDIR");
    EXPECT_EQ(Rows_Text("temp_directory"), "/tmp/");
    if (saved)
        setenv("TMPDIR", keep.c_str(), 1);

    // Timing_Time() counts microseconds and current_time milliseconds. The value is held between
    // two readings, since the clock moves on during the test.
    int64_t before = Timing_Time() / 1000;
    double now = Rows_Real("current_time");
    EXPECT_GE(now, before);
    EXPECT_LE(now, Timing_Time() / 1000);
    std::time_t t = std::time(nullptr);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions below. tm_wday is compared
    // as it is, so Sunday is 0.
    std::tm local{};
    localtime_r(&t, &local);
    EXPECT_EQ(Rows_Real("current_year"), local.tm_year + 1900);
    EXPECT_EQ(Rows_Real("current_month"), local.tm_mon + 1);
    EXPECT_EQ(Rows_Real("current_weekday"), local.tm_wday);
    EXPECT_EQ(Rows_Real("os_type"), 6);
    EXPECT_EQ(Rows_Real("os_device"), -1);
    EXPECT_EQ(Rows_Text("game_display_name"), "Made with Quillmont: Kestra");
}

} // namespace
