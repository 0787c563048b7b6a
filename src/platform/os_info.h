// What the platform reports of its window and GL driver to the OS-information builtins.
#pragma once
#include <cstdint>

// A new ds_map holding "gl_vendor_string", "gl_renderer_string" and "gl_version_string" from the current
// GL context (empty texts without one); its index.
int32_t Platform_CreateOSInfoMap();
// The window's size in pixels.
double Platform_GetWindowWidth();
double Platform_GetWindowHeight();
