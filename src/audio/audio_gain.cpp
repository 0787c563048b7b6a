// Gains with timed ramps, pitch, sound length and track position.
#include <cmath>

#include "audio/audio.h"
#include "audio/audio_emitter.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_channel.h"
#include "core/console.h"

float Audio_EffectiveGain(const SSoundInstance* instance)
{
    SSoundEntry* e = Audio_GetSound(instance->soundId);
    float entryGain = e != nullptr && !Audio_NoAudio() ? e->gain : 1.0f;
    float emitterGain = instance->emitter != nullptr ? instance->emitter->gain : 1.0f;
    return entryGain * instance->gain * emitterGain;
}

// Skips instances that are stopping: Audio_FadeInstance has already put their source at gain 0,
// and a later gain change must not make them audible again.
void Audio_ApplyInstanceGain(SSoundInstance* instance)
{
    if (instance->playing && instance->stopCounter == 0 && instance->sourceIndex >= 0)
        alSourcef(g_Audio.sources[instance->sourceIndex], AL_GAIN, Audio_EffectiveGain(instance));
}

// The entry gain is a factor in every instance of the sound, so each one has to be recomputed when
// it changes.
void Audio_ApplySoundGain(int32_t soundId)
{
    for (int32_t i = 0; i < g_Audio.instanceCount; i++)
        if (g_Audio.instances[i]->soundId == soundId)
            Audio_ApplyInstanceGain(g_Audio.instances[i]);
}

// One gain with its ramp: a time starts a ramp, 0 sets the gain at once (and ends a running ramp).
// True when the gain was set at once.
static bool Audio_SetGain(float* gain, float* rampStart, float* rampTarget, int64_t* startTime, int64_t* endTime,
                          float value, int32_t milliseconds)
{
    // Times are in microseconds: a ramp of 500 ms ends 500000 after now. The ramp starts from the
    // current gain, so a new ramp begun in the middle of another one continues without a jump.
    if (milliseconds != 0) {
        int64_t now = Audio_Now();
        *rampStart = *gain;
        *rampTarget = value;
        *startTime = now;
        *endTime = now + int64_t(milliseconds) * 1000;
        return false;
    }
    // Nothing to do only if no ramp is running. With a ramp under way, an equal value still has to
    // go through, because clearing the end time is what stops the ramp.
    if (value == *gain && *endTime == 0)
        return false;
    *gain = value;
    *endTime = 0;
    return true;
}

void Audio_SetInstanceGain(SSoundInstance* instance, float gain, int32_t milliseconds)
{
    if (Audio_SetGain(&instance->gain, &instance->rampStartGain, &instance->rampTargetGain, &instance->rampStartTime,
                      &instance->rampEndTime, gain, milliseconds))
        Audio_ApplyInstanceGain(instance);
}

// Negative gains become 0. A sound id changes the entry, and through it all its instances; an
// instance id changes that one alone, and is ignored once the instance has stopped or begun to
// stop.
void Audio_SoundGain(int32_t id, float gain, int32_t milliseconds)
{
    if (!Audio_Active())
        return;
    if (gain < 0.0f)
        gain = 0.0f;
    if (id < AUDIO_INSTANCE_BASE) {
        SSoundEntry* e = Audio_GetSound(id);
        if (e == nullptr)
            return;
        // Streams do not ramp.
        if (id >= AUDIO_STREAM_BASE && milliseconds != 0)
            milliseconds = 0;
        if (Audio_SetGain(&e->gain, &e->rampStartGain, &e->rampTargetGain, &e->rampStartTime, &e->rampEndTime, gain,
                          milliseconds))
            Audio_ApplySoundGain(id);
        return;
    }
    SSoundInstance* instance = Audio_FindInstance(id);
    if (instance != nullptr)
        Audio_SetInstanceGain(instance, gain, milliseconds);
}

void Audio_SoundPitch(int32_t id, float pitch)
{
    if (!Audio_Active())
        return;
    // OpenAL accepts only pitches above zero, so 0 or a negative value becomes 0.0039; 1000
    // becomes 256.
    if (pitch < 0.0039f)
        pitch = 0.0039f;
    if (pitch > 256.0f)
        pitch = 256.0f;
    if (id >= AUDIO_INSTANCE_BASE) {
        SSoundInstance* instance = Audio_FindInstance(id);
        if (instance == nullptr)
            return;
        instance->pitch = pitch;
        if (instance->sourceIndex >= 0)
            alSourcef(g_Audio.sources[instance->sourceIndex], AL_PITCH, pitch);
        return;
    }
    // The entry keeps the pitch for later plays, which Audio_PlaySound copies to the source; the
    // loop below brings the instances already playing up to date.
    if (SSoundEntry* e = Audio_GetSound(id))
        e->pitch = pitch;
    for (int32_t i = 0; i < g_Audio.instanceCount; i++) {
        SSoundInstance* instance = g_Audio.instances[i];
        if (instance->soundId != id || !instance->playing || instance->stopCounter != 0)
            continue;
        float emitterPitch = instance->emitter != nullptr ? instance->emitter->pitch : 1.0f;
        alSourcef(g_Audio.sources[instance->sourceIndex], AL_PITCH, pitch * emitterPitch);
    }
}

static SSoundEntry* Audio_EntryOfId(int32_t id)
{
    if (id < AUDIO_INSTANCE_BASE)
        return Audio_GetSound(id);
    SSoundInstance* instance = Audio_FindInstance(id);
    return instance != nullptr ? Audio_GetSound(instance->soundId) : nullptr;
}

