// The Steam module's state shared by its files: the library, its entry points and the bound interfaces.
#pragma once
#include <cstddef>

#include "core/memory_manager.h"
#include "steam/steam.h"
#include "steam/steam_api.h"

struct SteamLibrary {
    void* handle;
    SteamAPI_InitSafe_t initSafe;
    SteamAPI_Init_t init;   // looked up, never called
    SteamClient_t client;
    SteamAPI_RunCallbacks_t runCallbacks;
    SteamAPI_Shutdown_t shutdown;
    SteamAPI_GetHSteamUser_t getUser;
    SteamAPI_GetHSteamPipe_t getPipe;
    SteamAPI_RegisterCallback_t registerCallback;
    SteamAPI_UnregisterCallback_t unregisterCallback;
    SteamAPI_RegisterCallResult_t registerCallResult;
    SteamAPI_UnregisterCallResult_t unregisterCallResult;
};

enum SteamInterfaceSlot {
    STEAM_IF_USER, STEAM_IF_FRIENDS, STEAM_IF_UTILS, STEAM_IF_MATCHMAKING, STEAM_IF_USER_STATS, STEAM_IF_APPS,
    STEAM_IF_MATCHMAKING_SERVERS, STEAM_IF_NETWORKING, STEAM_IF_REMOTE_STORAGE, STEAM_IF_SCREENSHOTS, STEAM_IF_HTTP,
    STEAM_IF_UNIFIED_MESSAGES, STEAM_IF_CONTROLLER, STEAM_IF_UGC, STEAM_IF_APP_LIST, STEAM_IF_MUSIC,
    STEAM_IF_MUSIC_REMOTE, STEAM_IF_HTML_SURFACE, STEAM_IF_INVENTORY, STEAM_IF_VIDEO,
    STEAM_IF_COUNT
};

struct SteamInterfaces {
    void* slots[STEAM_IF_COUNT];
};

extern SteamLibrary g_SteamLib;
extern SteamInterfaces* g_pSteamInterfaces;
extern bool g_bSteamInitialised;

inline ISteamUser* Steam_User() { return static_cast<ISteamUser*>(g_pSteamInterfaces->slots[STEAM_IF_USER]); }
inline ISteamUtils* Steam_Utils() { return static_cast<ISteamUtils*>(g_pSteamInterfaces->slots[STEAM_IF_UTILS]); }
inline ISteamFriends* Steam_Friends() { return static_cast<ISteamFriends*>(g_pSteamInterfaces->slots[STEAM_IF_FRIENDS]); }
inline ISteamUserStats* Steam_UserStats() { return static_cast<ISteamUserStats*>(g_pSteamInterfaces->slots[STEAM_IF_USER_STATS]); }
inline ISteamScreenshots* Steam_Screenshots() { return static_cast<ISteamScreenshots*>(g_pSteamInterfaces->slots[STEAM_IF_SCREENSHOTS]); }
inline ISteamApps* Steam_Apps() { return static_cast<ISteamApps*>(g_pSteamInterfaces->slots[STEAM_IF_APPS]); }
inline ISteamRemoteStorage* Steam_RemoteStorage() { return static_cast<ISteamRemoteStorage*>(g_pSteamInterfaces->slots[STEAM_IF_REMOTE_STORAGE]); }
inline ISteamUGC* Steam_UGC() { return static_cast<ISteamUGC*>(g_pSteamInterfaces->slots[STEAM_IF_UGC]); }

// Optional interfaces are null when the library did not give them: the families test them each time.
inline bool Steam_HasFriends() { return Steam_IsInitialised() && Steam_Friends() != nullptr; }
inline bool Steam_HasApps() { return Steam_IsInitialised() && Steam_Apps() != nullptr; }
inline bool Steam_HasRemoteStorage() { return Steam_IsInitialised() && Steam_RemoteStorage() != nullptr; }
inline bool Steam_HasUGC() { return Steam_IsInitialised() && Steam_UGC() != nullptr; }

// Objects of the module live in memory-manager blocks.
struct SteamAllocated {
    static void* operator new(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }
    static void operator delete(void* block) { MemoryManager::Free(block); }
};

// A callback registered for one number, calling its handler with each record delivered.
class SteamCallback final : public CCallbackBase, public SteamAllocated {
public:
    typedef void (*Handler)(void* data);
    SteamCallback(int32_t number, Handler handler, int32_t size);
    ~SteamCallback();
    void Run(void* data) override { m_handler(data); }
    void Run(void* data, bool, SteamAPICall_t) override { m_handler(data); }
    int32_t GetCallbackSizeBytes() override { return m_size; }
    void Register();
    void Unregister();

private:
    Handler m_handler;
    int32_t m_size;
};

// A call result for one call handle at a time; cleared before its handler runs.
class SteamCallResult final : public CCallbackBase {
public:
    typedef void (*Handler)(void* owner, void* data, bool ioFailure);
    SteamCallResult(int32_t number, void* owner, Handler handler, int32_t size);
    ~SteamCallResult();
    void Run(void* data) override { Run(data, false, m_call); }
    void Run(void* data, bool ioFailure, SteamAPICall_t call) override;
    int32_t GetCallbackSizeBytes() override { return m_size; }
    // Registers for call (nothing for 0), first dropping the handle it held.
    void Set(SteamAPICall_t call);
    SteamAPICall_t Call() const { return m_call; }

private:
    SteamAPICall_t m_call = 0;
    void* m_owner;
    Handler m_handler;
    int32_t m_size;
};

// A request waiting for its call result, on its family's list so that shutdown can drop it (its call
// result's registration goes with it).
class SteamPending : public SteamAllocated {
public:
    explicit SteamPending(SteamPending** list);
    virtual ~SteamPending();
    SteamPending(const SteamPending&) = delete;
    SteamPending& operator=(const SteamPending&) = delete;
    static void FreeAll(SteamPending** list);

private:
    SteamPending** m_list;
    SteamPending* m_previous = nullptr;
    SteamPending* m_next = nullptr;
};

// The start-up and shutdown steps of the families.
void Steam_UserStats_Init();
void Steam_UserStats_Process();
void Steam_UserStats_Shutdown();
void Steam_Leaderboards_Shutdown();
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();
void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();
void Steam_Friends_Init();
void Steam_Friends_Shutdown();
void Steam_UGC_Init();
void Steam_UGC_Shutdown();
// Drops every workshop request still waiting for its result.
void Steam_UGC_FreeRequests();

// The next id of the shared request counter, taken under "HttpMutex".
int32_t Steam_NextRequestId();
