// The soft-body particle solver's step: neighbours on a grid and the fixtures they touch, pressure and
// damping, the behaviours the particle and group flags ask for, collisions that hand momentum to the
// bodies hit, and the move.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include <box2d/b2_distance.h>

#include "core/memory_manager.h"
#include "physics_world/physics_particles.h"

namespace {

// Strengths of the behaviours, per step as fractions of what would undo the whole error at once.
constexpr float PRESSURE_STRENGTH = 0.05f;
constexpr float DAMPING_STRENGTH = 1.0f;
constexpr float VISCOUS_STRENGTH = 0.25f;
constexpr float POWDER_STRENGTH = 0.5f;
constexpr float ELASTIC_STRENGTH = 0.25f;
constexpr float SPRING_STRENGTH = 0.25f;
constexpr float TENSION_PRESSURE_STRENGTH = 0.2f;
constexpr float TENSION_NORMAL_STRENGTH = 0.2f;
constexpr float EJECTION_STRENGTH = 0.5f;
constexpr int32_t COLOUR_MIXING_STRENGTH = 128;  // of 256
// A particle with neighbours weighing less than this is under no pressure; pressure stops growing at the
// maximum.
constexpr float MIN_WEIGHT = 1.0f;
constexpr float MAX_WEIGHT = 5.0f;
// Powder pushes apart neighbours nearer than this share of a diameter from touching.
constexpr float POWDER_MIN_WEIGHT = 0.25f;
// A particle of a solid group pressed less than this by its own group lies on the group's surface.
constexpr float SURFACE_WEIGHT = 0.8f;
constexpr float MAX_VELOCITY_CHANGE = 0.5f;  // of the critical velocity, for surface tension
// Cells are looked up within this range so that positions lost at infinity still get a cell.
constexpr float CELL_LIMIT = 1.0e9f;

template <typename T>
T* Grow(T* items, int32_t count, int32_t* capacity, int32_t needed)
{
    if (needed <= *capacity)
        return items;
    int32_t grown = std::max(needed, *capacity ? *capacity * 2 : 64);
    auto* fresh = static_cast<T*>(MemoryManager::Alloc(sizeof(T) * size_t(grown), __FILE__, __LINE__, false));
    if (count > 0)
        std::copy(items, items + count, fresh);
    MemoryManager::Free(items);
    *capacity = grown;
    return fresh;
}

void RemoveMarked(PhysicsParticleSystem* system)
{
    bool any = false;
    for (int32_t i = 0; i < system->count && !any; ++i)
        any = system->particles[i].flags & PHYSICS_PARTICLE_MARKED;
    if (!any)
        return;
    auto* newIndex = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * size_t(system->count), __FILE__, __LINE__, false));
    int32_t kept = 0;
    for (int32_t i = 0; i < system->count; ++i) {
        if (system->particles[i].flags & PHYSICS_PARTICLE_MARKED) {
            newIndex[i] = -1;
            continue;
        }
        newIndex[i] = kept;
        system->particles[kept++] = system->particles[i];
    }
    PhysicsParticles_Renumber(system, newIndex);
    MemoryManager::Free(newIndex);
    system->count = kept;
}

int64_t Cell(float v, float inverseSize)
{
    float c = std::floor(v * inverseSize);
    if (!(c > -CELL_LIMIT))
        return -int64_t(CELL_LIMIT);
    if (!(c < CELL_LIMIT))
        return int64_t(CELL_LIMIT);
    return int64_t(c);
}

uint64_t CellKey(int64_t column, int64_t row)
{
    return uint64_t(row + int64_t(CELL_LIMIT) + 1) << 32 | uint64_t(column + int64_t(CELL_LIMIT) + 1);
}

void AddContact(PhysicsParticleSystem* s, int32_t a, int32_t b, float diameter)
{
    b2Vec2 d = s->particles[b].position - s->particles[a].position;
    float d2 = b2Dot(d, d);
    if (!(d2 < diameter * diameter))
        return;
    s->contacts = Grow(s->contacts, s->contactCount, &s->contactCapacity, s->contactCount + 1);
    float distance = std::sqrt(d2);
    // Particles on one spot push along an arbitrary axis rather than none.
    b2Vec2 n = distance > 0 ? (1 / distance) * d : b2Vec2(1, 0);
    s->contacts[s->contactCount++] = PhysicsParticleContact{a, b, 1 - distance / diameter, n};
}

