// Generic achievement, leaderboard and cloud builtins; on this platform no service answers them.
#include "net/achievement_builtins.h"

#include <cstring>

#include "data/builtin_result.h"
#include "net/achievement_cache.h"
#include "net/cloud_callback.h"

#include "core/builtin_record.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "data/async_post.h"
#include "os/load_save.h"
#include "platform/platform_hooks.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// The result is left as the caller preset it: the platform's hook for these does nothing.
static void F_Hook(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Unlike F_Hook, this overwrites whatever the caller preset, so scripts get a number back.
static void F_HookZero(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, 0);
}

// Reads the flag that gates the posting builtins below, so a script can ask before it posts.
static void F_AchievementAvailable(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, AchievementCache_IsAvailable() ? 1 : 0);
}

// A name and a number, exactly; true when the service is there to take them.
static bool Achievement_Arguments(RValue& result, int argc, RValue* args)
{
    // Zero goes in first, so each early return, and a successful post as well, leaves the script a
    // 0.
    BuiltinResult_Real(result, 0);
    // The count is checked before the kinds, since args[1] may be read only once two arguments are
    // known to be there.
    if (argc != 2) {
        RaiseError("Illegal argument count");
        return false;
    }
    if (RValue_Kind(&args[0]) != VALUE_STRING || RValue_Kind(&args[1]) != VALUE_REAL) {
        RaiseError("Illegal argument type");
        return false;
    }
    // A missing service is no script error: the arguments are still checked, then the false makes
    // the caller skip its platform call silently.
    return AchievementCache_IsAvailable();
}

// The result is 0 whether or not the post went out, so a script can't tell the two apart from it.
static void F_AchievementPost(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (Achievement_Arguments(result, argc, args))
        Platform_PostAchievement(ZyGetString(args, 0), ZyGetFloat(args, 1));
}

// Passes the same gate as a post; only the platform call differs.
static void F_AchievementIncrement(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (Achievement_Arguments(result, argc, args))
        Platform_IncrementAchievement(ZyGetString(args, 0), ZyGetFloat(args, 1));
}

static void F_AchievementPostScore(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // A score travels as a 32-bit integer, where the two achievement calls above pass a float.
    if (Achievement_Arguments(result, argc, args))
        Platform_PostScore(ZyGetString(args, 0), ZyGetInt32(args, 1));
}

// Reads none of its arguments: it writes a log line and answers 0.
static void F_AchievementEvent(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_pLogConsole->Output("Calling F_Ombi_AchievementEvent\n");
    BuiltinResult_Real(result, 0);
}

// The request id the next asynchronous request will take, read before the hook, which here makes none.
static void F_CloudSynchronise(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, g_HttpNextId);
    Platform_CloudSynchronise(Cloud_AsyncCallback);
}

// Presets the result to 0 and raises the error itself, so callers just return on false. It doesn't
// ask whether the achievement service is available, so the cloud saves reach the platform hook
// either way.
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
    if (!Cloud_CheckArguments(result, argc, args))
        return;
    const char* text = ZyGetString(args, 0);
    // Replaces the preset 0 with the id that a request made by the next call would take; reading
    // it after that call could give a later id.
    BuiltinResult_Real(result, g_HttpNextId);
    // The length leaves out the terminating zero, so "abc" is passed as 3 bytes. The callback
    // handed over is what builds the cloud event once a request completes.
    Platform_CloudSave(reinterpret_cast<const uint8_t*>(text), int32_t(strlen(text)), ZyGetString(args, 1),
                       Cloud_AsyncCallback);
}

// Works like the string save, except that the first argument names a file whose contents are sent.
static void F_CloudFileSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Cloud_CheckArguments(result, argc, args))
        return;
    const char* name = ZyGetString(args, 0);
    int64_t size = 0;
    // A file in the save area wins over one of the same name in the bundle, which is read only
    // when the save area has none.
    uint8_t* bytes = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size) : LoadSave_ReadBundleFile(name, &size);
    // An unreadable file is logged and not raised as a script error; the result stays the 0 set by
    // the argument check, as no request id has been stored yet.
    if (!bytes) {
        g_pLogConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    BuiltinResult_Real(result, g_HttpNextId);
    Platform_CloudSave(bytes, int32_t(size), ZyGetString(args, 1), Cloud_AsyncCallback);
    // The buffer still belongs to this function after the hook returns, so a hook that works on
    // later has to copy the bytes during the call.
    MemoryManager::Free(bytes);
}

// Several handlers are listed under two names, which therefore behave alike. For the names without
// a real handler the choice matters: F_Hook leaves the preset result, F_HookZero answers 0, so
// swapping them changes what scripts see.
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
    Code_Function_Add("achievement_increment", F_AchievementIncrement, 2, false);
    Code_Function_Add("achievement_post_score", F_AchievementPostScore, 2, false);
    Code_Function_Add("Ombi_PostScore", F_AchievementPostScore, 2, false);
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
