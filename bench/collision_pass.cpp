// The collision event pass over moving instances, half of A and half of B, A having an empty collision
// event with B, against a pairwise loop over every unordered pair of the same boxes.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "draw/sprite_table.h"
#include "instance/collision_pass.h"
#include "instance/collision_tree.h"
#include "instance/event_lists.h"
#include "instance/instance.h"
#include "instance/instance_collision.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "room/room.h"
#include "runner/run_state.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "script/link_record.h"

namespace {

// Fills a room with 16 by 16 instances at random places, alternately of objects A and B, and times
// two ways of finding and dispatching their collisions. Both benchmarks share one World through
// TheWorld, which refills it when the instance count changes and then puts the start positions
// back. Each timed iteration is one Move followed either by HandleCollision or by a nested loop
// over the boxes. Both report the colliding pairs as a counter, and main sets the two times at
// 10000 instances against each other.
constexpr float ROOM_SIZE = 4096;
constexpr float STEP_LENGTH = 2;

// The body is empty so that the timings hold the cost of finding and dispatching events, not of
// event code.
void EmptyCollision(CInstance*, CInstance*, RValue&, int, RValue**) {}

// The link record, the running room and the event registration are given addresses of members, so
// a World has to stay where it was built; TheWorld keeps it as a static.
struct World {
    GameFunctionEntry functions[1] = {{"qsl_a_collision_b", EmptyCollision, nullptr}};
    CompiledCodeLinkRecord record{};
    CRoom room;
    CEvent event{nullptr, 0};
    int32_t objectA = -1, objectB = -1, sprite = -1;
    int32_t count = 0;
    std::vector<CInstance*> instances;
    std::vector<float> startX, startY, stepX, stepY;

    World()
    {
        record.gameFunctionCount = 1;
        record.gameFunctions = functions;
        LinkRecord_Install(&record);
        g_RunRoom = &room;
        g_PendingRoomChange = ROOM_CHANGE_NONE;
        objectA = Object_Add("a");
        objectB = Object_Add("b");
        // The event names objectA, so it can only be filled in once Object_Add has returned that
        // index.
        event = CEvent{new CCode(0, 0), objectA};
        // Only A gets an event, and only against B, so a pair of two As or two Bs has nothing to
        // run.
        Object_Data(objectA)->SetEvent(EVENT_COLLISION, objectB, &event);
        Object_BuildEventLists();
        sprite = Sprite_Create();
        CSprite* data = Sprite_Data(sprite);
        data->m_width = data->m_height = 16;
        data->m_xOrigin = data->m_yOrigin = 8;
        data->m_frameCount = 1;
        data->m_bbox = SpriteBox{0, 0, 15, 15};
        data->m_precise = 0;
    }

    // Keeps the instances when the count is unchanged. Otherwise it rebuilds them from a fixed
    // seed, so a given n yields the same placement each time. The four float vectors run parallel
    // to instances.
    void Populate(int32_t n)
    {
        if (n == count)
            return;
        for (CInstance* instance : instances) {
            // The room lets go of the instance before its memory is freed.
            room.DeleteInstance(instance);
            delete instance;
        }
        instances.clear();
        startX.clear();
        startY.clear();
        stepX.clear();
        stepY.clear();
        std::mt19937 random(2026);
        std::uniform_real_distribution<float> place(0, ROOM_SIZE), turn(0, 360);
        for (int32_t k = 0; k < n; k++) {
            float x = place(random), y = place(random), direction = turn(random) * 3.1415927f / 180;
            // Even k makes an A and odd k a B, so 2500 gives 1250 of each.
            CInstance* instance = room.AddInstance(k % 2 ? objectB : objectA, x, y);
            instance->SetSpriteIndex(sprite);
            instances.push_back(instance);
            startX.push_back(x);
            startY.push_back(y);
            stepX.push_back(std::cos(direction) * STEP_LENGTH);
            // The sine is negated so that angles turn towards smaller y: direction 90 gives a step
            // of about (0, -2).
            stepY.push_back(-std::sin(direction) * STEP_LENGTH);
        }
        count = n;
    }

