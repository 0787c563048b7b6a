// The phy_ builtin variables over a real Box2D body in a room's physics world.
#include "support/instance_world.h"

#include <box2d/box2d.h>

#include "physics_world/physics_world.h"
#include "support/builtin_rows.h"
#include "support/script_values.h"

namespace {

// Writes and reads the phy_ variables through the row helpers and compares them with the Box2D
// body behind the instance. SetUp hangs the fixture's own world on the room, then makes one
// instance with a square body and one of an object without physics. The tests cover units, flags,
// and the error or silent result when the body, the world or the running room is missing. A test
// that takes the room or world away puts it back before it ends.
constexpr const char* NO_ROOM_PHYSICS = "Can not set any physics properties as physics has not been in this room.";

class PhysicsVariables : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        Rows_Init();
        m_room.m_physicsWorld = &m_world;
        m_object = Object_Add("crate");
        CObject* o = Object_Data(m_object);
        o->m_spriteIndex = Sprite_Create();
        o->m_usesPhysics = 1;
        o->m_density = 1;
        o->m_collisionShape = 1;
        o->m_vertexCount = 4;
        // The object keeps this pointer after SetUp returns, so the vertices are copied out of the
        // local array into their own block.
        o->m_physicsVertices = static_cast<CPhysicsVertex*>(
            MemoryManager::Alloc(sizeof(CPhysicsVertex) * 4, __FILE__, __LINE__, false));
        CPhysicsVertex square[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
        for (int k = 0; k < 4; k++)
            o->m_physicsVertices[k] = square[k];
        m_body = Add(m_object, 30, 40);
        // Needs the room's world and the object's shape, density and vertices, so it comes after
        // all of them.
        m_body->CreatePhysicsBody(&m_room);
        m_plain = Add(Object_Add("ghost"));
    }
    void TearDown() override
    {
        BuiltinVariable_ClearProvided();
        InstanceWorld::TearDown();
        m_room.m_physicsWorld = nullptr; // the fixture's world: the room owns only its own
    }
    // At 0.1 metres per pixel the instance at (30, 40) has its body at (3, 4).
    CPhysicsWorld m_world{30, 0.1f};
    int32_t m_object = 0;
    CInstance* m_body = nullptr;
    CInstance* m_plain = nullptr;
};

TEST_F(PhysicsVariables, ReadsTheBodyInPixelsAndDegrees)
{
    ASSERT_NE(m_body->m_physicsObject, nullptr);
    b2Body* body = m_body->m_physicsObject->body;
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(Rows_Real("phy_position_x", m_body), 30, 1e-4);
    // Half a radian is about 28.65 degrees, and phy_rotation keeps the body's sign.
    body->SetTransform(body->GetPosition(), 0.5f);
    EXPECT_NEAR(Rows_Real("phy_rotation", m_body), 0.5f * 180 / 3.14159265358979, 1e-4);
    EXPECT_TRUE(Rows_SetReal("phy_position_x", 10, m_body));
    EXPECT_NEAR(body->GetPosition().x, 1.0f, 1e-6);
    // Writing x must carry the old y over: 40 pixels, still 4 metres.
    EXPECT_NEAR(body->GetPosition().y, 4.0f, 1e-6);
    EXPECT_NEAR(Rows_Real("phy_position_x", m_body), 10, 1e-4);
    EXPECT_EQ(Rows_Real("phy_dynamic", m_body), 1);
    EXPECT_EQ(Rows_Real("phy_kinematic", m_body), 0);
    EXPECT_NEAR(Rows_Real("phy_mass", m_body), body->GetMass(), 1e-6);
    EXPECT_GT(body->GetMass(), 0);
    // Speeds per step use the room speed.
    Rows_SetReal("phy_speed_x", 2, m_body);
    // 2 pixels a step at 30 steps a second are 60 pixels, or 6 metres, a second.
    EXPECT_NEAR(body->GetLinearVelocity().x, 2 * 0.1f * 30, 1e-4);
    EXPECT_NEAR(Rows_Real("phy_linear_velocity_x", m_body), 60, 1e-3);
    EXPECT_NEAR(Rows_Real("phy_speed", m_body), 2, 1e-4);
    EXPECT_EQ(Rows_Real("phy_collision_points", m_body), 0);
}

TEST_F(PhysicsVariables, FlagsRoundTrip)
{
    for (const char* name : {"phy_bullet", "phy_active", "phy_fixed_rotation"}) {
        Rows_SetReal(name, 1, m_body);
        EXPECT_EQ(Rows_Real(name, m_body), 1) << name;
        // Set to 1 first, so there is something to clear; 0.5 counts as false, which a plain test
        // for non-zero would get wrong.
        Rows_SetReal(name, 0.5, m_body);
        EXPECT_EQ(Rows_Real(name, m_body), 0) << name;
    }
}

TEST_F(PhysicsVariables, MissingBodyRoomOrWorld)
{
    // Reading without a body gives undefined and raises nothing, while writing raises an error
    // naming the object.
    EXPECT_EQ(Rows_Kind("phy_mass", m_plain), VALUE_UNDEFINED);
    EXPECT_EQ(Rows_Kind("phy_rotation", m_plain), VALUE_UNDEFINED);
    EXPECT_EQ(Raised([&] { Rows_SetReal("phy_position_x", 1, m_plain); }),
        "Can not set the physics property for object \"ghost\", as physics have not been enabled for this object.");
    EXPECT_EQ(Raised([&] { Rows_SetReal("phy_bullet", 1, m_plain); }),
        "Can not set the physics property for object \"ghost\", as physics have not been enabled for this object.");
    {
        // With the error caught, the setter's own result can be seen.
        CatchingScope catching;
        EXPECT_FALSE(Rows_SetReal("phy_position_y", 1, m_plain));
    }
    m_room.m_physicsWorld = nullptr;
    EXPECT_EQ(Raised([&] { Rows_SetReal("phy_position_x", 1, m_body); }), NO_ROOM_PHYSICS);
    {
        CatchingScope catching;
        EXPECT_FALSE(Rows_SetReal("phy_linear_velocity_y", 1, m_body));
    }
    g_RunRoom = nullptr;
    b2Vec2 before = m_body->m_physicsObject->body->GetPosition();
    // Without a running room the write reports success and leaves the body where it was.
    EXPECT_TRUE(Rows_SetReal("phy_position_x", 99, m_body));
    EXPECT_EQ(m_body->m_physicsObject->body->GetPosition().x, before.x);
    g_RunRoom = &m_room;
    m_room.m_physicsWorld = &m_world;
}

} // namespace
