// Bounding boxes: single-precision sums rounded ties to even, scale, angle, mask sprite, no sprite,
// and positions no integer can hold.
#include "collision_world.h"

#include <cmath>
#include <limits>

// Checks how an instance's integer box follows from its position, scale, angle and sprite, and
// which flags the computation leaves. SetUp supplies one object and a sprite covering 16 by 16
// pixels; each test adds instances, sets their inputs and calls Compute_BoundingBox before reading
// i_bbox. Passing true also lets the call update the room's tree.
class BoundingBox : public CollisionWorld {
protected:
    void SetUp() override
    {
        CollisionWorld::SetUp();
        m_object = Object_Add("thing");
        m_sprite = BoxSprite(SpriteBox{0, 0, 15, 15}, 8, 8);
    }
    int32_t m_object = -1;
    int32_t m_sprite = -1;
};

TEST_F(BoundingBox, TransformsTheSpriteBox)
{
    struct Case {
        const char* what;
        float x, y, xscale, yscale, angle;
        int32_t xOrigin, yOrigin;
        InstanceBox box;
    };
    // The far edge is taken one past the last pixel, rounded, then reduced by one: at 100 with
    // origin 8 the ends 92 and 108 give 92 to 107. At 45 degrees the half diagonal is about 11.31,
    // so 88.69 and 111.31 round to 89 and 111, giving 89 to 110.
    const Case cases[] = {
        {"angle 0", 100, 100, 1, 1, 0, 8, 8, {92, 92, 107, 107}},
        {"92.5 rounds to even", 100.5f, 100, 1, 1, 0, 8, 8, {92, 92, 107, 107}},
        {"mirrored ends swap before the last pixel goes", 100, 100, -1, 1, 0, 8, 8, {92, 92, 107, 107}},
        {"90 degrees", 100, 100, 1, 1, 90, 8, 8, {92, 92, 107, 107}},
        {"180 degrees", 100, 100, 1, 1, 180, 8, 8, {92, 92, 107, 107}},
        {"45 degrees", 100, 100, 1, 1, 45, 8, 8, {89, 89, 110, 110}},
        {"scaled", 100, 100, 2, 0.5f, 0, 8, 8, {84, 96, 115, 103}},
        {"origin 0 at 101.5", 101.5f, 100, 1, 1, 0, 0, 0, {102, 100, 117, 115}},
        {"origin 0 at 102.5", 102.5f, 100, 1, 1, 0, 0, 0, {102, 100, 117, 115}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSprite* sprite = Sprite_Data(m_sprite);
        // The origin belongs to the sprite every row shares, so it must be set before this row's
        // box is computed.
        sprite->m_xOrigin = c.xOrigin;
        sprite->m_yOrigin = c.yOrigin;
        CInstance* instance = Add(m_object, c.x, c.y);
        instance->SetSpriteIndex(m_sprite);
        instance->SetImageScaleX(c.xscale);
        instance->SetImageScaleY(c.yscale);
        instance->SetImageAngle(c.angle);
        instance->Compute_BoundingBox(false);
        EXPECT_EQ(instance->i_bbox, c.box);
        EXPECT_EQ(instance->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY, 0u);
    }
}

TEST_F(BoundingBox, MaskSpriteGivesTheBoxAndThePreciseFlag)
{
    int32_t mask = BoxSprite(SpriteBox{2, 3, 5, 7}, 0, 0);
    Sprite_Data(mask)->m_precise = 1;
    CInstance* instance = Add(m_object, 10, 20);
    instance->SetSpriteIndex(m_sprite);
    instance->SetMaskIndex(mask);
    instance->Compute_BoundingBox(false);
    // The mask's origin of 0, 0 counts, not the sprite's 8, 8: left is 10 + 2 and right is 10 + 6
    // - 1.
    EXPECT_EQ(instance->i_bbox, (InstanceBox{12, 23, 15, 27}));
    EXPECT_NE(instance->m_instanceFlags & INSTANCE_FLAG_PRECISE, 0u);

    // Back to the sprite, which is not precise: the flag follows it.
    instance->SetMaskIndex(-1);
    instance->Compute_BoundingBox(false);
    EXPECT_EQ(instance->i_bbox, (InstanceBox{2, 12, 17, 27}));
    EXPECT_EQ(instance->m_instanceFlags & INSTANCE_FLAG_PRECISE, 0u);
}

TEST_F(BoundingBox, WithoutSpriteIsTheTruncatedPositionAndLeavesTheTree)
{
    Object_Data(m_object)->m_flags |= OBJECT_COLLISION_EVENTS;
    CInstance* instance = Add(m_object, -3.7f, 8.9f);
    // Set by hand, so that the check below shows the call clearing both flags.
    instance->m_instanceFlags |= INSTANCE_FLAG_PRECISE | INSTANCE_FLAG_BBOX_DIRTY;
    instance->Compute_BoundingBox(true);
    // Truncation goes toward zero, so -3.7 gives -3 and not -4.
    EXPECT_EQ(instance->i_bbox, (InstanceBox{-3, 8, -3, 8}));
    EXPECT_EQ(instance->m_instanceFlags & (INSTANCE_FLAG_PRECISE | INSTANCE_FLAG_BBOX_DIRTY | INSTANCE_FLAG_IN_TREE), 0u);
    EXPECT_EQ(RTree_Get()->m_root->count, 0);

    // With a sprite the same call enters the tree.
    instance->SetSpriteIndex(m_sprite);
    instance->Compute_BoundingBox(true);
    EXPECT_NE(instance->m_instanceFlags & INSTANCE_FLAG_IN_TREE, 0u);
    EXPECT_EQ(RTree_Get()->m_root->count, 1);
}

TEST_F(BoundingBox, PositionsBeyondIntegersSaturate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float x, y, angle;
        InstanceBox box;
    };
    // The last pixel is subtracted after saturation, so the far right box ends at INT32_MAX - 1,
    // left of its own left edge. At the low end the subtraction stays at INT32_MIN instead of
    // wrapping.
    const Case cases[] = {
        {"NaN position", nan, nan, 0, {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}},
        {"NaN angle", 0, 0, nan, {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}},
        {"far right and down", 3e9f, 3e9f, 0, {INT32_MAX, INT32_MAX, INT32_MAX - 1, INT32_MAX - 1}},
        {"far left and up", -3e9f, -3e9f, 0, {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* instance = Add(m_object, c.x, c.y);
        instance->SetSpriteIndex(m_sprite);
        instance->SetImageAngle(c.angle);
        instance->Compute_BoundingBox(false);
        EXPECT_EQ(instance->i_bbox, c.box);
    }
    // Without a sprite no pixel is subtracted, so both ends stay equal even at the limits.
    CInstance* spriteless = Add(m_object, nan, 1e20f);
    spriteless->Compute_BoundingBox(false);
    EXPECT_EQ(spriteless->i_bbox, (InstanceBox{INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX}));
}