// Sorts the proxies by cell (cells 1 ÷ inverse wide) and hands each proxy with every later one of its own
// and the next cell of its row and of the three cells below it: every pair nearer than a cell's width is
// met once, from its earlier proxy. Proxies of cell UINT64_MAX sort last and meet nothing.
template <typename Meet>
void ParticleSolver_ForwardGridPairs(const PhysicsParticle* particles, PhysicsParticleProxy* proxies, int32_t n, float inverse,
    Meet meet)
{
    std::sort(proxies, proxies + n,
        [](const PhysicsParticleProxy& a, const PhysicsParticleProxy& b) { return a.cell < b.cell; });
    const PhysicsParticleProxy* end = proxies + n;
    for (const PhysicsParticleProxy* a = proxies; a < end && a->cell != UINT64_MAX; ++a) {
        const b2Vec2& p = particles[a->index].position;
        int64_t column = Cell(p.x, inverse), row = Cell(p.y, inverse);
        uint64_t rightLimit = CellKey(column + 1, row);
        for (const PhysicsParticleProxy* b = a + 1; b < end && b->cell <= rightLimit; ++b)
            meet(a->index, b->index);
        uint64_t below = CellKey(column - 1, row + 1), belowLimit = CellKey(column + 1, row + 1);
        const PhysicsParticleProxy* b = std::lower_bound(a + 1, end, below,
            [](const PhysicsParticleProxy& x, uint64_t key) { return x.cell < key; });
        for (; b < end && b->cell <= belowLimit; ++b)
            meet(a->index, b->index);
        meet(a->index, -1);  // the end of a's neighbours
    }
}

// Every pair nearer than a diameter.
void FindContacts(PhysicsParticleSystem* s, float diameter)
{
    s->contactCount = 0;
    int32_t n = s->count;
    float inverse = 1 / diameter;
    for (int32_t i = 0; i < n; ++i) {
        const PhysicsParticle& p = s->particles[i];
        // A particle without numbers touches nothing, so it cannot spoil its neighbours.
        bool valid = p.position.IsValid() && p.velocity.IsValid();
        s->proxies[i] = PhysicsParticleProxy{valid ? CellKey(Cell(p.position.x, inverse), Cell(p.position.y, inverse)) : UINT64_MAX, i};
    }
    ParticleSolver_ForwardGridPairs(s->particles, s->proxies, n, inverse, [s, diameter](int32_t a, int32_t b) {
        if (b >= 0)
            AddContact(s, a, b, diameter);
    });
}

// Every non-sensor fixture whose box meets the query's, a fixture of several children once per child.
class FixturesNear : public b2QueryCallback {
public:
    explicit FixturesNear(PhysicsParticleSystem* s) : m_system(s) {}
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (fixture->IsSensor())
            return true;
        PhysicsParticleSystem* s = m_system;
        s->fixtures = Grow(s->fixtures, s->fixtureCount, &s->fixtureCapacity, s->fixtureCount + 1);
        s->fixtures[s->fixtureCount++] = fixture;
        return true;
    }

private:
    PhysicsParticleSystem* m_system;
};

// The point's distance from the fixture's child shape, below 0 inside it, and the way out of it: the
// library's distance query outside the shape, its circle or faces inside. On an edge the way out is the
// edge's side the particle came from.
void Fixture_Distance(const b2Fixture* fixture, int32_t child, b2Vec2 point, b2Vec2 velocity, float* distance,
    b2Vec2* normal)
{
    const b2Shape* shape = fixture->GetShape();
    const b2Transform& xf = fixture->GetBody()->GetTransform();
    b2DistanceInput input;
    input.proxyA.Set(shape, child);
    input.proxyB.Set(&point, 1, 0.0f);
    input.transformA = xf;
    input.transformB.SetIdentity();
    input.useRadii = true;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    if (output.distance > 0) {
        *distance = output.distance;
        *normal = (1 / output.distance) * (point - output.pointA);
        return;
    }
    if (shape->GetType() == b2Shape::e_circle) {
        const auto* circle = static_cast<const b2CircleShape*>(shape);
        b2Vec2 d = point - b2Mul(xf, circle->m_p);
        float length = d.Length();
        *distance = length - circle->m_radius;
        *normal = length > 0 ? (1 / length) * d : b2Vec2(0, -1);
        return;
    }
    if (shape->GetType() == b2Shape::e_polygon) {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        b2Vec2 local = b2MulT(xf, point);
        int32_t nearest = 0;
        float most = -FLT_MAX;
        for (int32_t i = 0; i < polygon->m_count; ++i) {
            float separation = b2Dot(polygon->m_normals[i], local - polygon->m_vertices[i]);
            if (separation > most)
                most = separation, nearest = i;
        }
        *distance = most - polygon->m_radius;
        *normal = b2Mul(xf.q, polygon->m_normals[nearest]);
        return;
    }
    b2EdgeShape edge;
    if (shape->GetType() == b2Shape::e_chain)
        static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child);
    else
        edge = *static_cast<const b2EdgeShape*>(shape);
    b2Vec2 along = b2Mul(xf.q, edge.m_vertex2 - edge.m_vertex1);
    b2Vec2 side(along.y, -along.x);
    side.Normalize();
    *distance = 0;
    *normal = b2Dot(side, velocity) > 0 ? -side : side;
}

