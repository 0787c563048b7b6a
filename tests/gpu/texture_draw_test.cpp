// Pages and entries drawn as quads: placement, source rectangles, rotation, crops and colours, checked on
// the window's pixels and on the vertices written to the batch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "format/game_file.h"
#include "gpu/batch.h"
#include "gamedata/gamedata_chunks.h"
#include "gpu/camera.h"
#include "gpu/texture_page.h"
#include "support/gl_fixture.h"
#include "support/texel_colours.h"

namespace {


// A 64 × 64 page: red, green, blue and white quadrants (top-left, top-right, bottom-left, bottom-right).
int32_t QuadrantPage()
{
    std::vector<uint32_t> texels(64 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            texels[size_t(y * 64 + x)] = y < 32 ? (x < 32 ? RED : GREEN) : (x < 32 ? BLUE : WHITE);
    return Texture_CreateFromData(64, 64, reinterpret_cast<const uint8_t*>(texels.data()), 64 * 64 * 4);
}

// Source (22, 23) 20 × 18 straddles all four quadrants; kept at target (4, 6) of a 32 × 32 image.
TexturePageEntry Entry(int32_t page)
{
    return TexturePageEntry{22, 23, 20, 18, 4, 6, 20, 18, 32, 32, int16_t(page)};
}

const BatchVertex* Vertices()
{
    return reinterpret_cast<const BatchVertex*>(g_Batch.memory);
}

class TextureDrawTest : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        Draw_SetAlpha(1.0f);
        page = QuadrantPage();
        ASSERT_GE(page, 0);
    }
    void TearDown() override
    {
        Graphics_Flush();
        Texture_Free(page);
    }
    int32_t page = -1;
};

} // namespace

TEST_F(TextureDrawTest, AnEntryCoversItsKeptRectangleAndShowsItsSourceRectangle)
{
    TexturePageEntry e = Entry(page);
    ASSERT_TRUE(TPE_Draw(&e, 100, 50));
    Graphics_Flush();
    // (104, 56) to (124, 74): ten columns and nine rows from each side of the page's quadrant borders.
    EXPECT_EQ(GLFixture_Pixel(104, 56), RED);
    EXPECT_EQ(GLFixture_Pixel(118, 58), GREEN);
    EXPECT_EQ(GLFixture_Pixel(106, 70), BLUE);
    EXPECT_EQ(GLFixture_Pixel(123, 73), WHITE);
    EXPECT_EQ(GLFixture_Pixel(124, 73), 0xFF000000u);
    EXPECT_EQ(GLFixture_Pixel(123, 74), 0xFF000000u);
    EXPECT_EQ(GLFixture_Pixel(103, 60), 0xFF000000u);
    EXPECT_EQ(GLFixture_Pixel(110, 55), 0xFF000000u);
    // A zero target width is set to 1 in the entry itself.
    TexturePageEntry zero = Entry(page);
    zero.targetWidth = 0;
    EXPECT_TRUE(TPE_Draw(&zero, 0, 0));
    EXPECT_EQ(zero.targetWidth, 1);
    EXPECT_FALSE(TPE_Draw(nullptr, 0, 0));
    TexturePageEntry invalid = Entry(page + 1);
    EXPECT_FALSE(TPE_Draw(&invalid, 0, 0));
}

TEST_F(TextureDrawTest, APositiveAngleTurnsTheEntryCounterClockwiseAboutThePosition)
{
    TexturePageEntry e = Entry(page);
    ASSERT_TRUE(TPE_DrawExt(&e, 0xFFFFFF, 16, 16, 200, 200, 1, 1, float(M_PI / 2), 1.0f));
    Graphics_Flush();
    // Local (px, py) lands at (x + py, y − px): the image's top edge now faces left.
    EXPECT_EQ(GLFixture_Pixel(195, 207), RED);
    EXPECT_EQ(GLFixture_Pixel(195, 197), GREEN);
    EXPECT_EQ(GLFixture_Pixel(204, 207), BLUE);
    EXPECT_EQ(GLFixture_Pixel(204, 197), WHITE);
    EXPECT_EQ(GLFixture_Pixel(215, 200), 0xFF000000u);
}

