// The records in which the debugger link describes the running game: values, references, variable lists,
// instances, the call stack and the paused state.
#pragma once
#include <cstdint>

class CInstance;
class IBuffer;
class ZyObjectBase;
struct DebugReader;
struct RValue;

void Debug_WriteValue(const RValue* value, IBuffer* out);
void Debug_WriteReference(ZyObjectBase* object, IBuffer* out);
void Debug_WriteObjectValue(ZyObjectBase* object, IBuffer* out);
void Debug_WriteLocals(IBuffer* out, ZyObjectBase* object, bool flag);
void Debug_WriteInstanceVariables(IBuffer* out, ZyObjectBase* instance, bool flag, int32_t base);
void Debug_WriteStructMembers(IBuffer* out, ZyObjectBase* object, bool flag);
void Debug_WriteGlobals(IBuffer* out, bool flag);
void Debug_WriteInstance(IBuffer* out, CInstance* instance);
void Debug_WriteDsCounts(IBuffer* out);
void Debug_WriteInstanceList(IBuffer* out, bool flag);
void Debug_WriteGraphicsState(IBuffer* out, bool flag);
void Debug_WriteSurfaces(IBuffer* out, bool flag);
void Debug_WriteErrorText(IBuffer* out);
void Debug_WriteCallStack(IBuffer* out, bool flag);
void Debug_WritePausedState(IBuffer* out, int32_t flags);
// Command 11.
void Debug_WritePausedUpdate(DebugReader* request, IBuffer* reply);
// The fatal error text the next paused state carries once; null clears it.
void Debug_SetErrorText(const char* text);

// Paused-state flags.
constexpr int32_t DEBUG_FLAG_INSTANCES = 0x01;
constexpr int32_t DEBUG_FLAG_GRAPHICS = 0x02;
constexpr int32_t DEBUG_FLAG_SURFACES = 0x04;
constexpr int32_t DEBUG_FLAG_GLOBALS = 0x08;
constexpr int32_t DEBUG_FLAG_LOCALS = 0x10;
constexpr int32_t DEBUG_FLAG_SELF = 0x20;
constexpr int32_t DEBUG_FLAG_CALL_STACK = 0x40;
constexpr int32_t DEBUG_CALL_STACK_FRAMES = 100;
