// Read-back of the window and of textures, texel writes and region copies.
#include "gpu/graphics.h"

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gpu/batch.h"
#include "gpu/gl_api.h"
#include "gpu/image.h"
#include "gpu/render_target.h"
#include "gpu/texture_page.h"

// Reads rectangles of the current framebuffer or of a texture into new RGBA buffers, writes texels
// into textures and copies regions into render targets. GL work starts by flushing the batch, so
// queued drawing takes effect first. Returned pixel buffers belong to the caller, who releases
// them with MemoryManager::Free, and null means the request was refused. Window rows are turned
// over, because OpenGL counts from the bottom, while texture rows keep their order. Functions that
// bind another framebuffer bind the current target again before they return.
static const char* s_framebufferFile = "";
static int32_t s_framebufferLine;

// Script sizes: nothing for an empty rectangle or one no texture could hold.
static bool ReadBack_SizeFits(int32_t w, int32_t h)
{
    // A limit of 0 or less counts as unknown, and then any positive size passes.
    int32_t limit = GLTexture_GetMaxSize();
    return w > 0 && h > 0 && (limit <= 0 || (w <= limit && h <= limit));
}

// Four bytes per texel, multiplied as size_t so that a large rectangle does not overflow 32 bits.
static uint8_t* ReadBack_Alloc(int32_t w, int32_t h, bool clear)
{
    return static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * size_t(h) * 4, __FILE__, __LINE__, clear));
}

// Keeps the pointer, not a copy, so file must outlive later binds; a __FILE__ literal does.
void GL_SetFramebufferSource(const char* file, int32_t line)
{
    s_framebufferFile = file;
    s_framebufferLine = line;
}

void GL_BindFramebuffer(int32_t framebuffer)
{
    // The log names the place last noted by GL_SetFramebufferSource, so callers note theirs just
    // before binding.
    if (framebuffer == -1)
        g_pLogConsole->Output("File: %s\n, Line: %d\n\n", s_framebufferFile, s_framebufferLine);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
}

static void ReadBack_BindCurrentTarget()
{
    GL_SetFramebufferSource(__FILE__, __LINE__);
    GL_BindFramebuffer(g_RenderTargets.currentFramebuffer);
}

uint8_t* Graphics_ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!ReadBack_SizeFits(w, h))
        return nullptr;
    Graphics_Flush();
    size_t row = size_t(w) * 4;
    // Cleared because glReadPixels leaves texels outside the framebuffer undefined.
    uint8_t* gl = ReadBack_Alloc(w, h, true);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Turns a top-based y into OpenGL's bottom-based one: with height 720, y = 10 and h = 20 the
    // read starts at 690.
    glReadPixels(x, g_Graphics.backBufferHeight - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, gl);
    uint8_t* out = ReadBack_Alloc(w, h, false);
    // The last row read is the top one, so rows are copied in reverse: with h = 3, output row 0
    // comes from row 2.
    for (int32_t r = 0; r < h; r++)
        std::memcpy(out + size_t(r) * row, gl + size_t(h - 1 - r) * row, row);
    MemoryManager::Free(gl);
    return out;
}

// Flushes and reads back on each call, which is costly in a loop. The result has red in the lowest
// byte and alpha in the highest; 0 also stands for a position outside the back buffer.
uint32_t Graphics_GetPixel(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= g_Graphics.backBufferWidth || y >= g_Graphics.backBufferHeight)
        return 0;
    uint8_t* p = Graphics_ReadPixels(x, y, 1, 1);
    if (p == nullptr)
        return 0;
    uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    MemoryManager::Free(p);
    return c;
}

CBitmap32* Graphics_ScreenToBitmap(int32_t x, int32_t y, int32_t w, int32_t h)
{
    int32_t v[4];
    Graphics_VisibleRect(v);
    // A negative corner moves to 0 and the size is kept, so x = -10 with w = 50 reads columns 0 to
    // 49 if they fit.
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    // The room left in the visible rectangle, in 64 bits so that extreme positions do not
    // overflow. With 640 visible columns, x = 600 and w = 100 shrink to 40; a start past the edge
    // leaves less than 1 and returns null.
    int64_t fitW = int64_t(v[2]) - v[0] - x, fitH = int64_t(v[3]) - v[1] - y;
    if (w > fitW)
        w = int32_t(fitW);
    if (h > fitH)
        h = int32_t(fitH);
    if (w < 1 || h < 1)
        return nullptr;
    uint8_t* pixels = Graphics_ReadPixels(x, y, w, h);
    if (pixels == nullptr)
        return nullptr;
    // The caller owns the new bitmap.
    CBitmap32* bitmap = new CBitmap32();
    bitmap->InitFromPixels32(pixels, w, h, false, false);
    MemoryManager::Free(pixels);
    return bitmap;
}

