// Sending single render and sampler states to OpenGL, with the value encodings and the mirror.
#include "gpu/graphics.h"

#include <cstring>

#include "gpu/batch.h"
#include "gpu/gl_api.h"
#include "gpu/texture_page.h"

// Turns numbered render and sampler states into GL calls. Some states are sent at once; others go
// through the mirror, either because one GL call takes several of them together or because they
// are merely stored for the shaders to read. Sampler states are kept per stage, and raising their
// generation makes textures compare their parameters again. GL calls for render states are counted
// under the state's index.
GLStateMirror g_GLMirror;
GLStateCalls g_GLStateCalls;

void GLState_Reset()
{
    g_GLMirror = GLStateMirror{};
    // New textures start at generation -1, so they count as out of date even against zero.
    g_GLMirror.samplerGeneration = 0;
}

// Values count from 1, so 5 gives GL_SRC_ALPHA; anything outside 1 to 11 gives GL_ZERO.
uint32_t GL_BlendFactor(uint32_t value)
{
    static const uint32_t table[11] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
        GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
        GL_SRC_ALPHA_SATURATE};
    return value >= 1 && value <= 11 ? table[value - 1] : GL_ZERO;
}

// Uses the same numbering, but colour factors become their alpha counterparts: 3 gives
// GL_SRC_ALPHA.
uint32_t GL_BlendFactorAlpha(uint32_t value)
{
    static const uint32_t table[11] = {GL_ZERO, GL_ONE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA,
        GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
        GL_SRC_ALPHA_SATURATE};
    return value >= 1 && value <= 11 ? table[value - 1] : GL_ZERO;
}

uint32_t GL_CompareFunc(uint32_t value)
{
    // GL's compare constants are consecutive from GL_NEVER, so 4 gives GL_LEQUAL. 8 and anything
    // out of range give GL_ALWAYS.
    return value >= 1 && value <= 7 ? GL_NEVER + value - 1 : GL_ALWAYS;
}

uint32_t GL_StencilOp(uint32_t value)
{
    static const uint32_t table[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR, GL_DECR};
    return value >= 1 && value <= 8 ? table[value - 1] : GL_KEEP;
}

int32_t GL_FrontFace(uint32_t mode)
{
    // Flipping the image vertically reverses the winding of every triangle, so the sign swaps the
    // two answers.
    bool window = g_Transform.flipSign > 0.0f;
    if (mode == 1)
        return window ? GL_CCW : GL_CW;
    if (mode == 2)
        return window ? GL_CW : GL_CCW;
    return -1;
}

uint32_t GL_FilterMode(bool on)
{
    return on ? GL_LINEAR : 0;
}

static void GL_Switch(int32_t index, GLenum cap, uint32_t value)
{
    if (value != 0)
        glEnable(cap);
    else
        glDisable(cap);
    g_GLStateCalls.render[index]++;
}

