// The view table: where the application surface sits in the window and how window points map into the
// room through the views, with and without cameras.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "camera_support.h"
#include "core/run_state.h"
#include "gpu/graphics.h"
#include "gpu/camera.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "room/room_setup.h"
#include "room_record/room.h"
#include "support/gl_fixture.h"
#include "support/scoped_room.h"

// After gtest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>

namespace {

// Checks the mapping between window pixels, the application surface's rectangle, view ports and
// room coordinates, in both directions. Window points first lose the letterbox bars, then scale
// through a view's port into its room rectangle or camera; warps run the other way and move the
// real pointer. Most tests call the Window helper and then place views with ScreenView or
// View_Set. Window sizes, input positions and the running room are globals, so SetUp saves or
// resets them and TearDown puts them back. Only the warp test opens a real window.
class ViewTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        View_InitTable();
        CameraTest_Reset();
        m_saved = {g_WindowWidth, g_WindowHeight, g_ClientWidth, g_ClientHeight};
        m_keepAspect = g_Graphics.keepAspect;
        // The running room is the fixture's own member, so TearDown must clear this pointer before
        // the room goes away with the fixture.
        g_RunRoom = &m_room;
    }
    void TearDown() override
    {
        g_WindowWidth = m_saved[0], g_WindowHeight = m_saved[1];
        g_ClientWidth = m_saved[2], g_ClientHeight = m_saved[3];
        g_Graphics.keepAspect = m_keepAspect;
        g_AppSurfaceState = AppSurfaceState{0, 0, true, true};
        g_PortScaleX = g_PortScaleY = 1.0f;
        GameData_NewFormat = false;
        g_RunRoom = nullptr;
        g_Input.mouseX = g_Input.mouseY = 0;
        std::fill(std::begin(g_Input.rawMouseX), std::end(g_Input.rawMouseX), 0);
        std::fill(std::begin(g_Input.rawMouseY), std::end(g_Input.rawMouseY), 0);
        View_InitTable();
        CameraTest_Reset();
    }
    // Gives window and client area the same size and sets the application surface's size and the
    // aspect setting. Within the fixture's tests this name hides Xlib's Window type, which
    // PointerInWindow can use because it stands outside the class.
    void Window(int32_t w, int32_t h, int32_t sw, int32_t sh, bool keepAspect)
    {
        g_WindowWidth = g_ClientWidth = w;
        g_WindowHeight = g_ClientHeight = h;
        g_AppSurfaceState = AppSurfaceState{sw, sh, true, true};
        g_Graphics.keepAspect = keepAspect;
    }
    // A screen view of the room, drawn this frame.
    void ScreenView(int32_t i, float px, float py, float pw, float ph, float vx, float vy, float vw, float vh,
        int32_t camera = -1)
    {
        // Both room fields matter: a lookup by window position passes over a view that is hidden
        // or has a surface id other than -1.
        m_room.m_views[i].visible = true;
        m_room.m_views[i].surfaceId = -1;
        View_Set(i, -1, camera, px, py, pw, ph, vx, vy, vw, vh, 0);
    }
    ScopedRoom m_room;
    std::array<int32_t, 4> m_saved{};
    bool m_keepAspect = false;
};

} // namespace

TEST_F(ViewTableTest, AppSurfaceRectangleIsLetterboxedOnlyWithKeepAspect)
{
    // Each rectangle is left, top, right, bottom. A 4:3 surface in 1000 by 600 is limited by
    // height: 600 * 4 / 3 = 800 wide, leaving bars of 100. In 800 by 800 the width limits it to
    // 600 high. A surface of size 0 has no aspect to keep, so it fills the window.
    struct Case {
        int32_t w, h, sw, sh;
        bool keep;
        int32_t rect[4];
    } cases[] = {
        {1000, 600, 320, 240, true, {100, 0, 900, 600}},
        {800, 800, 320, 240, true, {0, 100, 800, 700}},
        {1000, 600, 320, 240, false, {0, 0, 1000, 600}},
        {1000, 600, 0, 0, true, {0, 0, 1000, 600}},
    };
    for (const Case& c : cases) {
        Window(c.w, c.h, c.sw, c.sh, c.keep);
        int32_t r[4];
        Graphics_GetAppSurfaceRect(&r[0], &r[1], &r[2], &r[3]);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(r[i], c.rect[i]) << c.w << "x" << c.h << " side " << i;
    }
}

