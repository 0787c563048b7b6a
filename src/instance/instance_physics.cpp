// CInstance physics: the body made from the object's physics block in the room's world.
#include "instance/instance.h"

#include <cmath>

#include "core/console.h"
#include "draw/sprite_table.h"
#include "instance/object.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "script/runtime_error.h"

// The object's shape in metres; false when no body is to be made (a circle without its two vertices).
static bool Instance_BuildShape(CInstance* instance, const CObject* object, float s, CPhysicsFixture* fixture,
                                float* offsetX, float* offsetY)
{
    // Vertices are stored in the object's own units. Polygon points are multiplied by s, the
    // world's scale, and by the image scale of their axis.
    const CPhysicsVertex* v = object->m_physicsVertices;
    int32_t n = object->m_vertexCount;
    float xs = instance->i_imagescalex;
    float ys = instance->i_imagescaley;
    switch (object->m_collisionShape) {
    case 1:
    case 2: {
        PhysicsFixture_SetPolygon(fixture, n);
        // A negative product means exactly one axis is mirrored, which flips the winding of the
        // points. Walking them from last to first restores it: with n = 4 the order is 3, 2, 1, 0.
        // Two negative scales cancel out and keep the stored order.
        bool reverse = xs * ys < 0;
        for (int32_t i = 0; i < n; i++) {
            const CPhysicsVertex& p = v[reverse ? n - 1 - i : i];
            PhysicsFixture_AddPoint(fixture, p.x * s * xs, p.y * s * ys);
        }
        return true;
    }
    case 0: {
        const char* name = object->m_name ? object->m_name : "";
        // A circle uses v[0] as its centre and v[1].x as its radius, so both must be present
        // before either is read.
        if (n < 2) {
            RaiseError("Corrupt shape data for %s\n", name);
            return false;
        }
        float scale = xs;
        if (std::fabs(xs - ys) >= 0.0001f) {
            RaiseError("Image scale for physics object using circle collision should not vary across axes: %s\n", name);
            scale = 1;
        }
        // With s = 0.1, a radius of 16 and an image scale of 2 the circle gets 3.2. The offsets
        // take the image scale but not s, so a centre at 8 gives -16.
        PhysicsFixture_SetCircle(fixture, s * v[1].x * scale);
        *offsetX = -scale * v[0].x;
        *offsetY = -scale * v[0].y;
        return true;
    }
    default:
        return true;
    }
}

void CInstance::CreatePhysicsBody(CRoom* room)
{
    const CObject* object = m_object;
    if (!object || !object->m_usesPhysics || !Sprite_Exists(i_spriteindex) || !room || !room->m_physicsWorld)
        return;
    // Checked before any fixture is set up, as the shape builder indexes the vertex array without
    // testing the pointer.
    if (object->m_vertexCount <= 0 || !object->m_physicsVertices) {
        g_pLogConsole->Output("Physics data with no vertices found, ignoring\n");
        return;
    }
    CPhysicsWorld* world = room->m_physicsWorld;
    CPhysicsFixture fixture;
    // Init and Free bracket both outcomes: the fixture is released even when the shape was refused
    // and no body was made.
    PhysicsFixture_Init(&fixture);
    float offsetX = 0, offsetY = 0;
    if (Instance_BuildShape(this, object, world->m_scale, &fixture, &offsetX, &offsetY)) {
        fixture.linearDamping = object->m_linearDamping;
        fixture.angularDamping = object->m_angularDamping;
        fixture.sensor = object->m_isSensor != 0;
        fixture.collisionGroup = object->m_collisionGroup;
        fixture.density = object->m_density;
        fixture.restitution = object->m_restitution;
        fixture.friction = object->m_friction;
        fixture.awake = object->m_awake != 0;
        fixture.kinematic = object->m_kinematic != 0;
        m_physicsObject = world->CreateBody(&fixture, this, offsetX, offsetY);
    }
    PhysicsFixture_Free(&fixture);
}

// The old body goes first because CreatePhysicsBody overwrites m_physicsObject without releasing
// what it held. An instance whose object does not use physics is left without a body.
void CInstance::RecreatePhysicsBody(CRoom* room)
{
    DestroyPhysicsBody();
    if (m_object && m_object->m_usesPhysics)
        CreatePhysicsBody(room);
}
