// Steam friends, overlay, user and apps: the overlay pages and its active flag, persona names, the
// user's ids, the application id and the game languages.
#include <cstdint>

#include "core/builtin_record.h"
#include "core/console.h"
#include "data/async_post.h"
#include "data/ds_native.h"
#include "steam/steam_builtin_result.h"
#include "steam/steam_builtins.h"
#include "steam/steam_state.h"

// Lets scripts open Steam overlay pages and read the user's names, ids, application id and
// languages. Each function checks that Steam or the interface it needs is there, asks the
// interface, and writes a fallback such as -1 or an empty text when it is not. The overlay's
// active flag takes another path: a callback registered by Steam_Friends_Init stores it, and
// scripts read the stored value. The table below is indexed by the script's dialog number, so its
// order is part of the script interface: 0 opens "Friends" and 5 "Achievements".
static const char* const kOverlayDialogs[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup",
                                              "Achievements"};

static bool s_overlayActive;
static SteamCallback* s_overlayCallback;

// The overlay belongs to the user, whichever application is running.
static void Friends_OnOverlayActivated(void* data)
{
    auto* record = static_cast<GameOverlayActivated_t*>(data);
    s_overlayActive = record->active != 0;
    g_pLogConsole->Output(s_overlayActive ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
}

// Clears the flag before registering, so a notification that arrives afterwards is not
// overwritten.
void Steam_Friends_Init()
{
    s_overlayActive = false;
    s_overlayCallback = new SteamCallback(STEAM_CB_GAME_OVERLAY_ACTIVATED, Friends_OnOverlayActivated,
                                          sizeof(GameOverlayActivated_t));
    s_overlayCallback->Register();
}

// Nulling the pointer lets a second call pass, since deleting null does nothing.
void Steam_Friends_Shutdown()
{
    delete s_overlayCallback;
    s_overlayCallback = nullptr;
}

// Gives -1 without Steam, 0 without a friends interface or with a number outside the table, and 1
// once the request is handed to Steam.
void F_SteamActivateOverlay(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_IsInitialised()) {
        int32_t dialog = ZyGetInt32(args, 0);
        value = 0;
        constexpr int32_t dialogCount = int32_t(sizeof kOverlayDialogs / sizeof *kOverlayDialogs);
        // With six dialogs, 0 to 5 pass; -1 and 6 are refused before the table is read.
        if (Steam_Friends() != nullptr && dialog >= 0 && dialog < dialogCount) {
            Steam_Friends()->ActivateGameOverlay(kOverlayDialogs[dialog]);
            value = 1;
        }
    }
    SteamResult_Real(result, value);
}

// A result of 1 says that the request was passed on, not that the page opened.
void F_SteamActivateOverlayBrowser(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasFriends()) {
        Steam_Friends()->ActivateGameOverlayToWebPage(ZyGetString(args, 0));
        value = 1;
    }
    SteamResult_Real(result, value);
}

// Here the dialog is given by its Steam name as text, not by its number in kOverlayDialogs.
void F_SteamActivateOverlayUser(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasFriends()) {
        const char* dialog = ZyGetString(args, 0);
        // Scripts hold ids as signed 64-bit values; the cast gives back the same bits as the
        // unsigned id.
        uint64_t steamId = uint64_t(ZyGetInt64(args, 1));
        Steam_Friends()->ActivateGameOverlayToUser(dialog, steamId);
        value = 1;
    }
    SteamResult_Real(result, value);
}

void F_SteamActivateOverlayStore(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasFriends()) {
        Steam_Friends()->ActivateGameOverlayToStore(AppId_t(ZyGetUint32(args, 0)), 0);
        value = 1;
    }
    SteamResult_Real(result, value);
}

// A result of 0 covers both a disabled overlay and a missing utils interface; -1 means that Steam
// is not initialised.
void F_SteamIsOverlayEnabled(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    double value = -1;
    if (Steam_IsInitialised())
        value = Steam_Utils() != nullptr && Steam_Utils()->IsOverlayEnabled() ? 1.0 : 0.0;
    SteamResult_Real(result, value);
}

// The flag needs no interface: the callback sets it.
void F_SteamIsOverlayActivated(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SteamResult_Real(result, Steam_IsInitialised() ? (s_overlayActive ? 1.0 : 0.0) : -1.0);
}

// Gives an empty text without Steam, but "Unknown" when Steam runs without a friends interface.
void F_SteamGetPersonaName(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const char* name = "";
    if (Steam_IsInitialised())
        name = Steam_Friends() != nullptr ? Steam_Friends()->GetPersonaName() : "Unknown";
    SteamResult_String(result, name);
}

// A name Steam must first fetch gives an id and no event; a known one is posted at once, under an id
// of its own taken from the counter, so that the next request is numbered apart.
void F_SteamGetUserPersonaName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    double value = -1;
    if (Steam_HasFriends()) {
        uint64_t steamId = uint64_t(ZyGetInt64(args, 0));
        // Taken before the request, so the script gets an id whether or not the name is already
        // known.
        int32_t id = Steam_NextRequestId();
        // Steam returns false here when it already holds the name, so no later notification is
        // needed; true asks for the name only, without the avatar.
        if (!Steam_Friends()->RequestUserInformation(steamId, true)) {
            const char* name = Steam_Friends()->GetFriendPersonaName(steamId);
            int32_t map = DsMap_Create();
            DsMap_AddReal(map, "id", id);
            DsMap_AddString(map, "event_type", "user_persona_name");
            DsMap_AddString(map, "persona_name", name ? name : "");
            // Kept as int64 because a double is exact only up to 2^53, and Steam ids of users lie
            // above that.
            DsMap_AddInt64(map, "steamid", int64_t(steamId));
            Async_PostEventWithMap(map, ASYNC_EVENT_STEAM);
        }
        value = id;
    }
    SteamResult_Real(result, value);
}

void F_SteamIsUserLoggedOn(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SteamResult_Real(result, Steam_IsInitialised() ? (Steam_User()->BLoggedOn() ? 1.0 : 0.0) : -1.0);
}

// The failure value is an int64 -1, so the result has the same kind in both cases.
void F_SteamGetUserSteamId(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SteamResult_Int64(result, Steam_IsInitialised() ? int64_t(Steam_User()->GetSteamID()) : -1);
}

// The account id is the low 32 bits of the Steam id: 0x0110000100000005 gives 5. A double holds
// any 32-bit value exactly.
void F_SteamGetUserAccountId(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SteamResult_Real(result, Steam_IsInitialised() ? double(uint32_t(Steam_User()->GetSteamID())) : -1.0);
}

void F_SteamGetAppId(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SteamResult_Real(result, Steam_IsInitialised() ? double(Steam_Utils()->GetAppID()) : -1.0);
}

void F_SteamCurrentGameLanguage(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SteamResult_String(result, Steam_HasApps() ? Steam_Apps()->GetCurrentGameLanguage() : "");
}

// Steam gives the languages as one comma-separated text, which is passed on unsplit.
void F_SteamAvailableLanguages(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SteamResult_String(result, Steam_HasApps() ? Steam_Apps()->GetAvailableGameLanguages() : "");
}
