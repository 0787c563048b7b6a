// Layers of a room: read from the "ROOM" chunk, copied into a running room, and read back from a save.
#include "format/game_file.h"
#include "support/game_load_fixture.h"

#include "core/memory_manager.h"
#include "data/buffer.h"
#include "gamedata/gamedata_rooms.h"
#include "os/timing.h"
#include "room/background.h"
#include "room/layer_manager.h"
#include "room_record/room.h"
#include "room/room_table.h"
#include "support/scoped_room.h"

namespace {

// The body holds the words particular to the layer's type, taken by value so that it can be moved
// in. The tile and sprite lists are not parameters; a test sets them on the returned layer.
GDLayer Layer(const char* name, int32_t id, int32_t type, int32_t depth, GDWords body = {})
{
    GDLayer l;
    l.name = name;
    l.id = id;
    l.type = type;
    l.depth = depth;
    l.body = std::move(body);
    return l;
}

// A tile record: x, y, sprite, left, top, width, height, depth, id, xscale, yscale, colour.
GDWords Tile(int32_t x, uint32_t colour)
{
    // Scales are stored as the bit pattern of a float. The top byte of the colour word is read as
    // alpha and the lower 24 bits as the blend colour.
    return {uint32_t(x), 7, 3, 1, 2, 16, 8, 0, 0, GD_FloatWord(2), GD_FloatWord(1), colour};
}

// Follows the next links, so an index in the result is the layer's place in the room's list. The
// pointers belong to the room and last only as long as its layers do.
std::vector<const CLayer*> Order(const CRoom* room)
{
    std::vector<const CLayer*> order;
    for (const CLayer* l = room->m_layerFirst; l; l = l->next)
        order.push_back(l);
    return order;
}

// Writes a game file with a single room, loads it through the real loader and hands the tests the
// room definition that results.
class LayerLoad : public GameLoadTest {
protected:
    void TearDown() override
    {
        GameLoadTest::TearDown();
        // The timer is a global that outlives the fixture, so it goes back to its default state
        // for the tests that follow.
        g_GameTimer = FrameTimer{};
    }
    // One room of the given layers (and the flags that read them), loaded.
    const CRoom* LoadLayers(const std::vector<GDLayer>& layers)
    {
        // Loading a layer can raise the highest layer id, and that counter outlives one load.
        // Resetting it first lets the tests expect exact ids, even when the load before held
        // INT32_MAX.
        LayerManager_ResetLayerIds();
        GDRoom room;
        room.flags = 0x20000;
        room.layers = layers;
        GDWriter w = Begin();
        GD_WriteRooms(w, {room});
        Finish(w);
        // A failed load gives null. Callers assert on the pointer before using it and print
        // m_output as the reason.
        if (!Load())
            return nullptr;
        return Room_Data(0);
    }
};

} // namespace

