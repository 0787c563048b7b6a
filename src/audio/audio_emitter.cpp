// Emitters and positional plays, the falloff model, and the listener operations.
#include "audio/audio_emitter.h"

#include "audio/audio.h"
#include "audio/listener.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "data/ds_native.h"

// Keeps a table of emitters, whose position, falloff, gain and pitch are copied to the AL sources
// of the sounds played on them. An emitter id is an index into the table, and a freed emitter's
// record stays there for the next create. A play claims an instance, stamps it, links it to the
// emitter, sets up its source and starts it; Audio_UpdateEmitters then sends movement and unlinks
// instances that have ended. Emitter and instance point at each other, so both links must be
// changed together. Listener position, velocity and orientation are only stored here, and
// Audio_Tick applies the listener.
EmitterTable g_Emitters;

// The position in this table is the model index callers pass, from 0 for AL_NONE to 6 for
// AL_EXPONENT_DISTANCE_CLAMPED. Reordering it would change what existing indices mean, and the
// range checks below depend on its seven entries.
static const int32_t s_falloffModels[] = {
    AL_NONE, AL_INVERSE_DISTANCE, AL_INVERSE_DISTANCE_CLAMPED, AL_LINEAR_DISTANCE,
    AL_LINEAR_DISTANCE_CLAMPED, AL_EXPONENT_DISTANCE, AL_EXPONENT_DISTANCE_CLAMPED,
};

// Leaves the instances pointer alone, so a reused slot keeps its old array for Emitter_AddInstance
// to resize.
static void Emitter_Defaults(SAudioEmitter* e)
{
    for (int i = 0; i < 3; i++)
        e->position[i] = e->velocity[i] = 0.0f;
    e->active = true;
    e->referenceDistance = 100.0f;
    e->maxDistance = 100000.0f;
    e->factor = 1.0f;
    e->gain = 1.0f;
    e->pitch = 1.0f;
    e->listenerMask = g_Audio.defaultListenerMask;
    e->instanceCount = 0;
}

// A filled slot, or null; an empty slot inside the table reads as one outside it.
static SAudioEmitter* Emitter_Get(int32_t id)
{
    return id >= 0 && id < g_Emitters.count ? g_Emitters.items[id] : nullptr;
}

// Returns the lowest id whose slot is empty or inactive. If there is none the table grows by
// eight: with 8 active emitters the new id is 8 and the table has 16 slots.
int32_t Audio_EmitterCreate()
{
    if (!Audio_Active())
        return -1;
    for (int32_t i = 0; i < g_Emitters.count; i++) {
        // A reference to the table's own pointer, so the record allocated below is stored in the
        // table directly.
        SAudioEmitter*& slot = g_Emitters.items[i];
        if (slot == nullptr)
            slot = static_cast<SAudioEmitter*>(MemoryManager::Alloc(sizeof(SAudioEmitter), __FILE__, __LINE__, true));
        else if (slot->active)
            continue;
        Emitter_Defaults(slot);
        return i;
    }
    int32_t at = g_Emitters.count;
    g_Emitters.items = static_cast<SAudioEmitter**>(
        MemoryManager::ReAlloc(g_Emitters.items, sizeof(SAudioEmitter*) * size_t(at + 8), __FILE__, __LINE__, true));
    for (int32_t i = at; i < at + 8; i++)
        g_Emitters.items[i] = nullptr;
    // The count covers all eight new slots although only one is filled; the null ones are found by
    // the loop above on later calls. Code that walks the table must therefore expect null.
    g_Emitters.count = at + 8;
    SAudioEmitter* e =
        static_cast<SAudioEmitter*>(MemoryManager::Alloc(sizeof(SAudioEmitter), __FILE__, __LINE__, true));
    Emitter_Defaults(e);
    g_Emitters.items[at] = e;
    return at;
}

// Stops the emitter's sounds and marks the slot as reusable.
void Audio_EmitterFree(int32_t id)
{
    if (!Audio_Active())
        return;
    SAudioEmitter* e = Emitter_Get(id);
    if (e == nullptr)
        return;
    for (int32_t i = 0; i < e->instanceCount; i++) {
        SSoundInstance* instance = e->instances[i];
        // Instances that are already stopping or have no source are passed over.
        if (instance != nullptr && instance->playing && instance->stopCounter == 0 && instance->sourceIndex >= 0)
            Audio_StopSound(instance->instanceId);
    }
    // The record is not freed, so an instance that still points to this emitter does not point to
    // released memory.
    e->active = false;
}

