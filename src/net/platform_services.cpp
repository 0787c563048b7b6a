// Registration of the platform-service builtins of the "Ombi.." group.
#include "net/platform_services.h"

#include "net/achievement_builtins.h"
#include "net/extension_stubs.h"
#include "net/hash_builtins.h"
#include "net/os_info_builtins.h"
#include "net/platform_step.h"
#include "net/script_callbacks.h"
#include "net/url_builtins.h"
#include "net/virtual_key_builtins.h"
#include "object/js_runtime_entries.h"

// least real: after the runtime entries, registers the platform-service builtins (achievements,
// leaderboards, cloud saves, store and account queries) of their own family.
void PlatformServices_RegisterFunctions()
{
    JS_RegisterRuntimeEntries();
    ScriptCallbacks_Init();
    HashBuiltins_Register();
    ExtensionStubs_Register();
    OSInfoBuiltins_Register();
    URLBuiltins_Register();
    AchievementBuiltins_Register();
    VirtualKeyBuiltins_Register();
    PlatformStep_RegisterFunctions();
}
