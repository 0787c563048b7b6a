// The physics world's bodies and fixture definitions.
#include "physics/physics_world.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstring>
#include <new>

#include "core/memory_manager.h"
#include "instance/instance.h"

// Builds fixture definitions, turns them into Box2D bodies and answers queries about the recorded
// contact. A definition is initialised, given a shape and, for a polygon, filled point by point;
// CreateBody then copies it into a CPhysicsObject beside the new body. DestroyBody undoes this,
// dropping a contact that names the instance. The CPhysicsObject setters take metres and degrees.
bool g_PhysicsTimingByFPS;

// Overwrites the points pointer without freeing it, so use it only on a definition that owns no
// points.
void PhysicsFixture_Init(CPhysicsFixture* fixture)
{
    *fixture = CPhysicsFixture{};
    fixture->friction = 0.2f;
    fixture->awake = true;
}

static void PhysicsFixture_FreePoints(CPhysicsFixture* fixture)
{
    MemoryManager::Free(fixture->points);
    fixture->points = nullptr;
    // The count is cleared too because CreateBody and AddPoint go by it.
    fixture->pointCount = 0;
}

void PhysicsFixture_SetCircle(CPhysicsFixture* fixture, float radius)
{
    PhysicsFixture_FreePoints(fixture);
    fixture->shape = PHYSICS_SHAPE_CIRCLE;
    fixture->radius = radius;
    fixture->centreX = fixture->centreY = 0;
}

// Reserves room for count points, two floats each, but leaves pointCount at 0 for AddPoint to
// raise. The capacity is not stored, so the caller must add no more than count.
void PhysicsFixture_SetPolygon(CPhysicsFixture* fixture, int32_t count)
{
    PhysicsFixture_FreePoints(fixture);
    fixture->shape = PHYSICS_SHAPE_POLYGON;
    if (count > 0)
        fixture->points = static_cast<float*>(
            MemoryManager::Alloc(sizeof(float) * 2 * static_cast<size_t>(count), __FILE__, __LINE__, true));
}

void PhysicsFixture_AddPoint(CPhysicsFixture* fixture, float x, float y)
{
    // Coordinates are interleaved: point 2 sits at indexes 4 and 5.
    fixture->points[2 * fixture->pointCount] = x;
    fixture->points[2 * fixture->pointCount + 1] = y;
    fixture->pointCount++;
}

void PhysicsFixture_Free(CPhysicsFixture* fixture)
{
    PhysicsFixture_FreePoints(fixture);
    fixture->shape = PHYSICS_SHAPE_NONE;
}

CPhysicsWorld::CPhysicsWorld(int32_t updateSpeed, float scale) : m_updateSpeed(updateSpeed), m_scale(scale)
{
    void* block = MemoryManager::Alloc(sizeof(b2World), __FILE__, __LINE__, false);
    // Placement new puts the world in the memory manager's block, so the destructor has to call
    // ~b2World itself before freeing.
    m_world = new (block) b2World(b2Vec2(0.0f, 10.0f));
}

void CPhysicsWorld::SetGravity(float x, float y)
{
    m_gravityX = x;
    m_gravityY = y;
    m_world->SetGravity(b2Vec2(x, y));
}

CPhysicsWorld::~CPhysicsWorld()
{
    m_world->~b2World();
    MemoryManager::Free(m_world);
}

// Box2D refuses polygons outside 3..8 points and degenerate ones; such a fixture makes no shape.
static bool Physics_PolygonUsable(const CPhysicsFixture* f)
{
    // Also keeps the count within the fixed array that Physics_MakeBody copies into.
    if (f->pointCount < 3 || f->pointCount > b2_maxPolygonVertices)
        return false;
    double area = 0;
    for (int32_t i = 0; i < f->pointCount; i++) {
        int32_t j = (i + 1) % f->pointCount;
        area += f->points[2 * i] * f->points[2 * j + 1] - f->points[2 * j] * f->points[2 * i + 1];
    }
    // The sum is twice the signed area, and fabs accepts either winding. A square of side 0.1
    // gives 0.02 and passes; side 0.005 gives 0.00005 and fails.
    return std::fabs(area) > 1e-4;
}

