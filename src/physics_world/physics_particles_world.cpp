// The world's side of the soft-body particles and their groups: units converted between pixels and
// metres, degrees and radians, and the shapes the library would refuse raised before they are used.
#include <cmath>

#include "physics_world/physics_assert.h"
#include "physics_world/physics_particles.h"
#include "physics_world/physics_world.h"

// Converts pixels to metres by multiplying by m_scale and unpacks the colour with red in the low
// byte: 0x336699 gives red 0x99, green 0x66, blue 0x33. The colour's top byte is ignored, as alpha
// comes separately. The result is the new index, or -1 when the system is full.
int32_t CPhysicsWorld::CreateParticle(uint32_t flags, uint32_t colour, int64_t category, float x, float y,
                                      float xSpeed, float ySpeed, float alpha)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                              static_cast<uint8_t>((colour >> 16) & 0xFF), PhysicsParticles_AlphaByte(alpha)};
    return PhysicsParticles_Add(&m_particles, flags, b2Vec2(x * m_scale, y * m_scale),
                                b2Vec2(xSpeed * m_scale, ySpeed * m_scale), bytes, category);
}

// Only sets the mark, leaving the other flags and every index as they are until the next step
// removes the particle. An index out of range is ignored.
void CPhysicsWorld::DeleteParticle(int32_t index)
{
    if (index >= 0 && index < m_particles.count)
        m_particles.particles[index].flags |= PHYSICS_PARTICLE_MARKED;
}

// Replaces the whole set of flags. A pending mark is therefore lost unless the new flags carry it,
// and flags that include bit 2 delete the particle.
void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags)
{
    if (index >= 0 && index < m_particles.count)
        m_particles.particles[index].flags = flags;
}

void CPhysicsWorld::SetParticleCategoryFlags(int32_t category, uint32_t flags)
{
    // Category 0 matches every particle, so particles whose own category is 0 can't be picked out
    // alone. Others compare by the low 32 bits of userData: 0x100000005 matches 5.
    for (int32_t i = 0; i < m_particles.count; ++i)
        if (category == 0 || static_cast<int32_t>(m_particles.particles[i].userData & 0xFFFFFFFF) == category)
            m_particles.particles[i].flags = flags;
}

void CPhysicsWorld::GetParticleData(IBuffer* buffer, uint32_t dataFlags)
{
    PhysicsParticles_Write(&m_particles, 0, m_particles.count, buffer, dataFlags, m_scale);
}

void CPhysicsWorld::GetParticleDataParticle(int32_t index, IBuffer* buffer, uint32_t dataFlags)
{
    // INT32_MAX is refused because index + 1 would overflow. Other indices past the last particle
    // are turned away by PhysicsParticles_Write.
    if (index < 0 || index == INT32_MAX)
        return;
    PhysicsParticles_Write(&m_particles, index, index + 1, buffer, dataFlags, m_scale);
}

namespace {

constexpr float PARTICLE_PI = 3.1415927f;

// The library's polygon construction refuses fewer than 3 points and a hull without area by assertion;
// both are raised here instead and nothing is built.
bool PolygonAccepted(const b2Vec2* points, int32_t count)
{
    // The count is tested first, so the area test runs only on three points or more.
    if (!Physics_Check(count >= 3, L"3 <= count && count <= b2_maxPolygonVertices"))
        return false;
    // The copy loop has no upper check, so callers must keep count within this array.
    // DeleteParticlesInPolygon clamps it, and group polygons stop at
    // PHYSICS_PARTICLE_GROUP_MAX_POINTS; raising that limit means looking here as well.
    PhysicsPoint copy[PHYSICS_POLYGON_MAX_POINTS];
    for (int32_t i = 0; i < count; ++i)
        copy[i] = PhysicsPoint{points[i].x, points[i].y};
    return Physics_Check(Physics_PolygonBuildable(copy, count), L"area > b2_epsilon");
}

}  // namespace

int32_t CPhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius)
{
    b2CircleShape circle;
    circle.m_p.Set(x * m_scale, y * m_scale);
    // The radius keeps its sign. A negative one turns the circle's bounds inside out, so no
    // particle passes the bounds test and the result is 0.
    circle.m_radius = radius * m_scale;
    return PhysicsParticles_MarkInShape(&m_particles, &circle);
}

