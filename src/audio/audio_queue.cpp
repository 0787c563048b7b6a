// Play queues: chains of buffer sounds on one source, handing each played piece back as event 74.
#include "audio/audio_queue.h"

#include "audio/audio.h"
#include "audio/audio_buffer_sound.h"
#include "audio/sound_entry.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "data/async_post.h"
#include "data/ds_native.h"
#include "script/runtime_error.h"

namespace {

// The script buffer of the buffer sound over a mixer buffer, freeing that sound; -1 when none is.
int32_t AudioQueue_ReleasePiece(ALuint mixerBuffer)
{
    SoundTable& t = g_SoundTables.bufferSounds;
    for (int32_t i = 0; i < t.count; i++) {
        SSoundEntry* e = t.items[i];
        // The sign test comes before the cast because a negative value would turn into a large
        // unsigned one: -1 becomes 4294967295.
        if (e != nullptr && e->mixerBuffer > 0 && ALuint(e->mixerBuffer) == mixerBuffer) {
            // Read before the free, which takes the entry away.
            int32_t buffer = e->bufferIndex;
            Audio_FreeBufferSound(AUDIO_BUFFER_SOUND_BASE + i);
            return buffer;
        }
    }
    return -1;
}

void AudioQueue_PostPiece(int32_t queueId, int32_t buffer, bool shutdown)
{
    int32_t map = CreateDsMap(3, "queue_id", double(queueId), nullptr, "buffer_id", double(buffer), nullptr,
                              "queue_shutdown", shutdown ? 1.0 : 0.0, nullptr);
    Async_PostEventWithMap(map, 74);
}

// The upper bound is exclusive: AUDIO_STREAM_BASE itself is already a stream id.
bool IsQueueId(int32_t id) { return id >= AUDIO_QUEUE_BASE && id < AUDIO_STREAM_BASE; }

} // namespace

