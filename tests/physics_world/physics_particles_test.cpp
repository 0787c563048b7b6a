// Soft-body particles: creation and the byte-buffer records, the motion rule after every library step,
// deletion and flags, the settings and the builtins' failures.
#include "support/physics_particle_fixture.h"

#include <cmath>
#include <string>

#include "data/ds_container.h"
#include "data/ds_list.h"
#include "data/ds_native.h"

namespace {

// Creates single particles through the builtins, steps the world and checks the result in the
// particle array, in the byte records written to buffers and through the getters. Creation appends
// at the end, deletion marks, and the next step removes marked particles while the rest keep their
// order, so an index holds until a step that removes something. The category given at creation
// lands in userData and serves as the identity that survives such a shift. Builtin arguments are
// in pixels, while positions and speeds in the array are in metres.
TEST_F(Particles, CreationReadsBackThroughTheDataRecords)
{
    EXPECT_EQ(Create(100, 50, 10, 0, 0x80, 255, 1, 7), 0);
    EXPECT_NEAR(Particle(0).position.x, 10, 1e-5);
    EXPECT_NEAR(Particle(0).velocity.x, 1, 1e-6);
    EXPECT_EQ(Create(-20, 30, 0, -40, 1, 0x00FF00, 1.5, -3), 1);
    EXPECT_EQ(Count(), 2);

    // Every field of both particles: 2 records of 4 + 8 + 8 + 4 + 4 bytes, the position kept.
    int32_t all = NewBuffer();
    // The mask 31 asks for all five fields, in the order flags, position, velocity, colour,
    // category, 28 bytes a record. The result is -1 on success too.
    EXPECT_EQ(CallReal("physics_particle_get_data", nullptr, {V_Real(all), V_Real(31)}), -1);
    IBuffer* b = Buffer_Get(all);
    EXPECT_EQ(b->m_position, 0);
    EXPECT_EQ(b->m_usedSize, 56);
    EXPECT_EQ(At<uint32_t>(all, 0), 0x80u);
    EXPECT_FLOAT_EQ(At<float>(all, 4), 100);
    EXPECT_FLOAT_EQ(At<float>(all, 8), 50);
    EXPECT_FLOAT_EQ(At<float>(all, 12), 10);
    EXPECT_FLOAT_EQ(At<float>(all, 16), 0);
    // Red enters in the lowest byte and leaves in the third, as the record swaps red and blue and
    // puts alpha on top.
    EXPECT_EQ(At<uint32_t>(all, 20), 0xFFFF0000u);  // pure red, alpha 255
    EXPECT_EQ(At<int32_t>(all, 24), 7);
    EXPECT_EQ(At<uint32_t>(all, 28), 1u);
    EXPECT_FLOAT_EQ(At<float>(all, 32), -20);
    EXPECT_FLOAT_EQ(At<float>(all, 44), -40);
    EXPECT_EQ(At<uint32_t>(all, 48), 0x7E00FF00u);  // alpha 1.5: the low 8 bits of 382
    EXPECT_EQ(At<int32_t>(all, 52), -3);

    // Position and colour of three particles after a seek: written from there, the position put back.
    EXPECT_EQ(Create(0, 0, 0, 0), 2);
    int32_t some = NewBuffer();
    Buffer_Get(some)->Seek(BUFFER_SEEK_START, 4);
    // The bit 64 selects no field, so a record is 8 + 4 = 12 bytes and three of them take 36. They
    // start at the seek position 4, which puts the second record at 16.
    CallReal("physics_particle_get_data", nullptr, {V_Real(some), V_Real(2 + 8 + 64)});
    EXPECT_EQ(Buffer_Get(some)->m_position, 4);
    EXPECT_EQ(Buffer_Get(some)->m_usedSize, 4 + 36);
    EXPECT_FLOAT_EQ(At<float>(some, 4 + 12), -20);

    // One particle: the one named; the count itself, a negative index and flags 0 write nothing.
    int32_t one = NewBuffer();
    EXPECT_EQ(CallReal("physics_particle_get_data_particle", nullptr, {V_Real(1), V_Real(one), V_Real(16)}), -1);
    EXPECT_EQ(Buffer_Get(one)->m_usedSize, 4);
    EXPECT_EQ(At<int32_t>(one, 0), -3);
    int32_t none = NewBuffer();
    // Valid indices are 0 to 2 here, so 3 is the first one past the end. Bad particle indices are
    // ignored without raising, unlike a bad buffer.
    for (double index : {3.0, -1.0}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(CallReal("physics_particle_get_data_particle", nullptr, {V_Real(index), V_Real(none), V_Real(31)}),
                  -1);
    }
    CallReal("physics_particle_get_data_particle", nullptr, {V_Real(0), V_Real(none), V_Real(0)});
    EXPECT_EQ(Buffer_Get(none)->m_usedSize, 0);
    EXPECT_EQ(Buffer_Get(none)->m_position, 0);
}

TEST_F(Particles, DataWithoutParticlesOrBufferWritesNothing)
{
    int32_t b = NewBuffer();
    CallReal("physics_particle_get_data", nullptr, {V_Real(b), V_Real(31)});
    EXPECT_EQ(Buffer_Get(b)->m_usedSize, 0);
    Create(0, 0, 0, 0);
    EXPECT_EQ(Raised([&] { Call("physics_particle_get_data", nullptr, {V_Real(999), V_Real(31)}); }),
              "Illegal Buffer Index");
    EXPECT_EQ(Raised([&] { Call("physics_particle_get_data_particle", nullptr, {V_Real(0), V_Real(-1), V_Real(31)}); }),
              "Illegal Buffer Index");
    CatchingScope catching;
    EXPECT_EQ(CallReal("physics_particle_get_data", nullptr, {V_Real(999), V_Real(31)}), -1);
}

TEST_F(Particles, MaximumCountRefusesNewParticlesAndKeepsOldOnes)
{
    CallReal("physics_particle_set_max_count", nullptr, {V_Real(2)});
    EXPECT_EQ(Create(0, 0, 0, 0), 0);
    EXPECT_EQ(Create(1, 0, 0, 0), 1);
    EXPECT_EQ(Create(2, 0, 0, 0), -1);
    EXPECT_EQ(Count(), 2);
    // Lowering the maximum below the present count removes nothing; it just blocks further
    // creation.
    CallReal("physics_particle_set_max_count", nullptr, {V_Real(1)});
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Create(3, 0, 0, 0), -1);
    CallReal("physics_particle_set_max_count", nullptr, {V_Real(0)});
    EXPECT_EQ(Create(4, 0, 0, 0), 2);
}

