// Bodies built from an object's physics block when an instance enters a room with a world.
#include "support/physics_world_fixture.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Each test describes an object with PhysicsObject, puts an instance of it in the room through
// Make, and inspects the library body that CreatePhysicsBody leaves in m_physicsObject. Lengths go
// in as pixels and come out as metres, at 0.1 metre per pixel.
class ObjectBodies : public PhysicsWorldTest {
protected:
    CInstance* Make(int32_t object, float xscale, float yscale, float angle = 0)
    {
        CInstance* i = Add(object, 100, 50);
        // Sprite, scale and angle have to be in place before CreatePhysicsBody runs, because it
        // reads them while it builds the shape.
        i->i_spriteindex = m_sprite;
        i->i_imagescalex = xscale;
        i->i_imagescaley = yscale;
        i->i_imageangle = angle;
        i->CreatePhysicsBody(&m_room);
        return i;
    }
    static const b2Fixture* OnlyFixture(const CInstance* i)
    {
        // Gives null when no body was built, so the tests assert on the result before they read
        // the shape.
        return i->m_physicsObject ? i->m_physicsObject->body->GetFixtureList() : nullptr;
    }
};

// The polygon's corners in the body's frame, sorted (the library starts its hull where it likes).
std::vector<std::pair<float, float>> Vertices(const b2Fixture* f)
{
    const auto* polygon = static_cast<const b2PolygonShape*>(f->GetShape());
    std::vector<std::pair<float, float>> out;
    // Rounding to three decimals lets the tests compare the floats with ==, so 0.9999999 counts as
    // 1.
    for (int32_t k = 0; k < polygon->m_count; k++)
        out.emplace_back(std::round(polygon->m_vertices[k].x * 1000) / 1000,
                         std::round(polygon->m_vertices[k].y * 1000) / 1000);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ObjectBodies, PolygonsScaleAndMirroredOnesStayClockwise)
{
    int32_t crate = PhysicsObject("crate", 2, {{0, 0}, {10, 0}, {10, 20}}, 0.5f);
    Object_Data(crate)->m_isSensor = 1;
    // 65534 read as a signed 16-bit number is -2, the group index expected on the fixture below.
    Object_Data(crate)->m_collisionGroup = 65534;
    CInstance* plain = Make(crate, 1, 2);
    const b2Fixture* f = OnlyFixture(plain);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetShape()->GetType(), b2Shape::e_polygon);
    // Corner (10, 20) scaled by (1, 2) is (10, 40) pixels, which at 0.1 is (1, 4) metres.
    EXPECT_EQ(Vertices(f), (std::vector<std::pair<float, float>>{{0, 0}, {1, 0}, {1, 4}}));
    EXPECT_EQ(f->GetDensity(), 0.5f);
    EXPECT_TRUE(f->IsSensor());
    EXPECT_EQ(f->GetFilterData().groupIndex, -2);
    EXPECT_EQ(plain->m_physicsObject->body->GetType(), b2_dynamicBody);
    EXPECT_EQ(PhysicsBody_Instance(plain->m_physicsObject->body), plain);
    // Mirrored on x: the points, taken backwards, still pass the clockwise test and make a body.
    {
        CatchingScope catching;
        CInstance* mirrored = Make(crate, -1, 1);
        EXPECT_FALSE(g_ErrorFlag);
        ASSERT_NE(OnlyFixture(mirrored), nullptr);
        EXPECT_EQ(Vertices(OnlyFixture(mirrored)), (std::vector<std::pair<float, float>>{{-1, 0}, {-1, 2}, {0, 0}}));
    }
    EXPECT_EQ(m_world->m_world->GetBodyCount(), 2);
}

