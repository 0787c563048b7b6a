// The render-state block: dirty-marking setters, the state stack, the flush to GL and the switches.
#include "gpu/graphics.h"

#include <cstring>

#include "core/console.h"
#include "data/buffer.h"
#include "gpu/batch.h"
#include "gpu/texture_page.h"

// Holds back changes to the render and sampler states until a draw needs them. The setters write
// into the requested values and mark a dirty bit where these differ from the applied ones;
// GPUState_Flush then sends the marked states to GL and copies them to the applied side. Push and
// Pop save and restore the requested values, and Pop goes through the same setters, so a restored
// state is also sent no sooner than the next flush. GPUState_Init has to run first, since it
// empties the stack and loads the defaults. A second block, s_Switches, remembers choices that the
// state words alone can't tell.
GPUState g_GPUState;

// These are remembered beside the state words and are not part of a stack entry, so GPUState_Push
// and GPUState_Pop leave them alone. The script builtins write the state words directly and don't
// change them either.
struct GPUStateSwitches {
    // What the last caller asked for; RS_ZENABLE itself also depends on Graphics_3DMode, see
    // GPUState_SetZEnable.
    bool zEnableRequest;
    bool perspective;
    bool texFilter[SAMPLER_STAGE_COUNT];
    bool texRepeat[SAMPLER_STAGE_COUNT];
    bool fogEnabled;
    // Alpha is forced to 0xFF when GPUState_SetFog stores it.
    uint32_t fogColour;
    float fogStart;
    float fogEnd;
    bool interpolation; // the start-up's texture-interpolation option
};

static GPUStateSwitches s_Switches;

// Float states travel in the same uint32_t arrays as the others, so their bit pattern is kept:
// 1.0f becomes 0x3F800000. The memcpy avoids the aliasing trouble of a pointer cast.
static uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Indexed by render state number, so the position is what counts: entries 6 and 7 are the 5 and 6
// of the normal blend mode, entry 24 is the 15 that lets all four colour channels be written.
static const uint32_t RENDER_DEFAULTS[RENDER_STATE_COUNT] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4, 0, 5, 1, 0, 0, 0, 1, 0 /* fogstart 0.0 */, 0x3F800000u /* fogend 1.0 */,
    0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 5, 6,
};

static void GPUState_UpdatePending()
{
    GPUState& s = g_GPUState;
    // Only zero or nonzero matters in pending: a dirty sampler sets bit 0, which is also the bit
    // of render state 0.
    s.pending = s.renderDirty | ((s.samplerDirty[0] | s.samplerDirty[1]) != 0 ? 1 : 0);
}

void GPUState_Reset()
{
    GPUState& s = g_GPUState;
    std::memcpy(s.requested.render, RENDER_DEFAULTS, sizeof RENDER_DEFAULTS);
    // In SamplerStateIndex order: filters on, addresses 1 (no repeat), and the float entries 5 to
    // 7 stored as bits.
    const uint32_t samplerDefaults[SAMPLER_STATE_COUNT] = {1, 1, 1, 1, 1, FloatBits(0.0f), FloatBits(16.0f),
        FloatBits(0.0f), 16, 2};
    for (int32_t stage = 0; stage < SAMPLER_STAGE_COUNT; stage++)
        std::memcpy(&s.requested.sampler[stage * SAMPLER_STATE_COUNT], samplerDefaults, sizeof samplerDefaults);
    // The applied side is set equal without any GL call. GPUState_Flush looks at the dirty bits
    // alone, so filling them below makes it send the defaults all the same.
    std::memcpy(s.appliedRender, s.requested.render, sizeof s.appliedRender);
    std::memcpy(s.appliedSampler, s.requested.sampler, sizeof s.appliedSampler);
    s.renderDirty = (uint64_t{1} << RENDER_STATE_COUNT) - 1;
    s.samplerDirty[0] = ~uint64_t{0};
    // The 80 sampler entries fill word 0 and the low 16 bits of word 1, so the mask here is
    // 0xFFFF.
    s.samplerDirty[1] = (uint64_t{1} << (SAMPLER_ENTRY_COUNT - 64)) - 1;
    GPUState_UpdatePending();
    // The interpolation option comes from the start-up and has to outlive the clearing of the
    // other switches.
    bool interpolation = s_Switches.interpolation;
    s_Switches = GPUStateSwitches{};
    s_Switches.interpolation = interpolation;
    s_Switches.zEnableRequest = true;
    s_Switches.perspective = true;
    // Matches the sampler defaults above: filter states 1 mean filtered, while texRepeat stays
    // false for address states of 1.
    for (bool& filter : s_Switches.texFilter)
        filter = true;
    s_Switches.fogEnd = 1.0f;
}

