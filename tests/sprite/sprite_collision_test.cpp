// Per-pixel tests of sprites: stored masks decoded once and shared by frames, the mapping of room
// pixels into the frame, and the answers without masks or frames.
#include <gtest/gtest.h>

#include <vector>

#include "draw/draw_setup.h"
#include "sprite/sprite_table.h"

namespace {

class SpriteCollision : public ::testing::Test {
protected:
    void TearDown() override { Sprite_Free(); }

    // A width × height sprite with `frames` frames and the given packed masks (one bit a pixel, rows
    // of (width + 7) / 8 bytes).
    CSprite* Make(int32_t width, int32_t height, int32_t frames, const std::vector<uint8_t>& packed, int32_t masks)
    {
        m_packed = packed;
        CSprite* sprite = Sprite_Data(Sprite_Create());
        sprite->m_width = width;
        sprite->m_height = height;
        sprite->m_frameCount = frames;
        sprite->m_bbox = SpriteBox{0, 0, width - 1, height - 1};
        sprite->m_storedMasks = m_packed.data();
        sprite->m_storedMaskCount = masks;
        return sprite;
    }
    std::vector<uint8_t> m_packed;
};

const SpriteBox EVERYWHERE{-1000, -1000, 1000, 1000};

}  // namespace

TEST_F(SpriteCollision, OneStoredMaskServesEveryFrame)
{
    // 4 × 2: only pixel (1, 0) is solid.
    CSprite* sprite = Make(4, 2, 3, {0x40, 0x00}, 1);
    for (int32_t frame : {0, 1, 2, -1, 7}) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(sprite->CollidePoint(frame, EVERYWHERE, 0, 0, 1, 1, 1, 0, 0));
        EXPECT_FALSE(sprite->CollidePoint(frame, EVERYWHERE, 0, 0, 0, 1, 1, 0, 0));
    }
    EXPECT_TRUE(sprite->m_masksBuilt);
    EXPECT_EQ(sprite->m_maskCount, 1);
    EXPECT_EQ(sprite->m_masks[0].bytes[1], 1);
}

TEST_F(SpriteCollision, FramesWrapOverSeveralMasks)
{
    // 8 × 1, two masks: mask 0 has pixel 0, mask 1 pixel 7.
    CSprite* sprite = Make(8, 1, 4, {0x80, 0x01}, 2);
    EXPECT_TRUE(sprite->CollidePoint(2, EVERYWHERE, 0, 0, 0, 1, 1, 0, 0));
    EXPECT_FALSE(sprite->CollidePoint(3, EVERYWHERE, 0, 0, 0, 1, 1, 0, 0));
    EXPECT_TRUE(sprite->CollidePoint(3, EVERYWHERE, 0, 0, 7, 1, 1, 0, 0));
}

TEST_F(SpriteCollision, ThePositionMapsToTheOriginAndTurnsWithTheAngle)
{
    // 4 × 4, only (2, 1) solid, origin (2, 1).
    CSprite* sprite = Make(4, 4, 1, {0x00, 0x20, 0x00, 0x00}, 1);
    sprite->m_xOrigin = 2;
    sprite->m_yOrigin = 1;
    EXPECT_TRUE(sprite->CollidePoint(0, EVERYWHERE, 10, 10, 10, 1, 1, 0, 10));
    EXPECT_FALSE(sprite->CollidePoint(0, EVERYWHERE, 10, 10, 11, 1, 1, 0, 10));
    EXPECT_TRUE(sprite->CollideRectangle(0, EVERYWHERE, 10, 10, SpriteBox{10, 10, 10, 10}, 1, 1, 0));
    EXPECT_FALSE(sprite->CollideRectangle(0, EVERYWHERE, 10, 10, SpriteBox{11, 9, 13, 13}, 1, 1, 0));
    // Outside the instance box nothing is tested.
    EXPECT_FALSE(sprite->CollidePoint(0, SpriteBox{11, 0, 20, 20}, 10, 10, 10, 1, 1, 0, 10));

    // Origin (0, 0) and only (0, 0) solid: turned by 90 degrees the pixel lies above the position.
    CSprite* corner = Make(4, 4, 1, {0x80, 0x00, 0x00, 0x00}, 1);
    EXPECT_TRUE(corner->CollidePoint(0, EVERYWHERE, 10, 10, 10, 1, 1, 90, 9));
    EXPECT_FALSE(corner->CollidePoint(0, EVERYWHERE, 10, 10, 10, 1, 1, 90, 10));
    EXPECT_TRUE(corner->CollideLine(0, EVERYWHERE, 10, 10, 8, 1, 1, 90, 7, 12, 11));
    // Scaled by 2 the pixel covers two by two room pixels.
    EXPECT_TRUE(corner->CollidePoint(0, EVERYWHERE, 10, 10, 11, 2, 2, 0, 11));
    EXPECT_FALSE(corner->CollidePoint(0, EVERYWHERE, 10, 10, 12, 2, 2, 0, 11));
}

TEST_F(SpriteCollision, MissingMasksOrFramesAndFlatEllipses)
{
    CSprite* unmasked = Make(4, 4, 1, {}, 0);
    EXPECT_TRUE(unmasked->CollidePoint(0, EVERYWHERE, 0, 0, 500, 1, 1, 0, 500));
    CSprite* frameless = Make(4, 4, 0, {0xF0, 0xF0, 0xF0, 0xF0}, 1);
    EXPECT_FALSE(frameless->CollideRectangle(0, EVERYWHERE, 0, 0, SpriteBox{0, 0, 3, 3}, 1, 1, 0));

    CSprite* full = Make(4, 4, 1, {0xF0, 0xF0, 0xF0, 0xF0}, 1);
    EXPECT_TRUE(full->CollideEllipse(0, EVERYWHERE, 0, 0, SpriteBox{0, 0, 3, 3}, 1, 1, 0));
    // One pixel wide: the rectangle answers instead of a division by a zero radius.
    EXPECT_TRUE(full->CollideEllipse(0, EVERYWHERE, 0, 0, SpriteBox{3, 0, 4, 3}, 1, 1, 0));
    EXPECT_FALSE(full->CollideEllipse(0, EVERYWHERE, 0, 0, SpriteBox{4, 0, 5, 3}, 1, 1, 0));
    // Sprite against sprite: a frameless or zero-scaled side never collides.
    SpriteBox box{0, 0, 3, 3};
    EXPECT_TRUE(Sprite_CollideSprites(full, 0, box, 0, 0, full, 1, 1, 0, 1, 1, 0, 0, box, 0, 0));
    EXPECT_FALSE(Sprite_CollideSprites(full, 0, box, 0, 0, frameless, 1, 1, 0, 1, 1, 0, 0, box, 0, 0));
    EXPECT_FALSE(Sprite_CollideSprites(full, 0, box, 0, 0, full, 0, 1, 0, 1, 1, 0, 0, box, 0, 0));
}
