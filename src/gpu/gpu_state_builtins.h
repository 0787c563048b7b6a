// The scripts' GPU-state builtins: one setter and getter per render or sampler state, push and pop,
// and the whole requested state as a ds_map.
#pragma once

struct RValue;
class CInstance;

// The setters, getters and whole-state rows, in table order.
void GPUStateBuiltins_Register();

void F_GpuGetState(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GpuSetState(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