CBitmap32* Graphics_ScreenToBitmapAll()
{
    return Graphics_ScreenToBitmap(0, 0, g_Graphics.backBufferWidth, g_Graphics.backBufferHeight);
}

// The rectangle of a w × h image of texels, clipped to it; the rest of the buffer stays zero.
static uint8_t* ReadBack_FromImage(const uint8_t* image, int32_t iw, int32_t ih, int32_t x, int32_t y, int32_t w,
    int32_t h)
{
    uint8_t* out = ReadBack_Alloc(w, h, true);
    // The overlap is computed in 64 bits, since x + w may pass the 32-bit range. For an image 16
    // wide, x = -2 and w = 8 give columns 0 to 5, stored from output column 2.
    int64_t x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
    int64_t x1 = int64_t(x) + w < iw ? int64_t(x) + w : iw, y1 = int64_t(y) + h < ih ? int64_t(y) + h : ih;
    // The test on x0 and x1 matters when the rectangle misses the image sideways: a negative width
    // cast to size_t would become a huge copy.
    for (int64_t row = y0; row < y1 && x0 < x1; row++)
        std::memcpy(out + (size_t(row - y) * size_t(w) + size_t(x0 - x)) * 4, image + (size_t(row) * size_t(iw) + size_t(x0)) * 4,
            size_t(x1 - x0) * 4);
    return out;
}

// Reads the rectangle of a GL texture through a framebuffer of its own.
static uint8_t* ReadBack_FromGL(GLTexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Graphics_Flush();
    // Rows of four-byte texels are multiples of 4, so this alignment adds no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glFlush();
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    GL_SetFramebufferSource(__FILE__, __LINE__);
    GL_BindFramebuffer(int32_t(framebuffer));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(t->glName), 0);
    uint8_t* out = ReadBack_Alloc(w, h, true);
    glFlush();
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    // Deleting the bound framebuffer makes GL fall back to framebuffer 0, so the current target is
    // bound again afterwards.
    glDeleteFramebuffers(1, &framebuffer);
    ReadBack_BindCurrentTarget();
    return out;
}

uint8_t* GLTexture_ReadPixels(GLTexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (t == nullptr || !ReadBack_SizeFits(w, h))
        return nullptr;
    // The stored image is used when a texture is not a render target and has either no GL name yet
    // or a global scale other than 1. If there is no image, the GL texture is tried next.
    if (t->framebuffer <= 0 && (g_TextureGlobalScale != 1 || t->glName == -1)) {
        int32_t iw = t->width, ih = t->height, format = 0;
        // The image's own size replaces the texture's, because ReadBack_FromImage uses iw as the
        // row length.
        if (t->source != nullptr)
            GLTexture_ReadSourceInfo(t->source, t->sourceSize, &iw, &ih, &format);
        bool decoded = false;
        const uint8_t* image = GLTexture_GetPixelData(t, &decoded);
        if (image != nullptr) {
            uint8_t* out = ReadBack_FromImage(image, iw, ih, x, y, w, h);
            // A decoded image is released after its texels have been copied out, not before.
            if (decoded)
                PNG_FreeDecoded();
            return out;
        }
    }
    if (t->glName == -1)
        return nullptr;
    return ReadBack_FromGL(t, x, y, w, h);
}

// Reads through the framebuffer the render target already has, so no temporary one is made; a
// texture without one gives null.
uint8_t* GLTexture_ReadTargetPixels(GLTexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (t == nullptr || t->framebuffer <= 0 || !ReadBack_SizeFits(w, h))
        return nullptr;
    Graphics_Flush();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glFlush();
    GL_SetFramebufferSource(__FILE__, __LINE__);
    GL_BindFramebuffer(t->framebuffer);
    glFlush();
    uint8_t* out = ReadBack_Alloc(w, h, true);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    ReadBack_BindCurrentTarget();
    return out;
}

