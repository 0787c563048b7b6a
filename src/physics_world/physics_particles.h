// The world's own soft-body particle solver: per-particle records kept in creation order, the system's
// settings, the table of particle groups with the pending group definition, and the motion rule applied
// after every library step.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>

class IBuffer;

// Particle flag bits the solver acts on; every other bit is stored and returned unchanged.
constexpr uint32_t PHYSICS_PARTICLE_MARKED = 2;         // zombie: goes at the next step
constexpr uint32_t PHYSICS_PARTICLE_WALL = 4;           // never moves
constexpr uint32_t PHYSICS_PARTICLE_SPRING = 8;         // keeps its distance to the group's neighbours
constexpr uint32_t PHYSICS_PARTICLE_ELASTIC = 16;       // keeps the group's shape, triangle by triangle
constexpr uint32_t PHYSICS_PARTICLE_VISCOUS = 32;       // damps its velocity relative to its neighbours
constexpr uint32_t PHYSICS_PARTICLE_POWDER = 64;        // repels its neighbours when pressed together
constexpr uint32_t PHYSICS_PARTICLE_TENSILE = 128;      // surface tension draws neighbours together
constexpr uint32_t PHYSICS_PARTICLE_COLOUR_MIXING = 256;  // blends its colour with its neighbours'
constexpr uint32_t PHYSICS_PARTICLE_BARRIER = 1024;     // its group's links stop other particles passing
// Group flag bits the solver acts on.
constexpr uint32_t PHYSICS_PARTICLE_GROUP_SOLID = 1;    // other groups' particles are pushed out of it
constexpr uint32_t PHYSICS_PARTICLE_GROUP_RIGID = 2;    // moves as one body
// A world without a maximum count still holds no more particles than this.
constexpr int32_t PHYSICS_PARTICLE_HARD_LIMIT = 1048576;

struct PhysicsParticle {
    uint32_t flags;
    b2Vec2 position;  // metres
    b2Vec2 velocity;  // metres per second
    uint8_t colour[4];  // red, green, blue, alpha
    int64_t userData;   // the category in the low 32 bits
    int32_t group;      // group slot, -1 for none
};

constexpr int32_t PHYSICS_PARTICLE_GROUP_MAX_POINTS = 8;

enum PhysicsParticleShapeKind : int32_t {
    PHYSICS_PARTICLE_SHAPE_NONE = 0,
    PHYSICS_PARTICLE_SHAPE_CIRCLE = 1,
    PHYSICS_PARTICLE_SHAPE_BOX = 2,
    PHYSICS_PARTICLE_SHAPE_POLYGON = 3,
};

// The shape a group fills, in its own frame about the group's position; metres.
struct PhysicsParticleShape {
    int32_t kind = PHYSICS_PARTICLE_SHAPE_NONE;
    float radius = 0;                  // circle
    b2Vec2 halfExtents{0, 0};          // box
    int32_t pointCount = 0;            // polygon
    b2Vec2 points[PHYSICS_PARTICLE_GROUP_MAX_POINTS];
};

// What the next group is made from; kept, shape included, for the groups after it.
struct PhysicsParticleGroupDef {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;                   // radians
    b2Vec2 linearVelocity{0, 0};
    float angularVelocity = 0;         // radians per second
    uint8_t colour[4] = {0, 0, 0, 0};
    float strength = 1;                // stored only
    PhysicsParticleShape shape;
    int64_t userData = 0;
};

// A group's particles are always the contiguous range [first, first + count) of the buffer.
struct PhysicsParticleGroup {
    int32_t first;
    int32_t count;
    uint32_t groupFlags;               // stored and returned only
    b2Vec2 position;                   // the transform as created
    float angle;
    float strength;
    int64_t userData;
};

// A group's figures, from its particles.
struct PhysicsParticleGroupStats {
    float mass = 0;
    b2Vec2 centre{0, 0};  // the library's vector leaves itself unset by default
    b2Vec2 velocity{0, 0};
    float inertia = 0;
    float angularVelocity = 0;
};

// A link between two particles of a spring or barrier group, made when the group is.
struct PhysicsParticlePair {
    int32_t a, b;
    float distance;  // rest length
    float strength;
};

// Three neighbouring particles of an elastic group and their places about their centre when made.
struct PhysicsParticleTriad {
    int32_t a, b, c;
    b2Vec2 pa, pb, pc;
    float strength;
};

// Two particles closer than a diameter, found anew every step.
struct PhysicsParticleContact {
    int32_t a, b;
    float weight;  // 1 − distance ÷ diameter
    b2Vec2 normal;  // from a to b
};

// A particle within a diameter of a non-sensor fixture (or inside it), found anew every step.
struct PhysicsParticleBodyContact {
    int32_t index;
    b2Body* body;
    float weight;   // 1 − distance from the fixture's surface ÷ diameter: above 1 inside it
    b2Vec2 normal;  // out of the fixture, toward the particle
    float mass;     // of the particle and the body together at the contact, as one push moves them
};

