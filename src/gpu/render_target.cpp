// The render-target stack over framebuffer objects: push, set, pop and the draw-buffer list.
#include "gpu/render_target.h"

#include "core/console.h"
#include "gpu/batch.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"

// Keeps a stack of drawing targets in g_RenderTargets and applies its top entry to OpenGL. A
// caller pushes a copy of the current entry, replaces it through RenderTarget_SetTexture, draws,
// then pops to bind the entry below again. Entry 0 is the window, filled in by the first push or
// pop because it needs the graphics size and a GL limit. RenderTarget_SetTexture and
// RenderTarget_Pop flush the batch first, so queued geometry lands in the target it was queued
// for.
RenderTargetStack g_RenderTargets = {{}, 0, false, 1, 0, -1, -1, {}, 0};

static const char TEXTURES_FILE[] = "Files/Graphics_API/CommonOpenGL/TexturesM";

void RenderTarget_Reset()
{
    g_RenderTargets = RenderTargetStack{{}, 0, false, 1, 0, -1, -1, {}, 0};
}

static void RenderTarget_Init()
{
    RenderTargetStack& s = g_RenderTargets;
    s.top = 0;
    s.slots[0] = RenderTargetSlot{0, {0, 0, 0}, g_Graphics.width, g_Graphics.height};
    s.currentWidth = g_Graphics.width;
    s.currentHeight = g_Graphics.height;
    GLint count = 1;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &count);
    // The clamp keeps later loops inside the arrays: a driver reporting 8 gives 4, so slots 1 to 3
    // use attachments[0] to attachments[2] and drawBuffers holds at most 4 names.
    s.colourSlots = count < 1 ? 1 : count > 4 ? 4 : count;
    s.initialised = true;
}

static void RenderTarget_BindFramebuffer(int32_t framebuffer)
{
    if (framebuffer == -1)
        g_pLogConsole->Output("File: %s\n, Line: %d\n\n", TEXTURES_FILE, __LINE__);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    g_RenderTargets.currentFramebuffer = framebuffer;
}

static void RenderTarget_Attach(int32_t slot, int32_t glTexture)
{
    glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + slot), GL_TEXTURE_2D, GLuint(glTexture), 0);
}

bool RenderTarget_Push()
{
    RenderTargetStack& s = g_RenderTargets;
    if (!s.initialised)
        RenderTarget_Init();
    if (s.top >= RENDER_TARGET_STACK_SIZE - 1)
        return false;
    // The new entry starts as a copy, so drawing goes on into the same target until one is set. A
    // full stack returns false unchanged, and such a push must not be paired with a pop.
    s.slots[s.top + 1] = s.slots[s.top];
    s.top++;
    return true;
}

void RenderTarget_ApplyDrawBuffers()
{
    RenderTargetStack& s = g_RenderTargets;
    const RenderTargetSlot& top = s.slots[s.top];
    s.drawBufferCount = 0;
    s.drawBuffers[s.drawBufferCount++] = GL_COLOR_ATTACHMENT0;
    // The list is packed, with slot 0 in front: attachments {7, 0, 9} and four colour slots give
    // attachments 0, 1 and 3, a count of 3.
    for (int32_t i = 1; i < s.colourSlots; i++)
        if (top.attachments[i - 1] != 0)
            s.drawBuffers[s.drawBufferCount++] = GLenum(GL_COLOR_ATTACHMENT0 + i);
    glDrawBuffers(s.drawBufferCount, s.drawBuffers);
}

void RenderTarget_SetFramebuffer(int32_t framebuffer, int32_t width, int32_t height)
{
    RenderTargetStack& s = g_RenderTargets;
    RenderTargetSlot& top = s.slots[s.top];
    // Extra textures belong to the framebuffer object and would stay on it, so they come off while
    // it is still bound. After a push these are the outer target's extras; its own entry still
    // lists them for RenderTarget_Pop.
    if (top.framebuffer != 0) {
        for (int32_t i = 1; i < s.colourSlots; i++) {
            if (top.attachments[i - 1] != 0) {
                RenderTarget_Attach(i, 0);
                top.attachments[i - 1] = 0;
            }
        }
    }
    RenderTarget_BindFramebuffer(framebuffer);
    top.framebuffer = framebuffer;
    top.width = width;
    top.height = height;
    s.currentWidth = width;
    s.currentHeight = height;
    RenderTarget_ApplyDrawBuffers();
}

bool RenderTarget_SetTexture(int32_t slot, GLTexture* texture)
{
    RenderTargetStack& s = g_RenderTargets;
    Graphics_Flush();
    if (slot < 0 || slot >= s.colourSlots || texture == nullptr)
        return false;
    // A name of -1 means there is no GL texture yet, so it is uploaded before its name and
    // framebuffer are read below.
    if (texture->glName == -1) {
        GLTexture_ReleaseGL(texture);
        GLTexture_Upload(texture, true, -1);
    }
    RenderTargetSlot& top = s.slots[s.top];
    if (slot > 0) {
        // The window takes no extra attachments: the request counts as done and nothing changes.
        if (top.framebuffer == 0)
            return true;
        RenderTarget_Attach(slot, texture->glName);
        top.attachments[slot - 1] = texture->glName;
        RenderTarget_ApplyDrawBuffers();
        return true;
    }
    if (texture->framebuffer == 0)
        return true;
    RenderTarget_SetFramebuffer(texture->framebuffer, texture->width, texture->height);
    Graphics_SetFlipSign(-1.0f);
    return true;
}

bool RenderTarget_Pop()
{
    RenderTargetStack& s = g_RenderTargets;
    Graphics_Flush();
    if (!s.initialised) {
        RenderTarget_Init();
        return false;
    }
    if (s.top == 0)
        return false;
    const RenderTargetSlot& top = s.slots[s.top];
    for (int32_t i = 1; i < s.colourSlots; i++)
        if (top.attachments[i - 1] != 0)
            RenderTarget_Attach(i, 0);
    const RenderTargetSlot& below = s.slots[s.top - 1];
    RenderTarget_BindFramebuffer(below.framebuffer);
    s.currentWidth = below.width;
    s.currentHeight = below.height;
    // The top moves down before RenderTarget_ApplyDrawBuffers runs, because that builds its list
    // from the top entry.
    s.top--;
    if (s.top == 0) {
        Graphics_SetFlipSign(1.0f);
    } else if (below.framebuffer != 0) {
        // A nested target on slot 0 detached the outer target's extra outputs; they come back with it.
        for (int32_t i = 1; i < s.colourSlots; i++)
            if (below.attachments[i - 1] != 0)
                RenderTarget_Attach(i, below.attachments[i - 1]);
        RenderTarget_ApplyDrawBuffers();
    }
    return true;
}

bool RenderTarget_IsExtraAttachment(int32_t glTexture)
{
    const RenderTargetSlot& top = g_RenderTargets.slots[g_RenderTargets.top];
    for (int32_t name : top.attachments)
        if (name != 0 && name == glTexture)
            return true;
    return false;
}
