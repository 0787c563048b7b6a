// The game window under Xvfb, read back from the server by a second client: logs, sizes, properties,
// size hints, the dialog window, the current context, and the start without a display.
#include <gtest/gtest.h>
// After gtest: Xlib defines None and Bool as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/xf86vmode.h>
#include <GL/gl.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "gpu/graphics.h"
#include "os/load_save.h"
#include "platform/platform_setup.h"
#include "platform/window.h"
#include "runner/game_file.h"
#include "runner/game_header.h"
#include "support/temp_dir.h"

namespace {

// A second connection, as a window manager or a test client would see the server.
class DesktopWindow : public ::testing::Test {
protected:
    // Window creation reads the header's flags and name, so each test starts from no flags and a
    // known name; a test that wants others sets them before it creates the window.
    void SetUp() override
    {
        m_client = XOpenDisplay(nullptr);
        ASSERT_NE(m_client, nullptr);
        g_GameHeader.infoFlags = 0;
        g_GameHeader.displayName = "header name";
    }
    void TearDown() override
    {
        // Also runs after tests that have already destroyed their window, so Window_Destroy has to
        // accept a second call in a row.
        Window_Destroy();
        XCloseDisplay(m_client);
        g_GameHeader.infoFlags = 0;
        g_GameHeader.displayName = nullptr;
        // The name belongs to MemoryManager because the test that sets it allocates it there; it
        // is null for tests that leave it alone.
        MemoryManager::Free(g_IniDisplayName);
        g_IniDisplayName = nullptr;
        LoadSave_SetBundlePrefix(nullptr);
    }
    // The window's property as 32-bit items (Xlib hands them over in longs), empty when it has none.
    std::vector<uint32_t> Property(unsigned long window, const char* name)
    {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<uint32_t> items;
        // The length limit counts 32-bit units, so up to 4 MiB is read in one call. A window
        // without the property still gives Success, but with no items, and the result stays empty.
        if (XGetWindowProperty(m_client, window, XInternAtom(m_client, name, False), 0, 1 << 20, False,
                AnyPropertyType, &type, &format, &count, &after, &data) == Success && data) {
            const long* values = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < count; i++)
                items.push_back(uint32_t(values[i]));
        }
        // Freed outside the branch above because Xlib can hand back a buffer even when it holds no
        // items.
        if (data)
            XFree(data);
        return items;
    }
    std::string Name(unsigned long window)
    {
        char* name = nullptr;
        // The text is copied into the string before XFree releases Xlib's buffer; "(none)" keeps a
        // missing name apart from a wrong one in failure output.
        std::string text = XFetchName(m_client, window, &name) && name ? name : "(none)";
        if (name)
            XFree(name);
        return text;
    }
    Display* m_client = nullptr;
};

