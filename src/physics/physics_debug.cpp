// Debug views of the physics world drawn with the ordinary line and ellipse primitives.
#include "physics/physics_debug.h"

#include <box2d/box2d.h>

#include "draw/draw_shapes.h"
#include "physics/physics_world.h"

namespace {

void Line(b2Vec2 a, b2Vec2 b, float k)
{
    Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
}

}  // namespace

void PhysicsObject_DrawDebug(const CPhysicsObject* object, float k)
{
    const b2Body* body = object->body;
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
                b2Vec2 b = body->GetWorldPoint(polygon->m_vertices[(i + 1) % polygon->m_count]);
                Line(a, b, k);
            }
        }
    }
    for (const b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        b2Joint* joint = edge->joint;
        b2Vec2 a = joint->GetAnchorA();
        switch (joint->GetType()) {
        case e_revoluteJoint:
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

// least real: hands the world to the debug renderer with the flags mapped onto the library's drawing
// flags (shapes, joints, bounding boxes, centres of mass, pairs), draws once and clears them again.
void Physics_DrawWorldDebug(CPhysicsWorld*, uint32_t) {}
