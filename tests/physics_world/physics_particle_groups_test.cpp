// Soft-body particle groups: the slot table, shapes filled by the grid rule, the group's transform and
// figures, joining, deleting, slots freed when a group empties, group data and refused polygons.
#include "support/physics_particle_fixture.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

// Drives the particle group builtins by name and checks the outcome through the getters and in the
// world's particle system. A group is described step by step: Begin sets position, speeds and
// looks, a shape call sets the outline, and End fills it with particles and returns the slot. The
// pending description outlasts End, so a test may set another shape and call End again without
// Begin. Arguments are in pixels and degrees, stored positions and sizes in metres, with SCALE
// between them. Deletions mark particles, and a world step removes them.
constexpr float PI = 3.1415927f;

class ParticleGroups : public Particles {
protected:
    struct Def {
        float x = 0, y = 0, angle = 0, xSpeed = 0, ySpeed = 0, angularSpeed = 0;
        uint32_t flags = 0, groupFlags = 0, colour = 0xFFFFFF;
        double alpha = 1, strength = 1, category = 0;
    };
    static void Begin(const Def& d)
    {
        // The builtin takes its twelve arguments by position, with both flag words ahead of the
        // coordinates, so this order must not follow the field order of Def.
        Call("physics_particle_group_begin", nullptr,
             {V_Real(d.flags), V_Real(d.groupFlags), V_Real(d.x), V_Real(d.y), V_Real(d.angle), V_Real(d.xSpeed),
              V_Real(d.ySpeed), V_Real(d.angularSpeed), V_Real(d.colour), V_Real(d.alpha), V_Real(d.strength),
              V_Real(d.category)});
    }
    static void Circle(double radius) { Call("physics_particle_group_circle", nullptr, {V_Real(radius), V_Real(99)}); }
    static void Box(double w, double h) { Call("physics_particle_group_box", nullptr, {V_Real(w), V_Real(h), V_Real(99)}); }
    // Starts an empty polygon and then sends the points one call at a time, in pixels. A list that
    // is too short or has no area is not refused here but by End.
    static void Polygon(const std::vector<std::pair<double, double>>& points)
    {
        Call("physics_particle_group_polygon", nullptr, {V_Real(99)});
        for (auto [x, y] : points)
            Call("physics_particle_group_add_point", nullptr, {V_Real(x), V_Real(y), V_Real(99)});
    }
    static double End() { return CallReal("physics_particle_group_end", nullptr); }
    // A group of a small circle at (x, y): 5 particles at the default radius.
    static double Blob(float x, float y, uint32_t groupFlags = 0)
    {
        // With the default radius of 10 px the grid step is 15 px. A circle of 16 px takes the
        // origin and its four neighbours at 15 px, while the diagonal ones at about 21 px fall
        // outside: 5 particles.
        Def d;
        d.x = x;
        d.y = y;
        d.groupFlags = groupFlags;
        Begin(d);
        Circle(16);
        return End();
    }
    static double Get(const char* name, double group) { return CallReal(name, nullptr, {V_Real(group)}); }
    double GroupCount(double group) { return Get("physics_particle_group_count", group); }
    int32_t Capacity() { return m_world->m_particles.groupCapacity; }
    const PhysicsParticleShape& Shape() { return m_world->m_particles.groupDef.shape; }
};

// The fill rule, walked over every grid point of the bounds: points at whole multiples of s from the
// one at or below the lower bound to below the upper, row by row from the lowest, kept when inside.
std::vector<b2Vec2> GridPoints(float s, b2Vec2 lower, b2Vec2 upper, const std::function<bool(b2Vec2)>& inside)
{
    std::vector<b2Vec2> out;
    // Flooring makes the walk begin at or before the bound: for -4 m and a step of 1.5 m, -2.67
    // becomes -3 and the first column is at -4.5 m, which the inside test then drops.
    for (int64_t j = int64_t(std::floor(lower.y / s)); float(j) * s < upper.y; ++j)
        for (int64_t i = int64_t(std::floor(lower.x / s)); float(i) * s < upper.x; ++i) {
            // Multiplying the index keeps rounding errors from adding up. The order of the points
            // matters too, since the caller matches them one by one with particle indices.
            b2Vec2 p(float(i) * s, float(j) * s);
            if (inside(p))
                out.push_back(p);
        }
    return out;
}

