// The OS information map's GL driver strings, with and without a current context.
#include <gtest/gtest.h>

#include <GL/glx.h>

#include <string>

#include "core/string_record.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "platform/platform_hooks.h"

namespace {

// An entry whose string or text pointer is null reads as "", which keeps an empty text apart from
// "<missing>".
std::string MapText(int32_t map, const char* key)
{
    CDS_Map* m = DsMap_Get(map);
    if (!m)
        return "<no map>";
    RValue k;
    k.flags = 0;
    RValue_InitString(&k, key);
    DsMapEntry* entry = m->Find(&k);
    RValue_Release(&k);
    if (!entry || RValue_Kind(&entry->value) != VALUE_STRING)
        return "<missing>";
    return entry->value.str && entry->value.str->text ? entry->value.str->text : "";
}

TEST(OSServices, InfoMapWithoutAContextHoldsEmptyTexts)
{
    // The case holds only with no context current; one left behind by another test would change
    // the strings, so it stops here.
    ASSERT_EQ(glXGetCurrentContext(), nullptr);
    int32_t map = Platform_CreateOSInfoMap();
    EXPECT_EQ(MapText(map, "gl_vendor_string"), "");
    EXPECT_EQ(MapText(map, "gl_renderer_string"), "");
    EXPECT_EQ(MapText(map, "gl_version_string"), "");
    DsMap_Destroy(map);
}

TEST(OSServices, InfoMapReadsTheCurrentContext)
{
    // A context of the test's own on a small window, current while the map is made.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "needs an X server";
    // GLX_RGBA and GLX_DOUBLEBUFFER are flags without a value, and None ends the list.
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    ASSERT_NE(visual, nullptr);
    XSetWindowAttributes wa{};
    // The chosen visual may differ from the root window's, and X then refuses a window that has no
    // colormap made for its own visual.
    wa.colormap = XCreateColormap(display, RootWindow(display, visual->screen), visual->visual, AllocNone);
    Window window = XCreateWindow(display, RootWindow(display, visual->screen), 0, 0, 16, 16, 0, visual->depth,
                                  InputOutput, visual->visual, CWColormap, &wa);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(glXMakeCurrent(display, window, context));
    int32_t map = Platform_CreateOSInfoMap();
    // The texts are copied into strings of the test's own, because the pointers from glGetString
    // are not to be used once the context is gone.
    std::string vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // The context is released first, since GLX puts off destroying one that is still current. The
    // colormap goes after the window that uses it.
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XFreeColormap(display, wa.colormap);
    XFree(visual);
    XCloseDisplay(display);
    EXPECT_FALSE(vendor.empty());
    // Compared after the context and the display are closed, so the map has to hold its own copies
    // of the driver strings.
    EXPECT_EQ(MapText(map, "gl_vendor_string"), vendor);
    EXPECT_EQ(MapText(map, "gl_renderer_string"), renderer);
    EXPECT_EQ(MapText(map, "gl_version_string"), version);
    DsMap_Destroy(map);
}

} // namespace