int32_t CPhysicsWorld::DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight)
{
    b2PolygonShape box;
    // SetAsBox takes half sizes about a centre: a halfWidth of 50 covers 100 pixels, from x - 50
    // to x + 50.
    box.SetAsBox(halfWidth * m_scale, halfHeight * m_scale, b2Vec2(x * m_scale, y * m_scale), 0);
    return PhysicsParticles_MarkInShape(&m_particles, &box);
}

int32_t CPhysicsWorld::DeleteParticlesInPolygon(const float* points, int32_t pointCount)
{
    b2Vec2 vertices[PHYSICS_POLYGON_MAX_POINTS];
    // A negative count becomes 0 and is then refused as too few points; points past the maximum
    // are dropped. The array must hold 2 * n floats, as x, y pairs.
    int32_t n = pointCount < PHYSICS_POLYGON_MAX_POINTS ? (pointCount > 0 ? pointCount : 0)
                                                        : PHYSICS_POLYGON_MAX_POINTS;
    for (int32_t i = 0; i < n; ++i)
        vertices[i].Set(points[2 * i] * m_scale, points[2 * i + 1] * m_scale);
    if (!PolygonAccepted(vertices, n))
        return 0;
    b2PolygonShape polygon;
    polygon.Set(vertices, n);
    return PhysicsParticles_MarkInShape(&m_particles, &polygon);
}

// Fills the pending definition but leaves its shape alone, so a shape set for an earlier group
// serves again unless a new one is chosen. Nothing is created until EndParticleGroup.
void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, uint32_t colour, int64_t category,
                                       float x, float y, float angle, float xSpeed, float ySpeed,
                                       float angularSpeed, float alpha, float strength)
{
    PhysicsParticleGroupDef& def = m_particles.groupDef;
    def.flags = flags;
    def.groupFlags = groupFlags;
    def.position.Set(x * m_scale, y * m_scale);
    // The sign flips on the way to radians: 90 degrees is stored as about -1.5708. The angular
    // speed below keeps its sign.
    def.angle = -angle * PARTICLE_PI / 180.0f;
    def.linearVelocity.Set(xSpeed * m_scale, ySpeed * m_scale);
    def.angularVelocity = angularSpeed * PARTICLE_PI / 180.0f;
    def.colour[0] = static_cast<uint8_t>(colour & 0xFF);
    def.colour[1] = static_cast<uint8_t>((colour >> 8) & 0xFF);
    def.colour[2] = static_cast<uint8_t>((colour >> 16) & 0xFF);
    def.colour[3] = PhysicsParticles_AlphaByte(alpha);
    def.strength = strength;
    def.userData = category;
}

void CPhysicsWorld::SetParticleGroupCircle(float radius)
{
    PhysicsParticleShape& shape = m_particles.groupDef.shape;
    // Starting from a fresh shape drops the points or extents of the previous kind.
    shape = PhysicsParticleShape{};
    shape.kind = PHYSICS_PARTICLE_SHAPE_CIRCLE;
    shape.radius = std::fabs(radius * m_scale);
}

void CPhysicsWorld::SetParticleGroupBox(float halfWidth, float halfHeight)
{
    PhysicsParticleShape& shape = m_particles.groupDef.shape;
    shape = PhysicsParticleShape{};
    shape.kind = PHYSICS_PARTICLE_SHAPE_BOX;
    // A half size of exactly 0 is taken as one pixel, so the box never starts out flat: at a scale
    // of 0.1 it becomes 0.1 metres.
    shape.halfExtents.Set((halfWidth == 0 ? 1 : halfWidth) * m_scale, (halfHeight == 0 ? 1 : halfHeight) * m_scale);
}

// Must come before AddParticleGroupPoint, which ignores points while the shape is of another kind.
// Calling it again starts over with no points.
void CPhysicsWorld::SetParticleGroupPolygon()
{
    PhysicsParticleShape& shape = m_particles.groupDef.shape;
    shape = PhysicsParticleShape{};
    shape.kind = PHYSICS_PARTICLE_SHAPE_POLYGON;
}

void CPhysicsWorld::AddParticleGroupPoint(float x, float y)
{
    PhysicsParticleShape& shape = m_particles.groupDef.shape;
    if (shape.kind != PHYSICS_PARTICLE_SHAPE_POLYGON || shape.pointCount >= PHYSICS_PARTICLE_GROUP_MAX_POINTS)
        return;
    // Points are measured from the group's position, not the world's origin. The guard above
    // silently drops a ninth point.
    shape.points[shape.pointCount++].Set(x * m_scale, y * m_scale);
}

