// Mixer sources: generation and deletion, play states, parameters and buffer queues.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "mixer/mixer_state.h"
#include "core/memory_manager.h"

// Implements the OpenAL source calls: creating and deleting sources, changing their play state,
// reading and writing parameters, and managing buffer queues. Calls do nothing without a current
// context, and they change source state under that context's mixer lock. Live sources form a
// doubly linked list, deleted ones wait in a free list for reuse, and a queue is a chain that runs
// through the buffers themselves. Three helper templates share the locking and name lookup and
// differ in which errors they raise. Playing only sets state and position here; the advance step
// later moves the offset and counts finished buffers.
static void Source_Defaults(MixSource* s, ALuint name)
{
    // Everything not set below starts as zero or null, including minGain, the queue and the list
    // links. A caller reusing a source must therefore read its name, next link and queue before
    // this call.
    std::memset(static_cast<void*>(s), 0, sizeof(MixSource));
    s->name = name;
    s->listenerMask = 1;
    s->state = AL_INITIAL;
    s->currentPitchFactor = 1.0f;
    s->pitch = 1.0f;
    s->appliedGain = 1.0f;
    s->gain = 1.0f;
    s->maxGain = 1.0f;
    // Cone angles are compared with an angle of at most 180 degrees, so 360 keeps every direction
    // inside the inner cone at full gain.
    s->coneInnerAngle = 360.0f;
    s->coneOuterAngle = 360.0f;
    s->referenceDistance = 1.0f;
    s->maxDistance = FLT_MAX;
    s->rolloffFactor = 1.0f;
    s->distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    s->dopplerFactor = 1.0f;
    s->sourceType = AL_UNDETERMINED;
    s->blockPitchFactor = 1.0f;
}

// Truncation toward zero that stays defined for huge values and NaN.
static ALint Source_Truncate(float v)
{
    // NaN is the one value that differs from itself.
    if (!(v == v))
        return 0;
    // As a float this constant rounds to 2147483648, so the test catches every value too large for
    // the cast.
    if (v >= 2147483647.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return ALint(v);
}

static uint32_t Source_Frames(double v)
{
    // Written as a negation so that NaN gives 0 along with negative values; values too large for
    // 32 bits are held at the maximum below.
    if (!(v >= 0.0))
        return 0;
    if (v >= 4294967295.0)
        return 0xFFFFFFFFu;
    return uint32_t(v);
}

void alGenSources(ALsizei n, ALuint* names)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr || names == nullptr)
        return;
    Mixer_Lock(c);
    for (ALsizei i = 0; i < n; i++) {
        MixSource* s = c->freeSources;
        ALuint name;
        // A reused source keeps its old name, so a name handed out earlier can come back after its
        // source was deleted.
        if (s != nullptr) {
            c->freeSources = s->next;
            name = s->name;
            // The old queue's buffers become free to queue again.
            for (MixBuffer* b = s->queueHead; b != nullptr;) {
                // The link has to be read before it is cleared, or the walk would end at the first
                // buffer.
                MixBuffer* next = b->queueNext;
                b->queueNext = b->queuePrevious = nullptr;
                b->queueOwner = nullptr;
                b = next;
            }
        } else {
            s = static_cast<MixSource*>(MemoryManager::Alloc(sizeof(MixSource), __FILE__, __LINE__, true));
            name = c->nextSourceName++;
        }
        Source_Defaults(s, name);
        Mixer_IndexSource(c, name, s);
        // New sources go to the tail. Their next link is already null from the defaults, so only
        // the previous link and the old tail need setting.
        s->previous = c->sourceTail;
        if (c->sourceTail != nullptr)
            c->sourceTail->next = s;
        else
            c->sourceHead = s;
        c->sourceTail = s;
        names[i] = name;
    }
    Mixer_Unlock(c);
}

