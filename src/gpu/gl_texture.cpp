// GL texture records: creation, lazy upload from PNG, raw or PVR sources and kept pixels, mipmaps,
// render-target framebuffers, binding to sampler stages, release and the default texture.
#include "gpu/texture_page.h"

#include <cstring>
#include <initializer_list>

#include "core/console.h"
#include "core/memory_manager.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "gpu/image.h"
#include "gpu/render_target.h"
#include "gpu/texture_decode.h"
#include "gpu/texture_messages.h"

// Keeps a list of texture records whose GL objects are made, dropped and remade on demand while
// the records live on. Binding a record whose glName is -1 uploads it from its encoded source,
// from its kept pixels or as an empty render target; releasing it returns the name to -1. s_Tex
// shadows what each sampler stage holds, so GLTexture_Bind can skip repeats, and binds made behind
// its back mark the stage as disturbed. Uploads and binds wait until g_Graphics.ready is set.
GLTextureCalls g_GLTextureCalls;

// The list links all live records. bound is what GLTexture_Bind last put on a stage, while
// disturbed says that GL may hold something else there; a raw bind sets the second without
// touching the first.
struct GLTextureModule {
    GLTexture* list;
    GLTexture* bound[SAMPLER_STAGE_COUNT];
    bool disturbed[SAMPLER_STAGE_COUNT];
    int32_t active;
    bool forceRebind;
    GLTexture* white;
    int32_t maxSize;
};

static GLTextureModule s_Tex = {nullptr, {}, {}, 0, false, nullptr, 2048};

static const char THIS_FILE[] = "Files/Graphics_API/CommonOpenGL/TexturesM";

static uint32_t ReadU32(const uint8_t* p)
{
    // Built byte by byte, so the source needs no alignment and the host's byte order does not
    // matter.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Marks nothing as known. The force flag is needed as well as the -1 values, because a level of
// detail of -1.0 is a legal setting and would otherwise look already sent.
static void GLTexture_CacheStart(GLSamplerCache* c)
{
    c->magFilter = c->minFilter = c->mipFilter = c->wrapU = c->wrapV = -1;
    c->minLod = c->maxLod = c->lodBias = -1.0f;
    c->maxAniso = -1;
    c->force = 1;
    c->generation = -1;
}

// Adds a record at the head of the list. In the name fields -1 means not made yet, while 0 is GL's
// null object; code that tests them relies on that difference. The fields not set here depend on
// the block starting zeroed.
static GLTexture* GLTexture_NewRecord(int32_t format)
{
    GLTexture* t = static_cast<GLTexture*>(MemoryManager::Alloc(sizeof(GLTexture), __FILE__, __LINE__, true));
    t->format = format;
    t->texturePage = -1;
    t->glName = t->framebuffer = t->depthStencil = t->stencil = -1;
    GLTexture_CacheStart(&t->cache);
    t->next = s_Tex.list;
    s_Tex.list = t;
    return t;
}

// A bind to the active unit outside GLTexture_Bind: the batcher must bind its texture again.
static void GLTexture_BindRaw(int32_t name)
{
    glBindTexture(GL_TEXTURE_2D, GLuint(name > 0 ? name : 0));
    s_Tex.disturbed[s_Tex.active] = true;
}

static int32_t GLTexture_Generate()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    // A new name becomes a texture only when first bound, and it stays bound for the image calls
    // that follow.
    GLTexture_BindRaw(int32_t(name));
    return int32_t(name);
}

static void GLTexture_SetImage(int32_t level, int32_t width, int32_t height, const void* texels)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
}

