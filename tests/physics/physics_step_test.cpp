// One frame of physics: sub-steps against a library world stepped by hand, path followers, pause,
// removal of marked bodies, previous positions, forces over the sub-steps and the copy-back.
#include "support/physics_world_fixture.h"

#include <cmath>

#include "instance/path_table.h"
#include "runner/step.h"

namespace {

// Runs frames of the physics world and holds the results against Box2D worlds stepped by hand. The
// tests spawn instances of the fixture's objects, advance them with PhysicsWorld_Update or the
// step's motion pass, and where a reference is needed give a ReferenceWorld the same bodies,
// forces and step lengths. ExpectAt then compares the two, turning the library's metres and
// radians into pixels and degrees. Lengths are multiplied by SCALE on their way into the library,
// so 100 pixels become 10 metres, and the two sides agree only while they use the same scale.
constexpr float SCALE = 0.1f;

// A library world built by hand as the engine builds its own: gravity (0, 10), forces kept between steps.
struct ReferenceWorld {
    b2World world{b2Vec2(0, 10)};
    ReferenceWorld() { world.SetAutoClearForces(false); }
    // touches: false gives the fixture no mask, as an object without collision events gets.
    b2Body* Circle(b2BodyType type, float x, float y, float radius, bool touches = true)
    {
        b2BodyDef def;
        def.type = type;
        def.position.Set(x * SCALE, y * SCALE);
        b2Body* body = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = radius * SCALE;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = type == b2_dynamicBody ? 1.0f : 0.0f;
        fixture.friction = 0.2f;
        // Box2D lets two ungrouped fixtures meet only if each one's mask accepts the other's
        // category, so a mask of 0 passes through everything.
        if (!touches)
            fixture.filter.maskBits = 0;
        // CreateFixture clones the shape, so the local circle may go out of scope afterwards; it
        // also works out the body's mass from the density.
        body->CreateFixture(&fixture);
        return body;
    }
    b2Body* Box(b2BodyType type, float x, float y, float halfWidth, float halfHeight)
    {
        b2BodyDef def;
        def.type = type;
        def.position.Set(x * SCALE, y * SCALE);
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape box;
        b2Vec2 corners[4] = {{-halfWidth * SCALE, -halfHeight * SCALE},
                             {halfWidth * SCALE, -halfHeight * SCALE},
                             {halfWidth * SCALE, halfHeight * SCALE},
                             {-halfWidth * SCALE, halfHeight * SCALE}};
        box.Set(corners, 4);
        b2FixtureDef fixture;
        fixture.shape = &box;
        fixture.density = type == b2_dynamicBody ? 1.0f : 0.0f;
        fixture.friction = 0.2f;
        body->CreateFixture(&fixture);
        return body;
    }
    void Frame(std::initializer_list<float> steps)
    {
        for (float dt : steps)
            world.Step(dt, 10, 10);
        // With automatic clearing off, a force applied before the frame acts in each of its steps.
        // Without this call it would still be there in the next frame and add up.
        world.ClearForces();
    }
};

class PhysicsStep : public PhysicsWorldTest {
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        // For shape 0 the first point is the centre's offset from the instance; the second gives
        // the radius, here 8 pixels.
        m_ball = PhysicsObject("ball", 0, {{0, 0}, {8, 0}});
        m_crate = PhysicsObject("crate", 1, {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}});
        // The last argument is the density, and 0 makes the body static.
        m_ground = PhysicsObject("ground", 1, {{-200, -10}, {200, -10}, {200, 10}, {-200, 10}}, 0);
        // The ball gets no collision event, so its counterpart in a reference world with other
        // bodies is a Circle with touches false.
        Collides(m_crate, m_ground);
    }
    static void ExpectAt(const CInstance* i, const b2Body* reference)
    {
        EXPECT_NEAR(i->i_x, reference->GetPosition().x / SCALE, 1e-4);
        EXPECT_NEAR(i->i_y, reference->GetPosition().y / SCALE, 1e-4);
        // The instance's angle turns the opposite way to the body's, hence the minus sign: a body
        // at pi / 2 reads as -90 degrees.
        EXPECT_NEAR(i->i_imageangle, reference->GetAngle() * -180.0f / 3.1415927f, 1e-4);
    }
    int32_t m_ball = -1, m_crate = -1, m_ground = -1;
};

