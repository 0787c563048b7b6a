// Binding definitions to instances, the body builtins, the world builtins, the registration table and
// the lifecycle of worlds and bodies with their rooms and instances.
#include "support/physics_world_fixture.h"

#include <cmath>

#include "core/gc.h"
#include "instance/instance.h"
#include "room/room_operations.h"
#include "runner/run_state.h"
#include "support/scoped_room.h"

namespace {

// Exact texts the builtins raise, compared as whole strings, so a change of wording in the runtime
// has to be made here as well.
constexpr const char* NO_WORLD = "The current room does not have a physics world representation";
constexpr const char* NO_BODY = "The instance does not have an associated physics representation";

// The tests call the builtins by name, as a script would, then look at the library's own bodies
// and fixtures. The usual path is to create a definition, give it a shape and a density, and bind
// it to an instance, which creates the body on the first bind.
class PhysicsBuiltins : public PhysicsWorldTest {
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        m_plain = PhysicsObject("plain");
    }
    void TearDown() override
    {
        // Definitions are kept outside the room and the world, so they are deleted here to stop
        // them leaking into the next test.
        Physics_DeleteAllFixtures();
        PhysicsWorldTest::TearDown();
    }
    // A definition with a circle of the radius (pixels) and the density.
    int32_t Circle(float radius, float density)
    {
        int32_t id = static_cast<int32_t>(CallReal("physics_fixture_create", nullptr));
        Call("physics_fixture_set_circle_shape", nullptr, {V_Real(id), V_Real(radius)});
        Call("physics_fixture_set_density", nullptr, {V_Real(id), V_Real(density)});
        return id;
    }
    // Returns the id of the new fixture within its body, or -1 on failure. The default target of
    // -1 means the caller.
    double Bind(int32_t id, CInstance* caller, double target = -1)
    {
        return CallReal("physics_fixture_bind", caller, {V_Real(id), V_Real(target)});
    }
    // Null before the first successful bind and after the body is gone, which lets the tests check
    // for both without a crash.
    b2Body* BodyOf(const CInstance* i) { return i->m_physicsObject ? i->m_physicsObject->body : nullptr; }
    int32_t m_plain = -1;
};

TEST_F(PhysicsBuiltins, BodyTypeComesFromDensityThenTheKinematicFlag)
{
    // Density is looked at first: 1 gives a dynamic body even with the kinematic flag on. The flag
    // decides between kinematic and static just for density 0.
    struct Case {
        float density;
        bool kinematic;
        b2BodyType type;
    } cases[] = {{1, false, b2_dynamicBody}, {1, true, b2_dynamicBody}, {0, true, b2_kinematicBody},
                 {0, false, b2_staticBody}};
    for (const Case& c : cases) {
        int32_t id = Circle(4, c.density);
        if (c.kinematic)
            Call("physics_fixture_set_kinematic", nullptr, {V_Real(id)});
        CInstance* i = Spawn(m_plain, 0, 0);
        // Every case has a fresh instance, so its first fixture id is 0.
        EXPECT_EQ(Bind(id, i), 0);
        ASSERT_NE(BodyOf(i), nullptr);
        EXPECT_EQ(BodyOf(i)->GetType(), c.type) << c.density << " " << c.kinematic;
    }
}

TEST_F(PhysicsBuiltins, FurtherBindsAddIdsAndAnEmptiedBodyIsRetyped)
{
    CInstance* i = Spawn(m_plain, 50, 50);
    int32_t still = Circle(4, 0);
    int32_t heavy = Circle(4, 1);
    EXPECT_EQ(Bind(still, i), 0);
    // The result is the number of fixtures removed. The body itself stays in the world, without a
    // shape.
    EXPECT_EQ(CallReal("physics_remove_fixture", i, {V_Real(-1), V_Real(0)}), 1);
    EXPECT_EQ(BodyOf(i)->GetFixtureList(), nullptr);
    // The id counter goes on; the body that lost its fixtures takes the new one's type.
    EXPECT_EQ(Bind(heavy, i), 1);
    EXPECT_EQ(BodyOf(i)->GetType(), b2_dynamicBody);
    // The body still holds the heavy fixture, so adding one of density 0 does not turn it static;
    // the type is picked when the body has no fixtures.
    EXPECT_EQ(Bind(still, i), 2);
    EXPECT_EQ(BodyOf(i)->GetType(), b2_dynamicBody);
    // Three binds and one removal have all worked on the same body.
    EXPECT_EQ(m_world->m_world->GetBodyCount(), 1);
}

