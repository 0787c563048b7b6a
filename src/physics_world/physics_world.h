// The room's physics world over Box2D: the engine's settings (scale, update speed, iterations, pause),
// the collision categories that turn collision events into filter bits, and the contact stack that
// collects the contacts of a frame's steps for the collision events. The record and what needs nothing
// of instances live here, below the instances that end their bodies through it. What moves instances,
// performs their events or draws, and the making and ending of a world with its debug renderer and the
// instances' physics objects, are physics/'s; binding a fixture to an instance's body is instance/'s.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>

#include "core/run_state.h"
#include "physics_world/physics_assert.h"
#include "physics_world/physics_fixture.h"
#include "physics_world/physics_object.h"
#include "physics_world/physics_particles.h"

class CInstance;
class IBuffer;
class CPhysicsWorld;
struct CPhysicsJoint;

constexpr int32_t PHYSICS_CATEGORY_SLOTS = 32;
constexpr int32_t PHYSICS_CONTACT_MANIFOLDS = 8;

// Per-step speeds divide by the measured frame rate while set (timing by game speed, the newer format),
// else by the room speed.
inline bool& g_PhysicsTimingByFPS = GameData_NewFormat;

struct PhysicsCategory {
    int32_t objectIndex;  // -1: free
    uint64_t categoryBits;
    uint64_t maskBits;
};

// One per unordered pair of library fixtures per frame.
struct PhysicsContactRecord {
    int32_t manifoldCount;
    b2Fixture* fixtureA;
    b2Fixture* fixtureB;
    b2Manifold manifolds[PHYSICS_CONTACT_MANIFOLDS];
    b2WorldManifold worldManifolds[PHYSICS_CONTACT_MANIFOLDS];
};

class CRunnerContactListener : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : m_world(world) {}
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact*) override {}
    void PreSolve(b2Contact*, const b2Manifold*) override {}
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override;
    CPhysicsWorld* m_world;
};

// The library's default rule over the 32-bit category and mask words kept in the fixtures' user data.
class CRunnerContactFilter : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};

class CPhysicsWorld {
public:
    // Worlds are made and deleted through physics/ (PhysicsWorld_Create, _Copy, _Delete), which add the
    // debug renderer and free the instances' physics objects.
    // Gravity (0, 10), 10 iterations, not paused.
    CPhysicsWorld(int32_t updateSpeed, float scale);
    // The copy form: iterations, update speed, scale and gravity of the other world; no bodies.
    explicit CPhysicsWorld(const CPhysicsWorld* other);
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    void Init();
    // Wakes every sleeping dynamic body when the gravity is not zero.
    void SetGravity(float x, float y);
    // Clears the body's fixtures from the pending contacts, then destroys the body in the library world.
    void DestroyBody(CPhysicsObject* object);

