// The game window: the X display, the window with the delete-window protocol, its GLX context, the
// hidden dialog window beside it, and the window-size values the rest of the runtime reads.
#pragma once
#include <cstdint>

#include "gpu/window_size.h"

typedef struct _XDisplay Display;
typedef struct __GLXcontextRec* GLXContext;
struct CDialogWindow;

struct GameWindow {
    Display* display;      // null while no window exists
    int screen;
    unsigned long window;
    unsigned long dialogWindow; // 480 x 240, unmapped until a dialog opens, transient for the window
    CDialogWindow* dialog;      // the dialog drawn in it, owned by the window
    unsigned long colormap;
    unsigned long protocolsAtom; // WM_PROTOCOLS: the message type of window-manager requests
    unsigned long deleteAtom;    // WM_DELETE_WINDOW
    GLXContext context;
    char* caption;         // kept copy of the last caption, also while no window exists
    bool doubleBuffered;
    bool fullScreen;
    bool hasFocus;
    bool focusLost;        // the input focus went to another window
    bool presentFlag;      // the frame just ended is to be presented
    int32_t x, y, depth;   // geometry read once the context is current
    int32_t width;
    int32_t height;
};

extern GameWindow g_Window;

// Sizes shared with the graphics back end and the window operations (with those in gpu/window_size.h).
extern int32_t g_RealDeviceWidth, g_RealDeviceHeight; // the X window as created or configured
extern int32_t g_DeviceWidth, g_DeviceHeight;         // the device size used for full screen
extern float g_DpiX, g_DpiY;

// Forgets any window record; the window module's start.
void Window_InitTable();
// Opens the display (ends the process with "Cannot open X Display" and status 1 without one), clamps
// the size to screen 0, and creates the window titled with options.ini's DisplayName, else the
// header's display name. The header's unclamped size sets the graphics back end's back-buffer size.
void CreateDesktopWindow(int32_t width, int32_t height);
// On the open display: visual, context, game window (each side kept within 1..32767) with icon,
// close protocol and size hints, and the dialog window. Ends the process when no visual fits.
bool Window_Create(const char* caption, int32_t width, int32_t height);
// Releases the context, frees the dialog, destroys both windows and closes the display; nothing
// without a window.
void Window_Destroy();
// Keeps a copy of the caption and gives it to the window when there is one.
void Window_SetCaption(const char* caption);
// Asks the window manager for the full-screen state.
void Window_SetFullscreen(bool on);
bool Window_GetFullscreen();
// Swaps the GLX buffers of a double-buffered window.
void Window_SwapBuffers();
// At the end of each frame: the frame is presented unless a change to a room (index 0 or above) waits.
void Window_UpdatePresentFlag();
// Swap interval 1 or 0 through the first GLX swap-control extension present.
void Window_SetSwapInterval(bool sync);
