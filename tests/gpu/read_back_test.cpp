// Read-back of the window and of textures: row order, colour words, clipping and refused sizes; texel writes,
// region copies and image halving.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "core/memory_manager.h"
#include "gamedata/gamedata_chunks.h"
#include "gpu/batch.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "gpu/image.h"
#include "gpu/image_scale.h"
#include "gpu/render_target.h"
#include "gpu/texture_page.h"
#include "support/gl_fixture.h"
#include "support/texel_colours.h"

namespace {


// Tests leave surfaces and targets behind and TearDown undoes them in order: draw what is waiting,
// return to the window, then free the surfaces.
class ReadBackTest : public GLWindowTest {
protected:
    void TearDown() override
    {
        // The flush comes first so that waiting geometry is drawn while its target is still set.
        Graphics_Flush();
        // A test that stops at a failed ASSERT can leave a surface as the target. The stack is
        // emptied before Surface_FreeAll, so no freed surface stays current.
        while (g_Surfaces.depth > 0)
            Surface_ResetTarget();
        Surface_FreeAll();
    }
};

// The index counts texels of four bytes, not bytes. Copying avoids reading a word through a byte
// pointer that may not be aligned for it.
uint32_t WordAt(const uint8_t* p, size_t index)
{
    uint32_t v;
    std::memcpy(&v, p + index * 4, 4);
    return v;
}

// w × h texels: texel (x, y) is 0xFF000000 | y << 8 | x, so every position is told apart.
std::vector<uint32_t> NumberedTexels(int32_t w, int32_t h)
{
    // Row-major order: texel (7, 1) of an 8-wide image is element 15 with the value 0xFF000107.
    // Both sides have to stay within 256, or x would run into the bits of y.
    std::vector<uint32_t> t(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            t[size_t(y * w + x)] = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
    return t;
}

} // namespace

TEST_F(ReadBackTest, AWindowRectangleComesBackTopRowFirst)
{
    // Row 10 red, row 11 blue.
    Graphics_DrawTexturedRect(g_Graphics.whiteTexture, 0xFF0000FFu, 20, 10, 40, 11, 0, 0, 1, 1);
    Graphics_DrawTexturedRect(g_Graphics.whiteTexture, 0xFFFF0000u, 20, 11, 40, 12, 0, 0, 1, 1);
    uint8_t* p = Graphics_ReadPixels(25, 10, 3, 2); // flushes the batch itself
    ASSERT_NE(p, nullptr);
    // The bytes of the colour words in memory order: 0xFF0000FF is stored lowest byte first, so
    // red leads and alpha comes last.
    const uint8_t red[4] = {0xFF, 0, 0, 0xFF}, blue[4] = {0, 0, 0xFF, 0xFF};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(std::memcmp(p + i * 4, red, 4), 0) << i;
        // The second row starts at byte 12, three pixels of four bytes, so rows follow one another
        // without padding.
        EXPECT_EQ(std::memcmp(p + 12 + i * 4, blue, 4), 0) << i;
    }
    // The caller owns the returned block and gives it back to the memory manager.
    MemoryManager::Free(p);
    EXPECT_EQ(Graphics_GetPixel(30, 10), 0xFF0000FFu);
    EXPECT_EQ(Graphics_GetPixel(30, 11), 0xFFFF0000u);
    EXPECT_EQ(Graphics_GetPixel(30, 12), 0xFF000000u);
}

