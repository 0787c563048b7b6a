// The platform hooks a Linux desktop has nothing behind: fixed answers, and empty hooks that note their last call.
#include "platform/platform_hooks.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>

#include "core/console.h"
#include "core/text.h"
#include "platform/platform_setup.h"
#include "platform/window.h"

// Answers platform queries with the stored DPI or fixed values, and turns calls to absent services
// into a text record. A recording hook calls Record_Begin, which counts the call and starts the
// text afresh, then Record_Add for the arguments and the closing bracket. The used length travels
// between these calls, while the text and the count are static and read back through
// PlatformHooks_LastCall and PlatformHooks_CallCount. The score and achievement senders write to
// the console log instead, and the show hooks leave no trace.
double Platform_GetDPIX() { return g_DpiX; }
double Platform_GetDPIY() { return g_DpiY; }
int32_t Platform_GetDisplayOrientation() { return 0; }
int32_t Platform_GetDeviceType() { return -1; }
int32_t Platform_GetCPUDetails() { return 0; }
bool Platform_IsNetworkConnected() { return true; }
const char* Platform_GetPlayerName() { return "player"; }
int32_t Platform_GetAchievementLoginStatus() { return 0; }
// A new block on each call, so the caller can free it like any other text.
char* Platform_AcceptChallenge() { return ZyStrDup(""); }
int32_t Platform_GetAdsDisplayWidth() { return 0; }
int32_t Platform_GetAdsDisplayHeight() { return 0; }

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

// The last empty-hook call, as its text.
static char s_lastCall[512];
// Goes up once per Record_Begin and is not reset in between, so it tells two identical calls in a
// row apart.
static int64_t s_callCount;

