// Window operations under Xvfb (no window manager): what reaches the root window, sizes, centring,
// cursor kinds, the window colour, and the getters before any window exists.
#include <gtest/gtest.h>
// After gtest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <string>

#include "core/numbers.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "platform/platform_setup.h"
#include "platform/window.h"
#include "runner/game_header.h"
#include "runner/game_options.h"

// The monitors as the window module sees them through XRandR: Xvfb's own, one moved and smaller
// CRTC, or none at all (a server without outputs).
enum class Monitors { Real, Moved, Absent };
static Monitors s_monitors = Monitors::Real;

XRRScreenResources* XRRGetScreenResources(Display* display, Window window)
{
    using Get = XRRScreenResources* (*)(Display*, Window);
    static Get real = reinterpret_cast<Get>(dlsym(RTLD_NEXT, "XRRGetScreenResources"));
    XRRScreenResources* resources = real(display, window);
    if (resources != nullptr && s_monitors == Monitors::Absent) {
        resources->ncrtc = 0;
        resources->crtcs = nullptr; // one block with the record: freeing it stays right
    }
    return resources;
}

XRRCrtcInfo* XRRGetCrtcInfo(Display* display, XRRScreenResources* resources, RRCrtc crtc)
{
    using Get = XRRCrtcInfo* (*)(Display*, XRRScreenResources*, RRCrtc);
    static Get real = reinterpret_cast<Get>(dlsym(RTLD_NEXT, "XRRGetCrtcInfo"));
    XRRCrtcInfo* info = real(display, resources, crtc);
    if (info != nullptr && s_monitors == Monitors::Moved) {
        info->x = 100;
        info->y = 60;
        info->width = 640;
        info->height = 480;
    }
    return info;
}

namespace {

class WindowOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_GameHeader.infoFlags = 0;
        g_GameOptions.showCursor = true;
        m_client = XOpenDisplay(nullptr);
        ASSERT_NE(m_client, nullptr);
        XSelectInput(m_client, DefaultRootWindow(m_client), SubstructureNotifyMask);
        XSync(m_client, False);
        CreateDesktopWindow(100, 50);
        ASSERT_NE(g_Window.display, nullptr);
        XSync(g_Window.display, False);
        XSync(m_client, True); // forget what the creation itself sent
    }
    void TearDown() override
    {
        Window_Destroy();
        XCloseDisplay(m_client);
        g_NewWindowWidth = g_NewWindowHeight = -1;
        g_GraphicsResetPending = false;
        g_GameOptions.showCursor = true;
        s_monitors = Monitors::Real;
    }
    XWindowAttributes Attributes()
    {
        XSync(g_Window.display, False);
        XWindowAttributes attributes = {};
        XGetWindowAttributes(m_client, g_Window.window, &attributes);
        return attributes;
    }
    Display* m_client = nullptr;
};

TEST_F(WindowOperations, FullScreenIsAskedOfTheWindowManagerOnce)
{
    testing::internal::CaptureStdout();
    Window_SetFullscreen(true);
    Window_SetFullscreen(true);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "Set Fullscreen 1\n");
    EXPECT_TRUE(g_FullscreenChangePending);
    XSync(m_client, False);
    int messages = 0;
    while (XPending(m_client) > 0) {
        XEvent event;
        XNextEvent(m_client, &event);
        if (event.type != ClientMessage)
            continue;
        messages++;
        EXPECT_EQ(event.xclient.window, g_Window.window);
        EXPECT_EQ(event.xclient.message_type, XInternAtom(m_client, "_NET_WM_STATE", False));
        EXPECT_EQ(event.xclient.format, 32);
        EXPECT_EQ(event.xclient.data.l[0], 1);
        EXPECT_EQ(event.xclient.data.l[1], long(XInternAtom(m_client, "_NET_WM_STATE_FULLSCREEN", False)));
        EXPECT_EQ(event.xclient.data.l[2], 0);
        EXPECT_EQ(event.xclient.data.l[3], 0);
        EXPECT_EQ(event.xclient.data.l[4], 0);
    }
    EXPECT_EQ(messages, 1);
}

