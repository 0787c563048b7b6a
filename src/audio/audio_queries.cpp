// Queries on sounds and instances, each with the neutral answer its switches call for.
#include "audio/audio.h"
#include "audio/ogg_audio.h"

// If the AL call fails, the state stays AL_INITIAL, which the callers treat as neither playing nor
// paused. The instance must not be null.
static ALint AudioQuery_SourceState(const SSoundInstance* instance)
{
    ALint state = AL_INITIAL;
    alGetSourcei(g_Audio.sources[instance->sourceIndex], AL_SOURCE_STATE, &state);
    return state;
}

// Paused counts as playing here, so one sound can answer true to both this and
// Audio_IsInstancePaused. A streamed sound is judged by its `playing` flag alone, without asking
// the source.
bool Audio_IsInstancePlaying(const SSoundInstance* instance)
{
    if (instance == nullptr || !instance->playing)
        return false;
    SSoundEntry* e = Audio_GetSound(instance->soundId);
    if (e == nullptr)
        return false;
    if (SoundEntry_IsStreamed(e))
        return true;
    ALint state = AudioQuery_SourceState(instance);
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_IsInstancePaused(const SSoundInstance* instance)
{
    // The null test has to stand first, as the later operands read the instance.
    return instance != nullptr && instance->playing && AudioQuery_SourceState(instance) == AL_PAUSED;
}

bool Audio_IsStreamed(const SSoundInstance* instance)
{
    if (Audio_NoAudio() || instance == nullptr)
        return false;
    SSoundEntry* e = Audio_GetSound(instance->soundId);
    return e != nullptr && SoundEntry_IsStreamed(e);
}

bool Audio_IsPlaying(int32_t id)
{
    if (!Audio_Active())
        return false;
    // Ids from AUDIO_INSTANCE_BASE up name one instance; a lower id names a sound, which plays if
    // at least one of its instances does.
    if (id >= AUDIO_INSTANCE_BASE)
        return Audio_IsInstancePlaying(Audio_FindInstance(id));
    for (int32_t i = 0; i < g_Audio.instanceCount; i++) {
        const SSoundInstance* instance = g_Audio.instances[i];
        // In this scan an instance with a nonzero stopCounter no longer counts, even while its
        // source is still sounding.
        if (instance->soundId == id && instance->stopCounter == 0 && Audio_IsInstancePlaying(instance))
            return true;
    }
    return false;
}

bool Audio_IsPaused(int32_t id)
{
    if (!Audio_Active())
        return false;
    if (id >= AUDIO_INSTANCE_BASE) {
        const SSoundInstance* instance = Audio_FindInstance(id);
        // An instance id is answered from the source state alone; the scan below also needs the
        // `playing` flag.
        return instance != nullptr && AudioQuery_SourceState(instance) == AL_PAUSED;
    }
    for (int32_t i = 0; i < g_Audio.instanceCount; i++) {
        const SSoundInstance* instance = g_Audio.instances[i];
        if (instance->soundId == id && Audio_IsInstancePaused(instance))
            return true;
    }
    return false;
}

bool Audio_Exists(int32_t id)
{
    if (Audio_NoAudio())
        return false;
    // Instance ids also lie above AUDIO_QUEUE_BASE, so this test must come first; otherwise a
    // finished instance would count as existing.
    if (id >= AUDIO_INSTANCE_BASE)
        return Audio_IsInstancePlaying(Audio_FindInstance(id));
    // Every queue and stream id counts, filled or not.
    if (id >= AUDIO_QUEUE_BASE)
        return true;
    return id >= 0 && id < g_SoundTables.sounds.count && g_SoundTables.sounds.items[id] != nullptr;
}

int32_t Audio_GetType(int32_t id)
{
    if (Audio_NoAudio())
        return -1;
    SSoundEntry* e = Audio_GetSound(id);
    // 1 is a sound streamed from a file, 0 one that is not, and -1 no sound.
    return e != nullptr ? (e->streamedFromFile ? 1 : 0) : -1;
}

// The result is the name table's own string, which Audio_Load frees on a reload: callers must
// neither free it nor keep it.
const char* Audio_GetName(int32_t id)
{
    if (!g_Audio.available)
        return "<undefined>";
    if (id >= AUDIO_INSTANCE_BASE) {
        const SSoundInstance* instance = Audio_FindInstance(id);
        if (instance == nullptr)
            return "<undefined>";
        // The instance is traded for its sound, and the lookup goes on as for a sound id.
        id = instance->soundId;
    }
    if (id >= 0 && id < g_SoundTables.sounds.count && g_SoundTables.names[id] != nullptr)
        return g_SoundTables.names[id];
    return "<undefined>";
}

float Audio_GetSoundGain(int32_t id)
{
    if (!g_Audio.available)
        return 0.0f;
    if (id >= AUDIO_INSTANCE_BASE) {
        const SSoundInstance* instance = Audio_FindInstance(id);
        // An instance answers with its own gain, which can differ from its sound's. A missing one
        // gives 0, while the pitch query gives 1.
        return instance != nullptr ? instance->gain : 0.0f;
    }
    SSoundEntry* e = Audio_GetSound(id);
    return e != nullptr ? e->gain : 0.0f;
}

float Audio_GetSoundPitch(int32_t id)
{
    if (!g_Audio.available)
        return 1.0f;
    if (id >= AUDIO_INSTANCE_BASE) {
        const SSoundInstance* instance = Audio_FindInstance(id);
        return instance != nullptr ? instance->pitch : 1.0f;
    }
    SSoundEntry* e = Audio_GetSound(id);
    return e != nullptr ? e->pitch : 1.0f;
}

// Unlike Audio_GetSoundGain, this has no instance branch, and a missing sound gives 1 instead of
// 0.
float Audio_GetEntryGain(int32_t id)
{
    if (Audio_NoAudio())
        return 1.0f;
    SSoundEntry* e = Audio_GetSound(id);
    return e != nullptr ? e->gain : 1.0f;
}

int32_t Audio_GetInstanceListenerMask(int32_t id)
{
    if (!Audio_Active() || id < AUDIO_INSTANCE_BASE)
        return 1;
    const SSoundInstance* instance = Audio_FindInstance(id);
    return instance != nullptr ? instance->listenerMask : 1;
}

void Audio_SetInstanceListenerMask(int32_t id, int32_t mask)
{
    if (!Audio_Active() || id < AUDIO_INSTANCE_BASE)
        return;
    SSoundInstance* instance = Audio_FindInstance(id);
    if (instance == nullptr)
        return;
    // The mask is kept on the instance as well as sent to the source, so the getter can answer
    // without asking AL.
    instance->listenerMask = mask;
    alSourceSetListenerMask(g_Audio.sources[instance->sourceIndex], ALuint(mask));
}
