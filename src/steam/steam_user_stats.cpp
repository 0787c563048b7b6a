// Steam statistics and achievements: the received and dirty flags, their callbacks, the once-a-step
// store and the builtins.
#include <cstdint>

#include "core/builtin_record.h"
#include "core/console.h"
#include "steam/steam_builtin_result.h"
#include "steam/steam_state.h"
#include "steam/steam_builtins.h"

// Lets scripts read and change Steam statistics and achievements, and gathers their changes into
// few stores. Steam_UserStats_Init registers the callbacks and requests the current values; until
// UserStats_OnReceived sets s_statsReceived, the getters and setters answer 0 without touching the
// interface. An accepted change sets s_statsDirty, and the next Steam_UserStats_Process sends all
// pending changes with one StoreStats call. Both flags are plain statics shared by the callbacks,
// the step function and the builtins.
static bool s_statsReceived;
// Set only while s_statsReceived holds, and cleared by a successful StoreStats call or by Init.
static bool s_statsDirty;

// Keeps the three callback objects in one block that lives from Init to Shutdown, so they are
// created and destroyed together.
struct UserStatCallbacks : SteamAllocated {
    UserStatCallbacks();
    SteamCallback stored;
    SteamCallback achievementStored;
    SteamCallback received;
};
static UserStatCallbacks* s_statCallbacks;

// Records for another game are not ours.
static bool Steam_IsOurGame(uint64_t gameId) { return gameId == uint64_t(Steam_Utils()->GetAppID()); }

static void UserStats_OnReceived(void* data)
{
    auto* record = static_cast<UserStatsReceived_t*>(data);
    if (!Steam_IsOurGame(record->gameId))
        return;
    // Only result 1 opens the builtins. A failure is logged and leaves the flag as it was, so
    // values received earlier stay usable.
    if (record->result == 1) {
        g_pLogConsole->Output("Received stats and achievements from Steam\n");
        s_statsReceived = true;
    } else {
        g_pLogConsole->Output("RequestStats - failed: %d\n", record->result);
    }
}

static void UserStats_OnStored(void* data)
{
    auto* record = static_cast<UserStatsStored_t*>(data);
    if (!Steam_IsOurGame(record->gameId))
        return;
    // Only logs: the dirty flag is settled by the return value of StoreStats in
    // Steam_UserStats_Process, not by this record.
    if (record->result == 1)
        g_pLogConsole->Output("StoreStats - success\n");
    else if (record->result == 8)
        g_pLogConsole->Output("StoreStats - some failed to validate\n");
    else
        g_pLogConsole->Output("Error storing stats\n");
}

static void UserStats_OnAchievementStored(void* data)
{
    auto* record = static_cast<UserAchievementStored_t*>(data);
    if (!Steam_IsOurGame(record->gameId))
        return;
    g_pLogConsole->Output("achievement store SUCCESS\n");
}

// Binds each callback id to its handler and record size. Nothing is registered yet; Init does that
// once the object exists. The size must belong to the record type the handler casts to.
UserStatCallbacks::UserStatCallbacks()
    : stored(STEAM_CB_USER_STATS_STORED, UserStats_OnStored, sizeof(UserStatsStored_t)),
      achievementStored(STEAM_CB_USER_ACHIEVEMENT_STORED, UserStats_OnAchievementStored, sizeof(UserAchievementStored_t)),
      received(STEAM_CB_USER_STATS_RECEIVED, UserStats_OnReceived, sizeof(UserStatsReceived_t))
{
}

void Steam_UserStats_Init()
{
    s_statCallbacks = new UserStatCallbacks();
    s_statCallbacks->stored.Register();
    s_statCallbacks->achievementStored.Register();
    // Registered before the request below, so the handler is in place when the answer comes.
    s_statCallbacks->received.Register();
    Steam_Leaderboards_Init();
    // Reset before the request, so a new start does not trust values from an earlier session and
    // the answer cannot be wiped afterwards.
    s_statsReceived = false;
    s_statsDirty = false;
    Steam_UserStats()->RequestCurrentStats();
}

void Steam_UserStats_Process()
{
    if (!s_statsDirty || !s_statsReceived)
        return;
    g_pLogConsole->Output("StoreStats called\n");
    // A false return keeps the flag set, so the store is tried again on the next call. Ten changes
    // in one step still cost a single StoreStats.
    s_statsDirty = !Steam_UserStats()->StoreStats();
}

void Steam_UserStats_Shutdown()
{
    // Destroys the callback objects; the two flags keep their values until the next Init clears
    // them.
    delete s_statCallbacks;
    s_statCallbacks = nullptr;
    Steam_Leaderboards_Shutdown();
}