void GPUState_Init()
{
    g_GPUState.samplerDirty[0] = g_GPUState.samplerDirty[1] = ~uint64_t{0};
    g_GPUState.depth = 0;
    // g_Graphics carries a copy of the depth, which Push and Pop keep in step too.
    g_Graphics.stateDepth = 0;
    GPUState_Reset();
}

// Ignores an index out of range and a value already requested. Nothing goes to GL here.
void GPUState_SetRenderState(int32_t index, uint32_t value)
{
    GPUState& s = g_GPUState;
    if (index < 0 || index >= RENDER_STATE_COUNT || s.requested.render[index] == value)
        return;
    uint64_t bit = uint64_t{1} << index;
    // Going back to the applied value clears the bit again. With 5 applied, requesting 2 marks the
    // state and requesting 5 afterwards unmarks it, so the flush makes no call for it.
    if (s.appliedRender[index] == value)
        s.renderDirty &= ~bit;
    else
        s.renderDirty |= bit;
    s.requested.render[index] = value;
    GPUState_UpdatePending();
}

uint32_t GPUState_GetRenderState(int32_t index)
{
    return index >= 0 && index < RENDER_STATE_COUNT ? g_GPUState.requested.render[index] : 0;
}

// The value last handed to GL by a flush, or the default that GPUState_Reset put there; it can lag
// behind the requested one.
uint32_t GPUState_GetAppliedRenderState(int32_t index)
{
    return index >= 0 && index < RENDER_STATE_COUNT ? g_GPUState.appliedRender[index] : 0;
}

static bool Sampler_InRange(int32_t stage, int32_t state)
{
    return stage >= 0 && stage < SAMPLER_STAGE_COUNT && state >= 0 && state < SAMPLER_STATE_COUNT;
}

void GPUState_SetSamplerState(int32_t stage, int32_t state, uint32_t value)
{
    GPUState& s = g_GPUState;
    if (!Sampler_InRange(stage, state))
        return;
    // One flat index for all stages: stage 7, state 3 gives 73, which is bit 9 of dirty word 1 (73
    // >> 6 is 1, 73 & 63 is 9).
    int32_t k = stage * SAMPLER_STATE_COUNT + state;
    if (s.requested.sampler[k] == value)
        return;
    uint64_t bit = uint64_t{1} << (k & 63);
    if (s.appliedSampler[k] == value)
        s.samplerDirty[k >> 6] &= ~bit;
    else
        s.samplerDirty[k >> 6] |= bit;
    s.requested.sampler[k] = value;
    GPUState_UpdatePending();
}

uint32_t GPUState_GetSamplerState(int32_t stage, int32_t state)
{
    return Sampler_InRange(stage, state) ? g_GPUState.requested.sampler[stage * SAMPLER_STATE_COUNT + state] : 0;
}

uint32_t GPUState_GetAppliedSamplerState(int32_t stage, int32_t state)
{
    return Sampler_InRange(stage, state) ? g_GPUState.appliedSampler[stage * SAMPLER_STATE_COUNT + state] : 0;
}

