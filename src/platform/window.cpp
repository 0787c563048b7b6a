// The game window over Xlib and GLX: visual, context, window, icon, size hints and the dialog window.
#include "platform/window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/xf86vmode.h>
#include <GL/glx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/text.h"
#include "format/game_header.h"
#include "gpu/image.h"
#include "os/load_save.h"
#include "platform/dialog.h"
#include "platform/platform_setup.h"

// Opens the game window with its GLX context and a second window for dialogs, and takes them down
// again. All handles live in g_Window, whose display must already be open when Window_Create runs.
// Creation goes from visual to context to window, then stores the handles, because the later steps
// read them from g_Window. Without a visual or a context the process ends, so Window_Create only
// ever returns true. Window_Destroy undoes the work, closing the connection last, and resets
// g_Window.
GameWindow g_Window;
int32_t g_RealDeviceWidth, g_RealDeviceHeight;
// Window_Create sets these only for full screen, to the display's size.
int32_t g_DeviceWidth, g_DeviceHeight;
float g_DpiX, g_DpiY;

// Bits of g_GameHeader.infoFlags, tested while the window is created.
constexpr uint32_t WINDOW_FULL_SCREEN = 1u << 0;
constexpr uint32_t WINDOW_SYNC = 1u << 1;

void Window_InitTable()
{
    // The caption is owned here and goes before the reset drops its pointer. The display is merely
    // forgotten, so it must be closed beforehand.
    MemoryManager::Free(g_Window.caption);
    g_Window = GameWindow{};
}

// The stencil list comes first because clipping to vector sprites draws into a stencil buffer.
static XVisualInfo* Window_ChooseVisual(Display* display, int screen, bool* doubleBuffered)
{
    // Sizes are minimums, GLX_RGBA and GLX_DOUBLEBUFFER are switches without a value, and None
    // ends the list.
    int stencil[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 4, GLX_GREEN_SIZE, 4, GLX_BLUE_SIZE, 4,
        GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, None};
    int doubled[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 4, GLX_GREEN_SIZE, 4, GLX_BLUE_SIZE, 4,
        GLX_DEPTH_SIZE, 24, None};
    int single[] = {GLX_RGBA, GLX_RED_SIZE, 4, GLX_GREEN_SIZE, 4, GLX_BLUE_SIZE, 4, GLX_DEPTH_SIZE, 16, None};
    XVisualInfo* visual = glXChooseVisual(display, screen, stencil);
    if (visual == nullptr)
        visual = glXChooseVisual(display, screen, doubled);
    *doubleBuffered = visual != nullptr;
    // Both lists tried so far ask for double buffering, so either success means a doubled visual.
    if (visual != nullptr) {
        g_pLogConsole->Output("Got Doublebuffered Visual!\n");
        return visual;
    }
    // Last resort, with a shallower depth buffer; the caller ends the process on null.
    visual = glXChooseVisual(display, screen, single);
    if (visual != nullptr)
        g_pLogConsole->Output("Only Singlebuffered Visual!\n");
    return visual;
}

// "assets/icon.png" as the _NET_WM_ICON array (width, height, then 0xAARRGGBB per pixel), or null.
static long* Window_LoadIcon(int32_t* count)
{
    int64_t size = 0;
    uint8_t* file = LoadSave_ReadBundleFile("icon.png", &size);
    if (file == nullptr)
        return nullptr;
    int32_t w = 0, h = 0;
    uint8_t* rgba = PNG_Decode(file, size, &w, &h, false);
    // The encoded file is no longer needed, whether or not decoding succeeded, so it goes before
    // the test.
    MemoryManager::Free(file);
    if (rgba == nullptr)
        return nullptr;
    g_pLogConsole->Output("Icon: w=%d h=%d\n", w, h);
    *count = 2 + w * h;
    // Xlib takes 32-bit property data as an array of long, even where long has 64 bits.
    long* icon = static_cast<long*>(MemoryManager::Alloc(sizeof(long) * size_t(*count), __FILE__, __LINE__, false));
    icon[0] = w;
    icon[1] = h;
    for (int32_t i = 0; i < w * h; i++) {
        const uint8_t* p = rgba + 4 * i;
        // The bytes come as red, green, blue, alpha: 11 22 33 FF in hex becomes 0xFF112233. The
        // casts keep the shift by 24 out of the sign bit of an int.
        icon[2 + i] = long((uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
    }
    // The decoder owns the pixels, so its own call frees them, once they have been copied.
    PNG_FreeDecoded();
    return icon;
}

// The first CRTC's size, or the screen's on a server that reports none.
static void Window_ReadDisplaySize(Display* display, int screen)
{
    // Starting values, which stay unless the first CRTC reports a real size. With two 1920-wide
    // monitors side by side the screen is 3840 wide, but the CRTC gives 1920.
    g_DisplayWidth = DisplayWidth(display, screen);
    g_DisplayHeight = DisplayHeight(display, screen);
    XRRScreenResources* resources = XRRGetScreenResources(display, RootWindow(display, screen));
    if (resources != nullptr && resources->ncrtc > 0) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0]);
        // A CRTC that is switched off reports a size of 0.
        if (crtc != nullptr && crtc->width > 0 && crtc->height > 0) {
            g_DisplayWidth = int32_t(crtc->width);
            g_DisplayHeight = int32_t(crtc->height);
        }
        // Tested apart from the size, so that a record reporting 0 is freed as well.
        if (crtc != nullptr)
            XRRFreeCrtcInfo(crtc);
    }
    if (resources != nullptr)
        XRRFreeScreenResources(resources);
    g_pLogConsole->Output("sw=%d wh=%d\n", g_DisplayWidth, g_DisplayHeight);
}

