// GL textures against what GL holds: lazy upload, mip levels by the stage's mip mode, raw, PVR and
// unknown sources, untrusted headers and sizes, released targets, region updates, and textures that
// are also drawn into.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gpu/gl_api.h"
#include "gpu/gl_texture_mips.h"
#include "gpu/graphics.h"
#include "gpu/image.h"
#include "gpu/render_target.h"
#include "gpu/texture_messages.h"
#include "gpu/texture_page.h"
#include "png_image.h"
#include "support/gl_fixture.h"

namespace {

// Compares the texture records with what GL itself reports, using call counters and captured log
// lines to see when work was done. A test typically builds source bytes with Raw, Pvr or
// PngImage_Gradient, makes a record and passes it through Keep, then binds it, since uploading
// waits for the bind. Level and Texels ask about the texture on the active unit, so they make
// sense only after a bind. SetMipMode has to come before the bind that should obey it. TearDown
// destroys the kept records, also when an ASSERT ended the test early.
class GLTextureTest : public GLWindowTest {
protected:
    void TearDown() override
    {
        for (GLTexture* t : m_textures)
            GLTexture_Destroy(t);
    }
    GLTexture* Keep(GLTexture* t)
    {
        m_textures.push_back(t);
        return t;
    }
    // The size GL has for a level of the texture bound on the active unit; 0 × 0 when there is none.
    static std::pair<int, int> Level(int level)
    {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        return {w, h};
    }
    static std::vector<uint8_t> Texels(int level, int count)
    {
        std::vector<uint8_t> texels(size_t(count) * 4);
        // With alignment 1 GL adds no padding after a row, so a level takes exactly 4 bytes per
        // texel. glGetTexImage writes the whole level whatever the vector's size is, so count must
        // not be less than the level's texel count.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }
    static void SetMipMode(int32_t stage, uint32_t mode)
    {
        GPUState_SetSamplerState(stage, SS_MIPENABLE, mode);
        // A setter only records the request; the flush passes it on, so the next bind sees the new
        // mode.
        GPUState_Flush();
    }
    // Builds a 16-byte header (tag, width, height, format) followed by texelBytes of filler. The
    // byte count is separate from width and height, so a test can promise more texels than it
    // supplies.
    static std::vector<uint8_t> Raw(uint32_t w, uint32_t h, uint32_t format, size_t texelBytes)
    {
        std::vector<uint8_t> data(16 + texelBytes, 0x5A);
        std::memcpy(data.data(), "RAW ", 4);
        std::memcpy(data.data() + 4, &w, 4);
        std::memcpy(data.data() + 8, &h, 4);
        std::memcpy(data.data() + 12, &format, 4);
        return data;
    }
    // Builds only a header, with the height at byte 4 and the width at byte 8, the reverse of the
    // raw layout. The size must be at least 12 for these two copies to fit.
    static std::vector<uint8_t> Pvr(uint32_t w, uint32_t h, size_t size = 52)
    {
        std::vector<uint8_t> data(size, 0);
        std::memcpy(data.data() + 4, &h, 4);
        std::memcpy(data.data() + 8, &w, 4);
        // The tag takes bytes 44 to 47, so it fits only from a size of 48 on.
        if (size >= 48)
            std::memcpy(data.data() + 44, "PVR!", 4);
        return data;
    }
    std::vector<GLTexture*> m_textures;
};

TEST_F(GLTextureTest, APNGTextureIsUploadedAtItsFirstBindWithTheMipsItsStageAsksFor)
{
    std::vector<uint8_t> file = PngImage_Gradient(8, 2);
    GLTexture* t = Keep(GLTexture_CreateFromData(file.data(), int64_t(file.size()), nullptr, 0, true));
    // Creation reads the size from the data but makes no GL texture; -1 marks a record that is not
    // uploaded yet.
    EXPECT_EQ(t->glName, -1);
    EXPECT_EQ(t->width, 8);
    int64_t uploads = g_GLTextureCalls.uploads;
    // Mode 2 gives mips to marked textures only. This one carries no mark, so level 1 must stay
    // absent.
    SetMipMode(0, 2);
    testing::internal::CaptureStdout();
    GLTexture_Bind(0, t);
    GLTexture_Bind(0, t);
    // One log line for two binds: the second finds the texture uploaded and leaves it alone.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Texture #3 8,2\n");
    EXPECT_GT(t->glName, 0);
    EXPECT_EQ(g_GLTextureCalls.uploads, uploads + 1);
    EXPECT_EQ(Level(0), std::make_pair(8, 2));
    EXPECT_EQ(Level(1), std::make_pair(0, 0));

    // Stage 1 asks for mips that the uploaded texture lacks, so binding it there uploads it a
    // second time. The sizes halve with a floor of 1: 8 × 2, 4 × 1, 2 × 1, 1 × 1.
    SetMipMode(1, 1);
    testing::internal::CaptureStdout();
    GLTexture_Bind(1, t);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_GLTextureCalls.uploads, uploads + 2);
    EXPECT_TRUE(t->flags & GLTEX_MIPS_BUILT);
    EXPECT_EQ(Level(1), std::make_pair(4, 1));
    EXPECT_EQ(Level(2), std::make_pair(2, 1));
    EXPECT_EQ(Level(3), std::make_pair(1, 1));
    EXPECT_EQ(Level(4), std::make_pair(0, 0));
    // Level 0 is rebuilt from the gradient's rule, texel (x, y) = (x, y, x + y, 255), so the
    // expected averages don't depend on reading it back from GL.
    std::vector<uint8_t> level0(8 * 2 * 4), level1 = Texels(1, 4), level2 = Texels(2, 2);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 8; x++)
            std::memcpy(&level0[size_t(y * 8 + x) * 4], std::vector<uint8_t>{uint8_t(x), uint8_t(y), uint8_t(x + y), 255}.data(), 4);
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++) {
            // Each level 1 texel is the average of a 2 × 2 block, rounded down. For texel 1 the
            // reds are 2, 3, 2 and 3, which add up to 10 and give 2.
            int sum = level0[(2 * i) * 4 + k] + level0[(2 * i + 1) * 4 + k] + level0[(8 + 2 * i) * 4 + k] +
                      level0[(8 + 2 * i + 1) * 4 + k];
            EXPECT_EQ(level1[i * 4 + k], sum / 4) << "level 1 texel " << i;
        }
    // Level 1 is only one row high, so level 2 averages two neighbours instead of four. The reds
    // of level 1 are 0, 2, 4 and 6, which gives 1 and 5.
    for (int i = 0; i < 2; i++)
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(level2[i * 4 + k], (level1[2 * i * 4 + k] + level1[(2 * i + 1) * 4 + k]) / 2) << "level 2 texel " << i;
}