TEST_F(PhysicsStep, SubStepsFollowUpdateSpeedOverFrameRate)
{
    // Update speed divided by frame rate is the number of steps of 1 / update speed, and a
    // remainder becomes one shorter step. 45 / 30 = 1.5 gives a step of 1/45 and one of half that;
    // 30 / 60 = 0.5 gives only a half step. A zero or negative rate gives none.
    struct Case {
        int32_t updateSpeed;
        int32_t frameRate;
        std::vector<float> steps;
    } cases[] = {
        {60, 30, {1.0f / 60, 1.0f / 60}},
        {45, 30, {1.0f / 45, (1.0f / 45) * 0.5f}},
        {90, 60, {1.0f / 90, (1.0f / 90) * 0.5f}},
        {30, 60, {(1.0f / 30) * 0.5f}},
        {60, 60, {1.0f / 60}},
        {0, 30, {}},
        {60, 0, {}},
        {60, -30, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.updateSpeed << " at " << c.frameRate);
        NewWorld(c.updateSpeed, SCALE);
        CInstance* ball = Spawn(m_ball, 100, 50);
        ASSERT_NE(ball->m_physicsObject, nullptr);
        ReferenceWorld reference;
        b2Body* expected = reference.Circle(b2_dynamicBody, 100, 50, 8);
        for (int frame = 0; frame < 5; frame++) {
            PhysicsWorld_Update(m_world, c.frameRate, false);
            for (float dt : c.steps)
                reference.world.Step(dt, 10, 10);
            reference.world.ClearForces();
        }
        ExpectAt(ball, expected);
        // Agreement with the reference alone would also hold if neither side had moved, so the
        // direction is checked too.
        if (c.steps.empty())
            EXPECT_EQ(ball->i_y, 50);
        else
            EXPECT_GT(ball->i_y, 50);
        // Goes while its own world is still the current one, before the next case makes another.
        Destroy(ball);
    }
}

TEST_F(PhysicsStep, RestingBoxAndForcePushedBodyMatchAHandBuiltWorld)
{
    CInstance* ground = Spawn(m_ground, 200, 300);
    // Starts 12 pixels above its resting height of 300 - 10 - 8 = 282, so it has to fall and
    // settle within the 120 frames.
    CInstance* crate = Spawn(m_crate, 200, 270);
    CInstance* ball = Spawn(m_ball, 50, 100);
    ASSERT_NE(crate->m_physicsObject, nullptr);
    EXPECT_EQ(ground->m_physicsObject->body->GetType(), b2_staticBody);
    ReferenceWorld reference;
    // Bodies are made in the same order as the spawns, since the order can affect Box2D's results.
    reference.Box(b2_staticBody, 200, 300, 200, 10);
    b2Body* crateRef = reference.Box(b2_dynamicBody, 200, 270, 8, 8);
    b2Body* ballRef = reference.Circle(b2_dynamicBody, 50, 100, 8, false);
    for (int frame = 0; frame < 120; frame++) {
        // The engine's force acts over both sub-steps of the frame, as the hand-built world's does.
        Call("physics_apply_force", ball, {V_Real(50), V_Real(100), V_Real(3), V_Real(-12)});
        // The point stays at (50, 100) while the ball moves away from it, so the force also turns
        // the ball and the angles get compared. The ball weighs about 20 (pi × 0.8² × gravity 10),
        // so an upward 12 slows its fall without stopping it.
        ballRef->ApplyForce(b2Vec2(3, -12), b2Vec2(50 * SCALE, 100 * SCALE), true);
        PhysicsWorld_Update(m_world, 30, false);
        reference.Frame({1.0f / 60, 1.0f / 60});
    }
    ExpectAt(crate, crateRef);
    ExpectAt(ball, ballRef);
    // Resting on the ground: the box's bottom lies on the ground's top (within the skin).
    EXPECT_NEAR(crate->i_y, 300 - 10 - 8, 0.5);
    EXPECT_NE(ball->i_x, 50);
}

TEST_F(PhysicsStep, PathFollowersMoveNonDynamicBodiesAlsoWhilePaused)
{
    int32_t path = Path_Add();
    CPath* p = Path_Data(path);
    p->SetClosed(false);
    p->AddPoint(0, 0, 100);
    p->AddPoint(10, 0, 100);
    int32_t platform = PhysicsObject("platform", 1, {{-8, -2}, {8, -2}, {8, 2}, {-8, 2}}, 0);
    Define(platform, EVENT_OTHER, 8)->code = new CCode(0, 0);
    CInstance* mover = Spawn(platform, 0, 0);
    CInstance* ball = Spawn(m_ball, 100, 100);
    mover->StartPath(path, false, 0, 4, 1, 0);
    m_world->m_paused = true;
    for (int frame = 0; frame < 3; frame++)
        PhysicsWorld_Update(m_world, 60, true);
    // One event over three frames: reaching the path's end is reported once, with the mover as
    // both self and other.
    ASSERT_EQ(s_log.size(), 1u);
    EXPECT_EQ(s_log[0], (PhysicsEvent{mover, mover, EVENT_OTHER, 8}));
    EXPECT_NEAR(mover->m_physicsObject->body->GetPosition().x, mover->i_x * SCALE, 1e-6);
    EXPECT_NE(mover->i_x, 0);
    // Paused: nothing falls and nothing is copied back.
    EXPECT_EQ(ball->i_y, 100);
    EXPECT_NEAR(ball->m_physicsObject->body->GetPosition().y, 10, 1e-6);
    // Frame rate 0 does nothing at all, paths included.
    mover->StartPath(path, false, 0, 4, 1, 0);
    // Read after StartPath, so that only the update could account for a difference.
    float x = mover->i_x;
    PhysicsWorld_Update(m_world, 0, true);
    EXPECT_EQ(mover->i_x, x);
    EXPECT_EQ(s_log.size(), 1u);
}