void alDeleteSources(ALsizei n, const ALuint* names)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr || names == nullptr)
        return;
    Mixer_Lock(c);
    for (ALsizei i = 0; i < n; i++) {
        MixSource* s = Mixer_FindSource(c, names[i]);
        // Unknown names are skipped without an error, and the rest of the array is still deleted.
        if (s == nullptr)
            continue;
        if (s->previous != nullptr)
            s->previous->next = s->next;
        else
            c->sourceHead = s->next;
        if (s->next != nullptr)
            s->next->previous = s->previous;
        else
            c->sourceTail = s->previous;
        Mixer_IndexSource(c, s->name, nullptr);
        s->previous = nullptr;
        // The next link now serves the free list, so the source had to leave the live list first.
        // Its buffer queue stays attached until alGenSources takes this entry again and releases
        // the buffers.
        s->next = c->freeSources;
        c->freeSources = s;
    }
    Mixer_Unlock(c);
}

// Runs `action` on the named source under the lock; an unknown name raises AL_INVALID_NAME.
template <class Action> static void Source_With(ALuint name, Action action)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr)
        return;
    Mixer_Lock(c);
    MixSource* s = Mixer_FindSource(c, name);
    if (s == nullptr)
        Mixer_SetError(AL_INVALID_NAME);
    else
        action(c, s);
    Mixer_Unlock(c);
}

static void Source_Play(ALCcontext* c, MixSource* s, int64_t playTime)
{
    // The old state is needed after it is overwritten: a paused source resumes where it was, while
    // any other, even one already playing, goes back to offset 0.
    int32_t old = s->state;
    s->state = AL_PLAYING;
    // Each play takes the mask over from the context, so a mask set with alSourceSetListenerMask
    // lasts only until the next play.
    s->listenerMask = c->listenerMask;
    s->playTime = playTime;
    s->firstMix = true;
    // Drops a mark left from before this call, so that aluAdvanceSources does not move the
    // position until the source has been mixed again.
    s->mixedThisBlock = false;
    if (old != AL_PAUSED) {
        s->offset = 0;
        s->fraction = 0;
    }
    // With 0 here the advance counts a whole block, unless a positive number is stored before it
    // runs.
    s->startedFrames = 0;
}

void alSourcePlay(ALuint name)
{
    // Read before the lock is taken, so time spent waiting for the lock does not shift the start
    // time.
    int64_t now = g_AudioTickTime.load(std::memory_order_acquire);
    Source_With(name, [now](ALCcontext* c, MixSource* s) { Source_Play(c, s, now); });
}

void alSourcePlayv(ALsizei n, const ALuint* names)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr || names == nullptr)
        return;
    // One time and one hold of the lock serve the whole array, so its sources all get the same
    // play time. An unknown name raises an error but does not keep the others from starting.
    int64_t now = g_AudioTickTime.load(std::memory_order_acquire);
    Mixer_Lock(c);
    for (ALsizei i = 0; i < n; i++) {
        MixSource* s = Mixer_FindSource(c, names[i]);
        if (s == nullptr)
            Mixer_SetError(AL_INVALID_NAME);
        else
            Source_Play(c, s, now);
    }
    Mixer_Unlock(c);
}

void alSourcePause(ALuint name)
{
    Source_With(name, [](ALCcontext*, MixSource* s) { s->state = AL_PAUSED; });
}

void alSourceStop(ALuint name)
{
    Source_With(name, [](ALCcontext*, MixSource* s) {
        s->state = AL_STOPPED;
        // Counts the whole queue as played, which lets alSourceUnqueueBuffers take every buffer
        // out after a stop.
        s->buffersProcessed = s->buffersQueued;
    });
}

void alSourceSetListenerMask(ALuint name, ALuint mask)
{
    Source_With(name, [mask](ALCcontext*, MixSource* s) { s->listenerMask = mask; });
}

// NaN fails both comparisons and so counts as out of range.
static bool Source_InRange(float v, float low, float high) { return v >= low && v <= high; }

