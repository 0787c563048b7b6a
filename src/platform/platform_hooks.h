// The platform hooks a Linux desktop answers with fixed values (display metrics, device facts), what it
// reports of its window and GL driver to the OS-information builtins, and the store, advertising,
// achievement, analytics and cloud services that do not exist here.
#pragma once
#include <cstdint>

double Platform_GetDPIX();
double Platform_GetDPIY();
int32_t Platform_GetDisplayOrientation(); // 0
int32_t Platform_GetDeviceType();         // -1
int32_t Platform_GetCPUDetails();         // 0
bool Platform_IsNetworkConnected();       // true
const char* Platform_GetPlayerName();     // "player"
int32_t Platform_GetAchievementLoginStatus(); // 0
// A new, empty memory-manager text.
char* Platform_AcceptChallenge();
int32_t Platform_GetAdsDisplayWidth();
int32_t Platform_GetAdsDisplayHeight();
// Log "Post High Score %s\n" / "Post Achievement %s\n" and answer 0.
int32_t Platform_SendHighScore(int32_t board, const char* name, int32_t score);
int32_t Platform_SendAchievement(int32_t kind, const char* name, float percent);
// A new ds_map holding "gl_vendor_string", "gl_renderer_string" and "gl_version_string" from the current
// GL context (empty texts without one); its index.
int32_t Platform_CreateOSInfoMap();
// The window's size in pixels.
double Platform_GetWindowWidth();
double Platform_GetWindowHeight();

// The services a store, advertising, analytics or cloud platform would take these to do not exist here:
// each hook only notes what it was handed (PlatformHooks_LastCall).
struct AnalyticsPair {
    const char* key;
    double value;
};
struct HTTP_REQ_CONTEXT;
// What a cloud service would run with a finished request (the cloud event's map builder).
using CloudCallback = int32_t (*)(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);
void Platform_PostScore(const char* board, int32_t score);
void Platform_PostAchievement(const char* name, float percent);
void Platform_IncrementAchievement(const char* name, float amount);
void Platform_EnableAds(int32_t x, int32_t y, int32_t kind);
void Platform_DisableAds(int32_t slot);
void Platform_MoveAds(int32_t slot, int32_t x, int32_t y);
void Platform_AdsEvent(const char* name);
void Platform_AdsEventPreload(const char* name);
void Platform_AdsSetup(const char* setting);
void Platform_LeaveRating(const char* text, const char* yes, const char* no, const char* url);
// The retired social-gaming service.
void Platform_SocialStartDashboard();
void Platform_SocialMapAchievement(const char* name, const char* serviceName);
void Platform_SocialMapLeaderboard(const char* name, const char* serviceName, int32_t order);
void Platform_SocialSendChallenge(const char* friendName, const char* text, const char* data);
void Platform_SocialSendInvite(const char* text);
void Platform_SocialSend(const char* text, const char* url, const char* image);
void Platform_SocialSetURL(const char* url);
void Platform_SocialSendResult(int32_t result, const char* text);
void Platform_AnalyticsEvent(const char* name);
void Platform_AnalyticsEventExt(const char* name, const AnalyticsPair* pairs, int32_t pairCount);
// The data (a file's bytes or a text) with its description, for the cloud.
void Platform_CloudSave(const uint8_t* data, int32_t size, const char* description, CloudCallback done);
void Platform_CloudSynchronise(CloudCallback done);
// The orientations the window may take (display orientations 0 to 3); there is none to change here.
void Platform_SetOrientations(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
// The platform's turn at the start of each step's platform services.
void Platform_FrameUpdate();
// The last call of one of the hooks above as "Name(arguments)", texts quoted, numbers as %g ("" before
// any), and how many such calls were made.
const char* PlatformHooks_LastCall();
int64_t PlatformHooks_CallCount();
// The show hooks of the show family: they show nothing here and report success.
bool Platform_ShowVideo(const char* file, bool fullScreen, bool loop);
bool Platform_ShowImage(const char* file, bool fullScreen, int32_t delay);
bool Platform_ShowText(const char* file, bool fullScreen, int32_t delay);