TEST_F(TextureDrawTest, OneColourAlphaTruncatesWhileGeneralDrawsRound)
{
    struct Case {
        float alpha;
        uint32_t truncated, rounded;
    };
    const Case cases[] = {{0.5f, 127, 128}, {1.5f, 255, 255}, {-0.2f, 0, 0}, {0.999f, 254, 255}};
    TexturePageEntry e = Entry(page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        Graphics_Flush();
        ASSERT_TRUE(Texture_DrawExt(page, 0x123456, 0, 0, 0, 0, 1, 1, 0, c.alpha));
        EXPECT_EQ(Vertices()[0].colour, 0x123456u | c.truncated << 24);
        Graphics_Flush();
        ASSERT_TRUE(TPE_DrawGeneral(&e, 0x111111, 0x222222, 0x333333, 0x444444, 0, 0, 32, 32, 0, 0, 1, 1, 0, c.alpha));
        EXPECT_EQ(Vertices()[0].colour, 0x111111u | c.rounded << 24);
        EXPECT_EQ(Vertices()[1].colour, 0x222222u | c.rounded << 24);
        EXPECT_EQ(Vertices()[2].colour, 0x333333u | c.rounded << 24);
        EXPECT_EQ(Vertices()[4].colour, 0x444444u | c.rounded << 24);
    }
}

TEST_F(TextureDrawTest, APageOfWidthZeroBecomesEightByEight)
{
    int32_t empty = Texture_Create(0, 0, false, false, 0);
    ASSERT_GE(empty, 0);
    Graphics_Flush();
    ASSERT_TRUE(Texture_DrawExt(empty, 0xFFFFFF, 0, 0, 10, 20, 1, 1, 0, 1.0f));
    EXPECT_EQ(Texture_Get(empty)->width, 8);
    EXPECT_EQ(Texture_Get(empty)->texelWidth, 0.125f);
    EXPECT_EQ(Vertices()[2].x, 18.0f);
    EXPECT_EQ(Vertices()[2].y, 28.0f);
    EXPECT_EQ(Vertices()[2].u, 1.0f);
    Graphics_Flush();
    Texture_Free(empty);
    EXPECT_FALSE(Texture_DrawExt(empty, 0, 0, 0, 0, 0, 1, 1, 0, 1));
}

TEST_F(TextureDrawTest, PartDrawsCropTheFullImageRectangleToTheEntry)
{
    struct Case {
        const char* name;
        TexturePageEntry e;
        float left, top, width, height, scale;
        bool draws;
        float x0, y0, x1, y1;  // top-left and bottom-right corners
        float u0, v0, u1, v1;  // in page pixels
    };
    const TexturePageEntry kept = Entry(page);
    TexturePageEntry packed = kept; // the packer halved the image on the page
    packed.sourceWidth = 10;
    packed.sourceHeight = 9;
    const Case cases[] = {
        {"overlap moved by the target", kept, 0, 0, 10, 10, 2, true, 108, 62, 120, 70, 22, 23, 28, 27},
        {"right and bottom at the kept edge", kept, 10, 12, 40, 40, 1, true, 100, 50, 114, 62, 28, 29, 42, 41},
        {"packer scaled", packed, 14, 16, 4, 4, 1, true, 100, 50, 104, 54, 27, 28, 29, 30},
        {"inside the trimmed margin", kept, 25, 0, 6, 6, 1, false, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool general : {false, true}) {
            Graphics_Flush();
            int64_t before = g_BatchCalls.vertices;
            bool drawn = general ? TPE_DrawGeneral(&c.e, 0, 0, 0, 0, c.left, c.top, c.width, c.height, 100, 50, c.scale,
                                       c.scale, 0, 1)
                                 : TPE_DrawPart(&c.e, 0xFFFFFF, c.left, c.top, c.width, c.height, 100, 50, c.scale,
                                       c.scale, 0, 1);
            EXPECT_TRUE(drawn);
            if (!c.draws) {
                EXPECT_EQ(g_Batch.count, 0);
                Graphics_Flush();
                EXPECT_EQ(g_BatchCalls.vertices, before);
                continue;
            }
            ASSERT_EQ(g_Batch.count, 6);
            const BatchVertex* v = Vertices();
            // The part draw writes TL, TR, BL, TR, BR, BL; the general draw the standard TL, TR, BR, BR, BL, TL.
            const BatchVertex& tl = v[0];
            const BatchVertex& br = general ? v[2] : v[4];
            const BatchVertex& bl = general ? v[4] : v[2];
            EXPECT_EQ(tl.x, c.x0);
            EXPECT_EQ(tl.y, c.y0);
            EXPECT_EQ(br.x, c.x1);
            EXPECT_EQ(br.y, c.y1);
            EXPECT_EQ(bl.x, c.x0);
            EXPECT_EQ(bl.y, c.y1);
            EXPECT_FLOAT_EQ(tl.u * 64, c.u0);
            EXPECT_FLOAT_EQ(tl.v * 64, c.v0);
            EXPECT_FLOAT_EQ(br.u * 64, c.u1);
            EXPECT_FLOAT_EQ(br.v * 64, c.v1);
            if (!general) {
                EXPECT_EQ(v[3].x, v[1].x);
                EXPECT_EQ(v[5].y, v[2].y);
                EXPECT_EQ(v[1].x, c.x1);
                EXPECT_EQ(v[1].y, c.y0);
            }
        }
    }
}

