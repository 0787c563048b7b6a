// Loading the Steam client library, binding its interfaces, start-up, the per-step pump and shutdown.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "data/async_post.h"
#include "steam/steam.h"
#include "steam/steam_state.h"
#include "os/timing.h"

// Runs the Steam client library from loading to unloading. Steam_Configure must come before
// Steam_Init, which finds the entry points, starts the API, binds the interfaces and sets up the
// feature layers; only then is g_bSteamInitialised raised, and Steam_Process does nothing until it
// is. A failed start is undone and blocks further tries until Steam_ForgetFailedStart. The
// callback classes register handlers with the loaded library, and SteamPending lists unfinished
// requests, so shutdown takes the layers down before the library they call.
SteamLibrary g_SteamLib;
SteamInterfaces* g_pSteamInterfaces;
bool g_bSteamInitialised;

static int32_t s_appId;
static const char* s_executablePath;
static SteamWarningHook s_warningHook;
// Set once Steam_Init sees an app id other than 0, and kept after that, so a later start goes
// ahead even if the id has become 0.
static bool s_steamWanted;
static bool s_startFailed;
// The reason Steam_FailureEnd prints; null there gives the "no msg" line.
static const char* s_errorText;
static const char* s_libraryName;

static const char kLibraryName[] = "libsteam_api.so";

// Indexed by slot, not by the order of asking, so an entry must move together with its
// SteamInterfaceSlot value. A version string in the wrong place would bind another interface's
// pointer to that slot.
static const char* const kInterfaceVersions[STEAM_IF_COUNT] = {
    "SteamUser018", "SteamFriends015", "SteamUtils007", "SteamMatchMaking009", "STEAMUSERSTATS_INTERFACE_VERSION011",
    "STEAMAPPS_INTERFACE_VERSION007", "SteamMatchMakingServers002", "SteamNetworking005",
    "STEAMREMOTESTORAGE_INTERFACE_VERSION013", "STEAMSCREENSHOTS_INTERFACE_VERSION002", "STEAMHTTP_INTERFACE_VERSION002",
    "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001", "SteamController003", "STEAMUGC_INTERFACE_VERSION007",
    "STEAMAPPLIST_INTERFACE_VERSION001", "STEAMMUSIC_INTERFACE_VERSION001", "STEAMMUSICREMOTE_INTERFACE_VERSION001",
    "STEAMHTMLSURFACE_INTERFACE_VERSION_003", "STEAMINVENTORY_INTERFACE_V001", "STEAMVIDEO_INTERFACE_V001",
};

// The order in which the client is asked: the slots follow the record, the questions the library's list.
static const SteamInterfaceSlot kAskOrder[STEAM_IF_COUNT] = {
    STEAM_IF_USER, STEAM_IF_FRIENDS, STEAM_IF_UTILS, STEAM_IF_MATCHMAKING, STEAM_IF_MATCHMAKING_SERVERS,
    STEAM_IF_USER_STATS, STEAM_IF_APPS, STEAM_IF_NETWORKING, STEAM_IF_REMOTE_STORAGE, STEAM_IF_SCREENSHOTS,
    STEAM_IF_HTTP, STEAM_IF_UNIFIED_MESSAGES, STEAM_IF_CONTROLLER, STEAM_IF_UGC, STEAM_IF_APP_LIST, STEAM_IF_MUSIC,
    STEAM_IF_MUSIC_REMOTE, STEAM_IF_HTML_SURFACE, STEAM_IF_INVENTORY, STEAM_IF_VIDEO,
};

// Only the pointer to the path is stored, so the string must stay alive until Steam_Init has used
// it.
void Steam_Configure(int32_t appId, const char* executablePath, SteamWarningHook warningHook)
{
    s_appId = appId;
    s_executablePath = executablePath;
    s_warningHook = warningHook;
}

// Null brings back the default name. The string is kept by pointer and read at the next load.
void Steam_SetLibraryName(const char* name) { s_libraryName = name; }

// Clears both flags: the first lets Steam_Init run again, the second makes it depend on the
// configured app id once more.
void Steam_ForgetFailedStart()
{
    s_startFailed = false;
    s_steamWanted = false;
}

bool Steam_IsInitialised() { return g_bSteamInitialised; }

int32_t Steam_NextRequestId()
{
    // The counter is shared global state, so reading and advancing it must happen under one lock
    // for two callers to get different ids. At 7 the caller gets 7 and 8 is left for the next.
    HttpMutexGuard lock;
    return g_HttpNextId++;
}