TEST_F(WindowOperations, SizeChangesWaitForTheGraphicsReset)
{
    // Someone else shrinks the X window: setting the requested size again restores it, raising no reset.
    XResizeWindow(m_client, g_Window.window, 80, 40);
    XSync(m_client, False);
    Window_SetSize(100, 50);
    EXPECT_FALSE(g_GraphicsResetPending);
    EXPECT_EQ(g_NewWindowWidth, -1);
    XWindowAttributes attributes = Attributes();
    EXPECT_EQ(attributes.width, 100);
    EXPECT_EQ(attributes.height, 50);

    Window_SetSize(120, 70);
    EXPECT_TRUE(g_GraphicsResetPending);
    EXPECT_EQ(g_NewWindowWidth, 120);
    EXPECT_EQ(g_NewWindowHeight, 70);
    EXPECT_EQ(g_WindowWidth, 100); // adopted only by the reset
    attributes = Attributes();
    EXPECT_EQ(attributes.width, 120);
    GraphicsResetM();
    EXPECT_FALSE(g_GraphicsResetPending);
    EXPECT_EQ(g_WindowWidth, 120);
    EXPECT_EQ(g_ClientHeight, 70);
    EXPECT_EQ(g_NewWindowWidth, -1);
    EXPECT_EQ(g_NewWindowHeight, -1);
    // The reset rebuilt the back buffer and the screen at the new size.
    int32_t backWidth = 0, backHeight = 0;
    Graphics_GetBackBufferSize(&backWidth, &backHeight);
    EXPECT_EQ(backWidth, 120);
    EXPECT_EQ(backHeight, 70);
    ASSERT_NE(Window_GetScreen(), nullptr);
    EXPECT_EQ(Window_GetScreen()->width, 120);
    EXPECT_EQ(Window_GetScreen()->height, 70);
    EXPECT_EQ(g_DeviceWidth, 120);
    EXPECT_EQ(g_DeviceHeight, 70);

    // Full screen leaves the size alone.
    Window_SetFullscreen(true);
    Window_SetSize(10, 10);
    EXPECT_EQ(g_NewWindowWidth, -1);
}

// The device and client take the screen's size in a window and the display's in full screen; a screen
// the GL cannot hold ends the process with the message and status -1; the release forgets it all.
TEST_F(WindowOperations, TheScreenSizesTheDeviceAndAnUnmakeableScreenEndsTheProcess)
{
    struct Case {
        bool fullScreen;
        int32_t w, h;
        int32_t deviceW, deviceH;
    } cases[] = {
        {false, 90, 40, 90, 40},
        {true, 90, 40, g_DisplayWidth, g_DisplayHeight},
    };
    for (const Case& c : cases) {
        g_Window.fullScreen = c.fullScreen;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(Window_CreateScreen(c.w, c.h));
        std::string log = testing::internal::GetCapturedStdout();
        char line[160];
        std::snprintf(line, sizeof line,
            "This is where it would have set them fullscreen= %d, they are %d,%d    displaywidth/h %d,%d\n",
            c.fullScreen ? 1 : 0, c.deviceW, c.deviceH, g_DisplayWidth, g_DisplayHeight);
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(g_DeviceWidth, c.deviceW);
        EXPECT_EQ(g_DeviceHeight, c.deviceH);
        EXPECT_EQ(g_ClientWidth, c.deviceW);
        EXPECT_EQ(g_ClientHeight, c.deviceH);
        ASSERT_NE(Window_GetScreen(), nullptr);
        EXPECT_EQ(Window_GetScreen()->width, c.w) << "the screen keeps the asked size";
        EXPECT_EQ(Window_GetScreen()->height, c.h);
    }
    g_Window.fullScreen = false;

    int32_t tooWide = GLTexture_GetMaxSize() + 1;
    EXPECT_EXIT(Window_CreateScreen(tooWide, 30), testing::ExitedWithCode(255),
        "Unable to create a screen that is " + std::to_string(tooWide) + " x 30 - please ensure settings are correct");
    EXPECT_EXIT(Window_CreateScreen(0, 30), testing::ExitedWithCode(255), "Unable to create a screen that is 0 x 30");

    Window_SetCursor(-1);
    Window_ReleaseScreen();
    EXPECT_EQ(Window_GetScreen(), nullptr);
    EXPECT_EQ(Window_GetCursor(), 0);
}

