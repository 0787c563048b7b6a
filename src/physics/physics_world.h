// The room's physics world: for now it only keeps the bodies made for instances, each with the
// fixture it was made from; nothing is simulated.
#pragma once
#include <cstdint>

class CInstance;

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

// The body of one instance: the fixture it was made with and its offset from the instance (metres).
class CPhysicsObject {
public:
    CInstance* instance;
    CPhysicsFixture fixture;
    float offsetX, offsetY;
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

    int32_t m_updateSpeed;
    float m_scale;     // metres per pixel
    int32_t m_bodyCount = 0;
};
