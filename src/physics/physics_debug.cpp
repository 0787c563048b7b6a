// Debug views of the physics world drawn with the ordinary line and ellipse primitives.
#include "physics/physics_debug.h"

#include <box2d/box2d.h>

#include "core/numbers.h"
#include "draw/draw_shapes.h"
#include "gpu/batch.h"
#include "physics_world/physics_world.h"

namespace {

// Takes points in metres, with k as pixels per metre.
void Line(b2Vec2 a, b2Vec2 b, float k)
{
    Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
}

}  // namespace

void PhysicsObject_DrawDebug(const CPhysicsObject* object, float k)
{
    const b2Body* body = object->body;
    // An object whose body does not exist draws nothing.
    if (!body)
        return;
    b2Vec2 p = body->GetPosition();
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            float r = shape->m_radius;
            Draw_Ellipse(true, (p.x - r) * k, (p.y - r) * k, (p.x + r) * k, (p.y + r) * k);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            for (int32_t i = 0; i < polygon->m_count; i++) {
                b2Vec2 a = body->GetWorldPoint(polygon->m_vertices[i]);
                // The modulo closes the outline: with 4 vertices, the last edge runs from vertex 3
                // back to vertex 0. GetWorldPoint applies the body's rotation and position.
                b2Vec2 b = body->GetWorldPoint(polygon->m_vertices[(i + 1) % polygon->m_count]);
                Line(a, b, k);
            }
        }
    }
    // Box2D links a joint into the lists of both its bodies, so it is drawn for whichever of them
    // is asked for.
    for (const b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        b2Joint* joint = edge->joint;
        b2Vec2 a = joint->GetAnchorA();
        switch (joint->GetType()) {
        case e_revoluteJoint:
            // The 2 is added after scaling, so the cross keeps its size at any scale: an anchor at
            // pixel (100, 100) gives a stroke from (98, 98) to (102, 102).
            Draw_Line(a.x * k - 2, a.y * k - 2, a.x * k + 2, a.y * k + 2);
            Draw_Line(a.x * k - 2, a.y * k + 2, a.x * k + 2, a.y * k - 2);
            break;
        case e_prismaticJoint:
            Line(a, p, k);
            break;
        case e_distanceJoint:
            Line(a, joint->GetAnchorB(), k);
            break;
        case e_pulleyJoint: {
            auto* pulley = static_cast<b2PulleyJoint*>(joint);
            // The rope is drawn only on this body's side, so its own anchor must be paired with
            // its own ground anchor.
            bool first = joint->GetBodyA() == body;
            Line(first ? a : joint->GetAnchorB(), first ? pulley->GetGroundAnchorA() : pulley->GetGroundAnchorB(), k);
            Line(pulley->GetGroundAnchorA(), pulley->GetGroundAnchorB(), k);
            break;
        }
        default:
            break;
        }
    }
}

int32_t PhysicsDebug_ChannelByte(float channel)
{
    float scaled = channel * 256.0f;
    // The negated test also sends NaN to 0. The cap below comes before the cast, so huge values
    // never reach it: 0.5 gives 128 and 1.0 gives 255.
    if (!(scaled > 0))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<int32_t>(scaled);
}

uint32_t PhysicsDebug_LibraryFlags(uint32_t f)
{
    // Bits 0 and 1 stay, bit 2 moves to 4, bit 3 to 2 and bit 6 to 3; the rest are dropped. For
    // example 13 (1 + 4 + 8) becomes 1 + 16 + 4 = 21.
    return (f & 3u) | ((f & 4u) << 2) | ((f >> 1) & 4u) | ((f >> 3) & 8u);
}

namespace {

void SetColour(const b2Color& c)
{
    Draw_SetColour(Colour_MakeRGB(PhysicsDebug_ChannelByte(c.r), PhysicsDebug_ChannelByte(c.g),
                                  PhysicsDebug_ChannelByte(c.b)));
}

}  // namespace

float CPhysicsDebugRender::PixelsPerMetre() const
{
    // Read afresh for each shape, so a changed world scale takes effect at the next draw.
    return 1.0f / m_world->m_scale;
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour)
{
    SetColour(colour);
    float k = PixelsPerMetre();
    for (int32 i = 0; i < count; i++)
        Line(v[i], v[(i + 1) % count], k);
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour)
{
    SetColour(colour);
    float k = PixelsPerMetre();
    // The fill is a fan from vertex 0: 5 vertices give 3 triangles, and fewer than 3 give none.
    // This relies on the polygon being convex.
    for (int32 i = 2; i < count; i++)
        Draw_Triangle(false, v[0].x * k, v[0].y * k, v[i - 1].x * k, v[i - 1].y * k, v[i].x * k, v[i].y * k);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float r, const b2Color& colour)
{
    SetColour(colour);
    float k = PixelsPerMetre();
    Draw_Ellipse(true, (c.x - r) * k, (c.y - r) * k, (c.x + r) * k, (c.y + r) * k);
}

// The axis argument is left unnamed because the circle's rotation is not drawn.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float r, const b2Vec2&, const b2Color& colour)
{
    SetColour(colour);
    float k = PixelsPerMetre();
    Draw_Ellipse(false, (c.x - r) * k, (c.y - r) * k, (c.x + r) * k, (c.y + r) * k);
}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* centres, float r, const uint32_t* colours, int32 count)
{
    float k = PixelsPerMetre();
    for (int32 i = 0; i < count; i++) {
        // Colours may be null, in which case the particles take the current drawing colour.
        if (colours)
            Draw_SetColour(colours[i]);
        Draw_Ellipse(true, (centres[i].x - r) * k, (centres[i].y - r) * k, (centres[i].x + r) * k,
                     (centres[i].y + r) * k);
    }
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour)
{
    SetColour(colour);
    Line(p1, p2, PixelsPerMetre());
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& t)
{
    constexpr float AXIS = 0.4f;  // metres
    float k = PixelsPerMetre();
    Draw_SetColour(255);
    // The two lines are the local x axis (c, s) and y axis (-s, c). Their length scales with the
    // world: 0.4 metres is 4 pixels at a scale of 0.1.
    Line(t.p, t.p + AXIS * b2Vec2(t.q.c, t.q.s), k);
    Draw_SetColour(16711680);
    Line(t.p, t.p + AXIS * b2Vec2(-t.q.s, t.q.c), k);
}

void PhysicsWorld_DrawDebug(CPhysicsWorld* world, uint32_t renderFlags)
{
    if (!world->m_debugRender)
        return;
    // The flags must be set before DebugDraw, which calls back the Draw methods above according to
    // them. They are cleared afterwards so that they hold for this one draw.
    world->m_debugRender->SetFlags(PhysicsDebug_LibraryFlags(renderFlags));
    world->m_world->DebugDraw();
    world->m_debugRender->SetFlags(0);
}
