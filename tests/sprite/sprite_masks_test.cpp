// Masks of run-time sprites: from the frames' alpha, by shape and bounding-box mode, united with frame
// 0's, trimming owned entries, and from run-length data.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/memory_manager.h"
#include "draw/draw_setup.h"
#include "draw/sprite_masks.h"
#include "gpu/batch.h"
#include "gpu/image.h"
#include "sprite/sprite_table.h"

namespace {

// A bitmap sprite of width × height with one bitmap per alpha pattern (alpha of pixel i = alphas[f][i]).
class SpriteMasks : public ::testing::Test {
protected:
    void TearDown() override { Sprite_Free(); }

    // Creates one bitmap per pattern and sets the frame count to match. Masks are not built here,
    // so each test chooses when and how that happens.
    CSprite* Make(int32_t width, int32_t height, const std::vector<std::vector<uint8_t>>& alphas)
    {
        CSprite* s = Sprite_Data(Sprite_Create());
        s->m_width = width;
        s->m_height = height;
        s->m_frameCount = int32_t(alphas.size());
        s->m_bitmaps = static_cast<CBitmap32**>(
            MemoryManager::Alloc(sizeof(CBitmap32*) * alphas.size(), __FILE__, __LINE__, true));
        for (size_t f = 0; f < alphas.size(); f++) {
            // Pixels start with alpha 0, so a pattern shorter than width × height leaves the rest
            // transparent.
            std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0x00FFFFFF);
            // Alpha goes into the top byte above a fixed colour: alpha 200 gives 0xC8102030. The
            // colour is not zero, so a mask made from the whole pixel value would differ from one
            // made from alpha.
            for (size_t i = 0; i < pixels.size() && i < alphas[f].size(); i++)
                pixels[i] = uint32_t(alphas[f][i]) << 24 | 0x102030;
            s->m_bitmaps[f] = new CBitmap32();
            s->m_bitmaps[f]->InitFromPixels32(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, false,
                false);
            // Raised after each bitmap is stored, so the count covers only pointers that have been
            // filled in.
            s->m_bitmapCount = int32_t(f + 1);
        }
        return s;
    }
    // Copies mask i, one byte a pixel with pixel (x, y) at y * width + x. The copy stays usable
    // when a later call rebuilds the masks; i must be below m_maskCount.
    static std::vector<uint8_t> Mask(const CSprite* s, int32_t i)
    {
        return std::vector<uint8_t>(s->m_masks[i].bytes, s->m_masks[i].bytes + s->m_masks[i].size);
    }
    // Owned entries covering each frame's bitmap, as CreateTextureEntries makes them.
    static void OwnEntries(CSprite* s)
    {
        s->m_entries = static_cast<TexturePageEntry**>(
            MemoryManager::Alloc(sizeof(TexturePageEntry*) * size_t(s->m_frameCount), __FILE__, __LINE__, true));
        for (int32_t i = 0; i < s->m_frameCount; i++) {
            auto* e = static_cast<TexturePageEntry*>(MemoryManager::Alloc(sizeof(TexturePageEntry), __FILE__, __LINE__, true));
            // The source position is away from zero, so a trim that moves it can be told from one
            // that overwrites it.
            e->sourceX = 100;
            e->sourceY = 200;
            e->sourceWidth = e->targetWidth = e->fullWidth = int16_t(s->m_width);
            e->sourceHeight = e->targetHeight = e->fullHeight = int16_t(s->m_height);
            e->texturePage = -1;
            s->m_entries[i] = e;
        }
        // This flag sets these entries apart from game-file ones: with it, automatic mode may trim
        // them.
        s->m_ownsEntries = true;
        s->m_ownedEntryCount = s->m_frameCount;
    }
};