TEST_F(Particles, FreeAndWallParticlesFollowTheMotionRule)
{
    const float dt = 1.0f / 60;  // update speed 60 at 30 frames a second: two sub-steps a frame
    Create(100, 50, 30, -20);
    // The wall particle gets the same speed and gravity as the free one but must stay exactly
    // where it was put, hence the exact comparison below.
    Create(300, 50, 30, -20, PHYSICS_PARTICLE_WALL);
    CallReal("physics_particle_set_gravity_scale", nullptr, {V_Real(0.5)});
    b2Vec2 gravity = 0.5f * m_world->m_world->GetGravity();
    b2Vec2 p(100 * SCALE, 50 * SCALE), v(30 * SCALE, -20 * SCALE);
    for (int frame = 0; frame < 45; ++frame) {
        PhysicsWorld_Update(m_world, 30, false);
        // Speed is updated before position, so a step moves with the new speed. Over the 90 steps
        // the other order would miss by 90 * dt * dt = 0.025 times the gravity. No damping term
        // appears, though the damping setting is 1 by default.
        for (int step = 0; step < 2; ++step) {
            v += dt * gravity;
            p += dt * v;
        }
    }
    EXPECT_NEAR(Particle(0).position.x, p.x, 1e-4);
    EXPECT_NEAR(Particle(0).position.y, p.y, 1e-4);
    EXPECT_NEAR(Particle(0).velocity.y, v.y, 1e-4);
    // y grows downwards: the particle starts out rising at 20 px a second and has to end below its
    // start.
    EXPECT_GT(Particle(0).position.y, 50 * SCALE);
    EXPECT_EQ(Particle(1).position, b2Vec2(300 * SCALE, 50 * SCALE));

    // Gravity scale 0: no fall, the speed it has stays.
    CallReal("physics_particle_set_gravity_scale", nullptr, {V_Real(0)});
    b2Vec2 before = Particle(0).position, speed = Particle(0).velocity;
    PhysicsWorld_Update(m_world, 30, false);
    EXPECT_EQ(Particle(0).velocity, speed);
    EXPECT_NEAR(Particle(0).position.x, before.x + 2 * dt * speed.x, 1e-5);
    EXPECT_NEAR(Particle(0).position.y, before.y + 2 * dt * speed.y, 1e-5);
}