bool Audio_EmitterExists(int32_t id)
{
    if (Audio_NoAudio())
        return false;
    SAudioEmitter* e = Emitter_Get(id);
    return e != nullptr && e->active;
}

// Does not test active, so a freed emitter still takes settings and answers reads until
// Audio_EmitterCreate reuses it and resets its values.
static SAudioEmitter* Emitter_ForUse(int32_t id) { return Audio_Active() ? Emitter_Get(id) : nullptr; }

// Only stores the values; playing sources receive them from the next Audio_UpdateEmitters.
void Audio_EmitterSetPosition(int32_t id, float x, float y, float z)
{
    if (SAudioEmitter* e = Emitter_ForUse(id)) {
        e->position[0] = x;
        e->position[1] = y;
        e->position[2] = z;
    }
}

void Audio_EmitterSetVelocity(int32_t id, float x, float y, float z)
{
    if (SAudioEmitter* e = Emitter_ForUse(id)) {
        e->velocity[0] = x;
        e->velocity[1] = y;
        e->velocity[2] = z;
    }
}

// An unknown id, or inactive audio, writes zeros, so the outputs are set in either case. The
// pointers themselves must not be null.
void Audio_EmitterGetPosition(int32_t id, float* x, float* y, float* z)
{
    SAudioEmitter* e = Emitter_ForUse(id);
    *x = e != nullptr ? e->position[0] : 0.0f;
    *y = e != nullptr ? e->position[1] : 0.0f;
    *z = e != nullptr ? e->position[2] : 0.0f;
}

void Audio_EmitterGetVelocity(int32_t id, float* x, float* y, float* z)
{
    SAudioEmitter* e = Emitter_ForUse(id);
    *x = e != nullptr ? e->velocity[0] : 0.0f;
    *y = e != nullptr ? e->velocity[1] : 0.0f;
    *z = e != nullptr ? e->velocity[2] : 0.0f;
}

void Audio_EmitterSetGain(int32_t id, float gain)
{
    SAudioEmitter* e = Emitter_ForUse(id);
    // A negative gain is ignored, as is NaN, for which the comparison is false.
    if (e != nullptr && gain >= 0.0f)
        e->gain = gain;
}

float Audio_EmitterGetGain(int32_t id)
{
    SAudioEmitter* e = Emitter_ForUse(id);
    return e != nullptr ? e->gain : 0.0f;
}

// Sends the pitch to playing sources at once, because Audio_UpdateEmitters sends only position and
// velocity.
void Audio_EmitterSetPitch(int32_t id, float pitch)
{
    SAudioEmitter* e = Emitter_ForUse(id);
    if (e == nullptr || pitch < 0.0f)
        return;
    e->pitch = pitch;
    for (int32_t i = 0; i < e->instanceCount; i++) {
        SSoundInstance* instance = e->instances[i];
        if (instance == nullptr || !instance->playing || instance->stopCounter != 0 || instance->sourceIndex < 0)
            continue;
        if (SSoundEntry* entry = Audio_GetSound(instance->soundId))
            alSourcef(g_Audio.sources[instance->sourceIndex], AL_PITCH, entry->pitch * pitch);
    }
}

// The fallback is 1, the neutral factor for pitch, whereas the gain getter falls back to 0.
float Audio_EmitterGetPitch(int32_t id)
{
    SAudioEmitter* e = Emitter_ForUse(id);
    return e != nullptr ? e->pitch : 1.0f;
}

// Like pitch, falloff is not part of the per-tick update, so sources that are already playing are
// changed here.
void Audio_EmitterSetFalloff(int32_t id, float reference, float maximum, float factor)
{
    SAudioEmitter* e = Emitter_ForUse(id);
    if (e == nullptr)
        return;
    e->referenceDistance = reference;
    e->maxDistance = maximum;
    e->factor = factor;
    for (int32_t i = 0; i < e->instanceCount; i++) {
        SSoundInstance* instance = e->instances[i];
        if (!Audio_IsInstancePlaying(instance))
            continue;
        ALuint s = g_Audio.sources[instance->sourceIndex];
        alSourcef(s, AL_MAX_DISTANCE, maximum);
        alSourcef(s, AL_REFERENCE_DISTANCE, reference);
        alSourcef(s, AL_ROLLOFF_FACTOR, factor);
        // One read covers the three calls above, since AL keeps the first error until it is
        // fetched.
        ALenum error = alGetError();
        if (error != AL_NO_ERROR)
            g_pLogConsole->Output("Error updating emitter\n");
    }
}