TEST_F(ParticleGroups, SlotsAreReusedLowestFirstAndTheTableGrowsByHalf)
{
    EXPECT_EQ(Capacity(), 0);
    EXPECT_EQ(Blob(0, 0), 0);
    EXPECT_EQ(Capacity(), 1);
    Call("physics_particle_group_delete", nullptr, {V_Real(0)});
    EXPECT_EQ(GroupCount(0), 0);
    EXPECT_EQ(Blob(0, 0), 0);
    EXPECT_EQ(Blob(100, 0), 1);
    // The sizes seen here, 0, 1, 3 and 6, fit (size + 1) * 3 / 2 in whole numbers: (1 + 1) * 3 / 2
    // = 3, then (3 + 1) * 3 / 2 = 6.
    EXPECT_EQ(Capacity(), 3);
    EXPECT_EQ(Blob(200, 0), 2);
    EXPECT_EQ(Capacity(), 3);
    EXPECT_EQ(Blob(300, 0), 3);
    EXPECT_EQ(Capacity(), 6);
    Call("physics_particle_group_delete", nullptr, {V_Real(1)});
    EXPECT_EQ(Blob(400, 0), 1);
    EXPECT_EQ(Capacity(), 6);
}

TEST_F(ParticleGroups, ShapesTakeTheirSizesAndAPolygonKeepsEightPoints)
{
    Circle(-5);
    EXPECT_EQ(Shape().kind, PHYSICS_PARTICLE_SHAPE_CIRCLE);
    EXPECT_NEAR(Shape().radius, 5 * SCALE, 1e-7);
    // Box sizes are half extents, taken as given, but a width of 0 is raised to 1 px, so x ends as
    // 0.1 m.
    Box(0, 8);
    EXPECT_EQ(Shape().kind, PHYSICS_PARTICLE_SHAPE_BOX);
    EXPECT_NEAR(Shape().halfExtents.x, 1 * SCALE, 1e-7);
    EXPECT_NEAR(Shape().halfExtents.y, 8 * SCALE, 1e-7);
    Polygon({{0, 0}, {10, 0}, {20, 5}, {25, 15}, {20, 25}, {10, 30}, {0, 30}, {-5, 15}, {-300, -300}});
    ASSERT_EQ(Shape().kind, PHYSICS_PARTICLE_SHAPE_POLYGON);
    EXPECT_EQ(Shape().pointCount, 8);
    EXPECT_NEAR(Shape().points[7].x, -5 * SCALE, 1e-7);
    // A point is ignored while the shape is not a polygon.
    Box(4, 4);
    Call("physics_particle_group_add_point", nullptr, {V_Real(1), V_Real(1), V_Real(0)});
    EXPECT_EQ(Shape().pointCount, 0);
}