TEST_F(LayerLoad, RecordsOfEveryType)
{
    // Its id, 25, is the highest of the six, which decides the run-time ids checked at the end.
    GDLayer assets = Layer("assets", 25, 3, 100);
    assets.tiles = std::vector<GDWords>{Tile(4, 0x80123456u), Tile(5, 0xFF000000u)};
    GDLayer sprites = Layer("sprites", 9, 3, 100);
    // The checks below fix the place of some words: the third is x (10), the tenth the frame
    // position (4) and the eleventh the angle (90).
    sprites.sprites = std::vector<GDWords>{
        {0, 6, 10, 20, GD_FloatWord(2), GD_FloatWord(3), 0x40FFFFFFu, GD_FloatWord(0.5f), 1, GD_FloatWord(4), GD_FloatWord(90)}};
    sprites.spriteNames = {"spr_a"};
    // The layers stand in reading order, not depth order. By depth they list as back 0, inst 50,
    // map 60, odd 70, assets 100, sprites 100, and the indices into order below rely on that.
    std::vector<GDLayer> layers = {
        assets,
        Layer("back", 3, 1, 0, {1, 0, 7, 1, 0, 1, 0x80FF00FFu, GD_FloatWord(2), GD_FloatWord(1), 1}),
        sprites,
        Layer("inst", 4, 2, 50, {3, 100001, 100002, 100003}),
        Layer("map", 5, 4, 60, {2, 2, 1, 0x10, 0x20}),
        Layer("odd", 6, 5, 70, {9, 9, 9}),
    };
    const CRoom* room = LoadLayers(layers);
    ASSERT_NE(room, nullptr) << m_output;
    std::vector<const CLayer*> order = Order(room);
    ASSERT_EQ(order.size(), 6u);
    // Depths 100, 0, 100 list as 0, 100 (first read), 100 (third read).
    EXPECT_STREQ(order[0]->name, "back");
    EXPECT_STREQ(order[4]->name, "assets");
    EXPECT_STREQ(order[5]->name, "sprites");
    // The name of a loaded layer points into the game image, so the layer does not own it.
    EXPECT_TRUE(GameData_Contains(order[4]->name));

    // The assets layer without a sprite list holds only its tiles.
    const CLayer* a = order[4];
    ASSERT_EQ(a->count, 2);
    // Each element read goes to the front of a list without instances: the last record comes first.
    auto* tile = static_cast<const CLayerTileElement*>(a->last);
    EXPECT_EQ(tile->kind, LAYER_ELEMENT_TILE);
    EXPECT_EQ(tile->spriteIndex, 3);
    EXPECT_EQ(tile->blend, 0x123456u);
    // The colour 0x80123456 splits into alpha 0x80, which is 128 of 255, and blend 0x123456.
    EXPECT_EQ(tile->alpha, 128.0f / 255.0f);
    EXPECT_TRUE(tile->visible);
    EXPECT_EQ(tile->xscale, 2.0f);
    // The first element is the second record, whose top byte 0xFF gives an alpha of exactly 1.
    EXPECT_EQ(static_cast<const CLayerTileElement*>(a->first)->alpha, 1.0f);

    auto* background = static_cast<const CLayerBackgroundElement*>(order[0]->first);
    ASSERT_EQ(order[0]->count, 1);
    ASSERT_NE(background->background, nullptr);
    EXPECT_EQ(background->background->spriteIndex, 7);
    EXPECT_EQ(background->background->blend, 0xFF00FF);
    EXPECT_EQ(background->background->alpha, 128.0f / 255.0f);
    // The scale does not come from the word right after the colour, which holds 2.
    EXPECT_EQ(background->background->xscale, 1.0f);
    // EXPECT_EQ on two character pointers compares addresses: the element shares the layer's name
    // and has no copy of its own.
    EXPECT_EQ(background->name, order[0]->name);

    auto* sprite = static_cast<const CLayerSpriteElement*>(order[5]->first);
    EXPECT_STREQ(sprite->name, "spr_a");
    EXPECT_EQ(sprite->x, 10.0f);
    EXPECT_EQ(sprite->framePosition, 4.0f);
    EXPECT_EQ(sprite->angle, 90.0f);

    ASSERT_EQ(order[1]->count, 3);
    // The body is a count of 3 followed by the ids. Since each is put at the front, the last id,
    // 100003, leads the list.
    EXPECT_EQ(static_cast<const CLayerInstanceElement*>(order[1]->first)->instanceId, 100003);

    auto* map = static_cast<const CLayerTilemapElement*>(order[2]->first);
    EXPECT_EQ(map->width, 2);
    EXPECT_EQ(map->tiles[1], 0x20u);
    // Loading leaves the tile words in the image and points at them, which is why a running copy
    // needs words of its own.
    EXPECT_TRUE(GameData_Contains(map->tiles));
    EXPECT_EQ(order[3]->count, 0); // an unknown type: an empty layer

    // Run-time layers take ids above the highest loaded one.
    ScopedRoom running;
    // The highest loaded id is 25, so the next is 26. Plain and dynamic layers draw on the same
    // counter, so the dynamic one gets 27.
    EXPECT_EQ(CLayerManager::AddLayer(&running, 0, nullptr)->id, 26);
    EXPECT_EQ(CLayerManager::AddDynamicLayer(&running, 0)->id, 27);
}

