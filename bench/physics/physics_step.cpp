// One physics update of 1,000 dynamic boxes resting on static ground, their objects sharing an empty
// collision event so every touching pair is recorded and dispatched, against the same bodies in a
// library world with an idle listener, stepped once and its forces cleared.
#include <benchmark/benchmark.h>

#include "instance/room_entry.h"
#include "ratio_reporter.h"

#include <box2d/box2d.h>

#include "instance/event_lists.h"
#include "instance/instance.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "physics/physics_world_instances.h"
#include "physics_world/physics_world.h"
#include "room_record/room.h"
#include "runner/run_state.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "script/link_record.h"
#include "sprite/sprite_table.h"

namespace {

// Builds the same pile twice, once through the engine's objects, room and events and once directly
// in Box2D, taking box positions for both from BoxX and BoxY. Each world is a static local of its
// benchmark, so it is built and settled for 120 frames on first entry, outside the timed loop, and
// later calls go on from the state the last one left. Sizes, friction, density and step rate must
// stay equal on both sides for the ratio to mean anything.
constexpr int32_t COLUMNS = 100;
constexpr int32_t ROWS = 10;
constexpr float SCALE = 0.1f;
// The top edge of the ground: its centre is placed 8 lower and its half height is 8.
constexpr float GROUND_Y = 600;

// Empty, so what is timed is the cost of reaching the handler.
void EmptyCollision(CInstance*, CInstance*, RValue&, int, RValue**) {}

class IdleListener : public b2ContactListener {};

// Columns stand 20 apart and boxes are 16 wide, so neighbouring stacks start with a gap of 4. Box
// 0 is at x = 20 and box 99 at 2000, both within the ground's 0 to 2200.
float BoxX(int32_t k)
{
    return 20.0f + 20.0f * static_cast<float>(k % COLUMNS);
}

// Row 0 is centred at 584, so its lower edge starts 8 above the ground; rows are 17 apart, leaving
// a gap of 1 between boxes. The warm-up frames close these gaps.
float BoxY(int32_t k)
{
    return GROUND_Y - 16.0f - 17.0f * static_cast<float>(k / COLUMNS);
}

void SetBlock(CObject* object, int32_t shape, float halfWidth, float halfHeight, float density)
{
    object->m_usesPhysics = 1;
    object->m_collisionShape = shape;
    object->m_density = density;
    object->m_friction = 0.5f;
    object->m_awake = 1;
    object->m_vertexCount = 4;
    object->m_physicsVertices =
        static_cast<CPhysicsVertex*>(MemoryManager::Alloc(sizeof(CPhysicsVertex) * 4, __FILE__, __LINE__, false));
    // The corners go round the rectangle in order, as a polygon outline needs; swapping two would
    // make the edges cross.
    CPhysicsVertex corners[4] = {
        {-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight}, {-halfWidth, halfHeight}};
    for (int k = 0; k < 4; k++)
        object->m_physicsVertices[k] = corners[k];
}

// Addresses of these members are handed to the link record, g_RunRoom and the objects, so an
// instance must stay in place while the engine runs. The static local in BM_PhysicsWorldUpdate
// ensures that.
struct EngineWorld {
    GameFunctionEntry functions[1] = {{"qsl_box_collision", EmptyCollision, nullptr}};
    CompiledCodeLinkRecord record{};
    CRoom room;
    CEvent boxWithGround{nullptr, 0};
    CEvent groundWithBox{nullptr, 0};
    CEvent boxWithBox{nullptr, 0};

    EngineWorld()
    {
        record.gameFunctionCount = 1;
        record.gameFunctions = functions;
        LinkRecord_Install(&record);
        g_RunRoom = &room;
        int32_t sprite = Sprite_Create();
        int32_t box = Object_Add("box");
        int32_t ground = Object_Add("ground");
        SetBlock(Object_Data(box), 1, 8, 8, 1);
        SetBlock(Object_Data(ground), 1, 1100, 8, 0);
        Object_Data(box)->m_spriteIndex = sprite;
        Object_Data(ground)->m_spriteIndex = sprite;
        boxWithGround = CEvent{new CCode(0, 0), box};
        groundWithBox = CEvent{new CCode(0, 0), ground};
        boxWithBox = CEvent{new CCode(0, 0), box};
        // Box against ground is registered from both sides, and box against box once, since both
        // partners are the same object.
        Object_Data(box)->SetEvent(EVENT_COLLISION, ground, &boxWithGround);
        Object_Data(box)->SetEvent(EVENT_COLLISION, box, &boxWithBox);
        Object_Data(ground)->SetEvent(EVENT_COLLISION, box, &groundWithBox);
        Object_BuildEventLists();
        room.m_physicsWorld = PhysicsWorld_Create(60, SCALE);
        // Resting bodies would otherwise fall asleep and drop out of the solver, leaving little to
        // time. LibraryWorld does the same.
        room.m_physicsWorld->m_world->SetAllowSleeping(false);
        RoomEntry_AddInstance(&room, ground, 1100, GROUND_Y + 8);
        for (int32_t k = 0; k < COLUMNS * ROWS; k++)
            RoomEntry_AddInstance(&room, box, BoxX(k), BoxY(k));
        for (int frame = 0; frame < 120; frame++)
            PhysicsWorld_Update(room.m_physicsWorld, 60, false);
    }
};

struct LibraryWorld {
    b2World world{b2Vec2(0, 10)};
    IdleListener listener;

    // Takes room units and scales them to the world's, so a half width of 8 becomes 0.8. The shape
    // can be a local because CreateFixture clones it.
    b2Body* Box(b2BodyType type, float x, float y, float halfWidth, float halfHeight, float density)
    {
        b2BodyDef def;
        def.type = type;
        def.position.Set(x * SCALE, y * SCALE);
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(halfWidth * SCALE, halfHeight * SCALE);
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = density;
        fixture.friction = 0.5f;
        body->CreateFixture(&fixture);
        return body;
    }

    LibraryWorld()
    {
        // With automatic clearing off, forces outlast world.Step until Step clears them
        // explicitly.
        world.SetAutoClearForces(false);
        world.SetAllowSleeping(false);
        world.SetContactListener(&listener);
        Box(b2_staticBody, 1100, GROUND_Y + 8, 1100, 8, 0);
        for (int32_t k = 0; k < COLUMNS * ROWS; k++)
            Box(b2_dynamicBody, BoxX(k), BoxY(k), 8, 8, 1);
        for (int frame = 0; frame < 120; frame++)
            Step();
    }
    void Step()
    {
        world.Step(1.0f / 60, 10, 10);
        world.ClearForces();
    }
};

void BM_PhysicsWorldUpdate(benchmark::State& state)
{
    static EngineWorld engine;
    for (auto _ : state)
        PhysicsWorld_Update(engine.room.m_physicsWorld, 60, false);
    state.counters["records"] = engine.room.m_physicsWorld->m_contactCapacity;
}
BENCHMARK(BM_PhysicsWorldUpdate)->Unit(benchmark::kMillisecond);

void BM_LibraryStep(benchmark::State& state)
{
    static LibraryWorld library;
    for (auto _ : state)
        library.Step();
    // Counts Box2D's contact objects, which include pairs whose bounding boxes overlap without the
    // shapes touching.
    state.counters["contacts"] = library.world.GetContactCount();
}
BENCHMARK(BM_LibraryStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_PhysicsWorldUpdate", "BM_LibraryStep", 1.2},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