TEST_F(GLTextureTest, AMarkedTextureGetsMipsInMarkedOnlyMode)
{
    std::vector<uint8_t> file = PngImage_Gradient(4, 4);
    GLTexture* t = Keep(GLTexture_CreateFromData(file.data(), int64_t(file.size()), nullptr, 0, true));
    // Setting the flag after creation is early enough, because the choice about mips is made at
    // the bind.
    t->flags |= GLTEX_MARKED_MIPS;
    SetMipMode(0, 2);
    testing::internal::CaptureStdout();
    GLTexture_Bind(0, t);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Level(2), std::make_pair(1, 1));
    // Mode 0 overrides the mark. The bind on stage 2 replaces the texture by one without a chain
    // and clears GLTEX_MIPS_BUILT, which shows that mips are dropped as well as added on demand.
    SetMipMode(2, 0);
    testing::internal::CaptureStdout();
    GLTexture_Bind(2, t);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(t->flags & GLTEX_MIPS_BUILT);
    EXPECT_EQ(Level(1), std::make_pair(0, 0));
}

TEST_F(GLTextureTest, RawSixteenBitDataNeverGetsMips)
{
    // Format 1 takes 2 bytes per texel, so 2 × 2 texels need 8 bytes.
    std::vector<uint8_t> raw = Raw(2, 2, 1, 8);
    GLTexture* t = Keep(GLTexture_CreateFromData(raw.data(), int64_t(raw.size()), nullptr, 0, true));
    EXPECT_EQ(t->format, GLTEX_FORMAT_RGBA4444);
    SetMipMode(0, 1);
    GLTexture_Bind(0, t);
    // The count is taken after the first bind. Rebinding must not upload again: if the mips that
    // mode 1 asks for and this format never gets were taken as a reason to upload, each bind would
    // repeat the work.
    int64_t uploads = g_GLTextureCalls.uploads;
    EXPECT_EQ(Level(0), std::make_pair(2, 2));
    EXPECT_EQ(Level(1), std::make_pair(0, 0));
    GLTexture_Bind(0, nullptr);
    GLTexture_Bind(0, t);
    EXPECT_EQ(g_GLTextureCalls.uploads, uploads);
}