// Every entry point is needed but SteamAPI_Init: calling one that was not found would crash later.
static bool Steam_LookUp(const char* name, void** slot, bool required)
{
    // Throws away any older error, so that the dlerror after dlsym speaks only of this lookup.
    dlerror();
    *slot = dlsym(g_SteamLib.handle, name);
    const char* error = dlerror();
    if (error == nullptr && *slot != nullptr)
        return true;
    *slot = nullptr;
    g_pLogConsole->Output("ERROR: Failed to find function %s :error %s\n", name, error ? error : "null symbol");
    // A missing optional entry still counts as success, but its slot is null and must be tested
    // before a call.
    return !required;
}

bool LoadSteamLib()
{
    // Starts from an empty table, so no pointer from an earlier load survives a failed one.
    g_SteamLib = SteamLibrary{};
    g_SteamLib.handle = dlopen(s_libraryName ? s_libraryName : kLibraryName, RTLD_LAZY);
    if (g_SteamLib.handle == nullptr) {
        const char* error = dlerror();
        g_pLogConsole->Output("Error: Failed to load libsteam_api.so: %s\n", error ? error : "");
        s_errorText = "Error loading libsteam_api.so";
        return false;
    }
    struct EntryPoint {
        const char* name;
        void** slot;
        bool required;
    };
    const EntryPoint entries[] = {
        {"SteamAPI_InitSafe", reinterpret_cast<void**>(&g_SteamLib.initSafe), true},
        {"SteamAPI_Init", reinterpret_cast<void**>(&g_SteamLib.init), false},
        {"SteamClient", reinterpret_cast<void**>(&g_SteamLib.client), true},
        {"SteamAPI_RunCallbacks", reinterpret_cast<void**>(&g_SteamLib.runCallbacks), true},
        {"SteamAPI_Shutdown", reinterpret_cast<void**>(&g_SteamLib.shutdown), true},
        {"SteamAPI_GetHSteamUser", reinterpret_cast<void**>(&g_SteamLib.getUser), true},
        {"SteamAPI_GetHSteamPipe", reinterpret_cast<void**>(&g_SteamLib.getPipe), true},
        {"SteamAPI_RegisterCallback", reinterpret_cast<void**>(&g_SteamLib.registerCallback), true},
        {"SteamAPI_UnregisterCallback", reinterpret_cast<void**>(&g_SteamLib.unregisterCallback), true},
        {"SteamAPI_RegisterCallResult", reinterpret_cast<void**>(&g_SteamLib.registerCallResult), true},
        {"SteamAPI_UnregisterCallResult", reinterpret_cast<void**>(&g_SteamLib.unregisterCallResult), true},
    };
    bool complete = true;
    // The lookup stands left of &&, so it runs even after a failure and every missing name is
    // logged in one go. On failure the handle stays open; Steam_FailureEnd closes it.
    for (const EntryPoint& entry : entries)
        complete = Steam_LookUp(entry.name, entry.slot, entry.required) && complete;
    if (!complete)
        s_errorText = "Error loading libsteam_api.so: an entry point is missing";
    return complete;
}

// Asks in the library's order; the first null answer ends the binding, the later slots staying null.
bool Steam_BindInterfaces(SteamInterfaces* interfaces)
{
    // User and pipe handles exist only once the API has been started, so this must follow a
    // successful initSafe.
    HSteamUser user = g_SteamLib.getUser();
    HSteamPipe pipe = g_SteamLib.getPipe();
    ISteamClient* client = g_SteamLib.client();
    if (client == nullptr)
        return false;
    for (SteamInterfaceSlot slot : kAskOrder) {
        // The utilities interface belongs to the pipe and not to a user, hence its own request
        // without the user handle.
        void* found = slot == STEAM_IF_UTILS ? client->GetUtilsInterface(pipe, kInterfaceVersions[slot])
                                             : client->GetInterface(user, pipe, kInterfaceVersions[slot]);
        interfaces->slots[slot] = found;
        if (found == nullptr)
            return false;
    }
    return true;
}

// The flag tells whether initSafe succeeded; only then is there a running API to shut down.
static void Steam_FailureEnd(bool libraryStarted)
{
    s_startFailed = true;
    if (s_errorText != nullptr)
        g_pLogConsole->Output("SteamInit failed: %s\n", s_errorText);
    else
        g_pLogConsole->Output("SteamInit failed with no msg\n");
    // Must come before dlclose, since the function called lives in the library being closed.
    if (libraryStarted)
        g_SteamLib.shutdown();
    if (g_SteamLib.handle != nullptr)
        dlclose(g_SteamLib.handle);
    // Nulls the entry points, which the unregister paths test before calling.
    g_SteamLib = SteamLibrary{};
    // Whatever was bound pointed into the library just closed.
    if (g_pSteamInterfaces != nullptr)
        memset(g_pSteamInterfaces, 0, sizeof(SteamInterfaces));
}

