// Fixed answers of the platform hooks a Linux desktop has nothing behind.
#include "platform/platform_hooks.h"

#include "core/console.h"
#include "core/string_record.h"
#include "platform/window.h"

double Platform_GetDPIX() { return g_DpiX; }
double Platform_GetDPIY() { return g_DpiY; }
int32_t Platform_GetDisplayOrientation() { return 0; }
int32_t Platform_GetDeviceType() { return -1; }
int32_t Platform_GetCPUDetails() { return 0; }
bool Platform_IsNetworkConnected() { return true; }
const char* Platform_GetPlayerName() { return "player"; }
int32_t Platform_GetAchievementLoginStatus() { return 0; }
char* Platform_AcceptChallenge() { return ZyStrDup(""); }
int32_t Platform_GetAdsDisplayWidth() { return 0; }
int32_t Platform_GetAdsDisplayHeight() { return 0; }
int32_t Platform_GetFileAttributes(const char*) { return 0; }

int32_t Platform_SendHighScore(int32_t board, const char* name, int32_t score)
{
    (void)board;
    (void)score;
    g_pLogConsole->Output("Post High Score %s\n", name ? name : "");
    return 0;
}

int32_t Platform_SendAchievement(int32_t kind, const char* name, float percent)
{
    (void)kind;
    (void)percent;
    g_pLogConsole->Output("Post Achievement %s\n", name ? name : "");
    return 0;
}

void ProcessMessages() {}
void Platform_PostScore() {}
void Platform_PostAchievement() {}
void Platform_IncrementAchievement() {}
void Platform_EnableAds() {}
void Platform_DisableAds() {}
void Platform_LeaveRating() {}
void Platform_AnalyticsEvent() {}
void Platform_AnalyticsEventExt() {}
void Platform_CloudSave() {}
void Platform_CloudSynchronise() {}
void Platform_FrameUpdate() {}

bool Platform_ShowVideo(const char*, bool, bool)
{
    return true;
}

bool Platform_ShowImage(const char*, bool, int32_t)
{
    return true;
}

bool Platform_ShowText(const char*, bool, int32_t)
{
    return true;
}
