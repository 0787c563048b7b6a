// Script calls queued by native platform code from any thread, run by the main thread once per step.
#pragma once
#include <cstdint>

struct RValue;

// Makes the "comsqslcallbacks" mutex; registration calls it once, before any producer may run.
void ScriptCallbacks_Init();
// Queues a call of the script with count arguments: strings are copied as text, any other value's
// payload is taken as a real. Safe on any thread.
void ScriptCallbacks_Queue(int32_t script, int32_t count, const RValue* values);

class CInstance;

// The instance native code names: -1 self, -2 other, 0-99999 the object's first instance,
// 100000 and above the instance with that id; null when there is none.
CInstance* Platform_FindTargetInstance(int32_t target, CInstance* self, CInstance* other);
