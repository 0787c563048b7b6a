// The "ROOM" and "BGND" chunks read through the start-up path into the room and background tables.
#include "format/game_file.h"
#include "room/room_setup.h"
#include "support/game_load_fixture.h"

#include <limits>

#include "anim/sequence_manager.h"
#include "core/digest.h"
#include "gamedata/gamedata_rooms.h"
#include "gamedata/gamedata_sequences.h"
#include "gpu/texture_page.h"
#include "os/timing.h"
#include "physics_world/physics_world.h"
#include "room/background.h"
#include "room/layer_manager.h"
#include "room_record/room.h"
#include "room/room_table.h"
#include "script/code_unit.h"
#include "anim/anim_setup.h"

namespace {

// The position and speed numbers all differ, so a value read from a neighbouring word shows: the
// tests expect x 5 and a vertical speed of 3. The last word is the stretch flag.
GDWords Background(int32_t index, bool stretch)
{
    return {1, 0, uint32_t(index), 5, 6, 1, 0, 2, 3, stretch ? 1u : 0u};
}

// Only the x position varies, to tell one view from another. The tests read the rest back as fixed
// values, among them a view width of 300, a port width of 600, a vertical border of 17 and object
// 9.
GDWords View(int32_t x)
{
    return {1, uint32_t(x), 20, 300, 200, 1, 2, 600, 400, 16, 17, 4, 5, 9};
}

// Each test describes rooms or backgrounds, has them written as a game file image in memory, loads
// that image and checks the tables. A test that loads more than once frees the game data between
// loads, so room pointers from one load must not be used after it.
class RoomLoad : public GameLoadTest {
protected:
    void TearDown() override
    {
        // A background can point into the file image, as its tile table does, so the backgrounds
        // go before the base fixture is torn down.
        Background_Free();
        GameLoadTest::TearDown();
        g_GameTimer = FrameTimer{}; // the header's game speed sets the timer's rate
    }
    // A file of a header, the backgrounds and the rooms; loaded, with the result kept.
    bool LoadRooms(const std::vector<GDRoom>& rooms, const std::vector<GDBackground>& backgrounds = {},
                   GDHeader header = GDHeader{}, int32_t sequenceCount = 0)
    {
        GDWriter w = Begin(header);
        if (sequenceCount > 0)
            GD_WriteSequences(w, std::vector<GDSequence>(size_t(sequenceCount)));
        // Without backgrounds their chunk is left out, and m_backgroundRecords keeps what an
        // earlier load put there. The room chunk is written even for an empty list.
        if (!backgrounds.empty())
            m_backgroundRecords = GD_WriteBackgrounds(w, backgrounds);
        m_roomRecords = GD_WriteRooms(w, rooms);
        Finish(w);
        return Load();
    }
    // Offsets of the records in the file image, by table index. Tests add a field's offset to them
    // to read or patch the image.
    std::vector<uint32_t> m_roomRecords;
    std::vector<uint32_t> m_backgroundRecords;
};

} // namespace

