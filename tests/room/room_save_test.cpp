// The saved room state: a room with every saved part written and read back, the physics error, and
// blocks cut short or claiming more than they hold.
#include "instance/room_entry.h"
#include "room/room_operations.h"
#include "running_room_fixture.h"

#include <cstring>

#include "core/gc_table.h"
#include "core/object_base.h"
#include "data/buffer.h"
#include "data/buffer_fields.h"
#include "instance/instance_id_map.h"
#include "instance/object_table.h"
#include "physics/physics_world_instances.h"
#include "physics_world/physics_world.h"
#include "support/scoped_room.h"
#include "support/script_values.h"

namespace {

// Each test saves a room into a growing buffer, rewinds it and reads it into a new room, then
// compares fields, chains, byte positions or the verdict. Build makes the room that four of the
// tests forge, cut or reload, and leaves its layer and instances in the members below. The usual
// order is Room_Serialise, DropMethod, End, Seek to the start and Room_Deserialise. A second
// Deserialise needs its own Seek, because the first one moves the position.
class RoomSave : public RunningRoomTest {
protected:
    // A room with settings, a stretched view, two tiles, a layer of every element kind, two active
    // instances and a deactivated one.
    CRoom* Build()
    {
        // Switched on before the instances are made: the older format keeps no instances on
        // layers, and the layer checks below need them there.
        GameData_NewFormat = true;
        CRoom* room = NewRoom();
        g_RunRoom = room;
        room->m_caption = ZyStrDup("Hall");
        room->m_codeText = ZyStrDup("x = 1");
        room->m_width = 800;
        room->m_speed = 60;
        room->m_persistent = true;
        room->m_backgroundColour = 0x102030;
        room->m_backgrounds[1].visible = true;
        room->m_backgrounds[1].index = 4;
        room->m_backgrounds[1].x = 2.5f;
        room->m_viewsEnabled = true;
        room->m_views[2].visible = true;
        // The fractions are deliberate: these two sizes are expected back as 100 and 50, while the
        // background's x of 2.5 keeps its half.
        room->m_views[2].wview = 100.7f;
        room->m_views[2].hview = 50.2f;
        room->m_views[2].xport = 9;
        room->m_views[2].cameraId = 6;
        room->m_tiles = static_cast<CRoomTile*>(
            MemoryManager::Alloc(sizeof(CRoomTile) * 2, __FILE__, __LINE__, true));
        room->m_tiles[0] = CRoomTile{1, 2, 3, 4, 5, 6, 7, 100, 10000001, 1, 1, 0xFFFFFF, 1, true};
        // Differs from the first tile in each field read back later: another id, a negative depth,
        // another blend and visible off. A reader that mixed up the two tiles or slipped by a
        // field would be noticed.
        room->m_tiles[1] = CRoomTile{8, 9, 3, 0, 0, 16, 16, -5, 10000002, 2, 0.5f, 0x00FF00, 0.5f, false};
        // Count and capacity both have to match the array allocated by hand above, which has space
        // for exactly two tiles.
        room->m_tileCount = room->m_tileCapacity = 2;

        m_layer = CLayerManager::AddLayer(room, 10, "main");
        m_layer->x = 3;
        m_layer->hspeed = 1.5f;
        m_method = ZyObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        // An object value does not survive the save: this script is expected back as -1, while the
        // plain number 3 of the end script comes back unchanged.
        m_layer->beginScript.kind = VALUE_OBJECT;
        m_layer->beginScript.obj = m_method;
        m_layer->endScript = V_Real(3);
        m_layer->shader = 2;
        // Element kinds in an order the save does not keep.
        auto* sequence = CLayerManager::NewSequenceElement();
        // The sequence, like the particle system added last, does not appear among the kinds
        // expected after reading. The two stand at either end of the list, so leaving them out
        // must not disturb the elements between.
        CLayerManager::AddElement(room, m_layer, sequence, false);
        auto* tile = CLayerManager::NewTileElement();
        tile->spriteIndex = 5;
        tile->left = 7;
        CLayerManager::AddElement(room, m_layer, tile, false);
        auto* sprite = CLayerManager::NewSpriteElement();
        sprite->spriteIndex = 6;
        sprite->x = 40;
        CLayerManager::AddElement(room, m_layer, sprite, false);
        auto* tilemap = CLayerManager::NewTilemapElement();
        tilemap->tileset = 1;
        tilemap->width = 2;
        tilemap->height = 2;
        // The 16 bytes are 2 × 2 cells of four bytes. With just the last cell set, the saved run
        // is 0, 0, 0, 0x10000005, the pattern ATilemapOfForgedSizeIsRefused looks for in the
        // block.
        tilemap->tiles = static_cast<uint32_t*>(MemoryManager::Alloc(16, __FILE__, __LINE__, true));
        tilemap->tiles[3] = 0x10000005;
        CLayerManager::AddElement(room, m_layer, tilemap, false);
        auto* background = CLayerManager::NewBackgroundElement();
        background->background = static_cast<CLayerBackground*>(
            MemoryManager::Alloc(sizeof(CLayerBackground), __FILE__, __LINE__, true));
        background->background->spriteIndex = 8;
        background->background->imageSpeed = 0.25f;
        CLayerManager::AddElement(room, m_layer, background, false);
        auto* particles = CLayerManager::NewParticleSystemElement();
        CLayerManager::AddElement(room, m_layer, particles, false);

        m_a = RoomEntry_CreateInstanceOnLayer(room, m_layer, m_object, 10, 20);
        m_b = RoomEntry_CreateInstanceOnLayer(room, m_layer, m_object, 30, 40);
        m_c = RoomEntry_CreateInstanceOnLayer(room, m_layer, m_object, 50, 60);
        m_b->i_imageangle = 45;
        m_c->SetDeactivated(true);
        // Applies the deactivation asked for above, so the room is saved with two instances in its
        // active chain and one in its deactivated chain.
        Room_ApplyActivation(room);
        return room;
    }
    // Forgets the method value before the collector could see the layer hold it.
    void DropMethod()
    {
        m_layer->beginScript = V_Real(-1);
    }
    // Follows the element chain from its head, so the result shows the order of the elements as
    // well as their kinds.
    std::vector<uint32_t> Kinds(const CLayer* layer)
    {
        std::vector<uint32_t> out;
        for (CLayerElementBase* e = layer->first; e; e = e->next)
            out.push_back(e->kind);
        return out;
    }
    // Points into the room Build made, as do the three instances below. Whatever a test needs from
    // them has to be copied before End destroys that room.
    CLayer* m_layer = nullptr;
    ZyObjectBase* m_method = nullptr;
    CInstance* m_a = nullptr;
    CInstance* m_b = nullptr;
    CInstance* m_c = nullptr;
};

} // namespace