TEST_F(DesktopWindow, CreatesTheWindowWithItsLogsAndProtocol)
{
    testing::internal::CaptureStdout();
    CreateDesktopWindow(400, 200);
    // The capture ends before the first assertion, so an early return cannot leave stdout
    // redirected for later tests.
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(g_Window.display, nullptr);
    // Each piece is searched for on its own, so this loop does not check order. The sizes and
    // depth need an Xvfb screen of 1280 x 1024 at 24 bits.
    for (const char* line : {"display=0x", "Display Size(Pixels): 1280,1024\n", "CreateDesktopWindow 400,200\n",
             "Win #1\n", "Got Doublebuffered Visual!\n", "Creating window of width 400, height 200\n",
             "sw=1280 wh=1024\n", "Depth 24\n", "sync = 0\n", "Checking for GLX_EXT_swap_control\n",
             "Sync to vblank", "DOUBLE BUFFERED\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // The video-mode extension's version is logged when the server answers for it.
    int major = 0, minor = 0;
    // Without the extension the bare prefix stays, and the check below then demands that no
    // version line was logged at all; with it, the exact version must appear.
    char vidMode[64] = "XF86VidModeExtension-Version";
    if (XF86VidModeQueryVersion(m_client, &major, &minor))
        std::snprintf(vidMode, sizeof vidMode, "XF86VidModeExtension-Version %d.%d\n", major, minor);
    EXPECT_EQ(out.find(vidMode) != std::string::npos, XF86VidModeQueryVersion(m_client, &major, &minor) != 0) << out;
    EXPECT_LT(out.find("display=0x"), out.find("Win #1\n"));
    EXPECT_TRUE(g_Window.doubleBuffered);
    EXPECT_EQ(g_Window.depth, 24);
    // Requests on the game's connection may still be queued; until the server has handled them,
    // the second client could read the window without its properties.
    XSync(g_Window.display, False);

    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(m_client, g_Window.window, &protocols, &count));
    ASSERT_EQ(count, 1);
    // Atoms are numbered by the server, so the same name gives the same value on both connections.
    EXPECT_EQ(protocols[0], XInternAtom(m_client, "WM_DELETE_WINDOW", False));
    XFree(protocols);
    EXPECT_EQ(Name(g_Window.window), "header name");
    EXPECT_TRUE(Property(g_Window.window, "_NET_WM_ICON").empty()); // no icon.png in the bundle

    // Size hints keep the size fixed.
    XSizeHints hints = {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(m_client, g_Window.window, &hints, &supplied));
    EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ(hints.min_width, 400);
    EXPECT_EQ(hints.max_width, 400);
    EXPECT_EQ(hints.min_height, 200);
    EXPECT_EQ(hints.max_height, 200);

    // The dialog window waits unmapped, centred on the game window and transient for it.
    Window root, parent, *children = nullptr;
    unsigned nChildren = 0;
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(m_client, g_Window.dialogWindow, &attributes));
    // Centring the 480 x 240 dialog on the 400 x 200 window gives (400 - 480) / 2 = -40 and (200 -
    // 240) / 2 = -20, with the game window at the root's origin.
    EXPECT_EQ(attributes.x, -40);
    EXPECT_EQ(attributes.y, -20);
    EXPECT_EQ(attributes.width, 480);
    EXPECT_EQ(attributes.height, 240);
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    Window transientFor = 0;
    ASSERT_TRUE(XGetTransientForHint(m_client, g_Window.dialogWindow, &transientFor));
    EXPECT_EQ(transientFor, g_Window.window);
    ASSERT_TRUE(XQueryTree(m_client, g_Window.dialogWindow, &root, &parent, &children, &nChildren));
    // The dialog is a top-level window beside the game window, not a child of it, so its position
    // above is relative to the root.
    EXPECT_EQ(parent, root);
    if (children)
        XFree(children);

    // The context is current on the window.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    uint8_t pixel[4] = {};
    // With a double-buffered context this reads the back buffer, so no swap is needed. The array
    // starts as zeros, so the green 255 is what proves that the clear and the read worked.
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);
}

TEST_F(DesktopWindow, SizeIsClampedToTheScreenButNotTheBackBuffer)
{
    CreateDesktopWindow(5000, 300);
    ASSERT_NE(g_Window.display, nullptr);
    EXPECT_EQ(g_Window.width, 1280);
    EXPECT_EQ(g_Window.height, 300);
    EXPECT_EQ(g_WindowWidth, 1280);
    EXPECT_EQ(g_ClientWidth, 1280);
    EXPECT_EQ(g_RealDeviceWidth, 1280);
    int32_t backWidth = 0, backHeight = 0;
    Graphics_GetBackBufferSize(&backWidth, &backHeight);
    // Only the window shrinks to the 1280 pixel screen; the back buffer keeps the 5000 that was
    // asked for. The height of 300 fits, so it is the same in both.
    EXPECT_EQ(backWidth, 5000);
    EXPECT_EQ(backHeight, 300);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(m_client, g_Window.window, &attributes));
    EXPECT_EQ(attributes.width, 1280);
    EXPECT_EQ(attributes.height, 300);
}