int32_t CPhysicsWorld::EndParticleGroup()
{
    const PhysicsParticleShape& shape = m_particles.groupDef.shape;
    // Only polygons need the check, as the other kinds have no hull to build. A refused polygon
    // stays in the definition, so a later call fails again until the shape is replaced.
    if (shape.kind == PHYSICS_PARTICLE_SHAPE_POLYGON && !PolygonAccepted(shape.points, shape.pointCount))
        return -1;
    return PhysicsParticles_CreateGroup(&m_particles);
}

void CPhysicsWorld::JoinParticleGroups(int32_t a, int32_t b)
{
    PhysicsParticles_JoinGroups(&m_particles, a, b);
}

void CPhysicsWorld::DeleteParticleGroup(int32_t index)
{
    PhysicsParticles_DeleteGroup(&m_particles, index);
}

void CPhysicsWorld::SetParticleGroupFlags(int32_t index, uint32_t flags)
{
    if (PhysicsParticleGroup* g = PhysicsParticles_Group(&m_particles, index))
        g->groupFlags = flags;
}

uint32_t CPhysicsWorld::GetParticleGroupFlags(int32_t index)
{
    // A missing group reads as 0, the same as a group with no flags set.
    const PhysicsParticleGroup* g = PhysicsParticles_Group(&m_particles, index);
    return g ? g->groupFlags : 0;
}

int32_t CPhysicsWorld::GetParticleGroupCount(int32_t index)
{
    const PhysicsParticleGroup* g = PhysicsParticles_Group(&m_particles, index);
    return g ? g->count : 0;
}

namespace {

// Works the figures out anew on each call, so reading centre x and then y does the work twice. A
// missing group gives the zeroed defaults, and so every getter built on this returns 0 for it.
PhysicsParticleGroupStats StatsOf(const PhysicsParticleSystem* system, int32_t index)
{
    const PhysicsParticleGroup* g = PhysicsParticles_Group(system, index);
    return g ? PhysicsParticles_GroupStats(system, g) : PhysicsParticleGroupStats{};
}

}  // namespace

float CPhysicsWorld::GetParticleGroupMass(int32_t index)
{
    // Mass and inertia are returned in the solver's own units, with no pixel conversion.
    return StatsOf(&m_particles, index).mass;
}

float CPhysicsWorld::GetParticleGroupInertia(int32_t index)
{
    return StatsOf(&m_particles, index).inertia;
}

float CPhysicsWorld::GetParticleGroupCentreX(int32_t index)
{
    return StatsOf(&m_particles, index).centre.x / m_scale;
}

float CPhysicsWorld::GetParticleGroupCentreY(int32_t index)
{
    return StatsOf(&m_particles, index).centre.y / m_scale;
}

float CPhysicsWorld::GetParticleGroupVelX(int32_t index)
{
    return StatsOf(&m_particles, index).velocity.x / m_scale;
}

float CPhysicsWorld::GetParticleGroupVelY(int32_t index)
{
    return StatsOf(&m_particles, index).velocity.y / m_scale;
}

float CPhysicsWorld::GetParticleGroupAngularVelocity(int32_t index)
{
    return StatsOf(&m_particles, index).angularVelocity * 180.0f / PARTICLE_PI;
}

// This is the position the group was created at; GetParticleGroupCentreX follows the particles as
// they move.
float CPhysicsWorld::GetParticleGroupX(int32_t index)
{
    const PhysicsParticleGroup* g = PhysicsParticles_Group(&m_particles, index);
    return g ? g->position.x / m_scale : 0;
}

float CPhysicsWorld::GetParticleGroupY(int32_t index)
{
    const PhysicsParticleGroup* g = PhysicsParticles_Group(&m_particles, index);
    return g ? g->position.y / m_scale : 0;
}

float CPhysicsWorld::GetParticleGroupAngle(int32_t index)
{
    const PhysicsParticleGroup* g = PhysicsParticles_Group(&m_particles, index);
    return g ? g->angle * 180.0f / PARTICLE_PI : 0;
}

void CPhysicsWorld::GetParticleGroupData(int32_t index, IBuffer* buffer, uint32_t dataFlags)
{
    // Relies on a group's particles lying side by side: first 10 and count 5 write [10, 15). A
    // missing group writes nothing.
    if (const PhysicsParticleGroup* g = PhysicsParticles_Group(&m_particles, index))
        PhysicsParticles_Write(&m_particles, g->first, g->first + g->count, buffer, dataFlags, m_scale);
}
