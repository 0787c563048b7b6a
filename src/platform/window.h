// The game window: the X display, the window with the delete-window protocol, and its GLX context.
#pragma once
#include <cstdint>

typedef struct _XDisplay Display;
typedef struct __GLXcontextRec* GLXContext;

struct GameWindow {
    Display* display;      // null while no window exists
    unsigned long window;
    unsigned long colormap;
    unsigned long protocolsAtom; // WM_PROTOCOLS: the message type of window-manager requests
    unsigned long deleteAtom;    // WM_DELETE_WINDOW
    GLXContext context;
    bool doubleBuffered;
    bool fullScreen;
    bool hasFocus;
    bool focusLost;        // the input focus went to another window
    int32_t width;
    int32_t height;
};

extern GameWindow g_Window;

// Forgets any window record; the window module's start.
void Window_InitTable();
// Opens the display, makes a window of that size (each side kept within 1..32767) titled `caption`
// that asks for the delete-window message, and a current GLX context on it. False, with a
// main-console line, when any step fails.
bool Window_Create(int32_t width, int32_t height, const char* caption);
// Releases the context, destroys the window and closes the display; nothing without a window.
void Window_Destroy();
void Window_SetCaption(const char* caption);
// Asks the window manager for the full-screen state.
void Window_SetFullscreen(bool on);
bool Window_GetFullscreen();
// Swaps the GLX buffers of a double-buffered window.
void Window_SwapBuffers();
