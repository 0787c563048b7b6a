// The builtin variables over the running room: its size, caption and speed, its instances, backgrounds
// and views, and what they give without a room.
#include "support/room_fixture.h"

#include <cmath>
#include <string>

#include "format/game_file.h"
#include "gpu/graphics.h"
#include "os/timing.h"
#include "room/room_setup.h"
#include "runner/runner_variables.h"
#include "support/builtin_rows.h"

namespace {

// Reads and writes the builtin variables by name through the Rows_ helpers, then checks the room
// or the globals behind them. The same name can lead to different places: room_speed goes to the
// room, or to the frame timer once GameData_NewFormat is set, and without a running room reads
// fall back to fixed values. TearDown therefore puts back the globals the cases change, so that no
// case depends on the one before it.
class GlobalVariables : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        Rows_Init();
        Run_InitState();
        m_object = Object_Add("thing");
    }
    void TearDown() override
    {
        Room_Free();
        GameData_NewFormat = false;
        g_GameTimer = FrameTimer{};
        // The view writes leave this set, and WithoutARoom expects to find it clear when it
        // starts.
        g_VisibleRectDirty = false;
        BuiltinVariable_ClearProvided();
        RoomFixture::TearDown();
    }
    int32_t m_object = 0;
};

TEST_F(GlobalVariables, RoomSpeed)
{
    m_room.m_speed = 60;
    {
        // Within this scope a refused write shows up as g_ErrorFlag and the loop goes on.
        CatchingScope catching;
        // Refused by the nearest integer; a value that rounds up to 1 is taken and stored truncated
        // (the tick counts a speed of 0 as 1).
        struct Case {
            double written;
            bool taken;
            int32_t stored;
        } cases[] = {{0, false, 60}, {0.4, false, 60}, {0.6, true, 0}, {-3, false, 60}, {std::nan(""), false, 60}};
        for (const Case& c : cases) {
            // Starting from 60 shows that a refused value leaves the speed alone.
            m_room.m_speed = 60;
            g_ErrorFlag = false;
            EXPECT_EQ(Rows_SetReal("room_speed", c.written), c.taken) << c.written;
            EXPECT_EQ(g_ErrorFlag, !c.taken) << c.written;
            EXPECT_EQ(m_room.m_speed, c.stored) << c.written;
        }
        m_room.m_speed = 60;
    }
    EXPECT_EQ(Raised([] { Rows_SetReal("room_speed", 0); }), "Trying to set the room speed to a value <= 0.");
    // Truncated, not rounded: 30.7 reads back as 30, not 31.
    EXPECT_TRUE(Rows_SetReal("room_speed", 30.7));
    EXPECT_EQ(Rows_Real("room_speed"), 30);
    // A value past the int32_t range is held at its upper end.
    EXPECT_TRUE(Rows_SetReal("room_speed", 1e12));
    EXPECT_EQ(m_room.m_speed, INT32_MAX);
    GameData_NewFormat = true;
    EXPECT_EQ(Rows_Real("room_speed"), 30); // the frame timer with no fixed rate
    // The timer keeps the fraction that the room's integer field would drop, and the room's own
    // speed is no longer touched.
    Rows_SetReal("room_speed", 45.5);
    EXPECT_EQ(g_GameTimer.fixedRate, 45.5);
    EXPECT_EQ(Rows_Real("room_speed"), 45.5);
    EXPECT_EQ(m_room.m_speed, INT32_MAX);
}

TEST_F(GlobalVariables, InstancesOfTheRoom)
{
    CInstance* a = Add(m_object);
    CInstance* b = Add(m_object);
    EXPECT_EQ(Rows_Real("instance_count"), 2);
    EXPECT_EQ(Rows_Real("instance_id", nullptr, 0), a->i_id);
    EXPECT_EQ(Rows_Real("instance_id", nullptr, 1), b->i_id);
    // Index 2 is one past the two instances and -1 lies before the first; both give -4.
    EXPECT_EQ(Rows_Real("instance_id", nullptr, 2), -4);
    EXPECT_EQ(Rows_Real("instance_id", nullptr, -1), -4);
}

