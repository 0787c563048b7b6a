// Generic achievement, leaderboard and cloud builtins; on this platform no service answers them.
#include "net/achievement_builtins.h"

#include "data/builtin_result.h"
#include "net/achievement_cache.h"

#include "core/argument_getters.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/http_req_context.h"
#include "os/load_save.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// The result is left as the caller preset it: the platform's hook for these does nothing.
static void F_Hook(RValue&, CInstance*, CInstance*, int, RValue*) {}

static void F_HookZero(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, 0);
}

static void F_AchievementAvailable(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, AchievementCache_IsAvailable() ? 1 : 0);
}

// A name and a number, exactly; the service would take them only while it is available.
static void F_AchievementPost(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    BuiltinResult_Real(result, 0);
    if (argc != 2) {
        RaiseError("Illegal argument count");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_STRING || RValue_Kind(&args[1]) != VALUE_REAL) {
        RaiseError("Illegal argument type");
        return;
    }
}

static void F_AchievementEvent(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_pLogConsole->Output("Calling F_Ombi_AchievementEvent\n");
    BuiltinResult_Real(result, 0);
}

// The request id the next asynchronous request will take; nothing here takes it.
static void F_CloudSynchronise(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, g_HttpNextId);
}

static bool Cloud_CheckArguments(RValue& result, int argc, RValue* args)
{
    BuiltinResult_Real(result, 0);
    if (argc != 2) {
        RaiseError("Illegal argument count");
        return false;
    }
    if (RValue_Kind(&args[0]) != VALUE_STRING && RValue_Kind(&args[1]) != VALUE_STRING) {
        RaiseError("Illegal argument type");
        return false;
    }
    return true;
}

static void F_CloudStringSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (Cloud_CheckArguments(result, argc, args))
        BuiltinResult_Real(result, g_HttpNextId);
}

static void F_CloudFileSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Cloud_CheckArguments(result, argc, args))
        return;
    const char* name = ZyGetString(args, 0);
    uint8_t* bytes = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, nullptr) : LoadSave_ReadBundleFile(name, nullptr);
    if (!bytes) {
        g_pLogConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    MemoryManager::Free(bytes);
    BuiltinResult_Real(result, g_HttpNextId);
}

void AchievementBuiltins_Register()
{
    Code_Function_Add("achievement_login", F_Hook, 0, false);
    Code_Function_Add("Ombi_LoginAchievements", F_Hook, 0, false);
    Code_Function_Add("achievement_logout", F_Hook, 0, false);
    Code_Function_Add("Ombi_LogoutAchievements", F_Hook, 0, false);
    Code_Function_Add("achievement_available", F_AchievementAvailable, 0, false);
    Code_Function_Add("Ombi_AchievementsAvailable", F_AchievementAvailable, 0, false);
    Code_Function_Add("achievement_post", F_AchievementPost, 2, false);
    Code_Function_Add("Ombi_PostAchievement", F_AchievementPost, 2, false);
    Code_Function_Add("achievement_increment", F_AchievementPost, 2, false);
    Code_Function_Add("achievement_post_score", F_AchievementPost, 2, false);
    Code_Function_Add("Ombi_PostScore", F_AchievementPost, 2, false);
    Code_Function_Add("achievement_event", F_AchievementEvent, 1, false);
    Code_Function_Add("achievement_reset", F_Hook, 0, false);
    Code_Function_Add("achievement_show_achievements", F_Hook, 0, false);
    Code_Function_Add("achievement_show", F_Hook, 2, false);
    Code_Function_Add("achievement_show_leaderboards", F_Hook, 0, false);
    Code_Function_Add("achievement_load_friends", F_Hook, 0, false);
    Code_Function_Add("achievement_load_leaderboard", F_HookZero, 4, false);
    Code_Function_Add("achievement_get_pic", F_Hook, 1, false);
    Code_Function_Add("achievement_get_info", F_HookZero, 1, false);
    Code_Function_Add("achievement_load_progress", F_HookZero, 0, false);
    Code_Function_Add("achievement_send_challenge", F_HookZero, 5, false);
    Code_Function_Add("achievement_get_challenges", F_Hook, 0, false);
    Code_Function_Add("achievement_show_challenge_notifications", F_Hook, 3, false);
    Code_Function_Add("cloud_file_save", F_CloudFileSave, 2, false);
    Code_Function_Add("cloud_string_save", F_CloudStringSave, 2, false);
    Code_Function_Add("cloud_synchronise", F_CloudSynchronise, 0, false);
}
