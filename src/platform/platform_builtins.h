// The builtins whose work is the platform's: the window handle and device, and the clipboard.
#pragma once

struct RValue;
class CInstance;

#define PLATFORM_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// The X window id of the game window as a pointer value.
PLATFORM_BUILTIN(F_WindowHandle);
// There is no device object or clipboard to reach here: these leave the result as it was.
PLATFORM_BUILTIN(F_WindowDevice);
PLATFORM_BUILTIN(F_ClipboardHasText);
PLATFORM_BUILTIN(F_ClipboardGetText);
PLATFORM_BUILTIN(F_ClipboardSetText);

#undef PLATFORM_BUILTIN
