// Tilemaps: cell ranges, tile words drawn under every mirror/flip/rotate combination (pixels read back),
// masks and empty tiles, long maps, resizing, and the tilemap and tile-word builtins.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/scoped_room.h"
#include "support/builtin_calls.h"
#include "support/texel_colours.h"
#include "core/memory_manager.h"
#include "gamedata/gamedata_rooms.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "room/background.h"
#include "room/layer_builtins.h"
#include "room/layer_manager.h"
#include "room/room_table.h"
#include "room/room_setup.h"
#include "room_record/room.h"
#include "room/tilemap.h"
#include "support/game_load_fixture.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"

namespace {

// Loads a game file with one tileset for each fixture case, puts tilemaps in a room and checks
// them by pixels read back from a real window, by the number of vertices batched, and by the
// results, raised errors and console lines of the builtins. The drawing cases open the window
// first and give the tileset a texture of their own, as the loaded one comes without an item. The
// pixel positions rest on this size: the image is two tiles wide, a tile has four quadrants of 8
// pixels, and the probes fall 4 pixels inside a quadrant.
constexpr int32_t TILE = 16;

// A 32 × 16 image: column 0 black, column 1 the quadrant tile (red, green / blue, white).
std::vector<uint8_t> TilesetTexels()
{
    std::vector<uint8_t> bytes(size_t(32 * 16 * 4));
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 32; x++) {
            // Column 0 is as black as the cleared window, so drawing it by mistake cannot be seen
            // in the pixels, only in the vertex count.
            uint32_t c = BLACK;
            // The second tile starts at x 16 and changes colour at x 24 and y 8: pixel (20, 3) is
            // red, (24, 8) is white.
            if (x >= 16)
                c = y < 8 ? (x < 24 ? RED : GREEN) : (x < 24 ? BLUE : WHITE);
            std::memcpy(&bytes[size_t((y * 32 + x) * 4)], &c, 4);
        }
    return bytes;
}

class Tilemaps : public GameLoadTest {
protected:
    void SetUp() override
    {
        GameLoadTest::SetUp();
        GDWriter w = Begin();
        GDBackground tileset;
        tileset.name = "tiles";
        tileset.hasItem = false;
        tileset.format = 2;
        tileset.tileWidth = tileset.tileHeight = TILE;
        tileset.columns = 2;
        // The table holds this many entries for each tile, so tile t in frame f is entry t * 2 +
        // f, and 3 tiles need 6 entries. Tile 2 in frame 1 is entry 5.
        tileset.framesPerTile = 2;
        tileset.tileCount = 3;
        // Tile 1 shows image 1 in frame 0 and nothing in frame 1; tile 2 shows image 1 in both.
        tileset.tileTable = {0, 0, 1, 0, 1, 1};
        GD_WriteBackgrounds(w, {tileset});
        Finish(w);
        ASSERT_TRUE(Load()) << m_output;
        ASSERT_NE(Background_Data(0), nullptr);
        // The pools must be set up before AddLayer takes a layer record.
        CLayerManager::InitPools();
        g_RunRoom = &m_room;
        m_layer = CLayerManager::AddLayer(&m_room, 0, "tiles");
        // InitPools resets the mask only when it first sets the pools up, so each case sets the
        // default itself.
        g_TileGlobalMask = TILE_DEFAULT_MASK;
        Tilemap_RegisterFunctions();
    }
    void TearDown() override
    {
        // The layers and their elements are dropped while m_room is still the running room, ahead
        // of the base tear-down.
        CLayerManager::CleanRoomLayers(&m_room);
        g_RunRoom = nullptr;
        g_TileGlobalMask = TILE_DEFAULT_MASK;
        // Calls with a wrong argument count raise errors, and the flag must not reach the next
        // case.
        g_ErrorFlag = false;
        GameLoadTest::TearDown();
    }
    // The back end stops with the suite; the window stays open until the process ends.
    static void TearDownTestSuite()
    {
        Graphics_Shutdown();
        Texture_FreeAll();
    }
    // The builtin's result; `raised` gets the runtime error's text or "<none>".
    RValue Call(const char* name, std::vector<RValue> args, std::string* raised = nullptr)
    {
        RValue result;
        std::string text = Builtin_Try(&result, name, std::move(args));
        if (raised)
            *raised = text;
        return result;
    }
    // Drops the result without RValue_Release, so it suits builtins that return plain numbers. A
    // raised error is not reported here; use Call with a string for that.
    double Real(const char* name, std::vector<RValue> args) { return Call(name, std::move(args)).real; }
    // Looks only in m_room, so an id that belongs to another room gives null. The cast is
    // unchecked: the id must be that of a tilemap.
    CLayerTilemapElement* Map(int32_t id)
    {
        return static_cast<CLayerTilemapElement*>(CLayerManager::GetElementFromID(&m_room, id));
    }
    ScopedRoom m_room;
    CLayer* m_layer = nullptr;
};

} // namespace