// Storage of a render target: 8-bit RGBA, no texels.
static void GLTexture_SetTargetStorage(int32_t width, int32_t height)
{
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

int32_t GLTexture_GetMaxSize()
{
    return s_Tex.maxSize;
}

void GLTexture_SetMaxSize(int32_t size)
{
    if (size > 0)
        s_Tex.maxSize = size;
}

bool GLTexture_IsPowerOfTwo(int32_t n)
{
    // A power of two shares no bits with the number below it: 64 & 63 is 0, but 96 & 95 is 64.
    return n != 0 && (n & (n - 1)) == 0;
}

void GLTexture_MarkNonPowerOfTwo(GLTexture* t)
{
    if (!GLTexture_IsPowerOfTwo(t->width) || !GLTexture_IsPowerOfTwo(t->height))
        t->flags |= GLTEX_NON_POWER_OF_TWO;
}

int32_t GLTexture_NextPowerOfTwo(int32_t n)
{
    // 100 gives 128, and zero or less gives 1. Growth stops once the maximum size is reached, so
    // 3000 with a limit of 2048 gives 2048.
    int32_t p = 1;
    while (p < n && p < s_Tex.maxSize)
        p <<= 1;
    return p;
}

// Recognises the source by its leading bytes. The width, height and format are written only for
// PNG, RAW and PVR; for the other results the caller's values stay as they were.
GLTextureSource GLTexture_ReadSourceInfo(const uint8_t* source, int64_t size, int32_t* width, int32_t* height,
    int32_t* format)
{
    if (source == nullptr || size <= 0)
        return GLTEX_SOURCE_NONE;
    int64_t max = s_Tex.maxSize;
    if (size >= 8 && source[0] == 0x89 && source[1] == 'P' && source[2] == 'N' && source[3] == 'G') {
        // A temporary record lets the PNG reader fill in a size without touching a real texture.
        GLTexture probe = {};
        probe.source = source;
        probe.sourceSize = size;
        getTextureInfo(&probe);
        *width = probe.width;
        *height = probe.height;
        *format = GLTEX_FORMAT_RGBA8;
        return GLTEX_SOURCE_PNG;
    }
    // Headers are trusted only as far as the source holds them and the texels they promise.
    if (size >= 16 && std::memcmp(source, "RAW ", 4) == 0) {
        uint32_t w = ReadU32(source + 4), h = ReadU32(source + 8);
        int64_t bytesPerTexel = ReadU32(source + 12) == 1 ? 2 : 4;
        // The sides are checked before they are multiplied, so the 64-bit product cannot overflow.
        // A 4 x 4 image of 4-byte texels needs 16 + 64 = 80 bytes.
        if (w == 0 || h == 0 || w > max || h > max || 16 + int64_t{w} * h * bytesPerTexel > size)
            return GLTEX_SOURCE_UNKNOWN;
        *width = int32_t(w);
        *height = int32_t(h);
        *format = bytesPerTexel == 2 ? GLTEX_FORMAT_RGBA4444 : GLTEX_FORMAT_RGBA8;
        return GLTEX_SOURCE_RAW;
    }
    if (size >= 52 && std::memcmp(source + 44, "PVR!", 4) == 0) {
        // This header stores the height before the width.
        uint32_t h = ReadU32(source + 4), w = ReadU32(source + 8);
        if (w == 0 || h == 0 || w > max || h > max)
            return GLTEX_SOURCE_UNKNOWN;
        *width = int32_t(w);
        *height = int32_t(h);
        *format = GLTEX_FORMAT_RGBA8;
        return GLTEX_SOURCE_PVR;
    }
    return GLTEX_SOURCE_UNKNOWN;
}

// Wraps an existing GL texture, whose storage must already be set, in a new framebuffer with an
// optional depth-stencil buffer. It clears the result and then puts back the viewport, scissor,
// write masks and framebuffer that were current, so it can run in the middle of drawing.
void CreateTexture(GLTexture* t, int32_t width, int32_t height)
{
    if (t->glName < 0)
        return;
    GLTexture_BindRaw(t->glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    t->framebuffer = int32_t(framebuffer);
    if (t->framebuffer == -1)
        g_pLogConsole->Output("File: %s\n, Line: %d\n\n", THIS_FILE, __LINE__);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(t->glName), 0);
    if (t->flags & (GLTEX_DEPTH | GLTEX_DEPTH_STENCIL)) {
        GLuint renderbuffer = 0;
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
        t->depthStencil = int32_t(renderbuffer);
    }
    // An empty target is transparent black whatever write masks drawing left behind.
    glViewport(0, 0, width, height);
    glScissor(0, 0, width, height);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    // glClear obeys the scissor test, so the test is off for the clear. It is switched on
    // afterwards without asking what it was before.
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    const int32_t* v = g_Graphics.viewport;
    const int32_t* s = g_Graphics.scissor;
    glViewport(v[0], v[1], v[2], v[3]);
    glScissor(s[0], s[1], s[2], s[3]);
    // The write masks go back to the values last applied, not to those a script may have set
    // since.
    GL_ApplyRenderState(RS_COLORWRITEENABLE, GPUState_GetAppliedRenderState(RS_COLORWRITEENABLE));
    GL_ApplyRenderState(RS_ZWRITEENABLE, GPUState_GetAppliedRenderState(RS_ZWRITEENABLE));
    GL_ApplyRenderState(RS_STENCILWRITEMASK, GPUState_GetAppliedRenderState(RS_STENCILWRITEMASK));
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        g_pLogConsole->Output("CreateTexture(): Ooops frame buffer Kaput(1) 0x%04x (%d)\n", status, status);
    if (g_RenderTargets.currentFramebuffer == -1)
        g_pLogConsole->Output("File: %s\n, Line: %d\n\n", THIS_FILE, __LINE__);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(g_RenderTargets.currentFramebuffer));
}