void GPUState_Push()
{
    GPUState& s = g_GPUState;
    // With 32 entries held, a further push is only logged and saves nothing.
    if (s.depth >= GPU_STATE_STACK_SIZE) {
        g_pLogConsole->Output("GPU state stack has run out of space\n");
        return;
    }
    // Only the requested values are saved. The applied ones describe what GL has now and must not
    // be rolled back.
    s.stack[s.depth++] = s.requested;
    g_Graphics.stateDepth = s.depth;
}

void GPUState_Pop()
{
    GPUState& s = g_GPUState;
    if (s.depth <= 0)
        g_pLogConsole->Output("Attempting to drop below bottom of GPU state stack\n");
    else
        s.depth--;
    g_Graphics.stateDepth = s.depth;
    // Most pops find what was pushed unchanged: one comparison each part decides.
    const GPUStateEntry& entry = s.stack[s.depth];
    // The entries are plain uint32_t arrays without padding, so memcmp is exact. The restore goes
    // through the setters to keep the dirty bits and pending right.
    if (std::memcmp(entry.render, s.requested.render, sizeof entry.render) != 0)
        for (int32_t i = 0; i < RENDER_STATE_COUNT; i++)
            GPUState_SetRenderState(i, entry.render[i]);
    if (std::memcmp(entry.sampler, s.requested.sampler, sizeof entry.sampler) != 0)
        for (int32_t k = 0; k < SAMPLER_ENTRY_COUNT; k++)
            GPUState_SetSamplerState(k / SAMPLER_STATE_COUNT, k % SAMPLER_STATE_COUNT, entry.sampler[k]);
}

// Sends each marked state once, however often it was set since the last flush, and leaves both
// dirty masks and pending at zero.
void GPUState_Flush()
{
    GPUState& s = g_GPUState;
    if (s.renderDirty != 0) {
        for (int32_t i = 0; i < RENDER_STATE_COUNT; i++) {
            if ((s.renderDirty >> i) & 1) {
                GL_ApplyRenderState(i, s.requested.render[i]);
                s.appliedRender[i] = s.requested.render[i];
            }
        }
        s.renderDirty = 0;
    }
    if ((s.samplerDirty[0] | s.samplerDirty[1]) != 0) {
        for (int32_t k = 0; k < SAMPLER_ENTRY_COUNT; k++) {
            if ((s.samplerDirty[k >> 6] >> (k & 63)) & 1) {
                // Division and remainder undo the flat index: k = 73 is stage 7, state 3.
                GL_ApplySamplerState(k / SAMPLER_STATE_COUNT, k % SAMPLER_STATE_COUNT, s.requested.sampler[k]);
                s.appliedSampler[k] = s.requested.sampler[k];
            }
        }
        s.samplerDirty[0] = s.samplerDirty[1] = 0;
    }
    s.pending = 0;
}

// Sends every state whether it changed or not, which brings GL back in line when it may no longer
// hold what the applied values say.
void GPUState_ReapplyAll()
{
    g_GPUState.renderDirty = (uint64_t{1} << RENDER_STATE_COUNT) - 1;
    g_GPUState.samplerDirty[0] = ~uint64_t{0};
    g_GPUState.samplerDirty[1] = (uint64_t{1} << (SAMPLER_ENTRY_COUNT - 64)) - 1;
    GPUState_UpdatePending();
    GPUState_Flush();
}

int32_t GPUState_WriteToBuffer(IBuffer* buffer)
{
    uint8_t bytes[4 * (RENDER_STATE_COUNT - 1)];
    // State 0 is left out, so state i lands at byte 4 * (i - 1). The shifts fix the byte order
    // whatever the machine's own is.
    for (int32_t i = 1; i < RENDER_STATE_COUNT; i++) {
        uint32_t v = g_GPUState.requested.render[i];
        uint8_t* p = bytes + 4 * (i - 1);
        p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
    }
    buffer->WriteBytes(bytes, 4, RENDER_STATE_COUNT - 1);
    return RENDER_STATE_COUNT - 1;
}

