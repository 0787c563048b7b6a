// Walking 10,000 instances: a Step cell with each object's instance list, and the instance iterator
// over a parent of ten children, each against a vector of the same instances in the same order.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <string>
#include <vector>

#include "instance/event_lists.h"
#include "instance/instance.h"
#include "instance/instance_iterator.h"
#include "instance/object_table.h"
#include "room_record/room.h"
#include "script/event.h"

namespace {

constexpr int32_t INSTANCES = 10000;

struct World {
    std::vector<CInstance*> stepOrder;       // cell order: object by object, each object's list
    std::vector<CInstance*> iteratorOrder;   // the parent's recursive list
    int32_t parent = -1;
    CEvent step{nullptr, 0};

    World()
    {
        // (a) 20 objects with Step, 500 instances each, created interleaved as rooms do.
        std::vector<int32_t> stepping;
        for (int32_t k = 0; k < 20; k++) {
            stepping.push_back(Object_Add(("step" + std::to_string(k)).c_str()));
            Object_Data(stepping.back())->SetEvent(EVENT_STEP, 0, &step);
        }
        for (int32_t n = 0; n < INSTANCES; n++)
            new CInstance(float(n), 0, 100001 + n, stepping[n % 20], true);
        // (b) a parent whose 10 children hold 10,000 instances.
        parent = Object_Add("parent");
        std::vector<int32_t> children;
        for (int32_t k = 0; k < 10; k++) {
            children.push_back(Object_Add(("child" + std::to_string(k)).c_str()));
            Object_Data(children.back())->m_parentIndex = parent;
        }
        Object_LinkAll();
        for (int32_t n = 0; n < INSTANCES; n++)
            new CInstance(float(n), 1, 200001 + n, children[n % 10], true);
        Object_BuildEventLists();

        const EventObjectCell& cell = Object_EventObjectList[EVENT_STEP][0];
        for (int32_t c = 0; c < cell.count; c++)
            for (CObjectInstanceNode* node = Object_Data(cell.objects[c])->m_instances.first; node; node = node->next)
                stepOrder.push_back(node->instance);
        for (CObjectInstanceNode* node = Object_Data(parent)->m_instancesRecursive.first; node; node = node->next)
            iteratorOrder.push_back(node->instance);
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

// The step's pass reads each object's dense `items`, which hold the list's instances in its order.
void BM_StepCell(benchmark::State& state)
{
    TheWorld();
    for (auto _ : state) {
        float sum = 0;
        const EventObjectCell& cell = Object_EventObjectList[EVENT_STEP][0];
        for (int32_t c = 0; c < cell.count; c++) {
            const CObjectInstanceList& list = Object_Data(cell.objects[c])->m_instances;
            for (int32_t i = 0; i < list.count; i++)
                sum += list.items[i]->i_x;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_StepCell);

void BM_StepVector(benchmark::State& state)
{
    const std::vector<CInstance*>& order = TheWorld().stepOrder;
    for (auto _ : state) {
        float sum = 0;
        for (CInstance* instance : order)
            sum += instance->i_x;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_StepVector);

void BM_IteratorParent(benchmark::State& state)
{
    int32_t parent = TheWorld().parent;
    for (auto _ : state) {
        float sum = 0;
        CInstanceIterator it;
        it.Init(parent, nullptr, nullptr, false);
        for (ZyObjectBase* o = it.Current(); o; it.Next(), o = it.Current())
            sum += static_cast<CInstance*>(o)->i_x;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_IteratorParent);

void BM_IteratorVector(benchmark::State& state)
{
    const std::vector<CInstance*>& order = TheWorld().iteratorOrder;
    for (auto _ : state) {
        float sum = 0;
        for (CInstance* instance : order)
            sum += instance->i_x;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_IteratorVector);

} // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_StepCell", "BM_StepVector", 2.0},
        {"BM_IteratorParent", "BM_IteratorVector", 3.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
