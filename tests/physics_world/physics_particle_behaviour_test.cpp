// What the particle and group flags do, one small scene each with a measured outcome: viscous blobs calm
// faster, elastic squares spring back, spring groups keep their distances, solid groups neither mix nor
// keep intruders, rigid groups keep their distances, powder repels, tension pulls, colours mix, barriers
// stop what would jump them, zombies go; and how particles meet bodies: pushed out of a fixture they
// start in, holding up a box laid on them, pushing a box with the momentum they lose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/physics_particle_fixture.h"
#include "physics_world/physics_particles.h"

namespace {

class ParticleBehaviour : public Particles {
protected:
    void SetUp() override
    {
        Particles::SetUp();
        m_world->m_world->SetGravity(b2Vec2(0, 0));
    }
    // A group of the flags filling a box of half extents (pixels) about (x, y), moving at (vx, vy) px/s
    // and turning at spin degrees a second; its slot.
    static int32_t Group(uint32_t flags, uint32_t groupFlags, float x, float y, float halfWidth, float halfHeight,
                         float vx = 0, float vy = 0, float spin = 0)
    {
        CallReal("physics_particle_group_begin", nullptr,
                 {V_Real(flags), V_Real(groupFlags), V_Real(x), V_Real(y), V_Real(0), V_Real(vx), V_Real(vy),
                  V_Real(spin), V_Real(0xFFFFFF), V_Real(1), V_Real(1), V_Real(0)});
        CallReal("physics_particle_group_box", nullptr, {V_Real(halfWidth), V_Real(halfHeight), V_Real(0)});
        return static_cast<int32_t>(CallReal("physics_particle_group_end", nullptr));
    }
    // Gravity on, and a static cup (metres) from x = 33.5 to 46.5 with its floor at y = 46.5, open above:
    // a pool filling a box of half extents 60 px about (400, 400) px just fits in it. The cup's body.
    b2Body* Cup()
    {
        m_world->m_world->SetGravity(b2Vec2(0, 10));
        b2BodyDef def;
        b2Body* cup = m_world->m_world->CreateBody(&def);
        b2EdgeShape edge;
        const b2Vec2 corners[4] = {{33.5f, 20}, {33.5f, 46.5f}, {46.5f, 46.5f}, {46.5f, 20}};
        for (int i = 0; i < 3; ++i) {
            edge.SetTwoSided(corners[i], corners[i + 1]);
            cup->CreateFixture(&edge, 0);
        }
        return cup;
    }
    const PhysicsParticleGroup& GroupOf(int32_t slot) { return *PhysicsParticles_Group(&m_world->m_particles, slot); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            PhysicsWorld_Update(m_world, 60, false);  // one step of 1/60 s a frame
    }
    // The spread of the group's velocities about their mean, metres per second.
    double Spread(int32_t slot)
    {
        const PhysicsParticleGroup& g = GroupOf(slot);
        double mx = 0, my = 0;
        for (int32_t i = g.first; i < g.first + g.count; ++i)
            mx += Particle(i).velocity.x, my += Particle(i).velocity.y;
        mx /= g.count, my /= g.count;
        double sum = 0;
        for (int32_t i = g.first; i < g.first + g.count; ++i) {
            double dx = Particle(i).velocity.x - mx, dy = Particle(i).velocity.y - my;
            sum += dx * dx + dy * dy;
        }
        return std::sqrt(sum / g.count);
    }
    static double Distance(const PhysicsParticle& a, const PhysicsParticle& b) { return (a.position - b.position).Length(); }
    // Whether the particle lies among the group's particles: those within two diameters of it leave no
    // gap of half a turn or more around it, as they would at the group's surface or outside it.
    bool Enclosed(int32_t i, int32_t slot)
    {
        const PhysicsParticleGroup& g = GroupOf(slot);
        double reach = 4 * m_world->m_particles.radius;
        std::vector<double> angles;
        for (int32_t k = g.first; k < g.first + g.count; ++k) {
            b2Vec2 d = Particle(k).position - Particle(i).position;
            if (k != i && d.Length() < reach)
                angles.push_back(std::atan2(d.y, d.x));
        }
        if (angles.size() < 3)
            return false;
        std::sort(angles.begin(), angles.end());
        double widest = angles.front() + 2 * M_PI - angles.back();
        for (size_t k = 1; k < angles.size(); ++k)
            widest = std::fmax(widest, angles[k] - angles[k - 1]);
        return widest < 0.8 * M_PI;
    }
    int32_t EnclosedCount(int32_t slot, int32_t among)
    {
        const PhysicsParticleGroup& g = GroupOf(slot);
        int32_t n = 0;
        for (int32_t i = g.first; i < g.first + g.count; ++i)
            n += Enclosed(i, among);
        return n;
    }
};

TEST_F(ParticleBehaviour, AViscousBlobsVelocitySpreadShrinksFasterThanAPlainOnes)
{
    int32_t plain = Group(0, 0, 200, 200, 50, 50);
    int32_t viscous = Group(PHYSICS_PARTICLE_VISCOUS, 0, 800, 200, 50, 50);
    for (int32_t slot : {plain, viscous}) {  // the same stirring in both
        const PhysicsParticleGroup& g = GroupOf(slot);
        for (int32_t i = 0; i < g.count; ++i)
            m_world->m_particles.particles[g.first + i].velocity.Set(0.3f * std::sin(1.7f * i), 0.3f * std::cos(2.3f * i));
    }
    double plainStart = Spread(plain), viscousStart = Spread(viscous);
    ASSERT_NEAR(plainStart, viscousStart, 1e-6);
    Frames(20);
    double plainRatio = Spread(plain) / plainStart, viscousRatio = Spread(viscous) / viscousStart;
    EXPECT_LT(plainRatio, 1.0) << "plain neighbours still damp their approach";
    EXPECT_LT(viscousRatio, 0.8 * plainRatio) << plainRatio << " " << viscousRatio;
}

TEST_F(ParticleBehaviour, AnElasticSquareReturnsToItsEdgeLengthAfterAPush)
{
    struct Case {
        uint32_t flags;
        bool returns;
    } cases[] = {{PHYSICS_PARTICLE_ELASTIC, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        int32_t slot = Group(c.flags, 0, 400, 400, 50, 50);
        const PhysicsParticleGroup& g = GroupOf(slot);
        int32_t first = g.first, count = g.count;
        // The corners: extremes of x + y and x − y.
        int32_t corner[4] = {first, first, first, first};
        for (int32_t i = first; i < first + count; ++i) {
            b2Vec2 p = Particle(i).position;
            auto at = [&](int32_t k) { return Particle(k).position; };
            if (p.x + p.y < at(corner[0]).x + at(corner[0]).y) corner[0] = i;
            if (p.x - p.y > at(corner[1]).x - at(corner[1]).y) corner[1] = i;
            if (p.x + p.y > at(corner[2]).x + at(corner[2]).y) corner[2] = i;
            if (p.x - p.y < at(corner[3]).x - at(corner[3]).y) corner[3] = i;
        }
        double edge = Distance(Particle(corner[0]), Particle(corner[1]));
        ASSERT_GT(edge, 5.0);
        float top = Particle(corner[0]).position.y;
        for (int32_t i = first; i < first + count; ++i)  // the top row pushed sideways
            if (Particle(i).position.y == top)
                m_world->m_particles.particles[i].velocity.x += 3;
        Frames(180);
        double worst = 0;
        for (int k = 0; k < 4; ++k)
            worst = std::fmax(worst, std::fabs(Distance(Particle(corner[k]), Particle(corner[(k + 1) % 4])) - edge));
        if (c.returns)
            EXPECT_LT(worst, 0.05 * edge);
        else
            EXPECT_GT(worst, 0.05 * edge) << "a plain square keeps the dent";
        CallReal("physics_particle_group_delete", nullptr, {V_Real(slot)});
        Frames(1);
    }
}

TEST_F(ParticleBehaviour, ASpringGroupKeepsItsPairDistancesAfterAPush)
{
    for (uint32_t spring : {PHYSICS_PARTICLE_SPRING, 0u}) {
        SCOPED_TRACE(spring);
        int32_t slot = Group(spring, 0, 400, 400, 40, 40);
        const PhysicsParticleGroup& g = GroupOf(slot);
        int32_t first = g.first, count = g.count;
        // Every pair of grid neighbours (across, along and diagonal) with its length as made.
        struct Pair {
            int32_t a, b;
            double length;
        };
        std::vector<Pair> pairs;
        double reach = 1.5 * PhysicsParticles_Spacing(&m_world->m_particles);
        for (int32_t i = first; i < first + count; ++i)
            for (int32_t j = i + 1; j < first + count; ++j)
                if (Distance(Particle(i), Particle(j)) < reach)
                    pairs.push_back(Pair{i, j, Distance(Particle(i), Particle(j))});
        ASSERT_GT(pairs.size(), size_t(count));
        float top = Particle(first).position.y;
        for (int32_t i = first; i < first + count; ++i)  // the top row pushed sideways
            if (Particle(i).position.y == top)
                m_world->m_particles.particles[i].velocity.x += 3;
        Frames(120);
        double worst = 0;
        for (const Pair& pair : pairs)
            worst = std::fmax(worst, std::fabs(Distance(Particle(pair.a), Particle(pair.b)) - pair.length) / pair.length);
        if (spring)
            EXPECT_LT(worst, 0.05);
        else
            EXPECT_GT(worst, 0.05) << "plain neighbours drift apart";
        CallReal("physics_particle_group_delete", nullptr, {V_Real(slot)});
        Frames(1);
    }
}

TEST_F(ParticleBehaviour, ASolidGroupDoesNotMixWithAnotherGroupDroppedOnIt)
{
    Cup();  // the drop falls in from above
    for (uint32_t solid : {PHYSICS_PARTICLE_GROUP_SOLID, 0u}) {
        SCOPED_TRACE(solid);
        int32_t pool = Group(0, solid, 400, 400, 60, 60);
        int32_t drop = Group(0, 0, 400, 250, 30, 30, 0, 600);
        Frames(360);
        int32_t mixed = EnclosedCount(drop, pool);
        if (solid)
            EXPECT_EQ(mixed, 0);
        else
            EXPECT_GT(mixed, 4) << "plain liquids mix";
        CallReal("physics_particle_group_delete", nullptr, {V_Real(drop)});
        CallReal("physics_particle_group_delete", nullptr, {V_Real(pool)});
        Frames(1);
    }
}

TEST_F(ParticleBehaviour, ASolidGroupThrowsOutAParticleFromDeepInside)
{
    for (uint32_t solid : {PHYSICS_PARTICLE_GROUP_SOLID, 0u}) {
        SCOPED_TRACE(solid);
        int32_t slot = Group(0, solid, 400, 400, 60, 60);
        // Between four particles of the grid, a third of the way from the centre to the right side.
        const PhysicsParticleGroup& g = GroupOf(slot);
        float spacing = PhysicsParticles_Spacing(&m_world->m_particles) / SCALE;
        float x = Particle(g.first).position.x / SCALE + 0.5f * spacing, y = Particle(g.first).position.y / SCALE + 0.5f * spacing;
        while (x < 420)
            x += spacing;
        while (y < 400)
            y += spacing;
        int32_t intruder = int32_t(Create(x, y, 0, 0));
        ASSERT_TRUE(Enclosed(intruder, slot));
        Frames(120);
        // How far from the group's middle, against the group's half width of 60 px.
        PhysicsParticleGroupStats stats = PhysicsParticles_GroupStats(&m_world->m_particles, &GroupOf(slot));
        double out = (Particle(intruder).position - stats.centre).Length() / SCALE;
        if (solid)
            EXPECT_GT(out, 60);
        else
            EXPECT_LT(out, 60) << "a plain group keeps it";
        CallReal("physics_particle_delete", nullptr, {V_Real(intruder)});
        CallReal("physics_particle_group_delete", nullptr, {V_Real(slot)});
        Frames(1);
    }
}

TEST_F(ParticleBehaviour, ARigidGroupKeepsItsDistancesWhileItTurnsAndMoves)
{
    for (uint32_t groupFlags : {PHYSICS_PARTICLE_GROUP_RIGID, 0u}) {
        SCOPED_TRACE(groupFlags);
        int32_t slot = Group(0, groupFlags, 400, 400, 40, 30, 50, -20, 120);
        const PhysicsParticleGroup& g = GroupOf(slot);
        int32_t first = g.first, count = g.count;
        std::vector<double> before;
        for (int32_t i = first + 1; i < first + count; ++i)
            before.push_back(Distance(Particle(first), Particle(i)));
        Frames(90);
        double worst = 0;
        for (int32_t i = first + 1; i < first + count; ++i)
            worst = std::fmax(worst, std::fabs(Distance(Particle(first), Particle(i)) - before[size_t(i - first - 1)]));
        if (groupFlags)
            EXPECT_LT(worst, 1e-3);
        else
            EXPECT_GT(worst, 1e-3) << "a spinning liquid flies apart";
        CallReal("physics_particle_group_delete", nullptr, {V_Real(slot)});
        Frames(1);
    }
}

TEST_F(ParticleBehaviour, PairsOfParticlesActByTheirFlags)
{
    // Two particles at rest a set share of a diameter apart (radius 10 px): how far apart after a few
    // steps, and their colours.
    struct Case {
        const char* what;
        uint32_t flags;
        double apart;  // in diameters
        int change;    // −1 closer, 0 unchanged, +1 farther
        bool mixes;
    } cases[] = {
        {"plain, lightly pressed", 0, 0.5, 0, false},
        {"powder repels", PHYSICS_PARTICLE_POWDER, 0.5, +1, false},
        {"plain, barely touching", 0, 0.9, 0, false},
        {"tension pulls together", PHYSICS_PARTICLE_TENSILE, 0.9, -1, false},
        {"colours mix", PHYSICS_PARTICLE_COLOUR_MIXING, 0.9, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double gap = c.apart * 20;  // pixels
        Create(100, 100, 0, 0, c.flags, 0x0000FF);
        Create(float(100 + gap), 100, 0, 0, c.flags, 0xFF0000);
        Frames(3);
        double now = Distance(Particle(0), Particle(1)) / SCALE;
        if (c.change == 0)
            EXPECT_NEAR(now, gap, 1e-3);
        else if (c.change > 0)
            EXPECT_GT(now, gap + 0.5);
        else
            EXPECT_LT(now, gap - 0.5);
        if (c.mixes) {
            EXPECT_GT(Particle(0).colour[2], 0) << "red took some blue";
            EXPECT_LT(Particle(0).colour[0], 255);
            EXPECT_EQ(int(Particle(0).colour[0]) + Particle(1).colour[0], 255) << "what one gives the other takes";
        } else {
            EXPECT_EQ(Particle(0).colour[0], 255);
            EXPECT_EQ(Particle(1).colour[2], 255);
        }
        CallReal("physics_particle_delete", nullptr, {V_Real(0)});
        CallReal("physics_particle_delete", nullptr, {V_Real(1)});
        Frames(1);
        ASSERT_EQ(Count(), 0);
    }
}

TEST_F(ParticleBehaviour, ZombiesGoAtTheNextStepAndWallsStay)
{
    Create(100, 100, 50, 0, PHYSICS_PARTICLE_MARKED);
    Create(200, 100, 50, 0, PHYSICS_PARTICLE_WALL);
    Create(300, 100, 50, 0);
    EXPECT_EQ(Count(), 3);
    Frames(2);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Particle(0).position, b2Vec2(200 * SCALE, 100 * SCALE));
    EXPECT_EQ(Particle(0).velocity, b2Vec2(0, 0));
    EXPECT_GT(Particle(1).position.x, 300 * SCALE);
}

TEST_F(ParticleBehaviour, ABarrierStopsAParticleThatWouldJumpIt)
{
    for (uint32_t barrier : {PHYSICS_PARTICLE_BARRIER, 0u}) {
        SCOPED_TRACE(barrier);
        // A wall one particle thick across x = 400 and a fast particle heading through a gap in it.
        int32_t slot = Group(PHYSICS_PARTICLE_WALL | PHYSICS_PARTICLE_SPRING | barrier, 0, 400, 400, 1, 100);
        const PhysicsParticleGroup& g = GroupOf(slot);
        ASSERT_GT(g.count, 3);
        float gapY = 0.5f * (Particle(g.first).position.y + Particle(g.first + 1).position.y) / SCALE;
        int32_t shot = int32_t(Create(370, gapY, 2400, 0));  // 4 m a step: from 3 m before to 1 m past
        Frames(2);
        if (barrier)
            EXPECT_LT(Particle(shot).position.x, 400 * SCALE);
        else
            EXPECT_GT(Particle(shot).position.x, 400 * SCALE) << "without the barrier it jumps the wall";
        CallReal("physics_particle_delete", nullptr, {V_Real(shot)});
        CallReal("physics_particle_group_delete", nullptr, {V_Real(slot)});
        Frames(1);
    }
}

TEST_F(ParticleBehaviour, AParticleThatStartsInsideAFixtureIsPushedOutByTheNearestSide)
{
    // A static square 4 m wide and a static circle of radius 2 m (metres), particles placed inside each
    // near one side (pixels).
    b2BodyDef def;
    def.position.Set(40, 40);
    b2Body* square = m_world->m_world->CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(2, 2);
    b2Fixture* squareFixture = square->CreateFixture(&box, 0);
    def.position.Set(80, 40);
    b2Body* round = m_world->m_world->CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 2;
    b2Fixture* circleFixture = round->CreateFixture(&circle, 0);
    struct Case {
        const char* what;
        float x, y;
        b2Fixture* fixture;
        b2Vec2 way;  // the side it should leave by
    } cases[] = {
        {"square, near its right side", 415, 402, squareFixture, {1, 0}},
        {"square, near its top", 397, 386, squareFixture, {0, -1}},
        {"circle, below its middle", 803, 412, circleFixture, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t i = int32_t(Create(c.x, c.y, 0, 0));
        b2Vec2 start = Particle(i).position;
        ASSERT_TRUE(c.fixture->TestPoint(start));
        Frames(120);
        EXPECT_FALSE(c.fixture->TestPoint(Particle(i).position));
        EXPECT_GT(b2Dot(Particle(i).position - start, c.way), 0.9 * (Particle(i).position - start).Length());
        CallReal("physics_particle_delete", nullptr, {V_Real(i)});
        Frames(1);
    }
}

TEST_F(ParticleBehaviour, ABoxLaidOnAPoolRestsOnItsParticles)
{
    // A light box 2 m wide laid on the top of a pool in the cup.
    b2Body* cup = Cup();
    b2BodyDef def;
    int32_t pool = Group(0, 0, 400, 400, 60, 60);
    Frames(60);  // the pool settles
    def.type = b2_dynamicBody;
    def.position.Set(40, 32);
    b2Body* box = m_world->m_world->CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(1, 1);
    box->CreateFixture(&shape, 0.5f);
    b2PrismaticJointDef upright;  // it only rises and sinks: the cup's walls do not meet it
    upright.Initialize(cup, box, box->GetPosition(), b2Vec2(0, 1));
    m_world->m_world->CreateJoint(&upright);
    Frames(240);
    const PhysicsParticleGroup& g = GroupOf(pool);
    double middle = 0;
    for (int32_t i = g.first; i < g.first + g.count; ++i)
        middle += Particle(i).position.y / g.count;
    EXPECT_LT(box->GetPosition().y, middle) << "it floats above the pool's middle";
    EXPECT_LT(box->GetPosition().y, 46.5f - 3) << "well clear of the cup's floor";
    EXPECT_LT(std::fabs(box->GetLinearVelocity().y), 0.5f) << "and comes to rest";
}

TEST_F(ParticleBehaviour, AStreamOfParticlesPushesABoxAndTheMomentumIsKept)
{
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(60, 40);
    b2Body* box = m_world->m_world->CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(2, 2);
    box->CreateFixture(&shape, 1.0f);
    for (int i = 0; i < 10; ++i)  // a stream 2.5 m apart heading right at 30 m/s from 20 m to the left
        Create(float(400 - 25 * i), 400, 300, 0);
    float mass = PhysicsParticles_Mass(&m_world->m_particles);
    auto momentum = [&]() {
        double total = box->GetMass() * box->GetLinearVelocity().x;
        for (int32_t i = 0; i < m_world->m_particles.count; ++i)
            total += mass * Particle(i).velocity.x;
        return total;
    };
    double before = momentum();
    Frames(180);
    EXPECT_GT(box->GetLinearVelocity().x, 0.01f) << "the box was pushed";
    EXPECT_GT(box->GetPosition().x, 60.1f);
    EXPECT_NEAR(momentum(), before, 0.01 * before) << "what the particles lost the box gained";
}

}  // namespace
