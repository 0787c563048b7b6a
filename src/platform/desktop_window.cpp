// Opening the display and sizing the game window to it before the window itself is made.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "core/console.h"
#include "format/game_file.h"
#include "format/game_header.h"
#include "gpu/graphics.h"
#include "platform/platform_setup.h"
#include "platform/window.h"

void CreateDesktopWindow(int32_t width, int32_t height)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("Cannot open X Display\n", stderr);
        std::exit(1);
    }
    std::printf("display=%p\n", static_cast<void*>(display));
    std::fflush(stdout);
    Window_InitTable();
    g_Window.display = display;
    int32_t displayWidth = DisplayWidth(display, 0);
    int32_t displayHeight = DisplayHeight(display, 0);
    g_pLogConsole->Output("Display Size(Pixels): %d,%d\n", displayWidth, displayHeight);
    g_DpiX = float(displayWidth) / (float(DisplayWidthMM(display, 0)) * 0.03937008f);
    g_DpiY = float(displayHeight) / (float(DisplayHeightMM(display, 0)) * 0.03937008f);
    int32_t w = width < displayWidth ? width : displayWidth;
    int32_t h = height < displayHeight ? height : displayHeight;
    g_RealDeviceWidth = g_ClientWidth = g_WindowWidth = w;
    g_RealDeviceHeight = g_ClientHeight = g_WindowHeight = h;
    // The monitor is not known before the window is mapped, so the header's size is stored unclamped.
    g_DisplayWidth = g_DisplayHeight = 0;
    Graphics_SetBackBufferSize(width, height);
    g_pLogConsole->Output("CreateDesktopWindow %d,%d\n", w, h);
    const char* caption = g_IniDisplayName != nullptr ? g_IniDisplayName : g_GameHeader.displayName;
    Window_Create(caption != nullptr ? caption : "", w, h);
}