TEST(TilemapCells, RangeFollowsTheViewInWholeCells)
{
    struct Case {
        const char* name;
        VisibleRect rect;
        // Where the map's left and top edges lie, in the same pixels as the rectangle.
        int32_t ix, iy;
        // First column, end column, first row, end row, with the ends exclusive. For a map at 80
        // and a view from 100 to 300, (100 - 80) / 16 = 1.25 gives column 1 and (300 - 80) / 16 =
        // 13.75 gives end 14.
        int32_t expected[4];
    };
    // The start is held at 0 and the end at the map's size, but the end is not held at 0. A view
    // ending at -50 gives -50 / 16 = -3 towards zero, plus 1 is -2, so a loop from 0 to the end
    // visits no cell.
    const Case cases[] = {
        {"left edge 10 px right of the view start", {100, 0, 300, 100}, 110, 0, {0, 12, 0, 7}},
        {"left edge 20 px left of the view start", {100, 0, 300, 100}, 80, 0, {1, 14, 0, 7}},
        {"clamped to the map", {-500, -500, 5000, 5000}, 0, 0, {0, 20, 0, 10}},
        {"view left of the map", {-300, 0, -50, 100}, 0, 0, {0, -2, 0, 7}},
    };
    for (const Case& c : cases) {
        int32_t out[4];
        Tilemap_CellRange(c.rect, c.ix, c.iy, 16, 16, 20, 10, out);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(out[i], c.expected[i]) << c.name << " [" << i << "]";
    }
}

TEST_F(Tilemaps, EveryMirrorFlipRotateCombinationShowsTheRightQuadrants)
{
    ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX";
    std::vector<uint8_t> texels = TilesetTexels();
    int32_t page = Texture_CreateFromData(32, 16, texels.data(), int64_t(texels.size()));
    ASSERT_GE(page, 0);
    CBackground* tileset = Background_Data(0);
    // The tileset was loaded without an item, so the page and the image size are supplied by hand.
    tileset->textureId = page;
    tileset->width = 32;
    tileset->height = 16;
    // The view area matches the window size, so one unit is one pixel and tiles can be read back
    // at the coordinates they were drawn at.
    Graphics_SetViewArea(0, 0, 640, 480, 0);

    // The quadrant colours of the image: [row][column].
    const uint32_t image[2][2] = {{RED, GREEN}, {BLUE, WHITE}};
    for (uint32_t bits = 0; bits < 8; bits++) {
        bool mirror = bits & 1, flip = bits & 2, rotate = bits & 4;
        // The low bits hold tile 1, which shows the quadrant image in frame 0.
        uint32_t word = 1 | (mirror ? TILE_MIRROR : 0) | (flip ? TILE_FLIP : 0) | (rotate ? TILE_ROTATE : 0);
        // Tiles stand 40 pixels apart, so the 16 pixel squares never touch: combination 5 starts
        // at x 220.
        float x = float(40 * bits + 20), y = 40;
        Tileset_DrawTile(VisibleRect{0, 0, 640, 480}, 0, word, 0, x, y, 0);
        // Quads wait in the batch, and the window holds them only after this.
        Graphics_Flush();
        for (int qy = 0; qy < 2; qy++)
            for (int qx = 0; qx < 2; qx++) {
                // Mirrored and flipped first, then turned a quarter clockwise.
                int px = rotate ? qy : qx, py = rotate ? 1 - qx : qy;
                // This walks from the screen back to the image, so the turn is undone first and
                // the mirror and flip after it. For mirror with rotate, the top-left quadrant
                // turns back to column 0, row 1, and the mirror makes that column 1, row 1: white.
                if (mirror)
                    px = 1 - px;
                if (flip)
                    py = 1 - py;
                EXPECT_EQ(GLFixture_Pixel(int32_t(x) + 4 + 8 * qx, int32_t(y) + 4 + 8 * qy), image[py][px])
                    << "mirror " << mirror << " flip " << flip << " rotate " << rotate << " quadrant " << qx << ","
                    << qy;
            }
    }
    // Mirror and rotate: the top-left corner shows the image's bottom-right, the top-right its top-right.
    EXPECT_EQ(GLFixture_Pixel(40 * 5 + 20 + 4, 44), WHITE);
    EXPECT_EQ(GLFixture_Pixel(40 * 5 + 20 + 12, 44), GREEN);
}