// How much one push moves the particle and the body at the point together: the particle's mass and the
// body's mass and turning inertia about the point, along the normal.
float BodyContact_Mass(const b2Body* body, b2Vec2 point, b2Vec2 normal, float particleMass)
{
    if (!(particleMass > 0))
        return 0;
    float inverse = 1 / particleMass;
    if (body->GetType() == b2_dynamicBody && body->GetMass() > 0) {
        float mass = body->GetMass();
        b2Vec2 centre = body->GetLocalCenter();
        float inertia = body->GetInertia() - mass * b2Dot(centre, centre);
        float arm = b2Cross(point - body->GetWorldCenter(), normal);
        inverse += 1 / mass + (inertia > 0 ? arm * arm / inertia : 0);
    }
    return 1 / inverse;
}

// Every particle within a diameter of a non-sensor fixture's surface, or inside it. The fixtures come
// from the library's tree over the particles' bounds; the particles near each fixture from the grid the
// neighbour search sorted.
void FindBodyContacts(PhysicsParticleSystem* s, b2World* world, float diameter)
{
    s->bodyContactCount = 0;
    s->fixtureCount = 0;
    b2AABB all;
    all.lowerBound.Set(FLT_MAX, FLT_MAX);
    all.upperBound.Set(-FLT_MAX, -FLT_MAX);
    for (int32_t i = 0; i < s->count; ++i) {
        const PhysicsParticle& p = s->particles[i];
        if (!(p.flags & PHYSICS_PARTICLE_WALL) && p.position.IsValid() && p.velocity.IsValid()) {
            all.lowerBound = b2Min(all.lowerBound, p.position);
            all.upperBound = b2Max(all.upperBound, p.position);
        }
    }
    b2Vec2 reach(diameter, diameter);
    all.lowerBound -= reach;
    all.upperBound += reach;
    if (!(all.lowerBound.x < all.upperBound.x && all.lowerBound.y < all.upperBound.y) || !all.IsValid())
        return;
    FixturesNear near(s);
    world->QueryAABB(&near, all);
    std::sort(s->fixtures, s->fixtures + s->fixtureCount);
    int32_t fixtureCount = int32_t(std::unique(s->fixtures, s->fixtures + s->fixtureCount) - s->fixtures);
    float inverse = 1 / diameter, particleMass = PhysicsParticles_Mass(s);
    const PhysicsParticleProxy* proxies = s->proxies;
    const PhysicsParticleProxy* end = proxies + s->count;
    auto meet = [&](b2Fixture* fixture, int32_t child, int32_t i) {
        const PhysicsParticle& p = s->particles[i];
        if (p.flags & PHYSICS_PARTICLE_WALL)
            return;
        float distance;
        b2Vec2 normal;
        Fixture_Distance(fixture, child, p.position, p.velocity, &distance, &normal);
        if (!(distance < diameter))
            return;
        b2Body* body = fixture->GetBody();
        s->bodyContacts = Grow(s->bodyContacts, s->bodyContactCount, &s->bodyContactCapacity, s->bodyContactCount + 1);
        s->bodyContacts[s->bodyContactCount++] = PhysicsParticleBodyContact{
            i, body, 1 - distance * inverse, normal, BodyContact_Mass(body, p.position, normal, particleMass)};
    };
    for (int32_t f = 0; f < fixtureCount; ++f) {
        b2Fixture* fixture = s->fixtures[f];
        for (int32_t child = 0; child < fixture->GetShape()->GetChildCount(); ++child) {
            const b2AABB& box = fixture->GetAABB(child);
            b2Vec2 lower = b2Max(box.lowerBound - reach, all.lowerBound);
            b2Vec2 upper = b2Min(box.upperBound + reach, all.upperBound);
            if (!(lower.x <= upper.x && lower.y <= upper.y))
                continue;
            int64_t firstColumn = Cell(lower.x, inverse), lastColumn = Cell(upper.x, inverse);
            int64_t firstRow = Cell(lower.y, inverse), lastRow = Cell(upper.y, inverse);
            if (lastRow - firstRow >= s->count) {  // more rows than particles: each particle is looked at
                for (const PhysicsParticleProxy* q = proxies; q < end && q->cell != UINT64_MAX; ++q) {
                    const b2Vec2& at = s->particles[q->index].position;
                    if (at.x >= lower.x && at.x <= upper.x && at.y >= lower.y && at.y <= upper.y)
                        meet(fixture, child, q->index);
                }
                continue;
            }
            for (int64_t row = firstRow; row <= lastRow; ++row) {
                uint64_t last = CellKey(lastColumn, row);
                const PhysicsParticleProxy* q = std::lower_bound(proxies, end, CellKey(firstColumn, row),
                    [](const PhysicsParticleProxy& x, uint64_t key) { return x.cell < key; });
                for (; q < end && q->cell <= last; ++q)
                    meet(fixture, child, q->index);
            }
        }
    }
}