TEST_F(ViewTableTest, WithoutViewsTheWindowScalesOntoTheRoom)
{
    Window(1280, 720, 640, 360, true);
    m_room.m_width = 640, m_room.m_height = 360;
    int32_t x = -1, y = -1;
    // The window is twice the room's size on both axes, so 640 becomes 320 and 360 becomes 180.
    Views_WindowToRoom(640, 360, &x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 180);
    EXPECT_EQ(View_FindAtWindowPos(640, 360), -1);

    // A window with no client area maps to 0 rather than through an infinity.
    g_ClientWidth = g_ClientHeight = 0;
    Views_WindowToRoom(640, 360, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    // Surface and window are both 16:9, so the bars are 0 and the point comes back unchanged.
    g_RunRoom = nullptr;
    Views_WindowToRoom(640, 360, &x, &y);
    EXPECT_EQ(x, 640) << "without a room, the window point less the bars";
}

TEST_F(ViewTableTest, APointInTheLetterboxBarLiesInNoView)
{
    // At 720 high a 4:3 surface is 960 wide, which leaves bars of 160 on the left and right.
    // Window x 50 is therefore outside the picture and 640 is its centre.
    Window(1280, 720, 640, 480, true);
    // The camera is created through its builtin by name, so the functions must be registered
    // first; the table is emptied before and after.
    Code_Function_Free();
    Camera_RegisterFunctions();
    for (bool cameraMode : {false, true}) {
        GameData_NewFormat = cameraMode;
        double camera = -1;
        if (cameraMode)
            camera = CameraTest_Real("camera_create_view", {V_Real(0), V_Real(0), V_Real(640), V_Real(480)});
        ScreenView(0, 0, 0, 640, 480, 0, 0, 640, 480, int32_t(camera));
        EXPECT_EQ(View_FindAtWindowPos(50, 300), -1) << cameraMode;
        EXPECT_EQ(View_FindAtWindowPos(640, 300), 0) << cameraMode;
        int32_t x = 0, y = 0;
        View_WindowToRoom(0, 50, 300, &x, &y);
        // The point is carried on past the view's edge instead of being held at it: (50 - 160) /
        // 1.5 is about -73.
        EXPECT_LT(x, 0) << cameraMode;
    }
    Code_Function_Free();
}

TEST_F(ViewTableTest, TheHigherNumberedOfOverlappingViewsAnswers)
{
    Window(640, 480, 640, 480, false);
    ScreenView(0, 0, 0, 640, 480, 0, 0, 640, 480);
    // View 1 covers the top-left quarter of view 0 at scale 1 and shows the room from (1000,
    // 1000), so window 100 reads as 1100. Window x 400 lies beyond its 320-wide port and falls to
    // view 0.
    ScreenView(1, 0, 0, 320, 240, 1000, 1000, 320, 240);
    EXPECT_EQ(View_FindAtWindowPos(100, 100), 1);
    int32_t x, y;
    Views_WindowToRoom(100, 100, &x, &y);
    EXPECT_EQ(x, 1100);
    EXPECT_EQ(y, 1100);
    EXPECT_EQ(View_FindAtWindowPos(400, 100), 0);
    // A view that draws into a surface, or whose room view is hidden, is passed over.
    m_room.m_views[1].surfaceId = 3;
    EXPECT_EQ(View_FindAtWindowPos(100, 100), 0);
    // Restored first, so that the hidden flag alone makes the lookup skip view 1.
    m_room.m_views[1].surfaceId = -1;
    m_room.m_views[1].visible = false;
    EXPECT_EQ(View_FindAtWindowPos(100, 100), 0);
}

TEST_F(ViewTableTest, RoomToWindowAndBackThroughPlainAndCameraViews)
{
    Window(640, 480, 640, 480, false);
    // Port and room rectangle are the same, so only rounding to the nearest pixel remains: 40.6
    // gives 41 and 50.4 gives 50.
    ScreenView(2, 10, 20, 300, 200, 10, 20, 300, 200);
    int32_t x, y;
    View_RoomToWindow(2, 40.6f, 50.4f, &x, &y);
    EXPECT_EQ(x, 41);
    EXPECT_EQ(y, 50);
    View_RoomToWindow(3, 40.6f, 50.4f, &x, &y);
    EXPECT_EQ(x, 41) << "an invisible view gives the rounded input";

    GameData_NewFormat = true;
    Code_Function_Free();
    Camera_RegisterFunctions();
    double id = CameraTest_Real("camera_create_view", {V_Real(100), V_Real(50), V_Real(320), V_Real(240)});
    // The camera shows 320 by 240 room units in a 640 by 480 port, half a unit to the pixel: 100 +
    // 20 / 2 = 110 and 50 + 20 / 2 = 60.
    ScreenView(0, 0, 0, 640, 480, 100, 50, 320, 240, int32_t(id));
    View_WindowToRoom(0, 20, 20, &x, &y);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 60);
    View_RoomToWindow(0, 110, 60, &x, &y);
    EXPECT_NEAR(x, 20, 1);
    EXPECT_NEAR(y, 20, 1);
    Code_Function_Free();
}