// Gives null for a negative or too large size, a record of null objects for an empty one, and
// otherwise a texture with kept pixels or a render target. A texture with kept pixels gets no GL
// object here; that waits for the upload.
GLTexture* GLTexture_Create(int32_t width, int32_t height, int32_t mipLevels, uint32_t creationFlags, int32_t format)
{
    if (width < 0 || height < 0 || width > s_Tex.maxSize || height > s_Tex.maxSize)
        return nullptr;
    GLTexture* t = GLTexture_NewRecord(format);
    if (width == 0 || height == 0) {
        // OpenGL's null objects: binding it binds no texture.
        t->glName = t->framebuffer = t->depthStencil = t->stencil = 0;
        return t;
    }
    t->width = width;
    t->height = height;
    t->mipLevels = mipLevels;
    GLTexture_BindWhite();
    if (!(creationFlags & GLTEX_CREATE_TARGET)) {
        size_t bytes = size_t(width) * size_t(height) * 4 + 16;
        t->pixelBlock = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        t->pixels = t->pixelBlock;
        return t;
    }
    // These flags must be set before CreateTexture runs, because it reads them to decide on the
    // depth buffer.
    if (creationFlags & GLTEX_CREATE_DEPTH)
        t->flags |= GLTEX_DEPTH | GLTEX_DEPTH_STENCIL;
    GLTexture_MarkNonPowerOfTwo(t);
    if (!g_Graphics.ready)
        return t; // built at the first bind
    t->glName = GLTexture_Generate();
    GLTexture_SetTargetStorage(width, height);
    CreateTexture(t, width, height);
    return t;
}

// Only the header is read here; decoding waits for the first upload. The source is kept by pointer
// and not copied, so it must stay valid for as long as the record may be uploaded. An unrecognised
// source still gives a record, with size zero and the format passed in.
GLTexture* GLTexture_CreateFromData(const uint8_t* source, int64_t size, GLTextureInfo* info, int32_t format,
    bool allowScale)
{
    GLTexture* t = GLTexture_NewRecord(format);
    t->source = source;
    t->sourceSize = size;
    if (!allowScale)
        t->flags |= GLTEX_KEEP_FULL_SIZE;
    int32_t w = 0, h = 0, f = format;
    GLTextureSource kind = GLTexture_ReadSourceInfo(source, size, &w, &h, &f);
    if (kind == GLTEX_SOURCE_PNG || kind == GLTEX_SOURCE_RAW || kind == GLTEX_SOURCE_PVR) {
        t->width = w;
        t->height = h;
        t->format = f;
    }
    if (info != nullptr) {
        info->width = uint32_t(t->width);
        info->height = uint32_t(t->height);
        info->bitsPerPixel = t->format == GLTEX_FORMAT_RGBA8 ? 32 : 16;
        info->zero = 0;
        info->format = uint32_t(t->format);
    }
    return t;
}

// Copies h rows of w texels into the pixel block, which is cleared first when it is larger.
static void GLTexture_CopyPixels(GLTexture* t, int32_t w, int32_t h, const uint8_t* texels)
{
    if (t->width > w || t->height > h)
        std::memset(t->pixelBlock, 0, size_t(t->width) * size_t(t->height) * 4 + 16);
    // The two sides step differently: copying 3-texel rows into a 4-texel texture reads at 0, 12,
    // 24 and writes at 0, 16, 32. The caller must have made sure that the rows fit.
    for (int32_t y = 0; y < h; y++)
        std::memcpy(t->pixels + size_t(y) * size_t(t->width) * 4, texels + size_t(y) * size_t(w) * 4, size_t(w) * 4);
}