// Each particle's weight: how pressed it is by its neighbours and the fixtures it touches.
void ComputeWeights(PhysicsParticleSystem* s)
{
    for (int32_t i = 0; i < s->count; ++i)
        s->weights[i] = 0;
    for (int32_t k = 0; k < s->contactCount; ++k) {
        const PhysicsParticleContact& c = s->contacts[k];
        s->weights[c.a] += c.weight;
        s->weights[c.b] += c.weight;
    }
    for (int32_t k = 0; k < s->bodyContactCount; ++k)
        s->weights[s->bodyContacts[k].index] += s->bodyContacts[k].weight;
}

bool SameSolidGroup(const PhysicsParticleSystem* s, const PhysicsParticleContact& c)
{
    int32_t g = s->particles[c.a].group;
    if (g != s->particles[c.b].group)
        return false;
    const PhysicsParticleGroup* group = PhysicsParticles_Group(s, g);
    return group && (group->groupFlags & PHYSICS_PARTICLE_GROUP_SOLID);
}

// Each particle's depth below its solid group's surface, metres (0 outside solid groups): particles
// pressed less than SURFACE_WEIGHT by their own group are its surface, and the depth grows inward by the
// gap (in diameters) to each next neighbour. One pass moves the depth a particle deeper, so the passes
// stop at the square root of the count, the most particles between a centre and a surface.
void ComputeDepths(PhysicsParticleSystem* s, float diameter)
{
    float* depth = s->depths;
    for (int32_t i = 0; i < s->count; ++i)
        depth[i] = 0;
    for (int32_t k = 0; k < s->contactCount; ++k) {
        const PhysicsParticleContact& c = s->contacts[k];
        if (SameSolidGroup(s, c)) {
            depth[c.a] += c.weight;
            depth[c.b] += c.weight;
        }
    }
    for (int32_t i = 0; i < s->count; ++i)
        depth[i] = depth[i] < SURFACE_WEIGHT ? 0 : FLT_MAX;
    int32_t passes = int32_t(std::sqrt(float(s->count)));
    for (int32_t t = 0; t < passes; ++t) {
        bool changed = false;
        for (int32_t k = 0; k < s->contactCount; ++k) {
            const PhysicsParticleContact& c = s->contacts[k];
            if (!SameSolidGroup(s, c))
                continue;
            float gap = 1 - c.weight;
            if (depth[c.a] > depth[c.b] + gap)
                depth[c.a] = depth[c.b] + gap, changed = true;
            if (depth[c.b] > depth[c.a] + gap)
                depth[c.b] = depth[c.a] + gap, changed = true;
        }
        if (!changed)
            break;
    }
    for (int32_t i = 0; i < s->count; ++i)
        depth[i] = depth[i] < FLT_MAX ? depth[i] * diameter : 0;
}

void SolvePressureAndDamping(PhysicsParticleSystem* s, float dt, float criticalPressure, float diameter)
{
    float pressurePerWeight = PRESSURE_STRENGTH * criticalPressure;
    float velocityPerPressure = dt / (s->density * diameter);
    for (int32_t i = 0; i < s->count; ++i) {
        float w = std::min(s->weights[i], MAX_WEIGHT);
        s->accumulation[i].x = pressurePerWeight * std::max(0.0f, w - MIN_WEIGHT);  // the particle's pressure
    }
    for (int32_t k = 0; k < s->contactCount; ++k) {
        const PhysicsParticleContact& c = s->contacts[k];
        PhysicsParticle& a = s->particles[c.a];
        PhysicsParticle& b = s->particles[c.b];
        float h = s->accumulation[c.a].x + s->accumulation[c.b].x;
        b2Vec2 f = (velocityPerPressure * c.weight * h) * c.normal;
        a.velocity -= f;
        b.velocity += f;
        // Damping: approaching neighbours lose the approach, half each.
        float vn = b2Dot(b.velocity - a.velocity, c.normal);
        if (vn < 0) {
            b2Vec2 d = (0.5f * DAMPING_STRENGTH * c.weight * vn) * c.normal;
            a.velocity += d;
            b.velocity -= d;
        }
    }
    // A fixture presses back on the particles it touches as a neighbour at that depth would, and takes
    // what it gives them from its body's momentum; approaching it is damped the same way.
    float particleMass = PhysicsParticles_Mass(s);
    if (!(particleMass > 0))
        return;
    for (int32_t k = 0; k < s->bodyContactCount; ++k) {
        const PhysicsParticleBodyContact& c = s->bodyContacts[k];
        PhysicsParticle& a = s->particles[c.index];
        float h = s->accumulation[c.index].x + pressurePerWeight * c.weight;
        float push = velocityPerPressure * c.weight * c.mass * h;
        a.velocity += (push / particleMass) * c.normal;
        c.body->ApplyLinearImpulse(-push * c.normal, a.position, true);
        float vn = b2Dot(a.velocity - c.body->GetLinearVelocityFromWorldPoint(a.position), c.normal);
        if (vn < 0) {
            float damp = -DAMPING_STRENGTH * std::min(c.weight, 1.0f) * c.mass * vn;
            a.velocity += (damp / particleMass) * c.normal;
            c.body->ApplyLinearImpulse(-damp * c.normal, a.position, true);
        }
    }
}

