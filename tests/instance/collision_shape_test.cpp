// Shape tests of instances: the box edges, the ellipse and segment rules, rotated boxes, masks, NaN
// input, and instance against instance.
#include "collision_world.h"

#include <cmath>
#include <limits>

#include "instance/instance_collision.h"
#include "instance/oriented_box.h"

namespace {

const char* const HOLE_AT_ORIGIN[] = {
    "################", "################", "################", "################",
    "################", "################", "################", "################",
    "########.#######", "################", "################", "################",
    "################", "################", "################", "################",
};

}  // namespace

class CollisionShapes : public CollisionWorld {
protected:
    void SetUp() override
    {
        CollisionWorld::SetUp();
        m_object = Object_Add("thing");
        m_sprite = BoxSprite(SpriteBox{0, 0, 15, 15}, 8, 8);
    }
    // The base case: box 92..107 on both axes.
    CInstance* Base() { return Place(m_object, m_sprite, 100, 100); }
    void MaskWithHoleAtOrigin(int32_t sprite)
    {
        DrawMask(sprite, {HOLE_AT_ORIGIN[0], HOLE_AT_ORIGIN[1], HOLE_AT_ORIGIN[2], HOLE_AT_ORIGIN[3], HOLE_AT_ORIGIN[4],
                          HOLE_AT_ORIGIN[5], HOLE_AT_ORIGIN[6], HOLE_AT_ORIGIN[7], HOLE_AT_ORIGIN[8], HOLE_AT_ORIGIN[9],
                          HOLE_AT_ORIGIN[10], HOLE_AT_ORIGIN[11], HOLE_AT_ORIGIN[12], HOLE_AT_ORIGIN[13],
                          HOLE_AT_ORIGIN[14], HOLE_AT_ORIGIN[15]});
    }
    int32_t m_object = -1;
    int32_t m_sprite = -1;
};