TEST_F(RoomLoad, TableEntriesNamesAndSettings)
{
    GDRoom intro;
    intro.name = "rm_intro";
    intro.caption = "Intro";
    intro.width = 1000;
    intro.height = 500;
    intro.speed = 45;
    intro.persistent = true;
    intro.colour = 0x123456;
    intro.showColour = false;
    intro.flags = 0x1FFFF;
    GDRoom game;
    game.name = "rm_game";
    game.flags = 0x20000;
    GDRoom sequenced;
    sequenced.name = "rm_seq";
    sequenced.flags = 0x30000;
    // Five sequences are written, so 4 is the last valid index. The -1 makes no element, which
    // leaves two.
    sequenced.sequences = {4, -1, 2};
    GDRoom empty;
    empty.present = false;
    ASSERT_TRUE(LoadRooms({intro, empty, game, sequenced}, {}, GDHeader{}, 5)) << m_output;

    // An empty slot counts towards the table's size and keeps its index, so "rm_game" is room 2,
    // but it does not count as an existing room.
    EXPECT_EQ(Room_Count(), 4);
    EXPECT_EQ(Room_CountExisting(), 3);
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_EQ(Room_Data(1), nullptr);
    // The empty slot, an index below the table and one just past it all get the same placeholder
    // name.
    for (int32_t index : {1, -1, 4})
        EXPECT_STREQ(Room_GetName(index), "<undefined>") << index;
    EXPECT_STREQ(Room_GetName(2), "rm_game");
    EXPECT_EQ(Room_Find("rm_game"), 2);
    // The match is case-sensitive, and a null name finds nothing.
    EXPECT_EQ(Room_Find("RM_GAME"), -1);
    EXPECT_EQ(Room_Find(nullptr), -1);

    const CRoom* a = Room_Data(0);
    EXPECT_STREQ(a->m_caption, "Intro");
    EXPECT_EQ(a->m_width, 1000);
    EXPECT_EQ(a->m_speed, 45);
    EXPECT_TRUE(a->m_persistent);
    EXPECT_EQ(a->m_backgroundColour, 0x123456u);
    EXPECT_FALSE(a->m_showBackgroundColour);
    EXPECT_EQ(a->m_code, nullptr);

    // The flags 0x1FFFF turn the views and the display clearing on and the view clearing off;
    // 0x20000 and 0x30000 give the opposite for all three. Only the room with a sequence list gets
    // a layer.
    struct Case {
        int32_t index;
        bool views, clearDisplay, clearViewBackground;
        int32_t layers;
    } cases[] = {
        {0, true, true, false, 0},
        {2, false, false, true, 0},
        {3, false, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const CRoom* room = Room_Data(c.index);
        EXPECT_EQ(room->m_viewsEnabled, c.views);
        EXPECT_EQ(room->m_clearDisplayBuffer, c.clearDisplay);
        EXPECT_EQ(room->m_clearViewBackground, c.clearViewBackground);
        EXPECT_EQ(room->m_layerCount, c.layers);
    }
    // The sequence list: an element for each valid index on the layer "Sequence" at depth 0.
    const CLayer* sequence = Room_Data(3)->m_layerFirst;
    EXPECT_STREQ(sequence->name, "Sequence");
    EXPECT_EQ(sequence->depth, 0);
    ASSERT_EQ(sequence->count, 2);
    // The layer holds the list in reverse: 2, the last in the record, is the first element, and 4
    // is the last.
    EXPECT_EQ(static_cast<const CLayerSequenceElement*>(sequence->first)->sequenceIndex, 2);
    EXPECT_EQ(static_cast<const CLayerSequenceElement*>(sequence->last)->sequenceIndex, 4);
    // The made layer counts as loaded: no later layer id reaches it.
    EXPECT_GE(CLayerManager::HighestLayerId(), sequence->id);
    // This is the only test here that writes sequences, and it frees them itself.
    SequenceManager_FreeAll();
}

TEST_F(RoomLoad, PhysicsFromDataVersionSix)
{
    // The record asks for physics in each case, but at version 5 the room gets none. At version 6
    // the world's rate is the room's own speed, 40. At version 15 with major version 2 it is the
    // header's game speed, 75.9 cut to 75.
    struct Case {
        uint8_t version;
        int32_t major;
        bool physics;
        int32_t rate;
    } cases[] = {
        {5, 1, false, 0},
        {6, 1, true, 40},
        {15, 2, true, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.version));
        GDHeader h;
        h.version = c.version;
        h.majorVersion = c.major;
        h.gameSpeed = 75.9f;
        GDRoom room;
        room.speed = 40;
        room.physics = 1;
        room.gravityX = 9.8f;
        room.gravityY = -0.5f;
        room.pixelsToMetres = 0.25f;
        ASSERT_TRUE(LoadRooms({room}, {}, h)) << m_output;
        const CRoom* r = Room_Data(0);
        EXPECT_EQ(r->m_physicsEnabled, c.physics);
        if (c.physics) {
            // Gravity loses its fraction, 9.8 to 9 and -0.5 to 0, and the world gets the cut
            // values. The scale keeps its fraction.
            EXPECT_EQ(r->m_gravityX, 9);
            EXPECT_EQ(r->m_gravityY, 0);
            EXPECT_EQ(r->m_pixelsToMetres, 0.25f);
            ASSERT_NE(r->m_physicsWorld, nullptr);
            EXPECT_EQ(r->m_physicsWorld->m_updateSpeed, c.rate);
            EXPECT_EQ(r->m_physicsWorld->m_world->GetGravity().x, 9.0f);
            EXPECT_EQ(r->m_physicsWorld->m_world->GetGravity().y, 0.0f);
            EXPECT_EQ(r->m_physicsWorld->m_scale, 0.25f);
        } else {
            EXPECT_EQ(r->m_physicsWorld, nullptr);
        }
        ChunkWalk_FreeGameData();
    }
}

