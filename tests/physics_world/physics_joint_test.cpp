// Joints made by the builtins against the same joints made by hand in a library world, the joint table,
// the value codes, gear joints, argument resolution and the checks the library would assert on.
#include "support/physics_world_fixture.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "physics_world/physics_assert.h"
#include "physics_world/physics_joint.h"
#include "support/builtin_calls.h"

namespace {

constexpr const char* NO_WORLD_MESSAGE = "The current room does not have a physics world representation";
constexpr const char* NO_JOINT = "A joint does not exist";
constexpr float SCALE = 0.1f;  // the fixture's world: 10 pixels a metre

// Gives the joint tests circle bodies made through the builtins, and short forms for reading and
// writing joint values by code. Positions are in pixels on the builtin side and in metres on the
// library side.
class PhysicsJoints : public PhysicsWorldTest {
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        m_plain = PhysicsObject("plain");
    }
    void TearDown() override
    {
        // Body leaves its definitions in the table. Clearing them here also covers a test that an
        // ASSERT ends early.
        Physics_DeleteAllFixtures();
        PhysicsWorldTest::TearDown();
    }
    // An instance at (x, y) pixels with a circle body of radius 8 pixels; density 0 makes it static.
    CInstance* Body(float x, float y, float density = 1)
    {
        // The object has no physics of its own; the bind at the end gives the instance its body.
        // The radius of 8 pixels is 0.8 metres, so density 1 gives a mass of about 2.
        CInstance* i = Spawn(m_plain, x, y);
        int32_t id = static_cast<int32_t>(CallReal("physics_fixture_create", nullptr));
        Call("physics_fixture_set_circle_shape", nullptr, {V_Real(id), V_Real(8)});
        Call("physics_fixture_set_density", nullptr, {V_Real(id), V_Real(density)});
        CallReal("physics_fixture_bind", i, {V_Real(id), V_Real(-1)});
        return i;
    }
    // Valid only while the instance has a body: m_physicsObject is null before the first bind.
    static b2Body* BodyOf(const CInstance* i) { return i->m_physicsObject->body; }
    // Reads one quantity of a joint. Its unit depends on the code: pixels for lengths, degrees for
    // hinge limits, radians for angles.
    double Value(double joint, int code) { return CallReal("physics_joint_get_value", nullptr, {V_Real(joint), V_Real(code)}); }
    // Writes are not always in the unit of the reads: codes 15 and 22 take metres here but read
    // back in pixels.
    void SetValue(double joint, int code, double value)
    {
        Call("physics_joint_set_value", nullptr, {V_Real(joint), V_Real(code), V_Real(value)});
    }
    // Steps the library world directly, at a fixed 1/60 second whatever m_updateSpeed says, so
    // nothing the engine does around its own step takes part.
    void Step(int frames)
    {
        for (int i = 0; i < frames; i++)
            m_world->m_world->Step(1.0f / 60.0f, 8, 3);
    }
    // Object without a physics block, shared by all the instances that Body spawns.
    int32_t m_plain = -1;
};

// A copy of a body of the engine's world in another library world: same type, place, damping and
// fixtures, so both worlds start from one state.
b2Body* CloneBody(b2World* into, const b2Body* from)
{
    // Velocities are not copied, so the source has to be at rest. The new body is awake, which is
    // the library's default, even if the source sleeps.
    b2BodyDef def;
    def.type = from->GetType();
    def.position = from->GetPosition();
    def.angle = from->GetAngle();
    def.linearDamping = from->GetLinearDamping();
    def.angularDamping = from->GetAngularDamping();
    def.fixedRotation = from->IsFixedRotation();
    def.bullet = from->IsBullet();
    def.gravityScale = from->GetGravityScale();
    b2Body* body = into->CreateBody(&def);
    for (const b2Fixture* f = from->GetFixtureList(); f; f = f->GetNext()) {
        b2FixtureDef fd;
        // CreateFixture makes its own copy of the shape, so the two worlds share no memory through
        // this pointer.
        fd.shape = f->GetShape();
        fd.density = f->GetDensity();
        fd.friction = f->GetFriction();
        fd.restitution = f->GetRestitution();
        fd.isSensor = f->IsSensor();
        fd.filter = f->GetFilterData();
        body->CreateFixture(&fd);
    }
    // Must come after the fixtures, because creating one with density recomputes the body's mass.
    // GetMassData and SetMassData both count inertia about the body's origin, so the values carry
    // over as they are.
    b2MassData mass;
    from->GetMassData(&mass);
    body->SetMassData(&mass);
    return body;
}

} // namespace

