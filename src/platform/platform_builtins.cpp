// The window handle, window device and clipboard builtins on X11.
#include "platform/platform_builtins.h"

#include "core/console.h"
#include "core/rvalue.h"
#include "platform/platform_setup.h"
#include "platform/window.h"
#include "script/builtin_table.h"

// Registers the window and clipboard builtins and answers window_handle with the X window id,
// logged and then stored as a pointer value. The device and clipboard builtins have empty bodies,
// so a script gets whatever the result held before the call. The two register functions are
// separate because their rows are added at different points of the start-up.
void F_WindowHandle(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_pLogConsole->Output("Window is %lu\n", g_Window.window);
    // The old value is released before its fields are overwritten, or what it held would be lost.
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

void Platform_RegisterWindowFunctions()
{
    Code_Function_Add("window_handle", F_WindowHandle, 0, true);
    Code_Function_Add("window_device", F_WindowDevice, 0, true);
}

void Platform_RegisterClipboardFunctions()
{
    Code_Function_Add("clipboard_has_text", F_ClipboardHasText, 0, true);
    Code_Function_Add("clipboard_set_text", F_ClipboardSetText, 1, true);
    Code_Function_Add("clipboard_get_text", F_ClipboardGetText, 0, true);
}