TEST_F(GLTextureTest, APVRSourceGivesATextureOfTheHeadersSizeWithoutAnImage)
{
    std::vector<uint8_t> pvr = Pvr(16, 32);
    GLTextureInfo info = {};
    GLTexture* t = Keep(GLTexture_CreateFromData(pvr.data(), int64_t(pvr.size()), &info, 0, true));
    // The caller's info is filled at creation, before anything reaches GL.
    EXPECT_EQ(info.width, 16u);
    EXPECT_EQ(info.height, 32u);
    GLTexture_Bind(0, t);
    EXPECT_GT(t->glName, 0);
    // The texture has a GL name but no level 0, so GL reports 0 × 0 although the record knows 16 ×
    // 32.
    EXPECT_EQ(Level(0), std::make_pair(0, 0));
}

TEST_F(GLTextureTest, UnknownDataIsTriedAgainAtEveryBind)
{
    const uint8_t text[] = "not an image";
    GLTexture* t = Keep(GLTexture_CreateFromData(text, sizeof text, nullptr, 0, true));
    GLTexture* other = Keep(GLTexture_Create(0, 0, 0, 0, 6));
    GLTexture_Bind(0, other);
    testing::internal::CaptureStdout();
    GLTexture_Bind(0, t);
    GLTexture_Bind(0, t);
    // The number is the first four bytes read as a little-endian word: 'n', 'o', 't' and a space
    // are 6e, 6f, 74 and 20, giving 20746f6e. Two lines appear because a failed bind leaves the
    // record ready for another try.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "FAILED: Unknown texture format. 20746f6e\nFAILED: Unknown texture format. 20746f6e\n");
    EXPECT_EQ(t->glName, -1);
    EXPECT_EQ(t->flags & GLTEX_RESIDENT, 0u); // a failed upload is not counted as resident
    // Starts at a value GL would not return, so a query that wrote nothing could not pass for "no
    // texture bound".
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(GLTextureTest, HeadersThatPromiseMoreThanTheSourceHoldsAreUnknownData)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        GLTextureSource kind;
    };
    uint32_t tooLarge = uint32_t(GLTexture_GetMaxSize()) + 1;
    // Format 0 needs 4 bytes per texel and format 1 needs 2, so 4 × 2 texels take 32 or 16 bytes,
    // and one byte less is refused. The huge height needs 4 × 0x40000000 × 4 = 2^34 bytes, which
    // is 0 in 32 bits, so the check must multiply in a wider type. The raw case above the largest
    // texture brings all its texels, leaving the size limit as the only reason to refuse it. A PVR
    // of 48 bytes has its tag but not the full 52-byte header.
    const Case cases[] = {
        {"raw exactly filled", Raw(4, 2, 0, 32), GLTEX_SOURCE_RAW},
        {"raw 4-4-4-4 exactly filled", Raw(4, 2, 1, 16), GLTEX_SOURCE_RAW},
        {"raw texels cut short", Raw(4, 2, 0, 31), GLTEX_SOURCE_UNKNOWN},
        {"raw 4-4-4-4 texels cut short", Raw(4, 2, 1, 15), GLTEX_SOURCE_UNKNOWN},
        {"raw with a huge height", Raw(4, 0x40000000u, 0, 32), GLTEX_SOURCE_UNKNOWN},
        {"raw width 0", Raw(0, 2, 0, 32), GLTEX_SOURCE_UNKNOWN},
        {"raw above the largest texture", Raw(tooLarge, 1, 0, size_t(tooLarge) * 4), GLTEX_SOURCE_UNKNOWN},
        {"raw header cut short", std::vector<uint8_t>{'R', 'A', 'W', ' ', 4, 0, 0, 0}, GLTEX_SOURCE_UNKNOWN},
        {"PVR", Pvr(8, 8), GLTEX_SOURCE_PVR},
        {"PVR header cut short", Pvr(8, 8, 48), GLTEX_SOURCE_UNKNOWN},
        {"PVR height 0", Pvr(8, 0), GLTEX_SOURCE_UNKNOWN},
        {"PVR above the largest texture", Pvr(tooLarge, 8), GLTEX_SOURCE_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t w = -7, h = -7, format = 0;
        EXPECT_EQ(GLTexture_ReadSourceInfo(c.data.data(), int64_t(c.data.size()), &w, &h, &format), c.kind);
        // Unknown data still gets a record, with width 0; the failure is reported when it is
        // bound.
        GLTexture* t = Keep(GLTexture_CreateFromData(c.data.data(), int64_t(c.data.size()), nullptr, 0, true));
        testing::internal::CaptureStdout();
        GLTexture_Bind(0, t);
        std::string out = testing::internal::GetCapturedStdout();
        if (c.kind == GLTEX_SOURCE_UNKNOWN) {
            EXPECT_EQ(t->width, 0);
            EXPECT_EQ(t->glName, -1);
            // rfind from position 0 tests for a prefix. The rest of the line depends on the case's
            // first bytes.
            EXPECT_EQ(out.rfind("FAILED: Unknown texture format.", 0), 0u) << out;
        } else {
            EXPECT_GT(t->glName, 0);
            // Raw and PVR uploads print nothing, unlike those of a PNG.
            EXPECT_EQ(out, "");
        }
    }
}