TEST_F(TextureDrawTest, APageHalvedByTheGlobalScaleCoversTheSameRectangle)
{
    std::vector<uint32_t> texels(256 * 128, GREEN);
    std::vector<uint8_t> png = GD_PngImage(256, 128, texels);
    int32_t saved = g_TextureGlobalScale;
    for (int32_t scale : {1, 2}) {
        SCOPED_TRACE(scale);
        g_TextureGlobalScale = scale;
        int32_t id = Texture_CreateFromGameData(png.data(), int64_t(png.size()), true);
        ASSERT_TRUE(Texture_Draw(id, 10, 10));
        Graphics_Flush();
        EXPECT_EQ(Texture_GetGLTexture(id)->width, 256 / scale);
        EXPECT_EQ(GLFixture_Pixel(10, 10), GREEN);
        EXPECT_EQ(GLFixture_Pixel(265, 137), GREEN);
        EXPECT_EQ(GLFixture_Pixel(266, 137), 0xFF000000u);
        EXPECT_EQ(GLFixture_Pixel(265, 138), 0xFF000000u);
        Texture_Free(id);
        GLFixture_Open(WIDTH, HEIGHT);
    }
    g_TextureGlobalScale = saved;
}

TEST_F(TextureDrawTest, PageTilesStartAlignedToTheAreaAndEachIsItsOwnFan)
{
    int32_t tile = Texture_Create(16, 16, false, false, 0);
    struct Case {
        float x;
        float firstColumn;
    };
    for (const Case& c : {Case{-5, -5}, Case{21, -11}}) {
        SCOPED_TRACE(c.x);
        Graphics_Flush();
        int64_t calls = g_BatchCalls.drawCalls;
        // An area one pixel wide holds the first column alone.
        ASSERT_TRUE(Texture_DrawTiled(tile, true, false, 0xFFFFFF, 0, 0, c.x, 3, 1, 1, 0, 0, 1, 40, 0.5f));
        EXPECT_EQ(g_Batch.kind, PR_TRIANGLEFAN);
        EXPECT_EQ(g_Batch.count, 4);
        EXPECT_EQ(Vertices()[0].x, c.firstColumn);
        EXPECT_EQ(Vertices()[0].y, 3.0f);
        EXPECT_EQ(Vertices()[0].colour, 0x80FFFFFFu); // rounded
        Graphics_Flush();
        calls = g_BatchCalls.drawCalls;
        ASSERT_TRUE(Texture_DrawTiled(tile, true, false, 0xFFFFFF, 0, 0, c.x, 3, 1, 1, 0, 0, 40, 40, 0.5f));
        Graphics_Flush();
        // Columns at the first position and every 16 pixels while they start left of 40: one fan each.
        int64_t columns = int64_t(std::ceil((40 - c.firstColumn) / 16));
        EXPECT_EQ(g_BatchCalls.drawCalls - calls, columns);
    }
    EXPECT_FALSE(Texture_DrawTiled(tile, true, true, 0xFFFFFF, 0, 0, 0, 0, 0.05f, 1, 0, 0, 40, 40, 1));
    EXPECT_FALSE(Texture_DrawTiled(tile, true, true, 0xFFFFFF, 0, 0, 0, 0, 1, NAN, 0, 0, 40, 40, 1));
    Texture_Free(tile);
}

