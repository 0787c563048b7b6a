// The X event pump: input, focus, exposure, resize, the window manager's close request, and the
// dialog window's events handed to the dialog.
#include "runner/window_events.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "core/console.h"
#include "gpu/graphics.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "platform/window_dialog.h"
#include "runner/game_header.h"
#include "runner/frame_tick.h"
#include "gpu/window_size.h"

// X buttons 1 left, 2 middle, 3 right, 4 and 5 the wheel; runner buttons 1 left, 2 right, 3 middle.
static int32_t RunnerWindow_RunnerButton(unsigned int xButton)
{
    static const int32_t map[6] = {0, 1, 3, 2, 4, 5};
    return xButton >= 1 && xButton <= 5 ? map[xButton] : 0;
}

static void RunnerWindow_Key(XKeyEvent* key, bool down)
{
    char text[8] = {};
    KeySym symbol = 0;
    int n = XLookupString(key, text, 1, &symbol, nullptr);
    // The first byte as a signed 8-bit value: a Latin-1 character beyond ASCII arrives negative.
    int32_t character = n > 0 ? static_cast<signed char>(text[0]) : 0;
    if (down) {
        IO_KeyDownEvent(static_cast<uint32_t>(symbol), 0, character);
        IO_CharInput(static_cast<uint32_t>(symbol), character);
        if (symbol == XK_F11 && (g_GameHeader.infoFlags & HEADER_FLAG_F11_TOGGLES) != 0)
            Window_SetFullscreen(!Window_GetFullscreen());
    } else {
        IO_KeyUpEvent(static_cast<uint32_t>(symbol), 0, character);
    }
}

// A release followed at once by a press of the same key at the same time is the auto-repeat: the
// press is taken off the queue and neither counts. Looks only at events already queued.
static bool RunnerWindow_IsAutoRepeat(const XKeyEvent* release)
{
    if (XEventsQueued(g_Window.display, QueuedAfterReading) == 0)
        return false;
    XEvent next;
    XPeekEvent(g_Window.display, &next);
    if (next.type != KeyPress || next.xkey.time != release->time || next.xkey.keycode != release->keycode)
        return false;
    XNextEvent(g_Window.display, &next);
    return true;
}

void Runner_HandleWindowEvent(XEvent* event)
{
    if (WindowEvent_ForDialog(event)) {
        Dialog_HandleEvent(g_Window.dialog, event);
        return;
    }
    switch (event->type) {
    case KeyPress:
        RunnerWindow_Key(&event->xkey, true);
        break;
    case KeyRelease:
        if (!RunnerWindow_IsAutoRepeat(&event->xkey))
            RunnerWindow_Key(&event->xkey, false);
        break;
    case ButtonPress:
    case ButtonRelease: {
        IO_SetLiveMousePosition(event->xbutton.x, event->xbutton.y);
        int32_t button = RunnerWindow_RunnerButton(event->xbutton.button);
        if (button == 0)
            break;
        if (event->type == ButtonPress)
            IO_MouseButtonDown(button);
        else
            IO_MouseButtonUp(button);
        break;
    }
    case MotionNotify:
        IO_SetLiveMousePosition(event->xmotion.x, event->xmotion.y);
        break;
    case FocusIn:
        g_Window.hasFocus = true;
        break;
    case FocusOut: {
        g_Window.hasFocus = false;
        Window focus;
        int revert;
        XGetInputFocus(g_Window.display, &focus, &revert);
        if (focus != g_Window.window)
            g_Window.focusLost = true;
        break;
    }
    case Expose:
        if (event->xexpose.count == 0) {
            WindowEvent_ReadPointer();
            Run_Tick();
            Window_SwapBuffers();
        }
        break;
    case ConfigureNotify: {
        const XConfigureEvent& c = event->xconfigure;
        if (c.window == g_Window.window && (c.width != g_Window.width || c.height != g_Window.height)) {
            g_Window.width = c.width;
            g_Window.height = c.height;
            g_Graphics.width = c.width;
            g_Graphics.height = c.height;
            g_WindowWidth = g_ClientWidth = c.width;
            g_WindowHeight = g_ClientHeight = c.height;
            g_pLogConsole->Output("Window Size w=%d h=%d\n", c.width, c.height);
        }
        break;
    }
    case ClientMessage:
        if (WindowEvent_IsClose(event))
            WindowEvent_Close();
        break;
    default:
        break;
    }
}

void Runner_DrainWindowEvents()
{
    if (g_Window.display == nullptr)
        return;
    while (XPending(g_Window.display) > 0) {
        XEvent event;
        XNextEvent(g_Window.display, &event);
        Runner_HandleWindowEvent(&event);
    }
    if (WindowEvent_DialogOpen())
        Dialog_Update(g_Window.dialog);
}

