// Particle groups of the soft-body solver: the slot table, filling a shape with a square grid of
// particles, joining, deleting and the figures taken from a group's particles.
#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "physics_world/physics_particles.h"

namespace {

// A fill walks at most this many rows: a sliver thinner than the grid that keeps no point on most
// rows would otherwise walk its whole height, however large.
constexpr int64_t FILL_MAX_ROWS = int64_t(1) << 23;
// Grid indices stay in this range, so a huge shape neither overflows them nor loops past it.
constexpr float GRID_INDEX_LIMIT = 2147483520.0f;

// Clamps before the cast, since turning a float outside the integer's range into one is undefined.
// The negated comparison sends a NaN to the lower limit instead of letting it reach the cast.
int64_t GridIndex(float value)
{
    if (!(value > -GRID_INDEX_LIMIT))
        return -static_cast<int64_t>(GRID_INDEX_LIMIT);
    if (!(value < GRID_INDEX_LIMIT))
        return static_cast<int64_t>(GRID_INDEX_LIMIT);
    return static_cast<int64_t>(value);
}

// The shape pointer aims at this struct's own circle or polygon, so a copy would still point into
// the struct it was copied from. Fill it in place and pass it by reference.
struct FillShape {
    b2CircleShape circle;
    b2PolygonShape polygon;
    const b2Shape* shape = nullptr;
    b2Vec2 lower{0, 0};
    b2Vec2 upper{0, 0};
};

// The library shape of the pending definition and its bounds; false when it has nothing to fill.
bool MakeFillShape(const PhysicsParticleShape& source, FillShape* out)
{
    switch (source.kind) {
    case PHYSICS_PARTICLE_SHAPE_CIRCLE: {
        float r = std::fabs(source.radius);
        out->circle.m_radius = r;
        out->circle.m_p.SetZero();
        out->shape = &out->circle;
        out->lower.Set(-r, -r);
        out->upper.Set(r, r);
        break;
    }
    case PHYSICS_PARTICLE_SHAPE_BOX:
        out->polygon.SetAsBox(source.halfExtents.x, source.halfExtents.y);
        out->shape = &out->polygon;
        out->lower = -source.halfExtents;
        out->upper = source.halfExtents;
        break;
    case PHYSICS_PARTICLE_SHAPE_POLYGON:
        // The world has checked the points; the library's construction takes their hull.
        out->polygon.Set(source.points, source.pointCount);
        out->shape = &out->polygon;
        out->lower = out->upper = out->polygon.m_vertices[0];
        // Runs over the hull's own count, which can be smaller than the number of points given.
        for (int32_t i = 1; i < out->polygon.m_count; ++i) {
            out->lower = b2Min(out->lower, out->polygon.m_vertices[i]);
            out->upper = b2Max(out->upper, out->polygon.m_vertices[i]);
        }
        break;
    default:
        return false;
    }
    return out->lower.IsValid() && out->upper.IsValid();
}

// Where the row at y crosses the shape; false when it misses. Only grid points in this span are tested.
bool RowSpan(const FillShape& fill, float y, float* left, float* right)
{
    // The pointer's address tells which member was filled; anything other than the circle is a
    // polygon, a box included.
    if (fill.shape == &fill.circle) {
        float r = fill.circle.m_radius, dy = y;
        // Half the chord, squared: with radius 5 at y = 3 this is 16, so the span runs from -4 to
        // 4. A negative value or a NaN counts as a miss, and left and right are then not written.
        float h2 = r * r - dy * dy;
        if (!(h2 >= 0))
            return false;
        float h = std::sqrt(h2);
        *left = -h;
        *right = h;
        return true;
    }
    const b2PolygonShape& p = fill.polygon;
    bool any = false;
    for (int32_t i = 0; i < p.m_count; ++i) {
        b2Vec2 a = p.m_vertices[i], b = p.m_vertices[(i + 1) % p.m_count];
        // Drops only edges wholly above or below the row. An edge that merely touches it counts,
        // so a row through a corner still gets a span.
        if ((y < a.y && y < b.y) || (y > a.y && y > b.y))
            continue;
        float x0, x1;
        // A level edge would divide by zero below; it lies on the row, so its whole width joins
        // the span.
        if (a.y == b.y) {
            x0 = std::fmin(a.x, b.x);
            x1 = std::fmax(a.x, b.x);
        } else {
            x0 = x1 = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
        }
        *left = any ? std::fmin(*left, x0) : x0;
        *right = any ? std::fmax(*right, x1) : x1;
        any = true;
    }
    return any;
}

// Returns the lowest free slot, growing the table when there is none. Groups never change slot,
// because particles refer to them by this index.
int32_t TakeSlot(PhysicsParticleSystem* system)
{
    for (int32_t i = 0; i < system->groupCapacity; ++i)
        if (!system->groups[i])
            return i;
    int32_t old = system->groupCapacity;
    // The added 3 lets an empty table grow: capacities run 0, 1, 3, 6, 10.
    int32_t grown = (3 * old + 3) / 2;
    system->groups = static_cast<PhysicsParticleGroup**>(MemoryManager::ReAlloc(
        system->groups, sizeof(PhysicsParticleGroup*) * static_cast<size_t>(grown), __FILE__, __LINE__));
    // A null entry is what marks a slot as free, so the new ones must be cleared before anyone
    // scans the table.
    for (int32_t i = old; i < grown; ++i)
        system->groups[i] = nullptr;
    system->groupCapacity = grown;
    return old;
}

// Every group's range from its particles; a group without particles keeps an empty range.
void MeasureGroups(PhysicsParticleSystem* system)
{
    for (int32_t i = 0; i < system->groupCapacity; ++i)
        if (PhysicsParticleGroup* g = system->groups[i]) {
            g->first = system->count;
            g->count = 0;
        }
    for (int32_t i = 0; i < system->count; ++i) {
        PhysicsParticleGroup* g = PhysicsParticles_Group(system, system->particles[i].group);
        if (!g)
            continue;
        // Only the first particle's index and the total are kept, so the range is right only while
        // a group's particles lie next to each other. Joining reorders the particles to keep that
        // true.
        if (g->count == 0)
            g->first = i;
        g->count++;
    }
}

// Leaves the particles alone: callers first make sure that none still names this slot, or a later
// group taking it would inherit them.
void FreeGroup(PhysicsParticleSystem* system, int32_t index)
{
    MemoryManager::Free(system->groups[index]);
    system->groups[index] = nullptr;
}

// The grid points of the shape, row by row from the lowest, placed by the group's transform.
void Fill(PhysicsParticleSystem* system, const PhysicsParticleGroupDef& def, int32_t slot, PhysicsParticleGroup* group)
{
    FillShape fill;
    float s = PhysicsParticles_Spacing(system);
    // The spacing divides the bounds below, so zero, negative, infinite and NaN values end the
    // fill with no particles.
    if (!MakeFillShape(def.shape, &fill) || !(s > 0) || !std::isfinite(s))
        return;
    b2Transform identity;
    identity.SetIdentity();
    b2Rot turn(def.angle);
    // Grid lines are multiples of the spacing from the shape's own origin, not from its lower
    // corner. With a lower bound of -1 and a spacing of 0.75 the first index is -2, at -1.5, and
    // the span and point tests discard what lies outside.
    int64_t firstColumn = GridIndex(std::floor(fill.lower.x / s));
    int64_t row = GridIndex(std::floor(fill.lower.y / s));
    for (int64_t rows = 0; rows < FILL_MAX_ROWS; ++rows, ++row) {
        float y = static_cast<float>(row) * s;
        // The upper bound is exclusive, here and for columns. A box of half extent 1.5 with
        // spacing 0.75 takes -1.5, -0.75, 0 and 0.75 each way, so 16 particles.
        if (!(y < fill.upper.y) || row >= static_cast<int64_t>(GRID_INDEX_LIMIT))
            return;
        float left, right;
        if (!RowSpan(fill, y, &left, &right))
            continue;
        // One column either side of the span absorbs its rounding; the point test decides.
        int64_t column = GridIndex(std::floor(left / s)) - 1;
        if (column < firstColumn)
            column = firstColumn;
        int64_t lastColumn = GridIndex(std::floor(right / s)) + 1;
        for (; column <= lastColumn; ++column) {
            float x = static_cast<float>(column) * s;
            if (!(x < fill.upper.x))
                break;
            b2Vec2 local(x, y);
            if (!fill.shape->TestPoint(identity, local))
                continue;
            b2Vec2 p = def.position + b2Mul(turn, local);
            // Adds the turning motion about the group's position, so the particles start out
            // moving as one body: at 2 radians per second a particle offset by (1, 0) gains (0,
            // 2).
            b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, p - def.position);
            int32_t index = PhysicsParticles_Add(system, def.flags, p, v, def.colour, def.userData);
            // A refused particle ends the whole fill; those already added stay in the group.
            if (index < 0)
                return;
            system->particles[index].group = slot;
            group->count++;
        }
    }
}

}  // namespace