TEST_F(Particles, ASolidBoxHoldsAParticleAboveItAndASensorDoesNot)
{
    int32_t ground = PhysicsObject("ground", 1, {{-200, -10}, {200, -10}, {200, 10}, {-200, 10}}, 0);
    int32_t zone = PhysicsObject("zone", 1, {{-50, -10}, {50, -10}, {50, 10}, {-50, 10}}, 0);
    Object_Data(zone)->m_isSensor = 1;
    Spawn(ground, 200, 300);  // top at y = 290
    Spawn(zone, 600, 300);
    CallReal("physics_particle_set_radius", nullptr, {V_Real(2)});
    Create(200, 200, 0, 0);
    Create(600, 200, 0, 0);
    // In metres the top is at 29 and the radius is 0.2. The centre may sink to y = 28.8, checked
    // after each frame, and has to come to rest past y = 28.6.
    float top = 290 * SCALE, radius = 2 * SCALE;
    for (int frame = 0; frame < 120; ++frame) {
        PhysicsWorld_Update(m_world, 30, false);
        ASSERT_LE(Particle(0).position.y, top - radius + 1e-4) << frame;
    }
    // It rests where the box's push balances its weight: touching, closer than a diameter.
    EXPECT_GT(Particle(0).position.y, top - 2 * radius);
    EXPECT_NEAR(Particle(0).position.x, 200 * SCALE, 1e-4);
    EXPECT_NEAR(Particle(0).velocity.y, 0, 1e-3);
    // The zone's lower edge is at 300 + 10 = 310 px, so this particle has passed right through it.
    EXPECT_GT(Particle(1).position.y, 310 * SCALE);
}

TEST_F(Particles, ParticlesLostAtInfinityOrWithoutNumbersStepWithoutHarm)
{
    int32_t ground = PhysicsObject("ground", 1, {{-200, -10}, {200, -10}, {200, 10}, {-200, 10}}, 0);
    Spawn(ground, 0, 300);
    // 3e38 lies just under the largest float, about 3.4e38, so the value itself is finite but sums
    // of such values overflow.
    const float huge = 3e38f, inf = INFINITY, nan = NAN;
    Create(0, 0, 0, huge);
    Create(0, 0, huge, huge);
    Create(inf, 0, 0, 10);
    Create(0, nan, 0, 10);
    Create(0, 200, 0, nan);
    Create(0, 200, -inf, 0);
    // An ordinary particle as the control, created at the same point as the two before it. It has
    // to land as if they were not there, so a NaN or an infinity must not spread to it.
    Create(0, 200, 0, 0);
    for (int frame = 0; frame < 120; ++frame)
        PhysicsWorld_Update(m_world, 30, false);
    // Lost particles are kept, not dropped: the count stays 7 and the data builtin still writes a
    // record of 28 bytes for each.
    EXPECT_EQ(Count(), 7);
    // Resting on the ground: within a diameter (20 px) of its top, no nearer than a radius.
    EXPECT_LE(Particle(6).position.y, 280 * SCALE + 1e-4);
    EXPECT_GT(Particle(6).position.y, 270 * SCALE);
    int32_t b = NewBuffer();
    CallReal("physics_particle_get_data", nullptr, {V_Real(b), V_Real(31)});
    EXPECT_EQ(Buffer_Get(b)->m_usedSize, 7 * 28);
}

