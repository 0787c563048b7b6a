// The room's physics world: construction and tear-down, the frame's update, collision categories and
// binding fixture definitions to instances' bodies.
#include "physics_world/physics_world.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/memory_manager.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "physics/physics_debug.h"
#include "room_record/room.h"
#include "script/event.h"
#include "script/profiler.h"
#include "script/runtime_error.h"

namespace {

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

bool Valid(float v)
{
    return std::isfinite(v);
}

b2Vec2 Turn(b2Vec2 v, float angle)
{
    if (v.x == 0 && v.y == 0)
        return v;
    float c = std::cos(angle), s = std::sin(angle);
    return b2Vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}

// What the library would assert of a fixture before it makes it: a valid, non-negative density and,
// for a dynamic body's polygon, an area to take the mass from.
bool FixtureDefinitionUsable(const CPhysicsFixture* f)
{
    if (!Physics_Check(Valid(f->def.density) && f->def.density >= 0, L"b2IsValid(density) && density >= 0.0f"))
        return false;
    if (f->def.density > 0 && f->def.shape && f->def.shape->GetType() == b2Shape::e_polygon) {
        const auto* p = static_cast<const b2PolygonShape*>(f->def.shape);
        float area = 0;
        for (int32_t i = 1; i + 1 < p->m_count; i++)
            area += 0.5f * b2Cross(p->m_vertices[i] - p->m_vertices[0], p->m_vertices[i + 1] - p->m_vertices[0]);
        if (!Physics_Check(p->m_count >= 3 && area > b2_epsilon, L"area > b2_epsilon"))
            return false;
    }
    if (f->def.shape && f->def.shape->GetType() == b2Shape::e_circle) {
        const auto* c = static_cast<const b2CircleShape*>(f->def.shape);
        if (!Physics_Check(Valid(c->m_radius) && c->m_p.IsValid(), L"b2IsValid(radius)"))
            return false;
    }
    return true;
}

// After a new body: every fixture of every body whose physics object has a category slot takes that
// slot's current category and mask bits.
void RefreshFilters(CPhysicsWorld* world)
{
    for (b2Body* body = world->m_world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = PhysicsBody_Instance(body);
        const CPhysicsObject* object = instance ? instance->m_physicsObject : nullptr;
        if (!object || object->categorySlot < 0 || object->categorySlot >= PHYSICS_CATEGORY_SLOTS)
            continue;
        const PhysicsCategory& slot = world->m_categories[object->categorySlot];
        uintptr_t packed = Physics_PackFilter(static_cast<uint32_t>(slot.categoryBits),
                                              static_cast<uint32_t>(slot.maskBits));
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            if (f->GetUserData().pointer == packed)
                continue;
            f->GetUserData().pointer = packed;
            f->Refilter();
        }
    }
}

bool ChainBuildable(const PhysicsPoint* points, int32_t count, bool loop)
{
    if (count < (loop ? 3 : 2))
        return false;
    for (int32_t i = 0; i < count; i++) {
        if (!Valid(points[i].x) || !Valid(points[i].y))
            return false;
        if (i == 0)
            continue;
        float dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
        if (dx * dx + dy * dy <= b2_linearSlop * b2_linearSlop)
            return false;
    }
    return true;
}

}  // namespace

void CPhysicsWorld::Init()
{
    m_paused = false;
    m_currentContact = nullptr;
    m_listener = NewObject<CRunnerContactListener>(this);
    m_filter = NewObject<CRunnerContactFilter>();
    m_world->SetContactListener(m_listener);
    m_world->SetContactFilter(m_filter);
    if (!m_debugRender)
        m_debugRender = NewObject<CPhysicsDebugRender>(this);
    m_world->SetDebugDraw(m_debugRender);
    for (PhysicsCategory& slot : m_categories)
        slot = PhysicsCategory{-1, 0, 0};
}

