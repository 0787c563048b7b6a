// The room's per-step layer update over 50 layers of 5,000 background, sprite and tilemap elements,
// against the same additions and wraps over a std::vector of plain records in the same run; and the
// whole step of a room of 1,000, 10,000 and 100,000 instances whose Step event moves each, to read how
// its cost grows with the instances.
#include <benchmark/benchmark.h>

#include "draw/draw_setup.h"
#include "handler_world.h"
#include "instance/room_entry.h"
#include "ratio_reporter.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/run_state.h"
#include "format/game_reader.h"
#include "gamedata/gamedata_rooms.h"
#include "gamedata/gamedata_writer.h"
#include "instance/event_lists.h"
#include "instance/instance.h"
#include "instance/object.h"
#include "instance/object_table.h"
#include "os/timing.h"
#include "room/layer_manager.h"
#include "room/room_operations.h"
#include "room/room_setup.h"
#include "room_record/room.h"
#include "runner/run_state.h"
#include "runner/step.h"
#include "script/code_unit.h"
#include "script/event.h"
#include "script/link_record.h"
#include "sprite/sprite_table.h"

namespace {

// Holds two separate experiments. The first builds engine layers and plain records side by side
// from the same loop, then lets Room_UpdateLayers and a hand-written loop advance each set. The
// second keeps one room of moving instances, resizes it to the benchmark's argument and times
// DoAStep, so the cost per instance can be compared across sizes. Both worlds are static locals
// whose state carries over between runs.
constexpr int LAYER_COUNT = 50;
constexpr int ELEMENT_COUNT = 5000;
constexpr int FRAMES = 8;

// first and count mark the layer's slice of plainElements: layer 49 covers 4900 to 4999.
struct PlainLayer {
    float x, y, hspeed, vspeed;
    int first, count;
};

// value is the current frame position and stays in 0..frames. speed is in frames per step when
// speedType is 1 and in frames per second when it is 0; tilemaps use frameTime, in microseconds,
// instead.
struct PlainElement {
    int kind; // 0 background or sprite index, 1 tilemap frame
    float value;
    float speed;
    int speedType;
    int frames;
    int64_t frameTime;
};

// One tileset with 4 frames of 250000 µs, read from a "BGND" chunk as the game data gives it.
void LoadTileset(std::vector<uint8_t>* image)
{
    GDWriter w;
    GD_Begin(w);
    GDBackground tileset;
    tileset.hasItem = false;
    tileset.framesPerTile = 4;
    tileset.tileCount = 1;
    tileset.frameTime = 250000;
    tileset.tileTable = {0, 0, 0, 0};
    GD_WriteBackgrounds(w, {tileset});
    GD_WriteStrings(w);
    *image = GD_Finish(w);
    GameReader reader;
    GameReader_Init(&reader, image->data(), int64_t(image->size()));
    uint32_t length = 0;
    // The chunk's length is read from byte 12 and its data starts at 16, so the backgrounds must
    // be the first chunk written. memcpy avoids reading an integer through a byte pointer.
    std::memcpy(&length, image->data() + 12, 4);
    GameReader_SetChunk(&reader, ChunkId("BGND"), 16, length);
    Background_Load(&reader);
}

struct World {
    CRoom room;
    std::vector<uint8_t> image;
    std::vector<PlainLayer> plainLayers;
    std::vector<PlainElement> plainElements;
    World()
    {
        GameData_NewFormat = true;
        // The plain loop and the engine's layer update share this timer, so 60 is the rate behind
        // the per-second speeds.
        FrameTimer_SetFPS(&g_GameTimer, 60);
        Sprite_Init();
        int32_t sprite = Sprite_Create();
        Sprite_Data(sprite)->m_frameCount = FRAMES;
        LoadTileset(&image);
        CLayer* layers[LAYER_COUNT];
        for (int i = 0; i < LAYER_COUNT; i++) {
            layers[i] = CLayerManager::AddLayer(&room, i * 10, nullptr);
            layers[i]->hspeed = 0.5f;
            plainLayers.push_back({0, 0, 0.5f, 0, i * ELEMENT_COUNT / LAYER_COUNT, ELEMENT_COUNT / LAYER_COUNT});
        }
        for (int i = 0; i < ELEMENT_COUNT; i++) {
            CLayer* layer = layers[i / (ELEMENT_COUNT / LAYER_COUNT)];
            // Speeds run from 0.25 to 6.25, all below the 8 frames of the sprite, so one step
            // can't pass the end twice.
            float speed = 0.25f + float(i % 7);
            // Kinds alternate within a layer, giving 1,667 backgrounds, 1,667 sprites and 1,666
            // tilemaps. Each case adds the matching plain record, so both sets keep the same order
            // and mix.
            switch (i % 3) {
            case 0: {
                auto* e = CLayerManager::NewBackgroundElement();
                e->background = static_cast<CLayerBackground*>(
                    MemoryManager::Alloc(sizeof(CLayerBackground), __FILE__, __LINE__, true));
                e->background->spriteIndex = sprite;
                e->background->imageSpeed = speed;
                e->background->speedType = 1;
                CLayerManager::AddElement(&room, layer, e, false);
                plainElements.push_back({0, 0, speed, 1, FRAMES, 0});
                break;
            }
            case 1: {
                auto* e = CLayerManager::NewSpriteElement();
                e->spriteIndex = sprite;
                e->imageSpeed = speed;
                e->speedType = 0;
                CLayerManager::AddElement(&room, layer, e, false);
                plainElements.push_back({0, 0, speed, 0, FRAMES, 0});
                break;
            }
            default: {
                auto* e = CLayerManager::NewTilemapElement();
                // The index of the one tileset that LoadTileset read.
                e->tileset = 0;
                CLayerManager::AddElement(&room, layer, e, false);
                plainElements.push_back({1, 0, 0, 0, 4, 250000});
                break;
            }
            }
        }
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_UpdateLayers(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state) {
        Room_UpdateLayers(&w.room);
        // Forces the writes to memory to count as used, so they can't be optimised away.
        benchmark::ClobberMemory();
    }
}

void BM_PlainRecordStep(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state) {
        for (PlainLayer& layer : w.plainLayers) {
            // Read once per layer, not once per element.
            double fps = FrameTimer_GetFPS(&g_GameTimer);
            layer.x += layer.hspeed;
            layer.y += layer.vspeed;
            for (int i = layer.first; i < layer.first + layer.count; i++) {
                PlainElement& e = w.plainElements[size_t(i)];
                if (e.kind == 1) {
                    // With 250,000 µs a frame at 60 steps a second this is 4 / 60, about 0.067
                    // frames a step, so the four frames repeat once a second.
                    float step = 1000000.0f / float(e.frameTime) / float(fps);
                    e.value = std::fmod(e.value + step, float(e.frames));
                    continue;
                }
                e.value += e.speedType == 1 ? e.speed : float(e.speed / fps);
                // One addition or subtraction is enough because a speed is smaller than the frame
                // count: 7.5 + 6.25 = 13.75 wraps to 5.75.
                if (e.value >= float(e.frames))
                    e.value -= float(e.frames);
                else if (e.value < 0)
                    e.value += float(e.frames);
            }
        }
        benchmark::ClobberMemory();
    }
}

// A Step event that moves its instance one pixel along, wrapping at 1,000.
void MoveAlong(CInstance* self, CInstance*, RValue&, int, RValue**)
{
    auto* instance = reinterpret_cast<CInstance*>(self);
    float x = instance->i_x + 1;
    // At x = 999 the next position is 1000, which wraps to 0, so instances stay in the same strip
    // however long the run lasts.
    instance->SetPosition(x >= 1000 ? 0 : x, instance->i_y);
}

// The running room with n instances of an object whose only event is that Step; drawing off.
struct MovingWorld {
    GameFunctionEntry functions[1] = {{"qsl_mover_step", MoveAlong, nullptr}};
    CompiledCodeLinkRecord record{};
    CRoom room;
    CEvent event{nullptr, 0};
    int32_t object = -1;
    std::vector<CInstance*> instances;