TEST_F(GlobalVariables, WithoutARoom)
{
    g_RunRoom = nullptr;
    for (const char* name : {"room_width", "instance_count", "view_current"})
        EXPECT_EQ(Rows_Real(name), -1) << name;
    for (const char* name : {"background_x", "view_xview", "view_camera", "view_surface_id"})
        EXPECT_EQ(Rows_Real(name, nullptr, 0), -1) << name;
    // The width falls back to 0 where the other background and view variables here give -1.
    EXPECT_EQ(Rows_Real("background_width", nullptr, 0), 0);
    EXPECT_EQ(Rows_Text("room_caption"), "");
    // Writes without a room still report success, and a view write still marks the visible
    // rectangle.
    EXPECT_TRUE(Rows_SetReal("room_width", 5));
    EXPECT_TRUE(Rows_SetText("room_caption", "none"));
    Rows_SetReal("view_xview", 3, nullptr, 0);
    EXPECT_TRUE(g_VisibleRectDirty);
    g_RunRoom = &m_room;
}

TEST_F(GlobalVariables, RoomFieldsBackgroundsAndViews)
{
    Rows_SetReal("room_width", 640.5);
    EXPECT_EQ(m_room.m_width, 640);
    EXPECT_TRUE(Rows_SetText("room_caption", "Level 1"));
    EXPECT_EQ(Rows_Text("room_caption"), "Level 1");
    // A number written to the caption clears it; it is not turned into the text "3".
    Rows_SetReal("room_caption", 3);
    EXPECT_EQ(m_room.m_caption, nullptr);

    // Stored as 32 bits and read back unsigned, so -1 becomes 2^32 - 1. Both spellings reach the
    // same value.
    Rows_SetReal("background_colour", -1);
    EXPECT_EQ(Rows_Real("background_color"), 4294967295.0);
    Rows_SetReal("background_showcolor", 0);
    EXPECT_EQ(Rows_Real("background_showcolour"), 0);

    // Index 9 is past the last background and is taken as background 0, for this write and for the
    // read below.
    Rows_SetReal("background_visible", 1, nullptr, 9);
    EXPECT_TRUE(m_room.m_backgrounds[0].visible);
    Rows_SetReal("background_visible", 0.5);
    EXPECT_EQ(Rows_Real("background_visible", nullptr, 9), 0);
    // Flags are set only above one half: 0.5 gave 0, 0.51 gives 1.
    Rows_SetReal("background_visible", 0.51, nullptr, 3);
    EXPECT_EQ(Rows_Real("background_visible", nullptr, 3), 1);
    Rows_SetReal("background_blend", 2.5, nullptr, 1);
    EXPECT_EQ(Rows_Real("background_blend", nullptr, 1), 2);
    Rows_SetReal("background_x", 1.25, nullptr, 7);
    EXPECT_EQ(m_room.m_backgrounds[7].x, 1.25f);
    EXPECT_EQ(Rows_Real("background_width", nullptr, 7), 0); // no such background resource

    struct Case {
        const char* name;
        bool marks;
    } views[] = {{"view_xview", true}, {"view_yview", true}, {"view_wview", true}, {"view_hview", true},
        {"view_xport", true}, {"view_yport", true}, {"view_wport", true}, {"view_hport", true},
        {"view_angle", true}, {"view_visible", false}, {"view_hborder", false}, {"view_object", false},
        {"view_camera", false}, {"view_surface_id", false}};
    for (const Case& c : views) {
        g_VisibleRectDirty = false;
        Rows_SetReal(c.name, 2.5, nullptr, 2);
        EXPECT_EQ(g_VisibleRectDirty, c.marks) << c.name;
    }
    // The same 2.5 is kept whole in a float field, becomes 2 in an integer one and true in a flag.
    EXPECT_EQ(m_room.m_views[2].xview, 2.5f);
    EXPECT_EQ(m_room.m_views[2].xport, 2);
    EXPECT_EQ(m_room.m_views[2].cameraId, 2);
    EXPECT_TRUE(m_room.m_views[2].visible);
}

} // namespace
