// The graphics back end's builtin variables: the application surface and the fixed display values.

#include "gpu/gpu_setup.h"
#include "gpu/graphics.h"
#include "script/builtin_variable.h"

static bool GV_ApplicationSurface(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, g_ApplicationSurface);
}

// Nothing sets anti-aliasing on this platform.
static bool GV_DisplayAa(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, 0);
}

static bool GV_WebglEnabled(CInstance*, int, RValue* out)
{
    return BuiltinValue_Real(out, 1);
}

void Gpu_ProvideVariables()
{
    BuiltinVariable_Provide("application_surface", GV_ApplicationSurface, nullptr);
    BuiltinVariable_Provide("display_aa", GV_DisplayAa, nullptr);
    BuiltinVariable_Provide("webgl_enabled", GV_WebglEnabled, nullptr);
}