// Returns seconds, or -1 when audio is inactive, the id finds nothing or OpenAL reports an error.
// A positive length is kept in the entry, so the buffer or stream is queried only until one is
// known.
float Audio_GetSoundLength(int32_t id)
{
    if (!Audio_Active())
        return -1.0f;
    SSoundEntry* e = Audio_EntryOfId(id);
    if (e == nullptr)
        return -1.0f;
    if (e->length > 0.0f)
        return e->length;
    if (SoundEntry_IsStreamed(e)) {
        g_OggAudio.ReadStreamInfo(e);
        return e->length;
    }
    if (e->mixerBuffer <= 0)
        return e->length;
    ALint size = 0, bits = 0, channels = 0, frequency = 0;
    ALuint b = ALuint(e->mixerBuffer);
    // Clears an older error, so that the check after the four queries speaks for them alone.
    alGetError();
    alGetBufferi(b, AL_SIZE, &size);
    alGetBufferi(b, AL_BITS, &bits);
    alGetBufferi(b, AL_CHANNELS, &channels);
    alGetBufferi(b, AL_FREQUENCY, &frequency);
    if (alGetError() != AL_NO_ERROR)
        return -1.0f;
    // A generated buffer never filled has no layout: its stored length stands.
    if (channels <= 0 || bits < 8 || frequency <= 0)
        return e->length;
    // Bytes to frames to seconds: 176400 bytes of 16-bit stereo at 44100 Hz are 176400 / 2 / 2 =
    // 44100 frames, or 1 second.
    e->length = float(size / channels / (bits / 8)) / float(frequency);
    return e->length;
}

void Audio_SetTrackPos(int32_t id, float seconds)
{
    if (!Audio_Active())
        return;
    if (seconds < 0.0f)
        seconds = 0.0f;
    if (id < AUDIO_INSTANCE_BASE) {
        SSoundEntry* e = Audio_GetSound(id);
        if (e == nullptr)
            return;
        if (e->isQueue) {
            g_pLogConsole->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
            return;
        }
        // For a sound id this sets where later plays start and leaves running instances alone. A
        // position at or past the end is ignored, and so is any position while the length is
        // unknown, since -1 is below every allowed value.
        if (seconds < Audio_GetSoundLength(id))
            e->startOffset = seconds;
        return;
    }
    SSoundInstance* instance = Audio_FindInstance(id);
    if (instance == nullptr)
        return;
    SSoundEntry* e = Audio_GetSound(instance->soundId);
    if (e == nullptr)
        return;
    if (SoundEntry_IsStreamed(e)) {
        g_OggAudio.SeekSound(instance->sourceIndex, seconds);
        return;
    }
    if (Audio_IsInstancePlaying(instance)) {
        alSourcef(g_Audio.sources[instance->sourceIndex], AL_SEC_OFFSET, seconds);
        if (alGetError() != AL_NO_ERROR)
            Audio_CheckError("Set track position failed");
    }
}

// Played buffers, the source's offset in the queued one and where the stream was last sought to.
static float Audio_GetStreamTrackPos(SSoundInstance* instance, SSoundEntry* e)
{
    if (instance->finished)
        return 0.0f;
    // The sample rate converts frames to seconds, so it is read from the stream if it is not known
    // yet; if it is still missing, the test further down returns 0 before the division.
    if (e->sampleRate < 1)
        g_OggAudio.ReadStreamInfo(e);
    ALuint s = g_Audio.sources[instance->sourceIndex];
    ALint sampleOffset = 0;
    alGetSourcei(s, AL_SAMPLE_OFFSET, &sampleOffset);
    if (alGetError() != AL_NO_ERROR)
        Audio_CheckError("Audio_GetTrackPos");
    SOggChannel* ch = g_OggAudio.FindChannel(instance->sourceIndex, instance->syncGroup);
    if (ch == nullptr || e->sampleRate <= 0)
        return 0.0f;
    ALint processed = 0;
    alGetSourcei(s, AL_BUFFERS_PROCESSED, &processed);
    int32_t channels = e->channels > 0 ? e->channels : 1;
    // Samples take 2 bytes, so a stereo frame is 4 bytes and each full chunk counts for
    // OGG_CHUNK_BYTES / 4 frames.
    int64_t frames = int64_t(ch->buffersPlayed.load() + processed) * (OGG_CHUNK_BYTES / (2 * channels)) + sampleOffset;
    // 88200 frames at 44100 Hz after a seek to 10 s give 12 s. If the sound lasts 5 s, a looping
    // instance reports 12 modulo 5 = 2, and one that does not loop reports 5.
    float position = float(double(frames) / double(e->sampleRate)) + ch->seekSeconds;
    if (position > e->length)
        return instance->loop && e->length > 0.0f ? fmodf(position, e->length) : e->length;
    return position;
}

float Audio_GetTrackPos(int32_t id)
{
    if (!Audio_Active())
        return 0.0f;
    SSoundInstance* instance = nullptr;
    if (id < AUDIO_INSTANCE_BASE) {
        SSoundEntry* e = Audio_GetSound(id);
        if (e == nullptr)
            return 0.0f;
        // An ordinary sound id answers with its stored start offset, not with the position of any
        // instance. A queue has no such offset in use, so its instance is looked up instead.
        if (!e->isQueue)
            return e->startOffset;
        instance = Audio_FindInstanceOfSound(id);
    } else {
        instance = Audio_FindInstance(id);
    }
    if (instance == nullptr)
        return 0.0f;
    SSoundEntry* e = Audio_GetSound(instance->soundId);
    if (e == nullptr)
        return 0.0f;
    if (SoundEntry_IsStreamed(e))
        return Audio_GetStreamTrackPos(instance, e);
    ALfloat offset = 0.0f;
    alGetSourcef(g_Audio.sources[instance->sourceIndex], AL_SEC_OFFSET, &offset);
    return offset;
}
