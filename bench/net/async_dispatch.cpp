// The asynchronous request pass performing 10,000 posted maps of two entries on one instance with an
// empty native handler, against a plain loop performing and destroying the same maps; again with a
// running HTTP request and a waiting one ahead of the posts.
#include <benchmark/benchmark.h>

#include "handler_world.h"
#include "ratio_reporter.h"

#include <vector>

#include "data/ds_native.h"
#include "runner/async_pass.h"
#include "data/async_post.h"
#include "net/net_setup.h"

namespace {

constexpr int32_t kMaps = 10000;

// One instance handling event 62 through an empty compiled function.
void TheWorld()
{
    static HandlerWorld world("async_handler", "obj_async", ASYNC_EVENT_HTTP);
}

int32_t MakeMap(int32_t i)
{
    return CreateDsMap(2, "id", static_cast<double>(i), nullptr, "status", 0.0, "done");
}

void BM_PostAndPass(benchmark::State& state)
{
    TheWorld();
    bool withHttp = state.range(0) != 0;
    for (auto _ : state) {
        if (withHttp) {
            // Linked at the head, so every walk passes them: one running, one waiting its turn.
            auto* waiting = new HTTP_REQ_CONTEXT("http://127.0.0.1/w", 64, nullptr, nullptr, nullptr, false);
            waiting->status = HTTP_REQ_QUEUED;
            new HTTP_REQ_CONTEXT("http://127.0.0.1/r", 64, nullptr, nullptr, nullptr, false);
        }
        for (int32_t i = 0; i < kMaps; i++)
            Async_PostEventWithMap(MakeMap(i), ASYNC_EVENT_HTTP);
        Async_ProcessRequests();
        state.PauseTiming();
        AsyncQueue_FreeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMaps);
}
BENCHMARK(BM_PostAndPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PlainLoop(benchmark::State& state)
{
    TheWorld();
    std::vector<int32_t> maps(kMaps);
    for (auto _ : state) {
        for (int32_t i = 0; i < kMaps; i++)
            maps[static_cast<size_t>(i)] = MakeMap(i);
        for (int32_t map : maps) {
            g_AsyncLoadMap = map;
            Async_PerformOther(ASYNC_EVENT_HTTP);
            DsMap_Destroy(map);
            g_AsyncLoadMap = -1;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMaps);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_PostAndPass/0", "BM_PlainLoop", 3.0},
        {"BM_PostAndPass/1", "BM_PlainLoop", 3.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