static float GL_Float(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The GL call takes all four factors, so a change to one resends the other three from the mirror.
static void GL_SendBlend(int32_t index)
{
    GLuint* b = g_GLMirror.blend;
    glBlendFuncSeparate(b[0], b[1], b[2], b[3]);
    g_GLStateCalls.render[index]++;
}

static void GL_SendStencilOp(int32_t index)
{
    const uint32_t* op = g_GLMirror.stencilOp;
    glStencilOp(op[0], op[1], op[2]);
    g_GLStateCalls.render[index]++;
}

static void GL_SendStencilFunc(int32_t index)
{
    glStencilFunc(g_GLMirror.stencilFunc, g_GLMirror.stencilRef, g_GLMirror.stencilMask);
    g_GLStateCalls.render[index]++;
}

void GL_ApplyRenderState(int32_t index, uint32_t value)
{
    GLStateMirror& m = g_GLMirror;
    switch (index) {
    case 1: return GL_Switch(index, GL_DEPTH_TEST, value);
    case 4:
        glDepthMask(value != 0 ? GL_TRUE : GL_FALSE);
        g_GLStateCalls.render[index]++;
        return;
    case 5: m.alphaTest = value != 0; return;
    case 6: m.blend[0] = GL_BlendFactor(value); return GL_SendBlend(index);
    case 7: m.blend[1] = GL_BlendFactor(value); return GL_SendBlend(index);
    case 34: m.blend[2] = GL_BlendFactorAlpha(value); return GL_SendBlend(index);
    case 35: m.blend[3] = GL_BlendFactorAlpha(value); return GL_SendBlend(index);
    case 8:
        m.cullMode = value;
        // The culled side is chosen through the front-face winding. Only modes 1 and 2 reach
        // GL_FrontFace, so its -1 is never sent.
        if (value == 1 || value == 2) {
            glEnable(GL_CULL_FACE);
            glFrontFace(GLenum(GL_FrontFace(value)));
            g_GLStateCalls.render[index] += 2;
        } else {
            glDisable(GL_CULL_FACE);
            g_GLStateCalls.render[index]++;
        }
        return;
    case 9:
        glDepthFunc(GL_CompareFunc(value));
        g_GLStateCalls.render[index]++;
        return;
    case 10: m.alphaRef = value; return;
    case 12: return GL_Switch(index, GL_BLEND, value);
    case 13: m.fog = value != 0; return;
    case 15:
        // Red is the low byte: 0x0000FF becomes 1, 0, 0 with alpha fixed at 1.
        m.fogColour[0] = float(value & 0xFF) / 255.0f;
        m.fogColour[1] = float((value >> 8) & 0xFF) / 255.0f;
        m.fogColour[2] = float((value >> 16) & 0xFF) / 255.0f;
        m.fogColour[3] = 1.0f;
        return;
    case 17: m.fogStart = GL_Float(value); return;
    case 18: m.fogEnd = GL_Float(value); return;
    case 21: m.lighting = value != 0; return;
    case 24:
        glColorMask((value & 1) ? GL_TRUE : GL_FALSE, (value & 2) ? GL_TRUE : GL_FALSE,
            (value & 4) ? GL_TRUE : GL_FALSE, (value & 8) ? GL_TRUE : GL_FALSE);
        g_GLStateCalls.render[index]++;
        return;
    case 25: return GL_Switch(index, GL_STENCIL_TEST, value);
    case 26:
    case 27:
    case 28:
        // States 26, 27 and 28 fill the fail, depth-fail and pass slots in that order.
        m.stencilOp[index - 26] = GL_StencilOp(value);
        return GL_SendStencilOp(index);
    case 29: m.stencilFunc = GL_CompareFunc(value); return GL_SendStencilFunc(index);
    case 30: m.stencilRef = int32_t(value); return GL_SendStencilFunc(index);
    case 31: m.stencilMask = value; return GL_SendStencilFunc(index);
    case 32:
        glStencilMask(value);
        g_GLStateCalls.render[index]++;
        return;
    default: return; // 0, 2, 3, 11, 14, 16, 19, 20, 22, 23, 33: no effect
    }
}

void GL_ApplySamplerState(int32_t stage, int32_t state, uint32_t value)
{
    if (stage < 0 || stage >= 8 || state < 0 || state >= 10)
        return;
    g_GLStateCalls.samplerStates++;
    // State 9 is accepted but has no place in the mirror's nine columns, so it only raises the
    // generation.
    if (state < 9)
        g_GLMirror.sampler[stage][state] = value;
    // The generation must rise before the parameters are applied, or the texture would look up to
    // date. The unit is selected first because the parameters are taken from the active stage, and
    // it stays selected afterwards.
    g_GLMirror.samplerGeneration++;
    GLTexture_SelectUnit(stage);
    if (GLTexture_BoundOn(stage) != nullptr)
        GLTexture_ApplySamplerParams();
}
