// Sound instances: finding and taking records, starting, playing, stopping, pausing.
#include <new>

#include "audio/audio.h"
#include "audio/audio_emitter.h"
#include "audio/audio_group.h"
#include "audio/audio_queue.h"
#include "audio/ogg_audio.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "os/load_save.h"

// Hands out instance records, each tied for good to the source with its index, and starts, pauses
// and stops sounds on them. Audio_PlaySound checks the sound's group, takes a record from
// Audio_GetFreeInstance, stamps it with a new id, prepares the source and calls
// Audio_StartInstance. A soft stop only silences the record and marks it as stopping; a hard stop
// ends the source at once. Records are kept and reused, so the playing, finished and stopCounter
// fields decide whether one is in use. Streamed sounds are started, paused and stopped through
// g_OggAudio instead of direct source calls.
static ALuint AudioInstance_Source(const SSoundInstance* instance) { return g_Audio.sources[instance->sourceIndex]; }

static ALint Audio_SourceState(ALuint source)
{
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// A stopping instance is not found, so its id goes dead as soon as the stop is asked for, even
// though the record is still in use.
SSoundInstance* Audio_FindInstance(int32_t id)
{
    for (int32_t i = 0; i < g_Audio.instanceCount; i++) {
        SSoundInstance* instance = g_Audio.instances[i];
        if (instance->playing && instance->stopCounter == 0 && instance->instanceId == id)
            return instance;
    }
    return nullptr;
}

// Does not ask for the playing flag, so a queue finds its record even while it is not playing.
SSoundInstance* Audio_FindInstanceOfSound(int32_t soundId)
{
    for (int32_t i = 0; i < g_Audio.instanceCount; i++) {
        SSoundInstance* instance = g_Audio.instances[i];
        if (instance->stopCounter == 0 && instance->soundId == soundId)
            return instance;
    }
    return nullptr;
}

// Relies on source names running from 1 in record order: source 1 is record 0. The widening turns
// source 0 into -1, which is rejected, instead of wrapping to a large number.
SSoundInstance* Audio_InstanceOnSource(ALuint source)
{
    int64_t index = int64_t(source) - 1;
    if (index < 0 || index >= g_Audio.instanceCount)
        return nullptr;
    SSoundInstance* instance = g_Audio.instances[index];
    return instance->playing ? instance : nullptr;
}

static SSoundInstance* Audio_NewInstance(int32_t index)
{
    SSoundInstance* instance =
        static_cast<SSoundInstance*>(MemoryManager::Alloc(sizeof(SSoundInstance), __FILE__, __LINE__, true));
    instance->sourceIndex = index;
    instance->priority = 1.0f;
    instance->pitch = 1.0f;
    instance->gain = 1.0f;
    instance->syncGroup = -1;
    instance->listenerMask = g_Audio.defaultListenerMask;
    return instance;
}

// Tries, in order, the record a queue already has, a record that has ended, a new record, and one
// taken from a sound of lower priority. Null means the sound cannot play now. A reused record
// still carries its old values, so the caller must stamp it.
SSoundInstance* Audio_GetFreeInstance(int32_t soundId, float priority)
{
    // Without sources (the core never started) there is nothing to play on.
    if (Audio_NoAudio() || g_Audio.sources == nullptr)
        return nullptr;
    SSoundEntry* entry = Audio_GetSound(soundId);
    bool streamed = entry != nullptr && SoundEntry_IsStreamed(entry);
    int32_t n = g_Audio.instanceCount;
    // Sources from D up have no stream channel: a streamed sound never gets one.
    int32_t streamLimit = g_OggAudio.ChannelCount();
    // A queue's buffers hang on one source, so the queue has to come back to the same record each
    // time.
    if (entry != nullptr && entry->isQueue && n > 0)
        if (SSoundInstance* kept = Audio_FindInstanceOfSound(soundId))
            return kept;
    for (int32_t i = 0; i < n; i++) {
        SSoundInstance* instance = g_Audio.instances[i];
        if (streamed && i >= streamLimit)
            break;
        // A record last used by a queue is passed over while buffers remain on its source, even if
        // it is not playing, since reuse would lose them.
        if (instance->soundId >= AUDIO_QUEUE_BASE && instance->soundId < AUDIO_STREAM_BASE) {
            ALint queued = 0;
            alGetSourcei(AudioInstance_Source(instance), AL_BUFFERS_QUEUED, &queued);
            if (queued > 0)
                continue;
        }
        if (!instance->playing)
            return instance;
        if (Audio_IsStreamed(instance)) {
            // A finished stream may pass its record only to another stream. Its playing flag can
            // still be set, so it is taken off its old emitter here.
            if (streamed && instance->finished && instance->stopCounter == 0) {
                Audio_LeaveEmitter(instance);
                return instance;
            }
            continue;
        }
        ALint state = Audio_SourceState(AudioInstance_Source(instance));
        // The source has run out but the record still says playing, so it is cleaned up now. A
        // paused source is in neither state and keeps its record.
        if (state == AL_INITIAL || state == AL_STOPPED) {
            Audio_FinishInstance(instance);
            return instance;
        }
    }
    // A stream also needs an index below the stream limit: with a limit of 4 and 4 records in use,
    // it gets no new record while an ordinary sound still may.
    if (n < g_Audio.instanceLimit && n < g_Audio.channelCount && (!streamed || n < streamLimit)) {
        SSoundInstance* instance = Audio_NewInstance(n);
        g_Audio.instances[n] = instance;
        g_Audio.instanceCount = n + 1;
        return instance;
    }
    SSoundInstance* candidate = nullptr;
    float bound = priority;
    for (int32_t i = 0; i < n; i++) {
        SSoundInstance* instance = g_Audio.instances[i];
        if (streamed && i >= streamLimit)
            break;
        if (!streamed && Audio_IsStreamed(instance))
            continue;
        // The bound drops with each match, so the lowest priority wins, and the first record among
        // equals. For a new priority of 5 against 7, 3, 3 the second record is taken; a sound of
        // equal priority is not displaced.
        if (instance->priority < bound) {
            candidate = instance;
            bound = instance->priority;
        }
    }
    if (candidate != nullptr)
        Audio_StopInstance(candidate, true);
    return candidate;
}

// True means the sound was started and the flags are set. A stream that fails to start or a sound
// without a buffer takes the instance off its emitter and returns false.
bool Audio_StartInstance(SSoundEntry* e, SSoundInstance* instance)
{
    if (Audio_NoAudio())
        return false;
    ALuint s = AudioInstance_Source(instance);
    if (e->isQueue) {
        alSourcePlay(s);
    } else {
        // The path is looked up once and kept in the entry; while the file cannot be found it
        // stays null, and the next play tries again.
        if (e->streamedFromFile && e->resolvedPath == nullptr && e->fileName != nullptr) {
            char path[LOADSAVE_PATH_SIZE];
            if (LoadSave_ResolveBundlePath(path, int(sizeof(path)), e->fileName) == 0
                && LoadSave_BundleFileExists(e->fileName))
                e->resolvedPath = Audio_CopyText(path);
        }
        if (SoundEntry_IsStreamed(e)) {
            if (g_OggAudio.PlaySound(instance->sourceIndex, e, instance->loop, instance->listenerMask, -1,
                                     e->startOffset)
                == -1) {
                Audio_LeaveEmitter(instance);
                return false;
            }
        } else {
            if (e->mixerBuffer <= 0) {
                Audio_LeaveEmitter(instance);
                return false;
            }
            alSourcei(s, AL_BUFFER, e->mixerBuffer);
            alBufferSetName(ALuint(e->mixerBuffer), e->fileName);
            ALenum error = alGetError();
            if (error != AL_NO_ERROR)
                g_pLogConsole->Output("Error setting sample buffer\n");
            alSourcei(s, AL_LOOPING, instance->loop ? AL_TRUE : AL_FALSE);
            // The offset applies to the buffer on the source, so it follows AL_BUFFER, and it
            // precedes the play call so that playback begins there.
            if (e->startOffset > 0.0f) {
                alSourcef(s, AL_SEC_OFFSET, e->startOffset);
                if (alGetError() != AL_NO_ERROR)
                    Audio_CheckError("set track position offset failed");
            }
            // The call names no source, so the instance's mask is set right before each play, here
            // and in Audio_ResumeInstance.
            alSetListenerMask(ALuint(instance->listenerMask));
            alSourcePlay(s);
        }
    }
    instance->finished = false;
    instance->streamed = SoundEntry_IsStreamed(e);
    instance->playing = true;
    return true;
}

// Prints the group message with the name Audio_GetName gives when the group is not loaded.
bool Audio_CheckGroupLoaded(int32_t soundId, SSoundEntry* e)
{
    if (AudioGroup_IsLoaded(e->group))
        return true;
    g_pLogConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), e->group);
    return false;
}

