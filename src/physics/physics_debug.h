// Debug views of the physics world: one instance's fixtures and joints, and the whole world through the
// library's own debug walk.
#pragma once
#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsObject;
class CPhysicsWorld;

// The whole world once, now, for the phy_debug_render_* flags.
void PhysicsWorld_DrawDebug(CPhysicsWorld* world, uint32_t renderFlags);
// The body's fixtures and joints in the current draw colour, every coordinate times pixelsPerMetre.
void PhysicsObject_DrawDebug(const CPhysicsObject* object, float pixelsPerMetre);

// A library colour channel (0..1) as a byte: trunc(channel × 256), kept within 0..255 so a full channel
// stays full.
int32_t PhysicsDebug_ChannelByte(float channel);
// The library's draw flags for the phy_debug_render_* flags.
uint32_t PhysicsDebug_LibraryFlags(uint32_t renderFlags);

// Turns what the library asks to draw into lines, triangles and ellipses in room pixels, each in the
// library's colour (the draw alpha kept).
class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : m_world(world) {}
    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    // Particles in their own colour words (the current colour when there are none); nothing asks for them.
    void DrawParticles(const b2Vec2* centres, float radius, const uint32_t* colours, int32 count);
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& transform) override;
    // The library's distance joints ask for points; the engine has no such primitive here.
    void DrawPoint(const b2Vec2&, float, const b2Color&) override {}

    CPhysicsWorld* m_world;

private:
    float PixelsPerMetre() const;
};
