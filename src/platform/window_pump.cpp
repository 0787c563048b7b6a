// The modal dialogs' pump over the main display, and the event tests the runner's pump shares.
#include "platform/window_dialog.h"

#include <X11/Xlib.h>

#include "core/console.h"
#include "core/run_state.h"
#include "os/timing.h"
#include "platform/dialog.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "script/runtime_error.h"

// Runs X events for the game window while a modal dialog is up: events of the dialog's window go
// to the dialog, a close request stops the run, and the last Expose of a series redraws.
// PumpWindowEvents makes one pass when no dialog is visible and repeats otherwise, for as long as
// PumpWindowEvents_CanWait holds. The small tests work on g_Window alone, so another event loop
// can use them too.
bool WindowEvent_IsClose(const XEvent* event)
{
    // Both atoms must match, as other window manager protocols arrive with the same message type;
    // data.l is signed, hence the cast before comparing.
    return event->type == ClientMessage && event->xclient.message_type == g_Window.protocolsAtom
           && static_cast<unsigned long>(event->xclient.data.l[0]) == g_Window.deleteAtom;
}

void WindowEvent_Close()
{
    g_pLogConsole->Output("Window closed\n");
    g_RunCommand.running = false;
    g_Launch.refusalShowing = false;
}

void WindowEvent_ReadPointer()
{
    Window root, child;
    int rootX, rootY, x, y;
    unsigned int mask;
    if (XQueryPointer(g_Window.display, g_Window.window, &root, &child, &rootX, &rootY, &x, &y, &mask))
        IO_SetLiveMousePosition(x, y);
}

bool WindowEvent_ForDialog(const XEvent* event)
{
    return g_Window.dialogWindow != 0 && event->xany.window == g_Window.dialogWindow;
}

bool WindowEvent_DialogOpen()
{
    return g_Window.dialog != nullptr && g_Window.dialog->visible;
}

bool PumpWindowEvents_CanWait()
{
    return g_Window.display != nullptr && (g_RunCommand.running || g_Launch.splashShowing || g_Launch.refusalShowing) &&
           !g_ErrorAborting;
}

void PumpWindowEvents()
{
    Display* display = g_Window.display;
    if (display == nullptr)
        return;
    while (PumpWindowEvents_CanWait()) {
        // Sampled before draining, so a pass that handled events goes round again without
        // sleeping.
        bool idle = XPending(display) == 0;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (WindowEvent_ForDialog(&event)) {
                Dialog_HandleEvent(g_Window.dialog, &event);
            } else if (WindowEvent_IsClose(&event)) {
                WindowEvent_Close();
            } else if (event.type == Expose && event.xexpose.count == 0) {
                WindowEvent_ReadPointer();
                Window_SwapBuffers();
            }
        }
        // Tested after the queue is drained, since an event may just have hidden the dialog.
        bool open = WindowEvent_DialogOpen();
        if (open)
            Dialog_Update(g_Window.dialog);
        Window_SwapBuffers();
        if (!open)
            return;
        // A box waiting for the player need not hold a whole core.
        if (idle)
            Timing_Sleep(1000, false);
    }
}
