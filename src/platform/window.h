// The game window: the X display, the window with the delete-window protocol, its GLX context, the
// hidden dialog window beside it, and the window-size values the rest of the runtime reads; the
// operations on the window once it exists (position, size, centring, cursor, the pending resize), its
// background colour and allowed orientations, and the mouse in room positions.
#pragma once
#include <cstdint>

#include "gpu/window_size.h"

typedef struct _XDisplay Display;
typedef struct __GLXcontextRec* GLXContext;
struct CDialogWindow;
struct GLTexture;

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

// On the open display: visual, context, game window (each side kept within 1..32767) with icon,
// close protocol and size hints, and the dialog window. Ends the process when no visual fits.
bool Window_Create(const char* caption, int32_t width, int32_t height);
// Keeps a copy of the caption and gives it to the window when there is one.
void Window_SetCaption(const char* caption);
// The text last given to the window caption.
const char* Window_GetCaption();
// Asks the window manager for the full-screen state.
void Window_SetFullscreen(bool on);
bool Window_GetFullscreen();
// Swaps the GLX buffers of a double-buffered window.
void Window_SwapBuffers();
// At the end of each frame: the frame is presented unless a change to a room (index 0 or above) waits.
void Window_UpdatePresentFlag();
// Swap interval 1 or 0 through the first GLX swap-control extension present.
void Window_SetSwapInterval(bool sync);

// Once the window exists, a resize waiting for the next graphics reset; -1 when none.
extern int32_t g_NewWindowWidth, g_NewWindowHeight;
// Raised by a size change; the tick runs GraphicsResetM when it sees it.
extern bool g_GraphicsResetPending;
// Set on every full-screen change until the window's next ConfigureNotify.
extern bool g_FullscreenChangePending;

void Window_SetPosition(int32_t x, int32_t y);
// Nothing while full screen. A size other than the requested one waits in g_NewWindowWidth/Height with
// the reset raised; the X window is configured to it either way.
void Window_SetSize(int32_t w, int32_t h);
void Window_SetRectangle(int32_t x, int32_t y, int32_t w, int32_t h);
// Centres on the first monitor (origin (0, 0) and the screen's size on a server without CRTCs).
void Window_Centre();
// Adopts a waiting resize for the back buffer, the window and client sizes and the screen, then puts the
// window back in place.
void GraphicsResetM();
// The window put back in place: its full-screen state kept, and out of full screen centred on the first
// monitor at the window size; nothing without a window.
void Window_Reset();
// The number of visible rectangles the platform reports: none here.
int32_t Window_GetVisibleRects();
// The surfaces freed, then with a window the waiting resize adopted, the screen cleared and the drawing
// state applied again; false without a window.
bool Graphics_ResetDisplay();
// Asks the window for the matching swap interval.
void Window_SetVSync(bool on);
// The graphics back end's vertical synchronisation switch: stores it and passes it to the window's swap
// control. It lives beside that control, since the back end stands below the window layer.
void Graphics_SetVSync(bool on);
// Cursor kinds 0..-22 (cr_default .. cr_size_all); -1, and every kind while the options hide the
// cursor, is the blank cursor. Kinds outside the range are ignored and not stored.
void Window_SetCursor(int32_t kind);
int32_t Window_GetCursor();
// The screen surface; null before the first screen and after its release.
GLTexture* Window_GetScreen();
// Root-relative window position; 0 without a window.
int32_t Window_GetX();
int32_t Window_GetY();
int32_t Window_GetWidth();
int32_t Window_GetHeight();
int32_t Display_GetWidth();
int32_t Display_GetHeight();
// Raw window coordinates to GUI coordinates through the room drawing's GUI mapping, not floored.
void Display_RawToGUI(float x, float y, float* guiX, float* guiY);
// Move the system pointer to a window point / a screen point, only while the window has the input focus.
void Window_SetMousePosition(int32_t x, int32_t y);
void Display_SetMousePosition(int32_t x, int32_t y);
// The pointer's position on the screen; 0 without a window.
int32_t Display_GetMouseX();
int32_t Display_GetMouseY();
// Called before any dialog opens; the dialog window needs nothing of the game window here.
void Graphics_PrepareForDialog();

// The window's background colour and the allowed orientations, as the options set them.
// The 24-bit colour the window is cleared with; stored with 255 in the top byte.
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
// The orientations the options allow, by display orientation (landscape, portrait, landscape flipped,
// portrait flipped); all allowed until the options say otherwise. The runner writes them.
bool* Window_AllowedOrientations();

// The mouse in room positions: each input device through the views that show the room, the pointer
// through one view, and window points scaled to the display.
// 0 for devices above 9; the raw window position without a room.
int32_t Views_DeviceMouseX(int32_t device);
int32_t Views_DeviceMouseY(int32_t device);
void Views_DeviceWindowToRoom(int32_t device, int32_t* roomX, int32_t* roomY);
// Mouse device 0 through one view; 0 for a view that cannot map it.
int32_t View_MouseX(int32_t view);
int32_t View_MouseY(int32_t view);
int32_t Window_MouseX();
int32_t Window_MouseY();
// Moves the system pointer to where the room point is shown through the view; nothing for an unusable
// view or one of zero size.
void View_WarpMouse(int32_t view, float x, float y);
// The same through the lowest-numbered visible view, if any.
void View_WarpMouseFirstView(float x, float y);
// A window point scaled to the display override size (each side -1: the window's own).
void Window_ScaleToDisplay(int32_t x, int32_t y, int32_t* displayX, int32_t* displayY);
void Window_SetDisplayOverride(int32_t width, int32_t height);