TEST_F(Particles, DeletionsMarkAndTheNextStepRemovesKeepingTheOrder)
{
    for (int i = 0; i < 5; ++i)
        Create(10.0f * static_cast<float>(i), 0, 0, 0, 0, 0, 1, i + 1);
    CallReal("physics_particle_delete", nullptr, {V_Real(1)});
    // Setting the marked flag by hand works just like the delete builtin, which gives two
    // removals: indices 1 and 3, categories 2 and 4.
    CallReal("physics_particle_set_flags", nullptr, {V_Real(3), V_Real(PHYSICS_PARTICLE_MARKED)});
    // 5 equals the count and is the first index past the end; 1e12 does not fit in 32 bits, so it
    // must not wrap round to a valid index.
    for (double outside : {-1.0, 5.0, 1e12}) {
        CallReal("physics_particle_delete", nullptr, {V_Real(outside)});
        CallReal("physics_particle_set_flags", nullptr, {V_Real(outside), V_Real(PHYSICS_PARTICLE_MARKED)});
    }
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(Particle(1).userData, 2);  // still readable until the step
    PhysicsWorld_Update(m_world, 30, false);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Particle(0).userData, 1);
    EXPECT_EQ(Particle(1).userData, 3);
    EXPECT_EQ(Particle(2).userData, 5);
    // A paused world does not step, so marked particles stay.
    CallReal("physics_particle_delete", nullptr, {V_Real(0)});
    m_world->m_paused = true;
    PhysicsWorld_Update(m_world, 30, false);
    EXPECT_EQ(Count(), 3);
}

// The list's items as x, y pairs; the particles at the points given, category = position in the list + 1.
class RegionDeletes : public Particles {
protected:
    void TearDown() override
    {
        // Lists are gathered in m_lists so that they are destroyed here even when a test stops
        // half way. This runs before the base class takes down its part.
        for (int32_t list : m_lists)
            DsTable_Destroy(DS_KIND_LIST, list);
        Particles::TearDown();
    }
    int32_t List(std::initializer_list<double> items)
    {
        int32_t list = DsList_Create();
        m_lists.push_back(list);
        for (double item : items) {
            RValue v = V_Real(item);
            DsList_Get(list)->Add(&v);
        }
        return list;
    }
    // Categories run on over repeated calls in a test: after a first Put of three points, a second
    // one gives 4 and 5.
    void Put(std::initializer_list<std::pair<float, float>> points)
    {
        for (auto [x, y] : points)
            Create(x, y, 0, 0, 0, 0, 1, ++m_category);
    }
    // The categories still there after a step.
    std::vector<int64_t> Left()
    {
        // Runs a world step, so calling this changes the world: marked particles go, and the
        // others fall unless gravity is off.
        PhysicsWorld_Update(m_world, 30, false);
        std::vector<int64_t> out;
        for (int32_t i = 0; i < Count(); ++i)
            out.push_back(Particle(i).userData);
        return out;
    }
    std::vector<int32_t> m_lists;
    int32_t m_category = 0;
};

TEST_F(RegionDeletes, CircleAndBoxTakeWhatTheyHoldAtTheNextStep)
{
    CallReal("physics_particle_set_gravity_scale", nullptr, {V_Real(0)});
    // From (100, 100) the first four lie 0, 28, 32 and 29 px away, so a radius of 30 takes 1, 2
    // and 4. From (300, 300) the offsets 38 across and 22 down lie within the half extents 40 and
    // 24, while 42 and 26 do not, so 5, 6 and 7 go.
    Put({{100, 100}, {128, 100}, {132, 100}, {100, 71}, {300, 300}, {338, 300}, {300, 322}, {342, 300}, {300, 326}});
    CallReal("physics_particle_delete_region_circle", nullptr, {V_Real(100), V_Real(100), V_Real(30)});
    CallReal("physics_particle_delete_region_box", nullptr, {V_Real(300), V_Real(300), V_Real(40), V_Real(24)});
    EXPECT_EQ(Count(), 9);
    EXPECT_EQ(Left(), (std::vector<int64_t>{3, 8, 9}));
    // A negative radius or half extent holds nothing.
    CallReal("physics_particle_delete_region_circle", nullptr, {V_Real(132), V_Real(100), V_Real(-30)});
    CallReal("physics_particle_delete_region_box", nullptr, {V_Real(342), V_Real(300), V_Real(-40), V_Real(24)});
    EXPECT_EQ(Left(), (std::vector<int64_t>{3, 8, 9}));
}