TEST_F(PhysicsStep, MarkedInstancesLoseTheirBodiesBeforeTheStepsOthersKeepPreviousPositions)
{
    CInstance* gone = Spawn(m_ball, 10, 10);
    CInstance* kept = Spawn(m_ball, 100, 10);
    PhysicsWorld_Update(m_world, 60, false);
    // Where the first update leaves the body, which the second must keep as the previous position
    // before it steps: about 10.028 pixels, as one step of 1/60 under gravity 10 falls 10 / 3600
    // metres.
    float before = kept->m_physicsObject->body->GetPosition().y;
    // Only the mark is set here; taking the body out of the world is left to the next update.
    gone->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    PhysicsWorld_Update(m_world, 60, false);
    EXPECT_EQ(gone->m_physicsObject, nullptr);
    EXPECT_EQ(m_world->m_world->GetBodyCount(), 1);
    EXPECT_NEAR(Rows_Real("phy_position_yprevious", kept), before / SCALE, 1e-4);
    EXPECT_GT(kept->i_y * SCALE, before);
}

TEST_F(PhysicsStep, CopyBackTurnsAnglesAndOffsetsAndLeavesSpeedAlone)
{
    // A circle whose centre lies 8 pixels left of the instance origin: the body sits there.
    int32_t wheel = PhysicsObject("wheel", 0, {{-8, 0}, {4, 0}}, 0);
    // Density 0 keeps the wheel from falling, so changes in position come from the copy-back
    // alone.
    CInstance* i = Spawn(wheel, 100, 100);
    ASSERT_NE(i->m_physicsObject, nullptr);
    b2Body* body = i->m_physicsObject->body;
    // (100 - 8) × 0.1, the circle's centre rather than the instance's origin.
    EXPECT_NEAR(body->GetPosition().x, 9.2f, 1e-5);
    i->i_speed = 3;
    i->i_direction = 45;
    // Cleared first, so that finding it set below shows the update did it.
    i->m_instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    PhysicsWorld_Update(m_world, 60, false);
    EXPECT_NEAR(i->i_x, 100, 1e-4);
    EXPECT_NEAR(i->i_y, 100, 1e-4);
    EXPECT_NE(i->m_instanceFlags & INSTANCE_FLAG_BBOX_DIRTY, 0u);
    body->SetTransform(body->GetPosition(), b2_pi / 2);
    PhysicsWorld_Update(m_world, 60, false);
    // The origin lies 8 pixels right of the body at (92, 100). A quarter turn with y pointing down
    // swings it to 8 pixels below, at (92, 108).
    EXPECT_NEAR(i->i_x, 92, 1e-4);
    EXPECT_NEAR(i->i_y, 108, 1e-4);
    EXPECT_NEAR(i->i_imageangle, -90, 1e-4);
    EXPECT_NEAR(Rows_Real("phy_rotation", i), 90, 1e-4);
    EXPECT_EQ(i->i_speed, 3);
    EXPECT_EQ(i->i_direction, 45);
}

TEST_F(PhysicsStep, LinearVelocityMakesAStaticBodyKinematic)
{
    CInstance* still = Spawn(m_ground, 0, 0);
    CInstance* moved = Spawn(m_ground, 0, 100);
    // Writing 0 must leave the body static; only a speed other than 0 changes its type.
    Rows_SetReal("phy_linear_velocity_x", 0, still);
    Rows_SetReal("phy_linear_velocity_x", 5, moved);
    EXPECT_EQ(still->m_physicsObject->body->GetType(), b2_staticBody);
    EXPECT_EQ(moved->m_physicsObject->body->GetType(), b2_kinematicBody);
    EXPECT_NEAR(Rows_Real("phy_linear_velocity_x", moved), 5, 1e-4);
}

}  // namespace

namespace {

// The step's motion pass hands the frame to the world and reports it, so no ordinary motion happens.
TEST_F(PhysicsStep, TheMotionPassHandsTheFrameToTheWorld)
{
    m_room.m_speed = 60;
    CInstance* ball = Spawn(m_ball, 100, 50);
    // Ordinary motion would add this to i_x each frame, so x staying at 100 shows it was skipped.
    ball->i_hspeed = 5;
    EXPECT_TRUE(HandleInstanceMovement(false));
    EXPECT_EQ(ball->i_x, 100);
    EXPECT_GT(ball->i_y, 50);
    PhysicsWorld_Delete(m_room.m_physicsWorld);
    // With no world in the room the pass returns false and moves the ball itself, from 100 to 105.
    m_room.m_physicsWorld = nullptr;
    EXPECT_FALSE(HandleInstanceMovement(false));
    EXPECT_EQ(ball->i_x, 105);
}

}  // namespace
