// The room's physics world over Box2D: a body per physics instance, made from its fixture definition,
// and the contact record of the collision being reported. Nothing steps the world yet.
#pragma once
#include <cstdint>

class CInstance;
class b2Body;
class b2World;

enum PhysicsShapeKind : int32_t {
    PHYSICS_SHAPE_NONE = 0,
    PHYSICS_SHAPE_CIRCLE = 1,
    PHYSICS_SHAPE_POLYGON = 2,
};

// A fixture definition: one shape (lengths in metres) and its material and collision settings.
struct CPhysicsFixture {
    int32_t shape;
    float radius;
    float centreX, centreY;
    int32_t pointCount;
    float* points;  // pointCount (x, y) pairs, memory-manager storage
    float density, restitution, friction;
    float linearDamping, angularDamping;
    int32_t collisionGroup;
    bool sensor, awake, kinematic;
};

void PhysicsFixture_Init(CPhysicsFixture* fixture);
void PhysicsFixture_SetCircle(CPhysicsFixture* fixture, float radius);
// Room for count points; pointCount starts at 0.
void PhysicsFixture_SetPolygon(CPhysicsFixture* fixture, int32_t count);
void PhysicsFixture_AddPoint(CPhysicsFixture* fixture, float x, float y);
void PhysicsFixture_Free(CPhysicsFixture* fixture);

// The body of one instance: the fixture it was made with, its offset from the instance, its Box2D
// body and the body's previous position (metres).
class CPhysicsObject {
public:
    // Moves the body keeping its angle, and wakes it.
    void SetPosition(float x, float y);
    // Degrees, turned to radians; keeps the position and wakes the body.
    void SetRotation(float degrees);
    // Metres per second; wakes the body for a non-zero velocity.
    void SetLinearVelocity(float vx, float vy);
    // Degrees per second for a non-static body; the body is woken in every case.
    void SetAngularVelocity(float degreesPerSecond);

    CInstance* instance;
    CPhysicsFixture fixture;
    float offsetX, offsetY;
    b2Body* body;
    float previousX, previousY;
};

// Per-step speeds divide by the measured frame rate while set, else by the room speed.
extern bool g_PhysicsTimingByFPS;

// The contact of the collision event being reported: up to two points and one normal (pixels).
struct PhysicsContact {
    CInstance* instance;
    int32_t pointCount;
    float points[4];
    float normalX, normalY;
};

// Frees a body whose world is gone.
void PhysicsObject_Free(CPhysicsObject* body);

class CPhysicsWorld {
public:
    CPhysicsWorld(int32_t updateSpeed, float scale);
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // A body for the instance with a copy of the fixture.
    CPhysicsObject* CreateBody(const CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY);
    void DestroyBody(CPhysicsObject* body);

    // Contact points of the collision being reported for the instance; 0 when none is.
    int32_t GetCollisionPointCount(const CInstance* instance) const;
    // The n-th contact point (pixels) / the contact normal; false when there is none.
    bool GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const;
    bool GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const;

    // Gravity in the world's units; kept beside the rate and scale so a room copy can repeat it.
    void SetGravity(float x, float y);

    b2World* m_world;
    PhysicsContact m_contact{};
    int32_t m_updateSpeed;
    float m_scale;     // metres per pixel
    float m_gravityX = 0.0f;
    float m_gravityY = 10.0f;
    int32_t m_bodyCount = 0;
};