GLTexture* GLTexture_CreateFromRGBA(const uint8_t* texels, int32_t width, int32_t height, GLTextureInfo* info,
    int32_t format)
{
    (void)format;
    // Filled in before the texture is made, so it is set even when null is returned.
    if (info != nullptr)
        *info = GLTextureInfo{uint32_t(width), uint32_t(height), 32, 0, {6, -1}, 6};
    GLTexture* t = GLTexture_Create(width, height, 0, 0, GLTEX_FORMAT_RGBA8);
    if (t == nullptr || t->pixelBlock == nullptr)
        return t;
    GLTexture_CopyPixels(t, width, height, texels);
    // An upload always generates a new name, so an old object has to be released first or it would
    // leak. Mip mode -1 builds no mipmaps.
    GLTexture_ReleaseGL(t);
    GLTexture_Upload(t, true, -1);
    g_pLogConsole->Output("finished(2)!!\n");
    return t;
}

bool GLTexture_SetPixels(GLTexture* t, int32_t width, int32_t height, const uint8_t* texels)
{
    if (t == nullptr || t->pixelBlock == nullptr || t->width == 0 || t->height == 0 || width <= 0 || height <= 0 ||
        width > t->width || height > t->height)
        return false;
    GLTexture_CopyPixels(t, width, height, texels);
    // Only a texture without a GL object is uploaded here. An existing object keeps its old texels
    // until something else sends them, as GLTexture_UpdateRegion does.
    if (t->glName == -1) {
        GLTexture_ReleaseGL(t);
        GLTexture_Upload(t, true, -1);
    }
    g_pLogConsole->Output("finished(2)!!\n");
    return true;
}

// Mode 1 asks for mipmaps on every texture, mode 2 only on marked ones, and any other value on
// none.
static bool GLTexture_WantsMips(const GLTexture* t, int32_t mipMode)
{
    return mipMode == 1 || (mipMode == 2 && (t->flags & GLTEX_MARKED_MIPS));
}

// Level 0 from 8-bit RGBA texels, then the mips the mode asks for.
static void GLTexture_UploadRGBA(GLTexture* t, const uint8_t* texels, int32_t mipMode)
{
    GLTexture_SetImage(0, t->width, t->height, texels);
    // GLTexture_EnsureMipState reads this flag in mode 1, so textures uploaded another way are not
    // rebuilt over and over for mipmaps they never get.
    t->flags |= GLTEX_FROM_PIXELS;
    if (GLTexture_WantsMips(t, mipMode))
        GLTexture_BuildMips(t, t->width, t->height, 4, texels);
}

uint32_t LoadTextureFromPNG(GLTexture* t, int32_t mipMode)
{
    int32_t w, h;
    // The decoder may return a smaller image unless the full size is asked for, so the record
    // takes the decoded size and not the one in the header.
    uint8_t* texels = TextureDecode_Take(t->source, t->sourceSize, &w, &h, !(t->flags & GLTEX_KEEP_FULL_SIZE));
    if (texels == nullptr) {
        g_pLogConsole->Output("LoadTextureFromPNG :: a PNG error occured");
        return 0;
    }
    GLTexture_BindWhite();
    t->width = w;
    t->height = h;
    t->glName = GLTexture_Generate();
    GLTexture_UploadRGBA(t, texels, mipMode);
    // The texels are read until the mipmaps are built, so they can be let go only now.
    PNG_FreeDecoded();
    t->format = GLTEX_FORMAT_RGBA8;
    return uint32_t(t->glName);
}