TEST_F(ReadBackTest, SizesOutsideTheTextureRangeAndPointsOutsideTheWindowReadNothing)
{
    int32_t limit = GLTexture_GetMaxSize();
    struct Case {
        int32_t w, h;
    };
    // Two negative sides have a positive product, and INT_MAX squared overflows 32 bits, so each
    // side has to be checked by itself before any size is computed. One past the texture limit is
    // refused as well.
    for (Case c : {Case{0, 4}, Case{4, 0}, Case{-2, -2}, Case{limit + 1, 1}, Case{INT_MAX, INT_MAX}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(Graphics_ReadPixels(0, 0, c.w, c.h), nullptr);
    }
    // With the whole window white, the 0 expected outside it cannot be confused with a pixel that
    // was really read.
    Graphics_DrawTexturedRect(g_Graphics.whiteTexture, 0xFFFFFFFFu, 0, 0, float(WIDTH), float(HEIGHT), 0, 0, 1, 1);
    Graphics_Flush();
    EXPECT_EQ(Graphics_GetPixel(WIDTH - 1, HEIGHT - 1), 0xFFFFFFFFu);
    EXPECT_EQ(Graphics_GetPixel(WIDTH, 0), 0u);
    EXPECT_EQ(Graphics_GetPixel(0, HEIGHT), 0u);
    EXPECT_EQ(Graphics_GetPixel(-1, 5), 0u);
}

TEST_F(ReadBackTest, ScreenBitmapsAreClippedToTheVisibleArea)
{
    // Green everywhere and red in the 40 × 40 bottom-right corner, so the first word of a bitmap
    // tells where its rectangle began.
    Graphics_DrawTexturedRect(g_Graphics.whiteTexture, GREEN, 0, 0, float(WIDTH), float(HEIGHT), 0, 0, 1, 1);
    Graphics_DrawTexturedRect(g_Graphics.whiteTexture, RED, 600, 440, 640, 480, 0, 0, 1, 1);
    struct Case {
        int32_t x, y, w, h;
        // (630, 470) with 50 × 50 keeps the 10 × 10 still on screen. (-5, -5) with 4 × 4 lies
        // wholly outside, yet gives 4 × 4: a negative origin is moved to 0 and the size is kept. A
        // start at 640 or a width of 0 gives no bitmap.
        int32_t width, height; // 0: none
    } cases[] = {{630, 470, 50, 50, 10, 10}, {-5, -5, 4, 4, 4, 4}, {639, 479, 1, 1, 1, 1}, {640, 0, 5, 5, 0, 0},
        {10, 10, 0, 5, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        CBitmap32* b = Graphics_ScreenToBitmap(c.x, c.y, c.w, c.h);
        if (c.width == 0) {
            EXPECT_EQ(b, nullptr);
            continue;
        }
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetWidth(), c.width);
        EXPECT_EQ(b->GetHeight(), c.height);
        uint32_t bytes;
        uint32_t* words = b->GetData(&bytes);
        // Four bytes for each pixel and no row padding, which the indexing of the whole-window
        // bitmap below also relies on.
        EXPECT_EQ(bytes, uint32_t(c.width * c.height * 4));
        EXPECT_EQ(words[0], c.x >= 600 ? RED : GREEN); // the rectangle's top-left pixel first
        delete b;
    }
    CBitmap32* all = Graphics_ScreenToBitmapAll();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetWidth(), WIDTH);
    uint32_t bytes;
    // The last word is the window's bottom-right pixel and must be red. With the rows in reverse
    // order it would come from the top right, which is green.
    EXPECT_EQ(all->GetData(&bytes)[size_t(HEIGHT - 1) * WIDTH + WIDTH - 1], RED);
    delete all;
}

TEST_F(ReadBackTest, ARenderTargetDrawnThroughTheFlippedProjectionComesBackTopRowFirst)
{
    int32_t id = Surface_Create(8, 8, -1);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    // Only row 0 is red and rows 1 to 7 are blue, so a read that began at the bottom would return
    // blue first.
    Graphics_DrawTexturedRect(g_Graphics.whiteTexture, RED, 0, 0, 8, 1, 0, 0, 1, 1);
    Graphics_DrawTexturedRect(g_Graphics.whiteTexture, BLUE, 0, 1, 8, 8, 0, 0, 1, 1);
    ASSERT_TRUE(Surface_ResetTarget());
    GLTexture* t = Texture_GetGLTexture(Surface_GetTexture(id));
    // Two rows of eight: words 0 to 7 are row 0, and word 8 starts row 1.
    uint8_t* p = GLTexture_ReadTargetPixels(t, 0, 0, 8, 2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(WordAt(p, 0), RED);
    EXPECT_EQ(WordAt(p, 7), RED);
    EXPECT_EQ(WordAt(p, 8), BLUE);
    MemoryManager::Free(p);
    // Drawing afterwards still reaches the window.
    Graphics_DrawTexturedRect(g_Graphics.whiteTexture, WHITE, 0, 0, 4, 4, 0, 0, 1, 1);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(1, 1), WHITE);
    EXPECT_EQ(GLTexture_ReadTargetPixels(t, 0, 0, 0, 2), nullptr);
    EXPECT_EQ(GLTexture_ReadTargetPixels(g_Graphics.whiteTexture, 0, 0, 1, 1), nullptr); // no framebuffer
}

