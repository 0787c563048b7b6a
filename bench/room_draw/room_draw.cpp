// One frame of room drawing in a 64 × 64 window, views off and the whole 1024 × 1024 room in view (little
// rasterising): 5,000 instances without Draw events showing a 16 × 16 sprite, and a 64 × 64 tilemap of
// 16-pixel tiles covering the room, all from one texture page. Baselines in the same run: the same quads (instances and tiles, then the tiles alone)
// written straight through Graphics_AllocVerts and flushed. CPU submission only: the glFinish after each
// frame is outside the timing. GL draw calls per frame are given as counters.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "draw/draw_setup.h"
#include "gpu/batch.h"
#include "instance/room_entry.h"
#include "room/room_setup.h"
#include "sprite/sprite_table.h"
#include "format/game_reader.h"
#include "gamedata/gamedata_rooms.h"
#include "gamedata/gamedata_writer.h"
#include "gpu/gl_api.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "instance/event_lists.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "platform/window.h"
#include "platform/platform_setup.h"
#include "ratio_reporter.h"
#include "room/background.h"
#include "room/layer_manager.h"
#include "room_record/room.h"
#include "room_draw/room_draw.h"
#include "gpu/camera.h"
#include "room/tilemap.h"
#include "runner/run_state.h"

namespace {

constexpr int32_t SIDE = 64;          // window and page
constexpr int32_t ROOM = 1024;
constexpr int32_t INSTANCES = 5000;
constexpr int32_t MAP_CELLS = 64;     // the tilemap is 64 × 64 cells
constexpr int32_t TILE = 16;

struct World {
    std::vector<uint8_t> image;
    TexturePageEntry spriteEntry{};
    int32_t page = -1;
    CRoom room;
    CLayer* tileLayer = nullptr;
    CLayerTilemapElement* map = nullptr;
    std::vector<BatchVertex> allQuads, tileQuads;
};

World* s_World;

// A tileset of 16-pixel tiles in 4 columns, tiles 1..3 (0 is empty), read from a "BGND" chunk.
void LoadTileset(World* w)
{
    GDWriter writer;
    GD_Begin(writer);
    GDBackground tileset;
    tileset.hasItem = false;
    tileset.format = 2; // the form that carries the tile fields
    tileset.tileWidth = tileset.tileHeight = TILE;
    tileset.columns = 4;
    tileset.framesPerTile = 1;
    tileset.tileCount = 4;
    tileset.tileTable = {0, 1, 2, 3};
    GD_WriteBackgrounds(writer, {tileset});
    GD_WriteStrings(writer);
    w->image = GD_Finish(writer);
    GameReader reader;
    GameReader_Init(&reader, w->image.data(), int64_t(w->image.size()));
    uint32_t length = 0;
    std::memcpy(&length, w->image.data() + 12, 4);
    GameReader_SetChunk(&reader, ChunkId("BGND"), 16, length);
    Background_Load(&reader);
    CBackground* loaded = Background_Data(0);
    loaded->textureId = w->page;
    loaded->width = loaded->height = SIDE;
}

void AppendQuad(std::vector<BatchVertex>* out, float x, float y, float size, float u0, float v0, float uvSize)
{
    const float u1 = u0 + uvSize, v1 = v0 + uvSize, x1 = x + size, y1 = y + size;
    const BatchVertex quad[6] = {{u0, v0, 0xFFFFFFFFu, x, y, 0}, {u1, v0, 0xFFFFFFFFu, x1, y, 0},
        {u1, v1, 0xFFFFFFFFu, x1, y1, 0}, {u1, v1, 0xFFFFFFFFu, x1, y1, 0}, {u0, v1, 0xFFFFFFFFu, x, y1, 0},
        {u0, v0, 0xFFFFFFFFu, x, y, 0}};
    out->insert(out->end(), quad, quad + 6);
}

float InstanceX(int32_t i)
{
    return float((i * 7) % (ROOM - TILE));
}

float InstanceY(int32_t i)
{
    return float((i * 13) % (ROOM - TILE));
}

void BuildWorld(World* w)
{
    std::vector<uint32_t> texels(size_t(SIDE) * SIDE, 0xFFFFFFFFu);
    w->page = Texture_CreateFromData(SIDE, SIDE, reinterpret_cast<const uint8_t*>(texels.data()), SIDE * SIDE * 4);
    LoadTileset(w);

    Sprite_Init();
    int32_t spriteIndex = Sprite_Create();
    CSprite* sprite = Sprite_Data(spriteIndex);
    w->spriteEntry = TexturePageEntry{48, 48, TILE, TILE, 0, 0, TILE, TILE, TILE, TILE, int16_t(w->page)};
    sprite->m_width = sprite->m_height = TILE;
    sprite->m_frameCount = 1;
    sprite->m_entries = static_cast<TexturePageEntry**>(
        MemoryManager::Alloc(sizeof(TexturePageEntry*), __FILE__, __LINE__, true));
    sprite->m_entries[0] = &w->spriteEntry;
    sprite->ComputeCullRadius();

    CLayerManager::InitPools();
    g_RunRoom = &w->room;
    w->room.m_width = w->room.m_height = ROOM;
    w->room.m_viewsEnabled = false;
    w->room.m_showBackgroundColour = false;
    g_RunCommand.drawEventsEnabled = true;
    CLayer* instanceLayer = CLayerManager::AddLayer(&w->room, 0, "instances");
    w->tileLayer = CLayerManager::AddLayer(&w->room, 100, "tiles");
    int32_t object = Object_Add("plain");
    Object_BuildEventLists();
    for (int32_t i = 0; i < INSTANCES; i++) {
        CInstance* instance = RoomEntry_AddInstance(&w->room, object, InstanceX(i), InstanceY(i));
        instance->i_spriteindex = spriteIndex;
        instance->m_instanceFlags |= INSTANCE_FLAG_VISIBLE;
        CLayerManager::AddInstanceToLayer(&w->room, instanceLayer, instance);
    }
    w->map = CLayerManager::NewTilemapElement();
    w->map->tileset = 0;
    w->map->width = w->map->height = MAP_CELLS;
    w->map->tiles = static_cast<uint32_t*>(MemoryManager::Alloc(
        sizeof(uint32_t) * MAP_CELLS * MAP_CELLS, __FILE__, __LINE__, true));
    for (int32_t i = 0; i < MAP_CELLS * MAP_CELLS; i++)
        w->map->tiles[i] = uint32_t(1 + i % 3);
    w->map->mask = TILE_DEFAULT_MASK;
    CLayerManager::AddElement(&w->room, w->tileLayer, w->map, false);

    // The baseline's quads: the tiles first (the deeper layer), then the instances in their order.
    const float texel = 1.0f / float(SIDE), uvTile = float(TILE) * texel;
    for (int32_t i = 0; i < MAP_CELLS * MAP_CELLS; i++) {
        int32_t tile = 1 + i % 3;
        AppendQuad(&w->tileQuads, float(TILE * (i % MAP_CELLS)), float(TILE * (i / MAP_CELLS)), float(TILE),
            float(tile % 4) * uvTile, float(tile / 4) * uvTile, uvTile);
    }
    w->allQuads = w->tileQuads;
    for (int32_t i = 0; i < INSTANCES; i++)
        AppendQuad(&w->allQuads, InstanceX(i), InstanceY(i), float(TILE), 48.0f * texel, 48.0f * texel, uvTile);
}

struct CallCount {
    int64_t drawCalls = g_BatchCalls.drawCalls, vertices = g_BatchCalls.vertices;
};

// Draw calls and vertices per frame, so both sides are seen to draw the same.
void CountDrawCalls(benchmark::State& state, const CallCount& before)
{
    double frames = double(state.iterations());
    state.counters["draw_calls_per_frame"] = benchmark::Counter(double(g_BatchCalls.drawCalls - before.drawCalls) / frames);
    state.counters["vertices_per_frame"] = benchmark::Counter(double(g_BatchCalls.vertices - before.vertices) / frames);
}

void BM_DrawRoom(benchmark::State& state)
{
    CallCount before;
    for (auto _ : state) {
        DrawRoom();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    CountDrawCalls(state, before);
}
BENCHMARK(BM_DrawRoom)->Unit(benchmark::kMicrosecond);

// The target the frame draws the room into: the application surface, its whole area showing the room.
// The rasteriser's cost per visible triangle is part of every side, so every side draws there.
void BeginRoomTarget()
{
    Surface_SetTarget(0, g_ApplicationSurface);
    Graphics_SetViewport(0, 0, SIDE, SIDE);
    Graphics_SetViewArea(0.0f, 0.0f, float(ROOM), float(ROOM), 0.0f);
}

void EndRoomTarget()
{
    Graphics_Flush();
    Surface_ResetTarget();
}

void SubmitQuads(benchmark::State& state, const std::vector<BatchVertex>& quads)
{
    GLTexture* texture = Texture_GetGLTexture(s_World->page);
    CallCount before;
    const int32_t count = int32_t(quads.size() / 6);
    for (auto _ : state) {
        BeginRoomTarget();
        for (int32_t i = 0; i < count; i++)
            std::memcpy(Graphics_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_LAYOUT_TEXTURED, 6), &quads[size_t(i) * 6],
                6 * sizeof(BatchVertex));
        EndRoomTarget();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    CountDrawCalls(state, before);
}

void BM_PlainQuads(benchmark::State& state)
{
    SubmitQuads(state, s_World->allQuads);
}
BENCHMARK(BM_PlainQuads)->Unit(benchmark::kMicrosecond);

void BM_DrawTilemap(benchmark::State& state)
{
    const VisibleRect rect{0, 0, ROOM, ROOM};
    CallCount before;
    for (auto _ : state) {
        BeginRoomTarget();
        Tilemap_Draw(rect, s_World->tileLayer, s_World->map, 0.0f, 0.0f, 0.0f);
        EndRoomTarget();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    CountDrawCalls(state, before);
}
BENCHMARK(BM_DrawTilemap)->Unit(benchmark::kMicrosecond);

void BM_PlainTileQuads(benchmark::State& state)
{
    SubmitQuads(state, s_World->tileQuads);
}
BENCHMARK(BM_PlainTileQuads)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    CreateDesktopWindow(SIDE, SIDE);
    if (g_Window.display == nullptr || !GR_D3D_Init(g_Window.window, SIDE, SIDE, 0)) {
        std::fprintf(stderr, "room_draw bench: needs an X server with GLX\n");
        return 1;
    }
    // A game of the newer format draws through cameras: the load makes the default camera first.
    GameData_NewFormat = true;
    CameraManager_Clear();
    Room_InitDefaultCamera();
    g_ApplicationSurface = APP_SURFACE_NONE;
    AppSurface_Init(SIDE, SIDE);
    Draw_SetAlpha(1.0f);
    s_World = new World();
    BuildWorld(s_World);

    const RatioTarget targets[] = {
        {"BM_DrawRoom", "BM_PlainQuads", 2.5},
        {"BM_DrawTilemap", "BM_PlainTileQuads", 1.5},
    };
    int status = Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
    std::_Exit(status); // the window and GL context end with the process
}
