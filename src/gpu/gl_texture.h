// GL textures: one record per OpenGL texture, uploaded lazily from an encoded source or kept pixels,
// with CPU-built mipmaps, render-target framebuffers, the sampler stages and the default texture.
#pragma once
#include <cstdint>

enum GLTextureFlag : uint32_t {
    GLTEX_DEPTH = 0x01,
    GLTEX_KEEP_FULL_SIZE = 0x02,
    GLTEX_NON_POWER_OF_TWO = 0x04,
    GLTEX_DEPTH_STENCIL = 0x08,
    GLTEX_MARKED_MIPS = 0x10,
    GLTEX_MIPS_BUILT = 0x20,
    GLTEX_FROM_PIXELS = 0x40,
    GLTEX_RESIDENT = 0x80,
    GLTEX_KEEP = 0x100,
};

enum GLTextureFormat : int32_t {
    GLTEX_FORMAT_RGBA8 = 6,
    GLTEX_FORMAT_RGBA4444 = 11,
};

// Creation flags of GLTexture_Create.
enum : uint32_t {
    GLTEX_CREATE_TARGET = 2,
    GLTEX_CREATE_DEPTH = 4,
};

struct GLSamplerCache {
    int32_t magFilter, minFilter, mipFilter, wrapU, wrapV;
    float minLod, maxLod, lodBias;
    int32_t maxAniso;
    uint8_t force;
    int32_t generation;
};

struct GLTexture {
    int32_t format;
    int32_t width, height;
    int32_t mipLevels;
    int32_t texturePage;
    uint32_t flags;
    int32_t glName;        // -1 when not uploaded
    int32_t framebuffer;   // -1 when none
    int32_t depthStencil;  // renderbuffer, -1 when none
    int32_t stencil;       // renderbuffer, -1 when none
    GLSamplerCache cache;
    uint8_t* pixelBlock;   // owned, width × height × 4 + 16 bytes
    uint8_t* pixels;       // texels inside the pixel block, top row first
    const uint8_t* source; // encoded image, not owned
    int64_t sourceSize;
    GLTexture* next;
};

struct GLTextureInfo {
    uint32_t width, height, bitsPerPixel, zero;
    int32_t extra[2];
    uint32_t format;
};

enum GLTextureSource : int32_t { GLTEX_SOURCE_NONE, GLTEX_SOURCE_PNG, GLTEX_SOURCE_RAW, GLTEX_SOURCE_PVR, GLTEX_SOURCE_UNKNOWN };

// The GL calls this module made, for tests and the debug overlay.
struct GLTextureCalls {
    int64_t binds;         // texture binds of GLTexture_Bind and default-texture binds
    int64_t samplerParams; // glTexParameter calls for sampler states
    int64_t uploads;       // GL textures built by GLTexture_Upload
    int64_t mipLevels;     // mip levels 1 and up sent
    int64_t subImages;     // glTexSubImage2D calls
};

extern GLTextureCalls g_GLTextureCalls;

GLTexture* GLTexture_Create(int32_t width, int32_t height, int32_t mipLevels, uint32_t creationFlags, int32_t format);
GLTexture* GLTexture_CreateFromData(const uint8_t* source, int64_t size, GLTextureInfo* info, int32_t format,
    bool allowScale);
GLTexture* GLTexture_CreateFromRGBA(const uint8_t* texels, int32_t width, int32_t height, GLTextureInfo* info,
    int32_t format);
bool GLTexture_SetPixels(GLTexture* texture, int32_t width, int32_t height, const uint8_t* texels);
bool GLTexture_UpdateRegion(GLTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
// Level-0 RGBA texels; *decoded set means the caller frees them with PNG_FreeDecoded.
const uint8_t* GLTexture_GetPixelData(GLTexture* texture, bool* decoded);
void GLTexture_Bind(int32_t stage, GLTexture* texture);
void GLTexture_Prefetch(GLTexture* texture);
// No effect: the driver decides what stays resident.
void GLTexture_Touch(GLTexture* texture);
void GLTexture_SetPriority(GLTexture* texture);
void GLTexture_Upload(GLTexture* texture, bool bindDefault, int32_t mipMode);
uint32_t LoadTextureFromPNG(GLTexture* texture, int32_t mipMode);
void CreateTexture(GLTexture* texture, int32_t width, int32_t height);
void GLTexture_BuildMips(GLTexture* texture, int32_t width, int32_t height, int32_t bytesPerTexel,
    const uint8_t* texels);
void GLTexture_ReleaseGL(GLTexture* texture);
void GLTexture_ReleaseAll(bool all);
void GLTexture_Destroy(GLTexture* texture);
void GLTexture_SetActiveStage(int32_t stage);
// glActiveTexture for the stage when it is not the active unit already.
void GLTexture_SelectUnit(int32_t stage);
int32_t GLTexture_ActiveStage();
GLTexture* GLTexture_BoundOn(int32_t stage);
bool GLTexture_Disturbed(int32_t stage);
void GLTexture_ClearDisturbed(int32_t stage);
// The stage's binding was changed behind the batch's back: the next draw binds its texture again.
void GLTexture_MarkStageDirty(int32_t stage);
void GLTexture_MarkActiveStageDirty();
void GLTexture_SetForceRebind(bool on);
void GLTexture_BindWhite();
void GLTexture_CreateWhite();
void GLTexture_FreeWhite();
void GLTexture_RecreateWhite();
GLTexture* GLTexture_White();
int32_t GLTexture_GetMaxSize();
void GLTexture_SetMaxSize(int32_t size);
// The sampler parameters of the texture bound on the active stage, for what changed since it last got them.
void GLTexture_ApplySamplerParams();
bool GLTexture_IsPowerOfTwo(int32_t n);
void GLTexture_MarkNonPowerOfTwo(GLTexture* texture);
int32_t GLTexture_NextPowerOfTwo(int32_t n);
bool GLTexture_IsFramebufferBound(int32_t framebuffer);
bool GLTexture_EnsureMipState(GLTexture* texture, int32_t mipMode);
void GLTexture_RebindAll();
// The kind of an encoded source and, for a known kind with a sound header, its size and format.
GLTextureSource GLTexture_ReadSourceInfo(const uint8_t* source, int64_t size, int32_t* width, int32_t* height,
    int32_t* format);
void GLTexture_ClearDepthFlag(GLTexture* texture);
// Forgets what is bound on the stages and makes stage 0 active.
void GLTexture_ResetStages();
// Every record forgets its GL objects, deleting them while a context is current; for a new context.
void GLTexture_ForgetGL();
