// Sprites from a loaded game drawn under Xvfb: frame wrapping, culling, failures, nine-slice refusals and
// direct nine-slice geometry, bounding boxes from read-back frames, textures and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "draw/draw_setup.h"
#include "draw/sprite_draw.h"
#include "draw/sprite_record.h"
#include "gpu/batch.h"
#include "draw/nine_slice.h"
#include "sprite/sprite_table.h"
#include "gamedata/gamedata_sprites.h"
#include "gamedata/gamedata_vector.h"
#include "gpu/image.h"
#include "gpu/camera.h"
#include "gpu/texture_page.h"
#include "instance/instance.h"
#include "support/game_load_fixture.h"
#include "script/profiler.h"
#include "script/runtime_error.h"
#include "support/gl_fixture.h"
#include "support/texel_colours.h"

namespace {

// The regions fill the width exactly: 4 × 16 for the solid frames, 32 for the white block and 2 ×
// 16 for the last two make 128. A new region needs a wider page or the free rows under the small
// frames.
constexpr int32_t PAGE_W = 128, PAGE_H = 32;

// The page: four solid 16 × 16 frames (red, green, blue, white) along the top, a white 32 × 32 block at
// x 64, a transparent 16 × 16 block at x 96 whose only opaque pixel is (3, 5), and a transparent one at x 112.
std::vector<uint32_t> PageTexels()
{
    // Starting from zero leaves the regions at x 96 and x 112 transparent, so the loop paints just
    // the solid frames and the white block.
    std::vector<uint32_t> t(size_t(PAGE_W * PAGE_H), 0);
    const uint32_t solid[4] = {RED, GREEN, BLUE, WHITE};
    for (int y = 0; y < PAGE_H; y++)
        for (int x = 0; x < PAGE_W; x++) {
            uint32_t& p = t[size_t(y * PAGE_W + x)];
            if (x < 64 && y < 16)
                p = solid[x / 16];
            else if (x >= 64 && x < 96)
                p = WHITE;
        }
    // Column 99 is 96 + 3, which makes this pixel (3, 5) of the block at x 96. Its alpha is 0x80
    // rather than full, and the read-back test expects that exact value again.
    t[size_t(5 * PAGE_W + 99)] = 0x80FFFFFFu;
    return t;
}

// Numbers count from 1 in the order PageItems() pushes its entries, so item n sits at position n -
// 1. Reordering either list without the other points sprites at the wrong frames.
enum Item : uint32_t { FRAME0 = 1, FRAME1, FRAME2, FRAME3, BLOCK32, SPARSE, CLEAR, TRIMMED, NO_PAGE };

std::vector<GDPageItem> PageItems()
{
    std::vector<GDPageItem> items;
    // The values are the rectangle on the page, then the rectangle inside the full image, then the
    // full size, then the page index. For i = 2 the source starts at x 32, the blue frame.
    for (int16_t i = 0; i < 4; i++)
        items.push_back(GDPageItem{int16_t(16 * i), 0, 16, 16, 0, 0, 16, 16, 16, 16, 0});
    items.push_back(GDPageItem{64, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0});
    items.push_back(GDPageItem{96, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0});
    items.push_back(GDPageItem{112, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0});
    // Source (99, 5) is the same texel SPARSE holds at its (3, 5). The target offset puts it back
    // at (3, 5) of a 16 × 16 image, so both items describe the same picture.
    items.push_back(GDPageItem{99, 5, 1, 1, 3, 5, 1, 1, 16, 16, 0}); // the packer kept only (3, 5)
    items.push_back(GDPageItem{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 5}); // names a page that is not there
    return items;
}

// The values index the vector built by Sprites() and also serve as sprite indices in the loaded
// game, so S(FOUR) finds the record written first. COUNT must stay last because it sizes that
// vector.
enum Sprite : int32_t { FOUR, BLOCK, SPARSE_ONE, SPARSE_TWO, TRIMMED_ONE, BROKEN, NINE, VECTOR, SKELETON, SEQUENCED, COUNT };

std::vector<GDSprite> Sprites()
{
    std::vector<GDSprite> s(COUNT);
    s[FOUR].name = "four";
    s[FOUR].frames = {FRAME0, FRAME1, FRAME2, FRAME3};
    s[BLOCK].name = "block";
    s[BLOCK].width = s[BLOCK].height = 32;
    // The origin is the centre, so an unscaled draw at (x, y) covers 16 pixels to each side of it.
    s[BLOCK].originX = s[BLOCK].originY = 16;
    s[BLOCK].frames = {BLOCK32};
    s[SPARSE_ONE].name = "sparse";
    s[SPARSE_ONE].frames = {SPARSE};
    s[SPARSE_TWO].name = "sparse_and_clear";
    // The transparent frame comes first, so the bounding box has to cope with an empty frame
    // before it has met an opaque pixel.
    s[SPARSE_TWO].frames = {CLEAR, SPARSE};
    s[TRIMMED_ONE].name = "trimmed";
    s[TRIMMED_ONE].frames = {TRIMMED};
    s[BROKEN].name = "broken";
    s[BROKEN].frames = {NO_PAGE};
    s[NINE].name = "nine";
    s[NINE].width = s[NINE].height = 32;
    s[NINE].extended = true;
    s[NINE].frames = {BLOCK32};
    s[NINE].nineSlice = true;
    // Insets of 8 on each side of a 32 × 32 frame leave a 16 × 16 middle.
    std::fill(s[NINE].nineSliceBox, s[NINE].nineSliceBox + 4, 8);
    s[VECTOR].name = "vector";
    s[VECTOR].extended = true;
    s[VECTOR].kind = 1;
    GDVector shortForm;
    shortForm.longHeader = false;
    s[VECTOR].kindData = GD_VectorKindData(shortForm, {});
    s[SKELETON].name = "skeleton";
    s[SKELETON].extended = true;
    s[SKELETON].kind = 2;
    s[SKELETON].kindData = std::vector<uint8_t>(16, 0);
    s[SKELETON].kindData[0] = 2;
    s[SEQUENCED].name = "sequenced";
    s[SEQUENCED].extended = true;
    s[SEQUENCED].version = 2;
    // Two frames are enough to tell a wrapped positive index, 3 becoming 1, from a rejected
    // negative one.
    s[SEQUENCED].frames = {FRAME0, FRAME1};
    s[SEQUENCED].sequence = true;
    s[SEQUENCED].sequenceData = std::vector<uint8_t>(48, 0); // an empty sequence record
    return s;
}

// Each test gets a freshly written and loaded game holding the sprites above, with the view
// matched to the window. Draw calls queue vertices in g_Batch, so a test can either inspect the
// queue before Graphics_Flush() or read pixels back after it. A check of g_Batch.count makes sense
// only when earlier draws have been flushed.
class SpriteDrawTest : public GameLoadTest {
protected:
    void SetUp() override
    {
        GameLoadTest::SetUp();
        // GL calls need a current context, so the window is opened before the game is loaded and
        // drawn. A fatal failure here skips the test body, but TearDown() still runs.
        ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX";
        GDWriter w = Begin();
        // Sprites refer to page items by their position in the file, so the items are written
        // first and their positions kept for the sprites and for the texture checks.
        items = GD_WritePageItems(w, PageItems());
        std::vector<GDSprite> sprites = Sprites();
        for (GDSprite& s : sprites)
            for (uint32_t& f : s.frames)
                f = uint32_t(items[f - 1]);
        GD_WriteSprites(w, sprites, true);
        GD_WriteTextures(w, {{0, 0, GD_PngImage(PAGE_W, PAGE_H, PageTexels())}}, true);
        Finish(w);
        ASSERT_TRUE(Load()) << m_output;
        Draw_SetAlpha(1.0f);
        // The visible rectangle has the size of the window and no rotation, so room coordinates
        // can be used directly as pixel coordinates in the checks.
        Graphics_SetVisibleRect(0, 0, 640, 480, 0);
        Graphics_MarkVisibleRectDirty();
        Graphics_Flush();
    }
    void TearDown() override
    {
        // Several tests end with vertices still queued. They are drawn while the sprites and their
        // pages still exist, and the next test starts with an empty batch.
        Graphics_Flush();
        // Both flags are global and a test that stops at a failed ASSERT may leave them set, which
        // would change how errors behave in the next one.
        g_ErrorCatching = false;
        g_ErrorFlag = false;
        // Entries of loaded sprites point into m_file, which belongs to the base fixture, so the
        // sprites go before the base teardown.
        Sprite_Free();
        GameLoadTest::TearDown();
    }
    static CSprite* S(int32_t index) { return Sprite_Data(index); }
    // Views the queued vertices from the start of the batch. The contents are meaningful for the
    // first g_Batch.count vertices, until the next flush.
    static const BatchVertex* Pending() { return reinterpret_cast<const BatchVertex*>(g_Batch.memory); }
    // The edges are inclusive: a single opaque pixel at (3, 5) gives {3, 5, 3, 5}, and a full 16 ×
    // 16 image ends at 15.
    static std::vector<int32_t> Box(const CSprite* s)
    {
        return {s->m_bbox.left, s->m_bbox.top, s->m_bbox.right, s->m_bbox.bottom};
    }