TEST_F(PhysicsBuiltins, BindExtMovesTheShapeInsideTheBodyTurnedByTheImageAngle)
{
    CInstance* i = Spawn(m_plain, 100, 100, 90);
    int32_t id = Circle(4, 1);
    // The last two arguments are a shift in pixels. (10, 0) turned 90 degrees anticlockwise on
    // screen is (0, -10), since y grows downwards, and that is (0, -1) metres in the body.
    EXPECT_EQ(CallReal("physics_fixture_bind_ext", i, {V_Real(id), V_Real(-1), V_Real(10), V_Real(0)}), 0);
    const auto* circle = static_cast<const b2CircleShape*>(BodyOf(i)->GetFixtureList()->GetShape());
    // The shift moves the shape and not the body, which stays at 100 * 0.1 = 10 metres on both
    // axes.
    EXPECT_NEAR(BodyOf(i)->GetPosition().x, 10, 1e-5);
    EXPECT_NEAR(BodyOf(i)->GetPosition().y, 10, 1e-5);
    EXPECT_NEAR(circle->m_p.x, 0, 1e-5);
    EXPECT_NEAR(circle->m_p.y, -1, 1e-5);
    // The definition itself is not left shifted.
    const auto* source = static_cast<const b2CircleShape*>(Physics_FindFixture(id)->def.shape);
    // Bind has to work on a copy or undo its shift, because the same definition may be bound again
    // to another instance.
    EXPECT_EQ(source->m_p.x, 0);
    EXPECT_EQ(source->m_p.y, 0);
}

TEST_F(PhysicsBuiltins, BindTargets)
{
    int32_t id = Circle(4, 1);
    CInstance* caller = Spawn(m_plain, 0, 0);
    // A target of -2 stands for the caller too, like the default -1 in Bind.
    EXPECT_EQ(Bind(id, caller, -2), 0);
    EXPECT_NE(caller->m_physicsObject, nullptr);
    int32_t crowd = PhysicsObject("crowd");
    int32_t nobody = PhysicsObject("nobody");
    CInstance* live = Spawn(crowd, 0, 0);
    CInstance* marked = Spawn(crowd, 10, 0);
    CInstance* asleep = AddDeactivated(crowd);
    marked->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    // An object without instances is no error: nothing is raised and the result is just -1. The
    // inner check runs inside the lambda, so message and result come from one call.
    EXPECT_EQ(Raised([&] { EXPECT_EQ(Bind(id, caller, nobody), -1); }), "<none>");
    // With an object as target, its live instances get the fixture, while the one marked as
    // destroyed and the deactivated one are passed over.
    EXPECT_EQ(Bind(id, caller, crowd), 0);
    EXPECT_NE(live->m_physicsObject, nullptr);
    EXPECT_EQ(marked->m_physicsObject, nullptr);
    EXPECT_EQ(asleep->m_physicsObject, nullptr);
    // The mark was set by hand, without a real destruction, so it is taken off again before the
    // teardown meets the instance.
    marked->m_instanceFlags &= ~INSTANCE_FLAG_DESTROYED;
}