TEST_F(LayerLoad, RunTimeLayerIdsStayInRangeAboveTheHighestLoadedId)
{
    // From INT32_MAX - 1 the first new layer takes INT32_MAX and the counter then stays there
    // instead of overflowing, so both layers share that id. A loaded id of -5 does not pull the
    // counter below zero: the next ids are 1 and 2.
    struct Case {
        int32_t loaded;
        int32_t made[2]; // the ids the next two run-time layers take
    } cases[] = {
        {INT32_MAX - 1, {INT32_MAX, INT32_MAX}},
        {INT32_MAX, {INT32_MAX, INT32_MAX}},
        {-5, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        const CRoom* room = LoadLayers({Layer("top", c.loaded, 1, 0, {1, 0, 7, 1, 0, 1, 0xFFFFFFFFu, 0, 0, 1})});
        ASSERT_NE(room, nullptr) << m_output;
        ASSERT_NE(room->m_layerFirst, nullptr);
        // The loaded id is kept as written, even when it is negative.
        EXPECT_EQ(room->m_layerFirst->id, c.loaded);
        ScopedRoom running;
        EXPECT_EQ(CLayerManager::AddLayer(&running, 0, nullptr)->id, c.made[0]);
        EXPECT_EQ(CLayerManager::AddDynamicLayer(&running, 0)->id, c.made[1]);
        CLayerManager::CleanRoomLayers(&running);
    }
}

TEST_F(LayerLoad, TheRunningCopyOwnsItsTilemaps)
{
    // The loader hands out a const room, but this test adds a layer to the definition and later
    // removes an element from it.
    CRoom* definition = const_cast<CRoom*>(LoadLayers({
        Layer("map", 5, 4, 60, {2, 2, 1, 0x10, 0x20}),
        Layer("inst", 4, 2, 60, {1, 100001}),
        Layer("front", 8, 2, -10, {0}),
    }));
    ASSERT_NE(definition, nullptr) << m_output;
    // A dynamic layer in the definition shows that the copy drops the flag: its counterpart is
    // expected not to be dynamic.
    CLayer* made = CLayerManager::AddDynamicLayer(definition, 60);
    CLayerManager::SetLayerDepth(definition, made, 60, false);
    ScopedRoom running;
    CLayerManager::CopyRoomLayers(&running, definition);
    std::vector<const CLayer*> from = Order(definition), to = Order(&running);
    ASSERT_EQ(to.size(), from.size());
    for (size_t i = 0; i < to.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(to[i]->id, from[i]->id);
        EXPECT_EQ(to[i]->count, from[i]->count);
        EXPECT_FALSE(to[i]->dynamic);
        // The front layer has no elements, so first can be null.
        if (from[i]->first) {
            // Copied elements keep their ids, so an element of the definition and its copy share
            // one id and only the room passed in tells them apart.
            EXPECT_EQ(to[i]->first->id, from[i]->first->id);
        }
    }
    auto* source = static_cast<const CLayerTilemapElement*>(from[1]->first);
    auto* copy = static_cast<CLayerTilemapElement*>(to[1]->first);
    EXPECT_EQ(copy->mask, 0x7FFFFFFFu);
    // This is an assertion because the write below would otherwise change the loaded image.
    ASSERT_NE(copy->tiles, source->tiles);
    EXPECT_FALSE(GameData_Contains(copy->tiles));
    EXPECT_EQ(copy->tiles[1], 0x20u);
    copy->tiles[1] = 0x99;
    EXPECT_EQ(source->tiles[1], 0x20u);
    // Removing the running tilemap frees its words; the definition's lie in the image and stay.
    size_t words = size_t(reinterpret_cast<const uint8_t*>(source->tiles) - m_file.data());
    // The id is read now because the element must not be used once it has been removed.
    int32_t copyId = copy->id;
    CLayerManager::RemoveElement(&running, copyId, false, false);
    CLayerManager::RemoveElement(definition, source->id, false, false);
    EXPECT_EQ(CLayerManager::GetElementFromID(&running, copyId), nullptr);
    // The second word lies four bytes on. It is read through the file's bytes because the element
    // that pointed to it has been removed.
    EXPECT_EQ(U32At(words + 4), 0x20u);
}

namespace {

// Writes a layer field by field in the order DeserialiseLayer reads it. The order of the calls is
// the format.
struct SavedLayer {
    IBuffer buffer{256, BUFFER_GROW, 1};
    void I32(int32_t v)
    {
        RValue r{};
        // Numbers pass through the value's double, which holds each int32 and uint32 exactly; the
        // buffer type then decides how they are stored.
        r.real = v;
        buffer.Write(BUFFER_S32, &r);
    }
    void U32(uint32_t v)
    {
        RValue r{};
        r.real = v;
        buffer.Write(BUFFER_U32, &r);
    }
    void F32(float v)
    {
        RValue r{};
        r.real = v;
        buffer.Write(BUFFER_F32, &r);
    }
    void Text(const char* text) { buffer.WriteString(text); }
    // Fields 1-12 of a layer.
    void Head(int32_t id, const char* name, int32_t depth, int32_t begin)
    {
        I32(id);
        Text(name);
        I32(depth);
        for (int i = 0; i < 4; i++)
            F32(float(i));
        I32(1);
        I32(0);
        I32(begin);
        I32(-1);
        I32(-1);
    }
    // Writing leaves the position at the end, so a test must rewind before it hands the buffer to
    // the reader.
    void Rewind() { buffer.Seek(BUFFER_SEEK_START, 0); }
};

} // namespace

// The layer keeps its saved id, 900; it is the elements that are numbered afresh.
TEST_F(LayerLoad, SavedLayersGetNewIdsAndOwnedNames)
{
    CLayerManager::InitPools();
    int32_t highest = CLayerManager::HighestLayerId();
    SavedLayer s;
    s.Head(900, "saved", 20, -1);
    s.I32(1); // one background
    // Of the thirteen fields only the third matters here: it is the sprite index, 5.
    for (int i = 0; i < 13; i++)
        s.I32(i == 2 ? 5 : 1);
    s.I32(1); // one tilemap of 2 x 1 words
    s.I32(4);
    s.Text("tiles");
    s.F32(1);
    s.F32(2);
    s.I32(2);
    s.I32(1);
    s.F32(0);
    s.U32(0xAAu);
    s.U32(0xBBu);
    // The mask follows the tile words.
    s.U32(0x7Fu);
    // The count of a kind is written even when it is zero, since the reader takes the counts in
    // turn.
    s.I32(0); // no sprites
    s.I32(0); // no tiles
    s.Rewind();
    ScopedRoom room;
    // The background is read first and takes this id, and the tilemap takes the one after. As new
    // elements go to the front, the background ends up last in the list.
    int32_t next = CLayerManager::NextElementId();
    ASSERT_TRUE(CLayerManager::DeserialiseLayer(&room, &s.buffer));
    CLayer* layer = CLayerManager::GetLayerFromID(&room, 900);
    ASSERT_NE(layer, nullptr);
    EXPECT_STREQ(layer->name, "saved");
    EXPECT_FALSE(GameData_Contains(layer->name));
    EXPECT_EQ(layer->beginScript.real, -1.0);
    EXPECT_EQ(layer->count, 2);
    EXPECT_EQ(layer->last->id, next);
    EXPECT_EQ(static_cast<CLayerBackgroundElement*>(layer->last)->background->spriteIndex, 5);
    auto* map = static_cast<CLayerTilemapElement*>(layer->first);
    EXPECT_EQ(map->id, next + 1);
    EXPECT_STREQ(map->name, "tiles");
    EXPECT_EQ(map->tiles[0], 0xAAu);
    EXPECT_EQ(map->tiles[1], 0xBBu);
    EXPECT_EQ(map->mask, 0x7Fu);
    // Reading a layer with id 900 leaves the run-time counter where it was.
    EXPECT_EQ(CLayerManager::HighestLayerId(), highest);

    // Counts the bytes left cannot hold, and sizes past int32, stop the read at the first bad value.
    struct Case {
        int32_t backgrounds, width, height;
    } bad[] = {{-1, 0, 0}, {1000000, 0, 0}, {0, 0x10000, 0x10000}, {0, -1, 2}};
    for (const Case& c : bad) {
        SavedLayer t;
        t.Head(901, "", 20, -1);
        t.I32(c.backgrounds);
        t.I32(1);
        t.I32(4);
        t.Text("t");
        t.F32(0);
        t.F32(0);
        t.I32(c.width);
        t.I32(c.height);
        t.F32(0);
        // Words after the size mean that a size wrapped to 0 would still find data to read.
        for (int i = 0; i < 8; i++)
            t.U32(1);
        t.Rewind();
        EXPECT_FALSE(CLayerManager::DeserialiseLayer(&room, &t.buffer)) << c.backgrounds << " " << c.width;
    }
}
