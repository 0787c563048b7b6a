// The GL side of the render-state block: the encodings of state values, the mirror of values that
// combine into one GL call or that the built-in shaders read, and the calls that send one state.
#pragma once
#include <cstdint>

struct GLStateMirror {
    uint32_t blend[4];      // GL factors: colour source, colour destination, alpha source, alpha destination
    uint32_t stencilOp[3];  // GL operations: fail, depth fail, pass
    uint32_t stencilFunc;   // GL compare function
    int32_t stencilRef;
    uint32_t stencilMask;
    bool alphaTest;
    uint32_t alphaRef;
    bool fog;
    float fogColour[4];
    float fogStart, fogEnd;
    bool lighting;
    uint32_t cullMode;
    uint32_t sampler[8][9]; // sampler states 0..8 of each stage as last sent
    int32_t samplerGeneration;
};

// The GL calls this layer made, for tests and the debug overlay.
struct GLStateCalls {
    int64_t render[36];     // GL calls made for each render state
    int64_t samplerStates;  // sampler states sent
    int64_t activeTexture;  // glActiveTexture calls
};

extern GLStateMirror g_GLMirror;
extern GLStateCalls g_GLStateCalls;

void GL_ApplyRenderState(int32_t index, uint32_t value);
void GL_ApplySamplerState(int32_t stage, int32_t state, uint32_t value);
uint32_t GL_BlendFactor(uint32_t value);
uint32_t GL_BlendFactorAlpha(uint32_t value);
uint32_t GL_CompareFunc(uint32_t value);
uint32_t GL_StencilOp(uint32_t value);
// GL_CCW or GL_CW for cull modes 1 and 2 by the render-target flip sign; -1 for other modes.
int32_t GL_FrontFace(uint32_t mode);
uint32_t GL_FilterMode(bool on);
// Forgets the mirror; the GL state is re-sent by the next full flush.
void GLState_Reset();