// Sets the same factors for colour and alpha; RS_SEPARATEALPHABLENDENABLE is left as it was.
void GPUState_SetBlendFactors(uint32_t source, uint32_t destination)
{
    GPUState_SetRenderState(RS_SRCBLEND, source);
    GPUState_SetRenderState(RS_SRCBLENDALPHA, source);
    GPUState_SetRenderState(RS_DESTBLEND, destination);
    GPUState_SetRenderState(RS_DESTBLENDALPHA, destination);
}

void GPUState_SetBlendMode(int32_t mode)
{
    switch (mode) {
    case 1: return GPUState_SetBlendFactors(5, 2); // bm_add
    case 2: return GPUState_SetBlendFactors(5, 4); // bm_max
    case 3: return GPUState_SetBlendFactors(1, 4); // bm_subtract
    default: return GPUState_SetBlendFactors(5, 6);
    }
}

// Depth testing is turned on only in 3D mode, but the wish is kept. After a change of mode this
// has to be called again to take effect, as GPUState_ApplyDefaults does with the stored wish.
void GPUState_SetZEnable(bool on)
{
    s_Switches.zEnableRequest = on;
    GPUState_SetRenderState(RS_ZENABLE, on && Graphics_3DMode() ? 1 : 0);
}

void GPUState_SetPerspective(bool on)
{
    s_Switches.perspective = on;
}

bool GPUState_GetPerspective()
{
    return s_Switches.perspective;
}

void GPUState_SetLighting(bool on)
{
    GPUState_SetRenderState(RS_LIGHTING, on ? 1 : 0);
}

// Stores all the fog values even when fog is being disabled, so that GPUState_ApplyDefaults and
// GPUState_ApplyFogRange can use them later. When disabled, only RS_FOGENABLE is written.
void GPUState_SetFog(bool enabled, uint32_t colour, int32_t start, int32_t end)
{
    s_Switches.fogEnabled = enabled;
    s_Switches.fogColour = (colour & 0xFFFFFFu) | 0xFF000000u;
    s_Switches.fogStart = float(start);
    s_Switches.fogEnd = float(end);
    if (!enabled) {
        GPUState_SetRenderState(RS_FOGENABLE, 0);
        return;
    }
    GPUState_SetRenderState(RS_FOGENABLE, 1);
    GPUState_SetRenderState(RS_FOGTABLEMODE, 3);
    GPUState_SetRenderState(RS_FOGCOLOR, s_Switches.fogColour);
    GPUState_SetRenderState(RS_FOGSTART, FloatBits(s_Switches.fogStart));
    GPUState_SetRenderState(RS_FOGEND, FloatBits(s_Switches.fogEnd));
}

// Writes the stored range again without looking at whether fog is on; useful after something else
// has set the two states.
void GPUState_ApplyFogRange()
{
    GPUState_SetRenderState(RS_FOGSTART, FloatBits(s_Switches.fogStart));
    GPUState_SetRenderState(RS_FOGEND, FloatBits(s_Switches.fogEnd));
}

void GPUState_SetTexFilter(int32_t stage, bool on)
{
    if (stage < 0 || stage >= SAMPLER_STAGE_COUNT)
        return;
    s_Switches.texFilter[stage] = on;
    GPUState_SetSamplerState(stage, SS_MAGFILTER, on ? 1 : 0);
    GPUState_SetSamplerState(stage, SS_MINFILTER, on ? 1 : 0);
}

void GPUState_SetTexFilterAll(bool on)
{
    for (int32_t stage = 0; stage < SAMPLER_STAGE_COUNT; stage++)
        GPUState_SetTexFilter(stage, on);
}

// The address states run opposite to the switch: repeat on writes 0, off writes 1, in both
// directions.
void GPUState_SetTexRepeat(int32_t stage, bool on)
{
    if (stage < 0 || stage >= SAMPLER_STAGE_COUNT)
        return;
    s_Switches.texRepeat[stage] = on;
    GPUState_SetSamplerState(stage, SS_ADDRESSU, on ? 0 : 1);
    GPUState_SetSamplerState(stage, SS_ADDRESSV, on ? 0 : 1);
}