int32_t Audio_EmitterGetListenerMask(int32_t id)
{
    SAudioEmitter* e = Emitter_ForUse(id);
    return e != nullptr ? e->listenerMask : 1;
}

// The mask is copied to an instance when it joins the emitter, so sounds already playing keep the
// one they started with.
void Audio_EmitterSetListenerMask(int32_t id, int32_t mask)
{
    if (SAudioEmitter* e = Emitter_ForUse(id))
        e->listenerMask = mask;
}

// Counts allocated records, including those of freed emitters that wait for reuse.
int32_t Audio_EmitterCount()
{
    int32_t n = 0;
    for (int32_t i = 0; i < g_Emitters.count; i++)
        n += g_Emitters.items[i] != nullptr ? 1 : 0;
    return n;
}

// Takes over the first slot that is null or whose instance no longer plays, and grows the array by
// one only if there is no such slot. Its length thus follows the largest number of sounds held at
// once, not the number ever played.
void Emitter_AddInstance(SAudioEmitter* e, SSoundInstance* instance)
{
    instance->emitter = e;
    instance->listenerMask = e->listenerMask;
    for (int32_t i = 0; i < e->instanceCount; i++)
        if (e->instances[i] == nullptr || !e->instances[i]->playing) {
            e->instances[i] = instance;
            return;
        }
    e->instances = static_cast<SSoundInstance**>(MemoryManager::ReAlloc(
        e->instances, sizeof(SSoundInstance*) * size_t(e->instanceCount + 1), __FILE__, __LINE__, true));
    e->instances[e->instanceCount++] = instance;
}

void Emitter_RemoveInstance(SAudioEmitter* e, SSoundInstance* instance)
{
    for (int32_t i = 0; i < e->instanceCount; i++)
        if (e->instances[i] == instance) {
            // The slot is set to null and the array does not shrink, so loops over instances can
            // meet null in the middle.
            e->instances[i] = nullptr;
            instance->emitter = nullptr;
            return;
        }
}

void Audio_LeaveEmitter(SSoundInstance* instance)
{
    if (instance->emitter != nullptr)
        Emitter_RemoveInstance(instance->emitter, instance);
    // Also clears the link when the instance was not found in the emitter's list, a case in which
    // Emitter_RemoveInstance leaves it set.
    instance->emitter = nullptr;
}

// The format needs exactly one integer conversion, for the error code. Reading the error also
// clears it, so the next report concerns only the calls made in between.
static void Audio_PrintPending(const char* format)
{
    ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        g_pLogConsole->Output(format, error);
}

// Returns the instance id on success. It gives -1 if audio is inactive, the emitter is unusable or
// no instance is free, and 0 if the sound does not exist or its group is not loaded.
int32_t Audio_PlaySoundOn(int32_t emitterId, int32_t soundId, int32_t loop, float priority)
{
    if (!Audio_Active())
        return -1;
    Audio_PrintPending("Error prior to playing sample 2 %d\n");
    if (emitterId < 0 || emitterId >= g_Emitters.count)
        return -1;
    SAudioEmitter* emitter = g_Emitters.items[emitterId];
    if (emitter == nullptr || !emitter->active) {
        g_pLogConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterId);
        return -1;
    }
    SSoundEntry* e = Audio_GetSound(soundId);
    if (e == nullptr) {
        g_pLogConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        return 0;
    }
    if (!Audio_CheckGroupLoaded(soundId, e))
        return 0;
    // Claimed only after the sound and its group have been checked, so a play refused for those
    // reasons takes no instance from another sound.
    SSoundInstance* instance = Audio_GetFreeInstance(soundId, priority);
    if (instance == nullptr)
        return -1;
    Audio_StampInstance(instance, soundId, loop > 0, priority);
    Emitter_AddInstance(emitter, instance);
    Audio_PrintPending("Error prior to playing sample %d\n");
    ALuint s = g_Audio.sources[instance->sourceIndex];
    // Sources are reused between plays, so these settings replace whatever the last sound left. A
    // relative source would read the position as an offset from the listener.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(s, AL_MAX_DISTANCE, emitter->maxDistance);
    alSourcei(s, AL_DISTANCE_MODEL, Audio_FalloffModelValue());
    // Gains multiply: a sound at 0.5 on an emitter at 0.8 starts at 0.4.
    alSourcef(s, AL_GAIN, e->gain * emitter->gain);
    alSourcef(s, AL_PITCH, e->pitch * emitter->pitch);
    alSourcef(s, AL_REFERENCE_DISTANCE, emitter->referenceDistance);
    alSourcef(s, AL_ROLLOFF_FACTOR, emitter->factor);
    alSource3f(s, AL_POSITION, emitter->position[0], emitter->position[1], emitter->position[2]);
    alSource3f(s, AL_VELOCITY, emitter->velocity[0], emitter->velocity[1], emitter->velocity[2]);
    // Started last, so the sound is heard with its position, gain and pitch in place from its
    // first samples.
    Audio_StartInstance(e, instance);
    Audio_PrintPending("Error playing sample %d\n");
    return instance->instanceId;
}