// Writes the id beside the executable; a path that does not fit is not written at all.
static void Steam_WriteAppIdFile(const char* path, bool fits)
{
    FILE* file = fits ? fopen(path, "wb") : nullptr;
    if (file == nullptr) {
        g_pLogConsole->Output("Failed to open %s\n", path);
        return;
    }
    fprintf(file, "%d", s_appId);
    fclose(file);
}

void Steam_Init()
{
    // A failed start is stopped here as well, with the same message, so repeated calls do not load
    // the library again.
    if (g_bSteamInitialised || s_startFailed) {
        g_pLogConsole->Output("Steam already initialised\n");
        return;
    }
    if (s_appId != 0) {
        const char* exe = s_executablePath ? s_executablePath : "";
        const char* slash = strrchr(exe, '/');
        // For "/games/demo/run" the last slash is at index 11, so the first 11 characters are kept
        // and the path becomes "/games/demo/steam_appid.txt".
        int directoryLength = slash ? int(slash - exe) : 0;
        char path[1024];
        int needed = snprintf(path, sizeof path, "%.*s/steam_appid.txt", directoryLength, exe);
        g_pLogConsole->Output("steamfile:%s\n", path);
        s_steamWanted = true;
        // A negative id starts Steam without writing the id file and is logged without its sign:
        // -1000 shows as 1000. The smallest 32-bit value has no positive counterpart, so it is
        // printed as it is.
        if (s_appId < 0)
            g_pLogConsole->Output("Steam being initialised with appId %d\n", -int64_t(s_appId) > INT32_MAX ? s_appId : -s_appId);
        else
            Steam_WriteAppIdFile(path, needed >= 0 && size_t(needed) < sizeof path);
    }
    if (!s_steamWanted)
        return;
    s_errorText = nullptr;
    g_pLogConsole->Output("Steam_Init\n");
    if (!LoadSteamLib()) {
        g_pLogConsole->Output("Failed LoadSteamLib() call: %s\n", s_errorText);
        Steam_FailureEnd(false);
        return;
    }
    g_pLogConsole->Output("Steam - SteamAPI_InitSafe\n");
    // The API is not running after this failure, so the clean-up closes the library without
    // calling its shutdown.
    if (!g_SteamLib.initSafe()) {
        g_pLogConsole->Output("SteamAPI_InitSafe() failed\n");
        s_errorText = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        g_pLogConsole->Output("Steam_Init\n");
        Steam_FailureEnd(false);
        return;
    }
    // Allocated on the first start only; shutdown clears the block but keeps it for the next one.
    if (g_pSteamInterfaces == nullptr)
        g_pSteamInterfaces = static_cast<SteamInterfaces*>(MemoryManager::Alloc(sizeof(SteamInterfaces), __FILE__, __LINE__, true));
    // The result is not used because a partial binding can do. If the seventh question, for the
    // apps interface, gets null, user, utilities and statistics are already bound and the start
    // goes on; a null at the second, friends, leaves the last two empty and the start fails below.
    Steam_BindInterfaces(g_pSteamInterfaces);
    // The layers below call these three unguarded; the others are optional.
    if (Steam_User() == nullptr || Steam_Utils() == nullptr || Steam_UserStats() == nullptr) {
        s_errorText = "Steam did not provide the user, utilities or user statistics interface";
        Steam_FailureEnd(true);
        return;
    }
    g_pLogConsole->Output("Steam - SteamClient()->SetWarningMessageHook()\n");
    if (s_warningHook != nullptr)
        g_SteamLib.client()->SetWarningMessageHook(s_warningHook);
    g_pLogConsole->Output("Steam - Steam_UserStats_Init()\n");
    // The layers start after binding, as they may use the interfaces, and before the flag is
    // raised: Steam_IsInitialised still answers false inside them.
    Steam_UserStats_Init();
    g_pLogConsole->Output("Steam - Steam_RemoteStorage_Init()\n");
    Steam_RemoteStorage_Init();
    g_pLogConsole->Output("Steam - Steam_Screenshots_Init()\n");
    Steam_Screenshots_Init();
    g_pLogConsole->Output("Steam - Steam_Friends_Init()\n");
    Steam_Friends_Init();
    g_pLogConsole->Output("Steam - Steam_UGC_Init()\n");
    Steam_UGC_Init();
    g_bSteamInitialised = true;
    g_pLogConsole->Output("g_bSteamInitialised being set to true");
    g_pLogConsole->Output("Steam_Init\n");
    g_pLogConsole->Output("LoadSteamLib and _steamInit both ok\n");
}

