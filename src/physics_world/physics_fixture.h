// Fixture definitions: one shape with its material and collision settings, kept in a program-wide
// table by id, which the instances' bodies are bound from.
#pragma once
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>

enum PhysicsShapeKind : int32_t {
    PHYSICS_SHAPE_NONE = 0,
    PHYSICS_SHAPE_CIRCLE = 1,
    PHYSICS_SHAPE_BOX = 2,
    PHYSICS_SHAPE_EDGE = 3,
    PHYSICS_SHAPE_POLYGON = 4,
    PHYSICS_SHAPE_CHAIN = 5,
};

constexpr int32_t PHYSICS_POLYGON_MAX_POINTS = 8;

struct PhysicsPoint {
    float x, y;
};

// The 32-bit category and mask words of a fixture travel in its user data (the library's filter holds
// only 16); the library's filter keeps the group index.
inline uintptr_t Physics_PackFilter(uint32_t category, uint32_t mask)
{
    return static_cast<uintptr_t>(category) | (static_cast<uintptr_t>(mask) << 32);
}
inline uint32_t Physics_FilterCategory(uintptr_t packed) { return static_cast<uint32_t>(packed); }
inline uint32_t Physics_FilterMask(uintptr_t packed) { return static_cast<uint32_t>(packed >> 32); }

// Whether the library's polygon construction accepts the points: 3 to 8 finite points whose hull has area.
bool Physics_PolygonBuildable(const PhysicsPoint* points, int32_t count);

class CPhysicsFixture {
public:
    // Lengths in metres. Every setter drops the previous shape and its points.
    void SetCircleShape(float radius);
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool loop);
    // True when the point was kept; a refused point is not kept.
    bool AddPoint(float x, float y);
    void FreeShape();

    float linearDamping;
    float angularDamping;
    bool awake;
    int32_t pointCount;
    int32_t pointCapacity;
    PhysicsPoint* points;
    bool kinematic;
    bool chainLoop;
    int32_t id;
    int32_t shapeKind;
    b2FixtureDef def;  // def.shape is owned
    uint32_t categoryBits;
    uint32_t maskBits;
    CPhysicsFixture* tableNext;
};

// A new definition with the defaults, entered in the table under the next id (ids start at 1, never reused).
CPhysicsFixture* Physics_CreateFixture();
CPhysicsFixture* Physics_FindFixture(int32_t id);
// True when the id named a definition: it leaves the table and is freed.
bool Physics_DeleteFixture(int32_t id);
// A definition outside the table (the object-block build's temporary one); free with Physics_FreeFixture.
CPhysicsFixture* Physics_NewLooseFixture();
void Physics_FreeFixture(CPhysicsFixture* fixture);

// Moves a circle's centre, both edge vertices, every polygon vertex (not its centroid) or every chain vertex.
void Physics_ShiftShape(b2Shape* shape, b2Vec2 offset);

// An offset turned by the angle (radians); a zero offset comes back as it is.
inline b2Vec2 Physics_Turn(b2Vec2 v, float angle)
{
    if (v.x == 0 && v.y == 0)
        return v;
    float c = std::cos(angle), s = std::sin(angle);
    return b2Vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}