TEST_F(PhysicsBuiltins, BindFailures)
{
    CInstance* i = Spawn(m_plain, 0, 0);
    // A definition is valid without a shape; the lack of one is reported at the bind.
    int32_t shapeless = static_cast<int32_t>(CallReal("physics_fixture_create", nullptr));
    EXPECT_EQ(Raised([&] { Bind(shapeless, i); }), "No fixture shape data present for plain\n");
    {
        CatchingScope catching;
        // The same call again with errors caught shows what a script gets back, -1, which cannot
        // be mistaken for a fixture id.
        EXPECT_EQ(Bind(shapeless, i), -1);
    }
    int32_t two = static_cast<int32_t>(CallReal("physics_fixture_create", nullptr));
    Call("physics_fixture_set_polygon_shape", nullptr, {V_Real(two)});
    Call("physics_fixture_add_point", nullptr, {V_Real(two), V_Real(0), V_Real(0)});
    Call("physics_fixture_add_point", nullptr, {V_Real(two), V_Real(10), V_Real(0)});
    // A polygon needs at least three points and this one has two. The count is checked at the
    // bind, so adding the points one by one raises nothing.
    EXPECT_EQ(Raised([&] { Bind(two, i); }), "Too few vertices in polygon shape fixture for plain");
    EXPECT_EQ(Raised([&] { Bind(99999, i); }), "The physics fixture does not exist");
    m_room.m_physicsWorld = nullptr;
    // The definition has no shape either, yet the message is about the world, so the world is
    // checked before the shape.
    EXPECT_EQ(Raised([&] { Bind(shapeless, i); }),
              "Cannot bind a fixture if no physics world exists for the current room");
    EXPECT_EQ(Raised([&] { Call("physics_remove_fixture", i, {V_Real(-1), V_Real(0)}); }),
              "Cannot bind a fixture if no physics world exists for the current room");
    m_room.m_physicsWorld = m_world;
    // None of the failed binds may leave a half-made physics object on the instance.
    EXPECT_EQ(i->m_physicsObject, nullptr);
}

TEST_F(PhysicsBuiltins, ForcesAndImpulses)
{
    // Without gravity, the velocities below come from the forces and impulses alone.
    m_world->SetGravity(0, 0);
    CInstance* still = Spawn(m_plain, 0, 0);
    Bind(Circle(4, 0), still);
    BodyOf(still)->SetAwake(false);
    // Density 0 makes a static body, which forces and impulses must neither move nor wake.
    Call("physics_apply_force", still, {V_Real(0), V_Real(0), V_Real(100), V_Real(0)});
    Call("physics_apply_impulse", still, {V_Real(0), V_Real(0), V_Real(100), V_Real(0)});
    EXPECT_FALSE(BodyOf(still)->IsAwake());
    EXPECT_EQ(BodyOf(still)->GetLinearVelocity().x, 0);

    CInstance* turned = Spawn(m_plain, 100, 100);
    Bind(Circle(4, 1), turned);
    // A quarter turn maps the body's x axis onto the world's y axis, so a local force along x has
    // to show up as speed in y, with x staying near 0.
    BodyOf(turned)->SetTransform(BodyOf(turned)->GetPosition(), b2_pi / 2);
    Call("physics_apply_local_force", turned, {V_Real(0), V_Real(0), V_Real(1), V_Real(0)});
    PhysicsWorld_Update(m_world, 60, false);
    b2Vec2 v = BodyOf(turned)->GetLinearVelocity();
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_GT(v.y, 0);
    // The forces were cleared after the frame's steps.
    PhysicsWorld_Update(m_world, 60, false);
    // The second update has no new force and there is no gravity, so an unchanged speed proves the
    // point; a force still in place would have added to it.
    EXPECT_NEAR(BodyOf(turned)->GetLinearVelocity().y, v.y, 1e-6);

    CInstance* kicked = Spawn(m_plain, 300, 300);
    Bind(Circle(4, 1), kicked);
    float mass = BodyOf(kicked)->GetMass();
    // The point of attack is in room pixels and lies on the body's centre, so there is no spin.
    // The impulse itself is not scaled to metres: 2 gives a speed of 2 / mass.
    Call("physics_apply_impulse", kicked, {V_Real(300), V_Real(300), V_Real(2), V_Real(0)});
    EXPECT_NEAR(BodyOf(kicked)->GetLinearVelocity().x, 2 / mass, 1e-5);
    // Here the point is relative to the body, so (0, 0) is its centre. The body is not turned, so
    // local y is also the world's y.
    Call("physics_apply_local_impulse", kicked, {V_Real(0), V_Real(0), V_Real(0), V_Real(2)});
    EXPECT_NEAR(BodyOf(kicked)->GetLinearVelocity().y, 2 / mass, 1e-5);
    Call("physics_apply_angular_impulse", kicked, {V_Real(1)});
    EXPECT_GT(BodyOf(kicked)->GetAngularVelocity(), 0);
    // A torque needs no world.
    m_room.m_physicsWorld = nullptr;
    EXPECT_EQ(Raised([&] { Call("physics_apply_torque", kicked, {V_Real(5)}); }), "<none>");
    EXPECT_EQ(Raised([&] { Call("physics_apply_force", kicked, {V_Real(0), V_Real(0), V_Real(1), V_Real(0)}); }),
              NO_WORLD);
    m_room.m_physicsWorld = m_world;
}