TEST_F(ReadBackTest, AScaledDownPageIsReadFromItsFullSizeImageClippedToIt)
{
    std::vector<uint32_t> texels = NumberedTexels(8, 4);
    std::vector<uint8_t> png = GD_PngImage(8, 4, texels);
    // The scale is a global that later tests share, so it is saved here and put back at the end.
    int32_t saved = g_TextureGlobalScale;
    g_TextureGlobalScale = 2;
    int32_t page = Texture_CreateFromGameData(png.data(), int64_t(png.size()), true);
    GLTexture* t = Texture_GetGLTexture(page);
    ASSERT_NE(t, nullptr);
    GLTexture_Upload(t, true, -1);
    EXPECT_EQ(t->width, 4); // the GL texture is halved
    // Asking for 8 × 4 when the GL texture is only 4 wide: the exact match with the source texels
    // can only come from the full-size image, as halving has averaged the uploaded one.
    uint8_t* all = GLTexture_ReadPixels(t, 0, 0, 8, 4);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(std::memcmp(all, texels.data(), texels.size() * 4), 0);
    MemoryManager::Free(all);
    // A rectangle reaching past the image reads what lies inside and zero elsewhere.
    uint8_t* part = GLTexture_ReadPixels(t, 6, -1, 4, 3);
    // The rectangle covers x 6 to 9 and y -1 to 1, so texel (x, y) is word (y + 1) × 4 + (x - 6).
    // For example (7, 1) is word 9.
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(WordAt(part, 0), 0u);           // row −1
    EXPECT_EQ(WordAt(part, 4), texels[6]);    // (6, 0)
    EXPECT_EQ(WordAt(part, 5), texels[7]);    // (7, 0)
    EXPECT_EQ(WordAt(part, 6), 0u);           // (8, 0)
    EXPECT_EQ(WordAt(part, 9), texels[8 + 7]); // (7, 1)
    MemoryManager::Free(part);
    // The product of two negative sides is 16, so a test of the area alone would let this through.
    EXPECT_EQ(GLTexture_ReadPixels(t, 0, 0, -4, -4), nullptr);
    g_TextureGlobalScale = saved;
    Texture_Free(page);
}

TEST_F(ReadBackTest, WrittenBlocksAreClippedToTheTexture)
{
    std::vector<uint32_t> zero(64, 0);
    int32_t page = Texture_CreateFromData(8, 8, reinterpret_cast<const uint8_t*>(zero.data()), 8 * 8 * 4);
    GLTexture* t = Texture_GetGLTexture(page);
    GLTexture_Upload(t, true, -1);
    std::vector<uint32_t> block = NumberedTexels(4, 4);
    struct Case {
        int32_t x, y;
        // At (-2, -2) columns 0–1 of rows 0–1 are visible, hence 2 calls. At (6, 5) rows 5 to 7
        // remain, hence 3. At (2, 2) the block fits and goes up in one call. At x = 8 and x = -4
        // nothing overlaps.
        int32_t calls; // glTexSubImage2D calls: one whole, or one per visible row
    } cases[] = {{-2, -2, 2}, {6, 5, 3}, {2, 2, 1}, {8, 0, 0}, {-4, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        int64_t calls = g_GLTextureCalls.subImages;
        GLTexture_WritePixels(reinterpret_cast<const uint8_t*>(block.data()), t, c.x, c.y, 4, 4);
        EXPECT_EQ(g_GLTextureCalls.subImages - calls, c.calls);
        uint8_t* p = GLTexture_ReadPixels(t, 0, 0, 8, 8);
        ASSERT_NE(p, nullptr);
        for (int32_t y = 0; y < 8; y++)
            for (int32_t x = 0; x < 8; x++) {
                // Turns a texture position into one inside the block. Only texels under the block
                // are compared, because the blocks of earlier cases are still in the texture.
                int32_t bx = x - c.x, by = y - c.y;
                if (bx >= 0 && bx < 4 && by >= 0 && by < 4) {
                    EXPECT_EQ(WordAt(p, size_t(y * 8 + x)), block[size_t(by * 4 + bx)]) << x << ", " << y;
                }
            }
        MemoryManager::Free(p);
    }
    // The (−2, −2) write put the block's lower-right 2 × 2 at (0, 0); nothing later covered (0, 0).
    uint8_t* first = GLTexture_ReadPixels(t, 0, 0, 1, 1);
    // Block texel (2, 2), element 10, is the first one inside the texture when the block starts at
    // (-2, -2).
    EXPECT_EQ(WordAt(first, 0), block[2 * 4 + 2]);
    MemoryManager::Free(first);
    Texture_Free(page);
}

TEST_F(ReadBackTest, ARegionCopyDrawsIntoTheTargetAndRestoresTheDrawingState)
{
    std::vector<uint32_t> texels(16 * 16, RED);
    // Only the bottom-right quarter is blue, so a copy that took the wrong source corner would
    // bring red.
    for (int32_t y = 8; y < 16; y++)
        for (int32_t x = 8; x < 16; x++)
            texels[size_t(y * 16 + x)] = BLUE;
    int32_t page = Texture_CreateFromData(16, 16, reinterpret_cast<const uint8_t*>(texels.data()), 16 * 16 * 4);
    int32_t id = Surface_Create(32, 32, -1);
    ASSERT_GE(id, 0);
    GLTexture* target = Texture_GetGLTexture(Surface_GetTexture(id));
    // A viewport and view unlike the window's defaults, so that a copy which merely reset the
    // state would be noticed.
    Graphics_SetViewport(10, 20, 300, 200);
    Graphics_SetViewArea(5, 6, 300, 200, 0);
    Matrix before[3];
    for (int32_t i = 0; i < 3; i++)
        Graphics_GetMatrix(i, &before[i]);
    int32_t framebuffer = g_RenderTargets.currentFramebuffer;
    GLint viewport[4];
    // The blue quarter of the source, 8 × 8 at (8, 8), lands at (20, 4) of the surface.
    GLTexture_CopyRegion(target, 20, 4, Texture_GetGLTexture(page), 8, 8, 8, 8);
    // The viewport is asked of GL right after the copy, before the read-back below can touch any
    // state.
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int32_t i = 0; i < 3; i++)
        EXPECT_EQ(std::memcmp(&before[i], &g_Transform.matrices[i], sizeof(Matrix)), 0) << i;
    EXPECT_EQ(g_RenderTargets.currentFramebuffer, framebuffer);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, framebuffer);
    EXPECT_EQ(viewport[0], 10);
    // GL counts the viewport's y from the bottom edge. A viewport 20 below the top and 200 high
    // therefore starts at HEIGHT - 220.
    EXPECT_EQ(viewport[1], HEIGHT - 20 - 200);
    EXPECT_EQ(viewport[2], 300);
    uint8_t* p = GLTexture_ReadTargetPixels(target, 0, 0, 32, 32);
    ASSERT_NE(p, nullptr);
    // The copy fills x 20 to 27 and y 4 to 11. The first two checks are its opposite corners, and
    // the next three lie just right of it, just above and just below, where the surface must still
    // be empty.
    EXPECT_EQ(WordAt(p, 4 * 32 + 20), BLUE);
    EXPECT_EQ(WordAt(p, 11 * 32 + 27), BLUE);
    EXPECT_EQ(WordAt(p, 4 * 32 + 28), 0u);
    EXPECT_EQ(WordAt(p, 3 * 32 + 20), 0u);
    EXPECT_EQ(WordAt(p, 12 * 32 + 20), 0u);
    MemoryManager::Free(p);
    Texture_Free(page);
}

