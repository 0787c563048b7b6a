// An instance's part in the physics world: its library body, the offset between body and instance,
// the body position before the last update, its collision category and the fixtures bound to it.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>

class CInstance;
class CPhysicsWorld;
class CRoom;

constexpr int32_t PHYSICS_FIXTURE_MAP_BUCKETS = 16;

struct PhysicsBoundFixture {
    int32_t id;
    b2Fixture* fixture;
    PhysicsBoundFixture* next;
};

class CPhysicsObject {
public:
    // Metres; keeps the angle and wakes the body.
    void SetPosition(float x, float y);
    // Degrees, turned to radians; keeps the position and wakes the body.
    void SetRotation(float degrees);
    // Metres per second: a static body given a non-zero velocity becomes kinematic first.
    void SetLinearVelocity(float vx, float vy);
    // Degrees per second for a non-static body; the body is marked awake in every case.
    void SetAngularVelocity(float degreesPerSecond);
    // Centre in metres in the body's frame; refused (runtime error) where the library would assert.
    void SetMassData(float mass, float centreX, float centreY, float inertia);
    // World point in metres. Dynamic bodies only: woken, then pushed.
    void ApplyForce(b2Vec2 point, b2Vec2 force);
    void ApplyImpulse(b2Vec2 point, b2Vec2 impulse);
    // Point and vector in the body's frame.
    void ApplyLocalForce(b2Vec2 point, b2Vec2 force);
    void ApplyLocalImpulse(b2Vec2 point, b2Vec2 impulse);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);

    // The next bound-fixture id; the fixture enters the map only when it is on the body.
    int32_t AddFixture(b2Fixture* fixture);
    // True when the id was bound: pending contacts forget the fixture and the body destroys it.
    bool RemoveFixture(int32_t id);
    b2Fixture* FindFixture(int32_t id) const;
    float GetFixtureFriction(int32_t id) const;
    float GetFixtureDensity(int32_t id) const;
    float GetFixtureRestitution(int32_t id) const;
    void SetFixtureFriction(int32_t id, float value);
    void SetFixtureRestitution(int32_t id, float value);
    void SetFixtureDensity(int32_t id, float value);
    // Frees the map (the fixtures belong to the body).
    void FreeFixtureMap();

    b2Body* body;
    CPhysicsWorld* world;  // the world the body lives in
    float offsetX, offsetY;
    float previousX, previousY;
    int32_t categorySlot;
    int32_t nextFixtureId;
    PhysicsBoundFixture* fixtureMap[PHYSICS_FIXTURE_MAP_BUCKETS];
};

// The instance a body belongs to, or null.
inline CInstance* PhysicsBody_Instance(b2Body* body)
{
    return reinterpret_cast<CInstance*>(body->GetUserData().pointer);
}