TEST_F(RoomSave, EverySavedPartReadsBack)
{
    CRoom* room = Build();
    IBuffer buffer(64, BUFFER_GROW, 1);
    Room_Serialise(room, &buffer);
    // Called after the save, so the block is written while the begin script still holds an object.
    DropMethod();
    // The ids are copied out now because the comparisons come after End(room).
    int32_t ids[3] = {m_a->i_id, m_b->i_id, m_c->i_id};
    int32_t layerId = m_layer->id;
    End(room);
    g_RunRoom = nullptr;

    // The same block is read twice, first into a room that is not the running one and then into
    // the running one. The saved fields must agree in both passes; the id map and the layer
    // membership of the instances must not.
    for (bool current : {false, true}) {
        SCOPED_TRACE(current);
        buffer.Seek(BUFFER_SEEK_START, 0);
        CRoom* loaded = NewRoom();
        if (current)
            g_RunRoom = loaded;
        ASSERT_TRUE(Room_Deserialise(loaded, &buffer, current));
        // The reader has to consume exactly what the writer produced. A field read at the wrong
        // width or left unread would make the two numbers differ.
        EXPECT_EQ(buffer.m_position, buffer.m_usedSize);
        EXPECT_STREQ(loaded->m_caption, "Hall");
        EXPECT_STREQ(loaded->m_codeText, "x = 1");
        EXPECT_EQ(loaded->m_width, 800);
        EXPECT_EQ(loaded->m_speed, 60);
        EXPECT_TRUE(loaded->m_persistent);
        EXPECT_EQ(loaded->m_backgroundColour, 0x102030u);
        EXPECT_TRUE(loaded->m_backgrounds[1].visible);
        EXPECT_EQ(loaded->m_backgrounds[1].index, 4);
        EXPECT_EQ(loaded->m_backgrounds[1].x, 2.5f);
        EXPECT_TRUE(loaded->m_viewsEnabled);
        const CRoomView& view = loaded->m_views[2];
        EXPECT_TRUE(view.visible);
        EXPECT_EQ(view.wview, 100.0f);
        EXPECT_EQ(view.hview, 50.0f);
        EXPECT_EQ(view.xport, 9);
        EXPECT_EQ(view.cameraId, 6);
        ASSERT_EQ(loaded->m_tileCount, 2);
        EXPECT_EQ(loaded->m_tiles[1].id, 10000002);
        EXPECT_EQ(loaded->m_tiles[1].depth, -5);
        EXPECT_EQ(loaded->m_tiles[1].blend, 0x00FF00u);
        EXPECT_FALSE(loaded->m_tiles[1].visible);
        // The cached index after reading is 1, the position of the last of the two tiles.
        EXPECT_EQ(loaded->m_cachedTile, 1);

        // The layer is looked up by its old id, so this also shows that layer ids survive the
        // save.
        CLayer* layer = CLayerManager::GetLayerFromID(loaded, layerId);
        ASSERT_NE(layer, nullptr);
        EXPECT_STREQ(layer->name, "main");
        EXPECT_EQ(layer->x, 3);
        EXPECT_EQ(layer->hspeed, 1.5f);
        EXPECT_EQ(layer->beginScript.real, -1.0);
        EXPECT_EQ(layer->endScript.real, 3.0);
        EXPECT_EQ(layer->shader, 2);

        ASSERT_EQ(loaded->m_active.count, 2);
        ASSERT_EQ(loaded->m_deactivated.count, 1);
        CInstance* a = loaded->m_active.first;
        // The active chain keeps its saved order, which lets a and b be matched to ids[0] and
        // ids[1] by position.
        CInstance* b = a->m_roomNext;
        CInstance* c = loaded->m_deactivated.first;
        EXPECT_EQ(a->i_id, ids[0]);
        EXPECT_EQ(b->i_id, ids[1]);
        EXPECT_EQ(c->i_id, ids[2]);
        EXPECT_EQ(b->i_x, 30);
        EXPECT_EQ(b->i_imageangle, 45);
        EXPECT_NE(c->m_instanceFlags & INSTANCE_FLAG_IN_DEACTIVATED_LIST, 0u);
        // Written as backgrounds, tilemaps, sprites, tiles; each element read goes before those read earlier.
        std::vector<uint32_t> groups{LAYER_ELEMENT_TILE, LAYER_ELEMENT_SPRITE, LAYER_ELEMENT_TILEMAP,
                                     LAYER_ELEMENT_BACKGROUND};
        if (current) {
            // Instances on their saved layer: the active ones first, the deactivated one last.
            groups.insert(groups.begin(), {LAYER_ELEMENT_INSTANCE, LAYER_ELEMENT_INSTANCE});
            groups.push_back(LAYER_ELEMENT_INSTANCE);
        }
        // A room that is not current has the four groups alone. The current one has seven
        // elements: instance, instance, tile, sprite, tilemap, background, instance.
        EXPECT_EQ(Kinds(layer), groups);
        for (CInstance* instance : {a, b, c}) {
            // Only the read into the current room enters its instances in the id map. The layer id
            // is restored in both passes, but the on-layer mark is set just where an element
            // really holds the instance.
            EXPECT_EQ(InstanceIdMap_Find(instance->i_id), current ? instance : nullptr);
            EXPECT_EQ(instance->i_layer, layerId);
            EXPECT_EQ((instance->m_instanceFlags & INSTANCE_FLAG_ON_LAYER) != 0, current);
        }
        // Without instances the third element is the tilemap. In the current room two instances
        // come first, so the third is the tile, and the tilemap lies two steps further on.
        CLayerElementBase* third = layer->first->next->next;
        auto* tilemap = static_cast<CLayerTilemapElement*>(current ? third->next->next : third);
        // The cast above is unchecked, so the kind is asserted before the tiles are reached
        // through it.
        ASSERT_EQ(tilemap->kind, uint32_t{LAYER_ELEMENT_TILEMAP});
        EXPECT_EQ(tilemap->tiles[3], 0x10000005u);
        End(loaded);
    }
}