TEST_F(RegionDeletes, APolygonFromTheListUsesItsFirstEightPoints)
{
    CallReal("physics_particle_set_gravity_scale", nullptr, {V_Real(0)});
    // Seven numbers: the triangle (0, 0), (100, 0), (0, 100); the seventh number is no point.
    Put({{20, 20}, {300, 10}, {80, 80}});
    // The particle at (80, 80) is within the triangle's bounding box but beyond its slanted side,
    // since 80 + 80 > 100, so the true outline has to decide.
    CallReal("physics_particle_delete_region_poly", nullptr, {V_Real(List({0, 0, 100, 0, 0, 100, 1000}))});
    EXPECT_EQ(Left(), (std::vector<int64_t>{2, 3}));
    // Twenty numbers: the square twice over makes the 8 points; the ninth and tenth would reach x = 400.
    int32_t square = List({0, 0, 100, 0, 100, 100, 0, 100, 0, 0, 100, 0, 100, 100, 0, 100, 400, 0, 400, 100});
    // These get categories 4 and 5. Particle 3 at (80, 80) is still there and falls inside the
    // square too, which leaves 2 and 5, both at x = 300, where corners at x = 400 would have taken
    // them.
    Put({{50, 50}, {300, 50}});
    CallReal("physics_particle_delete_region_poly", nullptr, {V_Real(square)});
    EXPECT_EQ(Left(), (std::vector<int64_t>{2, 5}));
}

TEST_F(RegionDeletes, ARefusedPolygonOrMissingListRaisesAndDeletesNothing)
{
    Put({{0, 0}, {10, 10}});
    // Two numbers make a point and an odd last one is dropped, so one number gives no points and
    // five give two. Six numbers on a diagonal make three points without area.
    const struct {
        std::vector<double> items;
        const char* message;
    } cases[] = {
        {{0}, "3 <= count && count <= b2_maxPolygonVertices "},
        {{0, 0, 100, 0, 0}, "3 <= count && count <= b2_maxPolygonVertices "},
        {{0, 0, 50, 50, 100, 100}, "area > b2_epsilon "},
    };
    for (const auto& c : cases) {
        int32_t list = DsList_Create();
        m_lists.push_back(list);
        for (double item : c.items) {
            RValue v = V_Real(item);
            DsList_Get(list)->Add(&v);
        }
        std::string raised = Raised([&] { Call("physics_particle_delete_region_poly", nullptr, {V_Real(list)}); });
        EXPECT_EQ(raised, c.message) << c.items.size();
    }
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(Particle(i).flags, 0u);
    // An empty list does nothing; a missing one raises.
    EXPECT_EQ(Raised([&] { Call("physics_particle_delete_region_poly", nullptr, {V_Real(List({}))}); }), "<none>");
    for (double missing : {-1.0, 9999.0})
        EXPECT_EQ(Raised([&] { Call("physics_particle_delete_region_poly", nullptr, {V_Real(missing)}); }),
                  "Data structure with index does not exist.");
    // A good triangle as the closing check: it takes both particles, including the one right on
    // its corner at (0, 0).
    CallReal("physics_particle_delete_region_poly", nullptr, {V_Real(List({0, 0, 100, 0, 0, 100}))});
    EXPECT_EQ(Left(), (std::vector<int64_t>{}));
}

TEST_F(Particles, CategoryFlagsReachTheirCategoryOrEveryParticle)
{
    Create(0, 0, 0, 0, 0, 0, 1, 1);
    Create(0, 0, 0, 0, 0, 0, 1, 2);
    Create(0, 0, 0, 0, 0, 0, 1, 1);
    CallReal("physics_particle_set_category_flags", nullptr, {V_Real(1), V_Real(64)});
    EXPECT_EQ(Particle(0).flags, 64u);
    EXPECT_EQ(Particle(1).flags, 0u);
    EXPECT_EQ(Particle(2).flags, 64u);
    // Category 0 stands for all particles, so those of category 0 cannot be addressed apart
    // through this builtin. The new flags replace the old: 64 is gone afterwards.
    CallReal("physics_particle_set_category_flags", nullptr, {V_Real(0), V_Real(PHYSICS_PARTICLE_WALL)});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Particle(i).flags, PHYSICS_PARTICLE_WALL);
    CallReal("physics_particle_set_flags", nullptr, {V_Real(1), V_Real(0x10)});
    EXPECT_EQ(Particle(1).flags, 0x10u);
}

