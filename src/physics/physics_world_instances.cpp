// The room's physics world's instance side: making a world with its debug renderer and ending one with
// the physics objects of the instances it holds, the frame's update with its copy-back and collision
// events, and the overlap test of two instances' bodies.
#include "physics/physics_world_instances.h"

#include <cstring>
#include <new>

#include "core/memory_manager.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "physics/physics_debug.h"
#include "physics_world/physics_world.h"
#include "room_record/room.h"
#include "script/event.h"
#include "script/profiler.h"

namespace {

// The world's debug renderer draws through draw/; the world deletes it through the library's base.
void AttachDebugRender(CPhysicsWorld* world)
{
    // The renderer is built in place in a memory-manager block and keeps its size and type from
    // CPhysicsDebugRender, so a plain new would put it in different storage.
    void* block = MemoryManager::Alloc(sizeof(CPhysicsDebugRender), __FILE__, __LINE__, false);
    world->m_debugRender = new (block) CPhysicsDebugRender(world);
    // The library keeps only this pointer, so the renderer must stay alive for as long as the
    // Box2D world may draw through it.
    world->m_world->SetDebugDraw(world->m_debugRender);
}

}  // namespace

CPhysicsWorld* PhysicsWorld_Create(int32_t updateSpeed, float scale)
{
    CPhysicsWorld* world = new CPhysicsWorld(updateSpeed, scale);
    // The renderer takes the world as its argument and is registered in world->m_world, so the
    // constructor has to run first.
    AttachDebugRender(world);
    return world;
}

CPhysicsWorld* PhysicsWorld_Copy(const CPhysicsWorld* other)
{
    CPhysicsWorld* world = new CPhysicsWorld(other);
    // The copy gets a renderer of its own, because each renderer is constructed for one particular
    // world.
    AttachDebugRender(world);
    return world;
}

void PhysicsWorld_Delete(CPhysicsWorld* world)
{
    if (!world)
        return;
    if (world->m_world) {
        // Every instance that still has a body here loses its physics object, whether or not this is the
        // current room's world, so no instance keeps a pointer into a freed world.
        for (b2Body* body = world->m_world->GetBodyList(); body;) {
            b2Body* next = body->GetNext();
            CInstance* instance = PhysicsBody_Instance(body);
            CPhysicsObject* object = instance ? instance->m_physicsObject : nullptr;
            // An instance whose physics object already refers to another body keeps that object;
            // only the object that owns this very body is freed.
            if (object && object->body == body) {
                object->FreeFixtureMap();
                MemoryManager::Free(object);
                instance->m_physicsObject = nullptr;
            }
            body = next;
        }
    }
    // This comes last because the loop above still walks the Box2D world's body list.
    delete world;
}

// Runs in a fixed order: path followers first, then clean-up and previous positions, the steps,
// the copy-back and last the collision events. A paused world still advances paths but does none
// of the rest.
void PhysicsWorld_Update(CPhysicsWorld* world, int32_t frameRate, bool anyPath)
{
    // The rate is a divisor further down, so zero or a negative rate skips the whole frame, paths
    // included.
    if (frameRate <= 0)
        return;
    // The flag is read once so that the start and the end of the section stay paired even if it
    // changes during the events below.
    bool profiling = g_ProfilerActive;
    if (profiling)
        Profiler_Start(PROFILER_KIND_SECTION, PROFILER_SECTION_PHYSICS_WORLD_UPDATE);
    if (anyPath && g_RunRoom) {
        for (CInstance* instance = g_RunRoom->m_active.first; instance;) {
            // Taken before the path update and its end-of-path event, either of which can change
            // the instance's place in the room.
            CInstance* next = instance->m_roomNext;
            if (CInstance_IsLive(instance) && instance->m_pathTimeline) {
                if (instance->UpdatePath())
                    PerformEvent_Instance(instance, instance, EVENT_OTHER, OTHER_EVENT_END_OF_PATH);
                CPhysicsObject* object = instance->m_physicsObject;
                // A dynamic body is left to the solver. Static and kinematic bodies follow the
                // path, with pixels turned to metres by the scale: x 320 at 0.1 becomes 32.
                if (object && object->body->GetType() != b2_dynamicBody)
                    object->SetPosition(instance->i_x * world->m_scale, instance->i_y * world->m_scale);
            }
            instance = next;
        }
    }
    if (!world->m_paused) {
        for (b2Body* body = world->m_world->GetBodyList(); body;) {
            // Read before the body can be destroyed below, since a destroyed body can't give its
            // successor.
            b2Body* next = body->GetNext();
            CInstance* instance = PhysicsBody_Instance(body);
            if (instance && instance->m_physicsObject && instance->m_physicsObject->body == body) {
                // Destroyed instances lose their bodies before the step, so they take no part in
                // this frame's contacts.
                if (CInstance_IsDestroyed(instance)) {
                    instance->DestroyPhysicsBody();
                } else {
                    // Stored before stepping, so it is the position the body had when this frame's
                    // physics began.
                    instance->m_physicsObject->previousX = body->GetPosition().x;
                    instance->m_physicsObject->previousY = body->GetPosition().y;
                }
            }
            body = next;
        }
        // The number of fixed steps this frame needs, possibly fractional. With an update speed of
        // 60 and a frame rate of 40, d is 1.5: one step of 1/60 s, then one of 0.5/60 s. At 120
        // frames per second it is a single half step.
        float d = static_cast<float>(world->m_updateSpeed) / static_cast<float>(frameRate);
        while (d > 0) {
            float dt = 1.0f / static_cast<float>(world->m_updateSpeed);
            world->m_world->Step(d > 1 ? dt : dt * d, world->m_updateIterations, world->m_updateIterations);
            // The particles advance by the same time as the bodies, so both cover the same span of
            // the frame.
            PhysicsParticles_Step(&world->m_particles, world->m_world, d > 1 ? dt : dt * d);
            d -= 1;
        }
        // Done once after all the steps, so that no applied force carries over into the next
        // frame.
        world->m_world->ClearForces();
        // The copy-back precedes the events so that collision scripts see the instances at their
        // new positions.
        PhysicsWorld_CopyBodiesToInstances(world);
        PhysicsWorld_DispatchCollisions(world);
    }
    if (profiling)
        Profiler_End();
}