int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels)
{
    // The cast lets one comparison reject both ends: -1 becomes 4294967295, which is above 2,
    // while 0, 1 and 2 pass.
    if (uint32_t(channels) > 2) {
        RaiseError("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    if (format != AUDIO_BUFFER_U8 && format != AUDIO_BUFFER_S16) {
        RaiseError("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)");
        return -1;
    }
    SoundTable& t = g_SoundTables.queues;
    // The first empty slot is reused, so the id of a freed queue can come back for a new one. With
    // slots 0, 1 and 3 taken the new queue gets slot 2; the table grows only when no slot is
    // empty.
    int32_t slot = 0;
    while (slot < t.count && t.items[slot] != nullptr)
        slot++;
    if (slot == t.count)
        SoundTable_Resize(&t, t.count + 1);
    SSoundEntry* e = SoundEntry_New();
    e->mixerBuffer = -1;
    e->channels = 1;
    e->length = 0.0f;
    // The rate is clamped to 1000..48000: 500 becomes 1000, 96000 becomes 48000 and 22050 stays.
    // Every piece queued later is created with this rate, the format and the channels kept here.
    e->sampleRate = rate < 1000 ? 1000 : rate > 48000 ? 48000 : rate;
    e->queueFormat = format;
    e->queueChannels = channels;
    // The queue holds no instance until its first piece arrives in Audio_QueueSound.
    e->queueInstance = nullptr;
    e->isQueue = true;
    t.items[slot] = e;
    g_pLogConsole->Output("create queue %d\n", AUDIO_QUEUE_BASE + slot);
    return AUDIO_QUEUE_BASE + slot;
}

// Each call turns a stretch of the script's buffer into a buffer sound and chains that sound's
// mixer buffer to the queue's source. The first piece claims an instance and sets up its source;
// later pieces reuse both, so they all return the same instance id while the queue keeps that
// instance.
int32_t Audio_QueueSound(int32_t queueId, int32_t buffer, int32_t offset, int32_t length)
{
    if (!Audio_Active())
        return -1;
    SSoundEntry* q = IsQueueId(queueId) ? Audio_GetSound(queueId) : nullptr;
    if (q == nullptr) {
        g_pLogConsole->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    int32_t s = Audio_CreateBufferSound(buffer, q->queueFormat, q->sampleRate, offset, length, q->queueChannels);
    SSoundEntry* piece = s >= AUDIO_BUFFER_SOUND_BASE ? Audio_GetSound(s) : nullptr;
    if (piece == nullptr) {
        g_pLogConsole->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", s);
        return -1;
    }
    SSoundInstance* instance = q->queueInstance;
    if (instance == nullptr) {
        instance = Audio_GetFreeInstance(queueId, 10.0f);
        // Without a free instance the piece has nowhere to play.
        if (instance == nullptr) {
            // The piece was never queued on a source, so no later drain would find and free it.
            Audio_FreeBufferSound(s);
            return -1;
        }
        Audio_StampInstance(instance, queueId, false, 10.0f);
        instance->listenerMask = g_Audio.defaultListenerMask;
        ALuint src = g_Audio.sources[instance->sourceIndex];
        alSourcef(src, AL_MAX_DISTANCE, g_Audio.defaultMaxDistance);
        alSourcef(src, AL_GAIN, q->gain);
        alSourcef(src, AL_PITCH, q->pitch);
        // Relative to the listener, position zero is the listener's own place, so the queue is
        // neither panned nor faded as the listener moves.
        alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(src, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(src, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSourcei(src, AL_DISTANCE_MODEL, AL_NONE);
        q->queueInstance = instance;
    }
    if (piece->mixerBuffer != 0) {
        ALuint src = g_Audio.sources[instance->sourceIndex];
        ALuint b = ALuint(piece->mixerBuffer);
        // AL plays queued buffers in the order they were added, so the order of calls is the order
        // of the sound.
        alSourceQueueBuffers(src, 1, &b);
        if (alGetError() != AL_NO_ERROR)
            g_pLogConsole->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        // A looping source does not report its buffers as processed, and the hand-back in
        // Audio_DrainQueue depends on that count.
        alSourcei(src, AL_LOOPING, AL_FALSE);
        if (alGetError() != AL_NO_ERROR)
            g_pLogConsole->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    }
    return instance->instanceId;
}

int32_t Audio_FreePlayQueue(int32_t queueId)
{
    SoundTable& t = g_SoundTables.queues;
    // The reverse of the id made at creation: 200003 gives slot 3. An id below the base gives a
    // negative slot and is refused.
    int32_t slot = queueId - AUDIO_QUEUE_BASE;
    if (slot < 0 || slot >= t.count || t.items[slot] == nullptr)
        return 0;
    SSoundEntry* e = t.items[slot];
    SSoundInstance* instance = e->queueInstance;
    if (instance != nullptr) {
        ALuint src = g_Audio.sources[instance->sourceIndex];
        // Stopping marks all queued buffers as processed, but has no effect on a source that has
        // never played. Playing it first makes the stop count, so with three pieces waiting
        // `processed` becomes 3 and each of them is handed back.
        alSourcePlay(src);
        alSourceStop(src);
        ALint processed = 0;
        alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
        for (ALint i = 0; i < processed; i++) {
            ALuint b = 0;
            // Off the source first, then released: AL refuses to delete a buffer that is still
            // queued.
            alSourceUnqueueBuffers(src, 1, &b);
            int32_t buffer = AudioQueue_ReleasePiece(b);
            if (IsQueueId(instance->soundId))
                AudioQueue_PostPiece(slot, buffer, true);
        }
        Audio_StopInstance(instance, true);
    }
    // The entry's contents go first, then the entry itself; the null slot then marks the place as
    // free for Audio_CreatePlayQueue.
    Audio_FreeSoundEntry(e);
    MemoryManager::Free(e);
    t.items[slot] = nullptr;
    return 1;
}

// Only pieces already played are taken off; the one playing and those waiting stay queued. The
// count is read once, so a piece that ends during the loop is left for the next call.
void Audio_DrainQueue(SSoundInstance* instance, int32_t queueId, bool shutdown)
{
    if (instance == nullptr)
        return;
    ALuint src = g_Audio.sources[instance->sourceIndex];
    ALint processed = 0;
    alGetSourcei(src, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; i++) {
        ALuint b = 0;
        alSourceUnqueueBuffers(src, 1, &b);
        int32_t buffer = AudioQueue_ReleasePiece(b);
        // The buffers come off the source in either case, but the event is posted only if the
        // instance belongs to a queue.
        if (IsQueueId(instance->soundId))
            AudioQueue_PostPiece(queueId, buffer, shutdown);
    }
}
