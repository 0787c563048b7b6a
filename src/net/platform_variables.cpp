// The platform builtin variables: this platform's number; no device, version or browser.
#include "net/platform_variables.h"

#include "platform/os_type.h"
#include "script/builtin_variable.h"
#include "script/builtin_variable_value.h"

static bool GV_OsType(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, Platform_GetOSType());
}

// os_device, os_version, os_browser, browser_width and browser_height: none on this platform.
static bool GV_PlatformNone(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, -1);
}

void Net_ProvideVariables()
{
    Variable_BuiltIn_Provide("os_type", GV_OsType, nullptr);
    for (const char* name : {"os_device", "os_version", "os_browser", "browser_width", "browser_height"})
        Variable_BuiltIn_Provide(name, GV_PlatformNone, nullptr);
}