static b2Body* Physics_MakeBody(b2World* world, const CPhysicsFixture* f, const CInstance* instance, float scale)
{
    b2BodyDef def;
    // Kinematic wins over density, so a kinematic fixture of density 0 does not become static.
    def.type = f->kinematic ? b2_kinematicBody : f->density == 0 ? b2_staticBody : b2_dynamicBody;
    def.position.Set(instance->i_x * scale, instance->i_y * scale);
    def.angle = -instance->i_imageangle * b2_pi / 180.0f;
    def.awake = f->awake;
    def.linearDamping = f->linearDamping;
    def.angularDamping = f->angularDamping;
    b2Body* body = world->CreateBody(&def);
    b2FixtureDef fixture;
    fixture.density = f->density;
    fixture.friction = f->friction;
    fixture.restitution = f->restitution;
    fixture.isSensor = f->sensor;
    fixture.filter.groupIndex = static_cast<int16_t>(f->collisionGroup);
    // Declared outside the branches because fixture.shape points at one of them until
    // CreateFixture has cloned it.
    b2CircleShape circle;
    b2PolygonShape polygon;
    if (f->shape == PHYSICS_SHAPE_CIRCLE && f->radius > 0) {
        circle.m_radius = f->radius;
        fixture.shape = &circle;
    } else if (f->shape == PHYSICS_SHAPE_POLYGON && Physics_PolygonUsable(f)) {
        b2Vec2 points[b2_maxPolygonVertices];
        for (int32_t i = 0; i < f->pointCount; i++)
            points[i].Set(f->points[2 * i], f->points[2 * i + 1]);
        polygon.Set(points, f->pointCount);
        fixture.shape = &polygon;
    }
    // Without a usable shape the body is still made and returned, but collides with nothing.
    if (fixture.shape)
        body->CreateFixture(&fixture);
    return body;
}

CPhysicsObject* CPhysicsWorld::CreateBody(const CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY)
{
    auto* body = static_cast<CPhysicsObject*>(MemoryManager::Alloc(sizeof(CPhysicsObject), __FILE__, __LINE__, true));
    body->instance = instance;
    body->fixture = *fixture;
    // The points are copied so that the caller may free or reuse its definition while the body
    // lives.
    if (fixture->pointCount > 0) {
        size_t bytes = sizeof(float) * 2 * static_cast<size_t>(fixture->pointCount);
        body->fixture.points = static_cast<float*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        std::memcpy(body->fixture.points, fixture->points, bytes);
    } else {
        // The struct copy above may have brought a pointer along, as for a polygon with no points
        // added yet; keeping it would give the block two owners.
        body->fixture.points = nullptr;
    }
    body->offsetX = offsetX;
    body->offsetY = offsetY;
    body->body = Physics_MakeBody(m_world, fixture, instance, m_scale);
    // Starts the previous position at the current one, so no movement shows before the first step.
    body->previousX = body->body->GetPosition().x;
    body->previousY = body->body->GetPosition().y;
    m_bodyCount++;
    return body;
}

// Frees the record but not the Box2D body, which has to be destroyed first, while the pointer to
// it can still be read.
void PhysicsObject_Free(CPhysicsObject* body)
{
    PhysicsFixture_Free(&body->fixture);
    MemoryManager::Free(body);
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* body)
{
    if (!body)
        return;
    if (m_contact.instance == body->instance)
        m_contact = PhysicsContact{};
    m_world->DestroyBody(body->body);
    PhysicsObject_Free(body);
    m_bodyCount--;
}

int32_t CPhysicsWorld::GetCollisionPointCount(const CInstance* instance) const
{
    // One contact is held at a time, so other instances get 0.
    return instance && m_contact.instance == instance ? m_contact.pointCount : 0;
}

bool CPhysicsWorld::GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const
{
    // Points count from 0: with two points, n may be 0 or 1. On false, x and y stay untouched.
    if (n < 0 || n >= GetCollisionPointCount(instance))
        return false;
    *x = m_contact.points[2 * n];
    *y = m_contact.points[2 * n + 1];
    return true;
}

bool CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const
{
    // The index is only checked; every point of the contact shares one normal.
    if (n < 0 || n >= GetCollisionPointCount(instance))
        return false;
    *x = m_contact.normalX;
    *y = m_contact.normalY;
    return true;
}

void CPhysicsObject::SetPosition(float x, float y)
{
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    // Box2D skips sleeping bodies, so a moved body is woken to react to its new place.
    body->SetAwake(true);
}

void CPhysicsObject::SetRotation(float degrees)
{
    body->SetTransform(body->GetPosition(), degrees * b2_pi / 180.0f);
    body->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy)
{
    // Box2D wakes the body itself for a non-zero velocity and ignores static bodies.
    body->SetLinearVelocity(b2Vec2(vx, vy));
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond)
{
    if (body->GetType() != b2_staticBody)
        body->SetAngularVelocity(degreesPerSecond * b2_pi / 180.0f);
    // Wakes the body even for a velocity of 0, which Box2D would not do by itself.
    body->SetAwake(true);
}
