// The body operations behind the body builtins and the phy_ variables, and the map of bound fixtures.
#include "physics_world/physics_object.h"

#include <cmath>

#include "core/memory_manager.h"
#include "physics_world/physics_assert.h"
#include "physics_world/physics_world.h"

void CPhysicsObject::SetPosition(float x, float y)
{
    // Refused before the body is touched, so a NaN or infinite coordinate leaves it where it was.
    if (!Physics_Check(std::isfinite(x) && std::isfinite(y), L"position.IsValid()"))
        return;
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    body->SetAwake(true);
}

void CPhysicsObject::SetRotation(float degrees)
{
    float angle = degrees * b2_pi / 180.0f;
    // Tests the converted angle, the value the library would receive. An input of 90 arrives here
    // as about 1.571.
    if (!Physics_Check(std::isfinite(angle), L"b2IsValid(angle)"))
        return;
    body->SetTransform(body->GetPosition(), angle);
    body->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy)
{
    b2Vec2 v(vx, vy);
    bool moving = vx != 0 || vy != 0;
    // The library ignores velocity on static bodies, so the type has to change before the velocity
    // is set. A later zero velocity stops the body but leaves it kinematic.
    if (moving && body->GetType() == b2_staticBody)
        body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody) {
        if (moving)
            body->SetAwake(true);
        body->SetLinearVelocity(v);
    }
    body->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond)
{
    // Unlike SetLinearVelocity, this does not turn a static body into a kinematic one, so the spin
    // is dropped.
    if (body->GetType() != b2_staticBody) {
        float w = degreesPerSecond * b2_pi / 180.0f;
        if (w != 0)
            body->SetAwake(true);
        body->SetAngularVelocity(w);
    }
    body->SetAwake(true);
}

void CPhysicsObject::SetMassData(float mass, float centreX, float centreY, float inertia)
{
    if (!Physics_Check(std::isfinite(mass) && std::isfinite(centreX) && std::isfinite(centreY) && std::isfinite(inertia),
                       L"massData->IsValid()"))
        return;
    // These are the cases in which the library uses the given inertia; in others there is nothing
    // to test.
    if (body->GetType() == b2_dynamicBody && inertia > 0 && !body->IsFixedRotation()) {
        // The library keeps a mass of 1 for a mass of 0 or less before it takes the inertia about the centre.
        float m = mass > 0 ? mass : 1.0f;
        // Inertia is given about the body's origin, and the library subtracts mass times squared
        // distance to get it about the centre. With mass 2 and centre (1, 0) it takes off 2: an
        // inertia of 3 leaves 1 and passes, while 2 leaves 0 and is refused.
        if (!Physics_Check(inertia - m * (centreX * centreX + centreY * centreY) > 0, L"m_I > 0.0f"))
            return;
    }
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    data.I = inertia;
    body->SetMassData(&data);
}

void CPhysicsObject::ApplyForce(b2Vec2 point, b2Vec2 force)
{
    // The library takes the force first and the point second, the reverse of this method's order.
    body->ApplyForce(force, point, true);
}

void CPhysicsObject::ApplyImpulse(b2Vec2 point, b2Vec2 impulse)
{
    body->ApplyLinearImpulse(impulse, point, true);
}

void CPhysicsObject::ApplyLocalForce(b2Vec2 point, b2Vec2 force)
{
    // The point is rotated and moved by the body's position; the force is a direction and is only
    // rotated.
    ApplyForce(body->GetWorldPoint(point), body->GetWorldVector(force));
}

void CPhysicsObject::ApplyLocalImpulse(b2Vec2 point, b2Vec2 impulse)
{
    ApplyImpulse(body->GetWorldPoint(point), body->GetWorldVector(impulse));
}

void CPhysicsObject::ApplyTorque(float torque)
{
    body->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse)
{
    body->ApplyAngularImpulse(impulse, true);
}

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture)
{
    // The id is used up even when the fixture turns out not to be on the body, so a returned id
    // may find nothing later.
    int32_t id = nextFixtureId++;
    bool onBody = false;
    for (b2Fixture* f = body->GetFixtureList(); f && !onBody; f = f->GetNext())
        onBody = f == fixture;
    if (!onBody)
        return id;
    auto* node = static_cast<PhysicsBoundFixture*>(
        MemoryManager::Alloc(sizeof(PhysicsBoundFixture), __FILE__, __LINE__, false));
    // Ids 16 apart share a bucket, such as 3 and 19, so lookups compare the full id.
    PhysicsBoundFixture** link = &fixtureMap[id & (PHYSICS_FIXTURE_MAP_BUCKETS - 1)];
    while (*link)
        link = &(*link)->next;
    *node = PhysicsBoundFixture{id, fixture, nullptr};
    *link = node;
    return id;
}

b2Fixture* CPhysicsObject::FindFixture(int32_t id) const
{
    for (const PhysicsBoundFixture* n = fixtureMap[id & (PHYSICS_FIXTURE_MAP_BUCKETS - 1)]; n; n = n->next)
        if (n->id == id)
            return n->fixture;
    return nullptr;
}

bool CPhysicsObject::RemoveFixture(int32_t id)
{
    for (PhysicsBoundFixture** link = &fixtureMap[id & (PHYSICS_FIXTURE_MAP_BUCKETS - 1)]; *link;
         link = &(*link)->next) {
        if ((*link)->id != id)
            continue;
        PhysicsBoundFixture* node = *link;
        // Contacts drop the fixture while its pointer is still valid, because the next call frees
        // it.
        if (world)
            world->ForgetFixtureContacts(node->fixture);
        // The library recomputes the body's mass from the remaining fixtures here, replacing
        // values given through SetMassData.
        body->DestroyFixture(node->fixture);
        *link = node->next;
        MemoryManager::Free(node);
        return true;
    }
    return false;
}

float CPhysicsObject::GetFixtureFriction(int32_t id) const
{
    b2Fixture* f = FindFixture(id);
    // An unknown id gives 0, which a caller cannot tell from a real friction of 0.
    return f ? f->GetFriction() : 0;
}

float CPhysicsObject::GetFixtureDensity(int32_t id) const
{
    b2Fixture* f = FindFixture(id);
    return f ? f->GetDensity() : 0;
}

float CPhysicsObject::GetFixtureRestitution(int32_t id) const
{
    b2Fixture* f = FindFixture(id);
    return f ? f->GetRestitution() : 0;
}

void CPhysicsObject::SetFixtureFriction(int32_t id, float value)
{
    // Negative friction is raised to 0 because the library mixes two frictions by the square root
    // of their product.
    if (b2Fixture* f = FindFixture(id))
        f->SetFriction(value < 0 ? 0 : value);
}

void CPhysicsObject::SetFixtureRestitution(int32_t id, float value)
{
    if (b2Fixture* f = FindFixture(id))
        f->SetRestitution(value);
}

void CPhysicsObject::SetFixtureDensity(int32_t id, float value)
{
    b2Fixture* f = FindFixture(id);
    if (!f || !Physics_Check(std::isfinite(value) && value >= 0, L"b2IsValid(density) && density >= 0.0f"))
        return;
    f->SetDensity(value);
    // SetDensity alone leaves the body's mass as it was. This recomputes it from all fixtures and
    // so also replaces a mass set by SetMassData.
    body->ResetMassData();
}

void CPhysicsObject::FreeFixtureMap()
{
    // The reference empties the real buckets, so a second call finds nothing to free.
    for (PhysicsBoundFixture*& bucket : fixtureMap) {
        while (bucket) {
            PhysicsBoundFixture* node = bucket;
            bucket = node->next;
            MemoryManager::Free(node);
        }
    }
}