// Plays at a fixed point without an emitter, so Audio_UpdateEmitters never moves the sound. The
// return values follow the same rules as Audio_PlaySoundOn.
int32_t Audio_PlaySoundAt(int32_t soundId, int32_t loop, float x, float y, float z, float reference, float maximum,
                          float factor, float priority)
{
    if (!Audio_Active())
        return -1;
    SSoundEntry* e = Audio_GetSound(soundId);
    if (e == nullptr) {
        g_pLogConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        return 0;
    }
    if (!Audio_CheckGroupLoaded(soundId, e))
        return 0;
    SSoundInstance* instance = Audio_GetFreeInstance(soundId, priority);
    if (instance == nullptr)
        return -1;
    Audio_StampInstance(instance, soundId, loop > 0, priority);
    Audio_PrintPending("Error prior to playing sample\n");
    ALuint s = g_Audio.sources[instance->sourceIndex];
    alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(s, AL_GAIN, e->gain);
    alSourcef(s, AL_PITCH, e->pitch);
    Audio_PrintPending("Error setting sample buffer\n");
    alSourcef(s, AL_MAX_DISTANCE, maximum);
    alSourcei(s, AL_DISTANCE_MODEL, Audio_FalloffModelValue());
    Audio_PrintPending("Error playing sample\n");
    alSourcef(s, AL_REFERENCE_DISTANCE, reference);
    alSourcef(s, AL_ROLLOFF_FACTOR, factor);
    alSource3f(s, AL_POSITION, x, y, z);
    // The source may have last served a moving emitter; a velocity left over from it would shift
    // the pitch by the Doppler effect.
    alSource3f(s, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    Audio_PrintPending("Error updating sample position\n");
    Audio_StartInstance(e, instance);
    return instance->instanceId;
}

// Changes the context's model at once and keeps the index, from which Audio_FalloffModelValue
// supplies the model for each positional play.
void Audio_FalloffSetModel(int32_t index)
{
    if (Audio_NoAudio())
        return;
    g_Emitters.falloffModel = index;
    if (index >= 0 && index <= 6)
        alDistanceModel(s_falloffModels[index]);
    else
        g_pLogConsole->Output("Attempting to set audio falloff to unknown model\n");
}

int32_t Audio_FalloffModelValue()
{
    int32_t index = g_Emitters.falloffModel;
    if (index >= 0 && index <= 6)
        return s_falloffModels[index];
    g_pLogConsole->Output("Audio falloff is an unknown model\n");
    return -1;
}

// Called by Audio_Tick. Inactive emitters are skipped, so their instances are neither moved nor
// unlinked here.
void Audio_UpdateEmitters()
{
    for (int32_t i = 0; i < g_Emitters.count; i++) {
        SAudioEmitter* e = g_Emitters.items[i];
        if (e == nullptr || !e->active)
            continue;
        for (int32_t k = 0; k < e->instanceCount; k++) {
            SSoundInstance* instance = e->instances[k];
            if (instance == nullptr)
                continue;
            if (Audio_IsInstancePlaying(instance)) {
                ALuint s = g_Audio.sources[instance->sourceIndex];
                alSource3f(s, AL_POSITION, e->position[0], e->position[1], e->position[2]);
                alSource3f(s, AL_VELOCITY, e->velocity[0], e->velocity[1], e->velocity[2]);
                ALenum error = alGetError();
                if (error != AL_NO_ERROR)
                    g_pLogConsole->Output("Error updating emitter\n");
            } else {
                // The instance has ended: its flags are reset and both links are cut, which opens
                // the slot to Emitter_AddInstance.
                instance->playing = false;
                instance->stopCounter = 0;
                instance->finished = false;
                instance->emitter = nullptr;
                e->instances[k] = nullptr;
            }
        }
    }
}

void Audio_ClearEmitterLists()
{
    for (int32_t i = 0; i < g_Emitters.count; i++)
        if (SAudioEmitter* e = g_Emitters.items[i]) {
            for (int32_t k = 0; k < e->instanceCount; k++)
                if (e->instances[k] != nullptr)
                    e->instances[k]->emitter = nullptr;
            // Only the count drops to zero; the array stays allocated until it is resized or
            // Audio_FreeEmitters releases it.
            e->instanceCount = 0;
        }
}

// Does not touch the instances, so none may still point to an emitter; Audio_Quit clears the lists
// before it comes here when the core was running.
void Audio_FreeEmitters()
{
    for (int32_t i = 0; i < g_Emitters.count; i++)
        if (SAudioEmitter* e = g_Emitters.items[i]) {
            MemoryManager::Free(e->instances);
            MemoryManager::Free(e);
        }
    MemoryManager::Free(g_Emitters.items);
    g_Emitters.items = nullptr;
    g_Emitters.count = 0;
    g_Emitters.falloffModel = 0;
}

// Index 0 is the only listener. The result is null for other indices and also before start-up has
// created the listener, so callers must test it.
static Listener* Listener_Of(int32_t index) { return index == 0 ? g_Audio.listener : nullptr; }

void Audio_ListenerSetPosition(int32_t index, float x, float y, float z)
{
    Listener* l = Listener_Of(index);
    if (l == nullptr || Audio_NoAudio())
        return;
    l->position[0] = x;
    l->position[1] = y;
    l->position[2] = z;
}

void Audio_ListenerSetVelocity(int32_t index, float x, float y, float z)
{
    Listener* l = Listener_Of(index);
    if (l == nullptr || Audio_NoAudio())
        return;
    l->velocity[0] = x;
    l->velocity[1] = y;
    l->velocity[2] = z;
}

// The vectors are stored as given, without being normalised or checked for being perpendicular.
void Audio_ListenerSetOrientation(int32_t index, float ax, float ay, float az, float ux, float uy, float uz)
{
    Listener* l = Listener_Of(index);
    if (l == nullptr || Audio_NoAudio())
        return;
    l->at[0] = ax;
    l->at[1] = ay;
    l->at[2] = az;
    l->up[0] = ux;
    l->up[1] = uy;
    l->up[2] = uz;
}

// Returns the id of a new map that holds a copy of the listener's present values, or -1 without a
// listener. Later listener changes do not reach the map.
int32_t Audio_ListenerGetData(int32_t index)
{
    Listener* l = Listener_Of(index);
    if (l == nullptr)
        return -1;
    // The array size and the count passed to CreateDsMap must change together when an entry is
    // added or removed.
    const DsMapEntryInit entries[12] = {
        {"x", l->position[0], nullptr},      {"y", l->position[1], nullptr},      {"z", l->position[2], nullptr},
        {"vx", l->velocity[0], nullptr},     {"vy", l->velocity[1], nullptr},     {"vz", l->velocity[2], nullptr},
        {"lookat_x", l->at[0], nullptr},     {"lookat_y", l->at[1], nullptr},     {"lookat_z", l->at[2], nullptr},
        {"up_x", l->up[0], nullptr},         {"up_y", l->up[1], nullptr},         {"up_z", l->up[2], nullptr},
    };
    return CreateDsMap(12, entries);
}

void Audio_ListenerSetGain(int32_t index, float gain)
{
    Listener* l = Listener_Of(index);
    if (l == nullptr || !Audio_Active())
        return;
    // Negative gains become 0, and so does NaN, because its comparison is false.
    l->SetGain(gain > 0.0f ? gain : 0.0f);
}

float Audio_ListenerGetGain(int32_t index)
{
    Listener* l = Listener_Of(index);
    return l != nullptr ? l->GetGain() : 0.0f;
}

int32_t Audio_GetListenerMask() { return g_Audio.defaultListenerMask; }

// Affects emitters created from now on, through Emitter_Defaults; existing ones keep their mask.
// Audio_Quit sets it back to 1.
void Audio_SetListenerMask(int32_t mask) { g_Audio.defaultListenerMask = mask; }

int32_t Audio_GetListenerInfo(int32_t index)
{
    if (index != 0)
        return -1;
    // Each entry is a key, a number and a string, and the leading 3 must match the number of such
    // triples.
    return CreateDsMap(3, "name", 0.0, "default", "mask", 1.0, nullptr, "index", 0.0, nullptr);
}

// Must agree with Listener_Of, which accepts index 0 alone.
int32_t Audio_GetListenerCount() { return 1; }
