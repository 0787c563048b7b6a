// The swap interval through the first GLX swap-control extension the server lists and the library resolves.
#include <X11/Xlib.h>
#include <GL/glx.h>

#include <cstring>

#include "core/console.h"
#include "gpu/graphics.h"
#include "platform/swap_interval.h"
#include "platform/window.h"

// Turns vertical sync on or off through at most one of three GLX extension functions. A request
// runs from Graphics_SetVSync, which records it, through Window_SetVSync to
// Window_SetSwapInterval, which needs an open window and fetches the extension list.
// SwapInterval_Apply then walks the table and casts the function it finds to the signature
// belonging to that row's index, so the row order and the index tests must change together.
typedef int (*SwapIntervalEXT)(Display*, GLXDrawable, int);
typedef int (*SwapIntervalSGI)(int);
typedef int (*SwapIntervalMESA)(unsigned);

struct SwapControl {
    const char* extension;
    const char* entryPoint;
    const char* found;
};

// In the order they are tried.
static const SwapControl s_swapControls[] = {
    {"GLX_EXT_swap_control", "glXSwapIntervalEXT", "Vsync: GLX_EXT\n"},
    {"GLX_SGI_swap_control", "glXSwapIntervalSGI", "Vsync: GLX_SGI\n"},
    {"GLX_MESA_swap_control", "glXSwapIntervalMESA", "Vsync: GLX_MESA\n"},
};

// The extension as a whole word of the list, so "GLX_EXT_swap_control_tear" is not taken for it.
static bool SwapInterval_Listed(const char* extensions, const char* name)
{
    size_t n = std::strlen(name);
    // In "GLX_EXT_swap_control_tear GLX_EXT_swap_control" the first hit is followed by '_' and
    // skipped; the second ends at the terminator and counts.
    for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == extensions || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

int32_t SwapInterval_Apply(const char* extensions, SwapIntervalResolver resolve, Display* display,
    unsigned long window, bool sync)
{
    for (int32_t i = 0; i < int32_t(sizeof s_swapControls / sizeof s_swapControls[0]); i++) {
        const SwapControl& control = s_swapControls[i];
        g_pLogConsole->Output("Checking for %s\n", control.extension);
        // The list is asked first because glXGetProcAddressARB can return a pointer even for a
        // function the server does not support.
        void* function = SwapInterval_Listed(extensions ? extensions : "", control.extension)
                             ? resolve(control.entryPoint) : nullptr;
        if (function == nullptr)
            continue;
        g_pLogConsole->Output("%s", control.found);
        // Only the EXT function names a drawable; the SGI and MESA ones act on the current
        // context, which must be set beforehand.
        if (i == 0)
            reinterpret_cast<SwapIntervalEXT>(function)(display, window, sync ? 1 : 0);
        else if (i == 1 && sync) // this extension refuses an interval of 0
            reinterpret_cast<SwapIntervalSGI>(function)(1);
        else if (i == 2)
            reinterpret_cast<SwapIntervalMESA>(function)(sync ? 1u : 0u);
        // The first row found ends the search, even where SGI with sync off called nothing.
        return i;
    }
    g_pLogConsole->Output("Sync to vblank: Unable to switch on\n");
    return -1;
}

static void* SwapInterval_Resolve(const char* name)
{
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

void Window_SetSwapInterval(bool sync)
{
    // Without a window the request ends here; g_Graphics.vsync still holds the wish.
    if (g_Window.display == nullptr || g_Window.window == 0)
        return;
    g_pLogConsole->Output("sync = %d\n", sync ? 1 : 0);
    const char* extensions = glXQueryExtensionsString(g_Window.display, 0);
    g_pLogConsole->Output("**** GLX Extensions ***\n%s\n", extensions ? extensions : "");
    SwapInterval_Apply(extensions, SwapInterval_Resolve, g_Window.display, g_Window.window, sync);
}

void Window_SetVSync(bool on)
{
    Window_SetSwapInterval(on);
}

void Graphics_SetVSync(bool on)
{
    g_Graphics.vsync = on;
    Window_SetVSync(on);
}
