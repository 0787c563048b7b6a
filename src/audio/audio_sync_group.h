// The audio core's side of sync groups and the two debug views' switches.
#pragma once
#include <cstdint>

// The new group's index (looping when `loop`).
int32_t Audio_CreateSyncGroup(bool loop);
// The member slot, 0 for a group index that names no group, -1 when the sound cannot join.
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId);
// The debug overlay flags word becomes 0x10 (on) or 0.
void Audio_DebugOverlay(bool on);
// The flags word becomes 0x20, or 0 for group -1, and the group is the one the view draws.
void Audio_SyncGroupDebug(int32_t group);

constexpr uint32_t AUDIO_OVERLAY_AUDIO = 0x10;
constexpr uint32_t AUDIO_OVERLAY_SYNC_GROUP = 0x20;