    // File position of each page item, indexed by item number minus 1.
    std::vector<size_t> items;
};

} // namespace

// Frame numbers outside the range wrap modulo the frame count in both directions. The four kinds
// of draw are placed side by side, so one flush shows whether they agree.
TEST_F(SpriteDrawTest, FramesWrapInEveryDraw)
{
    struct Case {
        int32_t frame;
        uint32_t colour;
    };
    // With four frames, -1 becomes 3, 5 becomes 1 and -6 becomes 2, while 2 is already in range.
    const Case cases[] = {{-1, WHITE}, {5, GREEN}, {-6, BLUE}, {2, BLUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        CSprite* s = S(FOUR);
        // Adding 0.75 shows that the fraction is rounded down, not towards zero: -6 becomes -5.25,
        // whose floor is -6 and wraps to blue, whereas truncation would give -5 and white.
        SpriteDraw_Draw(s, 0xFFFFFF, float(c.frame) + 0.75f, 20, 20, 1, 1, 0, 1);
        SpriteDraw_DrawSimple(s, c.frame, 60, 20);
        SpriteDraw_DrawStretched(s, c.frame, 0xFFFFFF, 100, 20, 32, 8, 1);
        SpriteDraw_DrawPart(s, c.frame, 0xFFFFFF, 0, 0, 16, 16, 140, 20, 1, 1, 1);
        Graphics_Flush();
        EXPECT_EQ(GLFixture_Pixel(28, 28), c.colour);
        EXPECT_EQ(GLFixture_Pixel(68, 28), c.colour);
        // The frame is stretched from 16 to 32 pixels wide, so x 130 is covered only if the width
        // was applied.
        EXPECT_EQ(GLFixture_Pixel(130, 26), c.colour);
        EXPECT_EQ(GLFixture_Pixel(148, 28), c.colour);
    }
    // A frame that is not a number counts as frame 0.
    SpriteDraw_Draw(S(FOUR), 0xFFFFFF, NAN, 200, 20, 1, 1, 0, 1);
    // This value does not fit an int32_t, and converting it directly would be undefined in C++. It
    // ends up as frame 0, like NAN.
    SpriteDraw_Draw(S(FOUR), 0xFFFFFF, 1e30f, 220, 20, 1, 1, 0, 1);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(208, 28), RED);
    EXPECT_EQ(GLFixture_Pixel(228, 28), RED);
    // A sprite driven by a sequence draws nothing for a negative frame.
    CSprite* sequenced = S(SEQUENCED);
    ASSERT_NE(sequenced->m_sequence, nullptr);
    SpriteDraw_Draw(sequenced, 0xFFFFFF, -1, 300, 20, 1, 1, 0, 1);
    SpriteDraw_DrawSimple(sequenced, -1, 300, 20);
    SpriteDraw_DrawStretched(sequenced, -1, 0xFFFFFF, 300, 20, 16, 16, 1);
    SpriteDraw_DrawPart(sequenced, -1, 0xFFFFFF, 0, 0, 16, 16, 300, 20, 1, 1, 1);
    // Checked before any flush, because a flush would empty the batch and hide a quad that had
    // been queued.
    EXPECT_EQ(g_Batch.count, 0);
    // Past the end a sequence sprite still wraps: 3 modulo 2 is 1, the green frame.
    SpriteDraw_DrawSimple(sequenced, 3, 300, 20);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(308, 28), GREEN);
    // Without frames nothing is drawn.
    SpriteDraw_DrawSimple(S(VECTOR), 0, 300, 300);
    EXPECT_EQ(g_Batch.count, 0);
}