// Every read-back divides by the scale: a definition without a usable one gets no world and a console line.
TEST_F(RoomLoad, PhysicsRoomWithoutAUsableScaleGetsNoWorld)
{
    // NaN compares false with everything, so a test for "0 or less" would let it through; the
    // scale has to be shown to be greater than 0. The load itself still succeeds, and only the
    // room's physics is dropped.
    for (float scale : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(scale);
        GDHeader h;
        h.version = 15;
        h.majorVersion = 2;
        GDRoom room;
        room.name = "rmBad";
        room.physics = 1;
        room.pixelsToMetres = scale;
        ASSERT_TRUE(LoadRooms({room}, {}, h)) << m_output;
        EXPECT_EQ(Room_Data(0)->m_physicsWorld, nullptr);
        EXPECT_NE(m_output.find("Room rmBad: physics disabled, the pixel to metre scale must be greater than 0\n"),
                  std::string::npos)
            << m_output;
        ChunkWalk_FreeGameData();
    }
}

TEST_F(RoomLoad, BackgroundSlotsViewsAndCameras)
{
    std::vector<GDBackground> backgrounds(2);
    backgrounds[0].name = "bg_sky";
    backgrounds[0].itemWidth = 100;
    backgrounds[0].itemHeight = 50;
    backgrounds[1].name = "bg_none";
    backgrounds[1].itemWidth = 0;
    backgrounds[1].itemHeight = 0;
    GDRoom room;
    room.width = 1000;
    room.height = 500;
    // Slot 0 stretches a 100 x 50 background over the 1000 x 500 room, which gives a scale of 10
    // both ways. The other three keep a scale of 1: slot 1 has a width of 0 to divide by, slot 2
    // does not ask for stretching, and slot 3 names background 7 where only two exist.
    room.backgrounds = {Background(0, true), Background(1, true), Background(0, false), Background(7, true)};
    room.views = {View(10), View(11)};
    for (int32_t major : {2, 1}) {
        SCOPED_TRACE(major);
        GDHeader h;
        h.majorVersion = major;
        ASSERT_TRUE(LoadRooms({room}, backgrounds, h)) << m_output;
        const CRoom* r = Room_Data(0);
        const CRoomBackground& s = r->m_backgrounds[0];
        EXPECT_TRUE(s.visible);
        EXPECT_EQ(s.x, 5.0f);
        EXPECT_FALSE(s.vtiled);
        EXPECT_EQ(s.vspeed, 3.0f);
        EXPECT_EQ(s.blend, 0xFFFFFF);
        EXPECT_EQ(s.xscale, 10.0f);
        EXPECT_EQ(s.yscale, 10.0f);
        for (int32_t slot : {1, 2, 3}) { // a background of width 0, no stretch, no such background
            EXPECT_EQ(r->m_backgrounds[slot].xscale, 1.0f) << slot;
            EXPECT_EQ(r->m_backgrounds[slot].yscale, 1.0f) << slot;
        }
        EXPECT_EQ(r->m_backgrounds[4].index, -1);

        const CRoomView& v = r->m_views[1];
        EXPECT_TRUE(v.visible);
        EXPECT_EQ(v.xview, 11.0f);
        EXPECT_EQ(v.wview, 300.0f);
        EXPECT_EQ(v.wport, 600);
        EXPECT_EQ(v.vborder, 17);
        EXPECT_EQ(v.vspeed, 5);
        EXPECT_EQ(v.object, 9);
        EXPECT_EQ(v.surfaceId, -1);
        // Cameras are made only for major version 2, one for each view record and in view order,
        // so the second id follows the first.
        if (major == 2) {
            EXPECT_GE(r->m_views[0].cameraId, 0);
            EXPECT_EQ(v.cameraId, r->m_views[0].cameraId + 1);
        } else {
            EXPECT_EQ(v.cameraId, -1);
        }
        EXPECT_EQ(r->m_views[2].cameraId, -1); // no record: no camera
        ChunkWalk_FreeGameData();
    }
}