TEST_F(PhysicsBuiltins, FailureTable)
{
    CInstance* bare = Spawn(m_plain, 0, 0);
    // One row per builtin: its arguments, the message raised for an instance without a body (null
    // if it raises nothing), and the result left when the error is caught.
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
        double caughtResult;  // -12345: the result is left alone
    } cases[] = {
        {"physics_mass_properties", {V_Real(1), V_Real(0), V_Real(0), V_Real(1)}, NO_BODY, -12345},
        {"physics_apply_force", {V_Real(0), V_Real(0), V_Real(1), V_Real(0)}, NO_BODY, -12345},
        {"physics_apply_impulse", {V_Real(0), V_Real(0), V_Real(1), V_Real(0)}, NO_BODY, -12345},
        {"physics_apply_local_force", {V_Real(0), V_Real(0), V_Real(1), V_Real(0)}, NO_BODY, -12345},
        {"physics_apply_local_impulse", {V_Real(0), V_Real(0), V_Real(1), V_Real(0)}, NO_BODY, -12345},
        {"physics_apply_torque", {V_Real(1)}, NO_BODY, -12345},
        {"physics_apply_angular_impulse", {V_Real(1)}, NO_BODY, -12345},
        {"physics_test_overlap", {V_Real(0), V_Real(0), V_Real(0), V_Real(-1)}, NO_BODY, 0},
        {"physics_get_friction", {V_Real(0)}, NO_BODY, -1},
        {"physics_get_density", {V_Real(0)}, NO_BODY, -1},
        {"physics_get_restitution", {V_Real(0)}, NO_BODY, -1},
        {"physics_set_friction", {V_Real(0), V_Real(1)}, NO_BODY, 0},
        {"physics_set_density", {V_Real(0), V_Real(1)}, NO_BODY, 0},
        {"physics_set_restitution", {V_Real(0), V_Real(1)}, NO_BODY, 0},
        {"physics_pause_enable", {V_Real(1)}, nullptr, -12345},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> args = c.args;
        auto call = [&] { return Call(c.name, bare, args); };
        // Pausing acts on the world and not on the caller's body, so an instance without one is
        // enough for it.
        if (!c.message) {
            EXPECT_EQ(Raised(call), "<none>");
            continue;
        }
        // Each failing builtin is called twice: once to read its message, then once more with
        // errors caught to see what result a script would go on with.
        EXPECT_EQ(Raised(call), c.message);
        CatchingScope catching;
        RValue r = call();
        // Some builtins leave the result unwritten, others set a value: -1 for the getters, and 0
        // for the setters and the overlap test.
        if (c.caughtResult == -12345)
            EXPECT_TRUE(Builtin_Unwritten(r));
        else
            EXPECT_EQ(r.real, c.caughtResult);
    }
    // The instance has no body here either, so for these calls the missing world has to be what is
    // reported.
    m_room.m_physicsWorld = nullptr;
    EXPECT_EQ(Raised([&] { Call("physics_pause_enable", bare, {V_Real(1)}); }),
              "physics_pause_enable() The current room does not have a physics world representation");
    EXPECT_EQ(Raised([&] { Call("physics_world_gravity", bare, {V_Real(0), V_Real(1)}); }), NO_WORLD);
    EXPECT_EQ(Raised([&] { Call("physics_world_draw_debug", bare, {V_Real(1)}); }), NO_WORLD);
    EXPECT_EQ(Raised([&] { Call("physics_draw_debug", bare); }), NO_WORLD);
    // Having no room at all is a separate failure from a room without a world, with its own
    // message.
    g_RunRoom = nullptr;
    for (const char* name : {"physics_world_gravity", "physics_world_update_speed", "physics_world_update_iterations",
                             "physics_world_create"})
        EXPECT_EQ(Raised([&] { Call(name, bare, {V_Real(1), V_Real(1)}); }),
                  "No room is available to create a physics world for")
            << name;
    // Room and world are put back before the teardown, which works on both.
    g_RunRoom = &m_room;
    m_room.m_physicsWorld = m_world;
}