TEST_F(DesktopWindow, NameIconAndHintsFollowTheGame)
{
    TempDir bundle;
    // The trailing slash matters: file names are appended to this prefix directly, as with
    // icon.png below.
    std::string assets = bundle.File("assets/");
    ASSERT_EQ(std::system(("mkdir -p " + assets).c_str()), 0);
    const uint8_t pixels[] = {0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0xCC, 0xFF};
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, (assets + "icon.png").c_str(), 0, pixels, 0, nullptr));
    LoadSave_SetBundlePrefix(assets.c_str());
    // Eight bytes hold the seven letters and the terminating zero. TearDown frees the block
    // through MemoryManager, so it must come from there.
    g_IniDisplayName = static_cast<char*>(MemoryManager::Alloc(8, __FILE__, __LINE__, false));
    std::memcpy(g_IniDisplayName, "ini one", 8);
    g_GameHeader.infoFlags = 1u << 6; // resizable

    CreateDesktopWindow(64, 48);
    ASSERT_NE(g_Window.display, nullptr);
    XSync(g_Window.display, False);
    // The header still carries "header name" from SetUp, so this shows that the ini name wins when
    // both are set.
    EXPECT_EQ(Name(g_Window.window), "ini one");
    // The property holds width, height, then one ARGB value per pixel: the RGBA bytes 11 22 33 44
    // become 0x44112233, with alpha moved to the top.
    EXPECT_EQ(Property(g_Window.window, "_NET_WM_ICON"), (std::vector<uint32_t>{2, 1, 0x44112233, 0xFFAABBCC}));
    // A resizable window gets no size hints property at all, rather than one with empty flags.
    EXPECT_TRUE(Property(g_Window.window, "WM_NORMAL_HINTS").empty());
    Window_Destroy();

    // Full screen with fixed size: only the largest size is given, the root's.
    g_GameHeader.infoFlags = 1u << 0;
    CreateDesktopWindow(64, 48);
    ASSERT_NE(g_Window.display, nullptr);
    XSync(g_Window.display, False);
    XSizeHints hints = {};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(m_client, g_Window.window, &hints, &supplied));
    EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMaxSize);
    EXPECT_EQ(hints.max_width, 1280);
    EXPECT_EQ(hints.max_height, 1024);
    EXPECT_EQ(g_DeviceWidth, 1280);
    EXPECT_TRUE(Window_GetFullscreen());
}

// The outer loop of the process makes the window again for every game start, and keeps nothing of the
// one before (the dialog object was once left behind on every restart).
TEST_F(DesktopWindow, DestroyThenCreateAgain)
{
    MemoryStats after[3] = {};
    for (int i = 0; i < 3; i++) {
        // The width changes each round, 100, 101, 102, so a size kept from the previous window
        // would fail the check below.
        CreateDesktopWindow(100 + i, 50);
        ASSERT_NE(g_Window.display, nullptr);
        EXPECT_EQ(g_Window.width, 100 + i);
        Window_Destroy();
        EXPECT_EQ(g_Window.display, nullptr);
        EXPECT_EQ(g_Window.window, 0u);
        EXPECT_EQ(g_Window.dialogWindow, 0u);
        EXPECT_EQ(g_Window.caption, nullptr);
        EXPECT_EQ(g_Window.dialog, nullptr);
        after[i] = MemoryManager::GetStats();
    }
    // Bytes are compared only between the second and third rounds, while block counts must match
    // across all three; one block left behind per restart would break the count.
    EXPECT_EQ(after[2].bytesInUse, after[1].bytesInUse);
    EXPECT_EQ(after[2].blockCount, after[1].blockCount);
    EXPECT_EQ(after[1].blockCount, after[0].blockCount);
}

TEST(DesktopWindowDeathTest, WithoutADisplayTheProcessEnds)
{
    // The statement runs in a child process, so this process keeps its DISPLAY. If
    // CreateDesktopWindow returned, _exit(0) would give the wrong exit code and fail the test; the
    // message is matched against stderr.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            CreateDesktopWindow(64, 48);
            _exit(0);
        },
        testing::ExitedWithCode(1), "Cannot open X Display\n");
}

} // namespace