TEST_F(WindowOperations, CentringAWindowWiderThanTheMonitorGoesNegative)
{
    Window_Centre();
    EXPECT_EQ(Attributes().x, (1280 - 100) / 2);
    EXPECT_EQ(Attributes().y, (1024 - 50) / 2);
    g_WindowWidth = 2000;
    Window_Centre();
    EXPECT_EQ(Attributes().x, (1280 - 2000) / 2);
    EXPECT_EQ(Window_GetX(), (1280 - 2000) / 2);
    // A forged size from the game file: the monitor width less INT32_MIN needs 33 bits.
    g_WindowWidth = INT32_MIN;
    g_WindowHeight = INT32_MAX;
    testing::internal::CaptureStdout();
    Window_Centre();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WindowCentre: " + std::to_string((int64_t(1280) - INT32_MIN) / 2) + "," +
                  std::to_string((int64_t(1024) - INT32_MAX) / 2) + "\n");
    g_WindowWidth = 100;
    g_WindowHeight = 50;
}

// The reset puts a moved and resized window back: centred on the first monitor at the window size, or
// left where it is while full screen.
TEST_F(WindowOperations, ResetPutsTheWindowBackInPlace)
{
    XMoveResizeWindow(m_client, g_Window.window, 7, 9, 60, 30);
    XSync(m_client, False);
    Window_Reset();
    XSync(g_Window.display, False);
    XWindowAttributes attributes = Attributes();
    EXPECT_EQ(attributes.x, (1280 - 100) / 2);
    EXPECT_EQ(attributes.y, (1024 - 50) / 2);
    EXPECT_EQ(attributes.width, 100);
    EXPECT_EQ(attributes.height, 50);

    g_Window.fullScreen = true; // as the window manager's answer would leave it
    XMoveWindow(m_client, g_Window.window, 7, 9);
    XSync(m_client, False);
    Window_Reset();
    XSync(g_Window.display, False);
    EXPECT_EQ(Attributes().x, 7);
    EXPECT_EQ(Attributes().y, 9);
    g_Window.fullScreen = false;
}

TEST_F(WindowOperations, CentringUsesTheFirstMonitorOrTheWholeScreen)
{
    const struct {
        Monitors monitors;
        int32_t width, height, x, y;
    } cases[] = {
        {Monitors::Moved, 640, 480, 100 + (640 - 100) / 2, 60 + (480 - 50) / 2},
        // A server that reports no CRTC once ended the start; now the screen stands in, from (0, 0).
        {Monitors::Absent, 1280, 1024, (1280 - 100) / 2, (1024 - 50) / 2},
    };
    for (const auto& c : cases) {
        Window_Destroy();
        s_monitors = c.monitors;
        CreateDesktopWindow(100, 50);
        ASSERT_NE(g_Window.display, nullptr);
        EXPECT_EQ(g_DisplayWidth, c.width);
        EXPECT_EQ(g_DisplayHeight, c.height);
        EXPECT_EQ(Display_GetWidth(), c.width);
        EXPECT_EQ(Attributes().x, c.x);
        EXPECT_EQ(Attributes().y, c.y);
        s_monitors = Monitors::Real;
    }
}

// The pointer as another client of the server sees it: root position and position in the game window.
// The game's connection only flushes its warp; the server may read the other client's query first
// unless the warp has been processed, so the game's connection is synced before asking.
static void PointerSeenBy(Display* client, unsigned long window, int* rootX, int* rootY, int* x, int* y)
{
    XSync(g_Window.display, False);
    Window root, child;
    unsigned int mask;
    XQueryPointer(client, window, &root, &child, rootX, rootY, x, y, &mask);
}