TEST_F(PhysicsBuiltins, OverlapRemovalAndFixtureValues)
{
    int32_t crowd = PhysicsObject("crowd");
    int32_t nobody = PhysicsObject("nobody");
    CInstance* me = Spawn(m_plain, 0, 0);
    CInstance* near = Spawn(crowd, 100, 0);
    int32_t id = Circle(4, 1);
    Bind(id, me);
    // The same definition serves both instances, and each gets its own fixture with id 0. The
    // caller passes crowd as target to reach the other one.
    Bind(id, near, crowd);
    // -1: the caller at the trial place against itself where it is.
    EXPECT_EQ(CallReal("physics_test_overlap", me, {V_Real(3), V_Real(0), V_Real(0), V_Real(-1)}), 1);
    // The trial place counts and not where the body is now: two circles of radius 4 touch up to 8
    // pixels apart, so 3 overlaps and 500 does not.
    EXPECT_EQ(CallReal("physics_test_overlap", me, {V_Real(500), V_Real(500), V_Real(0), V_Real(-1)}), 0);
    // At x = 97 the trial circle is 3 pixels from the other at 100. At x = 50 in the next call it
    // is 50 away, well beyond 8.
    EXPECT_EQ(CallReal("physics_test_overlap", me, {V_Real(97), V_Real(0), V_Real(0), V_Real(crowd)}), 1);
    EXPECT_EQ(CallReal("physics_test_overlap", me, {V_Real(50), V_Real(0), V_Real(0), V_Real(crowd)}), 0);
    EXPECT_EQ(CallReal("physics_test_overlap", me, {V_Real(100), V_Real(0), V_Real(0), V_Real(nobody)}), 0);

    // -1 means the target has no instances, while 0 in the next call means an instance was found
    // but has no fixture with id 5.
    EXPECT_EQ(CallReal("physics_remove_fixture", me, {V_Real(nobody), V_Real(0)}), -1);
    EXPECT_EQ(CallReal("physics_remove_fixture", me, {V_Real(crowd), V_Real(5)}), 0);

    // 0.2 is the friction a fixture starts with when its definition sets none.
    EXPECT_FLOAT_EQ(CallReal("physics_get_friction", me, {V_Real(0)}), 0.2f);
    // An unknown fixture id reads as 0, unlike a missing body, which reads as -1 in the failure
    // table.
    EXPECT_EQ(CallReal("physics_get_friction", me, {V_Real(7)}), 0);
    // A negative friction is accepted without an error but stored as 0, as the next read shows.
    EXPECT_EQ(CallReal("physics_set_friction", me, {V_Real(0), V_Real(-1)}), 0);
    EXPECT_EQ(CallReal("physics_get_friction", me, {V_Real(0)}), 0);
    Call("physics_set_restitution", me, {V_Real(0), V_Real(0.5)});
    EXPECT_EQ(CallReal("physics_get_restitution", me, {V_Real(0)}), 0.5);
    double mass = Rows_Real("phy_mass", me);
    // The library does not recompute a body's mass when a fixture's density changes, so the
    // builtin has to ask for it. Doubling the density from 1 to 2 must double the mass.
    Call("physics_set_density", me, {V_Real(0), V_Real(2)});
    EXPECT_EQ(CallReal("physics_get_density", me, {V_Real(0)}), 2);
    EXPECT_NEAR(Rows_Real("phy_mass", me), 2 * mass, 1e-6);
    EXPECT_EQ(CallReal("physics_remove_fixture", me, {V_Real(crowd), V_Real(0)}), 1);
}