// Each play gets a fresh id, so an id kept from an earlier play does not match the reused record.
// Clearing the ramp end stops an old ramp from acting on the new sound.
void Audio_StampInstance(SSoundInstance* instance, int32_t soundId, bool loop, float priority)
{
    instance->instanceId = g_Audio.nextInstanceId++;
    instance->soundId = soundId;
    instance->loop = loop;
    instance->priority = priority;
    instance->gain = 1.0f;
    instance->rampEndTime = 0;
}

// Returns the new instance id, 0 for an unknown sound, or -1 when audio is inactive, the group is
// not loaded, no record is available or the queue is already playing.
int32_t Audio_PlaySound(int32_t soundId, int32_t loop, float priority)
{
    if (!Audio_Active())
        return -1;
    SSoundEntry* e = Audio_GetSound(soundId);
    if (e == nullptr) {
        g_pLogConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        return 0;
    }
    if (!Audio_CheckGroupLoaded(soundId, e))
        return -1;
    SSoundInstance* instance = Audio_GetFreeInstance(soundId, priority);
    if (instance == nullptr)
        return -1;
    ALuint s = AudioInstance_Source(instance);
    // Tested before stamping, so a queue that is already playing keeps its id and settings.
    if (e->isQueue && Audio_SourceState(s) == AL_PLAYING)
        return -1;
    // Takes any earlier error out of the way, so the check after the start reports on this play.
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        g_pLogConsole->Output("Error before playing sample %d\n", error);
    Audio_StampInstance(instance, soundId, loop > 0, priority);
    instance->listenerMask = g_Audio.defaultListenerMask;
    alSourcef(s, AL_MAX_DISTANCE, g_Audio.defaultMaxDistance);
    alSourcef(s, AL_GAIN, e->gain);
    alSourcef(s, AL_PITCH, e->pitch);
    // A relative source at the origin sits at the listener, so the sound is not positional. This
    // also replaces any position a previous play left on the source.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(s, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    Audio_StartInstance(e, instance);
    error = alGetError();
    if (error != AL_NO_ERROR)
        g_pLogConsole->Output("Error playing simple sound %d\n", error);
    return instance->instanceId;
}

