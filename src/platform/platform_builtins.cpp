// The window handle, window device and clipboard builtins on X11.
#include "platform/platform_builtins.h"

#include "core/console.h"
#include "core/rvalue.h"
#include "platform/window.h"

void F_WindowHandle(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_pLogConsole->Output("Window is %lu\n", g_Window.window);
    RValue_Release(&result);
    result.v64 = 0;
    result.ptr = reinterpret_cast<void*>(g_Window.window);
    result.flags = 0;
    result.kind = VALUE_PTR;
}

void F_WindowDevice(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_ClipboardHasText(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_ClipboardGetText(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_ClipboardSetText(RValue&, CInstance*, CInstance*, int, RValue*) {}
