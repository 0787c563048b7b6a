// Motion maths (direction, speed, friction, gravity) and following a straight path.
#include "support/instance_world.h"

namespace {

// Checks an instance's motion arithmetic against small tables of worked numbers, then path
// following along one straight segment. Directions are degrees counted counter-clockwise while y
// grows downwards, so a negative vertical speed points to 90. The path cases go through StartPath,
// then call UpdatePath once per step and read the outcome from the instance and its m_pathTimeline
// state. Positions on the path run from 0 to 1, so on its 100 pixels 0.1 is 10 pixels.
class Motion : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        m_object = Object_Add("mover");
        m_path = Path_Add();
        Path_Data(m_path)->SetClosed(false);
        Path_Data(m_path)->AddPoint(100, 50, 100);
        Path_Data(m_path)->AddPoint(200, 50, 100);  // 100 pixels to the right
    }
    int32_t m_object = 0;
    int32_t m_path = 0;
};

}  // namespace

TEST_F(Motion, DirectionAndSpeedFromTheVector)
{
    CInstance* i = Add(m_object);
    i->SetHSpeed(3);
    i->SetVSpeed(-4);
    // The vector (3, -4) has length 5 and points up and to the right, at the arc tangent of 4/3.
    EXPECT_NEAR(i->i_direction, 53.130104, 1e-5);
    EXPECT_EQ(i->i_speed, 5.0f);
    struct Row {
        float h, v, direction;
    } rows[] = {{0, 2, 270}, {0, -2, 90}, {0, 0, 0}, {-1, 0, 180}, {1, 1, 315}};
    for (const Row& row : rows) {
        // Writing the fields skips the setters, so the direction must be computed by an explicit
        // call. The row with no speed follows one at 90 and still gives 0: the old direction is
        // not kept.
        i->i_hspeed = row.h;
        i->i_vspeed = row.v;
        i->ComputeDirectionAndSpeed();
        EXPECT_EQ(i->i_direction, row.direction) << row.h << "," << row.v;
    }
}

TEST_F(Motion, DirectionIsKeptInRangeAndDrivesTheVector)
{
    CInstance* i = Add(m_object);
    i->SetSpeed(2);
    struct Row {
        // Whole turns are added or taken away: -90 is stored as 270 and 450 as 90.
        float set, stored, h, v;
    } rows[] = {{-90, 270, 0, 2}, {450, 90, 0, -2}, {180, 180, -2, 0}, {0, 0, 2, 0}};
    for (const Row& row : rows) {
        i->SetDirection(row.set);
        EXPECT_EQ(i->i_direction, row.stored) << row.set;
        EXPECT_EQ(i->i_hspeed, row.h) << row.set;  // snapped to whole numbers
        EXPECT_EQ(i->i_vspeed, row.v) << row.set;
    }
}

TEST_F(Motion, FrictionNeverReversesTheSpeed)
{
    CInstance* i = Add(m_object);
    struct Row {
        // Friction works towards zero from either side: -2 becomes -1.5. Taking 0.5 from 0.3 would
        // cross zero, so the result is 0.
        float speed, friction, after;
    } rows[] = {{0.3f, 0.5f, 0}, {-2, 0.5f, -1.5f}, {2, 0.5f, 1.5f}, {0, 0.5f, 0}, {-0.2f, 0.5f, 0}};
    for (const Row& row : rows) {
        i->i_friction = 0;
        i->SetDirection(30);
        i->SetSpeed(row.speed);
        i->i_friction = row.friction;
        i->ApplyFrictionAndGravity();
        EXPECT_FLOAT_EQ(i->i_speed, row.after) << row.speed;
        if (row.after == 0) {
            EXPECT_EQ(i->i_hspeed, 0);
            EXPECT_EQ(i->i_vspeed, 0);
        }
    }
}

TEST_F(Motion, GravityFromRestPointsStraightDown)
{
    CInstance* i = Add(m_object);
    i->i_gravity = 0.5f;
    i->ApplyFrictionAndGravity();
    EXPECT_FLOAT_EQ(i->i_vspeed, 0.5f);
    EXPECT_EQ(i->i_direction, 270.0f);
    EXPECT_FLOAT_EQ(i->i_speed, 0.5f);
    // Adding 0.5 to the right to the 0.5 downwards gives equal parts, hence 315.
    i->AddMotion(0, 0.5f);
    EXPECT_NEAR(i->i_direction, 315, 1e-4);
}