// Three quarters of a diameter, so in the solver two grid neighbours touch with weight 0.25. An
// inner particle's four sum to 1, the weight at which pressure begins, so a fresh fill starts
// without pushing itself apart.
float PhysicsParticles_Spacing(const PhysicsParticleSystem* system)
{
    return 1.5f * system->radius;
}

// Each particle stands for one grid cell's area, so a filled group weighs roughly density times
// the shape's area. With radius 1 and density 2 a particle weighs 4.5.
float PhysicsParticles_Mass(const PhysicsParticleSystem* system)
{
    float s = PhysicsParticles_Spacing(system);
    return system->density * s * s;
}

// Accepts any index, including the -1 of a particle without a group, and also gives null for a
// free slot.
PhysicsParticleGroup* PhysicsParticles_Group(const PhysicsParticleSystem* system, int32_t index)
{
    if (index < 0 || index >= system->groupCapacity)
        return nullptr;
    return system->groups[index];
}

int32_t PhysicsParticles_CreateGroup(PhysicsParticleSystem* system)
{
    const PhysicsParticleGroupDef& def = system->groupDef;
    int32_t slot = TakeSlot(system);
    auto* group = static_cast<PhysicsParticleGroup*>(
        MemoryManager::Alloc(sizeof(PhysicsParticleGroup), __FILE__, __LINE__, true));
    // Taken before the fill, so the range starts at the first particle it adds.
    group->first = system->count;
    group->count = 0;
    group->groupFlags = def.groupFlags;
    group->position = def.position;
    group->angle = def.angle;
    group->strength = def.strength;
    group->userData = def.userData;
    system->groups[slot] = group;
    Fill(system, def, slot, group);
    // Links take their rest lengths and shapes from the particles' current positions, so this must
    // follow the fill. A group that received no particles still returns its slot, and the next
    // step's settling frees it.
    PhysicsParticles_LinkGroup(system, group->first, group->count, def.strength);
    return slot;
}