TEST_F(SpriteMasks, BuiltFromAlphaOnlyForPreciseTransparentSpritesWithTheirOwnFrames)
{
    // Alpha 1 already counts as solid, and each frame gets its own mask: pixel 0 is clear in frame
    // 0 and solid in frame 1, as the two point tests below confirm.
    CSprite* s = Make(3, 1, {{0, 1, 255}, {7, 0, 0}});
    SpriteDraw_BuildMasks(s);
    ASSERT_TRUE(s->m_masksBuilt);
    ASSERT_EQ(s->m_maskCount, 2);
    EXPECT_EQ(Mask(s, 0), (std::vector<uint8_t>{0, 1, 1}));
    EXPECT_EQ(Mask(s, 1), (std::vector<uint8_t>{1, 0, 0}));
    EXPECT_FALSE(s->CollidePoint(0, SpriteBox{0, 0, 2, 0}, 0, 0, 0, 1, 1, 0, 0));
    EXPECT_TRUE(s->CollidePoint(1, SpriteBox{0, 0, 2, 0}, 0, 0, 0, 1, 1, 0, 0));

    // Each case breaks one condition and keeps the others, so a mask built in any of them points
    // at the condition that was missed.
    struct Case {
        const char* what;
        bool precise, transparent;
        int32_t kind;
        bool gameFileEntries;
    } cases[] = {
        {"not precise", false, true, SPRITE_KIND_BITMAP, false},
        {"not transparent", true, false, SPRITE_KIND_BITMAP, false},
        {"skeleton kind", true, true, SPRITE_KIND_SKELETON, false},
        {"entries of the game file", true, true, SPRITE_KIND_BITMAP, true},
    };
    TexturePageEntry shared{};
    // Both frames point at one entry on the stack. Only the pointer array is allocated for the
    // sprite, and m_ownsEntries is not set for it.
    TexturePageEntry* sharedList[2] = {&shared, &shared};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSprite* t = Make(3, 1, {{255, 255, 255}, {255, 0, 0}});
        t->m_precise = c.precise;
        t->m_transparent = c.transparent;
        t->m_kind = c.kind;
        if (c.gameFileEntries)
            t->m_entries = static_cast<TexturePageEntry**>(MemoryManager::Alloc(sizeof sharedList, __FILE__, __LINE__, false));
        if (c.gameFileEntries)
            std::copy(sharedList, sharedList + 2, t->m_entries);
        SpriteDraw_BuildMasks(t);
        EXPECT_FALSE(t->m_masksBuilt);
        EXPECT_EQ(t->m_maskCount, 0);
        // Set back before tear-down, because the sprite holds bitmaps and no skeleton.
        t->m_kind = SPRITE_KIND_BITMAP;
    }
}

TEST_F(SpriteMasks, BoxModesClampTheManualBoxAndToleranceDecidesThePixels)
{
    std::vector<uint8_t> alpha(32 * 32, 0);
    // Two pixels stand out: (7, 5) with alpha 1 and (3, 20) with alpha 200.
    alpha[5 * 32 + 7] = 1;
    alpha[20 * 32 + 3] = 200;
    CSprite* s = Make(32, 32, {alpha});
    // The manual box is clamped to the 32 × 32 sprite, so -5 becomes 0 and 1000 becomes 31.
    SpriteDraw_SetCollisionMask(s, true, SPRITE_BBOX_MANUAL, SpriteBox{-5, -5, 1000, 1000}, 0, 0);
    EXPECT_EQ(s->m_bbox.left, 0);
    EXPECT_EQ(s->m_bbox.top, 0);
    EXPECT_EQ(s->m_bbox.right, 31);
    EXPECT_EQ(s->m_bbox.bottom, 31);
    // Tolerance 0 marks every pixel with alpha at least 1.
    std::vector<uint8_t> mask = Mask(s, 0);
    EXPECT_EQ(mask[5 * 32 + 7], 1);
    EXPECT_EQ(mask[20 * 32 + 3], 1);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 2);

    // The tolerance sits in the top byte, like the alpha of a pixel, so this one is 255. A pixel
    // must exceed it to be solid; the full box does not depend on that.
    SpriteDraw_SetCollisionMask(s, true, SPRITE_BBOX_FULL, SpriteBox{}, 0, 0xFF000000u);
    EXPECT_EQ(s->m_bbox.right, 31);
    mask = Mask(s, 0);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 0) << "no alpha exceeds 255";

    // Automatic: the box of the pixels above the tolerance.
    SpriteDraw_SetCollisionMask(s, true, SPRITE_BBOX_AUTOMATIC, SpriteBox{}, 0, 0);
    // The box spans both pixels: left and bottom come from (3, 20), right and top from (7, 5).
    EXPECT_EQ(s->m_bbox.left, 3);
    EXPECT_EQ(s->m_bbox.top, 5);
    EXPECT_EQ(s->m_bbox.right, 7);
    EXPECT_EQ(s->m_bbox.bottom, 20);
    // Tolerance 100 drops the pixel with alpha 1, and the box shrinks to the single pixel (3, 20).
    SpriteDraw_SetCollisionMask(s, true, SPRITE_BBOX_AUTOMATIC, SpriteBox{}, 0, 100u << 24);
    EXPECT_EQ(s->m_bbox.left, 3);
    EXPECT_EQ(s->m_bbox.right, 3);
    EXPECT_EQ(s->m_bbox.top, 20);
    // With no pixel above the tolerance the box falls back to 0, 0, 0, 0 and not to an inverted
    // one.
    SpriteDraw_SetCollisionMask(s, true, SPRITE_BBOX_AUTOMATIC, SpriteBox{}, 0, 0xFF000000u);
    EXPECT_EQ(s->m_bbox.left, 0);
    EXPECT_EQ(s->m_bbox.right, 0);
    EXPECT_EQ(s->m_bbox.bottom, 0);
}