TEST_F(GLTextureTest, SizesOutsideTheTextureRangeMakeNoRecordAndPixelsMustFit)
{
    EXPECT_EQ(GLTexture_Create(-1, 4, 1, 0, 6), nullptr);
    EXPECT_EQ(GLTexture_Create(4, -1, 1, GLTEX_CREATE_TARGET, 6), nullptr);
    EXPECT_EQ(GLTexture_Create(GLTexture_GetMaxSize() + 1, 1, 1, 0, 6), nullptr);
    // A side of 0 is accepted, unlike a negative one, but gives an empty record: the name is 0
    // rather than -1, and the height becomes 0 although 5 was asked for.
    GLTexture* empty = Keep(GLTexture_Create(0, 5, 1, 0, 6));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->glName, 0);
    EXPECT_EQ(empty->height, 0);
    GLTexture* t = Keep(GLTexture_Create(4, 2, 1, 0, 6));
    // Room for 64 texels, more than the largest picture offered below (12 texels), so a size
    // wrongly accepted fails the check rather than reading past the buffer.
    std::vector<uint8_t> texels(8 * 8 * 4, 0xEE);
    EXPECT_FALSE(GLTexture_SetPixels(t, 5, 2, texels.data()));
    EXPECT_FALSE(GLTexture_SetPixels(t, 4, 3, texels.data()));
    EXPECT_FALSE(GLTexture_SetPixels(empty, 1, 1, texels.data()));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(GLTexture_SetPixels(t, 2, 1, texels.data()));
    testing::internal::GetCapturedStdout();
    // A smaller picture clears the rest.
    EXPECT_EQ(t->pixels[0], 0xEE);
    // The 2 × 1 picture fills bytes 0 to 7 of a row of 16. Byte 8 is the third texel of row 0 and
    // byte 16 starts row 1; both must be cleared.
    EXPECT_EQ(t->pixels[8], 0);
    EXPECT_EQ(t->pixels[4 * 4], 0);
}

TEST_F(GLTextureTest, AReleasedRenderTargetComesBackEmptyWithANewFramebuffer)
{
    auto internalFormat = [] {
        GLint format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        return format;
    };
    GLTexture* t = Keep(GLTexture_Create(8, 8, 1, GLTEX_CREATE_TARGET, 6));
    GLTexture_Bind(0, t);
    EXPECT_EQ(internalFormat(), GL_RGBA8);
    uint32_t program = GLFixture_ColourProgram(false);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_SetTexture(0, t));
    Graphics_SetViewport(0, 0, 8, 8);
    Graphics_SetViewArea(0, 0, 8, 8, 0);
    // Two triangles that cover the whole 8 × 8 target.
    const float quad[] = {0, 0, 8, 0, 8, 8, 0, 0, 8, 8, 0, 8};
    GLFixture_DrawTriangles(program, quad, 6, 0xFF0000FFu);
    EXPECT_EQ(GLFixture_FramebufferPixel(t->framebuffer, 4, 4), 0xFF0000FFu);
    // The target is popped before its release, so it is no longer the one being drawn into when
    // its GL objects go.
    ASSERT_TRUE(RenderTarget_Pop());
    GLFixture_DeleteProgram(program);

    // Both the texture and the framebuffer are given up, while the record keeps its size and its
    // nature as a target, which the next bind needs to make them again.
    GLTexture_ReleaseGL(t);
    EXPECT_EQ(t->glName, -1);
    EXPECT_EQ(t->framebuffer, -1);
    testing::internal::CaptureStdout();
    GLTexture_Bind(0, t);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Texture #1 8,8\n");
    ASSERT_GT(t->framebuffer, 0);
    // GL answers true only for a framebuffer that has been bound at least once, so this also rules
    // out a name that was merely reserved.
    EXPECT_TRUE(glIsFramebuffer(GLuint(t->framebuffer)));
    // The red drawn before the release is gone; the new target starts cleared to zero.
    EXPECT_EQ(GLFixture_FramebufferPixel(t->framebuffer, 4, 4), 0u);
    EXPECT_EQ(Level(0), std::make_pair(8, 8));
    EXPECT_EQ(internalFormat(), GL_RGBA8);
}

