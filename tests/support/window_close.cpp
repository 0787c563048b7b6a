// Closing a program's window from outside, as a window manager does.
#include "support/window_close.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Xlib's default handler ends the process on an X error, such as a request naming a window that
// has just vanished. With this one installed the failing call merely reports failure. Xlib ignores
// the returned value.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

void SendDelete(Display* display, Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask sends the event to the client that created the window, whatever events
    // it selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace

// Looks at direct children of the root only and compares whole titles. A child may vanish between
// the listing and XFetchName, so the caller must have an error handler installed that returns.
std::vector<unsigned long> WindowClose_FindTitled(Display* display, const std::string& title)
{
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<unsigned long> found;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; i++) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name != nullptr) {
            if (title == name)
                found.push_back(children[i]);
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

unsigned long WindowClose_FindNewTitled(Display* display, const std::string& title,
                                        const std::vector<unsigned long>& known)
{
    unsigned long window = 0;
    // Later matches overwrite earlier ones: with matches A, B, C, A known and C not viewable, the
    // result is B.
    for (unsigned long candidate : WindowClose_FindTitled(display, title)) {
        XWindowAttributes attributes;
        if (std::find(known.begin(), known.end(), candidate) == known.end() &&
            XGetWindowAttributes(display, candidate, &attributes) && attributes.map_state == IsViewable)
            window = candidate;
    }
    return window;
}

bool WindowClose_Titled(const std::string& title)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    // The handler is process-wide, not per display, so the previous one is put back before
    // returning.
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    bool sent = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!sent && std::chrono::steady_clock::now() < deadline) {
        std::vector<unsigned long> found = WindowClose_FindTitled(display, title);
        if (!found.empty()) {
            SendDelete(display, Window(found.front()));
            sent = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Waits until the server has handled the message, so that an error it causes still meets
    // IgnoreXError.
    XSync(display, False);
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    return sent;
}

// True means the message was sent: an error for a window already gone is swallowed, and nothing
// waits for the window to close.
bool WindowClose_Send(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    SendDelete(display, Window(window));
    XSync(display, False);
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    return true;
}