TEST_F(RoomLoad, ANinthBackgroundOrViewIsLeftWithOneLine)
{
    GDRoom room;
    room.name = "rm_big";
    for (int32_t i = 0; i < 9; i++) {
        // Index -1 names no background, so this load needs no background chunk.
        room.backgrounds.push_back(Background(-1, false));
        room.views.push_back(View(i));
    }
    ASSERT_TRUE(LoadRooms({room})) << m_output;
    EXPECT_EQ(Count(m_output, "Room rm_big: 9 background records, only the first 8 are used\n"), 1u);
    EXPECT_EQ(Count(m_output, "Room rm_big: 9 view records, only the first 8 are used\n"), 1u);
    // The eighth record still lands in the last slot; only the ninth is left out.
    EXPECT_EQ(Room_Data(0)->m_views[7].xview, 7.0f);
}

TEST_F(RoomLoad, InstanceRecordsArePatchedInPlace)
{
    GDRoom none;
    GDRoom some;
    // The missing middle record keeps its place as a null pointer, so the count is 3 and the third
    // record stays at index 2. The first record has only a code id and the third only a pre-code
    // id, which shows that the two fields are resolved separately.
    some.instances = std::vector<std::optional<GDWords>>{GD_InstanceRecord(1, 2, 0, 100001, 7, -1), std::nullopt,
                                                         GD_InstanceRecord(3, 4, 0, 100002, -1, 8)};
    ASSERT_TRUE(LoadRooms({none, some})) << m_output;
    // An empty list: the record's instance-list offset becomes 0 in the image.
    EXPECT_EQ(U32At(m_roomRecords[0] + 48), 0u);
    EXPECT_EQ(Room_Data(0)->m_instanceDefinitions.count, 0);

    const CRoom* r = Room_Data(1);
    ASSERT_EQ(r->m_instanceDefinitions.count, 3);
    EXPECT_EQ(r->m_instanceDefinitions.records[1], nullptr);
    const auto* first = reinterpret_cast<const RoomInstanceRecord*>(r->m_instanceDefinitions.records[0]);
    const auto* third = reinterpret_cast<const RoomInstanceRecord*>(r->m_instanceDefinitions.records[2]);
    EXPECT_EQ(first->id, 100001);
    // Each code id became the position Code_Add gave it; the records lie in the image.
    ASSERT_NE(Code_Get(first->code), nullptr);
    EXPECT_EQ(Code_Get(first->preCode), nullptr);
    EXPECT_NE(first->code, third->preCode);
    ASSERT_NE(Code_Get(third->preCode), nullptr);
    // The word at 48 in the room record is the offset of its instance list, and the word 4 bytes
    // into that list is the offset of the first record. The pointer's distance from the start of
    // the image equals it, so the record is used in place and not copied.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(first) - m_file.data(), int64_t(U32At(U32At(m_roomRecords[1] + 48) + 4)));
    EXPECT_EQ(Code_Get(third->code), nullptr);
    EXPECT_NE(Code_Get(first->code), Code_Get(third->preCode));
}

