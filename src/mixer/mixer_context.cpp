// The mixer context: creation, the current context, the lock, the per-thread error and the listener.
#include <cfloat>
#include <new>

#include "mixer/mixer_state.h"
#include "core/memory_manager.h"
#include "core/thread.h"
#include "os/timing.h"

// Keeps the state that the rest of the mixer shares: the current context, the clock, the name
// tables and the listener settings. Callers fetch the current context, take its lock, change or
// look up records and release the lock; errors go to the calling thread's own slot until
// alGetError collects them. Destroying a context first withdraws it from use, then waits for
// running blocks and lock holders, and only then frees what it owns.
std::atomic<ALCcontext*> g_MixerContext{nullptr};
std::atomic<int64_t> g_AudioTickTime{0};
// Written by aluMixBlock as it finishes a block and read by the next one to place new sources; 0
// means that no block has been finished yet.
std::atomic<int64_t> g_MixerLastBlockTime{0};
// alcDestroyContext waits for this to reach zero before it frees anything a block might be
// reading.
std::atomic<int32_t> g_MixerBlocksActive{0};

// Loader and stream threads raise and read errors of their own, so each thread keeps its last error.
static thread_local ALenum t_lastError = AL_NO_ERROR;

static std::atomic<MixerTimeFunction> s_mixerTime{Timing_Time};

int64_t Mixer_Time() { return s_mixerTime.load(std::memory_order_acquire)(); }

// A replacement must count in microseconds, because callers turn its differences into frames by
// dividing by 1000000. Null restores the default clock.
void Mixer_SetTimeFunction(MixerTimeFunction time)
{
    s_mixerTime.store(time != nullptr ? time : Timing_Time, std::memory_order_release);
}

void Mixer_SetError(ALenum error) { t_lastError = error; }

// The lock must let its holder take it again: alListenerfv calls alListener3f and alListenerf
// while already holding it.
void Mixer_Lock(ALCcontext* context) { context->lock->Lock(); }

void Mixer_Unlock(ALCcontext* context) { context->lock->Unlock(); }

MixSource* Mixer_FindSource(ALCcontext* context, ALuint name)
{
    // Names beyond the table and names whose record was removed both answer null. The caller
    // should hold the context lock, since growing the table can move it.
    return name < context->sourceByNameCapacity ? context->sourceByName[name] : nullptr;
}

MixBuffer* Mixer_FindBuffer(ALCcontext* context, ALuint name)
{
    return name < context->bufferByNameCapacity ? context->bufferByName[name] : nullptr;
}

// Grows a name table to hold `name`, doubling; new slots are null.
template <class T> static void Mixer_IndexSet(T*** table, ALuint* capacity, ALuint name, T* record)
{
    if (name >= *capacity) {
        // Clearing a name the table never reached needs no slot, so the table does not grow for
        // it.
        if (record == nullptr)
            return;
        ALuint grown = *capacity < 64 ? 64 : *capacity;
        // From a capacity of 64, name 200 takes the table through 128 to 256. Name 64 already
        // needs 128, because a capacity equal to the name does not hold it.
        while (grown <= name)
            grown *= 2;
        *table = static_cast<T**>(MemoryManager::ReAlloc(*table, sizeof(T*) * grown, __FILE__, __LINE__, true));
        // The lookups treat a non-null slot as a live record, so the added slots must be cleared
        // before use.
        for (ALuint i = *capacity; i < grown; i++)
            (*table)[i] = nullptr;
        *capacity = grown;
    }
    (*table)[name] = record;
}

void Mixer_IndexSource(ALCcontext* context, ALuint name, MixSource* source)
{
    Mixer_IndexSet(&context->sourceByName, &context->sourceByNameCapacity, name, source);
}

void Mixer_IndexBuffer(ALCcontext* context, ALuint name, MixBuffer* buffer)
{
    Mixer_IndexSet(&context->bufferByName, &context->bufferByNameCapacity, name, buffer);
}

ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attributes)
{
    (void)attributes;
    void* memory = MemoryManager::Alloc(sizeof(ALCcontext), __FILE__, __LINE__, true);
    void* lockMemory = MemoryManager::Alloc(sizeof(Mutex), __FILE__, __LINE__, false);
    ALCcontext* c = static_cast<ALCcontext*>(memory);
    // The list heads, table pointers and capacities are not set here and have to start as null or
    // zero; a new field with another starting value must be assigned here.
    c->distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    c->listenerUp[1] = 1.0f;
    // The listener starts upright with Y as up, looking along negative Z.
    c->listenerForward[2] = -1.0f;
    c->listenerGain = 1.0f;
    c->dopplerFactor = 1.0f;
    c->dopplerVelocity = 1.0f;
    c->speedOfSound = 343.3f;
    c->listenerMask = 1;
    // Constructed in place in raw memory, which is why alcDestroyContext calls the destructor by
    // hand before freeing it.
    c->lock = new (lockMemory) Mutex("ContextMutex");
    // Starting at 1 keeps 0 free to mean no object.
    c->nextSourceName = 1;
    c->nextBufferName = 1;
    c->device = device;
    return c;
}

ALCboolean alcMakeContextCurrent(ALCcontext* context)
{
    g_MixerContext.store(context, std::memory_order_release);
    return ALC_TRUE;
}

// The acquire pairs with the release in alcMakeContextCurrent, so a thread that sees the pointer
// also sees the fields filled in before it was published.
ALCcontext* alcGetCurrentContext(void) { return g_MixerContext.load(std::memory_order_acquire); }

ALCdevice* alcGetContextsDevice(ALCcontext* context) { return context != nullptr ? context->device : nullptr; }