// Makes the GL object from whatever the record holds. The caller releases an old one first, since
// each path generates a new name. On failure it returns before the record is marked resident, and
// glName stays -1, so the next bind tries again.
void GLTexture_Upload(GLTexture* t, bool bindDefault, int32_t mipMode)
{
    if (t == nullptr || !g_Graphics.ready)
        return;
    if (bindDefault)
        GLTexture_BindWhite();
    if (t->source != nullptr) {
        int32_t w = 0, h = 0, format = t->format;
        switch (GLTexture_ReadSourceInfo(t->source, t->sourceSize, &w, &h, &format)) {
        case GLTEX_SOURCE_PNG:
            g_pLogConsole->Output("Texture #3 %d,%d\n", t->width, t->height);
            if (LoadTextureFromPNG(t, mipMode) == 0)
                return;
            break;
        case GLTEX_SOURCE_RAW:
            t->width = w;
            t->height = h;
            t->glName = GLTexture_Generate();
            t->format = format;
            if (format == GLTEX_FORMAT_RGBA4444) {
                // Two-byte texels make rows that need not be multiples of four: 3 texels take 6
                // bytes, and GL's default alignment would step 8.
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, t->source + 16);
            } else {
                GLTexture_UploadRGBA(t, t->source + 16, mipMode);
            }
            break;
        case GLTEX_SOURCE_PVR:
            t->width = w;
            t->height = h;
            t->format = GLTEX_FORMAT_RGBA8;
            t->glName = GLTexture_Generate();
            break;
        default: {
            uint8_t first[4] = {};
            // Copies no more bytes than the source has, so a source shorter than four bytes is
            // logged padded with zeros.
            std::memcpy(first, t->source, size_t(t->sourceSize < 4 ? (t->sourceSize > 0 ? t->sourceSize : 0) : 4));
            g_pLogConsole->Output("FAILED: Unknown texture format. %08x\n", ReadU32(first));
            return;
        }
        }
    } else {
        g_pLogConsole->Output("Texture #1 %d,%d\n", t->width, t->height);
        if (t->pixelBlock != nullptr) {
            g_pLogConsole->Output("Texture #2 %d,%d\n", t->width, t->height);
            t->glName = GLTexture_Generate();
            GLTexture_UploadRGBA(t, t->pixels, mipMode);
        } else {
            // With neither source nor pixels the record is a render target. Its earlier contents
            // cannot be restored, so it comes back cleared.
            t->glName = GLTexture_Generate();
            GLTexture_SetTargetStorage(t->width, t->height);
            CreateTexture(t, t->width, t->height);
        }
    }
    g_GLTextureCalls.uploads++;
    // GLTexture_DropGL clears this flag, so each return to GL is logged once.
    if (!(t->flags & GLTEX_RESIDENT)) {
        t->flags |= GLTEX_RESIDENT;
        Texture_LogUnpacked(t);
    }
    GLTexture_MarkNonPowerOfTwo(t);
    // A new GL object starts with GL's default parameters, so the cached ones no longer describe
    // it and all must be sent again.
    t->cache.force = 1;
    t->cache.generation = -1;
}

// Deletes the GL objects; without a context (before start-up, after shutdown) only forgets them.
static void GLTexture_DropGL(GLTexture* t)
{
    bool context = g_Graphics.ready;
    if (t->flags & GLTEX_RESIDENT) {
        t->flags &= ~GLTEX_RESIDENT;
        Texture_LogFlushed(t);
    }
    // The mipmaps disappear with the object, so the flag must go too or the next bind would take
    // them as present.
    t->flags &= ~GLTEX_MIPS_BUILT;
    if (t->glName > 0) {
        GLuint name = GLuint(t->glName);
        if (context)
            glDeleteTextures(1, &name);
        t->glName = -1;
        // GL unbinds a deleted texture by itself, so the shadow has to forget it and the stage
        // needs a new bind.
        for (int32_t stage = 0; stage < SAMPLER_STAGE_COUNT; stage++) {
            if (s_Tex.bound[stage] == t) {
                s_Tex.bound[stage] = nullptr;
                s_Tex.disturbed[stage] = true;
            }
        }
    }
    // Only names above zero are deleted, so the null objects of an empty texture keep their 0 and
    // never become due for an upload.
    if (t->framebuffer > 0) {
        GLuint name = GLuint(t->framebuffer);
        if (context)
            glDeleteFramebuffers(1, &name);
        t->framebuffer = -1;
    }
    for (int32_t* renderbuffer : {&t->depthStencil, &t->stencil}) {
        if (*renderbuffer > 0) {
            GLuint name = GLuint(*renderbuffer);
            if (context)
                glDeleteRenderbuffers(1, &name);
            *renderbuffer = -1;
        }
    }
}

void GLTexture_ReleaseGL(GLTexture* t)
{
    if (t == nullptr)
        return;
    GLTexture_DropGL(t);
    t->cache.force = 1;
    t->cache.generation = -1;
}

