// Mixer buffers: records that refer to their owner's sample data, and their removal from sources.
#include <cstring>

#include "mixer/mixer_state.h"
#include "core/memory_manager.h"
#include "core/text.h"

// Creates, fills, queries and deletes buffer records, which the current context keeps both in a
// linked list and in a table indexed by name. Sample data is referenced, not copied, so it must
// outlive its use by the mixer; alBufferOwnsData hands its release over to the buffer. The public
// calls do nothing without a current context and hold its lock while they touch records. Deletion
// detaches a buffer from the sources before its memory goes.
static const char s_defaultName[] = "test";

void alGenBuffers(ALsizei n, ALuint* names)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr || names == nullptr)
        return;
    Mixer_Lock(c);
    for (ALsizei i = 0; i < n; i++) {
        MixBuffer* b = static_cast<MixBuffer*>(MemoryManager::Alloc(sizeof(MixBuffer), __FILE__, __LINE__, true));
        // Names count upwards and a deleted one is not put back, so a stale name finds an empty
        // slot instead of somebody else's buffer.
        b->name = c->nextBufferName++;
        Mixer_IndexBuffer(c, b->name, b);
        b->textName = ZyStrDup(s_defaultName);
        b->previous = c->bufferTail;
        if (c->bufferTail != nullptr)
            c->bufferTail->next = b;
        else
            c->bufferHead = b;
        c->bufferTail = b;
        names[i] = b->name;
    }
    Mixer_Unlock(c);
}

// Takes the buffer off one source: out of its queue (with the counts) and, when current, hands the
// source on to the buffer's successor or stops it.
static void MixerBuffer_DetachFrom(MixSource* s, MixBuffer* b)
{
    // Position in the queue, compared below with the number of buffers already played.
    int32_t index = 0;
    bool queued = false;
    for (MixBuffer* q = s->queueHead; q != nullptr; q = q->queueNext, index++)
        if (q == b) {
            queued = true;
            break;
        }
    // Read before the unlinking below clears queueNext. A current buffer that is not in the queue
    // has no successor, so its source stops.
    MixBuffer* successor = queued ? b->queueNext : nullptr;
    if (queued) {
        if (b->queuePrevious != nullptr)
            b->queuePrevious->queueNext = b->queueNext;
        else
            s->queueHead = b->queueNext;
        if (b->queueNext != nullptr)
            b->queueNext->queuePrevious = b->queuePrevious;
        else
            s->queueTail = b->queuePrevious;
        b->queueNext = nullptr;
        b->queuePrevious = nullptr;
        b->queueOwner = nullptr;
        s->buffersQueued--;
        // Played buffers sit at the front of the queue. With three queued and two processed,
        // removing index 1 leaves one processed, while removing index 2 leaves the count at two.
        if (index < s->buffersProcessed)
            s->buffersProcessed--;
    }
    if (s->currentBuffer != b)
        return;
    s->currentBuffer = successor;
    s->fraction = 0;
    if (successor != nullptr) {
        // The successor starts from its loop start with no fractional position carried over from
        // the removed buffer.
        s->offset = uint32_t(successor->loopStart);
    } else {
        s->offset = 0;
        // Only a playing or paused source becomes stopped; another state is left as it was.
        if (s->state == AL_PLAYING || s->state == AL_PAUSED)
            s->state = AL_STOPPED;
    }
}

static void MixerBuffer_Release(MixBuffer* b)
{
    // Bit 0 is set by alBufferOwnsData; without it the samples belong to the caller and are left
    // alone.
    if ((b->flags & 1) != 0)
        MemoryManager::Free(const_cast<void*>(b->data));
    MemoryManager::Free(b->textName);
    MemoryManager::Free(b);
}

