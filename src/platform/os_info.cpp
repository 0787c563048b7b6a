// The GL driver strings and the window size, as the OS-information builtins report them.
#include "platform/platform_hooks.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstdio>

#include "data/ds_native.h"
#include "platform/window.h"

// "%.*s" of a GL string cut at 2,047 characters; "" without a context.
static void OSInfo_AddGLString(int32_t map, const char* key, GLenum name, bool current)
{
    const GLubyte* value = current ? glGetString(name) : nullptr;
    char text[2048];
    std::snprintf(text, sizeof text, "%.*s", 2047, value ? reinterpret_cast<const char*>(value) : "");
    DsMap_TryAddString(map, key, text);
}

int32_t Platform_CreateOSInfoMap()
{
    DsMutexGuard lock;
    int32_t map = CreateDsMap(0);
    bool current = glXGetCurrentContext() != nullptr;
    OSInfo_AddGLString(map, "gl_vendor_string", GL_VENDOR, current);
    OSInfo_AddGLString(map, "gl_renderer_string", GL_RENDERER, current);
    OSInfo_AddGLString(map, "gl_version_string", GL_VERSION, current);
    return map;
}

double Platform_GetWindowWidth() { return g_DeviceWidth; }
double Platform_GetWindowHeight() { return g_DeviceHeight; }