TEST_F(Tilemaps, MasksEmptyWordsAndTableEntriesDrawNothing)
{
    ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX";
    std::vector<uint8_t> texels = TilesetTexels();
    int32_t page = Texture_CreateFromData(32, 16, texels.data(), int64_t(texels.size()));
    CBackground* tileset = Background_Data(0);
    tileset->textureId = page;
    tileset->width = 32;
    tileset->height = 16;
    Graphics_SetViewArea(0, 0, 640, 480, 0);
    // The arguments after the layer are x, y, tileset, width and height: here a map of 4 × 1 cells
    // at the origin with tileset 0.
    int32_t id = int32_t(Real("layer_tilemap_create", {V_Real(m_layer->id), V_Real(0), V_Real(0), V_Real(0), V_Real(4),
        V_Real(1)}));
    CLayerTilemapElement* map = Map(id);
    ASSERT_NE(map, nullptr);

    struct Case {
        const char* name;
        uint32_t word, mapMask, globalMask;
        float frame;
        int64_t quads;
        bool mirrored;
    };
    // Word 0x00780000 has only bits 19 to 22 set, so its index is 0 and the cell is empty. Tile 1
    // in frame 1 is table entry 3, which is 0. Frame 5 of a two-frame tile wraps to frame 1, so
    // tile 2 uses entry 5, which is image 1. Index 3 equals the tile count and is already out of
    // range.
    const Case cases[] = {
        {"plain", 1, TILE_DEFAULT_MASK, TILE_DEFAULT_MASK, 0, 1, false},
        {"low bits 0", 0x00780000, TILE_DEFAULT_MASK, TILE_DEFAULT_MASK, 0, 0, false},
        {"map mask 0", 1, 0, TILE_DEFAULT_MASK, 0, 0, false},
        {"table entry 0 at frame 1", 1, TILE_DEFAULT_MASK, TILE_DEFAULT_MASK, 1, 0, false},
        {"frame past the animation wraps", 2, TILE_DEFAULT_MASK, TILE_DEFAULT_MASK, 5, 1, false},
        {"index past the tile count", 3, TILE_DEFAULT_MASK, TILE_DEFAULT_MASK, 0, 0, false},
        {"global mask keeps the mirror", 1 | TILE_MIRROR, TILE_DEFAULT_MASK, TILE_DEFAULT_MASK, 0, 1, true},
        {"global mask without the mirror bit unmirrors", 1 | TILE_MIRROR, TILE_DEFAULT_MASK,
         TILE_DEFAULT_MASK & ~TILE_MIRROR, 0, 1, false},
    };
    for (const Case& c : cases) {
        // The other cells hold empty words, so the count below is that of the first cell alone.
        std::fill(map->tiles, map->tiles + 4, 0u);
        map->tiles[0] = c.word;
        map->mask = c.mapMask;
        map->frame = c.frame;
        g_TileGlobalMask = c.globalMask;
        Graphics_Clear(BLACK, 0, 7, 1.0f);
        // The counter runs on from case to case, so only the difference counts; a quad is 6
        // vertices.
        int64_t before = g_BatchCalls.vertices;
        Tilemap_Draw(VisibleRect{0, 0, 640, 480}, m_layer, map, 0, 0, 0);
        Graphics_Flush();
        EXPECT_EQ((g_BatchCalls.vertices - before) / 6, c.quads) << c.name;
        // Pixel (4, 4) lies in the top-left quadrant, red in the image and green once mirrored.
        if (c.quads)
            EXPECT_EQ(GLFixture_Pixel(4, 4), c.mirrored ? GREEN : RED) << c.name;
        else
            EXPECT_EQ(GLFixture_Pixel(4, 4), BLACK) << c.name;
    }
}