TEST_F(RoomLoad, RoomInstanceAddOwnsItsBlockAndLeavesTheImage)
{
    GDRoom room;
    room.instances = std::vector<std::optional<GDWords>>{GD_InstanceRecord(1, 2, 0, 100001), std::nullopt};
    ASSERT_TRUE(LoadRooms({room})) << m_output;
    // A checksum of the whole image; the same value after the two additions shows that none of its
    // bytes were written.
    uint32_t before = CRC32_Buffer(m_file.data(), int(m_file.size()));
    CRoom* r = Room_Data(0);
    int32_t last = g_LastInstanceId;
    EXPECT_EQ(r->AddInstanceDefinition(3, 10.9f, -4.7f), last + 1);
    EXPECT_EQ(g_LastInstanceId, last + 1);
    EXPECT_EQ(r->AddInstanceDefinition(4, 0, 0), last + 2);
    EXPECT_EQ(CRC32_Buffer(m_file.data(), int(m_file.size())), before);
    ASSERT_EQ(r->m_instanceDefinitions.count, 4);
    // Adding moves the loaded records out as well: record 0 no longer lies in the game data, and
    // the null slot keeps its position between the old records and the new.
    EXPECT_FALSE(GameData_Contains(r->m_instanceDefinitions.records[0]));
    EXPECT_EQ(r->m_instanceDefinitions.records[1], nullptr);
    RoomInstanceRecord added;
    std::memcpy(&added, r->m_instanceDefinitions.records[2], sizeof added);
    // Coordinates are cut towards zero, 10.9 to 10 and -4.7 to -4. Comparing the bytes also covers
    // the fields the caller does not pass, such as the scales of 1.
    RoomInstanceRecord expected{10, -4, 3, last + 1, 0, 1.0f, 1.0f, 1.0f, 0, 0xFFFFFFFFu, 0.0f, 0};
    EXPECT_EQ(std::memcmp(&added, &expected, sizeof added), 0);
}