TEST_F(ViewTableTest, MouseDevicesAndUnusableViews)
{
    Window(640, 480, 640, 480, false);
    // The port is half the size of the room area it shows, so positions double on the way into the
    // room.
    ScreenView(0, 0, 0, 320, 240, 0, 0, 640, 480);
    // The pointer and device 0 get the same position, so the expected answers hold whichever of
    // the two a function reads.
    g_Input.mouseX = g_Input.rawMouseX[0] = 100;
    g_Input.mouseY = g_Input.rawMouseY[0] = 50;
    g_Input.rawMouseX[3] = 40, g_Input.rawMouseY[3] = 30;
    EXPECT_EQ(Views_DeviceMouseX(0), 200);
    EXPECT_EQ(Views_DeviceMouseY(0), 100);
    EXPECT_EQ(Views_DeviceMouseX(3), 80) << "every device 0..9 maps its own position";
    EXPECT_EQ(Views_DeviceMouseY(3), 60);
    // Device numbers outside 0..9 answer 0 without an error, and so does view 40 below.
    EXPECT_EQ(Views_DeviceMouseX(10), 0);
    EXPECT_EQ(Views_DeviceMouseY(-1), 0);
    EXPECT_EQ(View_MouseX(0), 200);
    EXPECT_EQ(View_MouseX(5), 0) << "an invisible view answers 0";
    EXPECT_EQ(View_MouseY(40), 0);
    EXPECT_EQ(Window_MouseX(), 100);
    g_RunRoom = nullptr;
    EXPECT_EQ(Views_DeviceMouseX(0), 100) << "the raw position without a room";
}

// The pointer as the X server has it, in game-window pixels.
static void PointerInWindow(int* x, int* y)
{
    Window root, child;
    int rootX, rootY;
    unsigned int mask;
    // The query waits for the server's reply, and Xlib sends its buffered requests before waiting,
    // so a warp issued just before is already counted.
    XQueryPointer(g_Window.display, g_Window.window, &root, &child, &rootX, &rootY, x, y, &mask);
}

TEST_F(ViewTableTest, WarpsMoveThePointerToWhereTheViewShowsTheRoomPoint)
{
    ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX";
    Window(640, 480, 640, 480, false);
    g_Window.hasFocus = true;
    ScreenView(2, 100, 50, 320, 240, 0, 0, 640, 480);
    int x = -1, y = -1;
    // Half scale plus the port's corner: 100 + 200 / 2 = 200 and 50 + 100 / 2 = 100.
    View_WarpMouse(2, 200, 100);
    PointerInWindow(&x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);

    // The lowest visible view serves the first-view warp: view 1 shows the room straight.
    View_Set(1, -1, -1, 0, 0, 640, 480, 0, 0, 640, 480, 0);
    // View 2 is still set and would send this point to about (116, 72), so (33, 44) can only come
    // from view 1.
    View_WarpMouseFirstView(33, 44);
    PointerInWindow(&x, &y);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 44);

    // A view turned by 90 degrees turns the point about the port's centre.
    View_Set(3, -1, -1, 0, 0, 200, 200, 0, 0, 200, 200, 90);
    // The point lies 50 to the right of the centre (100, 100); the turn puts it 50 above, at (100,
    // 50).
    View_WarpMouse(3, 150, 100);
    PointerInWindow(&x, &y);
    EXPECT_NEAR(x, 100, 1);
    EXPECT_NEAR(y, 50, 1);

    // Unusable views and views of zero size leave the pointer where it is.
    View_Set(4, -1, -1, 0, 0, 100, 100, 0, 0, 0, 100, 0);
    // View 4 has a room width of 0, which gives no usable scale, view 5 was not set up, and -1 and
    // 32 lie outside the table. The pointer must stay where view 3 put it.
    for (int32_t view : {4, 5, -1, 32})
        View_WarpMouse(view, 300, 300);
    PointerInWindow(&x, &y);
    EXPECT_NEAR(x, 100, 1);
    EXPECT_NEAR(y, 50, 1);
    g_Window.hasFocus = false;
}

TEST_F(ViewTableTest, WindowPointsScaleToTheDisplayOverride)
{
    Window(640, 480, 640, 480, false);
    // An override of -1 leaves that axis alone, and the axes are independent. 1280 over 640
    // doubles x; 320 over 640 halves 101 to 50.5, which is cut to 50 and not rounded up.
    const struct {
        int32_t overrideW, overrideH, x, y, expectedX, expectedY;
    } cases[] = {
        {-1, -1, 100, 50, 100, 50},
        {1280, 960, 100, 50, 200, 100},
        {320, -1, 101, 51, 50, 51},
    };
    for (const auto& c : cases) {
        Window_SetDisplayOverride(c.overrideW, c.overrideH);
        int32_t x = 0, y = 0;
        Window_ScaleToDisplay(c.x, c.y, &x, &y);
        EXPECT_EQ(x, c.expectedX) << c.overrideW;
        EXPECT_EQ(y, c.expectedY) << c.overrideH;
    }
    // Scaling divides by the window's size, so a size of 0 has to be caught before the division.
    Window(0, 0, 640, 480, false);
    int32_t x = -1, y = -1;
    Window_ScaleToDisplay(10, 10, &x, &y);
    EXPECT_EQ(x, 0) << "a window of no size maps to 0";
    EXPECT_EQ(y, 0);
    // TearDown does not touch the override, so it is switched off here for later tests.
    Window_SetDisplayOverride(-1, -1);
}