static void Source_SetFloat(MixSource* s, ALenum param, float v)
{
    // Each case assigns its check to ok and stores the value only if the check holds, so a
    // rejected value leaves the old one in place and raises AL_INVALID_VALUE at the end.
    bool ok = true;
    switch (param) {
    case AL_CONE_INNER_ANGLE: if ((ok = Source_InRange(v, 0.0f, 360.0f))) s->coneInnerAngle = v; break;
    case AL_CONE_OUTER_ANGLE: if ((ok = Source_InRange(v, 0.0f, 360.0f))) s->coneOuterAngle = v; break;
    // A pitch of 0 is accepted but stored as 0.001, since a zero pitch would give a zero step and
    // hold the play position still.
    case AL_PITCH: if ((ok = v >= 0.0f)) s->pitch = v < 0.001f ? 0.001f : v; break;
    case AL_GAIN: if ((ok = v >= 0.0f)) s->gain = v; break;
    case AL_MIN_GAIN: if ((ok = Source_InRange(v, 0.0f, 1.0f))) s->minGain = v; break;
    case AL_MAX_GAIN: if ((ok = Source_InRange(v, 0.0f, 1.0f))) s->maxGain = v; break;
    case AL_REFERENCE_DISTANCE: if ((ok = v >= 0.0f)) s->referenceDistance = v; break;
    case AL_ROLLOFF_FACTOR: if ((ok = v >= 0.0f)) s->rolloffFactor = v; break;
    case AL_CONE_OUTER_GAIN: if ((ok = Source_InRange(v, 0.0f, 1.0f))) s->coneOuterGain = v; break;
    case AL_MAX_DISTANCE: if ((ok = v >= 0.0f)) s->maxDistance = v; break;
    case AL_SEC_OFFSET:
        // Seconds become frames at the buffer's own rate: 0.5 s at 44100 Hz is frame 22050.
        // Without a current buffer a valid value is ignored without an error.
        if ((ok = v >= 0.0f) && s->currentBuffer != nullptr)
            s->offset = Source_Frames(double(s->currentBuffer->frequency) * double(v));
        break;
    case AL_SAMPLE_OFFSET: if ((ok = v >= 0.0f)) s->offset = Source_Frames(v); break;
    case AL_BYTE_OFFSET: ok = v >= 0.0f; break;
    case AL_SOURCE_DOPPLER_FACTOR: if ((ok = Source_InRange(v, 0.0f, 1.0f))) s->dopplerFactor = v; break;
    // Returns at once, so an unknown parameter raises this error alone.
    default: Mixer_SetError(AL_INVALID_ENUM); return;
    }
    if (!ok)
        Mixer_SetError(AL_INVALID_VALUE);
}

// Setters ignore unknown sources without an error.
template <class Action> static void Source_Quietly(ALuint name, Action action)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr)
        return;
    Mixer_Lock(c);
    MixSource* s = Mixer_FindSource(c, name);
    if (s != nullptr)
        action(c, s);
    Mixer_Unlock(c);
}

void alSourcef(ALuint name, ALenum param, ALfloat value)
{
    Source_Quietly(name, [&](ALCcontext*, MixSource* s) { Source_SetFloat(s, param, value); });
}

void alSource3f(ALuint name, ALenum param, ALfloat x, ALfloat y, ALfloat z)
{
    Source_Quietly(name, [&](ALCcontext*, MixSource* s) {
        // Picks the target array first, so the three components are written in one place and an
        // unknown parameter changes nothing.
        float* v = param == AL_POSITION ? s->position
                 : param == AL_VELOCITY ? s->velocity
                 : param == AL_DIRECTION ? s->direction : nullptr;
        if (v == nullptr) {
            Mixer_SetError(AL_INVALID_ENUM);
            return;
        }
        v[0] = x;
        v[1] = y;
        v[2] = z;
    });
}