// Returns a record to the free state. OpenAL refuses to change AL_BUFFER on a playing or paused
// source, so the source must have ended before this is called.
void Audio_FinishInstance(SSoundInstance* instance)
{
    instance->playing = false;
    instance->stopCounter = 0;
    instance->finished = false;
    Audio_LeaveEmitter(instance);
    Audio_DrainQueue(instance, instance->soundId, true);
    alSourcei(AudioInstance_Source(instance), AL_BUFFER, 0);
}

static bool AudioInstance_PlaysQueue(const SSoundInstance* instance)
{
    SSoundEntry* e = Audio_GetSound(instance->soundId);
    return e != nullptr && e->isQueue;
}

// Silences the source without stopping it. From here Audio_FindInstance no longer returns the
// instance and Audio_ApplyInstanceGain leaves it alone; a second call has no effect.
void Audio_FadeInstance(SSoundInstance* instance)
{
    if (instance->stopCounter != 0)
        return;
    instance->stopCounter = 1;
    instance->gain = 0.0f;
    instance->priority = AUDIO_STOPPING_PRIORITY;
    alSourcef(AudioInstance_Source(instance), AL_GAIN, 0.0f);
}

// A queue's record is accepted even when not playing, because buffers may still wait on its
// source.
void Audio_StopInstance(SSoundInstance* instance, bool hard)
{
    if (instance == nullptr || Audio_NoAudio() || (!instance->playing && !AudioInstance_PlaysQueue(instance)))
        return;
    if (!hard) {
        Audio_FadeInstance(instance);
        return;
    }
    instance->finished = true;
    SSoundEntry* e = Audio_GetSound(instance->soundId);
    // A stream keeps its playing and finished flags both set after this, the combination by which
    // Audio_GetFreeInstance recognises a record that another stream may take.
    if (e != nullptr && SoundEntry_IsStreamed(e)) {
        g_OggAudio.StopSound(instance->sourceIndex);
        return;
    }
    ALuint s = AudioInstance_Source(instance);
    // The stop must come before AL_BUFFER is cleared below, which OpenAL allows only on a source
    // that is not playing or paused.
    alSourceStop(s);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        g_pLogConsole->Output("Error stopping sound %d error code %d\n", instance->soundId, error);
    instance->playing = false;
    instance->stopCounter = 0;
    instance->finished = false;
    Audio_LeaveEmitter(instance);
    Audio_DrainQueue(instance, instance->soundId, true);
    alSourcei(s, AL_BUFFER, 0);
}

