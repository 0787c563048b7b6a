// Graphics start, scenes and viewport over the GL context of the game window.
#include "gpu/graphics.h"

#include <GL/gl.h>
#include <GL/glx.h>

bool g_VisibleRectDirty;
int32_t g_ApplicationSurface = -1;

void Graphics_MarkVisibleRectDirty()
{
    g_VisibleRectDirty = true;
}

GraphicsState g_Graphics;
bool g_ViewFlags[VIEW_COUNT];

bool GR_D3D_Init(unsigned long window, int32_t width, int32_t height, uint32_t infoFlags)
{
    if (window == 0 || glXGetCurrentContext() == nullptr)
        return false;
    g_Graphics = GraphicsState{};
    g_Graphics.ready = true;
    g_Graphics.width = width;
    g_Graphics.height = height;
    g_Graphics.infoFlags = infoFlags;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Graphics_SetViewport(0, 0, width, height);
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
    glFlush();
    g_Graphics.inScene = false;
    g_Graphics.framePresented = present;
}

void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    glViewport(x, y, width, height);
}

// A y-down view of the area, turned by angle degrees about its centre.
void Graphics_SetViewArea(float x, float y, float width, float height, float angle)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(x, x + width, y + height, y, -1.0, 1.0);
    if (angle != 0.0f) {
        glTranslatef(x + width / 2, y + height / 2, 0.0f);
        glRotatef(angle, 0.0f, 0.0f, 1.0f);
        glTranslatef(-(x + width / 2), -(y + height / 2), 0.0f);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GPUState_Push()
{
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    g_Graphics.stateDepth++;
}

void GPUState_Pop()
{
    if (g_Graphics.stateDepth == 0)
        return;
    glPopAttrib();
    g_Graphics.stateDepth--;
}

void View_ResetFlags()
{
    for (bool& flag : g_ViewFlags)
        flag = false;
}

void Graphics_FreeAll()
{
    while (g_Graphics.stateDepth > 0)
        GPUState_Pop();
    g_Graphics = GraphicsState{};
}