// A change the interface accepted makes the statistics dirty.
static double UserStats_Change(bool accepted)
{
    // A refusal leaves the flag alone, since an earlier accepted change may still be waiting for
    // its store.
    if (accepted)
        s_statsDirty = true;
    return accepted ? 1.0 : 0.0;
}

void F_SteamSetAchievement(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        const char* name = ZyGetString(args, 0);
        // Gives -1 without Steam, 0 when the values have not arrived or the call is refused, and 1
        // when accepted. The other setters answer the same way.
        value = s_statsReceived ? UserStats_Change(Steam_UserStats()->SetAchievement(name)) : 0.0;
    }
    SteamResult_Real(result, value);
}

void F_SteamGetAchievement(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        const char* name = ZyGetString(args, 0);
        bool achieved = false;
        // The conditions run left to right, so achieved is looked at only after a successful read.
        // A 0 can therefore mean not received, not readable or not yet earned.
        value = s_statsReceived && Steam_UserStats()->GetAchievement(name, &achieved) && achieved ? 1.0 : 0.0;
    }
    SteamResult_Real(result, value);
}

void F_SteamClearAchievement(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        const char* name = ZyGetString(args, 0);
        value = s_statsReceived ? UserStats_Change(Steam_UserStats()->ClearAchievement(name)) : 0.0;
    }
    SteamResult_Real(result, value);
}

void F_SteamSetStatInt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        const char* name = ZyGetString(args, 0);
        int32_t stat = ZyGetInt32(args, 1);
        // The int32_t argument selects the integer overload of SetStat; a change of the variable's
        // type would select another one.
        value = s_statsReceived ? UserStats_Change(Steam_UserStats()->SetStat(name, stat)) : 0.0;
    }
    SteamResult_Real(result, value);
}

void F_SteamSetStatFloat(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        const char* name = ZyGetString(args, 0);
        // Narrowed to float, which selects the float overload of SetStat and limits the precision
        // that is stored.
        float stat = float(ZyGetReal(args, 1));
        value = s_statsReceived ? UserStats_Change(Steam_UserStats()->SetStat(name, stat)) : 0.0;
    }
    SteamResult_Real(result, value);
}

void F_SteamSetStatAvgRate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        const char* name = ZyGetString(args, 0);
        float count = float(ZyGetReal(args, 1));
        double duration = ZyGetReal(args, 2);
        // Passes the amount and the time it took, and leaves the averaging to Steam.
        value = s_statsReceived ? UserStats_Change(Steam_UserStats()->UpdateAvgRateStat(name, count, duration)) : 0.0;
    }
    SteamResult_Real(result, value);
}

void F_SteamGetStatInt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        const char* name = ZyGetString(args, 0);
        int32_t stat = 0;
        // A statistic that is really 0 looks the same as a failed read; F_SteamStatsReady rules
        // out the case of values not yet received.
        value = s_statsReceived && Steam_UserStats()->GetStat(name, &stat) ? double(stat) : 0.0;
    }
    SteamResult_Real(result, value);
}

// The average-rate statistic reads as the float form does.
void F_SteamGetStatFloat(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        const char* name = ZyGetString(args, 0);
        float stat = 0;
        // Widening shows the float's rounding: a stored 0.1 reads as about 0.100000001.
        value = s_statsReceived && Steam_UserStats()->GetStat(name, &stat) ? double(stat) : 0.0;
    }
    SteamResult_Real(result, value);
}

static double UserStats_Reset(bool achievementsToo)
{
    if (!s_statsReceived || Steam_UserStats() == nullptr)
        return 0.0;
    Steam_UserStats()->ResetAllStats(achievementsToo);
    // Marked dirty like any other change, so the next Steam_UserStats_Process stores the reset.
    s_statsDirty = true;
    return 1.0;
}

void F_SteamResetAllStats(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SteamResult_Real(result, Steam_IsInitialised() ? UserStats_Reset(false) : -1.0);
}

void F_SteamResetAllStatsAchievements(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SteamResult_Real(result, Steam_IsInitialised() ? UserStats_Reset(true) : -1.0);
}

void F_SteamStatsReady(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Scripts can poll this: once it gives 1, the getters and setters reach the interface.
    SteamResult_Real(result, Steam_IsInitialised() ? (s_statsReceived ? 1.0 : 0.0) : -1.0);
}

void F_SteamInitialised(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Never -1, because the absence of Steam is itself the answer here.
    SteamResult_Real(result, Steam_IsInitialised() ? 1.0 : 0.0);
}