TEST_F(PhysicsBuiltins, WorldCreateAndTuning)
{
    PhysicsWorld_Delete(m_room.m_physicsWorld);
    // The room must have no world for the builtin to create one; with a world in place it would
    // only change that one's settings.
    m_room.m_physicsWorld = nullptr;
    m_room.m_speed = 40;
    Call("physics_world_create", nullptr, {V_Real(0.5)});
    CPhysicsWorld* world = m_room.m_physicsWorld;
    ASSERT_NE(world, nullptr);
    // The fixture's m_world still pointed to the deleted world, so it is moved to the new one for
    // the later calls and the teardown.
    m_world = world;
    // The update speed comes from the room's speed at the time of the call, while 10 iterations
    // and a gravity of 10 along y are the defaults.
    EXPECT_EQ(world->m_updateSpeed, 40);
    EXPECT_EQ(world->m_scale, 0.5f);
    EXPECT_EQ(world->m_updateIterations, 10);
    EXPECT_EQ(world->m_world->GetGravity().y, 10);
    CInstance* i = Spawn(m_plain, 10, 0);
    Bind(Circle(4, 1), i);
    b2Body* body = BodyOf(i);
    // A second call only re-tunes: same world, same body, nothing rescaled.
    m_room.m_speed = 25;
    Call("physics_world_create", nullptr, {V_Real(0.25)});
    EXPECT_EQ(m_room.m_physicsWorld, world);
    EXPECT_EQ(BodyOf(i), body);
    EXPECT_EQ(world->m_updateSpeed, 25);
    // 10 pixels at the first scale of 0.5 are 5 metres. Rescaling to 0.25 would have moved the
    // body to 2.5.
    EXPECT_EQ(body->GetPosition().x, 5);
    // NaN is in the list because every ordered comparison with it is false, so a test written as
    // scale <= 0 would let it through.
    for (double bad : {0.0, -1.0, std::nan("")})
        EXPECT_EQ(Raised([&] { Call("physics_world_create", nullptr, {V_Real(bad)}); }),
                  "physics_world_create: the pixel to metre scale must be greater than 0");
    // The rejected calls change nothing: the scale is still the one from the last good call.
    EXPECT_EQ(world->m_scale, 0.25f);

    Call("physics_world_update_speed", nullptr, {V_Real(0)});
    Call("physics_world_update_iterations", nullptr, {V_Real(3)});
    EXPECT_EQ(world->m_updateIterations, 3);
    PhysicsWorld_Update(m_world, 60, false);
    // Gravity is 10 and the world is not paused yet, so it is the update speed of 0 that keeps the
    // body from falling.
    EXPECT_EQ(body->GetPosition().y, 0);
    Call("physics_pause_enable", nullptr, {V_Real(1)});
    EXPECT_TRUE(world->m_paused);

    // Gravity wakes sleeping dynamic bodies when it is not zero.
    body->SetAwake(false);
    Call("physics_world_gravity", nullptr, {V_Real(0), V_Real(0)});
    EXPECT_FALSE(body->IsAwake());
    Call("physics_world_gravity", nullptr, {V_Real(0), V_Real(3)});
    EXPECT_TRUE(body->IsAwake());
    EXPECT_EQ(world->m_world->GetGravity().y, 3);
}

