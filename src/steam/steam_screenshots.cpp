// Steam screenshots: the requested flag set by Steam's screenshot key, and files handed to its library.
#include "core/builtin_record.h"
#include "core/console.h"
#include "steam/steam_builtin_result.h"
#include "steam/steam_builtins.h"
#include "steam/steam_state.h"
#include "os/load_save.h"

static bool s_screenshotRequested;
static SteamCallback* s_screenshotCallback;

static void Screenshots_OnRequested(void*) { s_screenshotRequested = true; }

void Steam_Screenshots_Init()
{
    s_screenshotCallback = new SteamCallback(STEAM_CB_SCREENSHOT_REQUESTED, Screenshots_OnRequested,
                                             sizeof(ScreenshotRequested_t));
    s_screenshotCallback->Register();
    s_screenshotRequested = false;
    if (Steam_Screenshots() != nullptr)
        Steam_Screenshots()->HookScreenshots(true);
}

void Steam_Screenshots_Shutdown()
{
    delete s_screenshotCallback;
    s_screenshotCallback = nullptr;
}

// Without the screenshots interface both builtins answer as when Steam is not running.
void F_SteamIsScreenshotRequested(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    double value = -1;
    if (Steam_IsInitialised() && Steam_Screenshots() != nullptr) {
        value = s_screenshotRequested ? 1.0 : 0.0;
        s_screenshotRequested = false;
    }
    SteamResult_Real(result, value);
}

// The save-area file wins over the bundle file of the same name.
void F_SteamSendScreenshot(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised() && Steam_Screenshots() != nullptr) {
        const char* name = ZyGetString(args, 0);
        int32_t width = ZyGetInt32(args, 1);
        int32_t height = ZyGetInt32(args, 2);
        char path[LOADSAVE_PATH_SIZE];
        bool found = false;
        if (LoadSave_SaveFileExists(name))
            found = LoadSave_ResolveSavePath(path, sizeof path, name) == 0;
        else if (LoadSave_BundleFileExists(name))
            found = LoadSave_ResolveBundlePath(path, sizeof path, name) == 0;
        if (!found)
            g_pLogConsole->Output("steam_send_screenshot: failed to find file %s\n", name);
        else
            value = double(Steam_Screenshots()->AddScreenshotToLibrary(path, nullptr, width, height));
    }
    SteamResult_Real(result, value);
}