void alSourcei(ALuint name, ALenum param, ALint value)
{
    Source_Quietly(name, [&](ALCcontext* c, MixSource* s) {
        switch (param) {
        case AL_SOURCE_RELATIVE:
        case AL_LOOPING:
            // These two flags accept exactly 0 and 1, unlike AL_SOURCE_NO_PANNING below, where any
            // non-zero value counts as true.
            if (value != 0 && value != 1)
                Mixer_SetError(AL_INVALID_VALUE);
            else if (param == AL_LOOPING)
                s->looping = value != 0;
            else
                s->sourceRelative = value != 0;
            break;
        case AL_BUFFER: {
            // The buffer can be changed only before the first play or after a stop; a playing or
            // paused source keeps its buffer and the call raises an error.
            if (s->state != AL_STOPPED && s->state != AL_INITIAL) {
                Mixer_SetError(AL_INVALID_VALUE);
                break;
            }
            MixBuffer* b = Mixer_FindBuffer(c, ALuint(value));
            // A name that finds no buffer detaches the current one instead of raising an error.
            if (b != nullptr) {
                s->currentBuffer = b;
                s->offset = uint32_t(b->loopStart);
            } else {
                s->currentBuffer = nullptr;
                s->buffersProcessed = 0;
                s->offset = 0;
            }
            break;
        }
        case AL_DISTANCE_MODEL: s->distanceModel = value; break;
        case AL_SOURCE_NO_PANNING: s->noPanning = value != 0; break;
        default: Mixer_SetError(AL_INVALID_ENUM); break;
        }
    });
}

static bool Source_Positioned(const MixSource* s)
{
    // Outside these two states, or without a buffer, the offset getters report 0 whatever the
    // offset field holds.
    return (s->state == AL_PLAYING || s->state == AL_PAUSED) && s->currentBuffer != nullptr;
}

static double Source_SecOffset(const MixSource* s)
{
    // The frequency check keeps the division below from dividing by zero.
    if (!Source_Positioned(s) || s->currentBuffer->frequency <= 0)
        return 0.0;
    return double(s->offset) / double(s->currentBuffer->frequency);
}

// The getters check the output first, then the name.
template <class T, class Action> static void Source_Get(ALuint name, T* out, Action action)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr)
        return;
    Mixer_Lock(c);
    // On either error the caller's output is left unwritten, so it keeps whatever it held before.
    MixSource* s = nullptr;
    if (out == nullptr)
        Mixer_SetError(AL_INVALID_VALUE);
    else if ((s = Mixer_FindSource(c, name)) == nullptr)
        Mixer_SetError(AL_INVALID_NAME);
    else
        action(s);
    Mixer_Unlock(c);
}

void alGetSourcef(ALuint name, ALenum param, ALfloat* value)
{
    Source_Get(name, value, [&](MixSource* s) {
        switch (param) {
        case AL_CONE_INNER_ANGLE: *value = s->coneInnerAngle; break;
        case AL_CONE_OUTER_ANGLE: *value = s->coneOuterAngle; break;
        case AL_PITCH: *value = s->pitch; break;
        // Reads appliedGain, a separate field from the gain that alSourcef stores; both start at
        // 1.
        case AL_GAIN: *value = s->appliedGain; break;
        case AL_MIN_GAIN: *value = s->minGain; break;
        case AL_MAX_GAIN: *value = s->maxGain; break;
        case AL_REFERENCE_DISTANCE: *value = s->referenceDistance; break;
        case AL_ROLLOFF_FACTOR: *value = s->rolloffFactor; break;
        case AL_CONE_OUTER_GAIN: *value = s->coneOuterGain; break;
        case AL_MAX_DISTANCE: *value = s->maxDistance; break;
        case AL_SEC_OFFSET: *value = float(Source_SecOffset(s)); break;
        case AL_SAMPLE_OFFSET: *value = Source_Positioned(s) ? float(s->offset) : 0.0f; break;
        case AL_BYTE_OFFSET: *value = 0.0f; break;
        case AL_SOURCE_DOPPLER_FACTOR: *value = s->dopplerFactor; break;
        default: Mixer_SetError(AL_INVALID_ENUM); break;
        }
    });
}

