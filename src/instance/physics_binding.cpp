// Binding fixture definitions to instances' bodies in the room's physics world: the shape finalised from
// its points, the collision category of the instance's object, and the body made at the instance or the
// fixture added to the body it has.
#include "instance/physics_binding.h"

#include <cmath>

#include "core/memory_manager.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "physics_world/physics_world.h"
#include "script/runtime_error.h"

// What the library would assert of a fixture before it makes it: a valid, non-negative density and,
// for a dynamic body's polygon, an area to take the mass from.
static bool Instance_FixtureDefinitionUsable(const CPhysicsFixture* f)
{
    if (!Physics_Check(std::isfinite(f->def.density) && f->def.density >= 0,
                       L"b2IsValid(density) && density >= 0.0f"))
        return false;
    // Only a density above 0 makes a dynamic body in Instance_BindFixture, so other polygons need
    // no area.
    if (f->def.density > 0 && f->def.shape && f->def.shape->GetType() == b2Shape::e_polygon) {
        const auto* p = static_cast<const b2PolygonShape*>(f->def.shape);
        // Sums the triangles fanned out from vertex 0. The unit square (0,0), (1,0), (1,1), (0,1)
        // gives 0.5 + 0.5 = 1. The sum is positive for counter-clockwise vertices and 0 for fewer
        // than three.
        float area = 0;
        for (int32_t i = 1; i + 1 < p->m_count; i++)
            area += 0.5f * b2Cross(p->m_vertices[i] - p->m_vertices[0], p->m_vertices[i + 1] - p->m_vertices[0]);
        if (!Physics_Check(p->m_count >= 3 && area > b2_epsilon, L"area > b2_epsilon"))
            return false;
    }
    if (f->def.shape && f->def.shape->GetType() == b2Shape::e_circle) {
        const auto* c = static_cast<const b2CircleShape*>(f->def.shape);
        if (!Physics_Check(std::isfinite(c->m_radius) && c->m_p.IsValid(), L"b2IsValid(radius)"))
            return false;
    }
    return true;
}

// After a new body: every fixture of every body whose physics object has a category slot takes that
// slot's current category and mask bits.
static void Instance_RefreshFilters(CPhysicsWorld* world)
{
    for (b2Body* body = world->m_world->GetBodyList(); body; body = body->GetNext()) {
        CInstance* instance = PhysicsBody_Instance(body);
        const CPhysicsObject* object = instance ? instance->m_physicsObject : nullptr;
        if (!object || object->categorySlot < 0 || object->categorySlot >= PHYSICS_CATEGORY_SLOTS)
            continue;
        // A category that takes a slot also adds its bit to the masks of its partners, so fixtures
        // bound earlier may still carry an older mask.
        const PhysicsCategory& slot = world->m_categories[object->categorySlot];
        uintptr_t packed = Physics_PackFilter(static_cast<uint32_t>(slot.categoryBits),
                                              static_cast<uint32_t>(slot.maskBits));
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            // Unchanged fixtures are passed over, which spares them the work of Refilter.
            if (f->GetUserData().pointer == packed)
                continue;
            f->GetUserData().pointer = packed;
            // The library doesn't notice a change in user data; Refilter makes it judge the
            // fixture's contacts again.
            f->Refilter();
        }
    }
}

static bool Instance_ChainBuildable(const PhysicsPoint* points, int32_t count, bool loop)
{
    // A loop needs three points to enclose anything, an open chain two for a single edge.
    if (count < (loop ? 3 : 2))
        return false;
    for (int32_t i = 0; i < count; i++) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return false;
        if (i == 0)
            continue;
        // Neighbouring points must lie further apart than b2_linearSlop. Squared lengths are
        // compared, which saves the root.
        float dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
        if (dx * dx + dy * dy <= b2_linearSlop * b2_linearSlop)
            return false;
    }
    return true;
}