    MovingWorld()
    {
        // Receives pointers to this struct's members, so the world must stay where it is;
        // BM_RoomStepMoving keeps it static.
        object = HandlerWorld_AddObject(&record, functions, &room, &event, "mover", EVENT_STEP, 0);
        g_PendingRoomChange = ROOM_CHANGE_NONE;
        g_RunCommand.drawEventsEnabled = false;
    }

    // Grows or shrinks the room to exactly n, and does nothing when it already has that many, as
    // on repeated calls with one argument.
    void Populate(size_t n)
    {
        while (instances.size() > n) {
            // Taken out of the room before being deleted, so the room isn't left with a dangling
            // pointer; the vector entry goes last because both calls read it.
            Room_DeleteInstance(&room, instances.back());
            delete instances.back();
            instances.pop_back();
        }
        while (instances.size() < n) {
            size_t k = instances.size();
            // Lays instances out in rows of 1,000: number 2,500 starts at (500, 2).
            instances.push_back(RoomEntry_AddInstance(&room, object, float(k % 1000), float(k / 1000)));
        }
    }
};

void BM_RoomStepMoving(benchmark::State& state)
{
    static MovingWorld world;
    world.Populate(size_t(state.range(0)));
    for (auto _ : state)
        DoAStep();
    // Scaled by the iterations, divided by the time and then inverted, this gives seconds per
    // instance per step: a 50 µs step over 1,000 instances shows as 50 ns. Linear growth keeps it
    // level across the three sizes.
    state.counters["per_instance"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_UpdateLayers);
BENCHMARK(BM_PlainRecordStep);
BENCHMARK(BM_RoomStepMoving)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Names must match the registered ones, including the argument after the slash;
    // RatioReporter_Print skips a pair when either has no time recorded.
    const RatioTarget targets[] = {
        {"BM_UpdateLayers", "BM_PlainRecordStep", 2.0},
        // A hundred times the instances at most 1.5 times the cost of each: linear growth.
        {"BM_RoomStepMoving/100000", "BM_RoomStepMoving/1000", 100 * 1.5},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}