TEST_F(PhysicsBuiltins, RegistrationTable)
{
    // Each row holds a builtin's name and the argument count it must be registered with. A builtin
    // added to or removed from the physics registration needs the same change here.
    const std::pair<const char*, int> rows[] = {
        {"physics_world_create", 1}, {"physics_world_gravity", 2}, {"physics_world_update_speed", 1},
        {"physics_world_update_iterations", 1}, {"physics_pause_enable", 1}, {"physics_world_draw_debug", 1},
        {"physics_draw_debug", 0}, {"physics_fixture_create", 0}, {"physics_fixture_set_kinematic", 1},
        {"physics_fixture_set_awake", 2}, {"physics_fixture_set_density", 2}, {"physics_fixture_set_restitution", 2},
        {"physics_fixture_set_friction", 2}, {"physics_fixture_set_collision_group", 2},
        {"physics_fixture_set_sensor", 2}, {"physics_fixture_set_linear_damping", 2},
        {"physics_fixture_set_angular_damping", 2}, {"physics_fixture_set_circle_shape", 2},
        {"physics_fixture_set_box_shape", 3}, {"physics_fixture_set_edge_shape", 5},
        {"physics_fixture_set_polygon_shape", 1}, {"physics_fixture_set_chain_shape", 2},
        {"physics_fixture_add_point", 3}, {"physics_fixture_bind", 2}, {"physics_fixture_bind_ext", 4},
        {"physics_fixture_delete", 1}, {"physics_mass_properties", 4}, {"physics_apply_force", 4},
        {"physics_apply_impulse", 4}, {"physics_apply_local_force", 4}, {"physics_apply_local_impulse", 4},
        {"physics_apply_torque", 1}, {"physics_apply_angular_impulse", 1}, {"physics_test_overlap", 4},
        {"physics_remove_fixture", 2}, {"physics_get_friction", 1}, {"physics_get_density", 1},
        {"physics_get_restitution", 1}, {"physics_set_friction", 2}, {"physics_set_density", 2},
        {"physics_set_restitution", 2}, {"physics_joint_distance_create", 7}, {"physics_joint_rope_create", 8},
        {"physics_joint_revolute_create", 11}, {"physics_joint_prismatic_create", 13},
        {"physics_joint_pulley_create", 12}, {"physics_joint_wheel_create", 12}, {"physics_joint_gear_create", 5},
        {"physics_joint_weld_create", 8}, {"physics_joint_friction_create", 7}, {"physics_joint_enable_motor", 2},
        {"physics_joint_get_value", 2}, {"physics_joint_set_value", 3}, {"physics_joint_delete", 1},
        {"physics_particle_create", 8}, {"physics_particle_delete", 1}, {"physics_particle_set_flags", 2},
        {"physics_particle_set_category_flags", 2}, {"physics_particle_count", 0}, {"physics_particle_get_data", 2},
        {"physics_particle_get_data_particle", 3}, {"physics_particle_get_max_count", 0},
        {"physics_particle_set_max_count", 1}, {"physics_particle_get_radius", 0}, {"physics_particle_set_radius", 1},
        {"physics_particle_get_density", 0}, {"physics_particle_set_density", 1}, {"physics_particle_get_damping", 0},
        {"physics_particle_set_damping", 1}, {"physics_particle_get_gravity_scale", 0},
        {"physics_particle_set_gravity_scale", 1}, {"physics_particle_delete_region_circle", 3},
        {"physics_particle_delete_region_box", 4}, {"physics_particle_delete_region_poly", 1},
        {"physics_particle_draw", 4}, {"physics_particle_draw_ext", 9}, {"physics_particle_group_begin", 12},
        {"physics_particle_group_circle", 2}, {"physics_particle_group_box", 3},
        {"physics_particle_group_polygon", 1}, {"physics_particle_group_add_point", 3},
        {"physics_particle_group_end", 0}, {"physics_particle_group_join", 2}, {"physics_particle_group_delete", 1},
        {"physics_particle_group_count", 1}, {"physics_particle_group_get_data", 3},
        {"physics_particle_set_group_flags", 2}, {"physics_particle_get_group_flags", 1},
        {"physics_particle_group_get_mass", 1}, {"physics_particle_group_get_inertia", 1},
        {"physics_particle_group_get_centre_x", 1}, {"physics_particle_group_get_centre_y", 1},
        {"physics_particle_group_get_vel_x", 1}, {"physics_particle_group_get_vel_y", 1},
        {"physics_particle_group_get_ang_vel", 1}, {"physics_particle_group_get_x", 1},
        {"physics_particle_group_get_y", 1}, {"physics_particle_group_get_angle", 1},
    };
    // The function table is emptied first, so the count below covers the physics registration and
    // nothing else.
    Code_Function_Free();
    Physics_RegisterFunctions();
    // The loop finds listed names that are not registered; this comparison also finds registered
    // ones that are not listed.
    EXPECT_EQ(Code_Function_Count(), static_cast<int32_t>(std::size(rows)));
    for (auto [name, count] : rows) {
        int32_t index = -1;
        ASSERT_TRUE(Code_Function_Find(name, &index)) << name;
        // Starts at a value no row uses, so a lookup that fails to write the count cannot pass by
        // accident.
        int32_t argc = -99;
        Function_GetInfo(index, nullptr, nullptr, &argc);
        EXPECT_EQ(argc, count) << name;
    }
}

