// Emitters, positional plays, the falloff model and the listener operations.
#pragma once
#include <cstdint>

struct SSoundInstance;

struct SAudioEmitter {
    float position[3];
    float velocity[3];
    bool active;
    float referenceDistance;
    float maxDistance;
    float factor;
    float gain;
    float pitch;
    int32_t listenerMask;
    SSoundInstance** instances;   // not owned; a slot may be null
    int32_t instanceCount;
};

struct EmitterTable {
    SAudioEmitter** items;
    int32_t count;
    int32_t falloffModel;         // index into the model table
};

extern EmitterTable g_Emitters;

int32_t Audio_EmitterCreate();
void Audio_EmitterFree(int32_t id);
bool Audio_EmitterExists(int32_t id);
void Audio_EmitterSetPosition(int32_t id, float x, float y, float z);
void Audio_EmitterSetVelocity(int32_t id, float x, float y, float z);
void Audio_EmitterGetPosition(int32_t id, float* x, float* y, float* z);
void Audio_EmitterGetVelocity(int32_t id, float* x, float* y, float* z);
void Audio_EmitterSetGain(int32_t id, float gain);
float Audio_EmitterGetGain(int32_t id);
void Audio_EmitterSetPitch(int32_t id, float pitch);
float Audio_EmitterGetPitch(int32_t id);
void Audio_EmitterSetFalloff(int32_t id, float reference, float maximum, float factor);
int32_t Audio_EmitterGetListenerMask(int32_t id);
void Audio_EmitterSetListenerMask(int32_t id, int32_t mask);
int32_t Audio_EmitterCount();
void Emitter_AddInstance(SAudioEmitter* emitter, SSoundInstance* instance);
void Emitter_RemoveInstance(SAudioEmitter* emitter, SSoundInstance* instance);
// Takes the instance off its emitter, if it has one.
void Audio_LeaveEmitter(SSoundInstance* instance);

int32_t Audio_PlaySoundOn(int32_t emitter, int32_t soundId, int32_t loop, float priority);
int32_t Audio_PlaySoundAt(int32_t soundId, int32_t loop, float x, float y, float z, float reference, float maximum,
                          float factor, float priority);

void Audio_FalloffSetModel(int32_t index);
int32_t Audio_FalloffModelValue();

// The tick's pass: playing instances follow their emitters; the others leave them.
void Audio_UpdateEmitters();
// Empties every emitter's instance list (shutdown, channel changes).
void Audio_ClearEmitterLists();
// Frees every emitter and the table.
void Audio_FreeEmitters();

void Audio_ListenerSetPosition(int32_t index, float x, float y, float z);
void Audio_ListenerSetVelocity(int32_t index, float x, float y, float z);
void Audio_ListenerSetOrientation(int32_t index, float ax, float ay, float az, float ux, float uy, float uz);
int32_t Audio_ListenerGetData(int32_t index);
void Audio_ListenerSetGain(int32_t index, float gain);
float Audio_ListenerGetGain(int32_t index);
int32_t Audio_GetListenerMask();
void Audio_SetListenerMask(int32_t mask);
int32_t Audio_GetListenerInfo(int32_t index);
int32_t Audio_GetListenerCount();
