// The platform hooks that have a fixed answer on a Linux desktop: display metrics, device facts, and
// the store, advertising, achievement, analytics and cloud services that do not exist here.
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
int32_t Platform_GetFileAttributes(const char* name);
// Log "Post High Score %s\n" / "Post Achievement %s\n" and answer 0.
int32_t Platform_SendHighScore(int32_t board, const char* name, int32_t score);
int32_t Platform_SendAchievement(int32_t kind, const char* name, float percent);
// Nothing to do here.
void ProcessMessages();
void Platform_PostScore();
void Platform_PostAchievement();
void Platform_IncrementAchievement();
void Platform_EnableAds();
void Platform_DisableAds();
void Platform_LeaveRating();
void Platform_AnalyticsEvent();
void Platform_AnalyticsEventExt();
void Platform_CloudSave();
void Platform_CloudSynchronise();
void Platform_FrameUpdate();
// The show hooks of the show family: they show nothing here and report success.
bool Platform_ShowVideo(const char* file, bool fullScreen, bool loop);
bool Platform_ShowImage(const char* file, bool fullScreen, int32_t delay);
bool Platform_ShowText(const char* file, bool fullScreen, int32_t delay);