TEST_F(SpriteDrawTest, CullingByTheScaledRadius)
{
    CSprite* s = S(BLOCK);
    // The radius is the distance from the origin to the farthest corner, rounded up: the square
    // root of 16² + 16² is about 22.6, hence 23.
    ASSERT_EQ(s->m_cullRadius, 23);
    SpriteDraw_Draw(s, 0xFFFFFF, 0, -30, 100, 1, 1, 0, 1);
    SpriteDraw_DrawSimple(s, 0, -30, 100);
    EXPECT_EQ(g_Batch.count, 0); // both culled: nothing reserved
    // At scale 2 the radius is 46, so a sprite at x -30 reaches 16 and passes the test. At scale 1
    // it reached -7 and was dropped. A plain quad takes 6 vertices.
    SpriteDraw_Draw(s, 0xFFFFFF, 0, -30, 100, 2, 2, 0, 1);
    EXPECT_EQ(g_Batch.count, 6);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(0, 100), WHITE);
    // The scaled block spans x -62 to 2, so pixel 0 is covered and pixel 3 is not.
    EXPECT_EQ(GLFixture_Pixel(3, 100), BLACK);

    // A rotated view never culls the transformed draw.
    Graphics_SetViewArea(0, 0, 640, 480, 30);
    ASSERT_TRUE(Graphics_ViewRotated());
    // At x -3000 the sprite is far outside the view, so the 6 vertices can only come from the
    // culling test being skipped.
    SpriteDraw_Draw(s, 0xFFFFFF, 0, -3000, 100, 1, 1, 0, 1);
    EXPECT_EQ(g_Batch.count, 6);
    Graphics_Flush();
    // The rotation is undone so that the next part depends on the camera alone.
    Graphics_SetViewArea(0, 0, 640, 480, 0);

    // Nor does an active camera that is not axis-aligned in camera mode, for every culling draw.
    CCamera* camera = CameraManager_CreateCamera();
    Matrix view;
    Matrix_Identity(&view);
    view.m[6] = 0.5f; // y leans into depth
    Camera_SetViewMat(camera, &view);
    CameraManager_SetActiveCamera(camera->id);
    for (bool cameraMode : {true, false}) {
        SCOPED_TRACE(cameraMode);
        // This flag decides whether the camera counts. When set, both draws queue a quad, 2 × 6 =
        // 12; when clear, the camera is disregarded and both are culled.
        GameData_NewFormat = cameraMode;
        SpriteDraw_Draw(s, 0xFFFFFF, 0, -3000, 100, 1, 1, 0, 1);
        SpriteDraw_DrawSimple(s, 0, -3000, 100);
        EXPECT_EQ(g_Batch.count, cameraMode ? 12 : 0);
        Graphics_Flush();
    }
    // The manager is global, so the tilted camera would otherwise remain active for later tests.
    CameraManager_Clear();
}

