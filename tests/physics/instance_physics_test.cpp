// Bodies made from an object's physics block in a room's world.
#include "instance/instance_world.h"

#include "physics/physics_world.h"
#include "script/runtime_error.h"
#include "support/script_values.h"

namespace {

class Physics : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        m_room.m_physicsWorld = &m_world;
        m_sprite = Sprite_Create();
        m_object = Object_Add("ball");
        CObject* o = Object_Data(m_object);
        o->m_spriteIndex = m_sprite;
        o->m_usesPhysics = 1;
        o->m_density = 0.5f;
        o->m_friction = 0.3f;
        o->m_isSensor = 1;
        o->m_collisionGroup = -2;
    }
    void TearDown() override
    {
        InstanceWorld::TearDown();
        EXPECT_EQ(m_world.m_bodyCount, 0);
        m_room.m_physicsWorld = nullptr; // the fixture's world: the room owns only its own
    }
    void SetVertices(std::initializer_list<CPhysicsVertex> vertices)
    {
        CObject* o = Object_Data(m_object);
        MemoryManager::Free(o->m_physicsVertices);
        o->m_vertexCount = static_cast<int32_t>(vertices.size());
        o->m_physicsVertices = static_cast<CPhysicsVertex*>(
            MemoryManager::Alloc(sizeof(CPhysicsVertex) * vertices.size(), __FILE__, __LINE__, false));
        int32_t k = 0;
        for (const CPhysicsVertex& v : vertices)
            o->m_physicsVertices[k++] = v;
    }
    CInstance* Make(float xscale, float yscale)
    {
        CInstance* i = Add(m_object);
        i->i_imagescalex = xscale;
        i->i_imagescaley = yscale;
        i->CreatePhysicsBody(&m_room);
        return i;
    }
    CPhysicsWorld m_world{60, 0.1f};
    int32_t m_sprite = 0;
    int32_t m_object = 0;
};

std::vector<float> Points(const CPhysicsObject* body)
{
    return std::vector<float>(body->fixture.points, body->fixture.points + 2 * body->fixture.pointCount);
}

}  // namespace

TEST_F(Physics, PolygonsScaleAndReverseOnAMirroredInstance)
{
    Object_Data(m_object)->m_collisionShape = 2;
    SetVertices({{0, 0}, {10, 0}, {10, 20}});
    CInstance* plain = Make(1, 2);
    ASSERT_NE(plain->m_physicsObject, nullptr);
    EXPECT_EQ(plain->m_physicsObject->fixture.shape, PHYSICS_SHAPE_POLYGON);
    EXPECT_EQ(Points(plain->m_physicsObject), (std::vector<float>{0, 0, 1, 0, 1, 4}));
    EXPECT_EQ(plain->m_physicsObject->fixture.density, 0.5f);
    EXPECT_EQ(plain->m_physicsObject->fixture.friction, 0.3f);
    EXPECT_TRUE(plain->m_physicsObject->fixture.sensor);
    EXPECT_EQ(plain->m_physicsObject->fixture.collisionGroup, -2);
    EXPECT_EQ(plain->m_physicsObject->instance, plain);
    CInstance* mirrored = Make(-1, 1);
    EXPECT_EQ(Points(mirrored->m_physicsObject), (std::vector<float>{-1, 2, -1, 0, 0, 0}));
    EXPECT_EQ(m_world.m_bodyCount, 2);
}

TEST_F(Physics, CirclesNeedTwoVerticesAndAnEvenScale)
{
    Object_Data(m_object)->m_collisionShape = 0;
    SetVertices({{4, 6}, {8, 0}});
    CInstance* even = Make(2, 2);
    ASSERT_NE(even->m_physicsObject, nullptr);
    EXPECT_EQ(even->m_physicsObject->fixture.shape, PHYSICS_SHAPE_CIRCLE);
    EXPECT_FLOAT_EQ(even->m_physicsObject->fixture.radius, 0.1f * 8 * 2);
    EXPECT_EQ(even->m_physicsObject->offsetX, -8);
    EXPECT_EQ(even->m_physicsObject->offsetY, -12);

    EXPECT_EQ(Raised([&] { Make(2, 3); }),
              "Image scale for physics object using circle collision should not vary across axes: ball\n");
    {
        CatchingScope catching;
        CInstance* uneven = Make(2, 3);
        ASSERT_NE(uneven->m_physicsObject, nullptr);
        EXPECT_FLOAT_EQ(uneven->m_physicsObject->fixture.radius, 0.1f * 8);
    }

    SetVertices({{4, 6}});
    EXPECT_EQ(Raised([&] { Make(1, 1); }), "Corrupt shape data for ball\n");
    CatchingScope catching;
    EXPECT_EQ(Make(1, 1)->m_physicsObject, nullptr);
}

TEST_F(Physics, NoBodyWithoutVerticesSpriteOrWorld)
{
    Object_Data(m_object)->m_collisionShape = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Make(1, 1)->m_physicsObject, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Physics data with no vertices found, ignoring\n");
    SetVertices({{0, 0}, {1, 0}, {0, 1}});
    Object_Data(m_object)->m_spriteIndex = -1;
    EXPECT_EQ(Make(1, 1)->m_physicsObject, nullptr);
    Object_Data(m_object)->m_spriteIndex = m_sprite;
    m_room.m_physicsWorld = nullptr;
    EXPECT_EQ(Make(1, 1)->m_physicsObject, nullptr);
    m_room.m_physicsWorld = &m_world;
    CInstance* i = Make(1, 1);
    ASSERT_NE(i->m_physicsObject, nullptr);
    i->RecreatePhysicsBody(&m_room);
    EXPECT_NE(i->m_physicsObject, nullptr);
    EXPECT_EQ(m_world.m_bodyCount, 1);
}

// Changing into a physics object makes its body; changing away destroys it.
TEST_F(Physics, ChangeObjectRemakesTheBody)
{
    Object_Data(m_object)->m_collisionShape = 1;
    SetVertices({{0, 0}, {1, 0}, {0, 1}});
    int32_t plain = Object_Add("plain");
    Object_Data(plain)->m_spriteIndex = m_sprite;
    CInstance* i = Add(plain);
    i->ChangeObject(m_object);
    ASSERT_NE(i->m_physicsObject, nullptr);
    EXPECT_EQ(m_world.m_bodyCount, 1);
    i->ChangeObject(plain);
    EXPECT_EQ(i->m_physicsObject, nullptr);
    EXPECT_EQ(m_world.m_bodyCount, 0);
}