TEST_F(RoomSave, APhysicsRoomRaisesAndWhileCaughtIsWrittenWithoutItsPhysics)
{
    CRoom* room = Build();
    DropMethod();
    IBuffer plain(64, BUFFER_GROW, 1);
    // The reference block, written before the room gets a physics world. The caught save further
    // down must equal it byte for byte.
    Room_Serialise(room, &plain);
    room->m_physicsWorld = PhysicsWorld_Create(60, 0.1f);
    IBuffer refused(64, BUFFER_GROW, 1);
    EXPECT_EQ(Raised([&] { Room_Serialise(room, &refused); }), "ERROR: game_save unavailable for rooms using physics");
    // The error has to come before the first byte is written, so a refused save leaves its buffer
    // empty.
    EXPECT_EQ(refused.m_usedSize, 0);
    IBuffer caught(64, BUFFER_GROW, 1);
    {
        // Within this scope the error does not end the save: it is recorded in g_ErrorFlag and the
        // writing goes on.
        CatchingScope catching;
        // Cleared first, so a flag found set afterwards can only come from this save.
        g_ErrorFlag = false;
        Room_Serialise(room, &caught);
        EXPECT_TRUE(g_ErrorFlag);
    }
    // Asserted before the memcmp, which takes its length from plain and would run past a shorter
    // caught block.
    ASSERT_EQ(caught.m_usedSize, plain.m_usedSize);
    EXPECT_EQ(std::memcmp(caught.m_data, plain.m_data, static_cast<size_t>(plain.m_usedSize)), 0);
    // The pointer is cleared along with the deletion, so later work on the room does not meet a
    // deleted world.
    PhysicsWorld_Delete(room->m_physicsWorld);
    room->m_physicsWorld = nullptr;
}