TEST_F(SpriteMasks, ShapesOverTheBox)
{
    // Every pixel is transparent, so whatever is solid below comes from the shape and the box, not
    // from alpha.
    CSprite* s = Make(10, 10, {std::vector<uint8_t>(100, 0)});
    SpriteDraw_SetCollisionMask(s, true, SPRITE_BBOX_MANUAL, SpriteBox{0, 0, 9, 9}, 2, 0);
    std::vector<uint8_t> ellipse = Mask(s, 0);
    EXPECT_EQ(ellipse[4 * 10 + 0], 1) << "(0, 4) lies inside the ellipse of radii 4.5";
    EXPECT_EQ(ellipse[0], 0) << "(0, 0) does not";
    EXPECT_EQ(ellipse[4 * 10 + 4], 1);
    EXPECT_EQ(ellipse[9 * 10 + 9], 0);

    // Box edges are inclusive: columns 2 to 4 and rows 3 to 5 give 3 × 3 = 9 pixels.
    SpriteDraw_SetCollisionMask(s, true, SPRITE_BBOX_MANUAL, SpriteBox{2, 3, 4, 5}, 1, 0);
    std::vector<uint8_t> rectangle = Mask(s, 0);
    EXPECT_EQ(std::count(rectangle.begin(), rectangle.end(), 1), 9);
    EXPECT_EQ(rectangle[3 * 10 + 2], 1);
    EXPECT_EQ(rectangle[5 * 10 + 4], 1);
    EXPECT_EQ(rectangle[2 * 10 + 2], 0);

    // The diamond has its centre at (4, 4) and reaches 4 pixels each way. (0, 4) gives 4/4 + 0 = 1
    // and lies on the edge, which counts as inside; (1, 1) gives 3/4 + 3/4 = 1.5 and lies outside.
    SpriteDraw_SetCollisionMask(s, true, SPRITE_BBOX_MANUAL, SpriteBox{0, 0, 8, 8}, 3, 0);
    std::vector<uint8_t> diamond = Mask(s, 0);
    EXPECT_EQ(diamond[4 * 10 + 0], 1);
    EXPECT_EQ(diamond[4 * 10 + 4], 1);
    EXPECT_EQ(diamond[1 * 10 + 1], 0);
    EXPECT_EQ(diamond[0 * 10 + 4], 1);
}

