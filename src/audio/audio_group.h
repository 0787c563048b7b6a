// Audio groups: the group table, the "audiogroup%d.dat" files, loading on a thread, unloading.
#pragma once
#include <cstdint>

struct SSoundEntry;
struct Thread;

enum : int32_t {
    AUDIO_GROUP_UNLOADED = 0,
    AUDIO_GROUP_LOADING = 1,
    AUDIO_GROUP_LOADED = 2,
    AUDIO_GROUP_UNLOADING = 3,
};

struct SAudioGroup {
    int32_t state;
    int32_t id;
    int32_t soundCount;
    int32_t listedCount;
    int32_t loadedCount;
    int32_t progress;        // written by the loader under its thread's mutex
    uint8_t* fileData;
    int64_t fileSize;
    char* name;
    Thread* loader;
    bool loaderJoinable;     // started and not yet joined
    SSoundEntry** sounds;    // capacity soundCount
};

struct AudioGroupTable {
    SAudioGroup** groups;
    int32_t count;
};

extern AudioGroupTable g_AudioGroups;

void AudioGroup_CreateAll(int32_t count);
void AudioGroup_SetName(SAudioGroup* group, const char* text);
bool AudioGroup_TableEmpty();
void AudioGroup_AssignSounds();
bool AudioGroup_StartLoad(int32_t group);
bool AudioGroup_Unload(int32_t group);
bool AudioGroup_IsLoaded(int32_t group);
double AudioGroup_GetProgress(int32_t group);
const char* AudioGroup_GetName(int32_t group);
void AudioGroup_StopAll(int32_t group);
void AudioGroup_SetGain(int32_t group, float gain, int32_t milliseconds);
bool AudioGroup_IsIdle(int32_t group);
void AudioGroup_Tick();
// Joins any loader still running, then frees every group and the table.
void AudioGroup_DestroyAll();