TEST_F(Tilemaps, MoreCellsThanOneReservationStillDrawTheLastCell)
{
    ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX";
    std::vector<uint8_t> texels = TilesetTexels();
    CBackground* tileset = Background_Data(0);
    tileset->textureId = Texture_CreateFromData(32, 16, texels.data(), int64_t(texels.size()));
    tileset->width = 32;
    tileset->height = 16;
    Graphics_SetViewArea(0, 0, 640, 480, 0);
    // 40 × 30 cells of 16 px fill the window: 1200 cells; at 1 px per cell on a 3000 × 1 map a reservation
    // of 2730 quads is not enough.
    int32_t id = int32_t(Real("layer_tilemap_create", {V_Real(m_layer->id), V_Real(0), V_Real(0), V_Real(0),
        V_Real(3000), V_Real(1)}));
    CLayerTilemapElement* map = Map(id);
    // Word 2 shows image 1 in frame 0, so each cell yields a quad and the total can be compared
    // with the cell count.
    for (int32_t i = 0; i < 3000; i++)
        map->tiles[i] = 2;
    tileset->tileWidth = 1; // each cell one pixel wide: every cell of the map is visible up to 640
    Graphics_Clear(BLACK, 0, 7, 1.0f);
    int64_t before = g_BatchCalls.vertices;
    // The rectangle reaches past the map's 3000 pixels, so no column is cut from the cell range
    // although the window shows only 640.
    Tilemap_Draw(VisibleRect{0, 0, 4000, 480}, m_layer, map, 0, 0, 0);
    Graphics_Flush();
    // 3000 is more than the 2730 quads of one reservation, so a draw that stopped after the first
    // would fall short here.
    EXPECT_EQ((g_BatchCalls.vertices - before) / 6, 3000);
    tileset->tileWidth = TILE;
}