    // Joints between two bodies, woken first: the new joint id, or -1 when refused (a refusal the library
    // would assert on raises first). Anchors, lengths and translations in pixels; angles in radians but
    // the weld's reference angle, in degrees; axes, forces, torques, speeds and ratios as they are.
    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA, b2Vec2 anchorB, bool collide);
    int32_t CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchorA, b2Vec2 anchorB, float maxLength,
                            bool collide);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float lower, float upper,
                                float maxMotorTorque, float motorSpeed, bool enableLimit, bool enableMotor,
                                bool collide);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis, float lower,
                                 float upper, float maxMotorForce, float motorSpeed, bool enableLimit,
                                 bool enableMotor, bool collide);
    // Body anchors are in each body's own frame, in metres.
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 groundA, b2Vec2 groundB, b2Vec2 localA,
                              b2Vec2 localB, float ratio, bool collide);
    int32_t CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, b2Vec2 axis, bool enableMotor,
                             float maxMotorTorque, float motorSpeed, float frequency, float dampingRatio,
                             bool collide);
    int32_t CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float referenceDegrees,
                            float frequency, float dampingRatio, bool collide);
    int32_t CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, b2Vec2 anchor, float maxForce, float maxTorque,
                                bool collide);
    // -1 unless both joints are revolute or prismatic.
    int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, const CPhysicsJoint* joint1,
                            const CPhysicsJoint* joint2, float ratio);
    int32_t AddJoint(const b2JointDef* def, int32_t kind, float frequency = 0, float dampingRatio = 0);
    // False when the id names no joint. Gear joints over the joint go first: the library would leave
    // them pointing at it.
    bool DeleteJoint(int32_t id);
    // Every joint of this library world that has a record goes, record and library joint.
    void DeleteAllJoints();

    // Contacts and collision events.
    void AddContact(b2Contact* contact);
    // The last record added, taken off the stack; null when it is empty. Inline: the dispatch (physics/)
    // pops every record of a frame.
    PhysicsContactRecord* PopContact() { return m_contactCount == 0 ? nullptr : &m_contacts[--m_contactCount]; }
    void ForgetFixtureContacts(const b2Fixture* fixture);
    const PhysicsContactRecord* GetCurrentContact(const CInstance* instance) const;
    int32_t GetCollisionPointCount(const CInstance* instance) const;
    bool GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const;
    bool GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const;

    // Soft-body particles, in pixels and pixels per second; colour 0xBBGGRR and a 0..1 alpha.
    // The new particle's index, or -1 when the system is full.
    int32_t CreateParticle(uint32_t flags, uint32_t colour, int64_t category, float x, float y, float xSpeed,
                           float ySpeed, float alpha);
    // Marks the particle; it goes at the next step, its index valid until then.
    void DeleteParticle(int32_t index);
    void SetParticleFlags(int32_t index, uint32_t flags);
    // Category 0: every particle; else those whose category is the one given.
    void SetParticleCategoryFlags(int32_t category, uint32_t flags);
    void GetParticleData(IBuffer* buffer, uint32_t dataFlags);
    void GetParticleDataParticle(int32_t index, IBuffer* buffer, uint32_t dataFlags);
    // Region deletes mark the particles inside; the count marked. A polygon of the first 8 points
    // (x, y pairs) the library would refuse raises its assertion text and deletes nothing.
    int32_t DeleteParticlesInCircle(float x, float y, float radius);
    int32_t DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight);
    int32_t DeleteParticlesInPolygon(const float* points, int32_t pointCount);
    // Particle groups, by slot of the group table. The pending definition: every field but the shape;
    // angle in degrees (negated on the way in), angular speed in degrees per second (not negated).
    void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, uint32_t colour, int64_t category, float x, float y,
                            float angle, float xSpeed, float ySpeed, float angularSpeed, float alpha, float strength);
    void SetParticleGroupCircle(float radius);
    // A half extent of 0 counts as 1.
    void SetParticleGroupBox(float halfWidth, float halfHeight);
    void SetParticleGroupPolygon();
    // Only while the pending shape is a polygon of fewer than 8 points.
    void AddParticleGroupPoint(float x, float y);
    // The new group's slot, or -1 after raising for a polygon the library would refuse.
    int32_t EndParticleGroup();
    void JoinParticleGroups(int32_t a, int32_t b);
    void DeleteParticleGroup(int32_t index);
    void SetParticleGroupFlags(int32_t index, uint32_t flags);
    // The getters give 0 for an empty or invalid slot.
    uint32_t GetParticleGroupFlags(int32_t index);
    int32_t GetParticleGroupCount(int32_t index);
    float GetParticleGroupMass(int32_t index);
    float GetParticleGroupInertia(int32_t index);
    float GetParticleGroupCentreX(int32_t index);
    float GetParticleGroupCentreY(int32_t index);
    float GetParticleGroupVelX(int32_t index);
    float GetParticleGroupVelY(int32_t index);
    float GetParticleGroupAngularVelocity(int32_t index);
    float GetParticleGroupX(int32_t index);
    float GetParticleGroupY(int32_t index);
    float GetParticleGroupAngle(int32_t index);
    void GetParticleGroupData(int32_t index, IBuffer* buffer, uint32_t dataFlags);

    PhysicsContactRecord* m_contacts = nullptr;
    int32_t m_contactCount = 0;
    int32_t m_contactCapacity = 0;
    PhysicsContactRecord* m_currentContact = nullptr;
    b2World* m_world = nullptr;
    CRunnerContactListener* m_listener = nullptr;
    CRunnerContactFilter* m_filter = nullptr;
    b2Draw* m_debugRender = nullptr;  // made where worlds are made (physics/), since it draws
    int32_t m_updateSpeed;
    int32_t m_updateIterations = 10;
    float m_scale;  // metres per pixel
    bool m_paused = false;
    PhysicsCategory m_categories[PHYSICS_CATEGORY_SLOTS];
    // Beside the stack: record index + 1 by fixture pair, so AddContact finds a pair without a scan.
    int32_t* m_pairIndex = nullptr;
    int32_t m_pairIndexCapacity = 0;
    PhysicsParticleSystem m_particles;

private:
    void Construct(int32_t updateSpeed, float scale, b2Vec2 gravity);
    int32_t* FindPairSlot(const b2Fixture* a, const b2Fixture* b);
    void RebuildPairIndex(int32_t capacity);
};