TEST_F(RoomSave, ShortOrOverclaimingBlocksFail)
{
    CRoom* room = Build();
    IBuffer whole(64, BUFFER_GROW, 1);
    Room_Serialise(room, &whole);
    DropMethod();
    End(room);

    // Every cut of the block fails cleanly and leaves a room that can be destroyed.
    for (int32_t cut = 0; cut < whole.m_usedSize; cut += 13) {
        SCOPED_TRACE(cut);
        // The buffer gets at least one byte, even for the empty cut.
        IBuffer part(cut > 0 ? cut : 1, BUFFER_FIXED, 1);
        part.WriteBytes(whole.m_data, 1, cut);
        // Set by hand so that the used size is the cut itself, including 0, where the buffer is
        // one byte larger than its content.
        part.m_usedSize = cut;
        part.Seek(BUFFER_SEEK_START, 0);
        CRoom* loaded = NewRoom();
        EXPECT_FALSE(Room_Deserialise(loaded, &part, false));
        End(loaded);
    }

    // Counts are held to the bytes that follow: no allocation for what cannot be there.
    struct Case {
        const char* what;
        int32_t tiles;
    };
    for (Case c : {Case{"huge", 0x7FFFFFFF}, Case{"negative", -3}, Case{"one short", 2}}) {
        SCOPED_TRACE(c.what);
        ScopedRoom plain;
        IBuffer block(64, BUFFER_GROW, 1);
        Room_Serialise(&plain, &block);
        // The tile count follows the views; rewrite it and keep one tile's bytes after it.
        int32_t at = block.m_usedSize - 4 * 4;
        // From the tile count to the end, the block of an empty room is four words, so the count
        // sits 16 bytes back. A change to what is written after the tiles would move this
        // position.
        block.Seek(BUFFER_SEEK_START, at);
        BufferField_WriteI32(&block, c.tiles);
        // Fourteen words are 56 bytes, one word for each field of a tile. The "one short" case
        // claims two tiles, which need 112 bytes, so its count is positive and small and must
        // still be refused.
        for (int i = 0; i < 14; i++)
            BufferField_WriteI32(&block, 0);
        block.Seek(BUFFER_SEEK_START, 0);
        CRoom* loaded = NewRoom();
        EXPECT_FALSE(Room_Deserialise(loaded, &block, false));
        // A null array shows that the count was refused before anything was allocated for it.
        EXPECT_EQ(loaded->m_tiles, nullptr);
        End(loaded);
    }
}

