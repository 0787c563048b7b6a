// The collector's script controls: collect now, switch on and off, the per-step budget and statistics.
#pragma once

struct RValue;
class CInstance;

#define GC_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

GC_BUILTIN(F_GcCollect);
GC_BUILTIN(F_GcEnable);
GC_BUILTIN(F_GcIsEnabled);
GC_BUILTIN(F_GcGetStats);
GC_BUILTIN(F_GcTargetFrameTime);
GC_BUILTIN(F_GcGetTargetFrameTime);

#undef GC_BUILTIN
