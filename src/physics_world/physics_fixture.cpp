// Fixture definitions and their table, shape setting and the checks the library would assert.
#include "physics_world/physics_fixture.h"

#include <cmath>
#include <new>

#include "core/memory_manager.h"
#include "physics_world/physics_assert.h"
#include "physics_world/physics_world_setup.h"
#include "script/runtime_error.h"

namespace {

// Must stay a power of two, because buckets are chosen by masking the id with this value minus
// one.
constexpr int32_t FIXTURE_BUCKETS = 1024;

CPhysicsFixture* g_FixtureBuckets[FIXTURE_BUCKETS];
// The last id given out. Deleting definitions doesn't lower it, so an old id can't come to name a
// newer definition.
int32_t g_FixtureIdCounter;

template <typename T>
T* NewShape()
{
    void* block = MemoryManager::Alloc(sizeof(T), __FILE__, __LINE__, false);
    return new (block) T();
}

// Undoes NewShape: the shape was built in a memory-manager block, so its destructor is called
// explicitly and the block goes back to the manager. The destructor is virtual, so a chain also
// releases its vertices.
void DeleteShape(const b2Shape* shape)
{
    if (!shape)
        return;
    const_cast<b2Shape*>(shape)->~b2Shape();
    MemoryManager::Free(const_cast<b2Shape*>(shape));
}

// Resets the counts along with the pointer, so the list reads as empty and not as freed storage.
void FreePoints(CPhysicsFixture* f)
{
    MemoryManager::Free(f->points);
    f->points = nullptr;
    f->pointCount = 0;
    f->pointCapacity = 0;
}

void AllocPoints(CPhysicsFixture* f, int32_t capacity)
{
    f->points = static_cast<PhysicsPoint*>(
        MemoryManager::Alloc(sizeof(PhysicsPoint) * static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    f->pointCapacity = capacity;
    f->pointCount = 0;
}

void InitFixture(CPhysicsFixture* f)
{
    f->linearDamping = 0;
    f->angularDamping = 0;
    f->awake = true;
    f->pointCount = 0;
    f->pointCapacity = 0;
    f->points = nullptr;
    f->kinematic = false;
    f->chainLoop = false;
    f->id = 0;
    f->shapeKind = PHYSICS_SHAPE_NONE;
    // The definition's block is raw memory, so the library's struct has to be constructed in
    // place. That also makes def.shape null, which lets the first setter call FreeShape.
    new (&f->def) b2FixtureDef();
    f->def.friction = 0.2f;
    f->def.restitution = 0;
    f->def.density = 0;
    f->def.isSensor = false;
    f->def.filter.categoryBits = 1;
    f->def.filter.maskBits = 0xFFFF;
    f->def.filter.groupIndex = 0;
    f->categoryBits = 1;
    f->maskBits = 0xFFFF;
    f->tableNext = nullptr;
}

bool Finite(float v)
{
    return std::isfinite(v);
}

// Twice the signed area of triangle o, a, b. For (0, 0), (1, 0), (1, 1) it is 1; swapping the last
// two gives -1. With y pointing down, positive means clockwise on screen.
float Cross(PhysicsPoint o, PhysicsPoint a, PhysicsPoint b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// What the library's polygon construction asserts: after welding points closer than half the linear
// slop, at least three remain and their hull encloses an area.
bool PolygonBuildable(const PhysicsPoint* points, int32_t count)
{
    if (count < 3 || count > PHYSICS_POLYGON_MAX_POINTS)
        return false;
    PhysicsPoint welded[PHYSICS_POLYGON_MAX_POINTS];
    int32_t n = 0;
    for (int32_t i = 0; i < count; i++) {
        // Tested before welding, because a NaN distance fails the comparison below and the bad
        // point would pass as a duplicate.
        if (!Finite(points[i].x) || !Finite(points[i].y))
            return false;
        bool unique = true;
        for (int32_t j = 0; j < n && unique; j++) {
            float dx = points[i].x - welded[j].x, dy = points[i].y - welded[j].y;
            // Compares squared distances, so no root is needed; a point exactly at the limit still
            // counts as separate.
            unique = dx * dx + dy * dy >= (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
        }
        if (unique)
            welded[n++] = points[i];
    }
    if (n < 3)
        return false;
    // The hull's doubled area: the largest triangle fan area over the hull is what the library's
    // centroid needs; for points that passed the convexity test the polygon is its own hull, and for
    // any point set the hull area is at least the largest triangle's.
    float best = 0;
    // Tries every triangle of the welded points, at most 56 for 8 points. Points on one line give
    // 0 and are refused.
    for (int32_t i = 0; i < n; i++)
        for (int32_t j = i + 1; j < n; j++)
            for (int32_t k = j + 1; k < n; k++)
                best = std::fmax(best, std::fabs(Cross(welded[i], welded[j], welded[k])));
    return 0.5f * best > b2_epsilon;
}

}  // namespace

bool Physics_PolygonBuildable(const PhysicsPoint* points, int32_t count)
{
    return PolygonBuildable(points, count);
}

// Releases the shape and the point list together but leaves shapeKind alone; each setter assigns
// its own kind afterwards.
void CPhysicsFixture::FreeShape()
{
    DeleteShape(def.shape);
    def.shape = nullptr;
    FreePoints(this);
}

void CPhysicsFixture::SetCircleShape(float radius)
{
    FreeShape();
    auto* circle = NewShape<b2CircleShape>();
    circle->m_radius = radius;
    def.shape = circle;
    shapeKind = PHYSICS_SHAPE_CIRCLE;
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight)
{
    FreeShape();
    auto* box = NewShape<b2PolygonShape>();
    // The library takes half extents too: 0.5 and 1 make a box 1 wide and 2 high. No point list is
    // kept for a box.
    box->SetAsBox(halfWidth, halfHeight);
    def.shape = box;
    shapeKind = PHYSICS_SHAPE_BOX;
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2)
{
    FreeShape();
    auto* edge = NewShape<b2EdgeShape>();
    // A two-sided edge collides from both sides and doesn't use neighbouring vertices.
    edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    def.shape = edge;
    shapeKind = PHYSICS_SHAPE_EDGE;
    AllocPoints(this, 2);
    points[0] = {x1, y1};
    points[1] = {x2, y2};
    pointCount = 2;
}

void CPhysicsFixture::SetPolygonShape()
{
    FreeShape();
    // The library shape stays empty here. AddPoint fills only the definition's own list, which has
    // its full room from the start.
    def.shape = NewShape<b2PolygonShape>();
    shapeKind = PHYSICS_SHAPE_POLYGON;
    AllocPoints(this, PHYSICS_POLYGON_MAX_POINTS);
}

void CPhysicsFixture::SetChainShape(bool loop)
{
    FreeShape();
    def.shape = NewShape<b2ChainShape>();
    shapeKind = PHYSICS_SHAPE_CHAIN;
    chainLoop = loop;
    AllocPoints(this, PHYSICS_POLYGON_MAX_POINTS);
}

// Chains take any number of points without a shape test. Polygons are limited and tested after
// each addition. The other kinds refuse points, and only a missing shape among them raises an
// error.
bool CPhysicsFixture::AddPoint(float x, float y)
{
    if (shapeKind == PHYSICS_SHAPE_NONE) {
        RaiseError("physics_fixture_add_point called without shape having been set");
        return false;
    }
    if (shapeKind == PHYSICS_SHAPE_CHAIN) {
        if (pointCount == pointCapacity) {
            // Grows by half when full: 8, 12, 18, 27. A list without storage starts at 8.
            int32_t capacity = pointCapacity > 0 ? (3 * pointCount) / 2 : PHYSICS_POLYGON_MAX_POINTS;
            size_t bytes = sizeof(PhysicsPoint) * static_cast<size_t>(capacity);
            points = static_cast<PhysicsPoint*>(points ? MemoryManager::ReAlloc(points, bytes, __FILE__, __LINE__)
                                                       : MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
            pointCapacity = capacity;
        }
        points[pointCount++] = {x, y};
        return true;
    }
    if (shapeKind != PHYSICS_SHAPE_POLYGON || pointCount >= PHYSICS_POLYGON_MAX_POINTS)
        return false;
    points[pointCount++] = {x, y};
    int32_t n = pointCount;
    // One or two points have no winding yet, so they are accepted untested.
    if (n < 3)
        return true;
    // Treats the points so far as a closed polygon: for each edge from i to j, every other point
    // must lie on its inner side. The order of the points therefore matters as much as their
    // positions.
    for (int32_t i = 0; i < n; i++) {
        int32_t j = (i + 1) % n;
        for (int32_t k = 0; k < n; k++) {
            if (k == i || k == j)
                continue;
            float cross = Cross(points[i], points[j], points[k]);
            // The small tolerance lets points on one line through despite rounding. After (0, 0)
            // and (1, 0), the point (0, 1) gives 1 and is kept, while (0, -1) gives -1 and is
            // refused.
            if (cross <= -0.00001f) {
                // A refused point must not stay: every later point would be refused against it, and
                // the bind would hull a point the script was told was refused.
                pointCount--;
                RaiseError("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
                return false;
            }
        }
    }
    return true;
}

CPhysicsFixture* Physics_NewLooseFixture()
{
    auto* f = static_cast<CPhysicsFixture*>(MemoryManager::Alloc(sizeof(CPhysicsFixture), __FILE__, __LINE__, true));
    InitFixture(f);
    // Loose definitions draw from the same counter as those in the table, so table ids can have
    // gaps. InitFixture sets the id to 0, so this has to follow it.
    f->id = ++g_FixtureIdCounter;
    return f;
}

// Doesn't touch the table. A definition entered there must be unlinked first, or its bucket would
// keep a pointer to freed memory.
void Physics_FreeFixture(CPhysicsFixture* fixture)
{
    if (!fixture)
        return;
    fixture->FreeShape();
    MemoryManager::Free(fixture);
}

CPhysicsFixture* Physics_CreateFixture()
{
    CPhysicsFixture* f = Physics_NewLooseFixture();
    CPhysicsFixture** link = &g_FixtureBuckets[f->id & (FIXTURE_BUCKETS - 1)];
    // Appends at the end of the bucket's chain. Ids 1 and 1025 share bucket 1, so lookups compare
    // the full id.
    while (*link)
        link = &(*link)->tableNext;
    *link = f;
    return f;
}

CPhysicsFixture* Physics_FindFixture(int32_t id)
{
    // Masking gives a valid bucket for any id, so zero and negative ids simply find nothing.
    for (CPhysicsFixture* f = g_FixtureBuckets[id & (FIXTURE_BUCKETS - 1)]; f; f = f->tableNext)
        if (f->id == id)
            return f;
    return nullptr;
}

bool Physics_DeleteFixture(int32_t id)
{
    // Walks the links rather than the definitions, so removing the first one needs no special
    // case.
    for (CPhysicsFixture** link = &g_FixtureBuckets[id & (FIXTURE_BUCKETS - 1)]; *link; link = &(*link)->tableNext) {
        if ((*link)->id == id) {
            CPhysicsFixture* f = *link;
            *link = f->tableNext;
            Physics_FreeFixture(f);
            return true;
        }
    }
    return false;
}

void Physics_DeleteAllFixtures()
{
    for (CPhysicsFixture*& bucket : g_FixtureBuckets) {
        // The bucket is held by reference, so each one ends as null and the table can be used
        // again at once.
        while (bucket) {
            CPhysicsFixture* f = bucket;
            bucket = f->tableNext;
            Physics_FreeFixture(f);
        }
    }
}

void Physics_ShiftShape(b2Shape* shape, b2Vec2 offset)
{
    if (!shape)
        return;
    switch (shape->GetType()) {
    case b2Shape::e_circle:
        // A circle's place is its local centre; the radius is unaffected.
        static_cast<b2CircleShape*>(shape)->m_p += offset;
        break;
    case b2Shape::e_edge: {
        auto* edge = static_cast<b2EdgeShape*>(shape);
        edge->m_vertex1 += offset;
        edge->m_vertex2 += offset;
        // The outer two are the neighbouring vertices used for smooth collision, and they must
        // keep their position relative to the edge.
        edge->m_vertex0 += offset;
        edge->m_vertex3 += offset;
        break;
    }
    case b2Shape::e_polygon: {
        auto* polygon = static_cast<b2PolygonShape*>(shape);
        // The edge normals need no change, since moving a polygon doesn't turn its sides.
        for (int32_t i = 0; i < polygon->m_count; i++)
            polygon->m_vertices[i] += offset;
        break;
    }
    case b2Shape::e_chain: {
        auto* chain = static_cast<b2ChainShape*>(shape);
        for (int32_t i = 0; i < chain->m_count; i++)
            chain->m_vertices[i] += offset;
        // The vertices before and after the chain move too, so the joins at its ends keep their
        // shape.
        chain->m_prevVertex += offset;
        chain->m_nextVertex += offset;
        break;
    }
    default:
        break;
    }
}