void PhysicsWorld_CopyBodiesToInstances(CPhysicsWorld* world)
{
    for (b2Body* body = world->m_world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = PhysicsBody_Instance(body);
        const CPhysicsObject* object = instance ? instance->m_physicsObject : nullptr;
        if (!object)
            continue;
        float a = body->GetAngle();
        b2Vec2 p = body->GetPosition();
        // The offset is in pixels and turns with the body. With offset (10, 0), a quarter turn,
        // scale 0.1 and a body at (32, 16), the offset becomes (0, 10) and the instance lands at
        // (320, 170).
        b2Vec2 offset = Physics_Turn(b2Vec2(object->offsetX, object->offsetY), a);
        instance->i_x = p.x / world->m_scale + offset.x;
        instance->i_y = p.y / world->m_scale + offset.y;
        // Radians become degrees with the sign reversed, because image angles run the opposite
        // way: a quarter turn of the body gives -90.
        instance->SetImageAngle(a * -180.0f / 3.1415927f);
        // The position was written directly, so the bounding box has to be marked stale and the
        // collision update queued by hand.
        instance->m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
        instance->QueueCollisionUpdate();
    }
}

void PhysicsWorld_DispatchCollisions(CPhysicsWorld* world)
{
    while (PhysicsContactRecord* record = world->PopContact()) {
        // ForgetFixtureContacts clears the pointer of a fixture that has gone, and such a record
        // no longer has two sides to report.
        if (!record->fixtureA || !record->fixtureB)
            continue;
        CInstance* a = PhysicsBody_Instance(record->fixtureA->GetBody());
        CInstance* b = PhysicsBody_Instance(record->fixtureB->GetBody());
        // The contact queries answer from this record, so they give results only while its two
        // events run.
        world->m_currentContact = record;
        if (a && b && !CInstance_IsDestroyed(a) && !CInstance_IsDestroyed(b)) {
            // Each instance gets the event with the other as its partner, under the other's object
            // index.
            PerformEvent_Instance(a, b, EVENT_COLLISION, b->i_objindex);
            PerformEvent_Instance(b, a, EVENT_COLLISION, a->i_objindex);
        }
        world->m_currentContact = nullptr;
    }
    // The popped records leave their index entries behind. Zeroing them gives the next frame's
    // contacts an empty index at the same capacity.
    if (world->m_pairIndex)
        std::memset(world->m_pairIndex, 0, sizeof(int32_t) * static_cast<size_t>(world->m_pairIndexCapacity));
}

// Both bodies are the instances' own: the world itself is not read.
bool PhysicsWorld_TestOverlap(CPhysicsWorld*, CInstance* instance, CInstance* other, float x, float y, float angle)
{
    const CPhysicsObject* a = instance ? instance->m_physicsObject : nullptr;
    const CPhysicsObject* b = other ? other->m_physicsObject : nullptr;
    if (!a || !b)
        return false;
    // The first instance is tried at this placement without moving its body, while the other is
    // tested where it stands.
    b2Transform trial(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& current = b->body->GetTransform();
    // One overlapping pair of fixtures is enough, so the search stops at the first.
    for (b2Fixture* fa = a->body->GetFixtureList(); fa; fa = fa->GetNext())
        for (b2Fixture* fb = b->body->GetFixtureList(); fb; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, trial, current))
                return true;
    return false;
}