void SolveFlags(PhysicsParticleSystem* s, uint32_t allFlags, float invDt, float diameter)
{
    float criticalVelocity = diameter * invDt;
    if (allFlags & PHYSICS_PARTICLE_TENSILE) {  // each particle's lean toward its neighbours
        for (int32_t i = 0; i < s->count; ++i)
            s->accumulation[i].SetZero();
        for (int32_t k = 0; k < s->contactCount; ++k) {
            const PhysicsParticleContact& c = s->contacts[k];
            s->accumulation[c.a] -= c.weight * c.normal;
            s->accumulation[c.b] += c.weight * c.normal;
        }
    }
    for (int32_t k = 0; k < s->contactCount; ++k) {
        const PhysicsParticleContact& c = s->contacts[k];
        PhysicsParticle& a = s->particles[c.a];
        PhysicsParticle& b = s->particles[c.b];
        uint32_t flags = a.flags | b.flags;
        if (flags & PHYSICS_PARTICLE_VISCOUS) {
            b2Vec2 f = (0.5f * VISCOUS_STRENGTH * c.weight) * (b.velocity - a.velocity);
            a.velocity += f;
            b.velocity -= f;
        }
        if ((flags & PHYSICS_PARTICLE_POWDER) && c.weight > POWDER_MIN_WEIGHT) {
            b2Vec2 f = (POWDER_STRENGTH * criticalVelocity * (c.weight - POWDER_MIN_WEIGHT)) * c.normal;
            a.velocity -= f;
            b.velocity += f;
        }
        if (flags & PHYSICS_PARTICLE_TENSILE) {
            // Fewer neighbours than a packed surface pulls the pair together; their leans push them apart.
            float h = s->weights[c.a] + s->weights[c.b];
            b2Vec2 lean = s->accumulation[c.b] - s->accumulation[c.a];
            float fn = std::min(TENSION_PRESSURE_STRENGTH * criticalVelocity * (h - 2)
                                    + TENSION_NORMAL_STRENGTH * criticalVelocity * b2Dot(lean, c.normal),
                           MAX_VELOCITY_CHANGE * criticalVelocity)
                       * c.weight;
            a.velocity -= fn * c.normal;
            b.velocity += fn * c.normal;
        }
        if ((a.flags & b.flags & PHYSICS_PARTICLE_COLOUR_MIXING)) {
            for (int ch = 0; ch < 4; ++ch) {
                int32_t d = (COLOUR_MIXING_STRENGTH * (int32_t(b.colour[ch]) - int32_t(a.colour[ch]))) >> 8;
                a.colour[ch] = uint8_t(a.colour[ch] + d);
                b.colour[ch] = uint8_t(b.colour[ch] - d);
            }
        }
        if (a.group != b.group) {
            // Solid groups throw out what entered them, the harder the deeper it went.
            float h = s->depths[c.a] + s->depths[c.b];
            if (h > 0) {
                b2Vec2 f = (EJECTION_STRENGTH * invDt * h * c.weight) * c.normal;
                a.velocity -= f;
                b.velocity += f;
            }
        }
    }
}