TEST_F(GLTextureTest, UpdateRegionSendsOnlyThePartInsideTheTexture)
{
    std::vector<uint8_t> black(4 * 4 * 4, 0);
    GLTexture* t = Keep(GLTexture_CreateFromRGBA(black.data(), 4, 4, nullptr, 6));
    // Changes only the record's own copy. GL still holds black, so white texels below can come
    // only from a region that was sent.
    std::memset(t->pixels, 0xFF, 4 * 4 * 4);
    int64_t sent = g_GLTextureCalls.subImages;
    // A region wholly outside, or one with no width, counts as success but makes no GL call.
    EXPECT_TRUE(GLTexture_UpdateRegion(t, 10, 1, 2, 2));
    EXPECT_TRUE(GLTexture_UpdateRegion(t, -5, -5, 2, 2));
    EXPECT_TRUE(GLTexture_UpdateRegion(t, 1, 1, 0, 3));
    EXPECT_EQ(g_GLTextureCalls.subImages, sent);
    // Columns and rows -2 to 1 are asked for and clipped to 0 and 1, so one 2 × 2 corner is sent.
    EXPECT_TRUE(GLTexture_UpdateRegion(t, -2, -2, 4, 4));
    EXPECT_EQ(g_GLTextureCalls.subImages, sent + 1);
    GLTexture_Bind(0, t);
    // Texels reads from the active unit, so the texture is bound there through GL as well.
    glBindTexture(GL_TEXTURE_2D, GLuint(t->glName));
    std::vector<uint8_t> texels = Texels(0, 16);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(texels[size_t(y * 4 + x) * 4], x < 2 && y < 2 ? 0xFF : 0) << x << "," << y;
    GLTexture* target = Keep(GLTexture_Create(4, 4, 1, GLTEX_CREATE_TARGET, 6));
    // A target and a null record give false, unlike a region clipped to nothing.
    EXPECT_FALSE(GLTexture_UpdateRegion(target, 0, 0, 1, 1));
    EXPECT_FALSE(GLTexture_UpdateRegion(nullptr, 0, 0, 1, 1));
}

TEST_F(GLTextureTest, ATextureDrawnIntoAsAnExtraOutputIsNotBound)
{
    std::vector<uint8_t> texels(4 * 4, 0x33);
    GLTexture* plain = Keep(GLTexture_CreateFromRGBA(texels.data(), 2, 2, nullptr, 6));
    GLTexture* a = Keep(GLTexture_Create(8, 8, 1, GLTEX_CREATE_TARGET, 6));
    GLTexture* b = Keep(GLTexture_Create(8, 8, 1, GLTEX_CREATE_TARGET, 6));
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_SetTexture(0, a));
    // b sits on output 1 rather than 0, so the check made at a bind has to look beyond the first
    // output.
    ASSERT_TRUE(RenderTarget_SetTexture(1, b));
    GLTexture_Bind(0, plain);
    // Taken after plain is bound, so the refused bind is the only one that could move it.
    int32_t binds = g_DebugOverlay.textureChanges;
    testing::internal::CaptureStdout();
    GLTexture_Bind(0, b);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Trying to set texture that is also bound as surface - bailing...\n");
    // A refused bind changes nothing: the stage keeps plain in the record of binds as well as in
    // GL.
    EXPECT_EQ(GLTexture_BoundOn(0), plain);
    EXPECT_EQ(g_DebugOverlay.textureChanges, binds) << "the overlay counts binds made";
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, plain->glName);
    ASSERT_TRUE(RenderTarget_Pop());
    GLTexture_Bind(0, b); // once popped it is an ordinary texture again
    EXPECT_EQ(GLTexture_BoundOn(0), b);
}