TEST_F(ObjectBodies, CirclesPlaceTheBodyAtTheTurnedScaledCentre)
{
    // In circle data the first point is the centre's offset from the instance and the x of the
    // second is the radius, both in unscaled pixels.
    int32_t ball = PhysicsObject("ball", 0, {{4, 0}, {8, 0}});
    CInstance* even = Make(ball, 2, 2);
    const b2Fixture* f = OnlyFixture(even);
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->GetShape()->m_radius, 16 * 0.1f);
    b2Vec2 p = even->m_physicsObject->body->GetPosition();
    // The offset 4 times the scale 2 moves the body itself 8 pixels right of the instance.
    EXPECT_NEAR(p.x, (100 + 8) * 0.1f, 1e-5);
    EXPECT_NEAR(p.y, 50 * 0.1f, 1e-5);
    // Turned by the image angle: 90 degrees anticlockwise on screen puts the centre 8 pixels above.
    CInstance* turned = Make(ball, 2, 2, 90);
    p = turned->m_physicsObject->body->GetPosition();
    EXPECT_NEAR(p.x, 100 * 0.1f, 1e-5);
    EXPECT_NEAR(p.y, (50 - 8) * 0.1f, 1e-5);

    EXPECT_EQ(Raised([&] { Make(ball, 2, 3); }),
              "Image scale for physics object using circle collision should not vary across axes: ball\n");
    {
        CatchingScope catching;
        CInstance* uneven = Make(ball, 2, 3);
        ASSERT_NE(OnlyFixture(uneven), nullptr);
        // With the error caught the body is still built, but the radius stays unscaled: 8 * 0.1 =
        // 0.8, where a scale of 2 would give 1.6.
        EXPECT_FLOAT_EQ(OnlyFixture(uneven)->GetShape()->m_radius, 0.8f);
    }
    // A circle needs two points, so one is corrupt data, and unlike the uneven scale it leaves no
    // body even when the error is caught.
    int32_t corrupt = PhysicsObject("corrupt", 0, {{4, 6}});
    EXPECT_EQ(Raised([&] { Make(corrupt, 1, 1); }), "Corrupt shape data for corrupt\n");
    CatchingScope catching;
    EXPECT_EQ(Make(corrupt, 1, 1)->m_physicsObject, nullptr);
}

TEST_F(ObjectBodies, NoBodyWithoutVerticesSpriteOrWorld)
{
    int32_t empty = PhysicsObject("empty", 1, {});
    // With the flag on, it is the empty vertex list that stops the body, as the printed message
    // confirms.
    Object_Data(empty)->m_usesPhysics = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Make(empty, 1, 1)->m_physicsObject, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Physics data with no vertices found, ignoring\n");
    int32_t crate = PhysicsObject("crate", 1, {{0, 0}, {10, 0}, {0, 10}});
    CInstance* unseen = Add(crate, 0, 0);
    unseen->i_spriteindex = -1;
    unseen->CreatePhysicsBody(&m_room);
    EXPECT_EQ(unseen->m_physicsObject, nullptr);
    CPhysicsWorld* world = m_room.m_physicsWorld;
    m_room.m_physicsWorld = nullptr;
    EXPECT_EQ(Make(crate, 1, 1)->m_physicsObject, nullptr);
    // The world has to be back before the next case, or the build would stop early without
    // reaching the bind.
    m_room.m_physicsWorld = world;
    // Other kinds have no shape: the bind reports it.
    int32_t odd = PhysicsObject("odd", 7, {{0, 0}});
    EXPECT_EQ(Raised([&] { Make(odd, 1, 1); }), "No fixture shape data present for odd\n");
    // The failed bind of the odd kind must not leave an empty body behind in the world either.
    EXPECT_EQ(m_world->m_world->GetBodyCount(), 0);
}

TEST_F(ObjectBodies, KinematicFlagAndChangingObjectRemakesTheBody)
{
    // The density is 0 because the kinematic flag has no effect on a fixture with a positive
    // density.
    int32_t crate = PhysicsObject("crate", 1, {{0, 0}, {10, 0}, {0, 10}}, 0);
    Object_Data(crate)->m_kinematic = 1;
    int32_t plain = Object_Add("plain");
    CInstance* i = Add(plain);
    i->i_spriteindex = m_sprite;
    i->ChangeObject(crate);
    ASSERT_NE(i->m_physicsObject, nullptr);
    EXPECT_EQ(i->m_physicsObject->body->GetType(), b2_kinematicBody);
    i->ChangeObject(plain);
    EXPECT_EQ(i->m_physicsObject, nullptr);
    EXPECT_EQ(m_world->m_world->GetBodyCount(), 0);
    i->ChangeObject(crate);
    // Recreating must replace the existing body; if it only added one, the count below would be 2.
    i->RecreatePhysicsBody(&m_room);
    EXPECT_EQ(m_world->m_world->GetBodyCount(), 1);
}

}  // namespace