TEST_F(Motion, StartingAPathAbsoluteOrRelative)
{
    CInstance* i = Add(m_object, 10, 20);
    // With true the path is laid from where the instance stands; with false the instance jumps to
    // the path's own place.
    i->StartPath(m_path, true, 0, 4, 1, 0);
    EXPECT_EQ(i->i_x, 10);
    EXPECT_EQ(i->i_y, 20);
    EXPECT_EQ(i->m_pathTimeline->pathOriginX, 10);
    EXPECT_EQ(i->m_pathTimeline->pathPosition, 0);
    i->StartPath(m_path, false, 0, 4, 1, 0);
    EXPECT_EQ(i->i_x, 100);
    EXPECT_EQ(i->m_pathTimeline->pathOriginX, 100);
    // A negative speed starts at the far end, position 1, while the origin remains the first
    // point.
    i->StartPath(m_path, false, 0, -4, 1, 0);
    EXPECT_EQ(i->i_x, 200);
    EXPECT_EQ(i->m_pathTimeline->pathPosition, 1);
    EXPECT_EQ(i->m_pathTimeline->pathOriginX, 100);
    int32_t empty = Path_Add();
    struct Row {
        const char* what;
        int32_t path;
        float scale;
    } rows[] = {{"missing", 99, 1}, {"length 0", empty, 1}, {"negative scale", m_path, -1}};
    // The first row follows a running path, so its -1 shows that a refused start also ends the
    // path in progress.
    for (const Row& row : rows) {
        i->StartPath(row.path, false, 0, 4, row.scale, 0);
        EXPECT_EQ(i->m_pathTimeline->pathIndex, -1) << row.what;
        EXPECT_FALSE(i->UpdatePath()) << row.what;
    }
}

// Speed 30 along 100 pixels: the fourth step reaches the end.
TEST_F(Motion, EndActions)
{
    struct Row {
        int32_t action;
        float x;         // after the fourth step
        float position;
        int32_t pathIndex;
        float speed;
    } rows[] = {
        {0, 200, 1, -1, 30},
        {1, 100, 0, 0, 30},
        {2, 200, 0, 0, 30},
        {3, 200, 1, 0, -30},
        {7, 200, 1, -1, 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        CInstance* i = Add(m_object);
        i->StartPath(m_path, false, row.action, 30, 1, 0);
        // Three steps cover 90 pixels. The fourth would reach 220 and is cut off at the end, 200,
        // before the end action applies.
        for (int step = 0; step < 3; step++)
            EXPECT_FALSE(i->UpdatePath());
        EXPECT_FLOAT_EQ(i->i_x, 190);
        EXPECT_TRUE(i->UpdatePath());
        EXPECT_FLOAT_EQ(i->i_x, row.x);
        EXPECT_EQ(i->i_y, 50);
        EXPECT_FLOAT_EQ(i->m_pathTimeline->pathPosition, row.position);
        // The table's 0 only means that the path is still followed; the real index is known at run
        // time.
        EXPECT_EQ(i->m_pathTimeline->pathIndex, row.pathIndex < 0 ? -1 : m_path);
        EXPECT_EQ(i->m_pathTimeline->pathSpeed, row.speed);
        if (row.action == 2) {
            EXPECT_FLOAT_EQ(i->m_pathTimeline->pathOriginX, 200);
        }
        EXPECT_EQ(i->i_speed, 0);
        EXPECT_EQ(i->i_hspeed, 0);
    }
}

TEST_F(Motion, ScaleKeepsThePixelRateAndOrientationTurns)
{
    struct Row {
        // Scale 2 stretches the path to 200 pixels, so the same 10 pixels are only 0.05 of it.
        float scale, orientation, dx, dy, position;
    } rows[] = {{1, 0, 10, 0, 0.1f}, {2, 0, 10, 0, 0.05f}, {1, 90, 0, -10, 0.1f}};
    for (const Row& row : rows) {
        CInstance* i = Add(m_object, 0, 0);
        i->StartPath(m_path, true, 0, 10, row.scale, row.orientation);
        EXPECT_FALSE(i->UpdatePath());
        EXPECT_NEAR(i->i_x, row.dx, 1e-4) << row.scale << " " << row.orientation;
        EXPECT_NEAR(i->i_y, row.dy, 1e-4);
        EXPECT_FLOAT_EQ(i->m_pathTimeline->pathPosition, row.position);
        EXPECT_EQ(i->i_speed, 0);
        EXPECT_NEAR(i->i_direction, row.orientation, 1e-4);  // the heading stays
    }
}

// A state made by writing path_index has scale 0: the instance must not move to a non-finite place.
TEST_F(Motion, ZeroScaleDoesNotAdvance)
{
    CInstance* i = Add(m_object, 5, 6);
    // Filling the state by hand goes round StartPath, which would have set a scale. Dividing the
    // speed by a scaled length of 0 has no finite result.
    InstancePathState* s = i->GetPathState();
    s->pathIndex = m_path;
    s->pathSpeed = 4;
    EXPECT_FALSE(i->UpdatePath());
    EXPECT_EQ(i->i_x, 5);
    EXPECT_EQ(i->i_y, 6);
    EXPECT_EQ(s->pathPosition, 0);
}
