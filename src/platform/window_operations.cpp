// Window operations over Xlib: full screen, caption, position, size, centring and cursor shapes.
#include "platform/window.h"

#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "format/game_file.h"
#include "format/game_header.h"
#include "gpu/texture_page.h"
#include "gpu/graphics.h"
#include "gpu/camera.h"

// Window_SetSize fills this pair and GraphicsResetM puts it back to -1 once the size is adopted.
// The reset takes a size only when both sides differ from -1.
int32_t g_NewWindowWidth = -1, g_NewWindowHeight = -1;
bool g_GraphicsResetPending;
bool g_FullscreenChangePending;

// The cursor-font glyph of each kind, indexed by -kind; -1 marks the blank cursor.
static const int16_t s_cursorGlyphs[23] = {
    68, -1, 68, 30, 152, 68, 120, 116, 120, 108, 114, 150, 58, 0, 0, 0, 0, 0, 0, 150, 92, 58, 120,
};

static bool Window_Exists() { return g_Window.display != nullptr && g_Window.window != 0; }

// The callers have already checked that the window exists. Equal minimum and maximum sizes pin a
// game that is not resizable at w x h. In full screen w and h are ignored and the maximum grows to
// the root window's size, since the pinned maximum could keep the window manager from enlarging
// the window.
static void Window_FixedHints(int32_t w, int32_t h, bool fullScreen)
{
    if (g_GameHeader.infoFlags & HEADER_FLAG_RESIZABLE)
        return;
    XSizeHints hints = {};
    if (fullScreen) {
        XWindowAttributes root;
        XGetWindowAttributes(g_Window.display, DefaultRootWindow(g_Window.display), &root);
        hints.flags = PMaxSize;
        hints.max_width = root.width;
        hints.max_height = root.height;
    } else {
        hints.flags = PMinSize | PMaxSize;
        hints.min_width = hints.max_width = w;
        hints.min_height = hints.max_height = h;
    }
    XSetWMNormalHints(g_Window.display, g_Window.window, &hints);
}

void Window_SetCaption(const char* caption)
{
    // The copy is made before the old caption is freed because the argument may be that very
    // string: Window_GetCaption hands out the stored pointer.
    char* copy = Utf8_Copy(caption ? caption : "");
    MemoryManager::Free(g_Window.caption);
    g_Window.caption = copy;
    if (!Window_Exists())
        return;
    XStoreName(g_Window.display, g_Window.window, copy);
    XFlush(g_Window.display);
}

void Window_SetFullscreen(bool on)
{
    if (on == g_Window.fullScreen)
        return;
    g_pLogConsole->Output("Set Fullscreen %d\n", on ? 1 : 0);
    // Raised before the window test, so a change made without a window is recorded as well.
    g_FullscreenChangePending = true;
    g_Window.fullScreen = on;
    if (!Window_Exists())
        return;
    // The limits are widened before the request goes out and pinned again only after the request
    // to leave has been sent.
    if (on)
        Window_FixedHints(0, 0, true);
    // The EWMH request: the window manager, when there is one, changes the state; no mode switch.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.send_event = True;
    event.xclient.window = g_Window.window;
    event.xclient.message_type = XInternAtom(g_Window.display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    // In the EWMH message 1 adds the state named in the next element and 0 removes it.
    event.xclient.data.l[0] = on ? 1 : 0;
    event.xclient.data.l[1] = long(XInternAtom(g_Window.display, "_NET_WM_STATE_FULLSCREEN", False));
    // Window managers listen on the root window with these masks, so the message goes there and
    // not to the game window.
    XSendEvent(g_Window.display, DefaultRootWindow(g_Window.display), False,
        SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Waits until the X server has processed the request, not until the window manager has acted
    // on it.
    XSync(g_Window.display, False);
    if (!on)
        Window_FixedHints(g_WindowWidth, g_WindowHeight, false);
}

bool Window_GetFullscreen() { return g_Window.fullScreen; }

void Window_SetPosition(int32_t x, int32_t y)
{
    if (Window_Exists() && !g_Window.fullScreen)
        XMoveWindow(g_Window.display, g_Window.window, x, y);
}

// The X window is resized at once, while the back buffer and the screen surface follow at the next
// reset. With a window of 640 x 480, a call with 800 and 600 stores 800 and 600 as waiting, raises
// the reset and configures the X window; g_WindowWidth stays 640 until GraphicsResetM runs.
void Window_SetSize(int32_t w, int32_t h)
{
    if (g_Window.fullScreen)
        return;
    if (w != g_WindowWidth || h != g_WindowHeight) {
        g_NewWindowWidth = w;
        g_NewWindowHeight = h;
        g_GraphicsResetPending = true;
    }
    // X refuses a window with a zero side, so such a size never reaches the server.
    if (!Window_Exists() || w < 1 || h < 1)
        return;
    // The hints come first; with the old minimum and maximum still in force the window manager
    // could hold the window at its former size.
    Window_FixedHints(w, h, false);
    XWindowChanges changes = {};
    changes.width = w;
    changes.height = h;
    XConfigureWindow(g_Window.display, g_Window.window, CWWidth | CWHeight, &changes);
    XFlush(g_Window.display);
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t w, int32_t h)
{
    Window_SetPosition(x, y);
    Window_SetSize(w, h);
}

// The first monitor's rectangle: its CRTC, or the whole screen from (0, 0) when there is none.
static void Window_FirstMonitor(int32_t* x, int32_t* y, int32_t* w, int32_t* h)
{
    Display* display = g_Window.display;
    *x = *y = 0;
    *w = DisplayWidth(display, DefaultScreen(display));
    *h = DisplayHeight(display, DefaultScreen(display));
    XRRScreenResources* resources = XRRGetScreenResources(display, DefaultRootWindow(display));
    if (resources == nullptr)
        return;
    if (resources->ncrtc > 0) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0]);
        // A CRTC that drives no output reports a zero size; the whole-screen values set above then
        // stand.
        if (crtc != nullptr && crtc->width > 0 && crtc->height > 0) {
            *x = crtc->x;
            *y = crtc->y;
            *w = int32_t(crtc->width);
            *h = int32_t(crtc->height);
        }
        // Tested on its own, since a CRTC of zero size fails the test above but still has to be
        // freed.
        if (crtc != nullptr)
            XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
}