void SolveLinks(PhysicsParticleSystem* s, float dt, float invDt)
{
    PhysicsParticle* p = s->particles;
    for (int32_t k = 0; k < s->triadCount; ++k) {
        const PhysicsParticleTriad& t = s->triads[k];
        if (!((p[t.a].flags & p[t.b].flags & p[t.c].flags) & PHYSICS_PARTICLE_ELASTIC))
            continue;
        b2Vec2 pa = p[t.a].position + dt * p[t.a].velocity;
        b2Vec2 pb = p[t.b].position + dt * p[t.b].velocity;
        b2Vec2 pc = p[t.c].position + dt * p[t.c].velocity;
        b2Vec2 mid = (1.0f / 3) * (pa + pb + pc);
        pa -= mid, pb -= mid, pc -= mid;
        // The turn that best lays the triangle as made over where it is going.
        b2Rot r;
        r.s = b2Cross(t.pa, pa) + b2Cross(t.pb, pb) + b2Cross(t.pc, pc);
        r.c = b2Dot(t.pa, pa) + b2Dot(t.pb, pb) + b2Dot(t.pc, pc);
        float length = std::sqrt(r.s * r.s + r.c * r.c);
        if (!(length > 0))
            continue;
        r.s /= length, r.c /= length;
        float strength = ELASTIC_STRENGTH * invDt * t.strength;
        p[t.a].velocity += strength * (b2Mul(r, t.pa) - pa);
        p[t.b].velocity += strength * (b2Mul(r, t.pb) - pb);
        p[t.c].velocity += strength * (b2Mul(r, t.pc) - pc);
    }
    for (int32_t k = 0; k < s->pairCount; ++k) {
        const PhysicsParticlePair& pair = s->pairs[k];
        if (!((p[pair.a].flags & p[pair.b].flags) & PHYSICS_PARTICLE_SPRING))
            continue;
        b2Vec2 d = (p[pair.b].position + dt * p[pair.b].velocity) - (p[pair.a].position + dt * p[pair.a].velocity);
        float length = d.Length();
        if (!(length > 0))
            continue;
        b2Vec2 f = (SPRING_STRENGTH * invDt * pair.strength * (pair.distance - length) / length) * d;
        p[pair.a].velocity -= f;
        p[pair.b].velocity += f;
    }
}

bool SegmentsCross(b2Vec2 p, b2Vec2 q, b2Vec2 a, b2Vec2 b, float* along)
{
    b2Vec2 r = q - p, e = b - a;
    float denom = b2Cross(r, e);
    if (denom == 0)
        return false;
    float t = b2Cross(a - p, e) / denom, u = b2Cross(a - p, r) / denom;
    *along = u;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// A particle whose move would cross a link of barrier particles moves with the link instead.
void SolveBarrier(PhysicsParticleSystem* s, float dt)
{
    PhysicsParticle* p = s->particles;
    for (int32_t k = 0; k < s->pairCount; ++k) {
        const PhysicsParticlePair& pair = s->pairs[k];
        if (!((p[pair.a].flags & p[pair.b].flags) & PHYSICS_PARTICLE_BARRIER))
            continue;
        b2Vec2 a = p[pair.a].position + dt * p[pair.a].velocity, b = p[pair.b].position + dt * p[pair.b].velocity;
        b2Vec2 lower = b2Min(a, b), upper = b2Max(a, b);
        for (int32_t i = 0; i < s->count; ++i) {
            if (p[i].flags & PHYSICS_PARTICLE_BARRIER)
                continue;
            b2Vec2 from = p[i].position, to = from + dt * p[i].velocity;
            b2Vec2 low = b2Min(from, to), high = b2Max(from, to);
            if (high.x < lower.x || low.x > upper.x || high.y < lower.y || low.y > upper.y)
                continue;
            float along;
            if (SegmentsCross(from, to, a, b, &along))
                p[i].velocity = p[pair.a].velocity + along * (p[pair.b].velocity - p[pair.a].velocity);
        }
    }
}

// The nearest non-sensor fixture along a ray.
class NearestSolidHit : public b2RayCastCallback {
public:
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        if (fixture->IsSensor())
            return -1;
        hit = fixture;
        this->point = point;
        this->normal = normal;
        return fraction;
    }
    b2Fixture* hit = nullptr;
    b2Vec2 point{0, 0};
    b2Vec2 normal{0, 0};
};

// The fixture the particle's move would reach, its velocity relative to it made not to approach; the
// momentum the particle loses goes to a dynamic body. Its stopping place, when hit, into stop. This keeps
// fast particles from passing through thin fixtures; the contacts found before the move press them out.
bool Collide(PhysicsParticle* particle, b2World* world, float radius, float mass, float dt, b2Vec2* stop)
{
    b2Vec2 from = particle->position;
    b2Vec2 move = dt * particle->velocity;
    float length = move.Length();
    if (!(length > 0) || !std::isfinite(length) || !from.IsValid())
        return false;
    // The library's tree asserts on a ray of no length, which a point lost at infinity would give.
    b2Vec2 to = from + ((length + radius) / length) * move;
    if (!to.IsValid() || !((to - from).LengthSquared() > 0))
        return false;
    NearestSolidHit nearest;
    world->RayCast(&nearest, from, to);
    if (!nearest.hit)
        return false;
    b2Body* body = nearest.hit->GetBody();
    b2Vec2 surface = body->GetLinearVelocityFromWorldPoint(nearest.point);
    float into = b2Dot(particle->velocity - surface, nearest.normal);
    if (into < 0) {
        b2Vec2 change = -into * nearest.normal;
        particle->velocity += change;
        if (body->GetType() == b2_dynamicBody)
            body->ApplyLinearImpulse(-mass * change, nearest.point, true);
    }
    *stop = nearest.point + radius * nearest.normal + dt * surface;
    return true;
}