TEST_F(Tilemaps, BuiltinsReadAndWriteTileWords)
{
    // 3 × 2 cells of 16 pixels cover 48 × 32 pixels, which the pixel lookups below depend on.
    int32_t id = int32_t(Real("layer_tilemap_create", {V_Real(m_layer->id), V_Real(0), V_Real(0), V_Real(0), V_Real(3),
        V_Real(2)}));
    ASSERT_NE(Map(id), nullptr);
    testing::internal::CaptureStdout();
    struct Case {
        const char* name;
        const char* builtin;
        // Numbers reach the builtins as doubles, so a word with bit 31 set is written as a
        // negative value: -2147483647 is 0x80000001.
        std::vector<double> args;
        double result;
        // The error text as Call returns it. The line break that ends the tilemap_set message is
        // part of the text.
        const char* raised;
    };
    // The cases share one map and must stay in this order: tilemap_get reads the bit-31 word that
    // tilemap_set stored in cell (1, 0) just before. That word reads back as 2^31 + 1, while
    // tile_set_empty returns its result signed. Pixel x 40 is in column 40 / 16 = 2, and y 32 is
    // the first row of pixels below the map.
    const Case cases[] = {
        {"set index keeps bits 19-31", "tile_set_index", {double(0x70000005), 9}, double(0x70000009), "<none>"},
        {"set index does not mask", "tile_set_index", {1, double(0x80000)}, double(0x80000), "<none>"},
        {"flip 0.5 clears", "tile_set_flip", {double(0x20000001), 0.5}, 1, "<none>"},
        {"flip 0.51 sets", "tile_set_flip", {1, 0.51}, double(0x20000001), "<none>"},
        {"empty of a bit-31 word is negative", "tile_set_empty", {-2147483647.0}, -2147483648.0, "<none>"},
        {"index", "tile_get_index", {double(0x10000007)}, 7, "<none>"},
        {"wrong count", "tile_get_index", {1, 2}, -1, "tilemap_tile_get_index() - wrong number of arguments"},
        {"set with the tile count as index", "tilemap_set", {double(id), 3, 0, 0}, 0, "<none>"},
        {"set a bit-31 word", "tilemap_set", {double(id), -2147483647.0, 1, 0}, 1, "<none>"},
        {"bit-31 word reads unsigned", "tilemap_get", {double(id), 1, 0}, 2147483649.0, "<none>"},
        {"outside the map", "tilemap_get", {double(id), 3, 0}, -1, "<none>"},
        {"set wrong count", "tilemap_set", {double(id), 1, 0}, -1, "tilemap_set() - wrong number of arguments\n"},
        {"pixel outside", "tilemap_get_at_pixel", {double(id), -1, 0}, -1, "<none>"},
        {"pixel inside", "tilemap_get_cell_x_at_pixel", {double(id), 40, 20}, 2, "<none>"},
        {"pixel below", "tilemap_get_cell_y_at_pixel", {double(id), 40, 32}, -1, "<none>"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args)
            args.push_back(V_Real(a));
        std::string raised;
        RValue result = Call(c.builtin, std::move(args), &raised);
        EXPECT_EQ(raised, c.raised) << c.name;
        EXPECT_EQ(result.real, c.result) << c.name;
        // The result belongs to the caller and is released once it has been compared.
        RValue_Release(&result);
    }
    // An index equal to the tile count is refused with a 0 and this console line, not with a
    // raised error. The text is searched for, as other cases may print too.
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("tilemap_set() - tile index outside tile set size\n"), std::string::npos);
}

// The global mask is reset when the layer pools are first set up, not by every layer record taken after.
TEST_F(Tilemaps, TheGlobalMaskOutlivesTheRecordsTakenAfterIt)
{
    RValue set = Call("tilemap_set_global_mask", {V_Real(double(0x1234))});
    RValue_Release(&set);
    // The new tilemap and the layer after it both take records from the pools, which must leave
    // the mask alone.
    int32_t id = int32_t(Real("layer_tilemap_create", {V_Real(m_layer->id), V_Real(0), V_Real(0), V_Real(0), V_Real(2),
        V_Real(2)}));
    ASSERT_NE(Map(id), nullptr);
    ASSERT_NE(CLayerManager::AddLayer(&m_room, 5, "more"), nullptr);
    EXPECT_EQ(Real("tilemap_get_global_mask", {}), double(0x1234));
    // A set-up after the pools were freed (a new game in the same process) starts from the default again.
    CLayerManager::CleanRoomLayers(&m_room);
    // The room's layers were cleaned first because their records live in these pools.
    CLayerManager::FreePools();
    CLayerManager::InitPools();
    EXPECT_EQ(Real("tilemap_get_global_mask", {}), double(TILE_DEFAULT_MASK));
    // The old m_layer went with the pools, so the pointer is renewed for the tear-down to find a
    // room with a layer again.
    m_layer = CLayerManager::AddLayer(&m_room, 0, "tiles");
}