CPhysicsWorld::~CPhysicsWorld()
{
    if (m_world) {
        m_world->SetContactListener(nullptr);
        DeleteObject(m_listener);
        m_listener = nullptr;
        // Every instance that still has a body here loses its physics object, whether or not this is the
        // current room's world, so no instance keeps a pointer into a freed world.
        for (b2Body* body = m_world->GetBodyList(); body;) {
            b2Body* next = body->GetNext();
            CInstance* instance = PhysicsBody_Instance(body);
            CPhysicsObject* object = instance ? instance->m_physicsObject : nullptr;
            if (object && object->body == body) {
                object->FreeFixtureMap();
                MemoryManager::Free(object);
                instance->m_physicsObject = nullptr;
            }
            body = next;
        }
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

void CPhysicsWorld::Update(int32_t frameRate, bool anyPath)
{
    if (frameRate <= 0)
        return;
    bool profiling = g_ProfilerActive;
    if (profiling)
        Profiler_Start(PROFILER_KIND_SECTION, PROFILER_SECTION_PHYSICS_WORLD_UPDATE);
    if (anyPath && g_RunRoom) {
        for (CInstance* instance = g_RunRoom->m_active.first; instance;) {
            CInstance* next = instance->m_roomNext;
            if (CInstance_IsLive(instance) && instance->m_pathTimeline) {
                if (instance->UpdatePath())
                    PerformEvent_Instance(instance, instance, EVENT_OTHER, OTHER_EVENT_END_OF_PATH);
                CPhysicsObject* object = instance->m_physicsObject;
                if (object && object->body->GetType() != b2_dynamicBody)
                    object->SetPosition(instance->i_x * m_scale, instance->i_y * m_scale);
            }
            instance = next;
        }
    }
    if (!m_paused) {
        for (b2Body* body = m_world->GetBodyList(); body;) {
            b2Body* next = body->GetNext();
            CInstance* instance = PhysicsBody_Instance(body);
            if (instance && instance->m_physicsObject && instance->m_physicsObject->body == body) {
                if (CInstance_IsDestroyed(instance)) {
                    instance->DestroyPhysicsBody();
                } else {
                    instance->m_physicsObject->previousX = body->GetPosition().x;
                    instance->m_physicsObject->previousY = body->GetPosition().y;
                }
            }
            body = next;
        }
        float d = static_cast<float>(m_updateSpeed) / static_cast<float>(frameRate);
        while (d > 0) {
            float dt = 1.0f / static_cast<float>(m_updateSpeed);
            m_world->Step(d > 1 ? dt : dt * d, m_updateIterations, m_updateIterations);
            PhysicsParticles_Step(&m_particles, m_world, d > 1 ? dt : dt * d);
            d -= 1;
        }
        m_world->ClearForces();
        CopyBodiesToInstances();
        DispatchCollisions();
    }
    if (profiling)
        Profiler_End();
}

void CPhysicsWorld::CopyBodiesToInstances()
{
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = PhysicsBody_Instance(body);
        const CPhysicsObject* object = instance ? instance->m_physicsObject : nullptr;
        if (!object)
            continue;
        float a = body->GetAngle();
        b2Vec2 p = body->GetPosition();
        b2Vec2 offset = Turn(b2Vec2(object->offsetX, object->offsetY), a);
        instance->i_x = p.x / m_scale + offset.x;
        instance->i_y = p.y / m_scale + offset.y;
        instance->SetImageAngle(a * -180.0f / 3.1415927f);
        instance->m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
        instance->QueueCollisionUpdate();
    }
}

void CPhysicsWorld::DispatchCollisions()
{
    while (PhysicsContactRecord* record = PopContact()) {
        if (!record->fixtureA || !record->fixtureB)
            continue;
        CInstance* a = PhysicsBody_Instance(record->fixtureA->GetBody());
        CInstance* b = PhysicsBody_Instance(record->fixtureB->GetBody());
        m_currentContact = record;
        if (a && b && !CInstance_IsDestroyed(a) && !CInstance_IsDestroyed(b)) {
            PerformEvent_Instance(a, b, EVENT_COLLISION, b->i_objindex);
            PerformEvent_Instance(b, a, EVENT_COLLISION, a->i_objindex);
        }
        m_currentContact = nullptr;
    }
    if (m_pairIndex)
        std::memset(m_pairIndex, 0, sizeof(int32_t) * static_cast<size_t>(m_pairIndexCapacity));
}

int32_t CPhysicsWorld::AssignCollisionCategory(int32_t objectIndex)
{
    const CollisionPairList& pairs = Object_CollisionPairs;
    int32_t partnerCount = 0;
    for (int32_t i = 0; i < pairs.count; i++) {
        if (pairs.pairs[i].first == objectIndex)
            partnerCount++;
        if (pairs.pairs[i].second == objectIndex && pairs.pairs[i].first != objectIndex)
            partnerCount++;
    }
    if (partnerCount == 0)
        return -1;
    int32_t owner = objectIndex;
    for (int32_t guard = 0; guard < 10000; guard++) {
        const CObject* object = Object_Data(owner);
        int32_t parent = object ? object->m_parentIndex : -1;
        if (parent < 0 || !Object_Exists(parent))
            break;
        int32_t parentPairs = 0;
        for (int32_t i = 0; i < pairs.count; i++)
            if (pairs.pairs[i].first == parent || pairs.pairs[i].second == parent)
                parentPairs++;
        if (parentPairs != partnerCount)
            break;
        owner = parent;
    }
    int32_t slot = -1;
    for (int32_t k = 0; k < PHYSICS_CATEGORY_SLOTS && slot < 0; k++)
        if (m_categories[k].objectIndex == owner)
            slot = k;
    if (slot >= 0)
        return slot;
    for (int32_t k = 0; k < PHYSICS_CATEGORY_SLOTS && slot < 0; k++)
        if (m_categories[k].objectIndex < 0)
            slot = k;
    if (slot < 0) {
        const char* name = Object_GetName(owner);
        RaiseError("Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                   "collision overheads where possible.",
                   name ? name : "");
        return -1;
    }
    PhysicsCategory& taken = m_categories[slot];
    taken = PhysicsCategory{owner, uint64_t{1} << slot, 0};
    auto link = [&](int32_t partner) {
        for (PhysicsCategory& other : m_categories) {
            if (other.objectIndex != partner)
                continue;
            taken.maskBits |= other.categoryBits;
            other.maskBits |= taken.categoryBits;
        }
    };
    for (int32_t i = 0; i < pairs.count; i++) {
        if (pairs.pairs[i].first == objectIndex)
            link(pairs.pairs[i].second);
        else if (pairs.pairs[i].second == objectIndex)
            link(pairs.pairs[i].first);
    }
    return slot;
}

bool CPhysicsFixture::FinaliseShape(const CInstance* instance)
{
    if (!points || !def.shape)
        return true;
    b2Vec2 vertices[PHYSICS_POLYGON_MAX_POINTS];
    if (shapeKind == PHYSICS_SHAPE_CHAIN) {
        if (!Physics_Check(ChainBuildable(points, pointCount, chainLoop),
                           chainLoop ? L"count >= 3 && b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop"
                                     : L"count >= 2 && b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop"))
            return false;
        auto* chain = static_cast<b2ChainShape*>(const_cast<b2Shape*>(def.shape));
        chain->Clear();
        b2Vec2* all = static_cast<b2Vec2*>(
            MemoryManager::Alloc(sizeof(b2Vec2) * static_cast<size_t>(pointCount), __FILE__, __LINE__, false));
        for (int32_t i = 0; i < pointCount; i++)
            all[i].Set(points[i].x, points[i].y);
        if (chainLoop) {
            chain->CreateLoop(all, pointCount);
        } else {
            // Ghost vertices continue the end edges straight on, so the ends collide like the middle.
            b2Vec2 previous = all[0] + (all[0] - all[1]);
            b2Vec2 next = all[pointCount - 1] + (all[pointCount - 1] - all[pointCount - 2]);
            chain->CreateChain(all, pointCount, previous, next);
        }
        MemoryManager::Free(all);
        return true;
    }
    if (shapeKind != PHYSICS_SHAPE_POLYGON)
        return true;
    if (pointCount <= 2) {
        const char* name = instance ? Object_GetName(instance->i_objindex) : "";
        RaiseError("Too few vertices in polygon shape fixture for %s", name ? name : "");
        return false;
    }
    if (!Physics_Check(Physics_PolygonBuildable(points, pointCount), L"area > b2_epsilon"))
        return false;
    for (int32_t i = 0; i < pointCount; i++)
        vertices[i].Set(points[i].x, points[i].y);
    static_cast<b2PolygonShape*>(const_cast<b2Shape*>(def.shape))->Set(vertices, pointCount);
    return true;
}

int32_t CPhysicsWorld::BindFixture(CPhysicsFixture* fixture, CInstance* instance, bool offsetMovesBody,
                                   float offsetX, float offsetY)
{
    if (!fixture->FinaliseShape(instance))
        return -1;
    if (!fixture->def.shape) {
        const char* name = Object_GetName(instance->i_objindex);
        RaiseError("No fixture shape data present for %s\n", name ? name : "");
        return -1;
    }
    int32_t slot = AssignCollisionCategory(instance->i_objindex);
    if (slot >= 0) {
        fixture->categoryBits = static_cast<uint32_t>(m_categories[slot].categoryBits);
        fixture->maskBits = static_cast<uint32_t>(m_categories[slot].maskBits);
    } else {
        fixture->categoryBits = fixture->maskBits = 0;
    }
    if (!FixtureDefinitionUsable(fixture))
        return -1;
    b2BodyType type = fixture->def.density > 0 ? b2_dynamicBody
                      : fixture->kinematic     ? b2_kinematicBody
                                               : b2_staticBody;
    fixture->def.userData.pointer = Physics_PackFilter(fixture->categoryBits, fixture->maskBits);
    float angle = instance->i_imageangle * -3.1415927f / 180.0f;
    b2Vec2 offset(offsetX, offsetY);
    auto* shape = const_cast<b2Shape*>(fixture->def.shape);

    if (CPhysicsObject* object = instance->m_physicsObject) {
        b2Body* body = object->body;
        if (!body->GetFixtureList())
            body->SetType(type);
        b2Vec2 d = Turn(m_scale * offset, angle);
        Physics_ShiftShape(shape, d);
        b2Fixture* made = body->CreateFixture(&fixture->def);
        Physics_ShiftShape(shape, -d);
        return object->AddFixture(made);
    }

    b2BodyDef def;
    def.type = type;
    def.angle = angle;
    def.linearDamping = fixture->linearDamping;
    def.angularDamping = fixture->angularDamping;
    def.allowSleep = true;
    def.awake = fixture->awake;
    def.enabled = true;
    def.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    if (offsetMovesBody) {
        b2Vec2 e = Turn(offset, angle);
        def.position.Set((instance->i_x - e.x) * m_scale, (instance->i_y - e.y) * m_scale);
    } else {
        def.position.Set(instance->i_x * m_scale, instance->i_y * m_scale);
    }
    if (!Physics_Check(def.position.IsValid(), L"bd->position.IsValid()") ||
        !Physics_Check(Valid(def.angle), L"b2IsValid(bd->angle)") ||
        !Physics_Check(Valid(def.linearDamping) && def.linearDamping >= 0,
                       L"b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f") ||
        !Physics_Check(Valid(def.angularDamping) && def.angularDamping >= 0,
                       L"b2IsValid(bd->angularDamping) && bd->angularDamping >= 0.0f"))
        return -1;
    b2Body* body = m_world->CreateBody(&def);
    b2Vec2 shift = offsetMovesBody ? b2Vec2(0, 0) : Turn(m_scale * offset, angle);
    Physics_ShiftShape(shape, shift);
    b2Fixture* made = body->CreateFixture(&fixture->def);
    Physics_ShiftShape(shape, -shift);
    auto* object = static_cast<CPhysicsObject*>(MemoryManager::Alloc(sizeof(CPhysicsObject), __FILE__, __LINE__, true));
    object->body = body;
    object->world = this;
    object->offsetX = offsetMovesBody ? offsetX : 0;
    object->offsetY = offsetMovesBody ? offsetY : 0;
    object->previousX = body->GetPosition().x;
    object->previousY = body->GetPosition().y;
    object->categorySlot = slot;
    object->nextFixtureId = 0;
    instance->m_physicsObject = object;
    int32_t id = object->AddFixture(made);
    RefreshFilters(this);
    return id;
}

bool CPhysicsWorld::TestOverlap(CInstance* instance, CInstance* other, float x, float y, float angle)
{
    const CPhysicsObject* a = instance ? instance->m_physicsObject : nullptr;
    const CPhysicsObject* b = other ? other->m_physicsObject : nullptr;
    if (!a || !b)
        return false;
    b2Transform trial(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& current = b->body->GetTransform();
    for (b2Fixture* fa = a->body->GetFixtureList(); fa; fa = fa->GetNext())
        for (b2Fixture* fb = b->body->GetFixtureList(); fb; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, trial, current))
                return true;
    return false;
}
