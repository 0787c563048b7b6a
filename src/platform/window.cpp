// The game window over Xlib and GLX.
#include "platform/window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <GL/glx.h>

#include "core/console.h"

GameWindow g_Window;

void Window_InitTable()
{
    g_Window = GameWindow{};
}

static XVisualInfo* Window_ChooseVisual(Display* display, bool* doubleBuffered)
{
    int doubleAttributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
        GLX_DEPTH_SIZE, 16, None};
    int singleAttributes[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 16,
        None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), doubleAttributes);
    *doubleBuffered = visual != nullptr;
    if (visual == nullptr)
        visual = glXChooseVisual(display, DefaultScreen(display), singleAttributes);
    return visual;
}

bool Window_Create(int32_t width, int32_t height, const char* caption)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        g_pLogConsole->Output("Unable to open the X display\n");
        return false;
    }
    bool doubleBuffered = false;
    XVisualInfo* visual = Window_ChooseVisual(display, &doubleBuffered);
    if (visual == nullptr) {
        g_pLogConsole->Output("No suitable GLX visual\n");
        XCloseDisplay(display);
        return false;
    }
    Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes attributes = {};
    attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
                            | PointerMotionMask | FocusChangeMask | ExposureMask | StructureNotifyMask;
    // X carries sizes in 16 bits and coordinates in signed 16 bits: larger ones would wrap into a
    // protocol error, and the default error handler ends the process.
    width = width < 1 ? 1 : width > 32767 ? 32767 : width;
    height = height < 1 ? 1 : height > 32767 ? 32767 : height;
    Window window = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
        visual->depth, InputOutput, visual->visual, CWColormap | CWEventMask, &attributes);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    XFree(visual);
    if (context == nullptr) {
        g_pLogConsole->Output("Unable to create a GLX context\n");
        XDestroyWindow(display, window);
        XFreeColormap(display, attributes.colormap);
        XCloseDisplay(display);
        return false;
    }
    Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteAtom, 1);
    XStoreName(display, window, caption != nullptr ? caption : "");
    XMapWindow(display, window);
    glXMakeCurrent(display, window, context);
    XFlush(display);

    g_Window.display = display;
    g_Window.window = window;
    g_Window.colormap = attributes.colormap;
    g_Window.protocolsAtom = XInternAtom(display, "WM_PROTOCOLS", False);
    g_Window.deleteAtom = deleteAtom;
    g_Window.context = context;
    g_Window.doubleBuffered = doubleBuffered;
    g_Window.fullScreen = false;
    g_Window.width = width;
    g_Window.height = height;
    return true;
}

void Window_Destroy()
{
    Display* display = g_Window.display;
    if (display == nullptr)
        return;
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, g_Window.context);
    XDestroyWindow(display, g_Window.window);
    XFreeColormap(display, g_Window.colormap);
    XCloseDisplay(display);
    g_Window = GameWindow{};
}

void Window_SetCaption(const char* caption)
{
    if (g_Window.display == nullptr)
        return;
    XStoreName(g_Window.display, g_Window.window, caption);
    XFlush(g_Window.display);
}

void Window_SetFullscreen(bool on)
{
    g_Window.fullScreen = on;
    if (g_Window.display == nullptr)
        return;
    // The EWMH request: the window manager, when there is one, changes the state.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = g_Window.window;
    event.xclient.message_type = XInternAtom(g_Window.display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(g_Window.display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1;
    XSendEvent(g_Window.display, DefaultRootWindow(g_Window.display), False,
        SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(g_Window.display);
}

bool Window_GetFullscreen()
{
    return g_Window.fullScreen;
}

void Window_SwapBuffers()
{
    if (g_Window.display != nullptr && g_Window.doubleBuffered)
        glXSwapBuffers(g_Window.display, g_Window.window);
}