// An instance id stops one instance, a sound id every instance of that sound, in both cases by
// fading.
void Audio_StopSound(int32_t id)
{
    if (!Audio_Active())
        return;
    if (id >= AUDIO_INSTANCE_BASE) {
        if (SSoundInstance* instance = Audio_FindInstance(id))
            Audio_FadeInstance(instance);
        return;
    }
    for (int32_t i = 0; i < g_Audio.instanceCount; i++) {
        SSoundInstance* instance = g_Audio.instances[i];
        if (instance->soundId == id && !instance->finished && instance->stopCounter == 0
            && (instance->playing || AudioInstance_PlaysQueue(instance)))
            Audio_FadeInstance(instance);
    }
}

void Audio_StopAll(bool hard)
{
    if (!Audio_Active())
        return;
    for (int32_t i = 0; i < g_Audio.instanceCount; i++)
        Audio_StopInstance(g_Audio.instances[i], hard);
}

static bool AudioInstance_CanPause(const SSoundInstance* instance)
{
    return instance != nullptr && !Audio_NoAudio() && instance->playing && Audio_GetSound(instance->soundId) != nullptr;
}

void Audio_PauseInstance(SSoundInstance* instance)
{
    if (!AudioInstance_CanPause(instance))
        return;
    if (Audio_IsStreamed(instance)) {
        g_OggAudio.PauseSound(instance->sourceIndex);
        return;
    }
    ALuint s = AudioInstance_Source(instance);
    if (Audio_SourceState(s) != AL_PLAYING)
        return;
    alSourcePause(s);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        g_pLogConsole->Output("Error pausing sound %d error code %d\n", instance->soundId, error);
}

void Audio_ResumeInstance(SSoundInstance* instance)
{
    if (!AudioInstance_CanPause(instance))
        return;
    if (Audio_IsStreamed(instance)) {
        g_OggAudio.ResumeSound(instance->sourceIndex);
        return;
    }
    ALuint s = AudioInstance_Source(instance);
    // Only a paused source is resumed: playing a stopped one would start it again from the
    // beginning.
    if (Audio_SourceState(s) != AL_PAUSED)
        return;
    alSetListenerMask(ALuint(instance->listenerMask));
    alSourcePlay(s);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        g_pLogConsole->Output("Error resuming sound %d error code %d\n", instance->soundId, error);
}

// An instance id reaches at most one live instance. A sound id reaches every record that last held
// the sound, even an idle one, so the action itself must reject those, as AudioInstance_CanPause
// does.
template <class Action> static void Audio_ForSound(int32_t id, Action action)
{
    if (!Audio_Active())
        return;
    if (id >= AUDIO_INSTANCE_BASE) {
        if (SSoundInstance* instance = Audio_FindInstance(id))
            action(instance);
        return;
    }
    for (int32_t i = 0; i < g_Audio.instanceCount; i++)
        if (g_Audio.instances[i]->soundId == id)
            action(g_Audio.instances[i]);
}

void Audio_PauseSound(int32_t id) { Audio_ForSound(id, Audio_PauseInstance); }

void Audio_ResumeSound(int32_t id) { Audio_ForSound(id, Audio_ResumeInstance); }

void Audio_PauseAll()
{
    if (!Audio_Active())
        return;
    for (int32_t i = 0; i < g_Audio.instanceCount; i++)
        if (g_Audio.instances[i]->playing)
            Audio_PauseInstance(g_Audio.instances[i]);
}

// No note is kept of who paused a sound, so one paused singly before Audio_PauseAll is resumed
// here as well.
void Audio_ResumeAll()
{
    if (!Audio_Active())
        return;
    for (int32_t i = 0; i < g_Audio.instanceCount; i++)
        if (g_Audio.instances[i]->playing)
            Audio_ResumeInstance(g_Audio.instances[i]);
}