// Group a survives with its own position, angle, strength and user data, and gains b's flags.
// Existing links are kept, but none are made between the two halves.
void PhysicsParticles_JoinGroups(PhysicsParticleSystem* system, int32_t a, int32_t b)
{
    PhysicsParticleGroup* ga = PhysicsParticles_Group(system, a);
    PhysicsParticleGroup* gb = PhysicsParticles_Group(system, b);
    if (!ga || !gb || a == b)
        return;
    if (system->count > 0) {
        // Sized by capacity, not count, because this block replaces the particle array and the
        // recorded capacity must stay true.
        auto* moved = static_cast<PhysicsParticle*>(MemoryManager::Alloc(
            sizeof(PhysicsParticle) * static_cast<size_t>(system->capacity), __FILE__, __LINE__, false));
        auto* newIndex = static_cast<int32_t*>(
            MemoryManager::Alloc(sizeof(int32_t) * static_cast<size_t>(system->count), __FILE__, __LINE__, false));
        int32_t k = 0;
        for (int32_t pass = 0; pass < 3; ++pass)  // the others, then a's, then b's
            for (int32_t i = 0; i < system->count; ++i) {
                int32_t g = system->particles[i].group;
                // Each particle matches exactly one pass, so every entry of newIndex is set.
                // Joining 0 and 1 with particles in groups 1, 0, -1, 0 gives new indices 3, 1, 0,
                // 2.
                if ((pass == 0 && g != a && g != b) || (pass == 1 && g == a) || (pass == 2 && g == b)) {
                    newIndex[i] = k;
                    moved[k] = system->particles[i];
                    moved[k++].group = pass == 0 ? g : a;
                }
            }
        MemoryManager::Free(system->particles);
        system->particles = moved;
        // Pairs and triads hold particle indices and would otherwise tie the wrong particles
        // together. No index is negative here, so no link is dropped.
        PhysicsParticles_Renumber(system, newIndex);
        MemoryManager::Free(newIndex);
    }
    ga->groupFlags |= gb->groupFlags;
    FreeGroup(system, b);
    // The reordering can shift any group's particles, so all ranges are measured again, not just
    // a's.
    MeasureGroups(system);
}

