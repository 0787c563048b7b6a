// Duplicating sprites of the game file: the frames read back from the texture page (on the X server)
// into frames and entries the copy owns, sized as the page entries drew them.
#include <gtest/gtest.h>

#include <vector>

#include "draw/draw_setup.h"
#include "draw/sprite_runtime.h"
#include "gamedata/gamedata_sprites.h"
#include "gamedata/gamedata_textures.h"
#include "gpu/image.h"
#include "gpu/batch.h"
#include "support/game_load_fixture.h"
#include "sprite/sprite_table.h"
#include "support/gl_fixture.h"
#include "support/texel_colours.h"

namespace {

constexpr int32_t SMALL_PAGE_W = 32, SMALL_PAGE_H = 16;

// Red on the left half of the page, green on the right; one clear pixel at (5, 3) in the red half.
std::vector<uint32_t> SmallPageTexels()
{
    std::vector<uint32_t> t(size_t(SMALL_PAGE_W * SMALL_PAGE_H));
    for (int y = 0; y < SMALL_PAGE_H; y++)
        for (int x = 0; x < SMALL_PAGE_W; x++)
            t[size_t(y * SMALL_PAGE_W + x)] = x < 16 ? RED : GREEN;
    t[size_t(3 * SMALL_PAGE_W + 5)] = 0;
    return t;
}

class SpriteDuplicate : public GameLoadTest {
protected:
    void SetUp() override
    {
        GameLoadTest::SetUp();
        ASSERT_TRUE(GLFixture_Open(64, 64)) << "needs an X server with GLX";
        GDWriter w = Begin();
        std::vector<GDPageItem> items{
            GDPageItem{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0},
            GDPageItem{16, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0},
            // Drawn at half the page's size: the target is narrower than the page rectangle.
            GDPageItem{0, 0, 16, 16, 0, 0, 8, 8, 8, 8, 0},
            // An empty page rectangle.
            GDPageItem{0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 0},
        };
        std::vector<size_t> at = GD_WritePageItems(w, items);
        std::vector<GDSprite> sprites(3);
        sprites[0].name = "pair";
        sprites[0].frames = {uint32_t(at[0]), uint32_t(at[1])};
        sprites[1].name = "wide_page";
        sprites[1].width = sprites[1].height = 8;
        sprites[1].frames = {uint32_t(at[2])};
        sprites[2].name = "empty_page";
        sprites[2].width = sprites[2].height = 4;
        sprites[2].frames = {uint32_t(at[3])};
        GD_WriteSprites(w, sprites, true);
        GD_WriteTextures(w, {{0, 0, GD_PngImage(SMALL_PAGE_W, SMALL_PAGE_H, SmallPageTexels())}}, true);
        Finish(w);
        ASSERT_TRUE(Load()) << m_output;
    }
    void TearDown() override
    {
        Sprite_Free();
        GameLoadTest::TearDown();
    }
};

TEST_F(SpriteDuplicate, GameFileFramesAreReadBackIntoOwnedFrames)
{
    int32_t first = Sprite_Duplicate(0);
    int32_t second = Sprite_Duplicate(0);
    ASSERT_GE(first, 3);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(Sprite_Find(Sprite_GetName(first)), first);
    const CSprite* copy = Sprite_Data(first);
    ASSERT_EQ(copy->m_bitmapCount, 2);
    EXPECT_TRUE(copy->m_ownsEntries);
    EXPECT_EQ(copy->m_bitmaps[0]->m_pixels[0], RED);
    EXPECT_EQ(copy->m_bitmaps[1]->m_pixels[15 * 16 + 15], GREEN);
    EXPECT_EQ(copy->m_entries[1]->targetWidth, 16);
    EXPECT_NE(copy->m_entries[1], Sprite_Data(0)->m_entries[1]) << "entries of its own";
    EXPECT_FALSE(Sprite_Data(0)->m_ownsEntries) << "the source keeps the game file's entries";

    // The copy's frames can be edited; the game file's cannot.
    CBitmap32 extra;
    std::vector<uint32_t> blue(16 * 16, 0xFFFF0000u);
    extra.InitFromPixels32(reinterpret_cast<const uint8_t*>(blue.data()), 16, 16, false, false);
    EXPECT_TRUE(SpriteDraw_AddFrameFromBitmap(Sprite_Data(first), &extra, false, false, true));
    EXPECT_EQ(Sprite_Data(first)->m_frameCount, 3);
    EXPECT_FALSE(SpriteDraw_AddFrameFromBitmap(Sprite_Data(0), &extra, false, false, true));
}

TEST_F(SpriteDuplicate, APreciseCopyCollidesByTheAlphaOfItsReadBackFrames)
{
    // The game file's masks are not copied: the copy builds its own from the frames it read back, so it
    // still collides per pixel rather than by its whole box.
    CSprite* source = Sprite_Data(0);
    ASSERT_TRUE(source->m_precise);
    int32_t index = Sprite_Duplicate(0);
    ASSERT_GE(index, 0);
    CSprite* copy = Sprite_Data(index);
    ASSERT_TRUE(copy->m_masksBuilt);
    const SpriteBox box{0, 0, 15, 15};
    struct Case {
        int32_t frame, x, y;
        bool solid;
    } cases[] = {{0, 5, 3, false}, {0, 6, 3, true}, {0, 0, 0, true}, {1, 5, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " " << c.x << "," << c.y);
        EXPECT_EQ(copy->CollidePoint(c.frame, box, 0, 0, c.x, 1, 1, 0, c.y), c.solid);
    }
}

TEST_F(SpriteDuplicate, TheSizeFactorIsAtLeastOne)
{
    for (int32_t source : {1, 2}) {
        SCOPED_TRACE(source);
        int32_t index = Sprite_Duplicate(source);
        ASSERT_GE(index, 0);
        const CSprite* copy = Sprite_Data(index);
        ASSERT_EQ(copy->m_bitmapCount, 1);
        ASSERT_TRUE(copy->m_ownsEntries);
        const TexturePageEntry* e = copy->m_entries[0];
        EXPECT_GE(e->targetWidth, 1);
        EXPECT_EQ(e->targetWidth, copy->m_bitmaps[0]->m_width);
        EXPECT_EQ(e->fullWidth, e->targetWidth);
    }
}

}  // namespace
