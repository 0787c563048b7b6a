// Graphics start, scenes and viewport over the GL context of the game window.
#include "gpu/graphics.h"

// Before GLX, which would bring in gl.h without the prototypes past 1.1.
#include "gpu/gl_api.h"

#include <GL/glx.h>

#include <cstring>

#include "gpu/gl_state.h"
#include "gpu/gl_texture.h"
#include "gpu/render_target.h"

// The header's option bit that asks for texture interpolation.
static constexpr uint32_t OPTION_INTERPOLATE = 0x8;

int32_t g_ApplicationSurface = -1;
GraphicsState g_Graphics;
bool g_ViewFlags[VIEW_COUNT];

// The driver's limits and the capabilities texture sampling uses.
// least real: the full start-up also reads the shader support and the driver's texts for Graphics_GetGLInfo.
static void Graphics_QueryCapabilities()
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    GLTexture_SetMaxSize(maxSize);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    g_Graphics.lodBiasSupported = true; // core since OpenGL 1.4
    g_Graphics.maxAnisotropy = 0.0f;
    if (extensions != nullptr && std::strstr(extensions, "GL_EXT_texture_filter_anisotropic") != nullptr)
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &g_Graphics.maxAnisotropy);
}

// least real: the full start-up also makes the back buffer, the vertex batch and the default shaders.
bool GR_D3D_Init(unsigned long window, int32_t width, int32_t height, uint32_t infoFlags)
{
    if (window == 0 || glXGetCurrentContext() == nullptr)
        return false;
    GLTexture_ForgetGL();
    g_Graphics = GraphicsState{};
    g_Graphics.ready = true;
    g_Graphics.width = width;
    g_Graphics.height = height;
    g_Graphics.infoFlags = infoFlags;
    Graphics_QueryCapabilities();
    RenderTarget_Reset();
    GLState_Reset();
    Transform_Reset();
    GPUState_Init();
    GPUState_SetInterpolation((infoFlags & OPTION_INTERPOLATE) != 0);
    glEnable(GL_SCISSOR_TEST);
    Graphics_SetViewport(0, 0, width, height);
    if (GLTexture_White() == nullptr)
        GLTexture_CreateWhite();
    GPUState_ApplyDefaults();
    Graphics_WorldIdentity();
    Graphics_SetViewArea(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f);
    return true;
}

void Graphics_BeginScene()
{
    if (!g_Graphics.ready)
        return;
    g_Graphics.inScene = true;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void Graphics_EndScene(bool present)
{
    if (!g_Graphics.ready)
        return;
    Graphics_Flush();
    glFlush();
    g_Graphics.inScene = false;
    g_Graphics.framePresented = present;
}

void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!g_Graphics.ready)
        return;
    Graphics_Flush();
    int32_t box[4] = {x, y, width, height};
    std::memcpy(g_Graphics.viewport, box, sizeof box);
    std::memcpy(g_Graphics.scissor, box, sizeof box);
    glViewport(x, y, width, height);
    glScissor(x, y, width, height);
}

// least real: the primitive batch draws its pending vertices first, then sends the render state and
// a pending shader switch.
void Graphics_Flush()
{
    if (g_Graphics.ready)
        GPUState_Flush();
}

// least real: the primitive batch reserves the quad's vertices and draws them with the default
// textured program.
void Graphics_DrawTexturedRect(GLTexture* texture, float x, float y, float width, float height)
{
    if (!g_Graphics.ready)
        return;
    Graphics_Flush();
    GLTexture_Bind(0, texture);
    glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(g_Transform.matrices[MATRIX_WORLD_VIEW_PROJECTION].m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_TRIANGLES);
    glTexCoord2f(0, 0); glVertex2f(x, y);
    glTexCoord2f(1, 0); glVertex2f(x + width, y);
    glTexCoord2f(1, 1); glVertex2f(x + width, y + height);
    glTexCoord2f(0, 0); glVertex2f(x, y);
    glTexCoord2f(1, 1); glVertex2f(x + width, y + height);
    glTexCoord2f(0, 1); glVertex2f(x, y + height);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void View_ResetFlags()
{
    for (bool& flag : g_ViewFlags)
        flag = false;
}

void Graphics_FreeAll()
{
    GLTexture_FreeWhite();
    GLTexture_ResetStages();
    while (g_GPUState.depth > 0)
        GPUState_Pop();
    g_Graphics = GraphicsState{};
}
