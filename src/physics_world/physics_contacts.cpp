// The contact stack: contacts recorded during a frame's steps, one record per fixture pair, and the
// contact points and normals of the record whose collision events are being performed.
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "physics_world/physics_world.h"

namespace {

// Orders the two addresses before mixing them, so (a, b) and (b, a) hash alike and share one
// record. The final shift folds high bits into the low ones, which are the bits the index mask
// keeps.
uint64_t PairHash(const b2Fixture* a, const b2Fixture* b)
{
    auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    if (x > y) {
        uintptr_t t = x;
        x = y;
        y = t;
    }
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(y) + 0x632BE59BD9B4E019ull);
    return h ^ (h >> 29);
}

// Accepts either order, to match the hash: the library may report the same two fixtures swapped.
bool SamePair(const PhysicsContactRecord& r, const b2Fixture* a, const b2Fixture* b)
{
    return (r.fixtureA == a && r.fixtureB == b) || (r.fixtureA == b && r.fixtureB == a);
}

// Tolerates null because ForgetFixtureContacts clears fixtures inside records that stay in use.
CInstance* FixtureInstance(b2Fixture* f)
{
    return f ? PhysicsBody_Instance(f->GetBody()) : nullptr;
}

}  // namespace

// The index holds record index + 1 in open addressing, twice the stack's capacity; 0 is free.
int32_t* CPhysicsWorld::FindPairSlot(const b2Fixture* a, const b2Fixture* b)
{
    // The mask works as a modulo only while the capacity is a power of two, which the doubling in
    // AddContact maintains.
    uint64_t mask = static_cast<uint64_t>(m_pairIndexCapacity - 1);
    // Linear probing ends at a match or a free slot. The index has at least twice as many slots as
    // the stack has room for, so a free slot exists.
    for (uint64_t i = PairHash(a, b) & mask;; i = (i + 1) & mask) {
        int32_t* slot = &m_pairIndex[i];
        if (*slot == 0)
            return slot;
        int32_t record = *slot - 1;
        // An entry at or above the count belongs to a record already popped, so it is passed over
        // instead of matched.
        if (record < m_contactCount && SamePair(m_contacts[record], a, b))
            return slot;
    }
}

// Enters every live record again, because a slot's position depends on the capacity. Pointers
// returned earlier by FindPairSlot are invalid afterwards.
void CPhysicsWorld::RebuildPairIndex(int32_t capacity)
{
    MemoryManager::Free(m_pairIndex);
    m_pairIndexCapacity = capacity;
    // FindPairSlot reads 0 as free, so the new slots have to start zeroed.
    m_pairIndex = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    for (int32_t r = 0; r < m_contactCount; r++)
        *FindPairSlot(m_contacts[r].fixtureA, m_contacts[r].fixtureB) = r + 1;
}

void CPhysicsWorld::AddContact(b2Contact* contact)
{
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    // A stack of 10 records needs at least 20 slots, which rounds up to an index of 32.
    if (m_pairIndexCapacity < 2 * m_contactCapacity) {
        int32_t capacity = 16;
        while (capacity < 2 * m_contactCapacity)
            capacity *= 2;
        RebuildPairIndex(capacity);
    }
    int32_t* slot = FindPairSlot(a, b);
    // The pair already has a record from this frame, so its manifold is added there and the pair
    // still gets one set of events.
    if (*slot != 0) {
        PhysicsContactRecord& record = m_contacts[*slot - 1];
        // A full record drops further manifolds with a warning; those already stored stay as they
        // are.
        if (record.manifoldCount >= PHYSICS_CONTACT_MANIFOLDS) {
            g_pLogConsole->Output("WARNING: Too many manifolds in collision\n");
            return;
        }
        record.manifolds[record.manifoldCount] = *contact->GetManifold();
        record.worldManifolds[record.manifoldCount] = world;
        record.manifoldCount++;
        return;
    }
    if (m_contactCount == m_contactCapacity) {
        int32_t capacity = m_contactCount + 10;
        // The stack grows by ten records at a time. Its records move, so references into the old
        // array must not be used past this point.
        auto* grown = static_cast<PhysicsContactRecord*>(MemoryManager::Alloc(
            sizeof(PhysicsContactRecord) * static_cast<size_t>(capacity), __FILE__, __LINE__, true));
        if (m_contactCount > 0)
            std::memcpy(grown, m_contacts, sizeof(PhysicsContactRecord) * static_cast<size_t>(m_contactCount));
        MemoryManager::Free(m_contacts);
        m_contacts = grown;
        m_contactCapacity = capacity;
    }
    PhysicsContactRecord& record = m_contacts[m_contactCount];
    record.manifoldCount = 1;
    record.fixtureA = a;
    record.fixtureB = b;
    // The manifold is copied by value, because the library reuses and changes the contact's own
    // one in later steps.
    record.manifolds[0] = *contact->GetManifold();
    record.worldManifolds[0] = world;
    m_contactCount++;
    // Growing the stack can outgrow the index. Going from 10 to 20 records needs 40 slots, so 32
    // becomes 64; going on to 30 needs 60 and still fits. A rebuild also enters the new record,
    // since the count already includes it, and it frees the array that slot points into.
    if (m_pairIndexCapacity < 2 * m_contactCapacity) {
        int32_t capacity = m_pairIndexCapacity;
        while (capacity < 2 * m_contactCapacity)
            capacity *= 2;
        RebuildPairIndex(capacity);
    } else {
        *slot = m_contactCount;
    }
}