// The category slot of the object (its owner's), or -1.
static int32_t Instance_AssignCollisionCategory(CPhysicsWorld* world, int32_t objectIndex)
{
    const CollisionPairList& pairs = Object_CollisionPairs;
    // Counts the pairs that name the object on either side. A pair of the object with itself
    // counts once: for object 5, the pairs (5,7), (7,5) and (5,5) give 3.
    int32_t partnerCount = 0;
    for (int32_t i = 0; i < pairs.count; i++) {
        if (pairs.pairs[i].first == objectIndex)
            partnerCount++;
        if (pairs.pairs[i].second == objectIndex && pairs.pairs[i].first != objectIndex)
            partnerCount++;
    }
    // An object without collision pairs takes none of the limited slots.
    if (partnerCount == 0)
        return -1;
    int32_t owner = objectIndex;
    // Climbs to the highest ancestor reached through parents that each have as many pairs as the
    // object, so that a family shares one slot. With 2 pairs on the object, 2 on its parent and 1
    // on its grandparent, the parent is the owner. Only the counts are compared, not the partners.
    // The guard ends the climb if the parent links form a circle.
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
    // A slot the owner already has is returned as it stands; masks are linked only when a slot is
    // first taken.
    for (int32_t k = 0; k < PHYSICS_CATEGORY_SLOTS && slot < 0; k++)
        if (world->m_categories[k].objectIndex == owner)
            slot = k;
    if (slot >= 0)
        return slot;
    // A negative object index marks a free slot.
    for (int32_t k = 0; k < PHYSICS_CATEGORY_SLOTS && slot < 0; k++)
        if (world->m_categories[k].objectIndex < 0)
            slot = k;
    if (slot < 0) {
        const char* name = Object_GetName(owner);
        RaiseError("Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                   "collision overheads where possible.",
                   name ? name : "");
        return -1;
    }
    PhysicsCategory& taken = world->m_categories[slot];
    // The category is one bit, the slot's number: slot 3 gives 8. The entry is filled before the
    // linking below, so that an owner paired with itself finds its own entry.
    taken = PhysicsCategory{owner, uint64_t{1} << slot, 0};
    auto link = [&](int32_t partner) {
        // Links both ways: if slot 0 (bit 1) and slot 2 (bit 4) are partners, each gets the
        // other's bit in its mask. A partner without a slot matches nothing here.
        for (PhysicsCategory& other : world->m_categories) {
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

// Turns the collected points into the shape before a bind; false (shape unchanged) after an error.
static bool Instance_FinaliseShape(CPhysicsFixture* fixture, const CInstance* instance)
{
    // Without collected points the shape is used as it is. A missing shape also passes, because
    // Instance_BindFixture reports it right afterwards.
    if (!fixture->points || !fixture->def.shape)
        return true;
    b2Vec2 vertices[PHYSICS_POLYGON_MAX_POINTS];
    if (fixture->shapeKind == PHYSICS_SHAPE_CHAIN) {
        if (!Physics_Check(Instance_ChainBuildable(fixture->points, fixture->pointCount, fixture->chainLoop),
                           fixture->chainLoop
                               ? L"count >= 3 && b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop"
                               : L"count >= 2 && b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop"))
            return false;
        auto* chain = static_cast<b2ChainShape*>(const_cast<b2Shape*>(fixture->def.shape));
        // The library requires an empty chain before it creates one, and an earlier bind of this
        // fixture may have filled it.
        chain->Clear();
        int32_t count = fixture->pointCount;
        // On the heap because the point count of a chain isn't tied to the polygon limit that
        // sizes the local array.
        b2Vec2* all = static_cast<b2Vec2*>(
            MemoryManager::Alloc(sizeof(b2Vec2) * static_cast<size_t>(count), __FILE__, __LINE__, false));
        for (int32_t i = 0; i < count; i++)
            all[i].Set(fixture->points[i].x, fixture->points[i].y);
        if (fixture->chainLoop) {
            chain->CreateLoop(all, count);
        } else {
            // Ghost vertices continue the end edges straight on, so the ends collide like the middle.
            b2Vec2 previous = all[0] + (all[0] - all[1]);
            // For a chain ending in (2,0), (3,0) this gives (4,0). The check above ensures the two
            // points that this needs.
            b2Vec2 next = all[count - 1] + (all[count - 1] - all[count - 2]);
            chain->CreateChain(all, count, previous, next);
        }
        // The chain has made its own copy of the vertices, so the temporary array can go.
        MemoryManager::Free(all);
        return true;
    }
    if (fixture->shapeKind != PHYSICS_SHAPE_POLYGON)
        return true;
    // Tested ahead of the general check so that the error can name the object.
    if (fixture->pointCount <= 2) {
        const char* name = instance ? Object_GetName(instance->i_objindex) : "";
        RaiseError("Too few vertices in polygon shape fixture for %s", name ? name : "");
        return false;
    }
    if (!Physics_Check(Physics_PolygonBuildable(fixture->points, fixture->pointCount), L"area > b2_epsilon"))
        return false;
    for (int32_t i = 0; i < fixture->pointCount; i++)
        vertices[i].Set(fixture->points[i].x, fixture->points[i].y);
    // The collected points stay in the fixture, so each later bind builds the shape from them
    // again.
    static_cast<b2PolygonShape*>(const_cast<b2Shape*>(fixture->def.shape))->Set(vertices, fixture->pointCount);
    return true;
}

// Binds one fixture definition to an instance and returns the id from AddFixture, or -1 on
// failure. Every failure returns before a body or fixture is made, though by then the shape may be
// rebuilt and a category slot taken. The definition works as a template: its shape is moved for
// the new fixture and then moved back, so it can be bound again.
int32_t Instance_BindFixture(CPhysicsWorld* world, CPhysicsFixture* fixture, CInstance* instance,
                             bool offsetMovesBody, float offsetX, float offsetY)
{
    if (!Instance_FinaliseShape(fixture, instance))
        return -1;
    if (!fixture->def.shape) {
        const char* name = Object_GetName(instance->i_objindex);
        RaiseError("No fixture shape data present for %s\n", name ? name : "");
        return -1;
    }
    int32_t slot = Instance_AssignCollisionCategory(world, instance->i_objindex);
    if (slot >= 0) {
        fixture->categoryBits = static_cast<uint32_t>(world->m_categories[slot].categoryBits);
        fixture->maskBits = static_cast<uint32_t>(world->m_categories[slot].maskBits);
    } else {
        // With both sets of bits at 0 the fixture belongs to no category. This happens for an
        // object without pairs and also when no slot was free.
        fixture->categoryBits = fixture->maskBits = 0;
    }
    if (!Instance_FixtureDefinitionUsable(fixture))
        return -1;
    // Density decides first: a kinematic fixture with a density above 0 still makes a dynamic
    // body.
    b2BodyType type = fixture->def.density > 0 ? b2_dynamicBody
                      : fixture->kinematic     ? b2_kinematicBody
                                               : b2_staticBody;
    // Must be set before CreateFixture, which copies it into the new fixture.
    // Instance_RefreshFilters later compares against the same packed form.
    fixture->def.userData.pointer = Physics_PackFilter(fixture->categoryBits, fixture->maskBits);
    // Turns degrees into radians with the sign reversed: 90 gives about -1.571.
    float angle = instance->i_imageangle * -3.1415927f / 180.0f;
    b2Vec2 offset(offsetX, offsetY);
    auto* shape = const_cast<b2Shape*>(fixture->def.shape);

    if (CPhysicsObject* object = instance->m_physicsObject) {
        b2Body* body = object->body;
        // Only a body without fixtures takes its type from this one; later fixtures join whatever
        // type the body has.
        if (!body->GetFixtureList())
            body->SetType(type);
        // Here the offset always moves the shape, whatever offsetMovesBody says, since the body
        // already has its place.
        b2Vec2 d = Physics_Turn(world->m_scale * offset, angle);
        Physics_ShiftShape(shape, d);
        b2Fixture* made = body->CreateFixture(&fixture->def);
        // CreateFixture clones the shape, so the new fixture keeps the shift while the definition
        // gets its own position back.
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
    // The body points back to its instance without owning it; Instance_RefreshFilters goes from
    // body to instance.
    def.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    // The offset goes either into the body's position or into the shape, never both. For an
    // unturned instance at x 100 with offset 10 and scale 0.1, the body lands at 9 with its shape
    // unshifted, or at 10 with its shape shifted by 1.
    if (offsetMovesBody) {
        b2Vec2 e = Physics_Turn(offset, angle);
        def.position.Set((instance->i_x - e.x) * world->m_scale, (instance->i_y - e.y) * world->m_scale);
    } else {
        def.position.Set(instance->i_x * world->m_scale, instance->i_y * world->m_scale);
    }
    // The library asserts these same conditions in CreateBody. Testing them first means there is
    // no body to undo.
    if (!Physics_Check(def.position.IsValid(), L"bd->position.IsValid()") ||
        !Physics_Check(std::isfinite(def.angle), L"b2IsValid(bd->angle)") ||
        !Physics_Check(std::isfinite(def.linearDamping) && def.linearDamping >= 0,
                       L"b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f") ||
        !Physics_Check(std::isfinite(def.angularDamping) && def.angularDamping >= 0,
                       L"b2IsValid(bd->angularDamping) && bd->angularDamping >= 0.0f"))
        return -1;
    b2Body* body = world->m_world->CreateBody(&def);
    b2Vec2 shift = offsetMovesBody ? b2Vec2(0, 0) : Physics_Turn(world->m_scale * offset, angle);
    Physics_ShiftShape(shape, shift);
    b2Fixture* made = body->CreateFixture(&fixture->def);
    Physics_ShiftShape(shape, -shift);
    auto* object = static_cast<CPhysicsObject*>(MemoryManager::Alloc(sizeof(CPhysicsObject), __FILE__, __LINE__, true));
    object->body = body;
    object->world = world;
    // Kept in the instance's units, unscaled, and only when it moved the body; otherwise the shape
    // already carries it.
    object->offsetX = offsetMovesBody ? offsetX : 0;
    object->offsetY = offsetMovesBody ? offsetY : 0;
    // The previous position starts equal to the current one, so the new body shows no movement
    // yet.
    object->previousX = body->GetPosition().x;
    object->previousY = body->GetPosition().y;
    object->categorySlot = slot;
    object->nextFixtureId = 0;
    // Must be attached before Instance_RefreshFilters, which finds the category slot through the
    // instance's physics object and would otherwise skip this body.
    instance->m_physicsObject = object;
    int32_t id = object->AddFixture(made);
    Instance_RefreshFilters(world);
    return id;
}