// The tilemap builtins work on the target room when one is set, as the other layer builtins do.
TEST_F(Tilemaps, BuiltinsWorkOnTheTargetRoom)
{
    int32_t index = Room_Add();
    CRoom* far = Room_Data(index);
    CLayer* layer = CLayerManager::AddLayer(far, 0, "far");
    // Until this is set back to -1, the tilemap builtins look in the far room, although m_room is
    // still the running one.
    Layer_SetTargetRoomIndex(index);
    int32_t id = int32_t(Real("layer_tilemap_create", {V_String("far"), V_Real(0), V_Real(0), V_Real(0), V_Real(3),
        V_Real(2)}));
    ASSERT_NE(layer->first, nullptr);
    EXPECT_EQ(layer->first->id, id);
    EXPECT_FALSE(layer->first->built); // built when that room starts
    // Map searches m_room, so null shows that the tilemap did not land in the running room.
    EXPECT_EQ(Map(id), nullptr);
    EXPECT_EQ(Real("layer_tilemap_exists", {V_String("far"), V_Real(id)}), 1.0);
    EXPECT_EQ(Real("tilemap_get_width", {V_Real(id)}), 3.0);
    // Cells can be written and read before the element is built.
    EXPECT_EQ(Real("tilemap_set", {V_Real(id), V_Real(2), V_Real(1), V_Real(1)}), 1.0);
    EXPECT_EQ(Real("tilemap_get", {V_Real(id), V_Real(1), V_Real(1)}), 2.0);
    // With the target cleared the same id is looked up in the running room, which does not have
    // it.
    Layer_SetTargetRoomIndex(-1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Real("tilemap_get_width", {V_Real(id)}), -1.0);
    EXPECT_EQ(Real("tilemap_get", {V_Real(id), V_Real(1), V_Real(1)}), -1.0);
    // The comparison is exact, so it also shows that tilemap_get_width returns its -1 without
    // printing anything.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tilemap_get() - couldn't find specified tilemap\n");
    // The target was cleared above, so no target index is left pointing at a freed room.
    Room_Free();
}

TEST_F(Tilemaps, WithoutATilesetWordsAreStoredUnchecked)
{
    // The game file has only tileset 0, so 7 names none.
    int32_t id = int32_t(Real("layer_tilemap_create", {V_Real(m_layer->id), V_Real(0), V_Real(0), V_Real(7), V_Real(2),
        V_Real(2)}));
    // There is no tile count to check 999 against, so the word is taken. Cell (1, 1) of a map 2
    // wide is word 1 * 2 + 1 = 3.
    EXPECT_EQ(Real("tilemap_set", {V_Real(id), V_Real(999), V_Real(1), V_Real(1)}), 1.0);
    EXPECT_EQ(Map(id)->tiles[3], 999u);
}