TEST_F(RoomLoad, Backgrounds)
{
    std::vector<GDBackground> b(5);
    b[0].name = "bg_none";
    // A background without a texture item still exists, with size 0 and texture -1. One that is
    // not present, like the next, leaves an empty slot.
    b[0].hasItem = false;
    b[1].present = false;
    b[2].name = "bg_tiles";
    b[2].itemWidth = 64;
    b[2].itemHeight = -2;
    b[2].transparent = true;
    b[2].format = 2;
    b[2].tileWidth = 16;
    b[2].tileHeight = 8;
    b[2].borderX = 2;
    b[2].borderY = 1;
    b[2].columns = 4;
    b[2].framesPerTile = 2;
    b[2].tileCount = 3;
    // More than 32 bits can hold, so a frame time read as a 32-bit number would fail the check.
    b[2].frameTime = 5000000000;
    // One entry for each frame of each tile: 3 tiles x 2 frames = 6.
    b[2].tileTable = {0, 1, 2, 3, 4, 5};
    b[3] = b[2];
    b[3].name = "bg_format1";
    b[3].format = 1;
    b[4] = b[2];
    // Two backgrounds share this name, and the search must return the lower index, 2.
    b[4].name = "bg_tiles";
    // The tile fields are filled in only for major version 2 and format 2. Under major version 1
    // the same record leaves them empty, and the format 1 copy has none either way.
    for (int32_t major : {2, 1}) {
        SCOPED_TRACE(major);
        GDHeader h;
        h.majorVersion = major;
        ASSERT_TRUE(LoadRooms({}, b, h)) << m_output;
        EXPECT_EQ(Background_Count(), 5);
        const CBackground* none = Background_Data(0);
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->width, 0);
        EXPECT_EQ(none->height, 0);
        EXPECT_EQ(none->GetTexture(), -1);
        EXPECT_FALSE(Background_Exists(1));
        for (int32_t index : {1, -1, 5})
            EXPECT_STREQ(Background_GetName(index), "<undefined>");
        EXPECT_EQ(Background_Find("bg_tiles"), 2);
        EXPECT_EQ(Background_Find("BG_TILES"), -1);

        const CBackground* tiles = Background_Data(2);
        EXPECT_EQ(tiles->width, 64);
        EXPECT_EQ(tiles->height, -2);
        EXPECT_TRUE(tiles->transparent);
        EXPECT_FALSE(tiles->smooth);
        EXPECT_NE(tiles->GetTexture(), -1);
        if (major == 2) {
            EXPECT_EQ(tiles->tileWidth, 16);
            EXPECT_EQ(tiles->tileBorderY, 1);
            EXPECT_EQ(tiles->tileColumns, 4);
            EXPECT_EQ(tiles->framesPerTile, 2);
            EXPECT_EQ(tiles->tileCount, 3);
            EXPECT_EQ(tiles->frameTime, 5000000000);
            // The table is a pointer into the file image, 64 bytes into the background's record,
            // and not a copy, so it is valid only as long as the image is.
            EXPECT_EQ(tiles->tileTable, m_file.data() + m_backgroundRecords[2] + 64);
        } else {
            EXPECT_EQ(tiles->tileCount, 0);
            EXPECT_EQ(tiles->tileTable, nullptr);
        }
        const CBackground* format1 = Background_Data(3);
        EXPECT_EQ(format1->tileWidth, 0);
        EXPECT_EQ(format1->framesPerTile, 0);
        EXPECT_EQ(format1->tileTable, nullptr);

        // The start-up's texture pass: a texture of a background's own goes (there are no pixels to
        // remake it from), an item in the game data stays.
        static const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        int32_t own = Texture_CreateFromData(1, 1, white, 4);
        ASSERT_TRUE(Texture_Exists(own));
        // Background 0 has no texture item, so a texture put here counts as its own: the pass
        // below must delete it and set the id back to -1.
        Background_Data(0)->textureId = own;
        intptr_t tilesTexture = tiles->GetTexture();
        Background_InitTextures();
        EXPECT_FALSE(Texture_Exists(own));
        EXPECT_EQ(none->GetTexture(), -1);
        EXPECT_EQ(tiles->GetTexture(), tilesTexture);
        EXPECT_EQ(tiles->width, 64);
        ChunkWalk_FreeGameData();
        // The end of the game deletes the backgrounds with their names.
        Background_Shutdown();
        EXPECT_EQ(Background_Count(), 0);
        EXPECT_EQ(Background_Data(2), nullptr);
    }
}

TEST_F(RoomLoad, AVersionNineHeaderWithNoRoomsEmptiesTheOrder)
{
    GDHeader h;
    h.version = 9;
    h.roomOrder = {0, 1};
    ASSERT_TRUE(LoadRooms({GDRoom{}, GDRoom{}}, {}, h)) << m_output;
    ASSERT_EQ(Room_OrderCount(), 2);
    ChunkWalk_FreeGameData();
    // The second load has to replace the order of two rooms left by the first, even though there
    // is nothing to put in its place.
    h.roomOrder = {};
    ASSERT_TRUE(LoadRooms({}, {}, h)) << m_output;
    EXPECT_EQ(U32At(8 + 8 + 100), 0u); // GEN8 is the first chunk: its count at byte 100
    EXPECT_EQ(Room_OrderCount(), 0);
    EXPECT_EQ(Room_First(), -1);
}

