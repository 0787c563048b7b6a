// An instance's body built from its object's physics block in the room's world.
#include <cmath>

#include "core/console.h"
#include "instance/instance.h"
#include "instance/object.h"
#include "instance/physics_binding.h"
#include "physics_world/physics_world.h"
#include "room_record/room.h"
#include "script/runtime_error.h"
#include "sprite/sprite_table.h"

// The object's shape in metres into the definition; false when no fixture is to be bound.
static bool Instance_BuildPhysicsShape(CInstance* instance, const CObject* object, float s, CPhysicsFixture* fixture,
                                       float* offsetX, float* offsetY)
{
    // The pointer is used unchecked here, so the caller must have ruled out a null vertex array.
    const CPhysicsVertex* v = object->m_physicsVertices;
    int32_t n = object->m_vertexCount;
    float xs = instance->i_imagescalex;
    float ys = instance->i_imagescaley;
    switch (object->m_collisionShape) {
    case 1:
    case 2: {
        fixture->SetPolygonShape();
        // A mirrored image reverses the turn of the points: taking them backwards keeps them clockwise.
        bool reverse = xs * ys < 0;
        // Each point keeps its own coordinates and only the visiting order changes. With three
        // points and an x scale of -1, the calls add points 2, 1 and 0, each with its x negated.
        for (int32_t i = 0; i < n; i++) {
            const CPhysicsVertex& p = v[reverse ? n - 1 - i : i];
            fixture->AddPoint(p.x * s * xs, p.y * s * ys);
        }
        return true;
    }
    case 0: {
        const char* name = object->m_name ? object->m_name : "";
        // Entry 0 holds the centre and entry 1 the radius, so a single vertex is not enough.
        if (n <= 1) {
            RaiseError("Corrupt shape data for %s\n", name);
            return false;
        }
        float scale = xs;
        // The test is a negated "less than" so that a NaN scale also counts as a mismatch. Scales
        // of 1 and 1.00005 pass as equal, and the x scale then serves for both axes.
        if (!(std::fabs(xs - ys) < 0.0001f)) {
            RaiseError("Image scale for physics object using circle collision should not vary across axes: %s\n", name);
            scale = 1;
        }
        // The radius is brought into world units by s. The centre offsets are only image-scaled
        // and negated, and they travel separately to the binding call.
        fixture->SetCircleShape(s * v[1].x * scale);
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
    // Physics needs an object that asks for it, an existing sprite and a room with a world.
    // Lacking one of them is an ordinary case and returns without a message.
    if (!object || !object->m_usesPhysics || !Sprite_Exists(i_spriteindex) || !room || !room->m_physicsWorld)
        return;
    if (object->m_vertexCount < 1 || !object->m_physicsVertices) {
        g_pLogConsole->Output("Physics data with no vertices found, ignoring\n");
        return;
    }
    CPhysicsWorld* world = room->m_physicsWorld;
    CPhysicsFixture* fixture = Physics_NewLooseFixture();
    float offsetX = 0, offsetY = 0;
    if (Instance_BuildPhysicsShape(this, object, world->m_scale, fixture, &offsetX, &offsetY)) {
        fixture->angularDamping = object->m_angularDamping;
        fixture->linearDamping = object->m_linearDamping;
        fixture->def.isSensor = object->m_isSensor != 0;
        // The filter's group is 16 bits wide, so only values from -32768 to 32767 keep their
        // meaning.
        fixture->def.filter.groupIndex = static_cast<int16_t>(object->m_collisionGroup);
        fixture->def.density = object->m_density;
        fixture->def.restitution = object->m_restitution;
        fixture->def.friction = object->m_friction;
        fixture->awake = object->m_awake != 0;
        if (object->m_kinematic)
            fixture->kinematic = true;
        // Binding comes after the damping, density and flag fields are filled in, as it takes the
        // finished definition.
        Instance_BindFixture(world, fixture, this, true, offsetX, offsetY);
    }
    // The loose fixture belongs to this call and is freed whether or not it was bound.
    Physics_FreeFixture(fixture);
}

void CInstance::RecreatePhysicsBody(CRoom* room)
{
    // Destroying comes first and is unconditional, so an instance that changed to an object
    // without physics also loses its old body.
    DestroyPhysicsBody();
    if (m_object && m_object->m_usesPhysics)
        CreatePhysicsBody(room);
}