TEST_F(Tilemaps, ResizingKeepsCellsAndRefusesHugeMaps)
{
    int32_t id = int32_t(Real("layer_tilemap_create", {V_Real(m_layer->id), V_Real(0), V_Real(0), V_Real(0), V_Real(2),
        V_Real(2)}));
    CLayerTilemapElement* map = Map(id);
    // The rows are 1 2 and 3 4.
    for (uint32_t i = 0; i < 4; i++)
        map->tiles[i] = i + 1;
    // Each row is moved to its new start, not just the array extended: word 3 goes from place 2 to
    // place 3, and the new column is filled with 0.
    Call("tilemap_set_width", {V_Real(id), V_Real(3)});
    EXPECT_EQ(std::vector<uint32_t>(map->tiles, map->tiles + 6), (std::vector<uint32_t>{1, 2, 0, 3, 4, 0}));
    // A width of 0 is taken as 1, which keeps the first column: 1 and 3.
    Call("tilemap_set_width", {V_Real(id), V_Real(0)});
    EXPECT_EQ(map->width, 1);
    EXPECT_EQ(std::vector<uint32_t>(map->tiles, map->tiles + 2), (std::vector<uint32_t>{1, 3}));

    std::string raised;
    // A refused size raises an error and leaves the map as it was.
    Call("tilemap_set_height", {V_Real(id), V_Real(1 << 25)}, &raised);
    EXPECT_EQ(raised, "tilemap_set_height() - tilemap too large");
    EXPECT_EQ(map->height, 2);

    // Sizes of 0 or less at creation: a 0 × 0 map without words, which the cell builtins refuse.
    int32_t empty = int32_t(Real("layer_tilemap_create", {V_Real(m_layer->id), V_Real(0), V_Real(0), V_Real(0),
        V_Real(-4), V_Real(3)}));
    EXPECT_EQ(Map(empty)->width, 0);
    EXPECT_EQ(Map(empty)->tiles, nullptr);
    testing::internal::CaptureStdout();
    // Refused with a 0 and a console line before the missing words are touched.
    EXPECT_EQ(Real("tilemap_set", {V_Real(empty), V_Real(1), V_Real(0), V_Real(0)}), 0.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tilemap_set() - tilemap is 0 by 0, not setting anything\n");
}

// A tileset whose texture item was trimmed (the page keeps only the part with pixels) draws each cell
// where the simple path draws it from the untrimmed item, under every mirror, flip and rotation.
TEST_F(Tilemaps, ATrimmedTilesetDrawsEachCellWhereTheSimplePathDoes)
{
    ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX";
    std::vector<uint8_t> whole = TilesetTexels();
    int32_t fullPage = Texture_CreateFromData(32, 16, whole.data(), int64_t(whole.size()));
    // The trimmed item: only column 1 (the quadrant tile) is on its page, kept at x 16 of the 32 × 16 image.
    std::vector<uint8_t> kept(size_t(16 * 16 * 4));
    // Copies one row at a time, from pixel 16 of each 32 pixel row of the whole image.
    for (int y = 0; y < 16; y++)
        std::memcpy(&kept[size_t(y * 16 * 4)], &whole[size_t((y * 32 + 16) * 4)], 16 * 4);
    int32_t keptPage = Texture_CreateFromData(16, 16, kept.data(), int64_t(kept.size()));
    ASSERT_GE(fullPage, 0);
    ASSERT_GE(keptPage, 0);
    const TexturePageEntry untrimmed{0, 0, 32, 16, 0, 0, 32, 16, 32, 16, int16_t(fullPage)};
    // The page area is 16 × 16 at (0, 0), but it belongs at x 16 of the 32 × 16 item. Image 1
    // starts at x 16 of the item, so it must be read from x 16 - 16 = 0 of this page.
    const TexturePageEntry trimmed{0, 0, 16, 16, 16, 0, 16, 16, 32, 16, int16_t(keptPage)};
    CBackground* tileset = Background_Data(0);
    tileset->width = 32;
    tileset->height = 16;
    Graphics_SetViewArea(0, 0, 640, 480, 0);

    // Draws the eight combinations as one-cell maps and returns 32 pixels, four quadrants for
    // each, so that two entries can be compared whole.
    auto draw = [&](const TexturePageEntry& entry) {
        // The tileset keeps a pointer to the caller's entry, which must live as long as it is set.
        tileset->entry = reinterpret_cast<const uint8_t*>(&entry);
        Graphics_Clear(BLACK, 0, 7, 1.0f);
        for (uint32_t bits = 0; bits < 8; bits++) {
            uint32_t word = 1 | ((bits & 1) ? TILE_MIRROR : 0) | ((bits & 2) ? TILE_FLIP : 0) | ((bits & 4) ? TILE_ROTATE : 0);
            CLayerTilemapElement map{};
            uint32_t cell = word;
            map.tileset = 0;
            map.width = map.height = 1;
            map.tiles = &cell;
            // A zeroed map has mask 0, which draws nothing, so the mask must be filled in.
            map.mask = TILE_DEFAULT_MASK;
            Tilemap_Draw(VisibleRect{0, 0, 640, 480}, nullptr, &map, float(40 * bits + 20), 40.0f, 0.0f);
        }
        Graphics_Flush();
        std::vector<uint32_t> pixels;
        for (uint32_t bits = 0; bits < 8; bits++)
            for (int qy = 0; qy < 2; qy++)
                for (int qx = 0; qx < 2; qx++)
                    pixels.push_back(GLFixture_Pixel(int32_t(40 * bits + 20) + 4 + 8 * qx, 44 + 8 * qy));
        return pixels;
    };
    std::vector<uint32_t> simple = draw(untrimmed);
    // Without this check two black windows would compare as equal.
    EXPECT_EQ(simple[0], RED) << "the simple path draws the quadrant tile";
    EXPECT_EQ(draw(trimmed), simple);

    // Cells of a tile size near the integer end lie past 2^31 from the first: their places are floats, and
    // a source past the image draws nothing.
    tileset->entry = reinterpret_cast<const uint8_t*>(&trimmed);
    // This is 2^30, so column 2 begins at 2 * 2^30 = 2^31, one more than an int32_t can hold.
    tileset->tileWidth = tileset->tileHeight = 0x40000000;
    uint32_t cells[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    CLayerTilemapElement wide{};
    wide.tileset = 0;
    wide.width = wide.height = 3;
    wide.tiles = cells;
    wide.mask = TILE_DEFAULT_MASK;
    Graphics_Clear(BLACK, 0, 7, 1.0f);
    Tilemap_Draw(VisibleRect{0, 0, 640, 480}, nullptr, &wide, 20.0f, 40.0f, 0.0f);
    Graphics_Flush();
    // The first cell covers this pixel, but image 1 would start at x 2^30 of an image 32 wide, so
    // nothing is drawn.
    EXPECT_EQ(GLFixture_Pixel(24, 44), BLACK);
    tileset->tileWidth = tileset->tileHeight = TILE;
    // The entries are locals of this case, so the tileset must not keep pointing at them.
    tileset->entry = nullptr;
}

// The general background draw turns degrees into radians as degrees × 3.1415927 / 180, which for many
// angles is one step of the float away from multiplying by 0.017453292.
TEST_F(Tilemaps, TheGeneralBackgroundDrawTurnsDegreesAsPiOver180)
{
    ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX";
    int32_t page = Texture_Create(32, 32, false, false, 0);
    ASSERT_GE(page, 0);
    const TexturePageEntry entry{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(page)};
    CBackground* tileset = Background_Data(0);
    tileset->entry = reinterpret_cast<const uint8_t*>(&entry);
    // Reads the corner positions straight from the batch, then flushes, so the next draw starts
    // with an empty one. The reading has to come first.
    auto quad = [] {
        const auto* v = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
        std::vector<float> xy;
        for (int32_t i = 0; i < g_Batch.count; i++) {
            xy.push_back(v[i].x);
            xy.push_back(v[i].y);
        }
        Graphics_Flush();
        return xy;
    };
    for (float degrees : {5.0f, 7.0f, 13.0f, 90.0f, -90.0f, 200.0f}) {
        SCOPED_TRACE(degrees);
        // Empties the batch so that it holds the vertices of the next draw alone.
        Graphics_Flush();
        tileset->DrawGeneral(0, 0, 0, 0, 0, 0, 32, 32, 100, 100, 3000, 3000, degrees, 1);
        std::vector<float> drawn = quad();
        // The same draw with the angle already in radians. The product is taken before the
        // division, since another order may round differently.
        ASSERT_TRUE(TPE_DrawGeneral(&entry, 0, 0, 0, 0, 0, 0, 32, 32, 100, 100, 3000, 3000,
            degrees * 3.1415927f / 180.0f, 1));
        // Compared exactly: a tolerance would hide the single float step this case is about.
        EXPECT_EQ(drawn, quad());
    }
    tileset->entry = nullptr;
}
