// The render-state block: requested and applied values of 36 render states and 8 × 10 sampler states,
// dirty masks, the 32-entry state stack, and the module's switches.
#pragma once
#include <cstdint>

// Declares the shared state block and the calls that change it. Callers name a state by its index,
// the setters record it in g_GPUState, and GPUState_Flush carries the marked ones to GL.
// Float-valued states are passed as the bits of a float in a uint32_t. The setters and getters
// that take an index or a stage check its range, so a wrong one changes nothing.
class IBuffer;

// Must stay below 64: the dirty mask is one uint64_t, and the full mask is made by shifting 1 by
// this count.
constexpr int32_t RENDER_STATE_COUNT = 36;
constexpr int32_t SAMPLER_STAGE_COUNT = 8;
constexpr int32_t SAMPLER_STATE_COUNT = 10;
// 80 entries need two dirty words; the masks in GPUState_Reset and GPUState_ReapplyAll count on
// more than 64 and fewer than 128.
constexpr int32_t SAMPLER_ENTRY_COUNT = SAMPLER_STAGE_COUNT * SAMPLER_STATE_COUNT;
constexpr int32_t GPU_STATE_STACK_SIZE = 32;

// Positions in the render arrays and in RENDER_DEFAULTS. Numbers without a name here are states as
// well and are flushed like the rest.
enum RenderStateIndex : int32_t {
    RS_ZENABLE = 1,
    RS_ZWRITEENABLE = 4,
    RS_ALPHATESTENABLE = 5,
    RS_SRCBLEND = 6,
    RS_DESTBLEND = 7,
    RS_CULLMODE = 8,
    RS_ZFUNC = 9,
    RS_ALPHAREF = 10,
    RS_ALPHAFUNC = 11,
    RS_ALPHABLENDENABLE = 12,
    RS_FOGENABLE = 13,
    RS_FOGCOLOR = 15,
    RS_FOGTABLEMODE = 16,
    RS_FOGSTART = 17,
    RS_FOGEND = 18,
    RS_LIGHTING = 21,
    RS_COLORWRITEENABLE = 24,
    RS_STENCILENABLE = 25,
    RS_STENCILFAIL = 26,
    RS_STENCILZFAIL = 27,
    RS_STENCILPASS = 28,
    RS_STENCILFUNC = 29,
    RS_STENCILREF = 30,
    RS_STENCILMASK = 31,
    RS_STENCILWRITEMASK = 32,
    RS_SEPARATEALPHABLENDENABLE = 33,
    RS_SRCBLENDALPHA = 34,
    RS_DESTBLENDALPHA = 35,
};

// Each filter and address pair must stay adjacent, as the script setters reach the second of a
// pair with state + 1.
enum SamplerStateIndex : int32_t {
    SS_MAGFILTER = 0,
    SS_MINFILTER = 1,
    SS_ADDRESSU = 2,
    SS_ADDRESSV = 3,
    SS_MIPFILTER = 4,
    SS_MINMIP = 5,
    SS_MAXMIP = 6,
    SS_MIPBIAS = 7,
    SS_MAXANISO = 8,
    SS_MIPENABLE = 9,
};

struct GPUStateEntry {
    uint32_t render[RENDER_STATE_COUNT];
    // Flat by stage: entry stage * SAMPLER_STATE_COUNT + state.
    uint32_t sampler[SAMPLER_ENTRY_COUNT];
};

struct GPUState {
    // Bit i stands for render state i.
    uint64_t renderDirty;
    uint64_t samplerDirty[2];
    uint32_t appliedRender[RENDER_STATE_COUNT];
    uint32_t appliedSampler[SAMPLER_ENTRY_COUNT];
    // What callers have asked for, and what the getters without "Applied" in their name return.
    GPUStateEntry requested;
    // Nonzero while any dirty bit is set, so one test tells whether a flush has work.
    uint64_t pending;
    GPUStateEntry stack[GPU_STATE_STACK_SIZE];
    // Entries in use, and so the index of the next push; 0 to 32.
    int32_t depth;
};

extern GPUState g_GPUState;

void GPUState_Reset();
void GPUState_Init();
void GPUState_SetRenderState(int32_t index, uint32_t value);
uint32_t GPUState_GetRenderState(int32_t index);
uint32_t GPUState_GetAppliedRenderState(int32_t index);
void GPUState_SetSamplerState(int32_t stage, int32_t state, uint32_t value);
uint32_t GPUState_GetSamplerState(int32_t stage, int32_t state);
uint32_t GPUState_GetAppliedSamplerState(int32_t stage, int32_t state);
void GPUState_Push();
void GPUState_Pop();
void GPUState_Flush();
void GPUState_ReapplyAll();
// The requested render states 1..35 as little-endian words; returns 35.
int32_t GPUState_WriteToBuffer(IBuffer* buffer);
void GPUState_SetBlendFactors(uint32_t source, uint32_t destination);
void GPUState_SetBlendMode(int32_t mode);
void GPUState_SetZEnable(bool on);
void GPUState_SetPerspective(bool on);
bool GPUState_GetPerspective();
void GPUState_SetLighting(bool on);
void GPUState_SetFog(bool enabled, uint32_t colour, int32_t start, int32_t end);
void GPUState_ApplyFogRange();
void GPUState_SetTexFilterAll(bool on);
void GPUState_SetTexFilter(int32_t stage, bool on);
void GPUState_SetTexRepeatAll(bool on);
void GPUState_SetTexRepeat(int32_t stage, bool on);
// The stored switches of stage 0, and of any stage (out of range: no repeat, filtered).
bool GPUState_GetTexRepeat();
bool GPUState_GetTexFilter();
bool GPUState_GetTexRepeatStage(int32_t stage);
bool GPUState_GetTexFilterStage(int32_t stage);
void GPUState_SetColourWriteEnable(bool r, bool g, bool b, bool a);
void GPUState_SetCulling(bool on);
void GPUState_SetZWriteEnable(bool on);
void GPUState_SetAlphaTestEnable(bool on);
bool GPUState_GetAlphaTestEnable();
void GPUState_SetAlphaTestRef(uint32_t ref);
uint32_t GPUState_GetAlphaTestRef();
void GPUState_SetAlphaTestFunc(uint32_t func);
uint32_t GPUState_GetAlphaTestFunc();
void GPUState_SetState3Switch(bool on);
// The start-up state: blending, depth test, fog, the default texture, filtering, repeat, all sent.
void GPUState_ApplyDefaults();
// The texture-interpolation option of the graphics start-up, used by GPUState_ApplyDefaults.
void GPUState_SetInterpolation(bool on);
