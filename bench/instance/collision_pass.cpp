// The collision event pass over moving instances, half of A and half of B, A having a collision event
// with B that does nothing unless a check asks who met whom, against a pairwise loop over every unordered
// pair of the same boxes and against a uniform grid of the same boxes filled again each step. The room grows with the count so that every
// size has the density of 10,000 boxes in 4096 x 4096: the pairs then grow with the count, and the
// per-instance cost of the largest size is compared with the smallest.
#include <benchmark/benchmark.h>

#include "instance/room_entry.h"
#include "instance/instance_setup.h"
#include "ratio_reporter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "instance/collision_pass.h"
#include "instance/collision_tree.h"
#include "instance/event_lists.h"
#include "instance/instance.h"
#include "instance/instance_collision.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "room/room_operations.h"
#include "room_record/room.h"
#include "runner/run_state.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "instance/perform_event.h"
#include "script/link_record.h"
#include "sprite/sprite_table.h"

namespace {

constexpr float STEP_LENGTH = 2;
constexpr int32_t GRID_CELL = 32;

// Where the collision event writes who met whom, while a check asks for it.
std::vector<std::pair<int32_t, int32_t>>* s_met;

void RecordCollision(CInstance* self, CInstance* other, RValue&, int, RValue**)
{
    if (s_met)
        s_met->push_back({self->i_id, other->i_id});
}

struct World {
    GameFunctionEntry functions[1] = {{"qsl_a_collision_b", RecordCollision, nullptr}};
    CompiledCodeLinkRecord record{};
    CRoom room;
    CEvent event{nullptr, 0};
    int32_t objectA = -1, objectB = -1, sprite = -1;
    int32_t count = 0;
    float roomSize = 0;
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
        event = CEvent{new CCode(0, 0), objectA};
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

    void Populate(int32_t n)
    {
        if (n == count)
            return;
        for (CInstance* instance : instances) {
            Room_DeleteInstance(&room, instance);
            delete instance;
        }
        instances.clear();
        startX.clear();
        startY.clear();
        stepX.clear();
        stepY.clear();
        roomSize = std::floor(4096 * std::sqrt(float(n) / 10000));
        std::mt19937 random(2026);
        std::uniform_real_distribution<float> place(0, roomSize), turn(0, 360);
        for (int32_t k = 0; k < n; k++) {
            float x = place(random), y = place(random), direction = turn(random) * 3.1415927f / 180;
            CInstance* instance = RoomEntry_AddInstance(&room, k % 2 ? objectB : objectA, x, y);
            instance->SetSpriteIndex(sprite);
            instances.push_back(instance);
            startX.push_back(x);
            startY.push_back(y);
            stepX.push_back(std::cos(direction) * STEP_LENGTH);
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
            instance->i_xprevious = instance->i_x;
            instance->i_yprevious = instance->i_y;
            float x = instance->i_x + stepX[k], y = instance->i_y + stepY[k];
            x = x < 0 ? x + roomSize : x >= roomSize ? x - roomSize : x;
            y = y < 0 ? y + roomSize : y >= roomSize ? y - roomSize : y;
            instance->SetPosition(x, y);
        }
    }
};

// Seconds per instance and step, for reading the scaling off the table.
benchmark::Counter PerInstance(const benchmark::State& state)
{
    return benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// An overlapping pair takes the candidate rule, the instance test and the events as the pass does.
int32_t Pair_Collide(CInstance* s, CInstance* f)
{
    if (!s->m_object->GetEvent(EVENT_COLLISION, f->i_objindex) && !f->m_object->GetEvent(EVENT_COLLISION, s->i_objindex))
        return 0;
    if (!Collision_Instance(s, f, true, false))
        return 0;
    PerformEvent_Instance(s, f, EVENT_COLLISION, f->i_objindex);
    PerformEvent_Instance(f, s, EVENT_COLLISION, s->i_objindex);
    return 1;
}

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
    state.counters["pairs"] = Collision_PairList.count;
    state.counters["per_instance"] = PerInstance(state);
}
BENCHMARK(BM_CollisionPass)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The same moves, then every unordered pair of boxes.
void BM_PairwiseBaseline(benchmark::State& state)
{
    World& world = TheWorld(int32_t(state.range(0)));
    std::vector<InstanceBox> boxes(world.instances.size());
    int32_t colliding = 0;
    for (auto _ : state) {
        world.Move();
        for (size_t k = 0; k < boxes.size(); k++) {
            world.instances[k]->Compute_BoundingBox(false);
            boxes[k] = world.instances[k]->i_bbox;
        }
        colliding = 0;
        for (size_t i = 0; i < boxes.size(); i++) {
            const InstanceBox a = boxes[i];
            for (size_t j = i + 1; j < boxes.size(); j++) {
                const InstanceBox& b = boxes[j];
                if (a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top)
                    continue;
                colliding += Pair_Collide(world.instances[i], world.instances[j]);
            }
        }
    }
    state.counters["pairs"] = colliding;
}
BENCHMARK(BM_PairwiseBaseline)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// A uniform grid of 32-pixel cells filled by counting sort; each box meets the later boxes of the cells
// it covers, a pair counted only in the cell of its overlap's top-left corner.
struct Grid {
    int32_t side = 0;
    std::vector<InstanceBox> boxes;
    std::vector<int32_t> cellStart, cellFill, members;