TEST_F(Particles, SettingsRoundTripAndTheRadiusStaysPositive)
{
    EXPECT_EQ(CallReal("physics_particle_get_max_count", nullptr), 0);
    EXPECT_NEAR(CallReal("physics_particle_get_radius", nullptr), 10, 1e-4);  // 1 m at 0.1
    EXPECT_EQ(CallReal("physics_particle_get_density", nullptr), 1);
    EXPECT_EQ(CallReal("physics_particle_get_damping", nullptr), 1);
    EXPECT_EQ(CallReal("physics_particle_get_gravity_scale", nullptr), 1);
    // The values differ from the defaults and from one another, so a setter or getter wired to the
    // wrong field would show.
    const struct {
        const char* setter;
        const char* getter;
        double value;
    } rows[] = {
        {"physics_particle_set_max_count", "physics_particle_get_max_count", 40},
        {"physics_particle_set_radius", "physics_particle_get_radius", 4},
        {"physics_particle_set_density", "physics_particle_get_density", 2.5},
        {"physics_particle_set_damping", "physics_particle_get_damping", 0.25},
        {"physics_particle_set_gravity_scale", "physics_particle_get_gravity_scale", -0.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setter);
        CallReal(row.setter, nullptr, {V_Real(row.value)});
        EXPECT_NEAR(CallReal(row.getter, nullptr), row.value, 1e-5);
    }
    EXPECT_NEAR(m_world->m_particles.radius, 0.4f, 1e-6);
    // Unusable radii are ignored instead of clamped, so the 4 px set above must still be there.
    // The list covers zero, negative, NaN and infinite values.
    for (double bad : {0.0, -3.0, double(NAN), double(INFINITY)}) {
        CallReal("physics_particle_set_radius", nullptr, {V_Real(bad)});
        EXPECT_NEAR(CallReal("physics_particle_get_radius", nullptr), 4, 1e-5) << bad;
    }
}