TEST_F(RoomLoad, DuplicatingAnEmptySlotChangesNothing)
{
    GDRoom empty;
    empty.present = false;
    ASSERT_TRUE(LoadRooms({GDRoom{}, empty})) << m_output;
    EXPECT_EQ(Room_Duplicate(1), -1);
    // Assigning fails whether the empty slot is the target or the source, and none of the three
    // refused calls adds a room.
    EXPECT_FALSE(Room_Assign(1, 0));
    EXPECT_FALSE(Room_Assign(0, 1));
    EXPECT_EQ(Room_Count(), 2);
    EXPECT_EQ(Room_Duplicate(0), 2);
    // The copy goes to the end of the table, and its new name ends in its index, 2.
    EXPECT_STREQ(Room_GetName(2), "__newroom2");
}

// Damage inside the room and background records: the load stops with the walk's one line.
TEST_F(RoomLoad, DamagedRecordsFailTheLoadWithOneLine)
{
    GDRoom room;
    room.flags = 0x20000;
    room.instances = std::vector<std::optional<GDWords>>{GD_InstanceRecord(1, 2, 0, 100001)};
    GDLayer map;
    map.type = 4;
    // A well-formed tilemap of width 1 and height 1 with its single cell, so that in each case
    // below the patched word is the only damage.
    map.body = {0, 1, 1, 7};
    room.layers = {map};
    GDBackground tiles;
    tiles.format = 2;
    tiles.framesPerTile = 1;
    tiles.tileCount = 2;
    tiles.tileTable = {0, 1};
    struct Case {
        const char* what;
        size_t field; // bytes into the first room record (or, with background set, the background record)
        bool background;
        uint32_t value;
    } cases[] = {
        {"instance list past the end", 48, false, 0x7FFFFFF0u},
        {"layer list past the end", 88, false, 0x7FFFFFF0u},
        {"room name past the end", 0, false, 0x7FFFFFF0u},
        {"tile table past the end", 48, true, 0x40000000u},
        {"negative frames per tile", 44, true, 0xFFFFFFFFu},
        {"texture item past the end", 16, true, 0x7FFFFFF0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GDWriter w = Begin();
        m_backgroundRecords = GD_WriteBackgrounds(w, {tiles});
        m_roomRecords = GD_WriteRooms(w, {room});
        Finish(w);
        // The file is finished first and then one word is overwritten in the image, so the rest of
        // the file stays consistent with the damage.
        size_t at = (c.background ? m_backgroundRecords[0] : m_roomRecords[0]) + c.field;
        std::memcpy(m_file.data() + at, &c.value, 4);
        Load();
        // Exactly one line: the load must report the damage and then stop, without reporting it
        // again further on.
        EXPECT_EQ(Count(m_output, "Damaged game file"), 1u) << m_output;
        ChunkWalk_FreeGameData();
        Background_Free();
    }
    // Tile count x frames per tile whose byte size would pass 64 bits.
    tiles.framesPerTile = 0x7FFFFFFF;
    // The product is just under 2^62, and at four bytes an entry about 2^64, more than a signed
    // 64-bit size can hold. The limit has to be checked without multiplying first.
    tiles.tileCount = 0x7FFFFFFF;
    GDWriter t = Begin();
    GD_WriteBackgrounds(t, {tiles});
    Finish(t);
    Load();
    EXPECT_EQ(Count(m_output, "Damaged game file"), 1u) << m_output;
    ChunkWalk_FreeGameData();
    Background_Free();
    // A tilemap whose width x height words run past the file.
    GDWriter w = Begin();
    // 0x10000 x 0x10000 is 2^32, which becomes 0 in 32 bits. A size check done in 32 bits would
    // see an empty map and let it through.
    room.layers[0].body = {0, 0x10000, 0x10000};
    GD_WriteRooms(w, {room});
    Finish(w);
    Load();
    EXPECT_EQ(Count(m_output, "Damaged game file"), 1u) << m_output;
}