// Clears the fixture's pointers but keeps the records, so stack positions and index entries stay
// valid. A cleared record can't be mistaken for a new fixture allocated at the same address.
void CPhysicsWorld::ForgetFixtureContacts(const b2Fixture* fixture)
{
    for (int32_t r = 0; r < m_contactCount; r++) {
        if (m_contacts[r].fixtureA == fixture)
            m_contacts[r].fixtureA = nullptr;
        if (m_contacts[r].fixtureB == fixture)
            m_contacts[r].fixtureB = nullptr;
    }
    // The record being dispatched has already left the stack's count.
    if (m_currentContact) {
        if (m_currentContact->fixtureA == fixture)
            m_currentContact->fixtureA = nullptr;
        if (m_currentContact->fixtureB == fixture)
            m_currentContact->fixtureB = nullptr;
    }
}

const PhysicsContactRecord* CPhysicsWorld::GetCurrentContact(const CInstance* instance) const
{
    const PhysicsContactRecord* r = m_currentContact;
    // A null instance has to be refused here, or it would match a side whose fixture was cleared.
    if (!r || !instance)
        return nullptr;
    if (FixtureInstance(r->fixtureA) == instance || FixtureInstance(r->fixtureB) == instance)
        return r;
    return nullptr;
}

// Adds up the points of all the record's manifolds; without a matching record the loop never runs
// and the count is 0.
int32_t CPhysicsWorld::GetCollisionPointCount(const CInstance* instance) const
{
    const PhysicsContactRecord* r = GetCurrentContact(instance);
    int32_t count = 0;
    for (int32_t i = 0; r && i < r->manifoldCount; i++)
        count += r->manifolds[i].pointCount;
    return count;
}

// The manifold that holds point n and the point's place in it; false outside 0 .. count - 1.
static bool Physics_LocatePoint(const PhysicsContactRecord* r, int32_t n, int32_t* manifold, int32_t* point)
{
    if (!r || n < 0)
        return false;
    // Points are numbered across the manifolds in order. With manifolds of 2 and 1 points, n = 2
    // is point 0 of manifold 1, and n = 3 is refused.
    int32_t before = 0;
    for (int32_t i = 0; i < r->manifoldCount; i++) {
        int32_t count = r->manifolds[i].pointCount;
        if (n < before + count) {
            *manifold = i;
            *point = n - before;
            return true;
        }
        before += count;
    }
    return false;
}

bool CPhysicsWorld::GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const
{
    const PhysicsContactRecord* r = GetCurrentContact(instance);
    int32_t m, p;
    // On failure x and y are left untouched. Otherwise the stored position in metres is divided by
    // metres per pixel: 3.2 at scale 0.1 gives 32.
    if (!Physics_LocatePoint(r, n, &m, &p))
        return false;
    *x = r->worldManifolds[m].points[p].x / m_scale;
    *y = r->worldManifolds[m].points[p].y / m_scale;
    return true;
}

bool CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const
{
    const PhysicsContactRecord* r = GetCurrentContact(instance);
    int32_t m, p;
    // All points of one manifold share its normal. It is a direction, so it isn't scaled, and it
    // points from fixture A to fixture B whichever instance asks.
    if (!Physics_LocatePoint(r, n, &m, &p))
        return false;
    *x = r->worldManifolds[m].normal.x;
    *y = r->worldManifolds[m].normal.y;
    return true;
}