TEST_F(GLTextureTest, ThePageOfAResidentTextureIsReportedOnceAtUploadAndAtRelease)
{
    std::vector<uint8_t> file = PngImage_Gradient(4, 2);
    GLTexture* t = Keep(GLTexture_CreateFromData(file.data(), int64_t(file.size()), nullptr, 0, true));
    t->texturePage = 3;
    g_TextureDebugLevel = 2;
    testing::internal::CaptureStdout();
    // Four calls follow but only three lines are expected: the second prefetch finds the texture
    // resident and the second release finds nothing left to release.
    GLTexture_Prefetch(t);
    GLTexture_Prefetch(t);
    EXPECT_TRUE(t->flags & GLTEX_RESIDENT);
    GLTexture_ReleaseGL(t);
    GLTexture_ReleaseGL(t);
    // The debug level is global, so it goes back to 0 lest later tests find extra lines in their
    // captured output.
    g_TextureDebugLevel = 0;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "Texture #3 4,2\n"
        "Texture unpacked - Group: None, Texture ID: 3, Width: 4, Height 2\n"
        "Texture flushed - Group: None, Texture ID: 3, Width: 4, Height 2\n");
    EXPECT_FALSE(t->flags & GLTEX_RESIDENT);
}

} // namespace

// The direct loader: uploaded at once with its own chain, halved while both sides are at least 4, so
// the smallest level of a 16 × 8 image is 4 × 2 and of a 4 × 4 one 2 × 2; data that is no PNG loads nothing.
TEST_F(GLTextureTest, TheDirectPNGLoaderStopsItsChainAtTwoByTwo)
{
    // The 3 × 40 image keeps a single level: its width is below 4 from the start, however tall it
    // is.
    const struct {
        uint32_t width, height;
        std::vector<std::pair<int, int>> levels;
    } cases[] = {
        {16, 8, {{16, 8}, {8, 4}, {4, 2}}},
        {4, 4, {{4, 4}, {2, 2}}},
        {3, 40, {{3, 40}}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> file = PngImage_Gradient(c.width, c.height);
        GLTexture* t = Keep(GLTexture_CreateFromData(file.data(), int64_t(file.size()), nullptr, 0, true));
        testing::internal::CaptureStdout();
        ASSERT_TRUE(GLTexture_LoadPNG(t));
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, "width=" + std::to_string(c.width) + ", height=" + std::to_string(c.height) + ", stride="
                           + std::to_string(c.width * 4) + " bit_depth=8, color_type=6");
        EXPECT_EQ(t->mipLevels, int32_t(c.levels.size()));
        // Bound through GL and not GLTexture_Bind, so the levels measured are the loader's own and
        // no upload at a bind can take their place.
        glBindTexture(GL_TEXTURE_2D, GLuint(t->glName));
        for (size_t level = 0; level < c.levels.size(); level++)
            EXPECT_EQ(Level(int(level)), c.levels[level]) << c.width << "x" << c.height << " level " << level;
        EXPECT_EQ(Level(int(c.levels.size())), std::make_pair(0, 0));
    }
    // Longer than the 8-byte PNG signature, so the content and not the length decides.
    const uint8_t text[] = "not a png, though long enough";
    // Filled in by hand on the stack, so it must not go to Keep, whose records are destroyed in
    // TearDown.
    GLTexture notPng = {};
    notPng.source = text;
    notPng.sourceSize = int64_t(sizeof text);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(GLTexture_LoadPNG(&notPng));
    testing::internal::GetCapturedStdout();
}

// Nearest-neighbour resampling with 16.16 steps: enlarging repeats texels, shrinking skips them.
TEST(ScaleTexture, NearestTexelsInFixedPointSteps)
{
    const uint32_t source[6] = {1, 2, 3, 4, 5, 6}; // 3 × 2
    // From 3 to 6 columns the step is 0x8000, half a texel: positions 0, 0.5, 1, 1.5, 2 and 2.5
    // cut down to 0, 0, 1, 1, 2, 2. From 3 to 2 the step is 1.5 and picks columns 0 and 1.
    // Sampling from texel centres would pick 0 and 2, so the {1, 2} result fixes the start at the
    // left edge.
    const struct {
        int32_t width, height;
        std::vector<uint32_t> texels;
    } cases[] = {
        {6, 2, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}},
        {3, 4, {1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}},
        {2, 1, {1, 2}},
        {1, 1, {1}},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> out(size_t(c.width * c.height), 0);
        testing::internal::CaptureStdout();
        ScaleTexture(3, 2, source, c.width, c.height, out.data());
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.texels) << c.width << "x" << c.height;
        // Only the start is compared, because an address follows that can differ between runs.
        EXPECT_EQ(log.rfind("ScaleTexture( 3, 2, 0x", 0), 0u) << log;
    }
}