// Records marked GLTEX_KEEP are passed over unless all is set.
void GLTexture_ReleaseAll(bool all)
{
    for (GLTexture* t = s_Tex.list; t != nullptr; t = t->next)
        if (all || !(t->flags & GLTEX_KEEP))
            GLTexture_ReleaseGL(t);
}

void GLTexture_Destroy(GLTexture* t)
{
    if (t == nullptr)
        return;
    // Every pointer to the record has to go before it is freed: the batcher's, the stages', the
    // white texture's and the list's.
    if (g_Batch.texture == t)
        g_Batch.texture = nullptr;
    // GLTexture_DropGL clears the stages only for a record with a real GL name; this loop also
    // covers an empty texture bound with name 0.
    for (int32_t stage = 0; stage < SAMPLER_STAGE_COUNT; stage++) {
        if (s_Tex.bound[stage] == t) {
            s_Tex.bound[stage] = nullptr;
            s_Tex.disturbed[stage] = true;
        }
    }
    if (t == s_Tex.white)
        s_Tex.white = nullptr;
    GLTexture_DropGL(t);
    MemoryManager::Free(t->pixelBlock);
    // Walking the links and not the records lets the head of the list be removed like any other.
    for (GLTexture** link = &s_Tex.list; *link != nullptr; link = &(*link)->next) {
        if (*link == t) {
            *link = t->next;
            break;
        }
    }
    MemoryManager::Free(t);
}

// Changes the shadow only and sends nothing, so it fits a context whose active unit is 0.
void GLTexture_ResetStages()
{
    for (int32_t stage = 0; stage < SAMPLER_STAGE_COUNT; stage++) {
        s_Tex.bound[stage] = nullptr;
        s_Tex.disturbed[stage] = false;
    }
    s_Tex.active = 0;
    s_Tex.forceRebind = false;
}

// Returns every record to its state before the first upload. Whether the GL names are deleted or
// only forgotten depends on g_Graphics.ready.
void GLTexture_ForgetGL()
{
    for (GLTexture* t = s_Tex.list; t != nullptr; t = t->next)
        if (t->glName != 0)
            GLTexture_ReleaseGL(t);
    GLTexture_ResetStages();
}

// Sends a rectangle of the kept pixels to an existing GL object. False means the texture has no
// kept pixels; true also covers cases where nothing had to be sent.
bool GLTexture_UpdateRegion(GLTexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (t == nullptr || t->pixelBlock == nullptr)
        return false;
    if (t->glName < 0 || !g_Graphics.ready)
        return true; // the pixels go up with the first bind
    // Clipping is done in 64 bits so that x + w cannot overflow. With x = -4 and w = 10 the region
    // becomes columns 0 to 5, so cw is 6.
    int64_t x2 = int64_t{x} + w, y2 = int64_t{y} + h;
    int64_t x1 = x < 0 ? 0 : x, y1 = y < 0 ? 0 : y;
    if (x2 < 0 || y2 < 0 || x1 >= t->width || y1 >= t->height)
        return true;
    int64_t cw = (x2 < t->width ? x2 : t->width) - x1;
    int64_t ch = (y2 < t->height ? y2 : t->height) - y1;
    if (cw <= 0 || ch <= 0)
        return true;
    size_t rowBytes = size_t(cw) * 4;
    uint8_t* packed = static_cast<uint8_t*>(MemoryManager::Alloc(rowBytes * size_t(ch), __FILE__, __LINE__, false));
    // Rows of the region lie a whole texture width apart in the kept pixels, so they are packed
    // together for the call below.
    for (int64_t row = 0; row < ch; row++)
        std::memcpy(packed + size_t(row) * rowBytes, t->pixels + (size_t(y1 + row) * size_t(t->width) + size_t(x1)) * 4,
            rowBytes);
    GLTexture_BindWhite();
    GLTexture_BindRaw(t->glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x1), GLint(y1), GLsizei(cw), GLsizei(ch), GL_RGBA, GL_UNSIGNED_BYTE, packed);
    g_GLTextureCalls.subImages++;
    MemoryManager::Free(packed);
    return true;
}

