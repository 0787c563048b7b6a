// The GL test window, pixel reads and flat-colour test programs.
#include "support/gl_fixture.h"

#include "gpu/gl_api.h"

#include <GL/glx.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>

#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/render_target.h"
#include "gpu/shader_manager.h"
#include "platform/platform_setup.h"
#include "platform/window.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GL_FIXTURE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GL_FIXTURE_SANITIZED 1
#endif

// The start-up's first step forgets the window record without closing the window (a process starts
// once, before any window): every case that starts a game would otherwise leave its window behind
// and make a new connection, context and set of default programs. The fixture keeps the record of
// the window it made and puts it back while that window's context is still the current one.
static GameWindow s_OpenWindow;

static int GLFixture_PinLibrary(dl_phdr_info* info, size_t, void*)
{
    if (info->dlpi_name && info->dlpi_name[0] != '\0')
        dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// Closing the last window unloads Mesa's driver, and the leak report at the process end can no longer
// name the driver's frames for its suppressions: once a context exists, every library loaded so far
// stays loaded, so suites that close and reopen windows can share a process.
static void GLFixture_PinDriver()
{
    static bool pinned = false;
    if (pinned)
        return;
    pinned = true;
    dl_iterate_phdr(GLFixture_PinLibrary, nullptr);
}

bool GLFixture_Window(int32_t width, int32_t height)
{
    if (g_Window.display == nullptr && s_OpenWindow.display != nullptr) {
        if (glXGetCurrentContext() == s_OpenWindow.context)
            g_Window = s_OpenWindow;
        else
            s_OpenWindow = GameWindow{}; // closed meanwhile
    }
    if (g_Window.display != nullptr && (g_Window.width != width || g_Window.height != height))
        GLFixture_Close();
    if (g_Window.display == nullptr) {
        // Programs linked on an earlier window's context do not exist on the new one.
        Graphics_FreeShaderPrograms();
        CreateDesktopWindow(width, height);
    }
    s_OpenWindow = g_Window;
    s_OpenWindow.caption = nullptr; // the window module frees its caption with the record
    if (g_Window.display == nullptr || !GR_D3D_Init(g_Window.window, width, height, 0))
        return false;
    GLFixture_PinDriver();
    return true;
}

bool GLFixture_Open(int32_t width, int32_t height)
{
#ifdef GL_FIXTURE_SANITIZED
    // The GL suites' pictures are checked as Mesa's software rasteriser without LLVM draws them; the
    // game's suites keep Mesa's own choice (llvmpipe).
    setenv("GALLIUM_DRIVER", "softpipe", 1);
    setenv("DRAW_USE_LLVM", "0", 1);
#endif
    if (!GLFixture_Window(width, height))
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

void GLFixture_Close()
{
    if (g_Graphics.ready) {
        Graphics_Shutdown();
        Graphics_ShutdownGL();
    }
    Window_Destroy();
    s_OpenWindow = GameWindow{};
}

static uint32_t GLFixture_ReadPixel(int32_t x, int32_t row)
{
    uint8_t p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, row, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t GLFixture_Pixel(int32_t x, int32_t y)
{
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    uint32_t pixel = GLFixture_ReadPixel(x, g_Graphics.height - 1 - y);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(g_RenderTargets.currentFramebuffer));
    return pixel;
}

uint32_t GLFixture_FramebufferPixel(int32_t framebuffer, int32_t x, int32_t row)
{
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(framebuffer));
    uint32_t pixel = GLFixture_ReadPixel(x, row);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(g_RenderTargets.currentFramebuffer));
    return pixel;
}

static GLuint GLFixture_Shader(GLenum kind, const char* text)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "test shader: %s\n", log);
    }
    return shader;
}

uint32_t GLFixture_ColourProgram(bool twoOutputs)
{
    static const char vertex[] = "#version 120\n"
                                 "uniform mat4 u_matrix;\n"
                                 "attribute vec2 a_position;\n"
                                 "void main() { gl_Position = u_matrix * vec4(a_position, 0.0, 1.0); }\n";
    static const char one[] = "#version 120\n"
                              "uniform vec4 u_colour;\n"
                              "uniform vec4 u_second;\n"
                              "void main() { gl_FragColor = u_colour; }\n";
    static const char two[] = "#version 120\n"
                              "uniform vec4 u_colour;\n"
                              "uniform vec4 u_second;\n"
                              "void main() { gl_FragData[0] = u_colour; gl_FragData[1] = u_second; }\n";
    GLuint program = glCreateProgram();
    GLuint vs = GLFixture_Shader(GL_VERTEX_SHADER, vertex);
    GLuint fs = GLFixture_Shader(GL_FRAGMENT_SHADER, twoOutputs ? two : one);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

static void GLFixture_Colour(GLint location, uint32_t c)
{
    glUniform4f(location, float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f,
        float(c >> 24) / 255.0f);
}

void GLFixture_DrawTriangles(uint32_t program, const float* xy, int32_t vertexCount, uint32_t colour,
    uint32_t secondColour)
{
    Graphics_Flush();
    Matrix m;
    Graphics_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, &m);
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "u_matrix"), 1, GL_FALSE, m.m);
    GLFixture_Colour(glGetUniformLocation(program, "u_colour"), colour);
    GLFixture_Colour(glGetUniformLocation(program, "u_second"), secondColour);
    // The batches keep their arrays enabled between draws: off first, so this draw reads only its own
    // and the next batch enables what it feeds.
    Graphics_DisableAllAttribArrays();
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, xy);
    glDrawArrays(GL_TRIANGLES, 0, vertexCount);
    glDisableVertexAttribArray(0);
    ShaderManager_ForgetBound();
}

void GLFixture_DeleteProgram(uint32_t program)
{
    glDeleteProgram(program);
}
