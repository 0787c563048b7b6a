// Contact, outside and bounce moves against walls of box sprites.
#include "collision_world.h"

#include <cmath>

#include "instance/collision_moves.h"
#include "instance/collision_query.h"

// Checks the moves that step a mover up to a wall, out of one, or bounce it off. Each test places
// a mover with a box of 16 by 16 pixels and adds solid walls through Wall, then compares position
// or speed after one call. Distances first become whole step counts, so the rounding checked in
// StepCounts also explains where the contact and outside moves end.
class CollisionMoves : public CollisionWorld {
protected:
    void SetUp() override
    {
        CollisionWorld::SetUp();
        m_mover = Object_Add("mover");
        m_wall = Object_Add("wall");
        m_box = BoxSprite(SpriteBox{0, 0, 15, 15}, 0, 0);
        // The origin at y 200 makes a wall placed at y 0 reach from -200 to 199, well past the
        // mover both above and below.
        m_tall = BoxSprite(SpriteBox{0, 0, 15, 399}, 0, 200, 16, 400);
    }
    CInstance* Wall(float x, float y, int32_t sprite)
    {
        CInstance* wall = Place(m_wall, sprite, x, y);
        // The solid flag is set after placing, so the box and its tree entry are computed again
        // with it in force.
        wall->m_instanceFlags |= INSTANCE_FLAG_SOLID;
        wall->Compute_BoundingBox(true);
        return wall;
    }
    int32_t m_mover = 0, m_wall = 0, m_box = 0, m_tall = 0;
};

TEST_F(CollisionMoves, StepCounts)
{
    // Zero, negative and NaN distances mean the default of 1000 steps. Others round with ties to
    // even, so 0.5 gives 0 while 1.5 and 2.5 both give 2, and huge ones stop at 1000000.
    struct Case {
        float maxDistance;
        int32_t steps;
    } cases[] = {{-1, 1000}, {0, 1000}, {NAN, 1000}, {0.4f, 0}, {0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {7, 7},
                 {3e9f, 1000000}, {INFINITY, 1000000}};
    for (const Case& c : cases)
        EXPECT_EQ(Motion_StepCount(c.maxDistance), c.steps) << c.maxDistance;
}

TEST_F(CollisionMoves, ContactStopsBeforeTheWallOrAfterAThousandPixels)
{
    CInstance* mover = Place(m_mover, m_box, 0, 0);
    Wall(40, 0, m_box);
    Motion_MoveContact(mover, false, 0, -1);
    // At 24 the mover covers 24 to 39, right beside the wall at 40; one more pixel would overlap.
    EXPECT_EQ(mover->i_x, 24);
    EXPECT_EQ(mover->i_y, 0);

    mover->SetPosition(0, 100);
    Motion_MoveContact(mover, true, 0, -1);
    EXPECT_NEAR(mover->i_x, 1000, 0.01);
    // Direction 90 points up, where y falls, and 3.5 rounds to 4 steps: 100 - 4 = 96.
    Motion_MoveContact(mover, true, 90, 3.5f);
    EXPECT_NEAR(mover->i_y, 96, 0.01);

    // Already meeting something: no move at all.
    mover->SetPosition(30, 0);
    // The direction leads out of the wall, yet a mover that starts in contact stays put.
    Motion_MoveContact(mover, true, 180, -1);
    EXPECT_EQ(mover->i_x, 30);
}

TEST_F(CollisionMoves, OutsideStepsUntilFreeAndSaysWhetherItGotThere)
{
    CInstance* mover = Place(m_mover, m_box, 30, 0);
    Wall(40, 0, m_box);
    EXPECT_FALSE(Motion_MoveOutside(mover, false, 180, 0.4f));
    EXPECT_EQ(mover->i_x, 30);
    // Three steps reach 27, where the mover covers 27 to 42 and still meets the wall: the answer
    // is false, but the distance already covered is kept.
    EXPECT_FALSE(Motion_MoveOutside(mover, false, 180, 3));
    EXPECT_NEAR(mover->i_x, 27, 0.01);
    EXPECT_TRUE(Motion_MoveOutside(mover, false, 180, -1));
    EXPECT_NEAR(mover->i_x, 24, 0.01);
}

TEST_F(CollisionMoves, PlainBounceReversesTheBlockedComponents)
{
    // Walls: one to the right of the mover, one below it, one diagonally away.
    struct Case {
        bool right, below, corner;
        float hspeed, vspeed;
    } cases[] = {
        {false, false, false, 4, 4},  // free everywhere: unchanged
        {true, false, false, -4, 4},  // only horizontal blocked
        {false, true, false, 4, -4},  // only vertical blocked
        {true, true, false, -4, -4},  // both blocked
        {false, false, true, -4, -4},  // only the diagonal blocked
    };
    for (const Case& c : cases) {
        RTree_Reset();
        std::vector<CInstance*> walls;
        if (c.right)
            walls.push_back(Wall(18, 0, m_box));
        if (c.below)
            walls.push_back(Wall(0, 18, m_box));
        if (c.corner)
            walls.push_back(Wall(18, 18, m_box));
        CInstance* mover = Place(m_mover, m_box, 0, 0);
        // With a speed of 4 the mover would cover 4 to 19, enough to reach a wall at 18 from a gap
        // of two pixels. The corner wall is met only when both components move together.
        mover->SetHSpeed(4);
        mover->SetVSpeed(4);
        Motion_MoveBounce(mover, false, true);
        EXPECT_EQ(mover->i_hspeed, c.hspeed) << c.right << c.below << c.corner;
        EXPECT_EQ(mover->i_vspeed, c.vspeed) << c.right << c.below << c.corner;
        // Each row must leave no mover or wall behind, or the next row's probes would meet them.
        Destroy(mover);
        for (CInstance* wall : walls)
            Destroy(wall);
    }
}

TEST_F(CollisionMoves, AdvancedBounceTurnsOffAWallAndLeavesAFreeMoverAlone)
{
    CInstance* mover = Place(m_mover, m_box, 0, 0);
    mover->SetDirection(0);
    mover->SetSpeed(4);
    Motion_MoveBounce(mover, true, false);
    EXPECT_EQ(mover->i_direction, 0);

    // A tall wall 2 pixels to the right: probes within about 41 degrees of the direction are blocked,
    // so the first free ones are -50 and +50, and the direction becomes -50 + 50 + 180 - 0.
    Wall(18, 0, m_tall);
    Motion_MoveBounce(mover, true, false);
    // At 40 degrees a step of 4 goes about 3.06 pixels right, enough to overlap; at 50 degrees it
    // goes about 2.57, too little. The bounce turns the direction but keeps the speed.
    EXPECT_NEAR(mover->i_direction, 180, 0.001);
    EXPECT_NEAR(mover->i_speed, 4, 0.001);
}