// Rigid groups: the group's momentum and spin, shared out again as one body's motion, so that the
// move that follows turns and shifts every particle by the same transform.
void SolveRigid(PhysicsParticleSystem* s, float dt, float invDt)
{
    for (int32_t g = 0; g < s->groupCapacity; ++g) {
        PhysicsParticleGroup* group = s->groups[g];
        if (!group || !(group->groupFlags & PHYSICS_PARTICLE_GROUP_RIGID) || group->count == 0)
            continue;
        PhysicsParticleGroupStats stats = PhysicsParticles_GroupStats(s, group);
        b2Rot turn(dt * stats.angularVelocity);
        b2Vec2 shift = stats.centre + dt * stats.velocity - b2Mul(turn, stats.centre);
        for (int32_t i = group->first; i < group->first + group->count; ++i) {
            const b2Vec2& p = s->particles[i].position;
            b2Vec2 moved(turn.c * p.x - turn.s * p.y + shift.x, turn.s * p.x + turn.c * p.y + shift.y);
            s->particles[i].velocity = invDt * (moved - p);
        }
    }
}

} // namespace

void PhysicsParticles_Step(PhysicsParticleSystem* system, b2World* world, float dt)
{
    RemoveMarked(system);
    PhysicsParticles_SettleGroups(system);
    int32_t n = system->count;
    if (n == 0 || !(dt > 0))
        return;
    if (system->workCapacity < n) {
        int32_t capacity = std::max(n, system->workCapacity * 2);
        MemoryManager::Free(system->proxies);
        MemoryManager::Free(system->weights);
        MemoryManager::Free(system->accumulation);
        MemoryManager::Free(system->depths);
        system->proxies = static_cast<PhysicsParticleProxy*>(
            MemoryManager::Alloc(sizeof(PhysicsParticleProxy) * size_t(capacity), __FILE__, __LINE__, false));
        system->weights = static_cast<float*>(MemoryManager::Alloc(sizeof(float) * size_t(capacity), __FILE__, __LINE__, false));
        system->accumulation =
            static_cast<b2Vec2*>(MemoryManager::Alloc(sizeof(b2Vec2) * size_t(capacity), __FILE__, __LINE__, false));
        system->depths = static_cast<float*>(MemoryManager::Alloc(sizeof(float) * size_t(capacity), __FILE__, __LINE__, false));
        system->workCapacity = capacity;
    }
    float invDt = 1 / dt, diameter = 2 * system->radius;
    uint32_t allFlags = 0, allGroupFlags = 0;
    for (int32_t i = 0; i < n; ++i)
        allFlags |= system->particles[i].flags;
    for (int32_t g = 0; g < system->groupCapacity; ++g)
        allGroupFlags |= system->groups[g] ? system->groups[g]->groupFlags : 0;
    PhysicsParticle* p = system->particles;
    if (diameter > 0 && std::isfinite(diameter)) {
        FindContacts(system, diameter);
        FindBodyContacts(system, world, diameter);
        ComputeWeights(system);
        if (allGroupFlags & PHYSICS_PARTICLE_GROUP_SOLID)
            ComputeDepths(system, diameter);
        else
            std::fill(system->depths, system->depths + n, 0.0f);
        float criticalVelocity = diameter * invDt;
        SolveFlags(system, allFlags, invDt, diameter);
        b2Vec2 gravity = (dt * system->gravityScale) * world->GetGravity();
        for (int32_t i = 0; i < n; ++i)
            p[i].velocity += gravity;
        SolvePressureAndDamping(system, dt, system->density * criticalVelocity * criticalVelocity, diameter);
        SolveLinks(system, dt, invDt);
        if (allFlags & PHYSICS_PARTICLE_BARRIER)
            SolveBarrier(system, dt);
    } else {
        b2Vec2 gravity = (dt * system->gravityScale) * world->GetGravity();
        for (int32_t i = 0; i < n; ++i)
            p[i].velocity += gravity;
    }
    float mass = PhysicsParticles_Mass(system);
    for (int32_t i = 0; i < n; ++i) {
        if (p[i].flags & PHYSICS_PARTICLE_WALL)
            continue;
        b2Vec2 stop;
        // A hit particle's place is kept in the contacts' scratch: weights hold whether it was hit.
        system->weights[i] = Collide(&p[i], world, system->radius, mass, dt, &stop) ? 1.0f : 0.0f;
        system->accumulation[i] = stop;
    }
    if (allGroupFlags & PHYSICS_PARTICLE_GROUP_RIGID)
        SolveRigid(system, dt, invDt);
    for (int32_t i = 0; i < n; ++i) {
        PhysicsParticle& particle = p[i];
        if (particle.flags & PHYSICS_PARTICLE_WALL) {
            particle.velocity.SetZero();
            continue;
        }
        const PhysicsParticleGroup* group = PhysicsParticles_Group(system, particle.group);
        bool rigid = group && (group->groupFlags & PHYSICS_PARTICLE_GROUP_RIGID);
        if (system->weights[i] > 0 && !rigid)
            particle.position = system->accumulation[i];
        else
            particle.position += dt * particle.velocity;
    }
}