static void Window_SetSizeHints(Display* display, Window window, int32_t w, int32_t h)
{
    uint32_t flags = g_GameHeader.infoFlags;
    // Without hints the window manager lets the user choose the size.
    if (flags & HEADER_FLAG_RESIZABLE)
        return;
    XSizeHints hints = {};
    if (flags & WINDOW_FULL_SCREEN) {
        hints.flags = PMaxSize;
        hints.max_width = DisplayWidth(display, g_Window.screen);
        hints.max_height = DisplayHeight(display, g_Window.screen);
    } else {
        hints.flags = PMinSize | PMaxSize;
        // An equal minimum and maximum fix the size, so a 640 by 480 window cannot be dragged
        // larger or smaller.
        hints.min_width = hints.max_width = w;
        hints.min_height = hints.max_height = h;
    }
    XSetWMNormalHints(display, window, &hints);
}

bool Window_Create(const char* caption, int32_t w, int32_t h)
{
    std::printf("Win #1\n");
    std::fflush(stdout);
    Window_SetCaption(caption);
    Display* display = g_Window.display;
    g_Window.screen = DefaultScreen(display);
    int vidModeMajor = 0, vidModeMinor = 0;
    // Only logged; nothing below depends on the extension.
    if (XF86VidModeQueryVersion(display, &vidModeMajor, &vidModeMinor))
        g_pLogConsole->Output("XF86VidModeExtension-Version %d.%d\n", vidModeMajor, vidModeMinor);
    bool doubleBuffered = false;
    XVisualInfo* visual = Window_ChooseVisual(display, g_Window.screen, &doubleBuffered);
    if (visual == nullptr) {
        std::fputs("No usable GLX visual\n", stderr);
        std::exit(1);
    }
    int major = 0, minor = 0;
    glXQueryVersion(display, &major, &minor);
    g_pLogConsole->Output("glX-Version %d.%d\n", major, minor);
    // Shares no objects with another context. True asks for direct rendering but does not
    // guarantee it, hence the glXIsDirect test later.
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    if (context == nullptr) {
        std::fputs("Unable to create a GLX context\n", stderr);
        std::exit(1);
    }
    Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes attributes = {};
    // The chosen visual may differ from the root window's. X then refuses the window with a
    // BadMatch error unless it has its own colormap and border pixel.
    attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attributes.border_pixel = 0;
    int32_t iconCount = 0;
    long* icon = Window_LoadIcon(&iconCount);
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
                            | PointerMotionMask | FocusChangeMask | ExposureMask | StructureNotifyMask;
    XSync(display, False);
    // X carries sizes in 16 bits and coordinates in signed 16 bits: larger ones would wrap into a
    // protocol error, and the default error handler ends the process.
    w = w < 1 ? 1 : w > 32767 ? 32767 : w;
    h = h < 1 ? 1 : h > 32767 ? 32767 : h;
    unsigned long mask = CWBorderPixel | CWEventMask | CWColormap;
    Window window = XCreateWindow(display, root, 0, 0, unsigned(w), unsigned(h), 0, visual->depth, InputOutput,
        visual->visual, mask, &attributes);
    // Waits until the server has handled the creation, so an error in it surfaces here and not at
    // some later request.
    XSync(display, False);
    Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // With this protocol the close button sends a message the game can answer; without it the
    // window manager may simply cut the connection.
    XSetWMProtocols(display, window, &deleteAtom, 1);
    XSync(display, False);
    g_pLogConsole->Output("Creating window of width %d, height %d\n", w, h);
    const char* title = g_Window.caption ? g_Window.caption : "";
    XSetStandardProperties(display, window, title, title, None, nullptr, 0, nullptr);
    XSync(display, False);
    if (icon != nullptr) {
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
            PropModeReplace, reinterpret_cast<unsigned char*>(icon), iconCount);
        // XChangeProperty has already copied the data into its request.
        MemoryManager::Free(icon);
    }
    XMapRaised(display, window);

    // Stored before the calls below that work through g_Window; Window_SetSwapInterval, for one,
    // does nothing while window is 0.
    g_Window.window = window;
    g_Window.colormap = attributes.colormap;
    g_Window.protocolsAtom = XInternAtom(display, "WM_PROTOCOLS", False);
    g_Window.deleteAtom = deleteAtom;
    g_Window.context = context;
    g_Window.doubleBuffered = doubleBuffered;
    g_Window.fullScreen = false;
    g_Window.width = w;
    g_Window.height = h;
    Window_ReadDisplaySize(display, g_Window.screen);
    Window_Centre();

    // Has to come before Window_SetSwapInterval, since two of its three extension functions act on
    // the current context.
    glXMakeCurrent(display, window, context);
    Window rootReturn;
    int x = 0, y = 0;
    unsigned gw = 0, gh = 0, border = 0, depth = 0;
    // Wanted for the position and depth; the call insists on the other outputs too.
    XGetGeometry(display, window, &rootReturn, &x, &y, &gw, &gh, &border, &depth);
    g_Window.x = x;
    g_Window.y = y;
    g_Window.depth = int32_t(depth);
    std::printf("Depth %d\n", int(depth));
    std::fflush(stdout);
    g_pLogConsole->Output(glXIsDirect(display, context) ? "Congrats, you have Direct Rendering!\n"
                                                        : "Sorry, no Direct Rendering possible!\n");
    uint32_t flags = g_GameHeader.infoFlags;
    // Outside full screen the device takes the window's size when the screen is made.
    if (flags & WINDOW_FULL_SCREEN) {
        g_pLogConsole->Output("Setting dimensions to %d by %d\n", g_DisplayWidth, g_DisplayHeight);
        g_DeviceWidth = g_DisplayWidth;
        g_DeviceHeight = g_DisplayHeight;
    }
    Window_SetSizeHints(display, window, w, h);
    Window_SetSwapInterval((flags & WINDOW_SYNC) != 0);
    if (doubleBuffered)
        g_pLogConsole->Output("DOUBLE BUFFERED\n");

    // Uses the game window's visual, colormap and event mask.
    Window dialog = XCreateWindow(display, root, (w - DIALOG_WIDTH) / 2, (h - DIALOG_HEIGHT) / 2, DIALOG_WIDTH,
        DIALOG_HEIGHT, 0, visual->depth, InputOutput, visual->visual, mask, &attributes);
    XSetStandardProperties(display, dialog, title, title, None, nullptr, 0, nullptr);
    XSetWMProtocols(display, dialog, &deleteAtom, 1);
    // Tells the window manager that the dialog belongs to the game window.
    XSetTransientForHint(display, dialog, window);
    g_Window.dialogWindow = dialog;
    // Plain memory on which no constructor runs: Dialog_Init sets it up, and Window_Destroy pairs
    // it with Dialog_Release and Free.
    g_Window.dialog = static_cast<CDialogWindow*>(MemoryManager::Alloc(sizeof(CDialogWindow), __FILE__, __LINE__, true));
    Dialog_Init(g_Window.dialog, display, dialog, DIALOG_WIDTH, DIALOG_HEIGHT);
    // The dialog window was the last to need the visual. Xlib allocated it, so XFree releases it.
    XFree(visual);

    if (flags & WINDOW_FULL_SCREEN) {
        Window_SetFullscreen(true);
        g_pLogConsole->Output("DeviceWidth/h %d by %d\n", g_DeviceWidth, g_DeviceHeight);
        g_pLogConsole->Output("ClientWidth/h %d by %d\n", g_ClientWidth, g_ClientHeight);
        g_pLogConsole->Output("RealDeviceWidth/h %d by %d\n", g_RealDeviceWidth, g_RealDeviceHeight);
        g_pLogConsole->Output("WindowWidth/h %d by %d\n", g_WindowWidth, g_WindowHeight);
    }
    // Xlib queues requests; they are sent now without waiting for an answer.
    XFlush(display);
    return true;
}