void PhysicsParticles_DeleteGroup(PhysicsParticleSystem* system, int32_t index)
{
    if (!PhysicsParticles_Group(system, index))
        return;
    // The particles stay until the step but belong to no group, so a group that takes the slot before
    // then does not count them.
    for (int32_t i = 0; i < system->count; ++i)
        if (system->particles[i].group == index) {
            // The step removes marked particles first, together with their links.
            system->particles[i].flags |= PHYSICS_PARTICLE_MARKED;
            system->particles[i].group = -1;
        }
    FreeGroup(system, index);
}

// The step calls this after removing marked particles, which shifts indices and can leave a group
// empty.
void PhysicsParticles_SettleGroups(PhysicsParticleSystem* system)
{
    MeasureGroups(system);
    for (int32_t i = 0; i < system->groupCapacity; ++i)
        if (system->groups[i] && system->groups[i]->count == 0)
            FreeGroup(system, i);
}

// Reads the group's stored range, so it must be current. All particles weigh the same, which makes
// the centre and velocity plain averages.
PhysicsParticleGroupStats PhysicsParticles_GroupStats(const PhysicsParticleSystem* system,
                                                      const PhysicsParticleGroup* group)
{
    PhysicsParticleGroupStats stats{};
    float m = PhysicsParticles_Mass(system);
    const PhysicsParticle* p = system->particles + group->first;
    int32_t n = group->count;
    stats.mass = m * static_cast<float>(n);
    // Also catches an empty group, whose count would divide by zero below; the figures then stay
    // zero.
    if (!(stats.mass > 0))
        return stats;
    double cx = 0, cy = 0, vx = 0, vy = 0;
    for (int32_t i = 0; i < n; ++i) {
        cx += p[i].position.x;
        cy += p[i].position.y;
        vx += p[i].velocity.x;
        vy += p[i].velocity.y;
    }
    stats.centre.Set(static_cast<float>(cx / n), static_cast<float>(cy / n));
    stats.velocity.Set(static_cast<float>(vx / n), static_cast<float>(vy / n));
    double inertia = 0, spin = 0;
    // A second pass, since offsets need the finished centre. Unit masses at (1, 0) and (-1, 0)
    // moving at (0, 2) and (0, -2) give inertia 2 and spin 4, so 2 radians per second.
    for (int32_t i = 0; i < n; ++i) {
        b2Vec2 d = p[i].position - stats.centre;
        b2Vec2 w = p[i].velocity - stats.velocity;
        inertia += static_cast<double>(m) * b2Dot(d, d);
        spin += static_cast<double>(m) * b2Cross(d, w);
    }
    stats.inertia = static_cast<float>(inertia);
    // A lone particle, or several on one spot, has no inertia and reports no turning.
    stats.angularVelocity = stats.inertia > 0 ? static_cast<float>(spin / inertia) : 0;
    return stats;
}
