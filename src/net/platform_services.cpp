// Registration of the platform-service builtins of the "Ombi.." group.
#include "net/net_setup.h"

#include "instance/instance_setup.h"
#include "net/achievement_builtins.h"
#include "net/achievement_cache.h"
#include "net/extension_stubs.h"
#include "net/gui_display_builtins.h"
#include "net/hash_builtins.h"
#include "net/os_info_builtins.h"
#include "net/platform_step.h"
#include "net/platform_stubs.h"
#include "net/script_callbacks.h"
#include "net/url_builtins.h"
#include "net/virtual_key_builtins.h"
#include "object/object_setup.h"

// The script-object runtime's entries first (instance/'s constructor-call and instance entries between
// object/'s), then the family's shared state (the achievement cache with its file, the callback queue's
// lock), then its builtins family by family.
void PlatformServices_RegisterFunctions()
{
    JS_RegisterRuntimeEntries();
    ConstructEntries_RegisterInstanceEntry();
    JS_RegisterLiteralEntries();
    ConstructEntries_RegisterConstructEntry();
    JS_RegisterPropertyEntries();
    AchievementCache_Init();
    ScriptCallbacks_Init();
    IAP_RegisterFunctions();
    Platform_InitAchievements();
    VirtualKeyBuiltins_Register();
    AchievementBuiltins_Register();
    URLBuiltins_Register();
    PlatformStubs_Register();
    OSInfoBuiltins_Register();
    GuiDisplayBuiltins_Register();
    PlatformStep_RegisterFunctions();
    HashBuiltins_Register();
    ExtensionStubs_Register();
    ConsoleStubs_Register();
}
