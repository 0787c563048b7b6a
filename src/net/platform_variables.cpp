// The platform builtin variables: this platform's number and version, the window size; no device or browser.
#include "net/net_setup.h"

#include "os/os_services.h"
#include "platform/platform_hooks.h"
#include "script/builtin_variable.h"

static bool GV_OsType(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, Platform_GetOSType());
}

static bool GV_OsDevice(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, Platform_GetDeviceType());
}

// os_browser: not a browser.
static bool GV_PlatformNone(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, -1);
}

// Asking runs a command, so the answer is taken once and kept.
static bool GV_OsVersion(CInstance*, int, RValue* out)
{
    static const double version = Platform_GetOSVersion();
    return BuiltinValue_Real(out, version);
}

static bool GV_BrowserWidth(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, Platform_GetWindowWidth());
}

static bool GV_BrowserHeight(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, Platform_GetWindowHeight());
}

void PlatformServices_RegisterVariables()
{
    BuiltinVariable_Provide("os_type", GV_OsType, nullptr);
    BuiltinVariable_Provide("os_device", GV_OsDevice, nullptr);
    BuiltinVariable_Provide("os_version", GV_OsVersion, nullptr);
    BuiltinVariable_Provide("os_browser", GV_PlatformNone, nullptr);
    BuiltinVariable_Provide("browser_width", GV_BrowserWidth, nullptr);
    BuiltinVariable_Provide("browser_height", GV_BrowserHeight, nullptr);
}
