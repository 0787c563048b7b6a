// The splash settings and the show family: stored values, and hooks that succeed without showing.
#include "platform/splash_builtins.h"

#include "core/builtin_record.h"
#include "core/memory_manager.h"
#include "core/text.h"
#include "platform/input_state.h"
#include "platform/platform_hooks.h"
#include "script/runtime_error.h"

// Stores what scripts set for the splash in g_Splash and passes the show calls on to platform
// hooks. Each show function reads its file name and options, calls its hook, and leaves the result
// to SplashBuiltin_Shown, which turns a failure into a runtime error. The F_Show forms also write
// fullScreen and main, so one such call changes what later F_SplashShow calls use. The caption is
// the one setting that owns memory, so whoever replaces it frees the old text.
static const SplashSettings SPLASH_INITIAL = {
    nullptr, false, 640, 480, true, true, true, 0, true, -1.0, true, true, true, true};

SplashSettings g_Splash = SPLASH_INITIAL;

void SplashBuiltin_ResetSettings()
{
    // Must come before the assignment, which overwrites the pointer with null and would lose the
    // text.
    MemoryManager::Free(g_Splash.caption);
    g_Splash = SPLASH_INITIAL;
}

#define SPLASH_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

// The setters of one bool each.
#define SPLASH_BOOL_SETTER(name, field)  \
    SPLASH_BUILTIN(name)                 \
    {                                    \
        (void)result;                    \
        (void)argc;                      \
        g_Splash.field = ZyGetBool(args, 0); \
    }

// Each line expands to a whole function that stores argument 0 as a bool. A new one also needs a
// field, a value at the same position in SPLASH_INITIAL and a declaration in the header.
SPLASH_BOOL_SETTER(F_SplashSetFullscreen, fullScreen)
SPLASH_BOOL_SETTER(F_SplashSetBorder, border)
SPLASH_BOOL_SETTER(F_SplashSetAdapt, adapt)
SPLASH_BOOL_SETTER(F_SplashSetTop, top)
SPLASH_BOOL_SETTER(F_SplashSetMain, main)
SPLASH_BOOL_SETTER(F_SplashSetCursor, cursor)
SPLASH_BOOL_SETTER(F_SplashSetInterrupt, interrupt)
SPLASH_BOOL_SETTER(F_SplashSetStopKey, stopKey)
SPLASH_BOOL_SETTER(F_SplashSetStopMouse, stopMouse)

SPLASH_BUILTIN(F_SplashSetCaption)
{
    (void)result;
    // The new text is made before the old one is freed, so the field changes only once the
    // conversion is done. A call without arguments stores a copy of the empty text.
    char* caption = argc > 0 ? RValue_ToNewText(&args[0]) : ZyStrDup("");
    MemoryManager::Free(g_Splash.caption);
    g_Splash.caption = caption;
}

SPLASH_BUILTIN(F_SplashSetSize)
{
    (void)result;
    (void)argc;
    g_Splash.width = ZyGetInt32(args, 0);
    g_Splash.height = ZyGetInt32(args, 1);
}

SPLASH_BUILTIN(F_SplashSetColor)
{
    (void)result;
    (void)argc;
    g_Splash.colour = ZyGetInt32(args, 0);
}

SPLASH_BUILTIN(F_SplashSetScale)
{
    (void)result;
    (void)argc;
    g_Splash.scale = ZyGetReal(args, 0);
}

// The show family's end: the hook's failure as a runtime error, then the input cleared.
static void SplashBuiltin_Shown(bool shown, const char* failure)
{
    // The text is an argument of "%s", so a percent sign in it is not read as a format.
    if (!shown)
        RaiseError("%s", failure);
    IO_Clear();
}

static const char* SplashBuiltin_File(RValue* args)
{
    return ZyGetString(args, 0);
}

SPLASH_BUILTIN(F_SplashShowVideo)
{
    (void)result;
    (void)argc;
    const char* file = SplashBuiltin_File(args);
    // Uses the fullScreen stored last, whether by its setter or by an F_Show call.
    SplashBuiltin_Shown(Platform_ShowVideo(file, g_Splash.fullScreen, ZyGetBool(args, 1)),
        "Video file not found (or name too long).");
}

SPLASH_BUILTIN(F_SplashShowImage)
{
    (void)result;
    (void)argc;
    const char* file = SplashBuiltin_File(args);
    SplashBuiltin_Shown(Platform_ShowImage(file, g_Splash.fullScreen, ZyGetInt32(args, 1)), "Image file not found.");
}

SPLASH_BUILTIN(F_SplashShowText)
{
    (void)result;
    (void)argc;
    const char* file = SplashBuiltin_File(args);
    SplashBuiltin_Shown(Platform_ShowText(file, g_Splash.fullScreen, ZyGetInt32(args, 1)), "Text file not found.");
}

// show_image, show_video and show_text: full screen or in the main window, then as the splash forms.
SPLASH_BUILTIN(F_ShowImage)
{
    (void)result;
    (void)argc;
    const char* file = SplashBuiltin_File(args);
    // Stored before the hook runs and not put back afterwards, even when it fails.
    // show_image(file, true, n) leaves fullScreen true and main false.
    g_Splash.fullScreen = ZyGetBool(args, 1);
    g_Splash.main = !g_Splash.fullScreen;
    SplashBuiltin_Shown(Platform_ShowImage(file, g_Splash.fullScreen, ZyGetInt32(args, 2)), "Image file not found.");
}

SPLASH_BUILTIN(F_ShowVideo)
{
    (void)result;
    (void)argc;
    const char* file = SplashBuiltin_File(args);
    g_Splash.fullScreen = ZyGetBool(args, 1);
    g_Splash.main = !g_Splash.fullScreen;
    SplashBuiltin_Shown(Platform_ShowVideo(file, g_Splash.fullScreen, ZyGetBool(args, 2)),
        "Video file not found (or name too long).");
}

SPLASH_BUILTIN(F_ShowText)
{
    (void)result;
    (void)argc;
    const char* file = SplashBuiltin_File(args);
    g_Splash.fullScreen = ZyGetBool(args, 1);
    g_Splash.main = !g_Splash.fullScreen;
    // Only the text form takes a colour, which moves its last integer to argument 3.
    g_Splash.colour = ZyGetInt32(args, 2);
    SplashBuiltin_Shown(Platform_ShowText(file, g_Splash.fullScreen, ZyGetInt32(args, 3)), "Text file not found.");
}