TEST(ImageScale, HalvingAveragesTwoByTwoBlocksInPlace)
{
    // Left half opaque white, right half transparent black.
    uint8_t image[4 * 4 * 4];
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            for (int k = 0; k < 4; k++)
                image[(y * 4 + x) * 4 + k] = x < 2 ? 0xFF : 0;
    // Source and destination are the same buffer. The 2 × 2 result is packed at its start with
    // rows of two texels, so the checks index it by the new width and not by 4.
    Texture_ScaleRGBA(2, 2, image, 4, 4, image);
    for (int y = 0; y < 2; y++) {
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(image[(y * 2 + 0) * 4 + k], 0xFF) << y;
            EXPECT_EQ(image[(y * 2 + 1) * 4 + k], 0) << y;
        }
    }
    // Growing reads past no edge: the last column and row pair with themselves.
    uint8_t one[4] = {10, 20, 30, 40}, grown[3 * 3 * 4] = {};
    // One texel grown to nine: texel 8 is the far corner and texel 4 the middle, and both must
    // repeat the only source value.
    Texture_ScaleRGBA(3, 3, grown, 1, 1, one);
    EXPECT_EQ(grown[8 * 4 + 3], 40);
    EXPECT_EQ(grown[4 * 4 + 0], 10);
}

TEST(ImageScale, RgbHalvingAveragesEachChannel)
{
    // 4 × 2 RGB: columns 0–1 (10, 20, 30) and (30, 40, 50), columns 2–3 (0, 0, 0) and (255, 255, 255).
    const uint8_t left[2][3] = {{10, 20, 30}, {30, 40, 50}}, right[2][3] = {{0, 0, 0}, {255, 255, 255}};
    uint8_t image[4 * 2 * 3];
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 4; x++)
            std::memcpy(image + (y * 4 + x) * 3, x < 2 ? left[x] : right[x - 2], 3);
    // The function prints a line with its arguments. It is captured to be checked, and only up to
    // the pointer's 0x, since the address changes from run to run.
    testing::internal::CaptureStdout();
    Texture_HalfRGB(2, 1, image, 4, 2, image);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("HalfTextureRGB( 2, 1, 0x"), std::string::npos);
    // Both rows are alike, so each result is the mean of two columns: (10 + 30) / 2 = 20, and (0 +
    // 255) / 2 = 127.5, which is cut to 127.
    const uint8_t expected[6] = {20, 30, 40, 127, 127, 127};
    EXPECT_EQ(std::memcmp(image, expected, 6), 0);
}
