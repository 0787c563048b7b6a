// place_meeting of one caller against an object of 5,000 instances of 16 x 16 boxes spread over
// 4096 x 4096, at random probe points: the tree path against a scan of the object's instance list
// with the same instance test.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <random>
#include <vector>

#include "instance/collision_query.h"
#include "instance/collision_tree.h"
#include "instance/instance.h"
#include "instance/instance_collision.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "room_record/room.h"
#include "sprite/sprite_table.h"

namespace {

// Times the same placement query in two ways over one shared world. One benchmark hands each probe
// point to Collision_PlaceMeeting; the other moves the caller to the probe itself and walks the
// object's recursive instance list until a live instance hits. Both cycle through the same probe
// points in the same order, so the ratio set up in main compares like with like. The scan changes
// the shared caller, so it puts the position and box back after each probe.
constexpr int32_t INSTANCE_COUNT = 5000;
constexpr float ROOM_SIZE = 4096;
constexpr int32_t PROBE_COUNT = 1024;

struct World {
    CRoom room;
    int32_t walls = -1, mover = -1;
    CInstance* caller = nullptr;
    std::vector<CInstance*> instances;
    std::vector<float> probeX, probeY;

    World()
    {
        g_RunRoom = &room;
        walls = Object_Add("walls");
        mover = Object_Add("mover");
        int32_t sprite = Sprite_Create();
        CSprite* data = Sprite_Data(sprite);
        data->m_width = data->m_height = 16;
        data->m_frameCount = 1;
        data->m_bbox = SpriteBox{0, 0, 15, 15};
        // The fixed seed makes runs of one build repeat the same wall layout and probe points, so
        // timings can be compared between runs.
        std::mt19937 random(5000);
        std::uniform_real_distribution<float> place(0, ROOM_SIZE);
        for (int32_t i = 0; i < INSTANCE_COUNT; i++) {
            auto* instance = new CInstance(place(random), place(random), 100000 + i, walls, true);
            instance->SetSpriteIndex(sprite);
            instance->Compute_BoundingBox(false);
            instances.push_back(instance);
        }
        // The caller belongs to the other object, so the scan of the walls' list cannot meet the
        // caller itself. Its id follows the last wall's: 100000 + 5000 = 105000.
        caller = new CInstance(0, 0, 100000 + INSTANCE_COUNT, mover, true);
        caller->SetSpriteIndex(sprite);
        caller->Compute_BoundingBox(false);
        for (int32_t i = 0; i < PROBE_COUNT; i++) {
            probeX.push_back(place(random));
            probeY.push_back(place(random));
        }
        // Runs once every wall has its box, and outside both timed loops.
        Collision_PrepareTree(walls, nullptr);
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_PlaceMeetingTree(benchmark::State& state)
{
    World& world = TheWorld();
    int32_t i = 0, hits = 0;
    for (auto _ : state) {
        hits += Collision_PlaceMeeting(world.caller, world.walls, world.probeX[size_t(i)], world.probeY[size_t(i)]);
        i = (i + 1) % PROBE_COUNT;
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_PlaceMeetingTree);

// The scan path: the caller placed at the probe, then the object's instance list with the same test.
void BM_PlaceMeetingScan(benchmark::State& state)
{
    World& world = TheWorld();
    CObject* object = Object_Data(world.walls);
    CInstance* caller = world.caller;
    int32_t i = 0, hits = 0;
    for (auto _ : state) {
        float x = caller->i_x, y = caller->i_y;
        InstanceBox box = caller->i_bbox;
        caller->i_x = world.probeX[size_t(i)];
        caller->i_y = world.probeY[size_t(i)];
        // The pair test needs a box that matches the probe position, so this must follow the two
        // assignments above.
        caller->Compute_BoundingBox(false);
        // A hit ends the walk early, while a probe that touches nothing visits the whole list of
        // 5,000.
        for (CObjectInstanceNode* node = object->m_instancesRecursive.first; node; node = node->next)
            if (CInstance_IsLive(node->instance) && Collision_Instance(caller, node->instance, true, false)) {
                hits++;
                break;
            }
        caller->i_x = x;
        caller->i_y = y;
        caller->i_bbox = box;
        i = (i + 1) % PROBE_COUNT;
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_PlaceMeetingScan);

}  // namespace

int main(int argc, char** argv)
{
    // The tree path may take at most a tenth of the scan's time.
    const RatioTarget targets[] = {
        {"BM_PlaceMeetingTree", "BM_PlaceMeetingScan", 0.1},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