void alDeleteBuffers(ALsizei n, const ALuint* names)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr || names == nullptr)
        return;
    // One lock spans detaching and freeing, so aluMixBlock, which takes the same lock, cannot run
    // between them.
    Mixer_Lock(c);
    for (ALsizei i = 0; i < n; i++) {
        MixBuffer* b = Mixer_FindBuffer(c, names[i]);
        // Unknown names are skipped without an error. This also covers a name listed twice,
        // because the first pass emptied its slot.
        if (b == nullptr)
            continue;
        // A source still holding the buffer would mix freed memory.
        for (MixSource* s = c->sourceHead; s != nullptr; s = s->next)
            MixerBuffer_DetachFrom(s, b);
        // Sources waiting for reuse are searched too, so none of them keeps a pointer to the freed
        // record.
        for (MixSource* s = c->freeSources; s != nullptr; s = s->next)
            MixerBuffer_DetachFrom(s, b);
        if (b->previous != nullptr)
            b->previous->next = b->next;
        else
            c->bufferHead = b->next;
        if (b->next != nullptr)
            b->next->previous = b->previous;
        else
            c->bufferTail = b->previous;
        Mixer_IndexBuffer(c, b->name, nullptr);
        MixerBuffer_Release(b);
    }
    Mixer_Unlock(c);
}

void alBufferData(ALuint name, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr)
        return;
    Mixer_Lock(c);
    MixBuffer* b = Mixer_FindBuffer(c, name);
    // An unknown format gives 0 here, and that must be rejected before the remainder is taken, or
    // the division would be by zero.
    int32_t frameBytes = aluFormatChannels(format) * aluFormatBytes(format);
    if (b == nullptr)
        Mixer_SetError(AL_INVALID_NAME);
    else if (size < 1)
        Mixer_SetError(AL_INVALID_VALUE);
    else if (frameBytes == 0)
        Mixer_SetError(AL_INVALID_ENUM);
    else if (size % frameBytes != 0)
        Mixer_SetError(AL_INVALID_VALUE);
    else {
        b->data = data;
        b->size = size;
        b->format = format;
        b->frequency = frequency;
        // Whole frames only: 3200 bytes of 16-bit stereo at 4 bytes a frame make 800 frames.
        b->frames = size / frameBytes;
        b->loopStart = 0;
    }
    Mixer_Unlock(c);
}

void alGetBufferi(ALuint name, ALenum param, ALint* value)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr)
        return;
    Mixer_Lock(c);
    MixBuffer* b = nullptr;
    // The pointer is tested before the name, so a null pointer reports an invalid value even when
    // the name is unknown too.
    if (value == nullptr)
        Mixer_SetError(AL_INVALID_VALUE);
    else if ((b = Mixer_FindBuffer(c, name)) == nullptr)
        Mixer_SetError(AL_INVALID_NAME);
    else {
        switch (param) {
        case AL_FREQUENCY: *value = b->frequency; break;
        case AL_BITS: *value = aluFormatBytes(b->format) * 8; break;
        case AL_CHANNELS: *value = aluFormatChannels(b->format); break;
        case AL_SIZE: *value = b->size; break;
        default: Mixer_SetError(AL_INVALID_ENUM); break;
        }
    }
    Mixer_Unlock(c);
}

ALboolean alIsBuffer(ALuint name)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr)
        return AL_FALSE;
    Mixer_Lock(c);
    bool found = Mixer_FindBuffer(c, name) != nullptr;
    Mixer_Unlock(c);
    return found ? AL_TRUE : AL_FALSE;
}

void alBufferSetName(ALuint name, const char* text)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr || text == nullptr)
        return;
    Mixer_Lock(c);
    MixBuffer* b = Mixer_FindBuffer(c, name);
    // A sound sets its buffer's name at every play: the same name keeps its copy.
    if (b != nullptr && (b->textName == nullptr || std::strcmp(b->textName, text) != 0)) {
        MemoryManager::Free(b->textName);
        b->textName = ZyStrDup(text);
    }
    Mixer_Unlock(c);
}

// From here on the samples are released with MemoryManager::Free when the buffer or its context
// goes, so they must come from that allocator and the caller must not free them. An unknown name
// is ignored.
void alBufferOwnsData(ALuint name)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr)
        return;
    Mixer_Lock(c);
    MixBuffer* b = Mixer_FindBuffer(c, name);
    if (b != nullptr)
        b->flags |= 1;
    Mixer_Unlock(c);
}