TEST_F(CollisionShapes, BoxEdgesOfEveryShape)
{
    CInstance* i = Base();
    struct Case {
        const char* what;
        bool hit;
        bool (*test)(CInstance*);
    };
    const Case cases[] = {
        {"point at right + 0.999", true, [](CInstance* i) { return i->CollisionPoint(false, 107.999f, 100); }},
        {"point at right + 1", false, [](CInstance* i) { return i->CollisionPoint(false, 108, 100); }},
        {"point at left - 0.001", false, [](CInstance* i) { return i->CollisionPoint(false, 91.999f, 100); }},
        {"point at bottom + 0.5", true, [](CInstance* i) { return i->CollisionPoint(false, 100, 107.5f); }},
        {"rectangle starting at right + 1", false, [](CInstance* i) { return i->CollisionRectangle(false, 108, 0, 120, 200); }},
        {"rectangle reaching left", true, [](CInstance* i) { return i->CollisionRectangle(false, 0, 0, 92, 200); }},
        {"rectangle ending before left", false, [](CInstance* i) { return i->CollisionRectangle(false, 91.9f, 0, 0, 200); }},
        {"ellipse beyond the bottom", false, [](CInstance* i) { return i->CollisionEllipse(false, 90, 108, 110, 130); }},
        {"segment above the top", false, [](CInstance* i) { return i->CollisionLine(false, 0, 91.5f, 200, 0); }},
        // A corner of the box inside the ellipse decides when the centre is off both axes.
        {"ellipse holding the top left corner", true, [](CInstance* i) { return i->CollisionEllipse(false, 80, 80, 100, 100); }},
        {"ellipse missing every corner", false, [](CInstance* i) { return i->CollisionEllipse(false, 60, 60, 94, 94); }},
        // Rounds to zero width: the rectangle answers.
        {"ellipse of zero width", true, [](CInstance* i) { return i->CollisionEllipse(false, 100.2f, 60, 99.8f, 150); }},
        // One pixel wide: no half-width to divide by, so a box corner inside its rectangle is inside.
        {"ellipse one pixel wide", true, [](CInstance* i) { return i->CollisionEllipse(false, 106.6f, 60, 108.4f, 93); }},
        // The slope (dy + 1)/(dx + 1) clips the segment onto the box below the corner...
        {"segment clipped into the box", true, [](CInstance* i) { return i->CollisionLine(false, 81, 82, 93, 111); }},
        {"segment in reverse order", true, [](CInstance* i) { return i->CollisionLine(false, 93, 111, 81, 82); }},
        // ...and off it here, though the exact line would cross the box.
        {"segment clipped off the box", false, [](CInstance* i) { return i->CollisionLine(false, 96, 109, 81, 105); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.test(i), c.hit);
    }
}

TEST_F(CollisionShapes, NanCoordinatesMeetNothingAndFarBoxesDoNotOverflow)
{
    CInstance* i = Base();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(i->CollisionPoint(false, nan, 100));
    EXPECT_FALSE(i->CollisionPoint(false, 100, nan));
    EXPECT_FALSE(i->CollisionRectangle(false, 0, 0, nan, 200));
    EXPECT_FALSE(i->CollisionEllipse(false, 0, nan, 200, 200));
    EXPECT_FALSE(i->CollisionLine(false, nan, 0, 200, 200));
    EXPECT_TRUE(i->CollisionLine(false, 0, 0, 200, 200));

    // A box at the end of the integers: right + 1 is formed without overflow.
    CInstance* far = Place(m_object, m_sprite, 3e9f, 3e9f);
    EXPECT_EQ(far->i_bbox.right, INT32_MAX - 1);
    EXPECT_FALSE(far->CollisionPoint(false, 3e9f, 3e9f));
    EXPECT_FALSE(far->CollisionRectangle(false, 2.2e9f, 0, 3e9f, 100));
}

TEST_F(CollisionShapes, MarkedInstancesAndFramelessSpritesNeverCollide)
{
    CInstance* marked = Base();
    marked->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    EXPECT_FALSE(marked->CollisionPoint(false, 100, 100));
    EXPECT_FALSE(marked->CollisionRectangle(false, 0, 0, 200, 200));
    CInstance* other = Base();
    EXPECT_FALSE(Collision_Instance(marked, other, false, true));
    EXPECT_TRUE(other->CollisionPoint(false, 100, 100));

    Sprite_Data(m_sprite)->m_frameCount = 0;
    EXPECT_FALSE(other->CollisionPoint(false, 100, 100));
    EXPECT_FALSE(other->CollisionEllipse(false, 0, 0, 200, 200));
    EXPECT_FALSE(other->CollisionLine(false, 0, 0, 200, 200));
}

TEST_F(CollisionShapes, PreciseTestsReadTheMaskAtRoundedCoordinates)
{
    MaskWithHoleAtOrigin(m_sprite);
    // At 100.5 the position rounds to 100 (ties to even), and 99.6 rounds to 100: mask pixel (8, 8),
    // the hole. Unrounded, the point would land on pixel (7, 8).
    CInstance* i = Place(m_object, m_sprite, 100.5f, 100);
    EXPECT_NE(i->m_instanceFlags & INSTANCE_FLAG_PRECISE, 0u);
    EXPECT_FALSE(i->CollisionPoint(true, 99.6f, 100));
    EXPECT_TRUE(i->CollisionPoint(false, 99.6f, 100));
    EXPECT_TRUE(i->CollisionPoint(true, 98.6f, 100));
    EXPECT_FALSE(i->CollisionRectangle(true, 99.6f, 99.6f, 100.4f, 100.4f));
    EXPECT_TRUE(i->CollisionRectangle(true, 99.6f, 99.6f, 101, 100.4f));
    EXPECT_FALSE(i->CollisionLine(true, 100, 100, 100, 100));
    EXPECT_TRUE(i->CollisionLine(true, 100, 100, 101, 100));
    EXPECT_TRUE(i->CollisionEllipse(true, 95, 95, 105, 105));

    // Not precise: the box answers even over the hole.
    Sprite_Data(m_sprite)->m_precise = 0;
    i->Compute_BoundingBox(false);
    EXPECT_TRUE(i->CollisionPoint(true, 99.6f, 100));
}

TEST_F(CollisionShapes, OrientedBoxCornersInRingOrderWithTheHalfPixelShift)
{
    CInstance* i = Base();
    struct Case {
        float angle;
        double x[4], y[4];
    };
    const Case cases[] = {
        {0, {91.5, 107.5, 107.5, 91.5}, {91.5, 91.5, 107.5, 107.5}},
        {90, {91.5, 91.5, 107.5, 107.5}, {107.5, 91.5, 91.5, 107.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        i->SetImageAngle(c.angle);
        OrientedBox box = i->GetOrientedBox();
        for (int k = 0; k < 4; k++) {
            EXPECT_NEAR(box.x[k], c.x[k], 1e-4) << k;
            EXPECT_NEAR(box.y[k], c.y[k], 1e-4) << k;
        }
    }
}

TEST_F(CollisionShapes, SeparatingAxesCountTouchingAsApart)
{
    const OrientedBox square{{0, 10, 10, 0}, {0, 0, 10, 10}};
    const OrientedBox beside{{10, 20, 20, 10}, {0, 0, 10, 10}};
    const OrientedBox overlapping{{9.9, 20, 20, 9.9}, {0, 0, 10, 10}};
    EXPECT_FALSE(OrientedBox_Intersects(&square, &beside));
    EXPECT_TRUE(OrientedBox_Intersects(&square, &overlapping));

    EXPECT_FALSE(OrientedBox_ContainsPoint(&square, 0, 5));
    EXPECT_TRUE(OrientedBox_ContainsPoint(&square, 0.01, 5));
    EXPECT_FALSE(OrientedBox_ContainsPoint(&square, 5, 10));

    // The ellipse becomes a circle by scaling x with |ry/rx|: a wide flat ellipse reaches the box.
    EXPECT_TRUE(OrientedBox_IntersectsEllipse(&square, 15, 5, 6, 1));
    EXPECT_FALSE(OrientedBox_IntersectsEllipse(&square, 15, 5, 4.9, 1));
    EXPECT_FALSE(OrientedBox_IntersectsEllipse(&square, 15, 5, 0, 1));

    // Only the segment's own normal separates these diagonals from the corner (10, 10).
    EXPECT_FALSE(OrientedBox_IntersectsSegment(&square, 8, 14, 14, 8));
    EXPECT_FALSE(OrientedBox_IntersectsSegment(&square, 6, 14, 14, 6));
    EXPECT_TRUE(OrientedBox_IntersectsSegment(&square, 5, 14, 14, 5));

    EXPECT_TRUE(Ellipse_ContainsPoint(0, 0, 10, 10, 5, 0));
    EXPECT_FALSE(Ellipse_ContainsPoint(0, 0, 10, 10, 0, 0));
    // One pixel wide: the rectangle answers instead of a division by zero.
    EXPECT_TRUE(Ellipse_ContainsPoint(0, 0, 1, 10, 1, 0));
    EXPECT_FALSE(Ellipse_ContainsPoint(0, 0, 1, 10, 2, 0));
}

TEST_F(CollisionShapes, RotatedBoxSpritesTestTheTurnedBox)
{
    Sprite_Data(m_sprite)->m_rotatedBox = 1;
    CInstance* turned = Base();
    turned->SetImageAngle(45);
    turned->Compute_BoundingBox(false);
    EXPECT_EQ(turned->i_bbox, (InstanceBox{89, 89, 110, 110}));
    // The corner of the box lies outside the diamond.
    EXPECT_FALSE(turned->CollisionPoint(false, 90, 90));
    EXPECT_TRUE(turned->CollisionPoint(false, 100, 90));
    EXPECT_FALSE(turned->CollisionRectangle(false, 88, 88, 91, 91));
    EXPECT_FALSE(turned->CollisionLine(false, 89, 92, 92, 89));
    EXPECT_TRUE(turned->CollisionLine(false, 89, 100, 110, 100));
    EXPECT_FALSE(turned->CollisionEllipse(false, 86, 86, 92, 92));
    // One pixel wide, the ellipse stays an ellipse against the turned box: its rectangle reaches the
    // diamond's left corner, the ellipse itself passes beside it.
    EXPECT_TRUE(turned->CollisionRectangle(false, 88, 110, 89, 100));
    EXPECT_FALSE(turned->CollisionEllipse(false, 88, 110, 89, 100));

    int32_t small = BoxSprite(SpriteBox{0, 0, 1, 1}, 0, 0, 2, 2);
    CInstance* inCorner = Place(m_object, small, 89, 89);
    CInstance* inside = Place(m_object, small, 99, 99);
    EXPECT_FALSE(Collision_Instance(turned, inCorner, false, true));
    EXPECT_TRUE(Collision_Instance(turned, inside, false, true));
    Sprite_Data(m_sprite)->m_rotatedBox = 0;
    EXPECT_TRUE(Collision_Instance(turned, inCorner, false, true));
}

TEST_F(CollisionShapes, InstanceAgainstInstance)
{
    CInstance* a = Base();
    EXPECT_FALSE(Collision_Instance(a, a, false, true));
    // One shared pixel column overlaps at the box stage.
    CInstance* b = Place(m_object, m_sprite, 115, 100);
    EXPECT_EQ(b->i_bbox.left, a->i_bbox.right);
    EXPECT_TRUE(Collision_Instance(a, b, false, true));
    EXPECT_TRUE(Collision_Instance(a, b, true, true));  // no masks: the box stands
    b->SetPosition(116, 100);
    EXPECT_FALSE(Collision_Instance(a, b, false, true));
    // Without the refresh the stale box still answers.
    b->SetPosition(115, 100);
    b->Compute_BoundingBox(false);
    b->SetPosition(116, 100);
    EXPECT_TRUE(Collision_Instance(a, b, false, false));
    EXPECT_FALSE(Collision_Instance(a, b, false, true));
}

TEST_F(CollisionShapes, PreciseInstancesCompareTheirMasks)
{
    int32_t full = BoxSprite(SpriteBox{0, 0, 15, 15}, 0, 0);
    int32_t rightHalf = BoxSprite(SpriteBox{0, 0, 15, 15}, 0, 0);
    const char* solid = "################";
    const char* half = "........########";
    DrawMask(full, {solid, solid, solid, solid, solid, solid, solid, solid, solid, solid, solid, solid, solid, solid,
                    solid, solid});
    DrawMask(rightHalf, {half, half, half, half, half, half, half, half, half, half, half, half, half, half, half, half});
    CInstance* a = Place(m_object, full, 100, 100);
    CInstance* b = Place(m_object, rightHalf, 108, 100);  // its solid half starts at 116
    EXPECT_FALSE(Collision_Instance(a, b, true, true));
    EXPECT_TRUE(Collision_Instance(a, b, false, true));
    b->SetPosition(100, 100);
    EXPECT_TRUE(Collision_Instance(a, b, true, true));
    // Mirrored, the solid half lies left of the position: at 109 it covers x 93..100, against a's
    // 100..115; at 108 it stops at 99.
    b->SetImageScaleX(-1);
    b->SetPosition(109, 100);
    EXPECT_TRUE(Collision_Instance(a, b, true, true));
    b->SetPosition(108, 100);
    EXPECT_FALSE(Collision_Instance(a, b, true, true));
    EXPECT_TRUE(Collision_Instance(a, b, false, true));
}