void Steam_Process()
{
    if (!g_bSteamInitialised)
        return;
    // Callbacks and call results are delivered from inside this call, so handlers run on the
    // caller's thread and a request never finishes if the pump stops.
    g_SteamLib.runCallbacks();
    Steam_UserStats_Process();
}

void Steam_Shutdown()
{
    if (!g_bSteamInitialised) {
        g_pLogConsole->Output("Not shutting down steam as it is not initialised\n");
        return;
    }
    g_pLogConsole->Output("Steam_Shutdown1\n");
    // All five layers go before the library's shutdown, because destroying their callbacks and
    // pending requests calls its unregister functions.
    Steam_UserStats_Shutdown();
    g_pLogConsole->Output("Steam_Shutdown2\n");
    Steam_RemoteStorage_Shutdown();
    g_pLogConsole->Output("Steam_Shutdown3\n");
    Steam_Screenshots_Shutdown();
    g_pLogConsole->Output("Steam_Shutdown4\n");
    Steam_Friends_Shutdown();
    g_pLogConsole->Output("Steam_Shutdown5\n");
    Steam_UGC_Shutdown();
    g_pLogConsole->Output("Steam_Shutdown6\n");
    g_SteamLib.shutdown();
    g_pLogConsole->Output("Steam_Shutdown7\n");
    // The failed-start flag stays clear, so Steam_Init can start Steam again later.
    g_bSteamInitialised = false;
    g_pLogConsole->Output("Steam_Shutdown8\n");
    dlclose(g_SteamLib.handle);
    g_SteamLib = SteamLibrary{};
    memset(g_pSteamInterfaces, 0, sizeof(SteamInterfaces));
    g_pLogConsole->Output("Steam_Shutdown9\n");
    Timing_Sleep(1000000, false);
}

SteamCallback::SteamCallback(int32_t number, Handler handler, int32_t size) : m_handler(handler), m_size(size)
{
    callbackNumber = number;
}

// Keeps the library from holding a pointer to a destroyed object.
SteamCallback::~SteamCallback() { Unregister(); }

void SteamCallback::Register()
{
    // The lowest flag bit marks a registered object, so a second Register does nothing and
    // Unregister acts only after a Register.
    if (callbackFlags & 1)
        return;
    callbackFlags |= 1;
    g_SteamLib.registerCallback(this, callbackNumber);
}

void SteamCallback::Unregister()
{
    if (!(callbackFlags & 1))
        return;
    callbackFlags &= uint8_t(~1u);
    // Null once the library is closed; a callback destroyed later then only clears its bit.
    if (g_SteamLib.unregisterCallback)
        g_SteamLib.unregisterCallback(this);
}

SteamCallResult::SteamCallResult(int32_t number, void* owner, Handler handler, int32_t size)
    : m_owner(owner), m_handler(handler), m_size(size)
{
    callbackNumber = number;
}

SteamCallResult::~SteamCallResult() { Set(0); }

// Drops the call being waited for, if there is one, before taking the new one, so an object
// follows one call at a time. Passing 0 just cancels, which is how the destructor uses it.
void SteamCallResult::Set(SteamAPICall_t call)
{
    if (m_call != 0 && g_SteamLib.unregisterCallResult)
        g_SteamLib.unregisterCallResult(this, m_call);
    m_call = call;
    if (call != 0)
        g_SteamLib.registerCallResult(this, call);
}

void SteamCallResult::Run(void* data, bool ioFailure, SteamAPICall_t call)
{
    // A result for a call this object has since replaced or cancelled is ignored.
    if (call != m_call)
        return;
    // Cleared before the handler, which may delete this object, as the file share handler does.
    // Nothing here may touch a member after that call.
    m_call = 0;
    m_handler(m_owner, data, ioFailure);
}

// Puts the new request at the front: with A on the list, adding B gives B, A. The list pointer
// itself must outlive its requests, as the destructor writes to it.
SteamPending::SteamPending(SteamPending** list) : m_list(list), m_next(*list)
{
    if (m_next)
        m_next->m_previous = this;
    *list = this;
}

SteamPending::~SteamPending()
{
    // A request without a predecessor is the head, so the list pointer moves on. Removing B from
    // B, A leaves A as head with no predecessor.
    if (m_previous)
        m_previous->m_next = m_next;
    else
        *m_list = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
}

void SteamPending::FreeAll(SteamPending** list)
{
    // Each delete unlinks the head through the destructor, which moves *list on and so ends the
    // loop. Saving a next pointer is not needed.
    while (*list)
        delete *list;
}