void GLTexture_WritePixels(const uint8_t* data, GLTexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (data == nullptr || t == nullptr || t->glName == -1 || w <= 0 || h <= 0)
        return;
    Graphics_Flush();
    // Clips to the texture, as glTexSubImage2D rejects a rectangle that reaches outside it.
    int64_t x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
    int64_t x1 = int64_t(x) + w < t->width ? int64_t(x) + w : t->width;
    int64_t y1 = int64_t(y) + h < t->height ? int64_t(y) + h : t->height;
    if (x1 - x0 <= 0 || y1 - y0 <= 0)
        return;
    int32_t stage = GLTexture_ActiveStage();
    // The bind replaces what the active stage held, so the stage is marked dirty right after.
    GLTexture_Bind(stage, t);
    GLTexture_MarkStageDirty(stage);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // An unclipped rectangle matches the layout of data and goes up in one call.
    if (x0 == x && y0 == y && x1 - x0 == w && y1 - y0 == h) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, data);
        g_GLTextureCalls.subImages++;
        return;
    }
    // Clipped rows are shorter than the w texels between rows in data, so each goes up alone. With
    // x = -2 and w = 8, each row skips 2 texels and sends 6.
    for (int64_t row = y0; row < y1; row++) {
        const uint8_t* from = data + (size_t(row - y) * size_t(w) + size_t(x0 - x)) * 4;
        glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x0), GLint(row), GLsizei(x1 - x0), 1, GL_RGBA, GL_UNSIGNED_BYTE, from);
        g_GLTextureCalls.subImages++;
    }
}

void GLTexture_CopyRegion(GLTexture* target, int32_t x, int32_t y, GLTexture* source, int32_t sx, int32_t sy,
    int32_t w, int32_t h)
{
    if (target == nullptr || source == nullptr || !g_Graphics.ready)
        return;
    // A target that has not been uploaded yet is uploaded first, and its framebuffer is tested
    // afterwards.
    if (target->glName == -1)
        GLTexture_Upload(target, true, -1);
    if (target->framebuffer <= 0 || source->width <= 0 || source->height <= 0)
        return;
    // Queued drawing belongs to the old target and matrices, so it goes out before either changes.
    Graphics_Flush();
    Matrix saved[3];
    for (int32_t i = 0; i < 3; i++)
        Graphics_GetMatrix(i, &saved[i]);
    bool direct = g_Transform.directProjection;
    GL_SetFramebufferSource(__FILE__, __LINE__);
    GL_BindFramebuffer(target->framebuffer);
    float flip = g_Transform.flipSign;
    // The sign is changed just while the projection is built and put back before the quad is
    // drawn.
    g_Transform.flipSign = -1.0f;
    Graphics_SetProjectionOrtho(0, 0, float(target->width), float(target->height), 0);
    // Set straight in GL, so g_Graphics.glViewport still holds the old viewport for the restore
    // below.
    glViewport(0, 0, target->width, target->height);
    glScissor(0, 0, target->width, target->height);
    g_Transform.flipSign = flip;
    // Source texels become fractions of its size: sx = 32 and w = 64 in a texture 256 wide give
    // 0.125 to 0.375. The sums use 64 bits to avoid overflow.
    float uL = float(sx) / float(source->width), vT = float(sy) / float(source->height);
    float uR = float(int64_t(sx) + w) / float(source->width), vB = float(int64_t(sy) + h) / float(source->height);
    float xL = float(x), yT = float(y), xR = float(int64_t(x) + w), yB = float(int64_t(y) + h);
    const uint32_t white = 0xFFFFFFFFu;
    GLTexture_DrawQuad(source, white, white, white, white, xL, yT, xR, yT, xR, yB, xL, yB, uL, vT, uR, vB);
    // The quad has to be drawn while the target's framebuffer and projection are in force; after
    // the restore it would land in the wrong place.
    Graphics_Flush();
    Graphics_SetMatrix(MATRIX_WORLD, &saved[MATRIX_WORLD]);
    Graphics_SetMatrix(MATRIX_VIEW, &saved[MATRIX_VIEW]);
    Graphics_SetMatrix(MATRIX_PROJECTION, &saved[MATRIX_PROJECTION]);
    // Set after the matrix calls, so the saved value replaces whatever they leave in it.
    g_Transform.directProjection = direct;
    const int32_t* port = g_Graphics.glViewport;
    GL_SetViewport(port[0], port[1], port[2], port[3]);
    ReadBack_BindCurrentTarget();
}