// decoded is true only when a PNG was decoded for this call. Otherwise the pointer leads into the
// record's own pixels or its source and must not be freed by the caller. Null means there are no
// plain RGBA texels to give.
const uint8_t* GLTexture_GetPixelData(GLTexture* t, bool* decoded)
{
    *decoded = false;
    if (t == nullptr)
        return nullptr;
    if (t->source == nullptr)
        return t->pixels;
    int32_t w, h, format;
    switch (GLTexture_ReadSourceInfo(t->source, t->sourceSize, &w, &h, &format)) {
    case GLTEX_SOURCE_PNG: {
        uint8_t* texels = PNG_Decode(t->source, t->sourceSize, &w, &h, false);
        *decoded = texels != nullptr;
        return texels;
    }
    case GLTEX_SOURCE_RAW: return format == GLTEX_FORMAT_RGBA8 ? t->source + 16 : nullptr;
    case GLTEX_SOURCE_PVR: return nullptr;
    default: g_pLogConsole->Output("FAILED\n"); return nullptr;
    }
}

// Skips the call when the unit is already active, which holds only as long as every change of unit
// comes through here.
void GLTexture_SelectUnit(int32_t stage)
{
    if (stage == s_Tex.active)
        return;
    s_Tex.active = stage;
    glActiveTexture(GLenum(GL_TEXTURE0 + stage));
    g_GLStateCalls.activeTexture++;
}

int32_t GLTexture_ActiveStage()
{
    return s_Tex.active;
}

GLTexture* GLTexture_BoundOn(int32_t stage)
{
    return stage >= 0 && stage < SAMPLER_STAGE_COUNT ? s_Tex.bound[stage] : nullptr;
}

bool GLTexture_Disturbed(int32_t stage)
{
    return stage >= 0 && stage < SAMPLER_STAGE_COUNT && s_Tex.disturbed[stage];
}

void GLTexture_ClearDisturbed(int32_t stage)
{
    if (stage >= 0 && stage < SAMPLER_STAGE_COUNT)
        s_Tex.disturbed[stage] = false;
}

void GLTexture_MarkStageDirty(int32_t stage)
{
    if (stage >= 0 && stage < SAMPLER_STAGE_COUNT)
        s_Tex.disturbed[stage] = true;
}

void GLTexture_MarkActiveStageDirty()
{
    GLTexture_MarkStageDirty(s_Tex.active);
}

void GLTexture_SetForceRebind(bool on)
{
    s_Tex.forceRebind = on;
}

void GLTexture_SetActiveStage(int32_t stage)
{
    if (stage < 0 || stage >= SAMPLER_STAGE_COUNT || !g_Graphics.ready)
        return;
    GLTexture_SelectUnit(stage);
    // The stage's sampler states may have changed since its texture last received them.
    if (s_Tex.bound[stage] != nullptr)
        GLTexture_ApplySamplerParams();
}

// True means the texture must be uploaded again: mode 0 to lose its mipmaps, mode 1 to gain them,
// and mode 2 when its mark and its present state disagree.
bool GLTexture_EnsureMipState(GLTexture* t, int32_t mipMode)
{
    bool built = (t->flags & GLTEX_MIPS_BUILT) != 0;
    switch (mipMode) {
    case 0: return built;
    case 1: return (t->flags & GLTEX_FROM_PIXELS) && !built;
    case 2: return ((t->flags & GLTEX_MARKED_MIPS) != 0) != built;
    default: return false;
    }
}

// The stage's unit must already be active. The shadow is updated before the sampler parameters,
// because they look up the texture through it.
static void GLTexture_BindName(int32_t stage, GLTexture* t)
{
    g_GLTextureCalls.binds++;
    g_DebugOverlay.textureChanges++;
    glBindTexture(GL_TEXTURE_2D, GLuint(t->glName > 0 ? t->glName : 0));
    s_Tex.bound[stage] = t;
    GLTexture_ApplySamplerParams();
}