void GPUState_SetTexRepeatAll(bool on)
{
    for (int32_t stage = 0; stage < SAMPLER_STAGE_COUNT; stage++)
        GPUState_SetTexRepeat(stage, on);
}

bool GPUState_GetTexRepeat()
{
    return s_Switches.texRepeat[0];
}

// Answers from the stored switch, not from the sampler state, so a filter set by the script
// builtins doesn't show here.
bool GPUState_GetTexFilter()
{
    return s_Switches.texFilter[0];
}

// Out of range: clamped textures, filtered.
bool GPUState_GetTexRepeatStage(int32_t stage)
{
    return stage >= 0 && stage < SAMPLER_STAGE_COUNT && s_Switches.texRepeat[stage];
}

bool GPUState_GetTexFilterStage(int32_t stage)
{
    return stage < 0 || stage >= SAMPLER_STAGE_COUNT || s_Switches.texFilter[stage];
}

void GPUState_SetColourWriteEnable(bool r, bool g, bool b, bool a)
{
    // One bit per channel: red, green and blue without alpha give 1 + 2 + 4 = 7.
    GPUState_SetRenderState(RS_COLORWRITEENABLE, uint32_t(r) + 2 * uint32_t(g) + 4 * uint32_t(b) + 8 * uint32_t(a));
}

void GPUState_SetCulling(bool on)
{
    GPUState_SetRenderState(RS_CULLMODE, on ? 2 : 0);
}

void GPUState_SetZWriteEnable(bool on)
{
    GPUState_SetRenderState(RS_ZWRITEENABLE, on ? 1 : 0);
}

void GPUState_SetAlphaTestEnable(bool on)
{
    // Before the graphics are ready the call is dropped and not remembered.
    if (g_Graphics.ready)
        GPUState_SetRenderState(RS_ALPHATESTENABLE, on ? 1 : 0);
}

bool GPUState_GetAlphaTestEnable()
{
    return GPUState_GetRenderState(RS_ALPHATESTENABLE) != 0;
}

void GPUState_SetAlphaTestRef(uint32_t ref)
{
    GPUState_SetRenderState(RS_ALPHAREF, ref);
}

uint32_t GPUState_GetAlphaTestRef()
{
    return GPUState_GetRenderState(RS_ALPHAREF);
}

void GPUState_SetAlphaTestFunc(uint32_t func)
{
    GPUState_SetRenderState(RS_ALPHAFUNC, func);
}

uint32_t GPUState_GetAlphaTestFunc()
{
    return GPUState_GetRenderState(RS_ALPHAFUNC);
}

void GPUState_SetState3Switch(bool on)
{
    GPUState_SetRenderState(3, on ? 2 : 1);
}

// Takes effect at the next GPUState_ApplyDefaults, which copies it to the filters of all stages.
void GPUState_SetInterpolation(bool on)
{
    s_Switches.interpolation = on;
}

void GPUState_ApplyDefaults()
{
    if (!g_Graphics.ready)
        return;
    GLTexture_SetActiveStage(0);
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 1);
    GPUState_SetZEnable(s_Switches.zEnableRequest);
    GPUState_SetFog(s_Switches.fogEnabled, s_Switches.fogColour, int32_t(s_Switches.fogStart),
        int32_t(s_Switches.fogEnd));
    GLTexture_Bind(0, nullptr);
    GPUState_SetTexFilterAll(s_Switches.interpolation);
    Graphics_Flush();
    // Stage 0's repeat switch is spread over all the stages.
    GPUState_SetTexRepeatAll(s_Switches.texRepeat[0]);
    // Comes last so that everything set above goes out in one pass, together with the states that
    // were not touched.
    GPUState_ReapplyAll();
}