// Each kind, made by its builtin, moves its two bodies as the library moves them under the definition
// the engine promises, converted by hand.
TEST_F(PhysicsJoints, EachKindMovesItsBodiesAsTheLibraryDoes)
{
    const float rad = 3.1415927f / 180.0f;
    // One joint kind: the builtin's name and arguments in pixels and degrees, and a function that
    // fills in the library definition expected from them in metres and radians.
    struct Case {
        const char* name;
        std::vector<RValue> args;  // after the two instances
        std::function<void(b2Body*, b2Body*, b2JointDef**)> reference;
    };
    // The definitions live out here because each reference function hands back a pointer to one,
    // which CreateJoint uses after the function has returned. The rope is a distance joint too,
    // but with a range of lengths.
    b2DistanceJointDef distance;
    b2DistanceJointDef rope;
    b2RevoluteJointDef revolute;
    b2PrismaticJointDef prismatic;
    b2PulleyJointDef pulley;
    b2WheelJointDef wheel;
    b2WeldJointDef weld;
    b2FrictionJointDef friction;
    // Bodies at (100, 100) and (164, 80) pixels.
    const b2Vec2 pa(10.0f, 10.0f), pb(16.4f, 8.0f);
    std::vector<Case> cases = {
        {"physics_joint_distance_create", {V_Real(100), V_Real(100), V_Real(164), V_Real(80), V_Real(0)},
         [&](b2Body* a, b2Body* b, b2JointDef** d) {
             // The length is the distance between the anchors: sqrt(6.4*6.4 + 2*2), about 6.705
             // metres. Equal limits and no stiffness make a rigid rod.
             distance.Initialize(a, b, pa, pb);
             distance.minLength = distance.maxLength = distance.length;
             distance.stiffness = distance.damping = 0;
             *d = &distance;
         }},
        {"physics_joint_rope_create", {V_Real(100), V_Real(100), V_Real(164), V_Real(80), V_Real(68), V_Real(0)},
         [&](b2Body* a, b2Body* b, b2JointDef** d) {
             rope.bodyA = a, rope.bodyB = b;
             rope.localAnchorA = a->GetLocalPoint(pa);
             rope.localAnchorB = b->GetLocalPoint(pb);
             rope.minLength = b2_linearSlop;
             // 68 pixels become 6.8 metres, slightly more than the 6.705 between the anchors, so
             // the rope starts slack and the push has to draw it tight.
             rope.maxLength = rope.length = 6.8f;
             rope.stiffness = rope.damping = 0;
             *d = &rope;
         }},
        {"physics_joint_revolute_create",
         {V_Real(132), V_Real(90), V_Real(-45), V_Real(45), V_Real(1), V_Real(10), V_Real(1), V_Real(1), V_Real(0)},
         [&](b2Body* a, b2Body* b, b2JointDef** d) {
             // The anchor (132, 90) is the midpoint between the two bodies, 13.2 and 9 in metres.
             revolute.Initialize(a, b, b2Vec2(13.2f, 9.0f));
             // The limits are passed in degrees: 45 becomes about 0.785 radians. Motor torque and
             // speed pass through unconverted, torque before speed in the argument list.
             revolute.lowerAngle = -45 * rad, revolute.upperAngle = 45 * rad;
             revolute.enableLimit = true, revolute.maxMotorTorque = 10, revolute.motorSpeed = 1;
             revolute.enableMotor = true;
             *d = &revolute;
         }},
        {"physics_joint_prismatic_create",
         {V_Real(132), V_Real(90), V_Real(1), V_Real(0), V_Real(-10), V_Real(10), V_Real(1), V_Real(5), V_Real(1),
          V_Real(1), V_Real(0)},
         [&](b2Body* a, b2Body* b, b2JointDef** d) {
             prismatic.Initialize(a, b, b2Vec2(13.2f, 9.0f), b2Vec2(1, 0));
             // The limits are lengths, so 10 pixels become 1 metre. Force and motor speed keep
             // their numbers.
             prismatic.lowerTranslation = -1.0f, prismatic.upperTranslation = 1.0f;
             prismatic.enableLimit = true, prismatic.maxMotorForce = 5, prismatic.motorSpeed = 1;
             prismatic.enableMotor = true;
             *d = &prismatic;
         }},
        {"physics_joint_pulley_create",
         {V_Real(100), V_Real(40), V_Real(164), V_Real(40), V_Real(0.5), V_Real(0), V_Real(-0.5), V_Real(0),
          V_Real(1.5), V_Real(0)},
         [&](b2Body* a, b2Body* b, b2JointDef** d) {
             // Two units meet in one call: the ground anchors are room positions in pixels, while
             // the 0.5 and -0.5 on the bodies are local offsets already in metres.
             pulley.Initialize(a, b, b2Vec2(10, 4), b2Vec2(16.4f, 4), a->GetWorldPoint(b2Vec2(0.5f, 0)),
                               b->GetWorldPoint(b2Vec2(-0.5f, 0)), 1.5f);
             // The library's pulley definition starts with collideConnected true, unlike the other
             // kinds, so the builtin's final 0 has to be written out.
             pulley.collideConnected = false;
             *d = &pulley;
         }},
        {"physics_joint_wheel_create",
         {V_Real(164), V_Real(80), V_Real(0), V_Real(1), V_Real(1), V_Real(10), V_Real(2), V_Real(4), V_Real(0.7),
          V_Real(0)},
         [&](b2Body* a, b2Body* b, b2JointDef** d) {
             wheel.Initialize(a, b, pb, b2Vec2(0, 1));
             wheel.enableMotor = true, wheel.maxMotorTorque = 10, wheel.motorSpeed = 2;
             // The builtin takes a frequency of 4 and a damping ratio of 0.7. The library wants
             // stiffness and damping, which depend on the masses of both bodies.
             b2LinearStiffness(wheel.stiffness, wheel.damping, 4, 0.7f, a, b);
             *d = &wheel;
         }},
        {"physics_joint_weld_create", {V_Real(132), V_Real(90), V_Real(30), V_Real(2), V_Real(0.5), V_Real(0)},
         [&](b2Body* a, b2Body* b, b2JointDef** d) {
             weld.Initialize(a, b, b2Vec2(13.2f, 9.0f));
             // Initialize takes the bodies' present angle difference, which is 0 here. The
             // script's 30 degrees replaces it, so the weld starts off its rest angle and turns
             // the bodies.
             weld.referenceAngle = 30 * rad;
             // A weld spring works on rotation, so this conversion uses the inertias where the
             // wheel's uses the masses.
             b2AngularStiffness(weld.stiffness, weld.damping, 2, 0.5f, a, b);
             *d = &weld;
         }},
        {"physics_joint_friction_create", {V_Real(132), V_Real(90), V_Real(3), V_Real(2), V_Real(0)},
         [&](b2Body* a, b2Body* b, b2JointDef** d) {
             friction.Initialize(a, b, b2Vec2(13.2f, 9.0f));
             // Force and torque limits are not scaled by the world's pixel size.
             friction.maxForce = 3, friction.maxTorque = 2;
             *d = &friction;
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each kind, so joints and bodies of the row before cannot disturb this
        // one.
        NewWorld(60, SCALE);
        CInstance* a = Body(100, 100);
        CInstance* b = Body(164, 80);
        // Sleeping also clears a body's velocity, so the clones below start equal. Body a gets no
        // push, so only making the joint can wake it for the check further down.
        BodyOf(a)->SetAwake(false);
        BodyOf(b)->SetAwake(false);
        // Takes the engine world's gravity, since any difference there would show up as a joint
        // error.
        b2World reference(m_world->m_world->GetGravity());
        b2Body* ra = CloneBody(&reference, BodyOf(a));
        b2Body* rb = CloneBody(&reference, BodyOf(b));
        // The same bodies without a joint, to show that the joint acted.
        b2World loose(m_world->m_world->GetGravity());
        CloneBody(&loose, BodyOf(a));
        b2Body* lb = CloneBody(&loose, BodyOf(b));
        // A push so that each joint has work to do.
        for (b2Body* body : {BodyOf(b), rb, lb})
            body->ApplyLinearImpulseToCenter(b2Vec2(2, -1), true);
        std::vector<RValue> args{V_Real(a->i_id), V_Real(b->i_id)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RValue made = Call(c.name, a, args);
        // Ids are positive; a failed create gives -1.
        ASSERT_GT(made.real, 0);
        EXPECT_TRUE(BodyOf(a)->IsAwake());
        EXPECT_TRUE(BodyOf(b)->IsAwake());
        b2JointDef* def = nullptr;
        c.reference(ra, rb, &def);
        // The builtin wakes both bodies, so the reference does the same by hand.
        ra->SetAwake(true);
        rb->SetAwake(true);
        reference.CreateJoint(def);
        // All three worlds take the same step length and iteration counts. Box2D is deterministic,
        // so equal starts give equal paths, apart from rounding in the unit conversions.
        for (int frame = 0; frame < 40; frame++) {
            m_world->m_world->Step(1.0f / 60.0f, 8, 3);
            reference.Step(1.0f / 60.0f, 8, 3);
            loose.Step(1.0f / 60.0f, 8, 3);
        }
        for (auto [mine, theirs] : {std::pair{BodyOf(a), ra}, std::pair{BodyOf(b), rb}}) {
            // Dividing by the scale compares in pixels: 1e-4 pixels is 1e-5 metres.
            EXPECT_NEAR(mine->GetPosition().x / SCALE, theirs->GetPosition().x / SCALE, 1e-4);
            EXPECT_NEAR(mine->GetPosition().y / SCALE, theirs->GetPosition().y / SCALE, 1e-4);
            EXPECT_NEAR(mine->GetAngle(), theirs->GetAngle(), 1e-5);
        }
        // Agreement alone would also hold if neither joint did anything. The pushed body must
        // therefore end up somewhere else than its copy without a joint, in place or in angle.
        b2Vec2 apart = BodyOf(b)->GetPosition() - lb->GetPosition();
        EXPECT_GT(apart.Length() + std::fabs(BodyOf(b)->GetAngle() - lb->GetAngle()), 1e-3f);
    }
}

TEST_F(PhysicsJoints, CollideConnectedFollowsTheArgumentForThePulleyToo)
{
    CInstance* a = Body(100, 100);
    CInstance* b = Body(164, 100);
    // The library's pulley default is true, so 0 is the telling case: it fails if the argument is
    // not passed on.
    for (int collide : {0, 1}) {
        double id = CallReal("physics_joint_pulley_create",
                             a, {V_Real(a->i_id), V_Real(b->i_id), V_Real(100), V_Real(40), V_Real(164), V_Real(40),
                                 V_Real(0), V_Real(0), V_Real(0), V_Real(0), V_Real(1), V_Real(collide)});
        ASSERT_GT(id, 0);
        EXPECT_EQ(Physics_FindJoint(int32_t(id))->joint->GetCollideConnected(), collide == 1);
    }
}

TEST_F(PhysicsJoints, IdsRecordsAndTheirEnds)
{
    CInstance* a = Body(100, 100);
    CInstance* b = Body(164, 100);
    // A rod between the two body centres, 64 pixels long.
    auto rod = [&] {
        return CallReal("physics_joint_distance_create", a,
                        {V_Real(a->i_id), V_Real(b->i_id), V_Real(100), V_Real(100), V_Real(164), V_Real(100), V_Real(0)});
    };
    double first = rod();
    Call("physics_joint_delete", a, {V_Real(first)});
    double second = rod();
    EXPECT_EQ(second, first + 1); // ids are not reused
    EXPECT_EQ(Physics_FindJoint(int32_t(first)), nullptr);
    CPhysicsJoint* record = Physics_FindJoint(int32_t(second));
    ASSERT_NE(record, nullptr);
    // The lookup also works backwards, from the library's joint to its record.
    EXPECT_EQ(Physics_FindJointRecord(record->joint), record);
    // Deleting an unknown id is silent, while reading a value from one raises NO_JOINT, as shown
    // below.
    EXPECT_EQ(Raised([&] { Call("physics_joint_delete", a, {V_Real(987654)}); }), "<none>");

    // The instance's body goes: its joint records go with it.
    b->DestroyPhysicsBody();
    // The rod was made with a as self, but it is removed because it hangs on b's body.
    EXPECT_EQ(Physics_FindJoint(int32_t(second)), nullptr);
    EXPECT_EQ(Raised([&] { Value(second, 0); }), NO_JOINT);
    // The library joint must be gone as well as the record; body a is still in the world.
    EXPECT_EQ(m_world->m_world->GetJointCount(), 0);

    // The world goes: every record of its joints goes too.
    CInstance* c = Body(200, 100);
    double third = CallReal("physics_joint_distance_create", a,
                            {V_Real(a->i_id), V_Real(c->i_id), V_Real(100), V_Real(100), V_Real(200), V_Real(100), V_Real(0)});
    ASSERT_NE(Physics_FindJoint(int32_t(third)), nullptr);
    NewWorld(60, SCALE);
    // The id no longer resolves, so a script that kept it cannot reach a joint of the destroyed
    // world.
    EXPECT_EQ(Physics_FindJoint(int32_t(third)), nullptr);
}

TEST_F(PhysicsJoints, ValueCodes)
{
    // Density 0 makes a static, so it is a fixed point that the other bodies hang from or move
    // against.
    CInstance* a = Body(100, 100, 0);
    CInstance* b = Body(164, 100);
    const double ids[2] = {double(a->i_id), double(b->i_id)};
    double rod = CallReal("physics_joint_distance_create", a,
                          {V_Real(ids[0]), V_Real(ids[1]), V_Real(100), V_Real(100), V_Real(164), V_Real(100), V_Real(0)});
    // The library's joint is read next to the builtin's answer, so that stored metres and reported
    // pixels can be told apart.
    auto* library = static_cast<b2DistanceJoint*>(Physics_FindJoint(int32_t(rod))->joint);
    EXPECT_NEAR(library->GetLength(), 6.4f, 1e-5);
    EXPECT_NEAR(Value(rod, 15), 64, 1e-3);
    // Codes 0 and 2 are the x of the first and second anchor, in pixels.
    EXPECT_NEAR(Value(rod, 0), 100, 1e-3);
    EXPECT_NEAR(Value(rod, 2), 164, 1e-3);
    // Codes a distance joint lacks, and codes outside the table, read 0 and set nothing.
    for (int code : {7, 11, 19, 22, 25, -1})
        EXPECT_EQ(Value(rod, code), 0) << code;
    // Neither write may change the rod; code 7 is the motor speed, which the hinge below does
    // have.
    SetValue(rod, 7, 5);
    SetValue(rod, 25, 5);
    // Code 15 sets metres and reads pixels; the rod holds the new length.
    SetValue(rod, 15, 2);
    // 2 metres at 10 pixels a metre read back as 20.
    EXPECT_NEAR(Value(rod, 15), 20, 1e-3);
    // Both limits move with the length, since a rod with only its rest length changed would still
    // be held at 6.4 metres.
    EXPECT_FLOAT_EQ(library->GetMinLength(), 2);
    EXPECT_FLOAT_EQ(library->GetMaxLength(), 2);
    // Two seconds are enough for the solver to pull b in from 6.4 metres to 2.
    Step(120);
    EXPECT_NEAR((BodyOf(b)->GetPosition() - BodyOf(a)->GetPosition()).Length(), 2.0f, 0.02f);
    // A spring: the frequency and ratio read back as given, the limits open up.
    SetValue(rod, 18, 3);
    SetValue(rod, 17, 0.25);
    // The library holds stiffness and damping and not these two numbers, so reading them back
    // needs more than returning a library field.
    EXPECT_FLOAT_EQ(Value(rod, 18), 3);
    EXPECT_FLOAT_EQ(Value(rod, 17), 0.25);
    EXPECT_GT(library->GetStiffness(), 0);
    // Limits still pinned at 2 metres would leave the spring no room to move.
    EXPECT_GT(library->GetMaxLength(), 1e6f);

    CInstance* c = Body(300, 100);
    double hinge = CallReal("physics_joint_revolute_create", a,
                            {V_Real(ids[0]), V_Real(c->i_id), V_Real(300), V_Real(100), V_Real(-45), V_Real(45), V_Real(1),
                             V_Real(0), V_Real(0), V_Real(0), V_Real(0)});
    auto* revolute = static_cast<b2RevoluteJoint*>(Physics_FindJoint(int32_t(hinge))->joint);
    // 45 degrees is pi/4, or 0.7853982 radians. The limits are stored in radians and read back in
    // degrees by codes 19 and 20.
    EXPECT_FLOAT_EQ(revolute->GetLowerLimit(), -0.7853982f);
    EXPECT_FLOAT_EQ(revolute->GetUpperLimit(), 0.7853982f);
    EXPECT_NEAR(Value(hinge, 19), -45, 1e-4);
    EXPECT_NEAR(Value(hinge, 20), 45, 1e-4);
    EXPECT_EQ(Value(hinge, 21), 1);
    // Code 21 switches the limit, and exactly 0.5 counts as off.
    SetValue(hinge, 21, 0.5);
    EXPECT_EQ(Value(hinge, 21), 0);
    // The library sets both limits in one call, so changing the upper one must pass the present
    // lower one along; the read of code 19 checks that it stayed.
    SetValue(hinge, 20, 60);
    EXPECT_NEAR(Value(hinge, 20), 60, 1e-4);
    EXPECT_NEAR(Value(hinge, 19), -45, 1e-4);
    // Turning c by hand gives the joint a known angle: a is static at angle 0, so the joint reads
    // c's own 0.3.
    BodyOf(c)->SetTransform(BodyOf(c)->GetPosition(), 0.3f);
    EXPECT_NEAR(Value(hinge, 8), 0.3, 1e-6); // radians
    // Put to sleep so that the write to code 7 can be seen to wake c. A sleeping body would not
    // respond to the new motor speed.
    BodyOf(a)->SetAwake(false);
    BodyOf(c)->SetAwake(false);
    SetValue(hinge, 7, 2.5);
    EXPECT_TRUE(BodyOf(c)->IsAwake());
    EXPECT_EQ(Value(hinge, 7), 2.5);
    SetValue(hinge, 10, 7);
    EXPECT_EQ(Value(hinge, 10), 7);

    double wheel = CallReal("physics_joint_wheel_create", a,
                            {V_Real(ids[0]), V_Real(c->i_id), V_Real(300), V_Real(100), V_Real(0), V_Real(1), V_Real(0),
                             V_Real(0), V_Real(0), V_Real(4), V_Real(0.7), V_Real(0)});
    // The frequency and damping ratio come back as they were given, though the library's wheel
    // joint stores stiffness and damping.
    EXPECT_EQ(Value(wheel, 18), 4);
    EXPECT_FLOAT_EQ(Value(wheel, 17), 0.7f);

    double weld = CallReal("physics_joint_weld_create", a,
                           {V_Real(ids[0]), V_Real(c->i_id), V_Real(300), V_Real(100), V_Real(-30), V_Real(0), V_Real(0), V_Real(0)});
    // On a weld, code 8 is the reference angle. It is given in degrees and read in radians: -30
    // becomes about -0.5236.
    EXPECT_NEAR(Value(weld, 8), -30 * 3.1415927 / 180, 1e-6);

    double rope = CallReal("physics_joint_rope_create", a,
                           {V_Real(ids[0]), V_Real(c->i_id), V_Real(100), V_Real(100), V_Real(300), V_Real(100), V_Real(250), V_Real(0)});
    EXPECT_NEAR(Value(rope, 22), 250, 1e-3);
    EXPECT_EQ(Value(rope, 15), 0); // a rope is not a distance joint to the scripts
    SetValue(rope, 22, 30);        // metres
    // 30 metres read back as 300 pixels, the same mixed units as code 15.
    EXPECT_NEAR(Value(rope, 22), 300, 1e-3);

    double rub = CallReal("physics_joint_friction_create", a,
                          {V_Real(ids[0]), V_Real(c->i_id), V_Real(300), V_Real(100), V_Real(3), V_Real(2), V_Real(0)});
    // Code 24 is the force limit and 23 the torque limit, the reverse of the argument order;
    // neither is scaled.
    EXPECT_EQ(Value(rub, 24), 3);
    EXPECT_EQ(Value(rub, 23), 2);
    SetValue(rub, 23, 5);
    EXPECT_EQ(Value(rub, 23), 5);

    double slide = CallReal("physics_joint_prismatic_create", a,
                            {V_Real(ids[0]), V_Real(c->i_id), V_Real(300), V_Real(100), V_Real(1), V_Real(0), V_Real(-10),
                             V_Real(10), V_Real(0), V_Real(4), V_Real(0), V_Real(0), V_Real(0)});
    // Moves c half a metre along the joint's axis, (1, 0), which reads as 5 pixels of travel.
    // Travel counts from where c stood when the joint was made, not from the room's origin.
    BodyOf(c)->SetTransform(BodyOf(c)->GetPosition() + b2Vec2(0.5f, 0), BodyOf(c)->GetAngle());
    EXPECT_NEAR(Value(slide, 11), 5, 1e-3); // pixels
    EXPECT_EQ(Value(slide, 14), 4);

    // Forces and torques read at the current world's update speed (4-6) or the joint's own (9, 13).
    m_world->m_updateSpeed = 30;
    // The step is 1/60 second while the update speed is 30. The two differ on purpose, so the
    // checks show that the readings use 1/30, taken from the world's speed.
    Step(1);
    EXPECT_FLOAT_EQ(Value(hinge, 4), revolute->GetReactionForce(1.0f / 30.0f).x);
    EXPECT_FLOAT_EQ(Value(hinge, 9), revolute->GetMotorTorque(1.0f / 30.0f));
}

TEST_F(PhysicsJoints, GearJoints)
{
    // Static, so both wheels turn against something that does not move.
    CInstance* ground = Body(200, 200, 0);
    CInstance* w1 = Body(100, 100);
    CInstance* w2 = Body(300, 100);
    for (CInstance* w : {w1, w2})
        w->m_physicsObject->body->SetGravityScale(0);
    // Hinges a wheel at its own centre, without limit or motor, so it can spin freely but not
    // travel.
    auto hinge = [&](CInstance* w) {
        return CallReal("physics_joint_revolute_create", ground,
                        {V_Real(ground->i_id), V_Real(w->i_id), V_Real(w->i_x), V_Real(w->i_y), V_Real(0), V_Real(0),
                         V_Real(0), V_Real(0), V_Real(0), V_Real(0), V_Real(0)});
    };
    double h1 = hinge(w1), h2 = hinge(w2);
    // The rod serves as a joint of the wrong kind for a gear. It ends at w2's centre, so it does
    // not hinder that wheel's turning.
    double rod = CallReal("physics_joint_distance_create", ground,
                          {V_Real(ground->i_id), V_Real(w2->i_id), V_Real(200), V_Real(200), V_Real(300), V_Real(100), V_Real(0)});
    // The last argument is the gear ratio, 2.
    auto gear = [&](double j1, double j2) {
        return CallReal("physics_joint_gear_create", ground,
                        {V_Real(w1->i_id), V_Real(w2->i_id), V_Real(j1), V_Real(j2), V_Real(2)});
    };
    int32_t before = m_world->m_world->GetJointCount();
    // A gear takes only revolute and prismatic joints. Given a rod, the call answers -1 and adds
    // nothing to the world.
    EXPECT_EQ(gear(h1, rod), -1);
    EXPECT_EQ(m_world->m_world->GetJointCount(), before);
    EXPECT_EQ(Raised([&] { gear(h1, 999999); }), NO_JOINT);
    double geared = gear(h1, h2);
    ASSERT_GT(geared, 0);
    // Only w1 is pushed; if w2 turns, the gear turned it.
    BodyOf(w1)->ApplyAngularImpulse(5, true);
    Step(30);
    float a1 = BodyOf(w1)->GetAngle(), a2 = BodyOf(w2)->GetAngle();
    // Guards the next check, which would also pass with both wheels standing still.
    EXPECT_GT(std::fabs(a1), 0.1f);
    // A gear keeps the first angle plus the ratio times the second constant. Both began at 0, so
    // if w1 turns by 1 radian, w2 turns by -0.5.
    EXPECT_NEAR(a1 + 2 * a2, 0, 1e-3); // the gear's coordinate stays where it began
    // Deleting a geared joint takes the gear with it: the library would keep a pointer to the joint.
    Call("physics_joint_delete", ground, {V_Real(h2)});
    EXPECT_EQ(Physics_FindJoint(int32_t(geared)), nullptr);
    // Stepping makes the library walk over its remaining joints, so a gear left pointing at the
    // deleted hinge would be used here.
    Step(5);
}

// Deleting all joints of a world takes every record and library joint, a gear over two of them too.
TEST_F(PhysicsJoints, DeletingAllJointsOfAWorld)
{
    CInstance* ground = Body(200, 200, 0);
    CInstance* w1 = Body(100, 100);
    CInstance* w2 = Body(300, 100);
    auto hinge = [&](CInstance* w) {
        return CallReal("physics_joint_revolute_create", ground,
                        {V_Real(ground->i_id), V_Real(w->i_id), V_Real(w->i_x), V_Real(w->i_y), V_Real(0), V_Real(0),
                         V_Real(0), V_Real(0), V_Real(0), V_Real(0), V_Real(0)});
    };
    double h1 = hinge(w1), h2 = hinge(w2);
    // The gear depends on h1 and h2, so deleting the joints one after another also has to cope
    // with a gear that goes together with one of its hinges.
    double geared = CallReal("physics_joint_gear_create", ground,
                             {V_Real(w1->i_id), V_Real(w2->i_id), V_Real(h1), V_Real(h2), V_Real(1)});
    double rod = CallReal("physics_joint_distance_create", ground,
                          {V_Real(ground->i_id), V_Real(w2->i_id), V_Real(200), V_Real(200), V_Real(300), V_Real(100), V_Real(0)});
    // Two hinges, the gear and the rod.
    ASSERT_EQ(m_world->m_world->GetJointCount(), 4);
    m_world->DeleteAllJoints();
    EXPECT_EQ(m_world->m_world->GetJointCount(), 0);
    for (double id : {h1, h2, geared, rod})
        EXPECT_EQ(Physics_FindJoint(int32_t(id)), nullptr) << id;
    double next = hinge(w1);
    // The id counter goes on after a mass delete; the rod had the last id given out.
    EXPECT_EQ(next, rod + 1);
    // The world must still be usable with its one new joint.
    Step(2);
}

TEST_F(PhysicsJoints, InstanceArgumentsAndFailures)
{
    int32_t crowd = PhysicsObject("crowd");
    CInstance* me = Body(100, 100);
    CInstance* you = Body(164, 100);
    CInstance* first = Spawn(crowd, 0, 0);
    CInstance* second = Spawn(crowd, 10, 0);
    (void)second;
    // Only the first of the two crowd instances gets a body. A lookup by object that picked the
    // second would fail for want of one.
    for (CInstance* i : {first}) {
        int32_t id = static_cast<int32_t>(CallReal("physics_fixture_create", nullptr));
        Call("physics_fixture_set_circle_shape", nullptr, {V_Real(id), V_Real(4)});
        CallReal("physics_fixture_bind", i, {V_Real(id), V_Real(-1)});
    }
    // Exists as an instance but has no body, which is a different failure from an id that names
    // nothing.
    CInstance* bare = Spawn(m_plain, 50, 50);
    // Calls a builtin with separate self and other instances, so that -1 and -2 can resolve to
    // different parties, and returns the new joint's id or -1.
    auto create = [&](const char* name, std::vector<RValue> rest, double one, double two, CInstance* self,
                      CInstance* other) {
        std::vector<RValue> args{V_Real(one), V_Real(two)};
        args.insert(args.end(), rest.begin(), rest.end());
        // The builtins may not be registered yet when the first call is made, and the index lookup
        // below needs the name to be known.
        int32_t index = -1;
        if (!Code_Function_Find(name, &index))
            Physics_RegisterFunctions();
        RValue result = Builtin_CallIndex(Builtin_Index(name), int(args.size()), args.data(), self, other);
        return result.real;
    };
    const std::vector<RValue> rod{V_Real(0), V_Real(0), V_Real(1), V_Real(1), V_Real(0)};
    const std::vector<RValue> wheel{V_Real(0), V_Real(0), V_Real(0), V_Real(1), V_Real(0), V_Real(0), V_Real(0),
                                    V_Real(2), V_Real(0.7), V_Real(0)};
    const std::vector<RValue> ropeArgs{V_Real(0), V_Real(0), V_Real(1), V_Real(1), V_Real(10), V_Real(0)};
    // Reads the two instances back from the library joint's bodies, so the checks cover what was
    // really joined and in which order. An id without a joint gives a pair of nulls.
    auto partiesOf = [&](double id) {
        CPhysicsJoint* j = Physics_FindJoint(int32_t(id));
        return j ? std::pair{PhysicsBody_Instance(j->joint->GetBodyA()), PhysicsBody_Instance(j->joint->GetBodyB())}
                 : std::pair<CInstance*, CInstance*>{nullptr, nullptr};
    };
    // -1 is the calling instance and -2 the other one.
    EXPECT_EQ(partiesOf(create("physics_joint_distance_create", rod, -1, -2, me, you)), (std::pair{me, you}));
    // An object index stands for its first instance.
    EXPECT_EQ(partiesOf(create("physics_joint_distance_create", rod, you->i_id, crowd, me, me)), (std::pair{you, first}));

    struct Failure {
        const char* name;
        std::vector<RValue> rest;
        int32_t one, two;
        const char* message;
    };
    // Three kinds of failure: an id that names no instance, an instance without a body, and values
    // the library would assert on. The last kind includes a body joined to itself, a lower limit
    // of 10 above an upper of -10, a force of -1 and a pulley ratio of 0. Their messages end in a
    // space, which the second loop below uses to pick them out.
    const Failure failures[] = {
        {"physics_joint_distance_create", rod, me->i_id, -3, "Unable to find instance: -3"},
        {"physics_joint_distance_create", rod, 424242, -3, "Unable to find instance: 424242"}, // the first is resolved first
        {"physics_joint_wheel_create", wheel, me->i_id, bare->i_id,
         "physics_joint_wheel_create: An instance does not have an associated physics representation"},
        {"physics_joint_rope_create", ropeArgs, bare->i_id, me->i_id,
         "physics_rope_distance_create: An instance does not have an associated physics representation"},
        // What the library would assert on raises its condition and makes nothing.
        {"physics_joint_distance_create", rod, me->i_id, me->i_id, "def->bodyA != def->bodyB "},
        {"physics_joint_revolute_create",
         {V_Real(0), V_Real(0), V_Real(10), V_Real(-10), V_Real(1), V_Real(0), V_Real(0), V_Real(0), V_Real(0)}, me->i_id,
         you->i_id, "m_lowerAngle <= m_upperAngle "},
        {"physics_joint_friction_create", {V_Real(0), V_Real(0), V_Real(-1), V_Real(1), V_Real(0)}, me->i_id, you->i_id,
         "b2IsValid(force) && force >= 0.0f "},
        {"physics_joint_pulley_create",
         {V_Real(0), V_Real(0), V_Real(50), V_Real(0), V_Real(0), V_Real(0), V_Real(0), V_Real(0), V_Real(0), V_Real(0)},
         me->i_id, you->i_id, "ratio > b2_epsilon "},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.message);
        int32_t joints = m_world->m_world->GetJointCount();
        // Each failing call is made twice: uncaught to read its message, then caught to see its
        // return value.
        EXPECT_EQ(Raised([&] { create(f.name, f.rest, f.one, f.two, me, me); }), f.message);
        CatchingScope catching;
        EXPECT_EQ(create(f.name, f.rest, f.one, f.two, me, me), -1);
        // Covers both attempts: a joint made before the check failed would be left in the world
        // without an id.
        EXPECT_EQ(m_world->m_world->GetJointCount(), joints);
    }
    // Without "-debug" no assertion handler is installed: what the library would assert on still makes
    // nothing, but raises nothing either.
    g_PhysicsAssertHook = nullptr;
    for (const Failure& f : failures) {
        // Rows about missing instances or bodies do not depend on the handler, so they are left
        // out here.
        if (f.message[std::strlen(f.message) - 1] != ' ')
            continue; // not an assertion row
        SCOPED_TRACE(f.message);
        int32_t joints = m_world->m_world->GetJointCount();
        // Starts at 0 so that the -1 below can only have come from the call.
        double made = 0;
        EXPECT_EQ(Raised([&] { made = create(f.name, f.rest, f.one, f.two, me, me); }), "<none>");
        EXPECT_EQ(made, -1);
        EXPECT_EQ(m_world->m_world->GetJointCount(), joints);
    }
    // The checks that follow expect assertion messages again, and the hook would stay cleared for
    // later tests too.
    Physics_InitAssertHandler();

    // A value the library would assert on changes nothing.
    double hinge = create("physics_joint_revolute_create",
                          {V_Real(132), V_Real(100), V_Real(-10), V_Real(10), V_Real(1), V_Real(0), V_Real(0), V_Real(0), V_Real(0)},
                          me->i_id, you->i_id, me, me);
    // A lower limit of 20 would pass the upper limit of 10. The condition is tested before the
    // write, so the old -10 still stands below.
    EXPECT_EQ(Raised([&] { SetValue(hinge, 19, 20); }), "lower <= upper ");
    EXPECT_NEAR(Value(hinge, 19), -10, 1e-4);
    double rub = create("physics_joint_friction_create", {V_Real(0), V_Real(0), V_Real(1), V_Real(1), V_Real(0)},
                        me->i_id, you->i_id, me, me);
    EXPECT_EQ(Raised([&] { SetValue(rub, 24, -2); }), "b2IsValid(force) && force >= 0.0f ");
    EXPECT_EQ(Value(rub, 24), 1);

    // The motor switch leaves a distance joint alone; joint builtins name a missing joint.
    double plain = create("physics_joint_distance_create", rod, me->i_id, you->i_id, me, me);
    // A distance joint has no motor. The call is silent because the joint exists and merely lacks
    // the feature, unlike a missing joint.
    EXPECT_EQ(Raised([&] { Call("physics_joint_enable_motor", me, {V_Real(plain), V_Real(1)}); }), "<none>");
    for (const char* name : {"physics_joint_enable_motor", "physics_joint_get_value", "physics_joint_set_value"})
        EXPECT_EQ(Raised([&] { Call(name, me, {V_Real(31337), V_Real(1), V_Real(1)}); }), NO_JOINT) << name;
    {
        CatchingScope catching;
        // Under catching the builtin returns after its report without storing a result, so a
        // caller must not take this value for a reading of 0.
        RValue left = Call("physics_joint_get_value", me, {V_Real(31337), V_Real(0)});
        EXPECT_TRUE(Builtin_Unwritten(left)); // left as passed
    }

    // Without a world.
    m_room.m_physicsWorld = nullptr;
    EXPECT_EQ(Raised([&] { create("physics_joint_distance_create", rod, me->i_id, you->i_id, me, me); }),
              NO_WORLD_MESSAGE);
    // The world is looked for before the joint: this id exists, and even an unknown one is silent
    // when there is a world.
    EXPECT_EQ(Raised([&] { Call("physics_joint_delete", me, {V_Real(plain)}); }), NO_WORLD_MESSAGE);
    // Put back so that the teardown finds the room as SetUp left it.
    m_room.m_physicsWorld = m_world;
}