TEST_F(TextureDrawTest, EntryTilesCoverTheVisibleRectangleInBoundedChunks)
{
    TexturePageEntry e = Entry(page);
    EXPECT_FALSE(TPE_DrawTiled(&e, true, true, 0xFFFFFF, 0, 0, 0, 0, 0, 1, 1));
    EXPECT_FALSE(TPE_DrawTiled(nullptr, true, true, 0xFFFFFF, 0, 0, 0, 0, 1, 1, 1));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(TPE_DrawTiled(&e, true, true, 0xFFFFFF, 0, 0, 0, 0, 0.0002f, 0.0002f, 1));
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    Graphics_Flush();
    ASSERT_TRUE(TPE_DrawTiled(&e, true, true, 0xFFFFFF, 7, 9, 0, 0, 1, 1, 1));
    Graphics_Flush();
    // Tiles every 32 pixels from (−32, −32), each kept rectangle at (4, 6) inside; the origin is not used.
    EXPECT_EQ(GLFixture_Pixel(300, 200), RED);
    EXPECT_EQ(GLFixture_Pixel(290, 200), 0xFF000000u);
    EXPECT_EQ(GLFixture_Pixel(625, 470), WHITE);
    EXPECT_EQ(GLFixture_Pixel(20, 20), WHITE);
    // Small tiles need several triangle-list chunks, each a multiple of 6 and at most the batch's limit.
    // The vertex memory at its first size, as at process start (an earlier case may have grown it so far
    // that the chunks share one batch).
    Graphics_FreeBatch();
    int64_t calls = g_BatchCalls.drawCalls, vertices = g_BatchCalls.vertices;
    ASSERT_TRUE(TPE_DrawTiled(&e, true, true, 0xFFFFFF, 0, 0, 0, 0, 0.25f, 0.25f, 1));
    EXPECT_EQ(g_Batch.kind, PR_TRIANGLELIST);
    EXPECT_EQ(g_Batch.count % 6, 0);
    EXPECT_LE(g_Batch.count, 16384);
    Graphics_Flush();
    EXPECT_GE(g_BatchCalls.drawCalls - calls, 2);
    EXPECT_EQ((g_BatchCalls.vertices - vertices) % 6, 0);
    // Columns ((8 − 1 + 640) / 8 + 2) = 82, rows ((8 − 1 + 480) / 8 + 2) = 62.
    EXPECT_EQ(g_BatchCalls.vertices - vertices, 82 * 62 * 6);
    // Without tiling it is the extended draw.
    Graphics_Flush();
    ASSERT_TRUE(TPE_DrawTiled(&e, false, false, 0xFFFFFF, 4, 6, 50, 60, 1, 1, 1));
    EXPECT_EQ(Vertices()[0].x, 50.0f);
    EXPECT_EQ(Vertices()[0].y, 60.0f);
}

TEST_F(TextureDrawTest, ATiltedActiveCameraInCameraModeDrawsTheEntryOnce)
{
    TexturePageEntry e = Entry(page);
    // Only camera mode with an active camera that is not axis-aligned gives up tiling.
    struct Case {
        bool cameraMode, active, tilted, tiles;
    } cases[] = {{true, true, true, false}, {false, true, true, true}, {true, false, true, true},
        {true, true, false, true}};
    bool savedMode = GameData_NewFormat;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cameraMode << c.active << c.tilted);
        CameraManager_Clear();
        CCamera* camera = CameraManager_CreateCamera();
        Matrix view;
        Matrix_Identity(&view);
        if (c.tilted)
            view.m[2] = 0.5f; // x leans into depth
        Camera_SetViewMat(camera, &view);
        if (c.active)
            CameraManager_SetActiveCamera(camera->id);
        GameData_NewFormat = c.cameraMode;
        Graphics_Flush();
        int64_t vertices = g_BatchCalls.vertices;
        ASSERT_TRUE(TPE_DrawTiled(&e, true, true, 0xFFFFFF, 4, 6, 50, 60, 1, 1, 1));
        Graphics_Flush();
        if (c.tiles) {
            EXPECT_GT(g_BatchCalls.vertices - vertices, 6);
            continue;
        }
        // The extended draw's quad: origin (4, 6) applied, so the kept rectangle starts at the position.
        EXPECT_EQ(g_BatchCalls.vertices - vertices, 6);
        ASSERT_TRUE(TPE_DrawTiled(&e, true, true, 0xFFFFFF, 4, 6, 50, 60, 1, 1, 1));
        std::vector<BatchVertex> tiled(Vertices(), Vertices() + 6);
        Graphics_Flush();
        ASSERT_TRUE(TPE_DrawExt(&e, 0xFFFFFF, 4, 6, 50, 60, 1, 1, 0, 1));
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(tiled[size_t(i)].x, Vertices()[i].x) << i;
            EXPECT_EQ(tiled[size_t(i)].y, Vertices()[i].y) << i;
            EXPECT_EQ(tiled[size_t(i)].u, Vertices()[i].u) << i;
        }
        EXPECT_EQ(tiled[0].x, 50.0f);
        EXPECT_EQ(tiled[0].y, 60.0f);
        Graphics_Flush();
    }
    CameraManager_Clear();
    GameData_NewFormat = savedMode;
}
