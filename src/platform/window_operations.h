// Operations on the game window once it exists: position, size, centring, cursor, the pending resize.
#pragma once
#include <cstdint>

#include "gpu/window_size.h"

struct GLTexture;

// A resize waiting for the next graphics reset; -1 when none.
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