// Puts a texture, or the white one for null, on a stage and uploads it first when it has no GL
// object or the wrong mipmaps.
void GLTexture_Bind(int32_t stage, GLTexture* t)
{
    if (stage < 0 || stage >= SAMPLER_STAGE_COUNT || !g_Graphics.ready)
        return;
    GLTexture* wanted = t != nullptr ? t : s_Tex.white;
    // Only the shadow is tested, so a stage disturbed by a raw bind still counts as holding its
    // texture. Setting forceRebind gets past this, as GLTexture_RebindAll does.
    if (!s_Tex.forceRebind && wanted != nullptr && s_Tex.bound[stage] == wanted && wanted->glName != -1)
        return;
    GLTexture_SelectUnit(stage);
    if (t == nullptr) {
        if (s_Tex.white == nullptr)
            return;
        // The upload must not bind the default first, since that would lead back here without end.
        if (s_Tex.white->glName == -1)
            GLTexture_Upload(s_Tex.white, false, -1);
        return GLTexture_BindName(stage, s_Tex.white);
    }
    // Sampling a texture while rendering into it is undefined in GL, so the stage keeps what it
    // had.
    if (g_RenderTargets.initialised && t->glName > 0 && RenderTarget_IsExtraAttachment(t->glName)) {
        g_pLogConsole->Output("Trying to set texture that is also bound as surface - bailing...\n");
        return;
    }
    int32_t mipMode = int32_t(GPUState_GetAppliedSamplerState(stage, SS_MIPENABLE));
    if (t->glName == -1 || GLTexture_EnsureMipState(t, mipMode)) {
        GLTexture_ReleaseGL(t);
        GLTexture_Upload(t, true, mipMode);
        // The upload works on whichever unit is active, so the stage is selected again; this costs
        // nothing when it has not changed.
        GLTexture_SelectUnit(stage);
    }
    GLTexture_BindName(stage, t);
}

// GL textures keep no use marks or priorities: the driver decides what stays resident.
void GLTexture_Touch(GLTexture*) {}
void GLTexture_SetPriority(GLTexture*) {}

void GLTexture_Prefetch(GLTexture* t)
{
    if (t == nullptr || !g_Graphics.ready)
        return;
    // No stage is involved yet, so the mip mode comes from stage 0, and from its set value, not
    // its applied one.
    int32_t mipMode = int32_t(GPUState_GetSamplerState(0, SS_MIPENABLE));
    if (t->glName == -1 || GLTexture_EnsureMipState(t, mipMode)) {
        GLTexture_ReleaseGL(t);
        GLTexture_Upload(t, true, mipMode);
    }
}

void GLTexture_RebindAll()
{
    // Without this flag GLTexture_Bind would find each texture in the shadow and skip it. The
    // white texture is passed as null so that it takes its own path there.
    s_Tex.forceRebind = true;
    for (int32_t stage = 0; stage < SAMPLER_STAGE_COUNT; stage++)
        if (s_Tex.bound[stage] != nullptr)
            GLTexture_Bind(stage, s_Tex.bound[stage] == s_Tex.white ? nullptr : s_Tex.bound[stage]);
    s_Tex.forceRebind = false;
}

bool GLTexture_IsFramebufferBound(int32_t framebuffer)
{
    // Empty textures carry framebuffer 0 as well, so without this test one of them would match the
    // default framebuffer.
    if (framebuffer == 0)
        return false;
    for (GLTexture* t : s_Tex.bound)
        if (t != nullptr && t->framebuffer == framebuffer)
            return true;
    return false;
}

void GLTexture_ClearDepthFlag(GLTexture* t)
{
    // GLTEX_DEPTH_STENCIL stays set, and CreateTexture accepts either flag, so a rebuilt target
    // still gets its depth buffer.
    t->flags &= ~uint32_t(GLTEX_DEPTH);
}

void GLTexture_BindWhite()
{
    GLTexture_Bind(s_Tex.active, nullptr);
}

GLTexture* GLTexture_White()
{
    return s_Tex.white;
}

// Makes the texture that takes the place of null in GLTexture_Bind: 16 x 16 texels, 1024 bytes of
// 0xFF, opaque white. While it is being created there is no white texture, so the default bind
// inside GLTexture_Create does nothing. Before GL is ready the upload is skipped, and the first
// bind makes it.
void GLTexture_CreateWhite()
{
    GLTexture* t = GLTexture_Create(16, 16, 1, 0, GLTEX_FORMAT_RGBA8);
    std::memset(t->pixels, 0xFF, 16 * 16 * 4);
    s_Tex.white = t;
    GLTexture_Upload(t, false, -1);
    g_pLogConsole->Output("finished(2)!!\n");
}

void GLTexture_FreeWhite()
{
    GLTexture_Destroy(s_Tex.white);
    s_Tex.white = nullptr;
}

// Freeing first clears the stages that held the old texture and marks them disturbed, so the new
// one is really bound there.
void GLTexture_RecreateWhite()
{
    GLTexture_FreeWhite();
    GLTexture_CreateWhite();
}