// A tilemap whose forged width × height nears 2^62 is refused by its size in words; counted in bytes it
// would overflow (a saved game found so under the undefined-behaviour checker).
TEST_F(RoomSave, ATilemapOfForgedSizeIsRefused)
{
    CRoom* room = Build();
    IBuffer block(64, BUFFER_GROW, 1);
    Room_Serialise(room, &block);
    DropMethod();
    End(room);
    // The tilemap's width and height (2, 2), its frame, then its tiles 0, 0, 0, 0x10000005.
    const uint32_t tail[4] = {0, 0, 0, 0x10000005};
    int32_t at = -1;
    // The pattern is 28 bytes long: width, height and frame take 12 and the four cells 16. The
    // bound keeps the whole comparison inside the used bytes, and the search ends at the first
    // match.
    for (int32_t i = 0; i + 28 <= block.m_usedSize && at < 0; i++) {
        int32_t size[2];
        // Copied out because i advances by single bytes and may not be aligned for an int32_t.
        std::memcpy(size, block.m_data + i, 8);
        // The frame at offset 8 is skipped and not compared, so the cells are looked for at offset
        // 12.
        if (size[0] == 2 && size[1] == 2 && std::memcmp(block.m_data + i + 12, tail, 16) == 0)
            at = i;
    }
    // If the pattern were not found, at would still be -1 and the writes below would land before
    // the block.
    ASSERT_GE(at, 0);
    // The first value squared is just under 2^62 cells, and at four bytes each that nears 2^64,
    // too much for a signed 64-bit number. The second gives 2^60 cells, or 2^62 bytes, which fits
    // but still far exceeds the block.
    for (int32_t forged : {0x7FFFFFFF, 0x40000000}) {
        SCOPED_TRACE(forged);
        std::memcpy(block.m_data + at, &forged, 4);
        std::memcpy(block.m_data + at + 4, &forged, 4);
        block.Seek(BUFFER_SEEK_START, 0);
        CRoom* loaded = NewRoom();
        EXPECT_FALSE(Room_Deserialise(loaded, &block, false));
        End(loaded);
    }
}