// Appends to the record; a part that does not fit is cut.
static void Record_Add(size_t* used, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void Record_Add(size_t* used, const char* format, ...)
{
    // A full record takes no more parts, and the terminator already written stays in place.
    if (*used >= sizeof s_lastCall)
        return;
    va_list list;
    va_start(list, format);
    int n = vsnprintf(s_lastCall + *used, sizeof s_lastCall - *used, format, list);
    va_end(list);
    // vsnprintf returns the length it wanted, not what it wrote. With 500 used and a part of 20,
    // 11 characters and the terminator fit, and used is capped at 512, which stops later parts. A
    // format error leaves used unchanged.
    if (n > 0)
        *used = std::min(sizeof s_lastCall, *used + size_t(n));
}

// Drops the previous record and opens "Name("; the hook must pass the returned length on and add
// the closing bracket itself.
static size_t Record_Begin(const char* hook)
{
    s_callCount++;
    size_t used = 0;
    s_lastCall[0] = '\0';
    Record_Add(&used, "%s(", hook);
    return used;
}

static const char* Record_Text(const char* text)
{
    // "%s" must not be given a null pointer, so null is recorded as an empty text.
    return text ? text : "";
}

void Platform_PostScore(const char* board, int32_t score)
{
    size_t used = Record_Begin("Platform_PostScore");
    // A board "main" with 120 is recorded as Platform_PostScore("main", 120).
    Record_Add(&used, "\"%s\", %d)", Record_Text(board), score);
}

void Platform_PostAchievement(const char* name, float percent)
{
    size_t used = Record_Begin("Platform_PostAchievement");
    // "%g" keeps six significant digits, so 33.333333 is recorded as 33.3333.
    Record_Add(&used, "\"%s\", %g)", Record_Text(name), double(percent));
}

void Platform_IncrementAchievement(const char* name, float amount)
{
    size_t used = Record_Begin("Platform_IncrementAchievement");
    Record_Add(&used, "\"%s\", %g)", Record_Text(name), double(amount));
}

void Platform_EnableAds(int32_t x, int32_t y, int32_t kind)
{
    size_t used = Record_Begin("Platform_EnableAds");
    Record_Add(&used, "%d, %d, %d)", x, y, kind);
}

void Platform_DisableAds(int32_t slot)
{
    size_t used = Record_Begin("Platform_DisableAds");
    Record_Add(&used, "%d)", slot);
}

void Platform_LeaveRating(const char* text, const char* yes, const char* no, const char* url)
{
    size_t used = Record_Begin("Platform_LeaveRating");
    Record_Add(&used, "\"%s\", \"%s\", \"%s\", \"%s\")", Record_Text(text), Record_Text(yes), Record_Text(no),
               Record_Text(url));
}

void Platform_MoveAds(int32_t slot, int32_t x, int32_t y)
{
    size_t used = Record_Begin("Platform_MoveAds");
    Record_Add(&used, "%d, %d, %d)", slot, x, y);
}

// A hook handed texts alone, noted with each text quoted.
static void Record_Texts(const char* hook, std::initializer_list<const char*> texts)
{
    size_t used = Record_Begin(hook);
    // Empty before the first text and ", " afterwards: "a" and "b" give ("a", "b"), and an empty
    // list gives (). Quotes inside a text are not escaped.
    const char* separator = "";
    for (const char* text : texts) {
        Record_Add(&used, "%s\"%s\"", separator, Record_Text(text));
        separator = ", ";
    }
    Record_Add(&used, ")");
}

void Platform_AdsEvent(const char* name) { Record_Texts("Platform_AdsEvent", {name}); }
void Platform_AdsEventPreload(const char* name) { Record_Texts("Platform_AdsEventPreload", {name}); }
void Platform_AdsSetup(const char* setting) { Record_Texts("Platform_AdsSetup", {setting}); }
void Platform_SocialStartDashboard() { Record_Texts("Platform_SocialStartDashboard", {}); }

void Platform_SocialMapAchievement(const char* name, const char* serviceName)
{
    Record_Texts("Platform_SocialMapAchievement", {name, serviceName});
}

void Platform_SocialMapLeaderboard(const char* name, const char* serviceName, int32_t order)
{
    size_t used = Record_Begin("Platform_SocialMapLeaderboard");
    // The order is a number and stays unquoted, which Record_Texts could not do.
    Record_Add(&used, "\"%s\", \"%s\", %d)", Record_Text(name), Record_Text(serviceName), order);
}

void Platform_SocialSendChallenge(const char* friendName, const char* text, const char* data)
{
    Record_Texts("Platform_SocialSendChallenge", {friendName, text, data});
}

void Platform_SocialSendInvite(const char* text) { Record_Texts("Platform_SocialSendInvite", {text}); }

void Platform_SocialSend(const char* text, const char* url, const char* image)
{
    Record_Texts("Platform_SocialSend", {text, url, image});
}

void Platform_SocialSetURL(const char* url) { Record_Texts("Platform_SocialSetURL", {url}); }

void Platform_SocialSendResult(int32_t result, const char* text)
{
    size_t used = Record_Begin("Platform_SocialSendResult");
    Record_Add(&used, "%d, \"%s\")", result, Record_Text(text));
}

void Platform_AnalyticsEvent(const char* name)
{
    size_t used = Record_Begin("Platform_AnalyticsEvent");
    Record_Add(&used, "\"%s\")", Record_Text(name));
}

void Platform_AnalyticsEventExt(const char* name, const AnalyticsPair* pairs, int32_t pairCount)
{
    size_t used = Record_Begin("Platform_AnalyticsEventExt");
    Record_Add(&used, "\"%s\"", Record_Text(name));
    // The name "level" with the pair "time", 2.5 ends as ("level", "time": 2.5). With a count of 0
    // pairs is not read and may be null.
    for (int32_t i = 0; i < pairCount; i++)
        Record_Add(&used, ", \"%s\": %g", Record_Text(pairs[i].key), pairs[i].value);
    Record_Add(&used, ")");
}

void Platform_CloudSave(const uint8_t* data, int32_t size, const char* description, CloudCallback done)
{
    size_t used = Record_Begin("Platform_CloudSave");
    // The precision limits the read to size bytes, so the data needs no terminator; output still
    // stops at a zero byte. Null data is recorded as an empty text. Long data can fill the record
    // and push out the description.
    Record_Add(&used, "\"%.*s\", \"%s\", %s)", data ? int(size) : 0, data ? reinterpret_cast<const char*>(data) : "",
               Record_Text(description), done ? "callback" : "none");
}

void Platform_CloudSynchronise(CloudCallback done)
{
    size_t used = Record_Begin("Platform_CloudSynchronise");
    // The callback is noted as present or absent but not run, so a caller must not wait for it.
    Record_Add(&used, "%s)", done ? "callback" : "none");
}

void Platform_SetOrientations(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped)
{
    size_t used = Record_Begin("Platform_SetOrientations");
    // The flags are promoted to int and appear as 1 or 0.
    Record_Add(&used, "%d, %d, %d, %d)", landscape, portrait, landscapeFlipped, portraitFlipped);
}

void Platform_FrameUpdate()
{
    // This counts as a call too and replaces the record of an earlier hook, so that text has to be
    // read before the next frame update.
    size_t used = Record_Begin("Platform_FrameUpdate");
    Record_Add(&used, ")");
}

const char* PlatformHooks_LastCall()
{
    // Points at the static buffer, which the next recorded call rewrites; copy the text to keep
    // it.
    return s_lastCall;
}

int64_t PlatformHooks_CallCount()
{
    return s_callCount;
}

bool Platform_ShowVideo(const char*, bool, bool)
{
    // The arguments are not looked at, so a null or missing file also reports success.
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
