// The audio core's face: sound instances, playing, stopping, gains, the tick, start-up and shutdown.
#pragma once
#include <cstdint>

#include "mixer/al_api.h"
#include "audio/sound_entry.h"
#include "audio/audio_setup.h"

struct SAudioEmitter;
struct Listener;

struct SSoundInstance {
    bool loop;
    bool playing;
    int32_t stopCounter;     // 0: not stopping; 1..3: a fading stop
    bool streamed;
    bool finished;
    int32_t sourceIndex;
    int32_t instanceId;
    int32_t soundId;
    float priority;
    float pitch;
    float gain;
    int32_t syncGroup;
    int32_t listenerMask;
    float rampStartGain;
    float rampTargetGain;
    int64_t rampStartTime;
    int64_t rampEndTime;     // 0: no ramp
    SAudioEmitter* emitter;
};

constexpr float AUDIO_STOPPING_PRIORITY = -1.0e9f;

struct AudioCore {
    bool available;
    bool suspended;
    int32_t channelCount;
    int32_t instanceLimit;
    ALuint* sources;             // channelCount names
    SSoundInstance** instances;  // entry i plays on source i
    int32_t instanceCount;
    int32_t nextInstanceId;
    int32_t defaultListenerMask;
    float defaultMaxDistance;
    Listener* listener;
};

extern AudioCore g_Audio;

// The switches: "-noaudio" lives with the sound hardware; available comes from the game options.
bool Audio_NoAudio();
bool Audio_IsAvailable();
// Both switches allow sound.
inline bool Audio_Active() { return !Audio_NoAudio() && g_Audio.available; }

// Audio_Init's part over the current context: the listener, the sources and the distance model.
void Audio_StartCore();
void Audio_CreateSources(int32_t count);
void Audio_SetChannelCount(int32_t count);
void Audio_Suspend();
void Audio_Resume();
void Audio_HardwarePause();
void Audio_HardwareResume();
int32_t Audio_CheckError(const char* tag);
const char* Audio_GetDeviceName();
// The audio clock: microseconds of the mixer's time source.
int64_t Audio_Now();

SSoundInstance* Audio_FindInstance(int32_t id);
SSoundInstance* Audio_FindInstanceOfSound(int32_t soundId);
SSoundInstance* Audio_GetFreeInstance(int32_t soundId, float priority);
// Gives a record taken for a new play its new id, its sound, loop and priority, full gain and no ramp.
void Audio_StampInstance(SSoundInstance* instance, int32_t soundId, bool loop, float priority);
bool Audio_StartInstance(SSoundEntry* entry, SSoundInstance* instance);
// False, with "%s: Audio Group %d is not loaded\n", when the entry's group is not loaded.
bool Audio_CheckGroupLoaded(int32_t soundId, SSoundEntry* entry);
int32_t Audio_PlaySound(int32_t soundId, int32_t loop, float priority);
void Audio_StopInstance(SSoundInstance* instance, bool hard);
void Audio_FinishInstance(SSoundInstance* instance);
void Audio_StopSound(int32_t id);
void Audio_StopAll(bool hard);
void Audio_PauseInstance(SSoundInstance* instance);
void Audio_ResumeInstance(SSoundInstance* instance);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
// The soft stop of one record: gain 0 at once, the tick completes it.
void Audio_FadeInstance(SSoundInstance* instance);

float Audio_EffectiveGain(const SSoundInstance* instance);
void Audio_ApplyInstanceGain(SSoundInstance* instance);
void Audio_ApplySoundGain(int32_t soundId);
// The instance's own gain, at once (ms 0) or as a ramp over ms milliseconds.
void Audio_SetInstanceGain(SSoundInstance* instance, float gain, int32_t milliseconds);
void Audio_SoundGain(int32_t id, float gain, int32_t milliseconds);
void Audio_SoundPitch(int32_t id, float pitch);
void Audio_SetTrackPos(int32_t id, float seconds);
float Audio_GetTrackPos(int32_t id);
float Audio_GetSoundLength(int32_t id);

bool Audio_IsInstancePlaying(const SSoundInstance* instance);
bool Audio_IsInstancePaused(const SSoundInstance* instance);
bool Audio_IsStreamed(const SSoundInstance* instance);
bool Audio_IsPlaying(int32_t id);
bool Audio_IsPaused(int32_t id);
bool Audio_Exists(int32_t id);
int32_t Audio_GetType(int32_t id);
const char* Audio_GetName(int32_t id);
float Audio_GetSoundGain(int32_t id);
float Audio_GetSoundPitch(int32_t id);
float Audio_GetEntryGain(int32_t id);
int32_t Audio_GetInstanceListenerMask(int32_t id);
void Audio_SetInstanceListenerMask(int32_t id, int32_t mask);

// The instance playing on the mixer source of that name, or null when none plays there.
SSoundInstance* Audio_InstanceOnSource(ALuint source);
