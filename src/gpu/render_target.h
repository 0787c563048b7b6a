// The render-target stack: which framebuffer drawing goes to, the extra colour attachments of each
// target, the draw buffers, and the size of the current target.
#pragma once
#include <cstdint>

struct GLTexture;

constexpr int32_t RENDER_TARGET_STACK_SIZE = 101;

struct RenderTargetSlot {
    int32_t framebuffer;    // 0 is the window
    int32_t attachments[3]; // GL textures on colour slots 1..3; 0 = none
    int32_t width, height;
};

struct RenderTargetStack {
    RenderTargetSlot slots[RENDER_TARGET_STACK_SIZE];
    int32_t top;
    bool initialised;
    int32_t colourSlots;
    int32_t currentFramebuffer;
    int32_t currentWidth, currentHeight;
    uint32_t drawBuffers[4]; // the list last given to glDrawBuffers
    int32_t drawBufferCount;
};

extern RenderTargetStack g_RenderTargets;

bool RenderTarget_Push();
bool RenderTarget_Pop();
bool RenderTarget_SetTexture(int32_t slot, GLTexture* texture);
void RenderTarget_SetFramebuffer(int32_t framebuffer, int32_t width, int32_t height);
void RenderTarget_ApplyDrawBuffers();
// Whether the GL texture is on colour slot 1..3 of the top entry (only once the stack is initialised).
bool RenderTarget_IsExtraAttachment(int32_t glTexture);
// Back to the never-initialised state (graphics start-up of a new context).
void RenderTarget_Reset();
