// The physics world's bodies and fixture definitions.
#include "physics/physics_world.h"

#include <cstring>

#include "core/memory_manager.h"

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
    fixture->pointCount = 0;
}

void PhysicsFixture_SetCircle(CPhysicsFixture* fixture, float radius)
{
    PhysicsFixture_FreePoints(fixture);
    fixture->shape = PHYSICS_SHAPE_CIRCLE;
    fixture->radius = radius;
    fixture->centreX = fixture->centreY = 0;
}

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
}

CPhysicsWorld::~CPhysicsWorld() = default;

CPhysicsObject* CPhysicsWorld::CreateBody(const CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY)
{
    auto* body = static_cast<CPhysicsObject*>(MemoryManager::Alloc(sizeof(CPhysicsObject), __FILE__, __LINE__, true));
    body->instance = instance;
    body->fixture = *fixture;
    if (fixture->pointCount > 0) {
        size_t bytes = sizeof(float) * 2 * static_cast<size_t>(fixture->pointCount);
        body->fixture.points = static_cast<float*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        std::memcpy(body->fixture.points, fixture->points, bytes);
    } else {
        body->fixture.points = nullptr;
    }
    body->offsetX = offsetX;
    body->offsetY = offsetY;
    m_bodyCount++;
    return body;
}

void PhysicsObject_Free(CPhysicsObject* body)
{
    PhysicsFixture_Free(&body->fixture);
    MemoryManager::Free(body);
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* body)
{
    if (!body)
        return;
    PhysicsObject_Free(body);
    m_bodyCount--;
}