    explicit Grid(const World& world)
        : side(int32_t(world.roomSize) / GRID_CELL + 1), boxes(world.instances.size()),
          cellStart(size_t(side) * size_t(side) + 1)
    {
    }

    int32_t CellOf(int32_t v) const { return v < 0 ? 0 : v / GRID_CELL >= side ? side - 1 : v / GRID_CELL; }

    // The boxes brought up to date and sorted into cells; the pairs that collide take their events.
    int32_t Step(World& world)
    {
        size_t n = world.instances.size();
        std::fill(cellStart.begin(), cellStart.end(), 0);
        for (size_t k = 0; k < n; k++) {
            world.instances[k]->Compute_BoundingBox(false);
            const InstanceBox& b = boxes[k] = world.instances[k]->i_bbox;
            for (int32_t cy = CellOf(b.top); cy <= CellOf(b.bottom); cy++)
                for (int32_t cx = CellOf(b.left); cx <= CellOf(b.right); cx++)
                    cellStart[size_t(cy * side + cx) + 1]++;
        }
        for (size_t c = 1; c < cellStart.size(); c++)
            cellStart[c] += cellStart[c - 1];
        cellFill.assign(cellStart.begin(), cellStart.end() - 1);
        members.resize(size_t(cellStart.back()));
        for (size_t k = 0; k < n; k++) {
            const InstanceBox& b = boxes[k];
            for (int32_t cy = CellOf(b.top); cy <= CellOf(b.bottom); cy++)
                for (int32_t cx = CellOf(b.left); cx <= CellOf(b.right); cx++)
                    members[size_t(cellFill[size_t(cy * side + cx)]++)] = int32_t(k);
        }
        int32_t colliding = 0;
        for (int32_t cell = 0; cell < side * side; cell++) {
            for (int32_t i = cellStart[size_t(cell)]; i < cellStart[size_t(cell) + 1]; i++) {
                const InstanceBox a = boxes[size_t(members[size_t(i)])];
                for (int32_t j = i + 1; j < cellStart[size_t(cell) + 1]; j++) {
                    const InstanceBox& b = boxes[size_t(members[size_t(j)])];
                    if (a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top)
                        continue;
                    if (CellOf(std::max(a.top, b.top)) * side + CellOf(std::max(a.left, b.left)) != cell)
                        continue;
                    colliding += Pair_Collide(world.instances[size_t(members[size_t(i)])],
                                              world.instances[size_t(members[size_t(j)])]);
                }
            }
        }
        return colliding;
    }
};

// Who met whom in one step from the first placement, sorted.
template <typename StepFunction>
std::vector<std::pair<int32_t, int32_t>> MetInOneStep(World& world, StepFunction step)
{
    std::vector<std::pair<int32_t, int32_t>> met;
    world.Restore();
    world.Move();
    s_met = &met;
    step();
    s_met = nullptr;
    std::sort(met.begin(), met.end());
    return met;
}

// The same moves, then the grid. The grid must find the pass's pairs, or the ratio compares unlike work.
void BM_GridBaseline(benchmark::State& state)
{
    World& world = TheWorld(int32_t(state.range(0)));
    Grid grid(world);
    auto viaPass = MetInOneStep(world, [] { HandleCollision(); });
    auto viaGrid = MetInOneStep(world, [&] { grid.Step(world); });
    if (viaPass != viaGrid || viaPass.empty()) {
        state.SkipWithError("the grid and the collision pass met different pairs");
        return;
    }
    world.Restore();
    int32_t colliding = 0;
    for (auto _ : state) {
        world.Move();
        colliding = grid.Step(world);
    }
    state.counters["pairs"] = colliding;
    state.counters["per_instance"] = PerInstance(state);
}
BENCHMARK(BM_GridBaseline)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_CollisionPass/10000", "BM_PairwiseBaseline/10000", 0.25},
        {"BM_CollisionPass/2500", "BM_GridBaseline/2500", 1.5},
        {"BM_CollisionPass/10000", "BM_GridBaseline/10000", 1.5},
        // How the pass grows with the instances is read against the plain grid at each size: the grid
        // itself grows faster than linearly here, as the instances outgrow the caches.
        {"BM_CollisionPass/40000", "BM_GridBaseline/40000", 1.5},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