// Sources, buffers and the lock go with the context; the names their owners still hold then answer
// nothing, as every call without a current context does.
void alcDestroyContext(ALCcontext* context)
{
    if (context == nullptr)
        return;
    ALCcontext* expected = context;
    // Clears the current context only if it is this one; destroying another leaves the current one
    // in place.
    g_MixerContext.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    // Waits for blocks that may have taken it as current before it stopped being so.
    while (g_MixerBlocksActive.load(std::memory_order_acquire) != 0)
        Thread_Sleep(1);
    // Taking the lock once waits out a thread that was still inside a locked call when the context
    // was withdrawn.
    Mixer_Lock(context);
    Mixer_Unlock(context);
    MixSource* lists[2] = {context->sourceHead, context->freeSources};
    for (MixSource* s : lists)
        while (s != nullptr) {
            MixSource* next = s->next;
            MemoryManager::Free(s);
            s = next;
        }
    for (MixBuffer* b = context->bufferHead; b != nullptr;) {
        MixBuffer* next = b->next;
        if ((b->flags & 1) != 0)
            MemoryManager::Free(const_cast<void*>(b->data));
        MemoryManager::Free(b->textName);
        MemoryManager::Free(b);
        b = next;
    }
    MemoryManager::Free(context->sourceByName);
    MemoryManager::Free(context->bufferByName);
    context->lock->~Mutex();
    MemoryManager::Free(context->lock);
    MemoryManager::Free(context);
}

// Returns with the lock held, so blocks and other calls on this context wait until the same thread
// calls alcProcessContext. The two must be paired.
void alcSuspendContext(ALCcontext* context)
{
    if (context != nullptr)
        Mixer_Lock(context);
}

void alcProcessContext(ALCcontext* context)
{
    if (context != nullptr)
        Mixer_Unlock(context);
}

ALenum alGetError(void)
{
    // Reading clears the error, and only the calling thread's: a failure on a loader thread is not
    // visible here.
    ALenum error = t_lastError;
    t_lastError = AL_NO_ERROR;
    return error;
}

// Stream workers set it from their own threads: it is read under the lock when a source starts.
void alSetListenerMask(ALuint mask)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr)
        return;
    Mixer_Lock(c);
    c->listenerMask = mask;
    Mixer_Unlock(c);
}

void alListenerf(ALenum param, ALfloat value)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr)
        return;
    Mixer_Lock(c);
    // Written as a negated comparison so that NaN is refused along with negative gains.
    if (param != AL_GAIN)
        Mixer_SetError(AL_INVALID_ENUM);
    else if (!(value >= 0.0f))
        Mixer_SetError(AL_INVALID_VALUE);
    else
        c->listenerGain = value;
    Mixer_Unlock(c);
}

void alListener3f(ALenum param, ALfloat x, ALfloat y, ALfloat z)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr)
        return;
    Mixer_Lock(c);
    float* target = param == AL_POSITION ? c->listenerPosition : param == AL_VELOCITY ? c->listenerVelocity : nullptr;
    if (target == nullptr) {
        Mixer_SetError(AL_INVALID_ENUM);
    } else {
        target[0] = x;
        target[1] = y;
        target[2] = z;
    }
    Mixer_Unlock(c);
}

void alListenerfv(ALenum param, const ALfloat* values)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr || values == nullptr)
        return;
    Mixer_Lock(c);
    switch (param) {
    case AL_POSITION:
    // These two calls fetch the current context and lock it again inside the lock held here.
    case AL_VELOCITY: alListener3f(param, values[0], values[1], values[2]); break;
    case AL_GAIN: alListenerf(param, values[0]); break;
    case AL_ORIENTATION:
        // Six values are read: the first three are the forward vector, the last three the up
        // vector.
        for (int i = 0; i < 3; i++) {
            c->listenerForward[i] = values[i];
            c->listenerUp[i] = values[3 + i];
        }
        break;
    default: Mixer_SetError(AL_INVALID_ENUM); break;
    }
    Mixer_Unlock(c);
}

void alDistanceModel(ALenum model)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr)
        return;
    Mixer_Lock(c);
    // The range test relies on the distance models having consecutive values, with AL_NONE outside
    // them.
    if (model == AL_NONE || (model >= AL_INVERSE_DISTANCE && model <= AL_EXPONENT_DISTANCE_CLAMPED))
        c->distanceModel = model;
    else
        Mixer_SetError(AL_INVALID_VALUE);
    Mixer_Unlock(c);
}

// Zero marks an unknown format, which alBufferData relies on to refuse it.
int32_t aluFormatChannels(int32_t format)
{
    switch (format) {
    case AL_FORMAT_MONO8:
    case AL_FORMAT_MONO16:
    case AL_FORMAT_MONO_FLOAT32:
    case AL_FORMAT_MONO_DOUBLE_EXT: return 1;
    case AL_FORMAT_STEREO8:
    case AL_FORMAT_STEREO16:
    case AL_FORMAT_STEREO_FLOAT32:
    case AL_FORMAT_STEREO_DOUBLE_EXT: return 2;
    default: return 0;
    }
}

// Bytes of one channel's sample, not of a frame: multiply by aluFormatChannels for that. Unknown
// formats give 0.
int32_t aluFormatBytes(int32_t format)
{
    switch (format) {
    case AL_FORMAT_MONO8:
    case AL_FORMAT_STEREO8: return 1;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO16: return 2;
    case AL_FORMAT_MONO_FLOAT32:
    case AL_FORMAT_STEREO_FLOAT32: return 4;
    case AL_FORMAT_MONO_DOUBLE_EXT:
    case AL_FORMAT_STEREO_DOUBLE_EXT: return 8;
    default: return 0;
    }
}