static int32_t Window_ClampToInt32(int64_t v)
{
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// A 640 x 480 window on a 1920 x 1080 monitor at (0, 0) gets (640, 300). A window wider than the
// monitor gets a negative offset: 2000 on 1920 gives -40. Without a window the outputs stay unset,
// so callers must check the result first.
static bool Window_CentredPosition(int32_t* x, int32_t* y)
{
    if (!Window_Exists())
        return false;
    int32_t mx, my, mw, mh;
    Window_FirstMonitor(&mx, &my, &mw, &mh);
    // The window size comes from the game file and may be any int32: computed wide, then clamped.
    *x = Window_ClampToInt32(int64_t(mx) + (int64_t(mw) - g_WindowWidth) / 2);
    *y = Window_ClampToInt32(int64_t(my) + (int64_t(mh) - g_WindowHeight) / 2);
    return true;
}

void Window_Centre()
{
    int32_t x, y;
    if (!Window_CentredPosition(&x, &y))
        return;
    g_pLogConsole->Output("WindowCentre: %d,%d\n", x, y);
    XMoveWindow(g_Window.display, g_Window.window, x, y);
    XFlush(g_Window.display);
}

void GraphicsResetM()
{
    g_pLogConsole->Output("GraphicsResetM called with g_NewWindowWidth=%d g_NewWindowHeight=%d g_WindowWidth=%d "
                          "g_WindowHeight=%d g_ClientWidth=%d g_ClientHeight=%d\n",
        g_NewWindowWidth, g_NewWindowHeight, g_WindowWidth, g_WindowHeight, g_ClientWidth, g_ClientHeight);
    g_GraphicsResetPending = false;
    if (g_NewWindowWidth != -1 && g_NewWindowHeight != -1) {
        int32_t w = g_NewWindowWidth, h = g_NewWindowHeight;
        // The new size is adopted before Window_Reset runs, because that call configures the X
        // window from g_WindowWidth and g_WindowHeight and would otherwise bring back the old
        // size.
        Graphics_SetBackBufferSize(w, h);
        g_ClientWidth = g_WindowWidth = w;
        g_ClientHeight = g_WindowHeight = h;
        g_NewWindowWidth = g_NewWindowHeight = -1;
        // This sets the client size again from the device size. With 800 x 600 waiting in full
        // screen on a 1920 x 1080 display, the window size and the surface become 800 x 600 but
        // the client size 1920 x 1080.
        Window_CreateScreen(w, h);
    }
    Window_Reset();
}

void Window_Reset()
{
    if (!Window_Exists())
        return;
    Window_SetFullscreen(g_Window.fullScreen);
    int32_t x, y;
    // Passing the current window size means Window_SetSize sees no difference, so putting the
    // window back does not raise another reset.
    if (!g_Window.fullScreen && Window_CentredPosition(&x, &y))
        Window_SetRectangle(x, y, g_WindowWidth, g_WindowHeight);
}

int32_t Window_GetVisibleRects()
{
    return 0;
}

// X resource ids, 0 when not made. The blank cursor is kept for reuse until Window_ReleaseScreen,
// while the font cursor is replaced at each change of kind.
static Cursor s_blankCursor;
static Pixmap s_blankPixmap;
static Cursor s_fontCursor;
static int32_t s_cursorKind;
// The render target the screen is made of; rebuilt at every size the graphics reset adopts.
static GLTexture* s_screenSurface;

// An invisible cursor from an 8 × 8 bitmap of zeros; made once per screen.
static void Window_MakeBlankCursor()
{
    if (s_blankCursor != 0 || !Window_Exists())
        return;
    static const char zeros[8] = {};
    XColor black = {};
    s_blankPixmap = XCreateBitmapFromData(g_Window.display, g_Window.window, zeros, 8, 8);
    // The bitmap serves as shape and mask alike; a mask of zeros shows no pixel, so the colours do
    // not matter.
    s_blankCursor = XCreatePixmapCursor(g_Window.display, s_blankPixmap, s_blankPixmap, &black, &black, 0, 0);
}

void Window_SetCursor(int32_t kind)
{
    // Comes before the range test, so while the cursor is hidden even a kind outside the range
    // ends up as -1.
    if (!g_GameOptions.showCursor)
        kind = -1;
    if (!Window_Exists() || kind < -22 || kind > 0)
        return;
    Display* display = g_Window.display;
    if (kind != s_cursorKind || (kind == -1 && s_blankCursor == 0)) {
        if (s_fontCursor) {
            // The window may still be using this cursor; the server keeps it alive until another
            // one is defined below.
            XFreeCursor(display, s_fontCursor);
            s_fontCursor = 0;
        }
        // Kind -4 reads index 4 and gets glyph 152; kind -1 reads index 1, finds -1 and takes the
        // blank cursor.
        if (s_cursorGlyphs[-kind] < 0) {
            Window_MakeBlankCursor();
            XDefineCursor(display, g_Window.window, s_blankCursor);
        } else {
            s_fontCursor = XCreateFontCursor(display, unsigned(s_cursorGlyphs[-kind]));
            XDefineCursor(display, g_Window.window, s_fontCursor);
        }
        XFlush(display);
    }
    s_cursorKind = kind;
}

int32_t Window_GetCursor() { return s_cursorKind; }

// Sets the device and client sizes, then replaces the screen surface, so a pointer got earlier
// from Window_GetScreen is stale after this call. The surface has the requested size even in full
// screen, where the device size is the display's. A side of 0 or less counts as a failed creation
// and ends the process, so a return means there is a surface.
bool Window_CreateScreen(int32_t w, int32_t h)
{
    Window_MakeBlankCursor();
    g_DeviceWidth = g_Window.fullScreen ? g_DisplayWidth : w;
    g_DeviceHeight = g_Window.fullScreen ? g_DisplayHeight : h;
    g_pLogConsole->Output("This is where it would have set them fullscreen= %d, they are %d,%d    displaywidth/h %d,%d\n",
        g_Window.fullScreen ? 1 : 0, g_DeviceWidth, g_DeviceHeight, g_DisplayWidth, g_DisplayHeight);
    g_ClientWidth = g_DeviceWidth;
    g_ClientHeight = g_DeviceHeight;
    GLTexture_Destroy(s_screenSurface);
    s_screenSurface = w > 0 && h > 0 ? GLTexture_Create(w, h, 0, GLTEX_CREATE_TARGET, GLTEX_FORMAT_RGBA8) : nullptr;
    if (s_screenSurface == nullptr) {
        g_pLogConsole->Output("Unable to create a screen that is %d x %d - please ensure settings are correct\n", w, h);
        std::fprintf(stderr, "Unable to create a screen that is %d x %d - please ensure settings are correct\n", w, h);
        std::exit(-1);
    }
    return true;
}

GLTexture* Window_GetScreen()
{
    return s_screenSurface;
}

// Has to run while the display is still open, as the cursors and the pixmap are freed through it.
// With no display the ids are just forgotten. Everything returns to its starting value, so
// Window_CreateScreen can build it all again.
void Window_ReleaseScreen()
{
    GLTexture_Destroy(s_screenSurface);
    s_screenSurface = nullptr;
    if (g_Window.display != nullptr) {
        if (s_fontCursor)
            XFreeCursor(g_Window.display, s_fontCursor);
        if (s_blankCursor)
            XFreeCursor(g_Window.display, s_blankCursor);
        if (s_blankPixmap)
            XFreePixmap(g_Window.display, s_blankPixmap);
        if (g_Window.window)
            XUndefineCursor(g_Window.display, g_Window.window);
    }
    s_fontCursor = s_blankCursor = 0;
    s_blankPixmap = 0;
    // Kind 0 matches the undefined cursor: the window shows its parent's until another kind is
    // set.
    s_cursorKind = 0;
}

// The window's origin in root coordinates; (0, 0) without a window.
static void Window_RootOrigin(int* x, int* y)
{
    *x = *y = 0;
    Window child;
    // Translating the window's own corner gives root coordinates even when a window manager has
    // placed the window inside a frame.
    if (Window_Exists())
        XTranslateCoordinates(g_Window.display, g_Window.window, DefaultRootWindow(g_Window.display), 0, 0, x, y, &child);
}

int32_t Window_GetX()
{
    int x, y;
    Window_RootOrigin(&x, &y);
    return x;
}

int32_t Window_GetY()
{
    int x, y;
    Window_RootOrigin(&x, &y);
    return y;
}

// The device size, so in full screen this is the display's width and not g_WindowWidth.
int32_t Window_GetWidth() { return Window_Exists() ? g_DeviceWidth : 0; }
int32_t Window_GetHeight() { return Window_Exists() ? g_DeviceHeight : 0; }
int32_t Display_GetWidth() { return Window_Exists() ? g_DisplayWidth : 0; }
int32_t Display_GetHeight() { return Window_Exists() ? g_DisplayHeight : 0; }

// Pointer warps follow the user's focus: a window in the background never takes the pointer.
static bool Window_MayWarp() { return Window_Exists() && g_Window.hasFocus; }

void Window_SetMousePosition(int32_t x, int32_t y)
{
    if (!Window_MayWarp())
        return;
    // With no source window the pointer moves wherever it is now, and x and y count from the game
    // window's corner.
    XWarpPointer(g_Window.display, 0, g_Window.window, 0, 0, 0, 0, x, y);
    XFlush(g_Window.display);
}

void Display_SetMousePosition(int32_t x, int32_t y)
{
    if (!Window_MayWarp())
        return;
    XWarpPointer(g_Window.display, 0, DefaultRootWindow(g_Window.display), 0, 0, 0, 0, x, y);
    XFlush(g_Window.display);
}

// The pointer in root coordinates; (0, 0) without a window or when the pointer is on another screen.
static void Display_PointerPosition(int* x, int* y)
{
    *x = *y = 0;
    if (!Window_Exists())
        return;
    Window root, child;
    int windowX, windowY;
    unsigned int mask;
    // On failure the outputs may hold a position on the other screen's root, so they are zeroed
    // again.
    if (!XQueryPointer(g_Window.display, g_Window.window, &root, &child, x, y, &windowX, &windowY, &mask))
        *x = *y = 0;
}

int32_t Display_GetMouseX()
{
    int x, y;
    Display_PointerPosition(&x, &y);
    return x;
}

int32_t Display_GetMouseY()
{
    int x, y;
    Display_PointerPosition(&x, &y);
    return y;
}

void Graphics_PrepareForDialog() {}

// The surfaces are freed even when there is no display. The clear follows GraphicsResetM because
// that call may have replaced the screen surface.
bool Graphics_ResetDisplay()
{
    Surface_FreeAll();
    if (g_Window.display == nullptr)
        return false;
    GraphicsResetM();
    Graphics_Clear(0, 0, 7, 1.0f);
    if (GameData_NewFormat)
        GPUState_ReapplyAll();
    else
        GPUState_ApplyDefaults();
    return true;
}

void Display_RawToGUI(float x, float y, float* guiX, float* guiY)
{
    // A column-major 4 x 4 matrix applied to (x, y, 0, 1), with the translation in elements 12 and
    // 13. With m[0] = 0.5, m[4] = 0 and m[12] = 10, an x of 200 gives 110.
    const float* m = g_GUIInverse.m;
    *guiX = m[0] * x + m[4] * y + m[12];
    *guiY = m[1] * x + m[5] * y + m[13];
}