    // Back to the first placement, every box fresh and in the tree, every instance queued.
    void Restore()
    {
        RTree_Reset();
        for (size_t k = 0; k < instances.size(); k++) {
            instances[k]->SetPosition(startX[k], startY[k]);
            RTree_AddInstance(instances[k]);
        }
    }

    // Every instance 2 pixels along its own direction, wrapping round the room.
    void Move()
    {
        for (size_t k = 0; k < instances.size(); k++) {
            CInstance* instance = instances[k];
            // The old position has to be saved before SetPosition replaces it.
            instance->i_xprevious = instance->i_x;
            instance->i_yprevious = instance->i_y;
            float x = instance->i_x + stepX[k], y = instance->i_y + stepY[k];
            // One correction is enough because a step is far shorter than the room: 4095 + 2 =
            // 4097 becomes 1, and 1 - 2 = -1 becomes 4095.
            x = x < 0 ? x + ROOM_SIZE : x >= ROOM_SIZE ? x - ROOM_SIZE : x;
            y = y < 0 ? y + ROOM_SIZE : y >= ROOM_SIZE ? y - ROOM_SIZE : y;
            instance->SetPosition(x, y);
        }
    }
};

World& TheWorld(int32_t n)
{
    static World world;
    world.Populate(n);
    world.Restore();
    return world;
}

void BM_CollisionPass(benchmark::State& state)
{
    World& world = TheWorld(int32_t(state.range(0)));
    for (auto _ : state) {
        world.Move();
        HandleCollision();
    }
    // Read after the loop, so it shows what the last pass left.
    state.counters["pairs"] = Collision_PairList.count;
}
BENCHMARK(BM_CollisionPass)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The same moves, then every unordered pair of boxes; overlapping pairs take the candidate rule, the
// instance test and the events as the pass does.
void BM_PairwiseBaseline(benchmark::State& state)
{
    World& world = TheWorld(int32_t(state.range(0)));
    std::vector<InstanceBox> boxes(world.instances.size());
    int32_t colliding = 0;
    for (auto _ : state) {
        world.Move();
        // All boxes are refreshed and copied first, so the pair loop reads one compact array
        // instead of following instance pointers.
        for (size_t k = 0; k < boxes.size(); k++) {
            world.instances[k]->Compute_BoundingBox(false);
            boxes[k] = world.instances[k]->i_bbox;
        }
        colliding = 0;
        for (size_t i = 0; i < boxes.size(); i++) {
            const InstanceBox a = boxes[i];
            // Starting at i + 1 visits each pair once: 2500 boxes make 2500 * 2499 / 2 = 3,123,750
            // tests, and four times the boxes make about sixteen times the tests.
            for (size_t j = i + 1; j < boxes.size(); j++) {
                const InstanceBox& b = boxes[j];
                // The comparisons are strict, so boxes that share an edge coordinate still go on
                // to the instance test.
                if (a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top)
                    continue;
                CInstance* s = world.instances[i];
                CInstance* f = world.instances[j];
                if (!s->m_object->GetEvent(EVENT_COLLISION, f->i_objindex)
                    && !f->m_object->GetEvent(EVENT_COLLISION, s->i_objindex))
                    continue;
                if (!Collision_Instance(s, f, true, false))
                    continue;
                colliding++;
                PerformEvent_Instance(s, f, EVENT_COLLISION, f->i_objindex);
                PerformEvent_Instance(f, s, EVENT_COLLISION, s->i_objindex);
            }
        }
    }
    state.counters["pairs"] = colliding;
}
BENCHMARK(BM_PairwiseBaseline)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The names must match the registered ones, including the "/10000" that Arg appends.
    const RatioTarget targets[] = {
        {"BM_CollisionPass/10000", "BM_PairwiseBaseline/10000", 0.25},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