TEST_F(Particles, WithoutAWorldEachBuiltinRaisesItsName)
{
    // The prefix is what the builtin calls itself in its error text. It differs from the name for
    // several rows, such as physics_particle_get_radius, reported as physics_particle_radius, so
    // it cannot be derived from the name. hasResult tells whether the builtin writes a result.
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* prefix;
        bool hasResult;
    } rows[] = {
        {"physics_particle_create", std::vector<RValue>(8, V_Real(0)), "physics_particle_create", true},
        {"physics_particle_delete", {V_Real(0)}, "physics_particle_delete", false},
        {"physics_particle_set_flags", {V_Real(0), V_Real(0)}, "physics_particle_set_flags", false},
        {"physics_particle_set_category_flags", {V_Real(0), V_Real(0)}, "physics_particle_set_category_flags", false},
        {"physics_particle_count", {}, "physics_particle_count", true},
        {"physics_particle_get_data", {V_Real(0), V_Real(0)}, "physics_particle_data", true},
        {"physics_particle_get_data_particle", {V_Real(0), V_Real(0), V_Real(0)}, "physics_particle_get_data_particle",
         true},
        {"physics_particle_get_max_count", {}, "physics_particle_max_count", true},
        {"physics_particle_set_max_count", {V_Real(0)}, "physics_particle_set_max_count", false},
        {"physics_particle_get_radius", {}, "physics_particle_radius", true},
        {"physics_particle_set_radius", {V_Real(1)}, "physics_particle_set_radius", false},
        {"physics_particle_get_density", {}, "physics_particle_density", true},
        {"physics_particle_set_density", {V_Real(1)}, "physics_particle_set_density", false},
        {"physics_particle_get_damping", {}, "physics_particle_damping", true},
        {"physics_particle_set_damping", {V_Real(1)}, "physics_particle_set_damping", false},
        {"physics_particle_get_gravity_scale", {}, "physics_particle_gravity_scale", true},
        {"physics_particle_set_gravity_scale", {V_Real(1)}, "physics_particle_set_gravity_scale", false},
        {"physics_particle_delete_region_circle", std::vector<RValue>(3, V_Real(0)),
         "physics_particle_delete_region_circle", false},
        {"physics_particle_delete_region_box", std::vector<RValue>(4, V_Real(0)), "physics_particle_delete_region_box",
         false},
        {"physics_particle_delete_region_poly", {V_Real(0)}, "physics_particle_delete_region_poly", false},
        {"physics_particle_draw", std::vector<RValue>(4, V_Real(0)), "physics_particles_draw", false},
        {"physics_particle_draw_ext", std::vector<RValue>(9, V_Real(0)), "physics_particles_draw", false},
        {"physics_particle_group_begin", std::vector<RValue>(12, V_Real(0)), "physics_particle_group_begin", false},
        {"physics_particle_group_circle", {V_Real(1), V_Real(0)}, "physics_particle_group_circle", false},
        {"physics_particle_group_box", std::vector<RValue>(3, V_Real(1)), "physics_particle_group_box", false},
        {"physics_particle_group_polygon", {V_Real(0)}, "physics_particle_group_polygon", false},
        {"physics_particle_group_add_point", std::vector<RValue>(3, V_Real(1)), "physics_particle_group_add_point",
         false},
        {"physics_particle_group_end", {}, "physics_particle_group_end", true},
        {"physics_particle_group_join", {V_Real(0), V_Real(1)}, "physics_particle_group_join", false},
        {"physics_particle_group_delete", {V_Real(0)}, "physics_particle_group_delete", false},
        {"physics_particle_group_count", {V_Real(0)}, "physics_particle_group_count", true},
        {"physics_particle_group_get_data", std::vector<RValue>(3, V_Real(0)), "physics_particle_group_get_data",
         true},
        {"physics_particle_set_group_flags", {V_Real(0), V_Real(1)}, "physics_particle_set_group_flags", false},
        {"physics_particle_get_group_flags", {V_Real(0)}, "physics_particle_get_group_flags", true},
        {"physics_particle_group_get_mass", {V_Real(0)}, "physics_particle_group_get_mass", true},
        {"physics_particle_group_get_inertia", {V_Real(0)}, "physics_particle_group_get_inertia", true},
        {"physics_particle_group_get_centre_x", {V_Real(0)}, "physics_particle_group_get_centre_x", true},
        {"physics_particle_group_get_centre_y", {V_Real(0)}, "physics_particle_group_get_centre_y", true},
        {"physics_particle_group_get_vel_x", {V_Real(0)}, "physics_particle_group_get_vel_x", true},
        {"physics_particle_group_get_vel_y", {V_Real(0)}, "physics_particle_group_get_vel_y", true},
        {"physics_particle_group_get_ang_vel", {V_Real(0)}, "physics_particle_group_get_ang_vel", true},
        {"physics_particle_group_get_x", {V_Real(0)}, "physics_particle_group_get_x", true},
        {"physics_particle_group_get_y", {V_Real(0)}, "physics_particle_group_get_y", true},
        {"physics_particle_group_get_angle", {V_Real(0)}, "physics_particle_group_get_angle", true},
    };
    CPhysicsWorld* world = m_room.m_physicsWorld;
    m_room.m_physicsWorld = nullptr;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<RValue> args = row.args;
        auto call = [&] { return Call(row.name, nullptr, args); };
        EXPECT_EQ(Raised(call), std::string(row.prefix) + "() The current room does not have a physics world representation");
        CatchingScope catching;
        // The second call checks what a caught error leaves behind: -1 from builtins with a
        // result, an unwritten result from the rest.
        RValue r = call();
        if (row.hasResult)
            EXPECT_EQ(r.real, -1);
        else
            EXPECT_TRUE(Builtin_Unwritten(r));
    }
    // Must be reached whatever the rows did, so the loop uses EXPECT: a failed ASSERT would return
    // at once and leave the room without its world.
    m_room.m_physicsWorld = world;
}

}  // namespace