void Window_Destroy()
{
    Display* display = g_Window.display;
    // A second call ends here, since Window_InitTable has cleared the display.
    if (display == nullptr)
        return;
    // The screen surface's GL objects go while its context is still current.
    Window_ReleaseScreen();
    if (g_Window.context != nullptr) {
        // A context that is still current is not destroyed at once but only when it is released,
        // so it is released first.
        if (!glXMakeCurrent(display, None, nullptr))
            g_pLogConsole->Output("Could not release drawing context.\n");
        glXDestroyContext(display, g_Window.context);
    }
    // Released while the dialog's X window and the connection still exist.
    if (g_Window.dialog != nullptr) {
        Dialog_Release(g_Window.dialog);
        MemoryManager::Free(g_Window.dialog);
    }
    // True also discards the events still queued, among them those for the windows about to go.
    XSync(display, True);
    if (g_Window.dialogWindow)
        XDestroyWindow(display, g_Window.dialogWindow);
    if (g_Window.window)
        XDestroyWindow(display, g_Window.window);
    // Freed after the windows that use it.
    if (g_Window.colormap)
        XFreeColormap(display, g_Window.colormap);
    XCloseDisplay(display);
    Window_InitTable();
}

void Window_UpdatePresentFlag()
{
    // True only while g_PendingRoomChange is negative; 0 already counts as a pending change.
    g_Window.presentFlag = g_PendingRoomChange < 0;
}

void Window_SwapBuffers()
{
    // A single-buffered visual has no back buffer to swap.
    if (g_Window.display != nullptr && g_Window.doubleBuffered)
        glXSwapBuffers(g_Window.display, g_Window.window);
}