TEST_F(PhysicsBuiltins, WorldsAndBodiesEndWithTheirRoomsAndInstances)
{
    // A definition's world is copied into the working room with its settings, without bodies.
    ScopedRoom definition;
    definition.m_physicsWorld = PhysicsWorld_Create(50, 0.2f);
    // 7 differs from the default of 10, so a copy that just made a fresh world would be noticed.
    definition.m_physicsWorld->m_updateIterations = 7;
    definition.m_physicsWorld->SetGravity(1, 2);
    ScopedRoom working;
    Room_CopyDefinition(&working, &definition);
    ASSERT_NE(working.m_physicsWorld, nullptr);
    // The working room needs a world of its own; a shared pointer would tie its life to that of
    // the definition.
    EXPECT_NE(working.m_physicsWorld, definition.m_physicsWorld);
    EXPECT_EQ(working.m_physicsWorld->m_updateSpeed, 50);
    EXPECT_EQ(working.m_physicsWorld->m_scale, 0.2f);
    EXPECT_EQ(working.m_physicsWorld->m_updateIterations, 7);
    EXPECT_EQ(working.m_physicsWorld->m_world->GetGravity().y, 2);

    // Tearing a world down leaves no instance pointing into it.
    CPhysicsWorld* other = PhysicsWorld_Create(60, 0.1f);
    // The room holds the other world just while the instance is bound, so the body is created
    // there. After the swap back, the instance stays in the room with a body in a world the room
    // no longer has.
    m_room.m_physicsWorld = other;
    CInstance* a = Spawn(m_plain, 0, 0);
    Bind(Circle(4, 1), a);
    m_room.m_physicsWorld = m_world;
    PhysicsWorld_Delete(other);
    EXPECT_EQ(a->m_physicsObject, nullptr);

    // Destroying an instance or removing it from the collector's roots ends its body.
    CInstance* b = Spawn(m_plain, 0, 0);
    Bind(Circle(4, 1), b);
    CInstance* c = Spawn(m_plain, 0, 0);
    Bind(Circle(4, 1), c);
    EXPECT_EQ(m_world->m_world->GetBodyCount(), 2);
    Destroy(b);
    EXPECT_EQ(m_world->m_world->GetBodyCount(), 1);
    // A container of the test's own takes the place of the collector's roots, so adding and
    // removing c leaves the real ones alone.
    GCObjectContainer* saved = g_GCRootContainer;
    g_GCRootContainer = new GCObjectContainer(0);
    Instance_AddRoot(c);
    // Leaving the roots is enough to end the body, even though c was not destroyed like b.
    Instance_RemoveRoot(c);
    EXPECT_EQ(c->m_physicsObject, nullptr);
    EXPECT_EQ(m_world->m_world->GetBodyCount(), 0);
    delete g_GCRootContainer;
    g_GCRootContainer = saved;
}

}  // namespace