void alGetSourcei(ALuint name, ALenum param, ALint* value)
{
    Source_Get(name, value, [&](MixSource* s) {
        switch (param) {
        case AL_SOURCE_RELATIVE: *value = s->sourceRelative ? 1 : 0; break;
        case AL_CONE_INNER_ANGLE: *value = Source_Truncate(s->coneInnerAngle); break;
        case AL_CONE_OUTER_ANGLE: *value = Source_Truncate(s->coneOuterAngle); break;
        case AL_LOOPING: *value = s->looping ? 1 : 0; break;
        // Tells only whether a buffer is attached, as 1 or 0, and not its name.
        case AL_BUFFER: *value = s->currentBuffer != nullptr ? 1 : 0; break;
        case AL_SOURCE_STATE: *value = s->state; break;
        case AL_BUFFERS_QUEUED: *value = s->buffersQueued; break;
        case AL_BUFFERS_PROCESSED: *value = s->buffersProcessed; break;
        case AL_REFERENCE_DISTANCE: *value = Source_Truncate(s->referenceDistance); break;
        case AL_ROLLOFF_FACTOR: *value = Source_Truncate(s->rolloffFactor); break;
        // The default of FLT_MAX does not fit an integer and reads back as 2147483647.
        case AL_MAX_DISTANCE: *value = Source_Truncate(s->maxDistance); break;
        case AL_SEC_OFFSET: *value = Source_Truncate(float(Source_SecOffset(s))); break;
        // Limited before the cast, because the offset is unsigned: 3000000000 would not fit ALint
        // and is reported as 2147483647.
        case AL_SAMPLE_OFFSET: *value = Source_Positioned(s) ? ALint(s->offset > 0x7FFFFFFFu ? 0x7FFFFFFFu : s->offset) : 0; break;
        case AL_BYTE_OFFSET: *value = 0; break;
        case AL_SOURCE_TYPE: *value = s->sourceType; break;
        case AL_SOURCE_DOPPLER_FACTOR: *value = Source_Truncate(s->dopplerFactor); break;
        case AL_DISTANCE_MODEL: *value = s->distanceModel; break;
        default: Mixer_SetError(AL_INVALID_ENUM); break;
        }
    });
}

void alSourceQueueBuffers(ALuint name, ALsizei n, const ALuint* buffers)
{
    if (buffers == nullptr)
        return;
    Source_With(name, [&](ALCcontext* c, MixSource* s) {
        for (ALsizei i = 0; i < n; i++) {
            MixBuffer* b = Mixer_FindBuffer(c, buffers[i]);
            // A buffer sits in one queue at most: queueing it twice would knot the queue links.
            if (b == nullptr || b->queueOwner != nullptr)
                continue;
            b->queueOwner = s;
            b->queueNext = nullptr;
            // The new buffer is linked to the old tail before the tail moves; an empty queue takes
            // it as its head as well.
            b->queuePrevious = s->queueTail;
            if (s->queueTail != nullptr)
                s->queueTail->queueNext = b;
            else
                s->queueHead = b;
            s->queueTail = b;
            s->buffersQueued++;
        }
        // A source that already has a current buffer stays on it; one without starts at the head
        // of the queue.
        if (s->currentBuffer == nullptr)
            s->currentBuffer = s->queueHead;
    });
}

void alSourceUnqueueBuffers(ALuint name, ALsizei n, ALuint* buffers)
{
    if (buffers == nullptr)
        return;
    Source_With(name, [&](ALCcontext*, MixSource* s) {
        // All or nothing: asking for 3 buffers when 2 have been played raises an error, removes
        // none and writes no names.
        if (s->buffersProcessed < n) {
            Mixer_SetError(AL_INVALID_VALUE);
            return;
        }
        for (ALsizei i = 0; i < n && s->queueHead != nullptr; i++) {
            MixBuffer* b = s->queueHead;
            // The head moves on before the buffer's own links are cleared below, as they hold the
            // only way to the next buffer.
            s->queueHead = b->queueNext;
            if (s->queueHead != nullptr)
                s->queueHead->queuePrevious = nullptr;
            else
                s->queueTail = nullptr;
            buffers[i] = b->name;
            b->queueNext = nullptr;
            b->queuePrevious = nullptr;
            b->queueOwner = nullptr;
            // Keeps the source from pointing at a buffer it no longer owns. The next
            // alSourceQueueBuffers call sets the current buffer from the queue again.
            if (s->currentBuffer == b)
                s->currentBuffer = nullptr;
            // Both counts fall together, so the number of queued buffers still to be played stays
            // the same.
            s->buffersQueued--;
            s->buffersProcessed--;
        }
    });
}
