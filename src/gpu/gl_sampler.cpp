// The sampler parameters of a texture: sent when the sampler generation moved since the texture last
// got them, and then only those that differ from what the texture has.
#include <cstring>

#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"

// Brings the texture on the active stage into line with that stage's sampler states, calling GL
// only for values that differ from the texture's cache. The texture's generation is compared with
// the mirror's first, so unchanged states cost one test. Param_Int and Param_Float compare, send
// and remember, and the force flag skips the comparison once a new GL object has made the cache
// stale. GL changes whatever is bound on the active unit, so the unit must be selected and the
// texture bound beforehand. Float states arrive as raw bits and are reinterpreted, not converted.
static float BitsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

static void Param_Int(int32_t* cached, int32_t value, GLenum name, bool force)
{
    if (*cached == value && !force)
        return;
    glTexParameteri(GL_TEXTURE_2D, name, value);
    *cached = value;
    g_GLTextureCalls.samplerParams++;
}

static void Param_Float(float* cached, float value, GLenum name, bool force)
{
    if (*cached == value && !force)
        return;
    glTexParameterf(GL_TEXTURE_2D, name, value);
    *cached = value;
    g_GLTextureCalls.samplerParams++;
}

void GLTexture_ApplySamplerParams()
{
    int32_t stage = GLTexture_ActiveStage();
    GLTexture* bound = GLTexture_BoundOn(stage);
    // A stage with nothing bound works on the default white texture's cache.
    GLTexture* t = bound != nullptr ? bound : GLTexture_White();
    if (t == nullptr || t->cache.generation == g_GLMirror.samplerGeneration)
        return;
    const uint32_t* s = g_GLMirror.sampler[stage];
    GLSamplerCache& c = t->cache;
    bool force = c.force != 0;
    Param_Int(&c.magFilter, s[SS_MAGFILTER] == 1 ? GL_LINEAR : GL_NEAREST, GL_TEXTURE_MAG_FILTER, force);
    // Without mipmaps a mipmap filter would make the texture incomplete in GL, so only plain
    // filters are used and the level-of-detail settings are left alone.
    if (bound == nullptr || !(t->flags & GLTEX_MIPS_BUILT)) {
        Param_Int(&c.minFilter, s[SS_MINFILTER] == 1 ? GL_LINEAR : GL_NEAREST, GL_TEXTURE_MIN_FILTER, force);
    } else {
        static const int32_t modes[9] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
            GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST_MIPMAP_LINEAR,
            GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR};
        // Scripts set these states freely; the table has three of each.
        uint32_t minFilter = s[SS_MINFILTER] > 2 ? 2 : s[SS_MINFILTER];
        uint32_t mipFilter = s[SS_MIPFILTER] > 2 ? 2 : s[SS_MIPFILTER];
        // Rows are the mip filter and columns the minifying filter: min 1 with mip 2 reads entry
        // 7, GL_LINEAR_MIPMAP_LINEAR.
        int32_t mode = modes[minFilter + 3 * mipFilter];
        if (c.minFilter != mode || c.mipFilter != int32_t(mipFilter) || force) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mode);
            c.minFilter = mode;
            c.mipFilter = int32_t(mipFilter);
            g_GLTextureCalls.samplerParams++;
        }
        if (g_Graphics.lodBiasSupported)
            Param_Float(&c.lodBias, BitsFloat(s[SS_MIPBIAS]), GL_TEXTURE_LOD_BIAS, force);
        if (g_Graphics.maxAnisotropy > 0.0f) {
            float aniso = 1.0f;
            // Anisotropy applies only with mip filter 2 and is capped by the driver: 16 asked with
            // a maximum of 8 sends 8.
            if (mipFilter == 2)
                aniso = float(s[SS_MAXANISO]) < g_Graphics.maxAnisotropy ? float(s[SS_MAXANISO]) : g_Graphics.maxAnisotropy;
            if (c.maxAniso != int32_t(aniso) || force) {
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso);
                c.maxAniso = int32_t(aniso);
                g_GLTextureCalls.samplerParams++;
            }
        }
        Param_Float(&c.minLod, BitsFloat(s[SS_MINMIP]), GL_TEXTURE_MIN_LOD, force);
        Param_Float(&c.maxLod, BitsFloat(s[SS_MAXMIP]), GL_TEXTURE_MAX_LOD, force);
    }
    Param_Int(&c.wrapU, s[SS_ADDRESSU] == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT, GL_TEXTURE_WRAP_S, force);
    Param_Int(&c.wrapV, s[SS_ADDRESSV] == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT, GL_TEXTURE_WRAP_T, force);
    c.force = 0;
    c.generation = g_GLMirror.samplerGeneration;
}