TEST_F(SpriteMasks, LaterFramesUniteWithFrameZeroUnlessSeparate)
{
    CSprite* s = Make(2, 1, {{255, 0}, {0, 255}, {0, 0}});
    // Each later frame is united with frame 0 alone, not with all frames before it: frame 2 is
    // empty and gets {1, 0}, without the pixel that frame 1 adds.
    SpriteDraw_SetCollisionMask(s, false, SPRITE_BBOX_FULL, SpriteBox{}, 0, 0);
    EXPECT_EQ(Mask(s, 0), (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(Mask(s, 1), (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(Mask(s, 2), (std::vector<uint8_t>{1, 0}));
    // The masks are made again from the bitmaps, so nothing of the earlier union remains.
    SpriteDraw_SetCollisionMask(s, true, SPRITE_BBOX_FULL, SpriteBox{}, 0, 0);
    EXPECT_EQ(Mask(s, 1), (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(Mask(s, 2), (std::vector<uint8_t>{0, 0}));
}

TEST_F(SpriteMasks, AutomaticModeTrimsOwnedEntriesAndGameFileSpritesOnlyDropTheirMasks)
{
    // Frame 0 has alpha at (2, 1), (1, 2) and (2, 2), whose box runs from (1, 1) to (2, 2). Frame
    // 1 is fully transparent.
    CSprite* s = Make(4, 4, {{0, 0, 0, 0, 0, 0, 9, 0, 0, 9, 9, 0, 0, 0, 0, 0}, std::vector<uint8_t>(16, 0)});
    OwnEntries(s);
    SpriteDraw_SetCollisionMask(s, true, SPRITE_BBOX_AUTOMATIC, SpriteBox{}, 0, 0);
    // The trim moves target and source by the same offset, 100 + 1 = 101 and 200 + 1 = 201, and
    // cuts both widths to 2, so the visible pixels keep their place.
    const TexturePageEntry* e = s->m_entries[0];
    EXPECT_EQ(e->targetX, 1);
    EXPECT_EQ(e->targetY, 1);
    EXPECT_EQ(e->targetWidth, 2);
    EXPECT_EQ(e->sourceWidth, 2);
    EXPECT_EQ(e->targetHeight, 2);
    EXPECT_EQ(e->sourceX, 101);
    EXPECT_EQ(e->sourceY, 201);
    // A frame with nothing visible keeps a target of 1 × 1 pixel, while its source stays as it
    // was.
    const TexturePageEntry* empty = s->m_entries[1];
    EXPECT_EQ(empty->targetX, 0);
    EXPECT_EQ(empty->targetWidth, 1);
    EXPECT_EQ(empty->targetHeight, 1);
    EXPECT_EQ(empty->sourceX, 100);
    EXPECT_EQ(empty->sourceWidth, 4);

    // A game-file sprite: the built masks go, the box and stored masks stay.
    std::vector<uint8_t> packed{0x80};
    CSprite* g = Sprite_Data(Sprite_Create());
    TexturePageEntry item{};
    g->m_width = g->m_height = 1;
    g->m_frameCount = 1;
    g->m_bbox = SpriteBox{0, 0, 0, 0};
    g->m_entries = static_cast<TexturePageEntry**>(MemoryManager::Alloc(sizeof(void*), __FILE__, __LINE__, false));
    g->m_entries[0] = &item;
    g->m_storedMasks = packed.data();
    g->m_storedMaskCount = 1;
    // Decoded first, so that there are built masks for the next call to drop.
    g->DecodeStoredMasks();
    ASSERT_TRUE(g->m_masksBuilt);
    SpriteDraw_SetCollisionMask(g, true, SPRITE_BBOX_MANUAL, SpriteBox{5, 5, 9, 9}, 1, 0);
    EXPECT_FALSE(g->m_masksBuilt);
    EXPECT_EQ(g->m_bbox.left, 0);
    // The point test decodes the stored masks again on demand, since m_masksBuilt is now false.
    EXPECT_TRUE(g->CollidePoint(0, SpriteBox{0, 0, 0, 0}, 0, 0, 0, 1, 1, 0, 0)) << "the stored mask came back";
    // The entry is a local that ends with this function, before TearDown() frees the sprite, so
    // the pointer must not stay in the array.
    g->m_entries[0] = nullptr;
}

TEST_F(SpriteMasks, RunsWritePixelsAndStopAtTheMasksEnd)
{
    CSprite* s = Sprite_Data(Sprite_Create());
    s->m_width = 4;
    s->m_height = 2;
    // In each byte the top bit is the pixel value and the low seven bits are the run length minus
    // one. 0x85 writes six solid pixels, 0x00 one clear and 0x80 one solid, which fills the 4 × 2
    // mask exactly.
    const uint8_t first[] = {0x85, 0x00, 0x80};
    // After two solid pixels from 0x81, 0xFF asks for 128 more but only six fit. The bytes after
    // it write nothing.
    const uint8_t overlong[] = {0x81, 0xFF, 0x7F, 0x83};
    // A null run list gives a blank mask even though its length is given as 5.
    const uint8_t* runs[] = {first, overlong, nullptr};
    const int32_t lengths[] = {3, 4, 5};
    s->MasksFromRuns(runs, lengths, 3);
    ASSERT_TRUE(s->m_masksBuilt);
    ASSERT_EQ(s->m_maskCount, 3);
    EXPECT_EQ(Mask(s, 0), (std::vector<uint8_t>{1, 1, 1, 1, 1, 1, 0, 1}));
    EXPECT_EQ(Mask(s, 1), (std::vector<uint8_t>(8, 1)));
    EXPECT_EQ(Mask(s, 2), (std::vector<uint8_t>(8, 0)));
    // For a sprite that is not precise the call drops the masks it had and builds none.
    s->m_precise = false;
    s->MasksFromRuns(runs, lengths, 3);
    EXPECT_FALSE(s->m_masksBuilt);
}

}  // namespace