TEST_F(SpriteDrawTest, NothingDrawnAndFailuresReported)
{
    // A width of zero or a negative height queues nothing, and a stretched draw does not mirror
    // the sprite for a negative size.
    SpriteDraw_DrawStretched(S(FOUR), 0, 0xFFFFFF, 10, 10, 0, 16, 1);
    SpriteDraw_DrawStretched(S(FOUR), 0, 0xFFFFFF, 10, 10, 16, -1, 1);
    EXPECT_EQ(g_Batch.count, 0);
    testing::internal::CaptureStdout();
    SpriteDraw_DrawSimple(S(BROKEN), 0, 50, 50);
    SpriteDraw_Draw(S(BROKEN), 0xFFFFFF, 0, 50, 50, 1, 1, 0, 1);
    std::string out = testing::internal::GetCapturedStdout();
    // One message per draw is expected, so a failed draw must neither stay silent nor report
    // twice.
    EXPECT_EQ(GameLoadTest::Count(out, "Error attempting to draw sprite broken\n"), 2u) << out;
    EXPECT_EQ(g_Batch.count, 0);
    // A vector sprite has no part to draw and says nothing.
    testing::internal::CaptureStdout();
    SpriteDraw_DrawPart(S(VECTOR), 0, 0xFFFFFF, 0, 0, 4, 4, 0, 0, 1, 1, 1);
    SpriteDraw_DrawStretched(S(SKELETON), 0, 0xFFFFFF, 0, 0, 10, 10, 1);
    SpriteDraw_DrawTiled(S(SKELETON), 0, true, true, 0xFFFFFF, 0, 0, 1, 1, 0, 0, 64, 64, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The missing page is reported on standard output without raising a script error, and the
    // kinds that cannot be drawn this way raise none either.
    EXPECT_FALSE(g_ErrorFlag);
    EXPECT_EQ(g_Batch.count, 0);
}

// Draws that pick a part of a frame or tile it raise a script error while the sprite's nine-slice
// is enabled. How the error arrives depends on g_ErrorCatching: when set, g_ErrorFlag is raised
// and the draw returns; when clear, an exception is thrown.
TEST_F(SpriteDrawTest, NineSliceRefusedByTheDrawsThatCutFrames)
{
    CSprite* s = S(NINE);
    ASSERT_NE(s->m_nineSlice, nullptr);
    ASSERT_TRUE(s->m_nineSlice->enabled);
    g_ErrorCatching = true;
    // Lambdas without captures convert to plain function pointers, which lets draws with different
    // parameter lists run through one loop.
    void (*const draws[])(CSprite*) = {
        [](CSprite* n) { SpriteDraw_DrawPart(n, 0, 0xFFFFFF, 0, 0, 8, 8, 10, 10, 1, 1, 1); },
        [](CSprite* n) { SpriteDraw_DrawGeneral(n, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 8, 8, 10, 10, 1, 1,
            0, 1); },
        [](CSprite* n) { SpriteDraw_DrawPos(n, 0, 0xFFFFFF, 0, 0, 8, 0, 8, 8, 0, 8, 1); },
        [](CSprite* n) { SpriteDraw_DrawTiled(n, 0, true, true, 0xFFFFFF, 0, 0, 1, 1, 0, 0, 64, 64, 1); },
    };
    for (auto draw : draws) {
        // Without this reset the first refusal would make the check pass for the remaining draws.
        g_ErrorFlag = false;
        draw(s);
        EXPECT_TRUE(g_ErrorFlag);
        EXPECT_EQ(g_Batch.count, 0);
    }
    g_ErrorCatching = false;
    EXPECT_THROW(SpriteDraw_DrawPart(s, 0, 0xFFFFFF, 0, 0, 8, 8, 10, 10, 1, 1, 1), ZyQSLException);
    // Disabled, the same draw goes through.
    s->m_nineSlice->enabled = false;
    SpriteDraw_DrawPart(s, 0, 0xFFFFFF, 0, 0, 8, 8, 10, 10, 1, 1, 1);
    EXPECT_EQ(g_Batch.count, 6);
}

// A nine-slice is queued as 9 cells of 6 vertices, 54 in total, even when some cells have no area.
// The test reads the grid lines from the queued vertices instead of judging the result by pixels
// alone.
TEST_F(SpriteDrawTest, DirectNineSliceStretchesEveryCell)
{
    CSprite* s = S(NINE);
    struct Case {
        float w, h;
        std::set<float> columns, rows;
    };
    // For width 100 at x 10 the lines are 10, 10 + 8 = 18, 110 - 8 = 102 and 110. For width 10 the
    // two insets need 16, so the right edge moves to 26 and both inner lines fall on 18, leaving
    // three distinct values.
    const Case cases[] = {
        {100, 20, {10, 18, 102, 110}, {10, 18, 22, 30}},
        {10, 10, {10, 18, 26}, {10, 18, 26}}, // grows to 16 × 16: the middle is empty
    };
    for (const Case& c : cases) {
        SpriteDraw_DrawStretched(s, 0, 0xFFFFFF, 10, 10, c.w, c.h, 1);
        ASSERT_EQ(g_Batch.count, 54);
        // Neighbouring cells share edges, and the sets reduce the 54 vertices to the distinct
        // lines. Exact comparison works because these are small whole numbers.
        std::set<float> columns, rows;
        for (int i = 0; i < 54; i++) {
            columns.insert(Pending()[i].x);
            rows.insert(Pending()[i].y);
        }
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(rows, c.rows);
        // Empties the batch so the next case is again read from vertex 0.
        Graphics_Flush();
    }
    // These pixels come from the first case, which ended at x 110. The smaller second case did not
    // reach them.
    EXPECT_EQ(GLFixture_Pixel(60, 20), WHITE);
    EXPECT_EQ(GLFixture_Pixel(111, 20), BLACK);

    // Insets that fill the frame leave the middle without width instead of dividing by zero.
    s->m_nineSlice->left = 16;
    s->m_nineSlice->right = 16;
    SpriteDraw_DrawStretched(s, 0, 0xFFFFFF, 0, 0, 100, 40, 1);
    ASSERT_EQ(g_Batch.count, 54);
    // The insets 16 + 16 use up the 32 pixel frame. The middle column keeps zero width whatever
    // size is asked for, so the lines are 0, 16 and 32 although the requested width is 100.
    for (int i = 0; i < 54; i++)
        EXPECT_TRUE(Pending()[i].x == 0 || Pending()[i].x == 16 || Pending()[i].x == 32) << Pending()[i].x;
}

TEST_F(SpriteDrawTest, BoundingBoxesFromReadBackFrames)
{
    CSprite* one = S(SPARSE_ONE);
    SpriteDraw_ComputeBoundingBox(one);
    EXPECT_EQ(Box(one), (std::vector<int32_t>{3, 5, 3, 5}));
    one->SetBoundingBox(1, 1, 2, 2); // not manual: ignored
    EXPECT_EQ(Box(one), (std::vector<int32_t>{3, 5, 3, 5}));
    // Mode 3 is rejected and the previous mode 0 stays in force.
    SpriteDraw_SetBoundingBoxMode(one, 3);
    EXPECT_EQ(one->m_bboxMode, 0u);
    // Changing the mode recomputes the box at once: mode 1 takes the full image, and going back to
    // mode 0 searches the pixels again.
    SpriteDraw_SetBoundingBoxMode(one, 1);
    EXPECT_EQ(Box(one), (std::vector<int32_t>{0, 0, 15, 15}));
    SpriteDraw_SetBoundingBoxMode(one, 0);
    EXPECT_EQ(Box(one), (std::vector<int32_t>{3, 5, 3, 5}));

    CSprite* two = S(SPARSE_TWO); // a fully transparent frame adds nothing
    SpriteDraw_ComputeBoundingBox(two);
    EXPECT_EQ(Box(two), (std::vector<int32_t>{3, 5, 3, 5}));

    CSprite* trimmed = S(TRIMMED_ONE);
    // Read-back rebuilds the full 16 × 16 image from an entry that stores a single texel, placing
    // it at its target offset and leaving the rest zero.
    ASSERT_TRUE(SpriteDraw_ReadBackFrames(trimmed));
    ASSERT_EQ(trimmed->m_bitmapCount, 1);
    const CBitmap32* b = trimmed->m_bitmaps[0];
    ASSERT_EQ(b->m_width, 16);
    ASSERT_EQ(b->m_height, 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            EXPECT_EQ(b->m_pixels[y * 16 + x], x == 3 && y == 5 ? 0x80FFFFFFu : 0u) << x << "," << y;

    EXPECT_FALSE(SpriteDraw_ReadBackFrames(S(BROKEN)));
}

// A sprite on the stack frees what it holds when it goes, as the table's sprites are destroyed.
struct LocalSprite : CSprite {
    // Being a destructor, this also runs when a failed ASSERT leaves the test early.
    ~LocalSprite() { SpriteDraw_Clear(this); }
};

TEST_F(SpriteDrawTest, FrameBoundsByEntryOrOpaquePixels)
{
    // The two sources of bounds treat the far edges differently. Found from pixels, right and
    // bottom are the last opaque column and row; taken from an entry, they are offset plus size,
    // one past the end.
    auto bounds = [](const CSprite& s, int32_t frame) {
        const SpriteBox b = SpriteDraw_GetFrameBounds(&s, frame);
        return std::vector<int32_t>{b.left, b.top, b.right, b.bottom};
    };
    LocalSprite own;
    own.m_frameCount = 2;
    own.m_bitmaps = static_cast<CBitmap32**>(MemoryManager::Alloc(2 * sizeof(CBitmap32*), __FILE__, __LINE__, true));
    own.m_bitmapCount = 2;
    for (int i = 0; i < 2; i++) {
        std::vector<uint32_t> pixels(8 * 6, 0);
        pixels[5 * 8 + 3] = 0xFFFFFFFFu;
        // In row 1 the pixel is at x 6 for frame 0 and x 5 for frame 1, so the right edges differ
        // and a result from the wrong frame would show.
        pixels[1 * 8 + 6 - i] = 0x01000000u; // any alpha counts
        own.m_bitmaps[i] = new CBitmap32();
        own.m_bitmaps[i]->InitFromPixels32(reinterpret_cast<const uint8_t*>(pixels.data()), 8, 6, false, false);
    }
    // Without entries: the pixels of non-zero alpha.
    EXPECT_EQ(bounds(own, 0), (std::vector<int32_t>{3, 1, 6, 5}));
    EXPECT_EQ(bounds(own, 1), (std::vector<int32_t>{3, 1, 5, 5}));
    // With entries: the place in the full image and the size on the page.
    SpriteDraw_CreateTextures(&own);
    // Each entry records the page of its bitmap, so the textures have to be created first.
    SpriteDraw_CreateTextureEntries(&own);
    ASSERT_NE(own.m_entries, nullptr);
    EXPECT_EQ(bounds(own, 0), (std::vector<int32_t>{0, 0, 8, 6}));
    // Imitates a trimmed frame: offset (2, 1) with size 4 × 3 gives right 2 + 4 = 6 and bottom 1 +
    // 3 = 4.
    own.m_entries[1]->targetX = 2;
    own.m_entries[1]->targetY = 1;
    own.m_entries[1]->sourceWidth = 4;
    own.m_entries[1]->sourceHeight = 3;
    EXPECT_EQ(bounds(own, 1), (std::vector<int32_t>{2, 1, 6, 4}));
    // Unlike the draws, this lookup does not wrap a frame number. Outside the range it returns an
    // empty box.
    for (int32_t outside : {-1, 2, 1000})
        EXPECT_EQ(bounds(own, outside), (std::vector<int32_t>{0, 0, 0, 0})) << outside;
}

TEST_F(SpriteDrawTest, TexturesEntriesAndCopies)
{
    CSprite* four = S(FOUR);
    // The texture value of a loaded sprite is the address of its page item inside the file in
    // memory. Frame numbers wrap here too: -1 gives the last frame and 4 the first.
    EXPECT_EQ(four->GetTexture(-1), intptr_t(m_file.data() + items[FRAME3 - 1]));
    EXPECT_EQ(four->GetTexture(4), intptr_t(m_file.data() + items[FRAME0 - 1]));
    EXPECT_EQ(S(VECTOR)->GetTexture(0), -1);

    // A run-time sprite: frames read back from the page, then a page and an owned entry per bitmap.
    CSprite* made = Sprite_Data(Sprite_Create());
    SpriteDraw_CopyFrom(made, four);
    EXPECT_EQ(made->m_frameCount, 4);
    EXPECT_NE(made->m_entries, four->m_entries); // its own array of the same game-file entries
    EXPECT_EQ(made->m_entries[2], four->m_entries[2]);
    // The entries belong to the loaded file, so the copy must not be marked as their owner even
    // though it has its own array of pointers.
    EXPECT_FALSE(made->m_ownsEntries);
    // Gives the source bitmaps, which the copy into plain below is expected to duplicate.
    ASSERT_TRUE(SpriteDraw_ReadBackFrames(four));
    // The copy keeps its own name, index, speed and rotated-box flag.
    int32_t copyIndex = Sprite_Create();
    CSprite* copy = Sprite_Data(copyIndex);
    // Set to values that would visibly change if the copy took them over from the source.
    copy->m_rotatedBox = true;
    copy->m_playbackSpeed = 3;
    SpriteDraw_ReadBackFrames(S(NINE));
    S(NINE)->m_rotatedBox = false;
    SpriteDraw_CopyFrom(copy, S(NINE));
    EXPECT_EQ(copy->m_index, copyIndex);
    EXPECT_STREQ(copy->m_name, Sprite_GetName(copyIndex));
    EXPECT_TRUE(copy->m_rotatedBox);
    EXPECT_EQ(copy->m_playbackSpeed, 3.0f);
    EXPECT_EQ(copy->m_frameCount, 1);
    // The nine-slice sprite has its origin in the top left corner: the square root of 32² + 32² is
    // about 45.3, rounded up to 46.
    EXPECT_EQ(copy->m_cullRadius, 46);
    LocalSprite plain;
    SpriteDraw_CopyFrom(&plain, four);
    ASSERT_EQ(plain.m_bitmapCount, 4);
    EXPECT_NE(plain.m_bitmaps[3], four->m_bitmaps[3]);
    EXPECT_EQ(plain.m_bitmaps[3]->m_pixels[0], four->m_bitmaps[3]->m_pixels[0]);
    EXPECT_EQ(plain.m_textureCount, 0); // entries in the game file: no pages of its own

    LocalSprite own;
    own.m_frameCount = 2;
    own.m_bitmaps = static_cast<CBitmap32**>(MemoryManager::Alloc(2 * sizeof(CBitmap32*), __FILE__, __LINE__, true));
    own.m_bitmapCount = 2;
    for (int i = 0; i < 2; i++) {
        own.m_bitmaps[i] = new CBitmap32();
        // The widths are 8 and 9, so an entry matched to the wrong bitmap is noticed.
        own.m_bitmaps[i]->InitFilled(8 + i, 4, 0xFFFFFF);
    }
    SpriteDraw_CreateTextures(&own);
    SpriteDraw_CreateTextureEntries(&own);
    ASSERT_EQ(own.m_textureCount, 2);
    ASSERT_TRUE(own.m_ownsEntries);
    EXPECT_EQ(own.m_ownedEntryCount, 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_TRUE(Texture_Exists(own.m_textures[i]));
        const TexturePageEntry* e = own.m_entries[i];
        EXPECT_EQ(e->texturePage, own.m_textures[i]);
        EXPECT_EQ(e->sourceWidth, 8 + i);
        EXPECT_EQ(e->targetWidth, 8 + i);
        EXPECT_EQ(e->fullHeight, 4);
        EXPECT_EQ(e->sourceX, 0);
    }
    SpriteDraw_DrawSimple(&own, 1, 300, 300);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(308, 303), WHITE);
    // Frame 1 is 9 pixels wide and covers x 300 to 308, which makes 309 the first pixel outside.
    EXPECT_EQ(GLFixture_Pixel(309, 303), BLACK);

    // A copy of a bitmap sprite with a nine-slice gets its own pages, entries and a new nine-slice.
    LocalSprite deep;
    SpriteDraw_CopyFrom(&deep, &own);
    EXPECT_EQ(deep.m_bitmapCount, 2);
    EXPECT_NE(deep.m_bitmaps[0], own.m_bitmaps[0]);
    EXPECT_TRUE(deep.m_ownsEntries);
    EXPECT_NE(deep.m_textures[0], own.m_textures[0]);
    // This sprite already holds an earlier copy, so the call also covers copying over existing
    // contents.
    SpriteDraw_CopyFrom(copy, S(NINE));
    ASSERT_NE(copy->m_nineSlice, nullptr);
    EXPECT_NE(copy->m_nineSlice, S(NINE)->m_nineSlice);
    EXPECT_EQ(copy->m_nineSlice->left, 8);
    EXPECT_TRUE(copy->m_nineSlice->enabled);

    // From a vector or skeleton sprite nothing changes.
    SpriteDraw_CopyFrom(&deep, S(VECTOR));
    SpriteDraw_CopyFrom(&deep, S(SKELETON));
    // The target keeps its two bitmaps and frames, so a refused source is turned away before the
    // old contents are cleared.
    EXPECT_EQ(deep.m_bitmapCount, 2);
    EXPECT_EQ(deep.m_frameCount, 2);
}

TEST_F(SpriteDrawTest, DrawsAreProfiledInTheirSections)
{
    Profiler_Init(nullptr, 0);
    Profiler_SetEnabled(true);
    Profiler_BeginFrame();
    ASSERT_TRUE(g_ProfilerActive);
    SpriteDraw_Draw(S(FOUR), 0xFFFFFF, 0, 20, 20, 1, 1, 0, 1);
    SpriteDraw_Draw(S(FOUR), 0xFFFFFF, 0, -500, 20, 1, 1, 0, 1); // culled: the section is closed all the same
    SpriteDraw_DrawSimple(S(FOUR), 0, 40, 20);
    uint64_t draws = 0, simple = 0;
    // Node 0 is the root of the frame. Its children form a list linked by index, and a negative
    // index ends it.
    for (int32_t n = g_Profiler.nodes[0].firstChild; n >= 0; n = g_Profiler.nodes[n].nextSibling) {
        if (g_Profiler.nodes[n].key == Profiler_Key(PROFILER_KIND_SECTION, PROFILER_SECTION_SPRITE_DRAW))
            draws += g_Profiler.nodes[n].callCount;
        if (g_Profiler.nodes[n].key == Profiler_Key(PROFILER_KIND_SECTION, PROFILER_SECTION_SPRITE_DRAW_SIMPLE))
            simple += g_Profiler.nodes[n].callCount;
    }
    // The culled draw is counted as well, so its section was entered before the culling test.
    EXPECT_EQ(draws, 2u);
    EXPECT_EQ(simple, 1u);
    // Being back at the root shows that each section was closed, including the one left early by
    // culling.
    EXPECT_EQ(g_Profiler.currentNode, 0);
    Profiler_EndFrame();
    Profiler_SetEnabled(false);
    Profiler_Free();
}

TEST_F(SpriteDrawTest, InstanceDrawsTakeTheIntegerPartOfTheImageIndex)
{
    auto* instance = new CInstance(100, 100, 100322, -1, false); // the collector owns it
    instance->i_imageblend = 0xFFFFFF;
    instance->i_imagealpha = 1;
    struct Case {
        float index;
        // Here the fraction is cut towards zero, unlike SpriteDraw_Draw, which rounds down. So
        // -0.5 is frame 0 and red, and -1.5 is -1, which wraps to 3 and white.
        uint32_t colour;
    } cases[] = {{-0.5f, RED}, {-1.5f, WHITE}, {2.75f, BLUE}, {5.5f, GREEN}, {NAN, RED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        instance->i_imageindex = c.index;
        instance->i_x = 20;
        SpriteDraw_DrawInstance(S(FOUR), instance);
        instance->i_x = 60;
        SpriteDraw_DrawInstanceSimple(S(FOUR), instance);
        Graphics_Flush();
        EXPECT_EQ(GLFixture_Pixel(28, 108), c.colour);
        EXPECT_EQ(GLFixture_Pixel(68, 108), c.colour);
    }
}

TEST_F(SpriteDrawTest, InstanceDrawsUseTheImageFieldsAndCullFirst)
{
    auto* instance = new CInstance(-30, 100, 100321, -1, false); // the collector owns it
    instance->i_imageindex = 5.5f; // frame 1 of four
    instance->i_imageblend = 0xFFFFFF;
    instance->i_imagealpha = 1;
    SpriteDraw_DrawInstance(S(BLOCK), instance);
    SpriteDraw_DrawInstanceSimple(S(BLOCK), instance);
    EXPECT_EQ(g_Batch.count, 0); // culled at scale 1
    // Doubles the culling radius from 23 to 46, which brings the block at x -30 back into view.
    instance->i_imagescalex = instance->i_imagescaley = 2;
    SpriteDraw_DrawInstance(S(BLOCK), instance);
    EXPECT_EQ(g_Batch.count, 6);
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(0, 100), WHITE);

    instance->i_x = 200;
    instance->i_y = 200;
    SpriteDraw_DrawInstanceSimple(S(FOUR), instance); // untransformed, frame 1
    instance->i_x = 300;
    instance->i_y = 300;
    instance->i_imageblend = 0x0000FF;
    SpriteDraw_DrawInstance(S(BLOCK), instance); // tinted red, twice the size about the origin
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(208, 208), GREEN);
    // The simple draw disregards the instance's scale of 2. It covers 200 to 216, whereas a scaled
    // frame would have reached 232 and coloured this pixel.
    EXPECT_EQ(GLFixture_Pixel(220, 220), BLACK);
    // Scaled about its centre at 300, the block spans 268 to 332. The two red pixels lie just
    // inside opposite corners, and x 333 lies just outside.
    EXPECT_EQ(GLFixture_Pixel(269, 269), RED);
    EXPECT_EQ(GLFixture_Pixel(331, 331), RED);
    EXPECT_EQ(GLFixture_Pixel(333, 300), BLACK);
}