TEST_F(WindowOperations, PointerWarpsNeedTheFocusAndLandWhereAsked)
{
    Window_SetPosition(40, 30);
    XSync(g_Window.display, False);
    int rootX, rootY, x, y;
    g_Window.hasFocus = true;
    Display_SetMousePosition(5, 6);
    PointerSeenBy(m_client, g_Window.window, &rootX, &rootY, &x, &y);
    EXPECT_EQ(rootX, 5);
    EXPECT_EQ(rootY, 6);
    EXPECT_EQ(Display_GetMouseX(), 5);
    EXPECT_EQ(Display_GetMouseY(), 6);

    g_Window.hasFocus = false;
    Window_SetMousePosition(20, 10);
    Display_SetMousePosition(300, 200);
    PointerSeenBy(m_client, g_Window.window, &rootX, &rootY, &x, &y);
    EXPECT_EQ(rootX, 5) << "without the focus the pointer stays";
    EXPECT_EQ(rootY, 6);

    g_Window.hasFocus = true;
    Window_SetMousePosition(20, 10);
    PointerSeenBy(m_client, g_Window.window, &rootX, &rootY, &x, &y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(rootX, Window_GetX() + 20);
    EXPECT_EQ(rootY, Window_GetY() + 10);
    EXPECT_EQ(Display_GetMouseX(), rootX);
    EXPECT_EQ(Display_GetMouseY(), rootY);
    g_Window.hasFocus = false;
}

TEST_F(WindowOperations, CursorKindsOutsideTheTableAreIgnored)
{
    const struct {
        int32_t kind;
        bool showCursor;
        int32_t stored;
    } steps[] = {
        {-3, true, -3}, {-23, true, -3}, {1, true, -3}, {-1, true, -1}, {0, true, 0},
        {-22, true, -22}, {-4, false, -1}, {0, false, -1}, {-13, true, -13},
    };
    for (const auto& s : steps) {
        g_GameOptions.showCursor = s.showCursor;
        Window_SetCursor(s.kind);
        EXPECT_EQ(Window_GetCursor(), s.stored) << s.kind;
    }
    XSync(g_Window.display, False); // no protocol error from any cursor made
}

TEST(WindowColour, ReadBackAsGiven)
{
    Window_SetColour(0x123456);
    EXPECT_EQ(Window_GetColour(), 0x123456u);
    EXPECT_EQ(Colour_Pack(0x11, 0x22, 0x33, 0x44), 0x44112233u);
    EXPECT_EQ(Colour_Pack(0x111, -1, 0x233, 0), 0x0011FF33u);
    const struct {
        float alpha;
        uint32_t byte;
    } alphas[] = {{0.0f, 0}, {1.0f, 255}, {0.5f, 127}, {0.999f, 254}, {-2.0f, 0}, {7.0f, 255},
        {__builtin_nanf(""), 0}, {__builtin_inff(), 255}, {-__builtin_inff(), 0}};
    for (const auto& a : alphas)
        EXPECT_EQ(Colour_AlphaToByte(a.alpha), a.byte) << a.alpha;
    EXPECT_EQ(Colour_WithAlpha(0x123456u, 0x80u), 0x80123456u);
    EXPECT_EQ(Colour_WithAlpha(0xFF123456u, 0x01u), 0x01123456u) << "the old alpha byte goes";
    EXPECT_EQ(Colour_WithAlpha(0xFFFFFFu, 0u), 0x00FFFFFFu);
}

TEST(WindowGetters, AnswerZeroBeforeTheWindowExists)
{
    ASSERT_EQ(g_Window.display, nullptr);
    EXPECT_EQ(Window_GetX(), 0);
    EXPECT_EQ(Window_GetY(), 0);
    EXPECT_EQ(Window_GetWidth(), 0);
    EXPECT_EQ(Window_GetHeight(), 0);
    EXPECT_EQ(Display_GetWidth(), 0);
    EXPECT_EQ(Display_GetHeight(), 0);
    EXPECT_EQ(Display_GetMouseX(), 0);
    EXPECT_EQ(Display_GetMouseY(), 0);
    EXPECT_EQ(Window_GetVisibleRects(), 0);
    Window_Reset(); // nothing to put back
    Window_SetMousePosition(3, 4); // nothing to move, nothing to crash
    Window_SetCursor(-1);
    EXPECT_EQ(Window_GetCursor(), 0);
    Window_SetCaption("kept");
    EXPECT_STREQ(g_Window.caption, "kept");
}

} // namespace