TEST_F(ParticleGroups, FilledShapesHoldTheGridPointsInsideThemPlacedByTheTransform)
{
    const float s = 1.5f * 1.0f;  // default radius 1 m
    // Each case pairs the builtin call in pixels with the same outline in metres: its bounds and a
    // test for a point. For the box of 40 by 25 px the columns kept run from -3 to 3 m and the
    // rows from -1.5 to 1.5 m, which gives 5 * 3 = 15 points.
    const struct {
        const char* name;
        std::function<void()> shape;
        b2Vec2 lower, upper;
        std::function<bool(b2Vec2)> inside;
    } cases[] = {
        {"box", [] { Box(40, 25); }, b2Vec2(-4, -2.5f), b2Vec2(4, 2.5f),
         [](b2Vec2 p) { return std::fabs(p.x) <= 4 && std::fabs(p.y) <= 2.5f; }},
        {"circle", [] { Circle(50); }, b2Vec2(-5, -5), b2Vec2(5, 5),
         [](b2Vec2 p) { return p.x * p.x + p.y * p.y <= 25; }},
        // A right triangle with its corner at (0.7, 0.7) m: off the grid, away from the origin.
        {"triangle", [] { Polygon({{7, 7}, {107, 7}, {7, 67}}); }, b2Vec2(0.7f, 0.7f), b2Vec2(10.7f, 6.7f),
         [](b2Vec2 p) { return p.x >= 0.7f && p.y >= 0.7f && 0.6f * (p.x - 0.7f) + (p.y - 0.7f) <= 6.0f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<b2Vec2> expected = GridPoints(s, c.lower, c.upper, c.inside);
        ASSERT_GT(expected.size(), 4u);
        Def d;
        d.x = 100;
        d.y = 200;
        d.angle = 30;
        d.xSpeed = 20;
        d.ySpeed = -10;
        d.angularSpeed = 90;
        d.flags = 0x40;
        d.colour = 0x3399FF;
        d.alpha = 0.5;
        d.category = 9;
        Begin(d);
        c.shape();
        // Groups of earlier cases stay in the world, so this group's particles begin at the count
        // taken just before End.
        int32_t first = static_cast<int32_t>(Count());
        double group = End();
        ASSERT_GE(group, 0);
        ASSERT_EQ(GroupCount(group), expected.size());
        EXPECT_EQ(Count(), first + static_cast<double>(expected.size()));
        // Turned by -30 degrees about (10, 20) m; speed from the spin about that position.
        b2Rot turn(-30 * PI / 180);
        b2Vec2 origin(10, 20), linear(2, -1);
        float spin = 90 * PI / 180;
        for (size_t k = 0; k < expected.size(); ++k) {
            const PhysicsParticle& p = Particle(first + static_cast<int32_t>(k));
            b2Vec2 at = origin + b2Mul(turn, expected[k]);
            b2Vec2 speed = linear + b2Cross(spin, at - origin);
            ASSERT_NEAR(p.position.x, at.x, 1e-4) << k;
            ASSERT_NEAR(p.position.y, at.y, 1e-4) << k;
            ASSERT_NEAR(p.velocity.x, speed.x, 1e-4) << k;
            ASSERT_NEAR(p.velocity.y, speed.y, 1e-4) << k;
            ASSERT_EQ(p.flags, 0x40u);
            // Colour arguments hold red in the lowest byte, so 0x3399FF splits into FF, 99 and 33.
            // Alpha 0.5 gives 127.5, cut down to 127.
            ASSERT_EQ(p.colour[0], 0xFF);
            ASSERT_EQ(p.colour[1], 0x99);
            ASSERT_EQ(p.colour[2], 0x33);
            ASSERT_EQ(p.colour[3], 127);
            ASSERT_EQ(p.userData, 9);
            ASSERT_EQ(p.group, group);
        }
        // The transform stays as created while the particles move off.
        double centreX = Get("physics_particle_group_get_centre_x", group);
        PhysicsWorld_Update(m_world, 30, false);
        EXPECT_GT(std::fabs(Get("physics_particle_group_get_centre_x", group) - centreX), 0.1);
        EXPECT_NEAR(Get("physics_particle_group_get_angle", group), -30, 1e-4);
        EXPECT_NEAR(Get("physics_particle_group_get_x", group), 100, 1e-4);
        EXPECT_NEAR(Get("physics_particle_group_get_y", group), 200, 1e-4);
    }
}

TEST_F(ParticleGroups, FiguresComeFromTheParticles)
{
    CallReal("physics_particle_set_density", nullptr, {V_Real(2)});
    CallReal("physics_particle_set_radius", nullptr, {V_Real(4)});
    Def d;
    d.x = 300;
    d.y = 100;
    d.xSpeed = 20;
    d.ySpeed = -10;
    d.angularSpeed = 90;
    Begin(d);
    Polygon({{0, 0}, {60, 0}, {60, 20}, {0, 45}});
    double group = End();
    // Moved off the fill by hand, so the figures must follow the particles rather than the definition.
    m_world->m_particles.particles[1].position.x += 3;
    m_world->m_particles.particles[2].velocity.y += 5;

    const PhysicsParticleSystem& system = m_world->m_particles;
    const PhysicsParticleGroup* g = PhysicsParticles_Group(&system, static_cast<int32_t>(group));
    ASSERT_NE(g, nullptr);
    ASSERT_GT(g->count, 3);
    // The mass of one particle is density times spacing squared, 2 * 0.6 * 0.6 = 0.72, not the
    // area of its disc.
    float s = 1.5f * 0.4f, m = 2 * s * s;
    double mass = 0, cx = 0, cy = 0, vx = 0, vy = 0;
    for (int32_t i = g->first; i < g->first + g->count; ++i) {
        const PhysicsParticle& p = system.particles[i];
        mass += m;
        cx += m * p.position.x;
        cy += m * p.position.y;
        vx += m * p.velocity.x;
        vy += m * p.velocity.y;
    }
    // Turns the mass-weighted sums into the centre and mean velocity. This has to happen before
    // the second loop, which measures from both.
    cx /= mass, cy /= mass, vx /= mass, vy /= mass;
    double inertia = 0, spin = 0;
    for (int32_t i = g->first; i < g->first + g->count; ++i) {
        const PhysicsParticle& p = system.particles[i];
        double dx = p.position.x - cx, dy = p.position.y - cy;
        inertia += m * (dx * dx + dy * dy);
        spin += m * (dx * (p.velocity.y - vy) - dy * (p.velocity.x - vx));
    }
    EXPECT_NEAR(Get("physics_particle_group_get_mass", group), mass, 1e-4);
    EXPECT_NEAR(Get("physics_particle_group_get_centre_x", group), cx / SCALE, 1e-3);
    EXPECT_NEAR(Get("physics_particle_group_get_centre_y", group), cy / SCALE, 1e-3);
    EXPECT_NEAR(Get("physics_particle_group_get_vel_x", group), vx / SCALE, 1e-3);
    EXPECT_NEAR(Get("physics_particle_group_get_vel_y", group), vy / SCALE, 1e-3);
    EXPECT_NEAR(Get("physics_particle_group_get_inertia", group), inertia, 1e-4);
    EXPECT_NEAR(Get("physics_particle_group_get_ang_vel", group), spin / inertia * 180 / PI, 1e-2);

    // Without the hand moves a spinning group's figures give its spin back, not negated.
    m_world->m_particles.particles[1].position.x -= 3;
    m_world->m_particles.particles[2].velocity.y -= 5;
    // The group's position and its centre differ for this polygon, but in a rigid turn the spin
    // about either point is the same, so 90 comes back.
    EXPECT_NEAR(Get("physics_particle_group_get_ang_vel", group), 90, 1e-2);

    // A single particle has no inertia and so no spin.
    Begin(d);
    Circle(1);
    double one = End();
    ASSERT_EQ(GroupCount(one), 1);
    EXPECT_EQ(Get("physics_particle_group_get_inertia", one), 0);
    // Here spin over inertia would be 0 / 0, so zero inertia has to be handled apart.
    EXPECT_EQ(Get("physics_particle_group_get_ang_vel", one), 0);
    EXPECT_NEAR(Get("physics_particle_group_get_mass", one), m, 1e-6);
}

TEST_F(ParticleGroups, EmptyAndInvalidSlotsReadZeroAndSettersDoNothing)
{
    const char* getters[] = {"physics_particle_group_count", "physics_particle_get_group_flags",
                             "physics_particle_group_get_mass", "physics_particle_group_get_inertia",
                             "physics_particle_group_get_centre_x", "physics_particle_group_get_centre_y",
                             "physics_particle_group_get_vel_x", "physics_particle_group_get_vel_y",
                             "physics_particle_group_get_ang_vel", "physics_particle_group_get_x",
                             "physics_particle_group_get_y", "physics_particle_group_get_angle"};
    Blob(50, 50, 3);
    Blob(150, 50);
    Call("physics_particle_group_delete", nullptr, {V_Real(0)});
    // Four kinds of bad index: 0 is a slot emptied just now, -1 lies below the table, 2 is a slot
    // in the table of 3 not used yet, and 1e9 lies far beyond it.
    for (double index : {0.0, -1.0, 2.0, 1e9}) {
        Call("physics_particle_set_group_flags", nullptr, {V_Real(index), V_Real(7)});
        Call("physics_particle_group_join", nullptr, {V_Real(1), V_Real(index)});
        Call("physics_particle_group_delete", nullptr, {V_Real(index)});
        for (const char* getter : getters)
            EXPECT_EQ(Get(getter, index), 0) << getter << " " << index;
    }
    EXPECT_EQ(GroupCount(1), 5);
    EXPECT_NEAR(Get("physics_particle_group_get_x", 1), 150, 1e-4);
    Call("physics_particle_set_group_flags", nullptr, {V_Real(1), V_Real(0x30)});
    EXPECT_EQ(Get("physics_particle_get_group_flags", 1), 0x30);
    // Joining a group with itself changes nothing.
    Call("physics_particle_group_join", nullptr, {V_Real(1), V_Real(1)});
    EXPECT_EQ(GroupCount(1), 5);
}

TEST_F(ParticleGroups, JoiningMovesBothToTheEndAndFreesTheSecondSlot)
{
    // The singles placed around the groups carry categories 100 to 102, which makes their order
    // traceable. Before the join the array is 100, five of a, 101, five of b, five of c, 102.
    Create(0, 0, 0, 0, 0, 0, 1, 100);
    double a = Blob(100, 0, 0x1);
    Create(0, 0, 0, 0, 0, 0, 1, 101);
    double b = Blob(200, 0, 0x4);
    double c = Blob(300, 0);
    Create(0, 0, 0, 0, 0, 0, 1, 102);
    ASSERT_EQ(Count(), 18);
    Call("physics_particle_group_join", nullptr, {V_Real(a), V_Real(b)});
    ASSERT_EQ(Count(), 18);
    // The others in their order: the singles and c; then a's, then b's.
    EXPECT_EQ(Particle(0).userData, 100);
    EXPECT_EQ(Particle(1).userData, 101);
    for (int32_t i = 2; i < 7; ++i)
        EXPECT_EQ(Particle(i).group, c) << i;
    EXPECT_EQ(Particle(7).userData, 102);
    for (int32_t i = 8; i < 18; ++i) {
        EXPECT_EQ(Particle(i).group, a) << i;
        EXPECT_NEAR(Particle(i).position.x, i < 13 ? 10 : 20, 2) << i;
    }
    EXPECT_EQ(GroupCount(a), 10);
    EXPECT_EQ(GroupCount(b), 0);
    EXPECT_EQ(Get("physics_particle_get_group_flags", a), 0x5);
    int32_t data = NewBuffer();
    // c moved from index 12 to index 2, so its stored range must have been shifted too. The mask 2
    // asks for positions, 8 bytes a particle.
    CallReal("physics_particle_group_get_data", nullptr, {V_Real(c), V_Real(data), V_Real(2)});
    EXPECT_EQ(Buffer_Get(data)->m_usedSize, 5 * 8);
    EXPECT_FLOAT_EQ(At<float>(data, 0), Particle(2).position.x / SCALE);
    EXPECT_EQ(Blob(400, 0), b);
}

TEST_F(ParticleGroups, AGroupEmptiedByDeletionsLosesItsSlotAtTheNextStep)
{
    CallReal("physics_particle_set_gravity_scale", nullptr, {V_Real(0)});
    double a = Blob(100, 100);
    double b = Blob(300, 100);
    CallReal("physics_particle_delete_region_circle", nullptr, {V_Real(100), V_Real(100), V_Real(30)});
    // Counts and indices hold until the step.
    EXPECT_EQ(GroupCount(a), 5);
    EXPECT_EQ(Count(), 10);
    PhysicsWorld_Update(m_world, 30, false);
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(GroupCount(a), 0);
    EXPECT_EQ(Get("physics_particle_group_get_x", a), 0);
    EXPECT_EQ(GroupCount(b), 5);
    // b's range followed its particles down to the start.
    EXPECT_EQ(PhysicsParticles_Group(&m_world->m_particles, static_cast<int32_t>(b))->first, 0);
    EXPECT_EQ(Blob(500, 100), a);

    // Deleting a group empties its slot at once; a group taking the slot before the step does not count
    // the old particles, which go at the step.
    Call("physics_particle_group_delete", nullptr, {V_Real(b)});
    EXPECT_EQ(Count(), 10);
    // The new group's particles go to 10 to 14 while the old group's are still at 0 to 4. Had
    // those at x = 300 been taken in, the centre checked below would lie at 500.
    EXPECT_EQ(Blob(700, 100), b);
    EXPECT_EQ(GroupCount(b), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(Particle(i).flags & PHYSICS_PARTICLE_MARKED);
    PhysicsWorld_Update(m_world, 30, false);
    EXPECT_EQ(Count(), 10);
    EXPECT_EQ(GroupCount(a), 5);
    EXPECT_EQ(GroupCount(b), 5);
    EXPECT_NEAR(Get("physics_particle_group_get_centre_x", b), 700, 1e-3);

    // A group made with nothing to fill is empty from the start and goes at the step too.
    Def d;
    Begin(d);
    // The triangle spans 0.7 to 0.9 m, between the grid lines at 0 and 1.5 m, so it has area
    // enough to be accepted but holds no grid point.
    Polygon({{7, 7}, {9, 7}, {7, 9}});
    double empty = End();
    EXPECT_EQ(empty, 2);
    EXPECT_NE(PhysicsParticles_Group(&m_world->m_particles, 2), nullptr);
    PhysicsWorld_Update(m_world, 30, false);
    EXPECT_EQ(PhysicsParticles_Group(&m_world->m_particles, 2), nullptr);
}

TEST_F(ParticleGroups, GroupDataWritesTheGroupsRangeOnly)
{
    Create(1, 2, 0, 0);
    double g = Blob(100, 50);
    Create(3, 4, 0, 0);
    int32_t b = NewBuffer();
    Buffer_Get(b)->Seek(BUFFER_SEEK_START, 0);
    // Mask 2 + 16 selects position and category, 8 + 4 = 12 bytes a record. The result is -1 even
    // on success, so callers cannot use it to detect failure.
    EXPECT_EQ(CallReal("physics_particle_group_get_data", nullptr, {V_Real(g), V_Real(b), V_Real(2 + 16)}), -1);
    EXPECT_EQ(Buffer_Get(b)->m_usedSize, 5 * 12);
    EXPECT_EQ(Buffer_Get(b)->m_position, 0);
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(At<float>(b, 12 * k), Particle(1 + k).position.x / SCALE);
        EXPECT_FLOAT_EQ(At<float>(b, 12 * k + 4), Particle(1 + k).position.y / SCALE);
    }
    int32_t none = NewBuffer();
    for (double index : {-1.0, 1.0, 7.0})
        EXPECT_EQ(CallReal("physics_particle_group_get_data", nullptr, {V_Real(index), V_Real(none), V_Real(31)}),
                  -1);
    EXPECT_EQ(Buffer_Get(none)->m_usedSize, 0);
    EXPECT_EQ(Raised([&] { Call("physics_particle_group_get_data", nullptr, {V_Real(g), V_Real(-5), V_Real(31)}); }),
              "Illegal Buffer Index");
}

TEST_F(ParticleGroups, PolygonsTheLibraryWouldRefuseRaiseAndMakeNothing)
{
    // The first two lists fall short of three points; the other two pass the count and fail on
    // their area of 0. The messages end in a space, which the comparison includes.
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> points;
        const char* message;
    } cases[] = {
        {"none", {}, "3 <= count && count <= b2_maxPolygonVertices "},
        {"two", {{0, 0}, {50, 0}}, "3 <= count && count <= b2_maxPolygonVertices "},
        {"in a line", {{0, 0}, {50, 0}, {100, 0}}, "area > b2_epsilon "},
        {"one point thrice", {{5, 5}, {5, 5}, {5, 5}}, "area > b2_epsilon "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Polygon(c.points);
        EXPECT_EQ(Raised([] { End(); }), c.message);
        CatchingScope catching;
        EXPECT_EQ(End(), -1);
        EXPECT_EQ(Count(), 0);
        EXPECT_EQ(Capacity(), 0);
    }
}

TEST_F(ParticleGroups, AFillStopsAtTheMaximumCountOrTheWorldsLimit)
{
    CallReal("physics_particle_set_max_count", nullptr, {V_Real(12)});
    Create(0, 0, 0, 0);
    Def d;
    Begin(d);
    Box(400, 400);
    double g = End();
    EXPECT_EQ(Count(), 12);
    EXPECT_EQ(GroupCount(g), 11);
    CallReal("physics_particle_set_max_count", nullptr, {V_Real(0)});
    // With a radius of 1e11 m the fill has to end once the limit is met, since walking the whole
    // grid would not finish in any useful time. The definition from the Begin above is used again.
    Circle(1e12);
    g = End();
    EXPECT_EQ(Count(), PHYSICS_PARTICLE_HARD_LIMIT);
    EXPECT_EQ(GroupCount(g), PHYSICS_PARTICLE_HARD_LIMIT - 12);
    // A sliver far taller than wide that misses every grid column ends without particles.
    Polygon({{2, -1e13}, {3, -1e13}, {3, 1e13}, {2, 1e13}});
    // The world is full at this point, so it must be emptied first; otherwise the sliver would get
    // no particles because of the limit, not because of its shape.
    Call("physics_particle_delete_region_box", nullptr, {V_Real(0), V_Real(0), V_Real(1e20), V_Real(1e20)});
    PhysicsWorld_Update(m_world, 30, false);
    ASSERT_EQ(Count(), 0);
    // The sliver spans x from 0.2 to 0.3 m, between the columns at 0 and 1.5 m, and about 1.3e12
    // rows, so the fill must not visit them one by one.
    g = End();
    EXPECT_EQ(GroupCount(g), 0);
    EXPECT_EQ(Count(), 0);
}

TEST_F(ParticleGroups, TearDownFreesEveryGroupAndParticle)
{
    // Live, joined, deleted and emptied groups and single particles all go with the world; the leak
    // checker sees anything left behind.
    Create(0, 0, 0, 0);
    double a = Blob(100, 0), b = Blob(200, 0), c = Blob(300, 0);
    Blob(400, 0);
    Call("physics_particle_group_join", nullptr, {V_Real(a), V_Real(b)});
    Call("physics_particle_group_delete", nullptr, {V_Real(c)});
    // No step follows, so the marked particles and the group they belong to are still in place
    // when the world is replaced.
    CallReal("physics_particle_delete_region_circle", nullptr, {V_Real(400), V_Real(0), V_Real(30)});
    ASSERT_EQ(Capacity(), 6);
    NewWorld(60, SCALE);
    EXPECT_EQ(Capacity(), 0);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Blob(0, 0), 0);
}

}  // namespace