// A block the writer made reads back however little follows a layer's elements: each list's count is
// checked against the least bytes its elements take, not more (a room whose last layer held many sprites
// was refused when read again).
TEST_F(RoomSave, ALayerOfManyElementsAtTheEndReadsBack)
{
    constexpr int32_t COUNT = 40;
    // Each kind gets a room of its own, so that its list is the only one with entries and stands
    // close to the end of the block.
    for (uint32_t kind : {LAYER_ELEMENT_SPRITE, LAYER_ELEMENT_TILE, LAYER_ELEMENT_TILEMAP}) {
        SCOPED_TRACE(kind);
        GameData_NewFormat = true;
        CRoom* room = NewRoom();
        g_RunRoom = room;
        CLayer* layer = CLayerManager::AddLayer(room, 0, "last");
        for (int32_t i = 0; i < COUNT; i++) {
            CLayerElementBase* e = nullptr;
            if (kind == LAYER_ELEMENT_SPRITE)
                e = CLayerManager::NewSpriteElement();
            else if (kind == LAYER_ELEMENT_TILE)
                e = CLayerManager::NewTileElement();
            else
                e = CLayerManager::NewTilemapElement(); // no name, no tiles: its least size
            CLayerManager::AddElement(room, layer, e, false);
        }
        IBuffer block(64, BUFFER_GROW, 1);
        Room_Serialise(room, &block);
        End(room);
        g_RunRoom = nullptr;

        block.Seek(BUFFER_SEEK_START, 0);
        CRoom* loaded = NewRoom();
        ASSERT_TRUE(Room_Deserialise(loaded, &block, false));
        EXPECT_EQ(block.m_position, block.m_usedSize);
        ASSERT_NE(loaded->m_layerFirst, nullptr);
        int32_t read = 0;
        // The comparison adds 1 for a match and 0 otherwise, so an element of another kind would
        // leave the total below COUNT.
        for (CLayerElementBase* e = loaded->m_layerFirst->first; e; e = e->next)
            read += e->kind == kind;
        EXPECT_EQ(read, COUNT);
        End(loaded);
    }
}

TEST_F(RoomSave, LoadedRoomsLeaveNothingBehindOnceTheCollectorRan)
{
    CRoom* room = Build();
    IBuffer block(64, BUFFER_GROW, 1);
    Room_Serialise(room, &block);
    DropMethod();
    End(room);
    // Collecting before the count is taken removes what the first room left, so the baseline holds
    // just what outlives any room.
    GC_CollectAll();
    int32_t live = g_GCObjectTable.liveCount;
    // Each round is held to the same baseline, so even one object left by a single load is
    // noticed.
    for (int round = 0; round < 3; round++) {
        block.Seek(BUFFER_SEEK_START, 0);
        CRoom* loaded = NewRoom();
        g_RunRoom = loaded;
        ASSERT_TRUE(Room_Deserialise(loaded, &block, true));
        // Loading must create collector objects; otherwise the equality after the collection would
        // prove nothing.
        EXPECT_GT(g_GCObjectTable.liveCount, live);
        End(loaded);
        GC_CollectAll();
        EXPECT_EQ(g_GCObjectTable.liveCount, live);
    }
}