// A particle's grid cell (row, then column, each offset to be unsigned) for the neighbour search.
struct PhysicsParticleProxy {
    uint64_t cell;
    int32_t index;
};

struct PhysicsParticleSystem {
    PhysicsParticle* particles = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t maxCount = 0;  // 0: no limit
    float radius = 1;      // metres
    float density = 1;
    float damping = 1;     // stored only
    float gravityScale = 1;
    // Slots hold null when empty; a group index is a slot number.
    PhysicsParticleGroup** groups = nullptr;
    int32_t groupCapacity = 0;
    PhysicsParticleGroupDef groupDef;
    PhysicsParticlePair* pairs = nullptr;
    int32_t pairCount = 0, pairCapacity = 0;
    PhysicsParticleTriad* triads = nullptr;
    int32_t triadCount = 0, triadCapacity = 0;
    // Work of one step, kept to be reused.
    PhysicsParticleContact* contacts = nullptr;
    int32_t contactCount = 0, contactCapacity = 0;
    PhysicsParticleBodyContact* bodyContacts = nullptr;
    int32_t bodyContactCount = 0, bodyContactCapacity = 0;
    b2Fixture** fixtures = nullptr;  // the fixtures near the particles
    int32_t fixtureCount = 0, fixtureCapacity = 0;
    PhysicsParticleProxy* proxies = nullptr;
    float* weights = nullptr;
    b2Vec2* accumulation = nullptr;
    float* depths = nullptr;  // how far each particle of a solid group lies below its surface, metres
    int32_t workCapacity = 0;
};

// The index of the new particle, or -1 when the system is full.
int32_t PhysicsParticles_Add(PhysicsParticleSystem* system, uint32_t flags, b2Vec2 position, b2Vec2 velocity,
                             const uint8_t colour[4], int64_t userData);
// Marked particles go (the others keep their order); then the solver: neighbours found on a grid of
// cells a diameter wide and the non-sensor fixtures within a diameter, pressure and damping between
// them (the fixtures' bodies take what they give), the flags' behaviours, the groups' links, collisions
// along each move with those fixtures, rigid groups, walls, and the move.
void PhysicsParticles_Step(PhysicsParticleSystem* system, b2World* world, float dt);
// After particles moved in the buffer: newIndex[old] is each particle's new index, −1 when it went;
// links that lost a particle go.
void PhysicsParticles_Renumber(PhysicsParticleSystem* system, const int32_t* newIndex);
// The pairs and triads of the group's particles [first, first + count), by their flags.
void PhysicsParticles_LinkGroup(PhysicsParticleSystem* system, int32_t first, int32_t count, float strength);
// The records of [start, end) into the buffer, fields chosen by the data flags, positions and speeds
// divided by the scale; nothing for a range outside the particles. The buffer's position is kept.
void PhysicsParticles_Write(const PhysicsParticleSystem* system, int32_t start, int32_t end, IBuffer* buffer,
                            uint32_t dataFlags, float scale);
// Every group (its particles with it), then the particles and the table.
void PhysicsParticles_Free(PhysicsParticleSystem* system);
// The alpha byte of a 0..1 alpha: the low 8 bits of its truncated product with 255.
uint8_t PhysicsParticles_AlphaByte(float alpha);

// Marks the particles whose centre the shape (at the origin, not turned) holds; returns how many.
int32_t PhysicsParticles_MarkInShape(PhysicsParticleSystem* system, const b2Shape* shape);

// Groups. The group in a slot, or null for an empty slot or an index outside the table.
PhysicsParticleGroup* PhysicsParticles_Group(const PhysicsParticleSystem* system, int32_t index);
// A group filled from the pending definition (polygons already checked buildable): its slot.
int32_t PhysicsParticles_CreateGroup(PhysicsParticleSystem* system);
// Moves a's particles, then b's, to the end of the buffer; b's slot empties. Nothing unless both slots
// hold groups and they differ.
void PhysicsParticles_JoinGroups(PhysicsParticleSystem* system, int32_t a, int32_t b);
// Marks the group's particles and empties its slot now.
void PhysicsParticles_DeleteGroup(PhysicsParticleSystem* system, int32_t index);
PhysicsParticleGroupStats PhysicsParticles_GroupStats(const PhysicsParticleSystem* system,
                                                      const PhysicsParticleGroup* group);
// Mass of one particle: density × the fill spacing squared.
float PhysicsParticles_Mass(const PhysicsParticleSystem* system);
// The spacing of a group's grid: 1.5 × the radius.
float PhysicsParticles_Spacing(const PhysicsParticleSystem* system);
// After particles left or moved: every group's range from its particles, and a group left without any
// destroyed with its slot emptied.
void PhysicsParticles_SettleGroups(PhysicsParticleSystem* system);
