// The room's physics world as a record: its making over a library world and its end, gravity, the end of
// one body with its joints and pending contacts, and the contact listener and filter the library calls in
// a step.
#include "physics_world/physics_world.h"

#include <new>

#include "core/memory_manager.h"
#include "physics_world/physics_joint.h"

namespace {

constexpr int32_t CONTACT_STACK_GROWTH = 10;

template <typename T, typename... Args>
T* NewObject(Args... args)
{
    void* block = MemoryManager::Alloc(sizeof(T), __FILE__, __LINE__, false);
    return new (block) T(args...);
}

template <typename T>
void DeleteObject(T* object)
{
    if (!object)
        return;
    object->~T();
    MemoryManager::Free(object);
}

// Every joint on the body goes with its record before the body does; deleting one may take gear joints
// over it too, so the list is read again each time.
void DeleteBodyJoints(b2Body* body)
{
    while (b2JointEdge* edge = body->GetJointList()) {
        b2Joint* joint = edge->joint;
        CPhysicsJoint* record = Physics_FindJointRecord(joint);
        if (!record || !record->world->DeleteJoint(record->id))
            body->GetWorld()->DestroyJoint(joint);
    }
}

}  // namespace

void CRunnerContactListener::BeginContact(b2Contact* contact)
{
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        m_world->AddContact(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*)
{
    m_world->AddContact(contact);
}

bool CRunnerContactFilter::ShouldCollide(b2Fixture* a, b2Fixture* b)
{
    const b2Filter& fa = a->GetFilterData();
    const b2Filter& fb = b->GetFilterData();
    if (fa.groupIndex == fb.groupIndex && fa.groupIndex != 0)
        return fa.groupIndex > 0;
    uintptr_t pa = a->GetUserData().pointer, pb = b->GetUserData().pointer;
    return (Physics_FilterMask(pa) & Physics_FilterCategory(pb)) != 0 &&
           (Physics_FilterCategory(pa) & Physics_FilterMask(pb)) != 0;
}

void CPhysicsWorld::Construct(int32_t updateSpeed, float scale, b2Vec2 gravity)
{
    m_updateSpeed = updateSpeed;
    m_scale = scale;
    m_world = new (MemoryManager::Alloc(sizeof(b2World), __FILE__, __LINE__, false)) b2World(gravity);
    // Script forces must act over every sub-step of a frame: the update clears them once, after the steps.
    m_world->SetAutoClearForces(false);
    m_contactCapacity = CONTACT_STACK_GROWTH;
    m_contacts = static_cast<PhysicsContactRecord*>(MemoryManager::Alloc(
        sizeof(PhysicsContactRecord) * static_cast<size_t>(m_contactCapacity), __FILE__, __LINE__, true));
    Init();
}

CPhysicsWorld::CPhysicsWorld(int32_t updateSpeed, float scale)
{
    Construct(updateSpeed, scale, b2Vec2(0, 10));
}

CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld* other)
{
    Construct(other->m_updateSpeed, other->m_scale, other->m_world->GetGravity());
    m_updateIterations = other->m_updateIterations;
}

void CPhysicsWorld::Init()
{
    m_paused = false;
    m_currentContact = nullptr;
    m_listener = NewObject<CRunnerContactListener>(this);
    m_filter = NewObject<CRunnerContactFilter>();
    m_world->SetContactListener(m_listener);
    m_world->SetContactFilter(m_filter);
    for (PhysicsCategory& slot : m_categories)
        slot = PhysicsCategory{-1, 0, 0};
}

CPhysicsWorld::~CPhysicsWorld()
{
    if (m_world) {
        m_world->SetContactListener(nullptr);
        DeleteObject(m_listener);
        m_listener = nullptr;
        // Joint records go with every world, not only the current room's.
        DeleteAllJoints();
        m_world->SetContactFilter(nullptr);
        m_world->SetDebugDraw(nullptr);
        DeleteObject(m_world);
        m_world = nullptr;
    }
    DeleteObject(m_filter);
    DeleteObject(m_debugRender);
    MemoryManager::Free(m_contacts);
    MemoryManager::Free(m_pairIndex);
    PhysicsParticles_Free(&m_particles);
}

void CPhysicsWorld::SetGravity(float x, float y)
{
    m_world->SetGravity(b2Vec2(x, y));
    if (x == 0 && y == 0)
        return;
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && !body->IsAwake())
            body->SetAwake(true);
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* object)
{
    if (!object || !object->body)
        return;
    DeleteBodyJoints(object->body);
    for (b2Fixture* f = object->body->GetFixtureList(); f; f = f->GetNext())
        ForgetFixtureContacts(f);
    m_world->DestroyBody(object->body);
    object->body = nullptr;
}
