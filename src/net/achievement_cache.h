// The achievement cache: posts waiting for an achievement service, kept in the save area so they survive a
// restart, and sent one at a time by a per-step state machine while the service is available.
#pragma once
#include <cstdint>

enum AchievementCacheState : int32_t {
    ACHIEVEMENT_CACHE_IDLE = 0,
    ACHIEVEMENT_CACHE_SENDING = 1,
    ACHIEVEMENT_CACHE_SENT = 2,
    ACHIEVEMENT_CACHE_FAILED = 3,
    ACHIEVEMENT_CACHE_WAITING = 4,
};

// Kinds of entries: 1 a score (an int32 value), 2 and 3 an achievement (a float's bits).
constexpr int32_t ACHIEVEMENT_CACHE_SCORE = 1;
// More pending entries than this and a post is dropped.
constexpr int32_t ACHIEVEMENT_CACHE_MAX_PENDING = 2048;
// Steps the sender waits after a failure or an entry of an unknown kind.
constexpr int32_t ACHIEVEMENT_CACHE_RETRY_STEPS = 600;

// Registration's part: the mutex, an empty list and the cache file.
void AchievementCache_Init();
// The platform's achievement start at registration: there is no achievement service here, so it is marked
// unavailable.
void Platform_InitAchievements();
// Reads the player's cache file into an empty list, stopping at the first incomplete record, and saves once.
void AchievementCache_Load();
// False when the post was dropped (too many pending).
bool AchievementCache_Add(int32_t kind, const char* name, uint32_t value);
void AchievementCache_SetAvailable(bool available);
bool AchievementCache_IsAvailable();
// The service's answer to the entry being sent: 2 sent, 3 failed. Any thread.
void AchievementCache_SetState(int32_t state);
int32_t AchievementCache_GetState();
int32_t AchievementCache_PendingCount();
// The name and value of the k-th pending entry from the head; false past the end.
bool AchievementCache_Entry(int32_t k, const char** name, int32_t* kind, uint32_t* value);
// The sender, once per step.
void AchievementCache_Tick();