void PhysicsParticles_Renumber(PhysicsParticleSystem* system, const int32_t* newIndex)
{
    int32_t kept = 0;
    for (int32_t k = 0; k < system->pairCount; ++k) {
        PhysicsParticlePair pair = system->pairs[k];
        pair.a = newIndex[pair.a], pair.b = newIndex[pair.b];
        if (pair.a >= 0 && pair.b >= 0)
            system->pairs[kept++] = pair;
    }
    system->pairCount = kept;
    kept = 0;
    for (int32_t k = 0; k < system->triadCount; ++k) {
        PhysicsParticleTriad t = system->triads[k];
        t.a = newIndex[t.a], t.b = newIndex[t.b], t.c = newIndex[t.c];
        if (t.a >= 0 && t.b >= 0 && t.c >= 0)
            system->triads[kept++] = t;
    }
    system->triadCount = kept;
}

void PhysicsParticles_LinkGroup(PhysicsParticleSystem* system, int32_t first, int32_t count, float strength)
{
    PhysicsParticle* p = system->particles;
    uint32_t linked = 0;
    for (int32_t i = first; i < first + count; ++i)
        linked |= p[i].flags;
    if (!(linked & (PHYSICS_PARTICLE_SPRING | PHYSICS_PARTICLE_BARRIER | PHYSICS_PARTICLE_ELASTIC)) || count < 2)
        return;
    // Neighbours of the fill's grid: the spacing across and along, and the diagonals. Each triangle is met
    // once, from its first particle in the grid's order, whose later neighbours hold the other two.
    float reach = 1.5f * PhysicsParticles_Spacing(system), reach2 = reach * reach, inverse = 1 / reach;
    if (!(inverse > 0) || !std::isfinite(inverse))
        return;
    auto* cells = static_cast<PhysicsParticleProxy*>(
        MemoryManager::Alloc(sizeof(PhysicsParticleProxy) * size_t(count), __FILE__, __LINE__, false));
    auto* near = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(count), __FILE__, __LINE__, false));
    for (int32_t i = 0; i < count; ++i) {
        const b2Vec2& q = p[first + i].position;
        cells[i] = PhysicsParticleProxy{q.IsValid() ? CellKey(Cell(q.x, inverse), Cell(q.y, inverse)) : UINT64_MAX, first + i};
    }
    int32_t nearCount = 0;
    ParticleSolver_ForwardGridPairs(p, cells, count, inverse, [&](int32_t i, int32_t j) {
        if (j >= 0) {  // gather i's later neighbours, then link them
            b2Vec2 d = p[j].position - p[i].position;
            if (b2Dot(d, d) < reach2)
                near[nearCount++] = j;
            return;
        }
        for (int32_t m = 0; m < nearCount; ++m) {
            j = near[m];
            uint32_t both = p[i].flags & p[j].flags;
            if (both & (PHYSICS_PARTICLE_SPRING | PHYSICS_PARTICLE_BARRIER)) {
                system->pairs = Grow(system->pairs, system->pairCount, &system->pairCapacity, system->pairCount + 1);
                system->pairs[system->pairCount++] = PhysicsParticlePair{i, j, (p[j].position - p[i].position).Length(), strength};
            }
            if (!(both & PHYSICS_PARTICLE_ELASTIC))
                continue;
            for (int32_t o = m + 1; o < nearCount; ++o) {
                int32_t k = near[o];
                b2Vec2 djk = p[k].position - p[j].position;
                if (!(p[k].flags & PHYSICS_PARTICLE_ELASTIC) || !(b2Dot(djk, djk) < reach2))
                    continue;
                b2Vec2 mid = (1.0f / 3) * (p[i].position + p[j].position + p[k].position);
                system->triads =
                    Grow(system->triads, system->triadCount, &system->triadCapacity, system->triadCount + 1);
                system->triads[system->triadCount++] = PhysicsParticleTriad{
                    i, j, k, p[i].position - mid, p[j].position - mid, p[k].position - mid, strength};
            }
        }
        nearCount = 0;
    });
    MemoryManager::Free(near);
    MemoryManager::Free(cells);
}
