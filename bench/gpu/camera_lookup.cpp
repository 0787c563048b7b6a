// Camera lookup by id for the room's view cameras and the active camera, against a linear search by id
// over a 9-entry pointer array (what the fixed slots hold).
#include <benchmark/benchmark.h>

#include "gpu/camera.h"
#include "ratio_reporter.h"
#include "room_record/room.h"

namespace {

CRoom g_room;
int32_t g_viewIds[ROOM_VIEW_COUNT];
CCamera* g_slots[CAMERA_FIXED_SLOTS];

// Three loaded rooms of 8 view cameras, the first one entered with its copies, as a game runs.
void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CameraManager_Clear();
    g_DefaultCameraId = CameraManager_CreateCamera()->id;
    for (int32_t i = 0; i < 3 * ROOM_VIEW_COUNT; i++)
        CameraManager_CreateCamera();
    CameraManager_SetFirstSearch(CameraManager_GetCacheIndex());
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; v++)
        g_room.m_views[v].cameraId = g_viewIds[v] = CameraManager_DuplicateCamera(v + 1)->id;
    g_RunRoom = &g_room;
    CameraManager_RoomStart();
    CameraManager_SetActiveCamera(g_viewIds[3]);
    g_slots[0] = CameraManager_GetCamera(g_DefaultCameraId);
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; v++)
        g_slots[v + 1] = CameraManager_GetCamera(g_viewIds[v]);
}

CCamera* LinearSearch(int32_t id)
{
    for (CCamera* camera : g_slots)
        if (camera && camera->id == id)
            return camera;
    return nullptr;
}

void BM_LinearSearch(benchmark::State& state)
{
    Setup();
    int32_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LinearSearch(g_viewIds[n]));
        n = (n + 1) & (ROOM_VIEW_COUNT - 1);
    }
}
BENCHMARK(BM_LinearSearch);

// Drawing asks for each view's camera in turn, so the cache mostly misses and the fixed slots answer.
void BM_ViewCamera(benchmark::State& state)
{
    Setup();
    int32_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CameraManager_GetCamera(g_viewIds[n]));
        n = (n + 1) & (ROOM_VIEW_COUNT - 1);
    }
}
BENCHMARK(BM_ViewCamera);

void BM_ActiveCamera(benchmark::State& state)
{
    Setup();
    for (auto _ : state) {
        CCamera* active = CameraManager_GetActiveCamera();
        benchmark::DoNotOptimize(CameraManager_GetCamera(active->id));
    }
}
BENCHMARK(BM_ActiveCamera);

} // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_ViewCamera", "BM_LinearSearch", 1.5},
        {"BM_ActiveCamera", "BM_LinearSearch", 1.5},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