TEST_F(RoomSave, InstanceRecordsKeepTheReadersOwnMarks)
{
    CInstance saved(5, 6, 100123, m_object, false);
    // Two of these marks describe places the instance occupies and must be dropped on reading. The
    // persistent mark is a property of the instance itself and must be kept.
    saved.m_instanceFlags |= INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_TREE | INSTANCE_FLAG_PERSISTENT;
    saved.i_layer = 9;
    IBuffer plain(64, BUFFER_GROW, 1);
    saved.Serialise(&plain);
    // Neither a path state nor variables: the record ends 0 (no path), alarms before it, layer, 0.
    plain.Seek(BUFFER_SEEK_START, plain.m_usedSize - 3 * 4);
    BufferFieldReader tail{&plain};
    EXPECT_EQ(tail.I32(), 0);
    EXPECT_EQ(tail.I32(), 9);
    EXPECT_EQ(tail.I32(), 0);

    // Setting a position gives the instance a path state, so the second record takes the branch
    // the first one does not.
    saved.SetPathPosition(0.25f);
    IBuffer withPath(64, BUFFER_GROW, 1);
    saved.Serialise(&withPath);
    for (IBuffer* block : {&plain, &withPath}) {
        block->Seek(BUFFER_SEEK_START, 0);
        // Built with zeros and no object, so the id, position and layer checked below must have
        // come from the record.
        CInstance loaded(0, 0, 0, -1, false);
        ASSERT_TRUE(loaded.Deserialise(block, false));
        EXPECT_EQ(loaded.i_id, 100123);
        EXPECT_EQ(loaded.i_x, 5);
        EXPECT_EQ(loaded.i_layer, 9);
        EXPECT_NE(loaded.m_instanceFlags & INSTANCE_FLAG_PERSISTENT, 0u);
        // Marks of structures the new instance is not in are not taken from the record.
        EXPECT_EQ(loaded.m_instanceFlags & (INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_TREE), 0u);
        EXPECT_EQ(loaded.m_pathTimeline != nullptr, block == &withPath);
        if (loaded.m_pathTimeline) {
            EXPECT_EQ(loaded.m_pathTimeline->pathPosition, 0.25f);
        }
    }
}

// The check mode reads the whole block with the same verdicts as a real read, and its instances join
// nothing: no id map entry, no object list, no room list, no collector object left behind.
TEST_F(RoomSave, ACheckedBlockGivesTheReadsVerdictAndKeepsNoInstance)
{
    CRoom* room = Build();
    IBuffer whole(64, BUFFER_GROW, 1);
    Room_Serialise(room, &whole);
    int32_t id = m_a->i_id;
    DropMethod();
    End(room);
    g_RunRoom = nullptr;
    GC_CollectAll();
    int32_t live = g_GCObjectTable.liveCount;
    // Like the collector count above, this is measured once the saved room is gone, so a scratch
    // instance left in the object's list would raise it.
    int32_t listed = Object_Data(m_object)->m_instances.count;

    whole.Seek(BUFFER_SEEK_START, 0);
    CRoom* scratch = NewRoom();
    g_RunRoom = scratch;
    // The first flag asks for a current room and the last for the check mode. The check mode has
    // to win: the counts and lookups below expect no instance to be registered.
    ASSERT_TRUE(Room_Deserialise(scratch, &whole, true, true)) << "read as a room that is not current";
    EXPECT_EQ(whole.m_position, whole.m_usedSize);
    EXPECT_EQ(scratch->m_active.count, 0);
    EXPECT_EQ(scratch->m_deactivated.count, 0);
    EXPECT_EQ(InstanceIdMap_Find(id), nullptr);
    EXPECT_EQ(Object_Data(m_object)->m_instances.count, listed);
    End(scratch);
    g_RunRoom = nullptr;
    GC_CollectAll();
    EXPECT_EQ(g_GCObjectTable.liveCount, live);

    // Steps of 7 shift the cut within a four-byte word each time, as 7 leaves 3 when divided by 4.
    for (int32_t cut = 0; cut < whole.m_usedSize; cut += 7) {
        IBuffer part(cut > 0 ? cut : 1, BUFFER_FIXED, 1);
        part.WriteBytes(whole.m_data, 1, cut);
        part.m_usedSize = cut;
        // Both modes read the same shortened bytes, rewound in between, so a cut accepted by one
        // and refused by the other would be reported with its mode.
        for (bool check : {false, true}) {
            part.Seek(BUFFER_SEEK_START, 0);
            CRoom* loaded = NewRoom();
            EXPECT_FALSE(Room_Deserialise(loaded, &part, false, check)) << cut << " check " << check;
            End(loaded);
        }
    }
}
