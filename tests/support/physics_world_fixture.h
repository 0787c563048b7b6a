// A running room with a physics world for the physics tests: objects with physics blocks, collision
// handlers that log their calls, and the physics builtins called by name as compiled code calls them.
#pragma once
#include <box2d/box2d.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "physics_world/physics_assert.h"
#include "support/instance_world.h"
#include "physics/physics_setup.h"
#include "physics/physics_world_instances.h"
#include "physics_world/physics_world.h"
#include "physics_world/physics_world_setup.h"
#include "script/builtin_table.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "script/link_record.h"
#include "support/builtin_calls.h"
#include "support/builtin_rows.h"
#include "support/script_values.h"

struct PhysicsEvent {
    CInstance* self;
    CInstance* other;
    int32_t type;
    int32_t number;
    bool operator==(const PhysicsEvent&) const = default;
};

class PhysicsWorldTest : public InstanceWorld {
protected:
    static constexpr int HANDLERS = 2;
    static inline std::vector<PhysicsEvent> s_log;
    static inline std::function<void(CInstance*, CInstance*)> s_body[HANDLERS];

    template <int N>
    static void Handler(CInstance* self, CInstance* other, RValue&, int, RValue**)
    {
        s_log.push_back(PhysicsEvent{self, other, g_EventType, g_EventNumber});
        if (s_body[N])
            s_body[N](self, other);
    }

    void SetUp() override
    {
        InstanceWorld::SetUp();
        Physics_InitAssertHandler(); // as "-debug" does: the library's assertions become runtime errors
        s_log.clear();
        m_functions[0] = GameFunctionEntry{"qsl_logged", Handler<0>, nullptr};
        m_functions[1] = GameFunctionEntry{"qsl_logged_too", Handler<1>, nullptr};
        m_record.gameFunctionCount = HANDLERS;
        m_record.gameFunctions = m_functions;
        LinkRecord_Install(&m_record);
        m_sprite = Sprite_Create();
        NewWorld(60, 0.1f);
        Rows_Init();
    }
    void TearDown() override
    {
        for (auto& body : s_body)
            body = nullptr;
        g_PhysicsAssertHook = nullptr;
        BuiltinVariable_ClearProvided();
        InstanceWorld::TearDown();
        PhysicsWorld_Delete(m_room.m_physicsWorld);
        m_room.m_physicsWorld = nullptr;
        LinkRecord_Install(nullptr);
    }

    void NewWorld(int32_t updateSpeed, float scale)
    {
        PhysicsWorld_Delete(m_room.m_physicsWorld);
        m_room.m_physicsWorld = PhysicsWorld_Create(updateSpeed, scale);
        m_world = m_room.m_physicsWorld;
    }

    // An object with a sprite and, when vertices are given, a physics block of that shape kind.
    int32_t PhysicsObject(const char* name, int32_t shape = -1, std::initializer_list<CPhysicsVertex> vertices = {},
                          float density = 1)
    {
        int32_t index = Object_Add(name);
        CObject* o = Object_Data(index);
        o->m_spriteIndex = m_sprite;
        o->m_usesPhysics = shape >= 0;
        o->m_collisionShape = shape;
        o->m_density = density;
        o->m_friction = 0.2f;
        o->m_awake = 1;
        o->m_vertexCount = static_cast<int32_t>(vertices.size());
        if (vertices.size() > 0) {
            o->m_physicsVertices = static_cast<CPhysicsVertex*>(
                MemoryManager::Alloc(sizeof(CPhysicsVertex) * vertices.size(), __FILE__, __LINE__, false));
            int32_t k = 0;
            for (const CPhysicsVertex& v : vertices)
                o->m_physicsVertices[k++] = v;
        }
        return index;
    }
    // owner's collision event with `with` runs handler n; the pair list is rebuilt.
    void Collides(int32_t owner, int32_t with, int handler = 0)
    {
        Define(owner, EVENT_COLLISION, with)->code = new CCode(handler, 0);
        Object_BuildEventLists();
    }
    // Both objects' collision events with each other run handler n.
    void CollidesBoth(int32_t a, int32_t b, int handler = 0)
    {
        Collides(a, b, handler);
        if (a != b)
            Collides(b, a, handler);
    }
    // An instance at (x, y) whose object block (if any) gives it a body.
    CInstance* Spawn(int32_t object, float x, float y, float angle = 0)
    {
        CInstance* i = Add(object, x, y);
        i->i_spriteindex = m_sprite;
        i->i_imageangle = angle;
        i->CreatePhysicsBody(&m_room);
        return i;
    }
    std::vector<PhysicsEvent> Collisions() const
    {
        std::vector<PhysicsEvent> out;
        for (const PhysicsEvent& e : s_log)
            if (e.type == EVENT_COLLISION)
                out.push_back(e);
        return out;
    }

    // A physics builtin by name, called with the instance as self and other.
    // The arguments stay the caller's; the physics rows are registered on first use.
    static RValue Call(const char* name, CInstance* self, std::vector<RValue> args = {})
    {
        int32_t index = -1;
        if (!Code_Function_Find(name, &index))
            Physics_RegisterFunctions();
        return Builtin_CallKeeping(name, std::move(args), self);
    }
    static double CallReal(const char* name, CInstance* self, std::vector<RValue> args = {})
    {
        RValue r = Call(name, self, args);
        return r.kind == VALUE_REAL ? r.real : -12345;
    }

    CompiledCodeLinkRecord m_record{};
    GameFunctionEntry m_functions[HANDLERS];
    CPhysicsWorld* m_world = nullptr;
    int32_t m_sprite = -1;
};
