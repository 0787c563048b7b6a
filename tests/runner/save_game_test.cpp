// Saved games end to end: the byte layout, a save and load across the step with rooms, instances, globals
// and ids, the queue rules, damaged saves refused without a change, and saves that fail without harm.
#include "draw/draw_setup.h"
#include "room/room_setup.h"
#include "support/run_loop_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "core/debugger_link.h"
#include "core/numbers.h"
#include "core/object_base.h"
#include "core/property_map.h"
#include "core/string_record.h"
#include "data/buffer.h"
#include "data/buffer_fields.h"
#include "gpu/camera.h"
#include "gpu/graphics.h"
#include "instance/collision_query.h"
#include "instance/game_builtins.h"
#include "instance/instance_activation.h"
#include "instance/instance_chain.h"
#include "instance/instance_ops.h"
#include "os/load_save.h"
#include "physics/physics_world_instances.h"
#include "physics_world/physics_world.h"
#include "platform/virtual_keys.h"
#include "room/layer_manager.h"
#include "room/room_table.h"
#include "runner/game_header.h"
#include "runner/save_game.h"
#include "runner/save_game_builtins.h"
#include "runner/step.h"
#include "script/code_variable.h"
#include "sprite/sprite_table.h"
#include "support/builtin_calls.h"
#include "support/temp_dir.h"

namespace {

// Little-endian bytes as the typed writes of an alignment-1 buffer lay them down.
struct Bytes {
    // The expected bytes pile up in this string. The writers return the object itself, so a layout
    // is spelled as one chain in the order the save writes it.
    std::string s;
    // The four bytes go in as the host holds them, which is little-endian on the platforms where
    // the comparison with a save can hold.
    Bytes& I32(int32_t v)
    {
        s.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& F64(double v)
    {
        s.append(reinterpret_cast<const char*>(&v), 8);
        return *this;
    }
    // The count is strlen plus one, so the closing NUL is part of the text: "Pts" takes 4 bytes
    // and an empty text takes 1.
    Bytes& Text(const char* t)
    {
        s.append(t, std::strlen(t) + 1);
        return *this;
    }
};

// Copies the half-open range from..to, so the result outlives the buffer and may be compared after
// the buffer is freed.
std::string BytesOf(const IBuffer* b, int32_t from, int32_t to)
{
    return std::string(reinterpret_cast<const char*>(b->m_data) + from, size_t(to - from));
}

RValue CallBuiltin(BuiltinFunction f, std::initializer_list<RValue> args)
{
    return Builtin_CallFunction(f, args);
}

// Fixture for the save cases. Build makes a game with known values, Save turns it into bytes, and
// BufferOf puts bytes, whole or altered, back into a buffer that can be queued for loading.
// RecordOf, RowsEnd and Patch find and overwrite single fields in those bytes. Offsets hold for
// alignment-1 saves, where no padding lies between fields.
class SaveGame : public RunLoopFixture {
protected:
    void SetUp() override
    {
        RunLoopFixture::SetUp();
        // The variable table is made anew so that slots registered by an earlier case don't shift
        // the ones added here.
        Code_Variable_Free();
        Code_Variable_Init(2, 0, 0);
        // The offset is kept without its base because the same number is later added to
        // OBJECT_FIRST_SLOT_ID to reach the variable on an instance.
        m_hp = Code_Variable_FindOrAddSlot(nullptr, "hp") - VARIABLE_ID_USER_BASE;
        m_name = Code_Variable_FindOrAddSlot(nullptr, "name") - VARIABLE_ID_USER_BASE;
        // Two slots, matching the two globals that Build fills through Global(0) and Global(1).
        g_GlobalObject = ZyObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        Run_InitState();
        // The queued load is process-wide state: one left over from another case would be applied
        // by the first step here.
        Run_ClearQueuedLoad();
        m_home.Open(m_dir.File("home"));
    }
    void TearDown() override
    {
        // Cleared before Buffer_FreeAll below, so the queue does not go on naming a buffer that is
        // gone.
        Run_ClearQueuedLoad();
        RunLoopFixture::TearDown();
        Buffer_FreeAll();
        g_GlobalObject = nullptr;
        Code_Variable_Free();
        m_home.Close();
    }

    // Room 0 persistent, left with one instance in it; room 1 current with a ship (variables, a path
    // state) and a deactivated rock; run state and globals set.
    void Build()
    {
        m_ship = AddObject("obj_ship");
        m_rock = AddObject("obj_rock");
        Link();
        MakeRooms(2);
        // The persistent mark is set on the room table's entry before the start and on the running
        // room after it. SwitchRoom(1) then leaves room 0 with its instance kept, which gives the
        // save a second room to write.
        Room_Data(0)->m_persistent = true;
        Run_StartGame();
        g_RunRoom->m_persistent = true;
        m_keptId = Run_InstanceCreate(m_ship, 5, 6)->i_id;
        SwitchRoom(1);
        CInstance* ship = Run_InstanceCreate(m_ship, 100, 200);
        (*Object_ValueForId(ship, OBJECT_FIRST_SLOT_ID + m_hp)) = V_Real(7);
        (*Object_ValueForId(ship, OBJECT_FIRST_SLOT_ID + m_name)) = V_String("kite");
        // Gives the ship a path state, which the load must bring back. It also lengthens the
        // ship's record, and the variable offsets used by the damage cases count on that length.
        ship->SetPathPosition(0.5f);
        m_shipId = ship->i_id;
        // An unusual x that a float holds exactly, so RecordOf can find the rock by searching for
        // these four bytes.
        CInstance* rock = Run_InstanceCreate(m_rock, 12345.5f, 9);
        m_rockId = rock->i_id;
        // Deactivated by id, then the lists are updated before a save is taken; the load case
        // expects the rock on the room's deactivated chain.
        Instance_DeactivateTarget(nullptr, nullptr, m_rockId);
        UpdateActiveLists();
        // The values differ from those Run_InitState sets (score 0, lives -1, health 100, health
        // hidden), so a load that merely reset the state would be noticed.
        Run_Command& r = g_RunCommand;
        r.gameId = 9;
        r.score = 42;
        r.lives = 3;
        r.health = 55.5;
        r.showHealth = true;
        // The old caption's reference is given up before the pointer is overwritten, or it would
        // leak.
        RefString_Release(r.captionScore);
        r.captionScore = RefString_Create("Pts");
        RValue a = V_Real(2.5), b = V_String("g");
        RValue_Assign(Global(0), &a);
        RValue_Assign(Global(1), &b);
        // The global keeps the string after this release, which drops the local value's own
        // reference. The number in a holds no reference and needs none.
        RValue_Release(&b);
    }
    // Answers a pointer into the global object's slot, so callers can both read and assign through
    // it; p is 0 or 1 here.
    RValue* Global(int32_t p) { return Object_ValueForId(g_GlobalObject, VARIABLE_ID_USER_BASE + p); }

    // The current game saved into a new alignment-1 buffer: its bytes.
    std::string Save()
    {
        // Alignment 1 keeps padding out, so a field's offset is the sum of the sizes before it.
        // The buffer grows when the save exceeds 1024 bytes.
        int32_t index = Buffer_New(1024, BUFFER_GROW, 1);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and can't
        // be used in a function that returns a string.
        EXPECT_TRUE(Run_SaveGame(index));
        IBuffer* b = Buffer_Get(index);
        // After a save the position stands just past the last byte written, so it serves as the
        // length. The bytes are copied out before the buffer is freed.
        std::string bytes = BytesOf(b, 0, b->m_position);
        Buffer_Free(index);
        return bytes;
    }
    // Answers the index of a new buffer holding these bytes. The caller frees it, or leaves it to
    // Buffer_FreeAll in TearDown.
    static int32_t BufferOf(const std::string& bytes)
    {
        // An empty string still asks for one byte of capacity; the cut at byte 0 in the damage
        // case comes through here.
        int32_t index = Buffer_New(int32_t(bytes.size() > 0 ? bytes.size() : 1), BUFFER_GROW, 1);
        IBuffer* b = Buffer_Get(index);
        b->WriteArray(BUFFER_U8, bytes.data(), int32_t(bytes.size()));
        return index;
    }
    // Where a float of the saved instance at x lies: its record starts 52 bytes before.
    static size_t RecordOf(const std::string& save, float x)
    {
        // The first match wins, so x must be a value whose four bytes occur nowhere earlier in the
        // save. If 100.0f were found at 300, the record would start at 248.
        size_t at = save.find(std::string(reinterpret_cast<const char*>(&x), 4));
        EXPECT_NE(at, std::string::npos);
        return at - 52;
    }
    // Rows 1 to 18 end here in an alignment-1 save of Build's game.
    static size_t RowsEnd() { return 4 * 8 + 4 + 4 * 2 + 8 + 8 + 4 + 9 + 4 * 3; }
    // Overwrites four bytes in place, so the save keeps its length and later offsets stay right.
    // The offset must leave four bytes before the end of the string.
    static void Patch(std::string* save, size_t offset, int32_t value) { std::memcpy(&(*save)[offset], &value, 4); }

    // Points HOME at a directory of the case's own while it runs, so save files land in the
    // temporary directory and not in the user's save area.
    struct Home {
        std::string old;
        bool had = false;
        void Open(const std::string& path)
        {
            const char* h = std::getenv("HOME");
            // Whether HOME existed is kept apart from its text: an unset variable and an empty one
            // both give an empty string, but Close has to restore them differently.
            had = h != nullptr;
            // Copied at once, since the setenv below may invalidate the pointer getenv returned.
            old = h ? h : "";
            mkdir(path.c_str(), 0700);
            setenv("HOME", path.c_str(), 1);
            SaveArea_SetGameName("savegame");
            // Set to null once HOME and the game name are in place, so a prefix made for an
            // earlier case does not carry over into this one.
            SavePrePend_Set(nullptr);
            SaveArea_SetSandbox(true);
        }
        void Close()
        {
            SaveArea_SetGameName(nullptr);
            SavePrePend_Set(nullptr);
            if (had)
                setenv("HOME", old.c_str(), 1);
            else
                unsetenv("HOME");
        }
    };

    TempDir m_dir;
    Home m_home;
    int32_t m_hp = 0, m_name = 0, m_ship = 0, m_rock = 0;
    // Ids are kept rather than instance pointers: a load rebuilds the instances, so the cases look
    // them up again through the id map.
    int32_t m_keptId = 0, m_shipId = 0, m_rockId = 0;
};

TEST(RunState, DefaultsAndTheMultiplyWithCarryGenerator)
{
    // Set to some other value first, so the check below shows that Run_InitState really resets it.
    g_ApplicationSurface = 3;
    Run_InitState();
    const Run_Command& r = g_RunCommand;
    EXPECT_EQ(r.score, 0);
    EXPECT_EQ(r.lives, -1);
    EXPECT_EQ(r.health, 100);
    EXPECT_EQ(r.cursorSprite, -1);
    EXPECT_TRUE(r.showScore && !r.showLives && !r.showHealth && r.drawEventsEnabled);
    EXPECT_STREQ(r.captionScore->text, "Score: '");
    EXPECT_STREQ(r.captionLives->text, "Lives: ");
    EXPECT_STREQ(r.captionHealth->text, "Health: ");
    EXPECT_EQ(uint32_t(g_ApplicationSurface), 0xFEEEDEADu);
    // With both seeds at 1 the halves become 36969 and 18000, and 36969 * 65536 + 18000 =
    // 2422818384. Next, the low 16 bits of 36969 * 36969 are 19217 and those of 18000 * 18000 are
    // 55552, and 19217 * 65536 + 55552 = 1259460864.
    uint32_t z = 1, w = 1;
    EXPECT_EQ(Random_MultiplyWithCarry(&z, &w), 2422818384u);
    EXPECT_EQ(Random_MultiplyWithCarry(&z, &w), 1259460864u);
}

// The end of a pass: the captions go, game_id is 0 again, the application surface is none, and the
// collector's final clean-up empties every object pool.
TEST(RunState, ReleaseFreesTheCaptionsAndEmptiesThePools)
{
    Run_InitState();
    g_RunCommand.gameId = 12;
    g_ApplicationSurface = 3;
    ZyObjectBase* spare = ZyObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    ZyObjectBase::Destroy(spare, false);
    ASSERT_NE(g_ObjectPools[OBJECT_KIND_STRUCT], nullptr) << "a destroyed object waits in its pool";

    Run_ReleaseState();
    const Run_Command& r = g_RunCommand;
    EXPECT_EQ(r.captionScore, nullptr);
    EXPECT_EQ(r.captionLives, nullptr);
    EXPECT_EQ(r.captionHealth, nullptr);
    EXPECT_EQ(r.gameId, 0);
    EXPECT_EQ(uint32_t(g_ApplicationSurface), 0xFEEEDEADu);
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; kind++)
        EXPECT_EQ(g_ObjectPools[kind], nullptr) << kind;
    // The run state is process-wide, so the captions are made again for whatever case runs next.
    Run_InitState();
}

// Builds the expected bytes by hand for the leading rows, then checks the following blocks against
// what their own writers produce, moving an offset along by each block's length.
TEST_F(SaveGame, RowsBlocksAndCountsLieWhereTheLayoutPutsThem)
{
    Build();
    g_RunCommand.cursorSprite = 4;
    g_RunCommand.stepCount = 11;
    // A null caption is the edge case here: it has to be written as an empty text, not skipped, or
    // the rows after it would shift.
    RefString_Release(g_RunCommand.captionLives);
    g_RunCommand.captionLives = nullptr;
    std::string save = Save();
    Bytes rows;
    rows.I32(852).I32(9).I32(1).I32(-1).I32(0).I32(42).I32(1).I32(0).Text("Pts").I32(3).I32(0).Text("");
    rows.F64(55.5).I32(1).Text("Health: ").I32(4).I32(11).I32(1);
    // RowsEnd counts 32 + 4 + 8 + 8 + 8 + 4 + 9 + 12 = 85 bytes with the caption "Lives: ", which
    // takes 8 with its NUL. The null caption takes 1, so 78 remain.
    ASSERT_EQ(rows.s.size(), RowsEnd() - 7) << "no lives caption: only its NUL";
    // Written out as literal bytes, 852 being 3 * 256 + 84, so the byte order is pinned down
    // without relying on the host order that Bytes uses.
    EXPECT_EQ(save.substr(0, 4), std::string("\x54\x03\x00\x00", 4));
    EXPECT_EQ(save.substr(0, rows.s.size()), rows.s);

    // The lengths of these blocks depend on the game's state, so each is written alone into an
    // empty growing buffer and its final position is taken as its size.
    IBuffer globals(0, BUFFER_GROW, 1), cameras(0, BUFFER_GROW, 1), keys(0, BUFFER_GROW, 1);
    Variable_Global_Save(&globals);
    CameraManager_Write(&cameras);
    VirtualKey_Save(&keys);
    size_t at = rows.s.size();
    EXPECT_EQ(save.substr(at, size_t(globals.m_position)), BytesOf(&globals, 0, globals.m_position));
    at += size_t(globals.m_position);
    EXPECT_EQ(save.substr(at, size_t(cameras.m_position)), BytesOf(&cameras, 0, cameras.m_position));
    at += size_t(cameras.m_position);
    EXPECT_EQ(save.substr(at, 16), Bytes().I32(2).I32(g_LastInstanceId).I32(g_RoomLastTileId).I32(1).s);
    // The virtual keys close the save, so they are compared from the end; the lengths of the room
    // and instance records before them need not be known.
    EXPECT_EQ(save.substr(save.size() - size_t(keys.m_position)), BytesOf(&keys, 0, keys.m_position));

    EXPECT_FALSE(Run_SaveGame(4321)) << "no such buffer";
}

// Saves, changes the game, queues the load and checks that nothing moves until
// Run_ApplyQueuedLoad, after which the saved values, instances, lists and id counter must be back.
TEST_F(SaveGame, ALoadWaitsForTheNextStepThenRestoresTheWholeGame)
{
    Build();
    // Smaller than the save on purpose, so the builtin has to grow it.
    int32_t slot = Buffer_New(64, BUFFER_GROW, 1);
    CallBuiltin(F_GameSaveBuffer, {V_Real(slot)});
    std::string saved = BytesOf(Buffer_Get(slot), 0, Buffer_Get(slot)->m_position);
    ASSERT_GT(Buffer_Get(slot)->m_position, 0) << "the position stays after the save: the load rewinds it";
    // Read before the extra instance below takes an id, so it equals the counter the save holds.
    int32_t counter = g_LastInstanceId;

    // The game moves on: state, globals and instances change.
    g_RunCommand.score = 0;
    RValue changed = V_Real(99);
    RValue_Assign(Global(0), &changed);
    CInstance* ship = InstanceIdMap_Find(m_shipId);
    ship->i_x = 1;
    (*Object_ValueForId(ship, OBJECT_FIRST_SLOT_ID + m_hp)) = V_Real(0);
    // Made after the save, so the load has to remove it; it also moves the id counter on, which
    // the load has to undo.
    int32_t extraId = Run_InstanceCreate(m_rock, 3, 3)->i_id;

    CallBuiltin(F_GameLoadBuffer, {V_Real(slot)});
    EXPECT_EQ(g_RunCommand.score, 0) << "nothing changes before the step";
    EXPECT_NE(InstanceIdMap_Find(extraId), nullptr);

    ASSERT_TRUE(Run_ApplyQueuedLoad());
    // Saving again compares the whole state at once: a field lost or reordered by the load would
    // change the bytes. It comes before the checks below that create an instance and switch rooms.
    EXPECT_EQ(Save(), saved) << "the loaded game saves to the same bytes";
    EXPECT_EQ(g_RunCommand.score, 42);
    EXPECT_EQ(g_RunCommand.health, 55.5);
    EXPECT_STREQ(g_RunCommand.captionScore->text, "Pts");
    EXPECT_EQ(Global(0)->real, 2.5);
    EXPECT_STREQ(Global(1)->str->text, "g");
    EXPECT_EQ(InstanceIdMap_Find(extraId), nullptr);
    CInstance* back = InstanceIdMap_Find(m_shipId);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->i_x, 100);
    EXPECT_EQ((*Object_ValueForId(back, OBJECT_FIRST_SLOT_ID + m_hp)).real, 7);
    EXPECT_STREQ((*Object_ValueForId(back, OBJECT_FIRST_SLOT_ID + m_name)).str->text, "kite");
    ASSERT_NE(back->m_pathTimeline, nullptr);
    EXPECT_EQ(back->m_pathTimeline->pathPosition, 0.5f);
    EXPECT_TRUE(InstanceChain_Holds(&g_RunRoom->m_active, back));
    CInstance* rock = InstanceIdMap_Find(m_rockId);
    ASSERT_NE(rock, nullptr);
    EXPECT_TRUE(InstanceChain_Holds(&g_RunRoom->m_deactivated, rock));
    // The other ship belongs to room 0, which is not running, so it isn't counted in the object's
    // list.
    EXPECT_EQ(Object_Data(m_ship)->m_instances.count, 1);
    EXPECT_EQ(Object_Data(m_rock)->m_instances.count, 0) << "the deactivated rock joins no list";
    EXPECT_EQ(g_RunRoom, Run_RoomRecord(1));

    // The persistent room left earlier comes back with its instance, which the room finds on re-entry.
    ASSERT_NE(Run_RoomRecord(0), nullptr);
    ASSERT_NE(Run_RoomRecord(0)->m_active.first, nullptr);
    EXPECT_EQ(Run_RoomRecord(0)->m_active.first->i_id, m_keptId);
    EXPECT_EQ(g_LastInstanceId, counter);
    EXPECT_EQ(Run_InstanceCreate(m_rock, 0, 0)->i_id, counter + 1) << "ids continue from the saved counter";
    // Entering the room through the ordinary switch shows that it is the restored record that is
    // used, not a fresh room.
    SwitchRoom(0);
    EXPECT_NE(InstanceIdMap_Find(m_keptId), nullptr);
}

// A counter at the integer end, from the save or from the file's last id, hands out ids that are ids: the
// next one starts over from the file's last id, which is held below the end.
TEST_F(SaveGame, ACounterAtTheIntegerEndStillHandsOutIds)
{
    Build();
    // Room_SetLastInstanceId changes process-wide state below, so the value is put back at the
    // end.
    int32_t fileLast = g_RoomLastInstanceId;
    struct Case {
        int32_t fileLast, saved; // the header's last id and the counter the save holds
        int32_t created, added;  // the ids instance_create and then room_instance_add hand out
    } cases[] = {
        {5000000, INT32_MAX, 5000001, 5000002},
        {INT32_MAX, 6000000, 6000001, 6000002},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX},
    };
    std::string base = Save();
    // In the first case the counter is at the end, so the ids restart after 5000000: 5000001, then
    // 5000002. In the third the file's last id is held at INT32_MAX - 1, so both requests restart
    // from there and give INT32_MAX. In the last the counter steps to INT32_MAX by itself, and the
    // next request restarts to the same id.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fileLast << " " << c.saved);
        int32_t fresh = BufferOf(base); // without the instance the case before made
        CallBuiltin(F_GameLoadBuffer, {V_Real(fresh)});
        ASSERT_TRUE(Run_ApplyQueuedLoad());
        Buffer_Free(fresh);
        Room_SetLastInstanceId(c.fileLast);
        EXPECT_LT(g_RoomLastInstanceId, INT32_MAX);
        // Set straight before the save is taken, so the save holds exactly this counter whatever
        // the load and the call above left in it.
        g_LastInstanceId = c.saved;
        int32_t slot = BufferOf(Save());
        CallBuiltin(F_GameLoadBuffer, {V_Real(slot)});
        ASSERT_TRUE(Run_ApplyQueuedLoad());
        EXPECT_EQ(g_LastInstanceId, c.saved);
        CInstance* made = Run_InstanceCreate(m_rock, 1, 2);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->i_id, c.created);
        EXPECT_EQ(InstanceIdMap_Find(c.created), made);
        // The room definition draws on the same counter as the instance above, so its id shows the
        // state that the creation left behind.
        EXPECT_EQ(Run_RoomRecord(0)->AddInstanceDefinition(m_rock, 3, 4), c.added);
        Buffer_Free(slot);
    }
    Room_SetLastInstanceId(fileLast);
}

// A loaded instance without its layer joins the layer at its depth; depths past the integer range, from
// the save, are held at its ends and NaN reads as 0.
TEST_F(SaveGame, ALoadedInstanceOfAnyDepthJoinsALayerInRange)
{
    // Switched on before Build so that the rooms are made with layers in use, and put back at the
    // end because the flag is global.
    bool newFormat = GameData_NewFormat;
    GameData_NewFormat = true;
    Build();
    struct Case {
        float depth;
        int32_t layerDepth;
    } cases[] = {{1e30f, INT32_MAX}, {-1e30f, INT32_MIN}, {std::nanf(""), 0}, {-7.9f, -7}};
    // Each turn works on the ship the previous load brought back. Depths are cut towards zero, so
    // -7.9 gives layer depth -7 and not -8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        CInstance* ship = InstanceIdMap_Find(m_shipId);
        ASSERT_NE(ship, nullptr);
        ship->i_depth = c.depth;
        ship->i_layer = -1; // saved without its layer: the load places it by depth
        int32_t slot = BufferOf(Save());
        CallBuiltin(F_GameLoadBuffer, {V_Real(slot)});
        ASSERT_TRUE(Run_ApplyQueuedLoad());
        Buffer_Free(slot);
        CInstance* back = InstanceIdMap_Find(m_shipId);
        ASSERT_NE(back, nullptr);
        CLayer* layer = CLayerManager::GetLayerFromID(g_RunRoom, back->i_layer);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->depth, c.layerDepth);
    }
    GameData_NewFormat = newFormat;
}

// Loaded instances are placed again: the collision queries find the active ship where it was saved and
// never the deactivated rock, with and without the tree.
TEST_F(SaveGame, LoadedInstancesAreFoundWhereTheyWereSaved)
{
    Sprite_Init();
    int32_t box = Sprite_Create();
    CSprite* sprite = Sprite_Data(box);
    sprite->m_width = sprite->m_height = 16;
    sprite->m_frameCount = 1;
    // The edges are inclusive: 0 to 15 covers 16 pixels, matching the width and height.
    sprite->m_bbox = SpriteBox{0, 0, 15, 15};
    Build();
    // Sprites are given before the save, so the loaded instances have boxes to collide with.
    InstanceIdMap_Find(m_shipId)->SetSpriteIndex(box);
    InstanceIdMap_Find(m_rockId)->SetSpriteIndex(box);
    std::string saved = Save();
    InstanceIdMap_Find(m_shipId)->i_x = 700; // moved after the save
    int32_t slot = BufferOf(saved);
    CallBuiltin(F_GameLoadBuffer, {V_Real(slot)});
    ASSERT_TRUE(Run_ApplyQueuedLoad());

    CInstance* probe = Run_InstanceCreate(m_rock, 0, 0);
    probe->SetSpriteIndex(box);
    // The turn without the tree has to come first, since nothing in the loop takes the tree away
    // again. The ship's box covers 100..115 by 200..215 and the probe at (108, 205) covers
    // 108..123 by 205..220, so they overlap; at x 700 they would meet only if the move after the
    // save had survived.
    for (bool tree : {false, true}) {
        if (tree)
            Collision_PrepareTree(COLLISION_TARGET_ALL, nullptr);
        EXPECT_TRUE(Collision_PlaceMeeting(probe, m_shipId, 108, 205)) << "tree " << tree;
        EXPECT_FALSE(Collision_PlaceMeeting(probe, m_shipId, 700, 200)) << "tree " << tree;
        EXPECT_FALSE(Collision_PlaceMeeting(probe, m_rockId, 12345.5f, 9)) << "tree " << tree;
    }
    Sprite_Free();
}

// Shows the order inside a step: the queued load is taken first and the step counted afterwards.
// Loading after the count would leave 0, and no load at all would leave 501.
TEST_F(SaveGame, TheStepAppliesTheQueuedLoadFirstAndAnAlignedBufferLoadsBack)
{
    Build();
    int32_t slot = Buffer_New(64, BUFFER_GROW, 8);
    ASSERT_TRUE(Run_SaveGame(slot));
    EXPECT_EQ(Buffer_Get(slot)->m_data[7], 0) << "the game id starts on the next multiple of 8";
    g_RunCommand.score = 1;
    g_RunCommand.stepCount = 500;
    ASSERT_TRUE(Run_QueueLoadBuffer(slot));
    DoAStep();
    EXPECT_EQ(g_RunCommand.score, 42);
    EXPECT_EQ(g_RunCommand.stepCount, 1) << "restored at the step's start, then counted by it";
    // Changed again so that a second application of the same load would show as 42.
    g_RunCommand.score = 7;
    DoAStep();
    EXPECT_EQ(g_RunCommand.score, 7) << "the queued load is applied once";
}

// The step count comes back from the save as written; the step counts on from it, and from 0 past the
// integer end.
TEST_F(SaveGame, ARestoredStepCountIsCountedOnByTheStep)
{
    Build();
    struct Case {
        int32_t saved, after;
    } cases[] = {{INT32_MAX, 0}, {INT32_MAX - 1, INT32_MAX}, {-5, -4}, {41, 42}};
    // INT32_MAX goes to 0 instead of overflowing, while a negative count is not corrected: -5
    // simply becomes -4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        g_RunCommand.stepCount = c.saved;
        int32_t slot = BufferOf(Save());
        // Zeroed after the save, so a step that ignored the load would give 1, which none of the
        // cases expects.
        g_RunCommand.stepCount = 0;
        ASSERT_TRUE(Run_QueueLoadBuffer(slot));
        DoAStep();
        EXPECT_EQ(g_RunCommand.stepCount, c.after);
        Buffer_Free(slot);
    }
}

// Runs queue situations from a table. The score tells which load took effect: 42 comes from the
// good save, and 0 means that no load was applied.
TEST_F(SaveGame, QueueRules)
{
    Build();
    std::string good = Save();
    std::string old = good;
    // A save with a version the load refuses. If it were the one applied, the score would stay 0,
    // so it marks the load that must lose.
    Patch(&old, 0, 851);
    LoadSave_WriteSaveFile("slot.sav", good.data(), int64_t(good.size()));
    struct Case {
        const char* what;
        std::function<void()> act;
        std::string output;
        int32_t score; // after the step
        int32_t kept;  // buffers the case made for itself, which stay; a file load's own goes after the step
    };
    int32_t live = 0;
    std::vector<Case> cases = {
        {"a missing buffer", [] { CallBuiltin(F_GameLoadBuffer, {V_Real(777)}); },
         "WARNING: No buffer available for 777\n", 0, 0},
        {"a queued buffer deleted before the step",
         [&] {
             int32_t b = BufferOf(good);
             CallBuiltin(F_GameLoadBuffer, {V_Real(b)});
             Buffer_Free(b);
             // The index is known only once the case has run, so it is passed out for the warning
             // expected later.
             live = b;
         },
         "", 0, 0},
        {"a second buffer load replaces the first",
         [&] {
             // Both buffers belong to the case and stay alive, which is why two are expected to
             // remain.
             CallBuiltin(F_GameLoadBuffer, {V_Real(BufferOf(old))});
             CallBuiltin(F_GameLoadBuffer, {V_Real(BufferOf(good))});
         },
         "", 42, 2},
        {"loads while a file load is pending are ignored",
         [&] {
             RValue name = V_String("slot.sav");
             CallBuiltin(F_GameLoad, {name});
             CallBuiltin(F_GameLoadBuffer, {V_Real(BufferOf(old))});
             RValue again = V_String("slot.sav");
             CallBuiltin(F_GameLoad, {again});
         },
         "WARNING: Load game being ignored due to load game already queued\n"
         "WARNING: Load game being ignored due to load game already queued\n",
         42, 1},
        {"a file of the bundle alone",
         [&] {
             std::string bundle = m_dir.File("bundle");
             ASSERT_EQ(mkdir(bundle.c_str(), 0700), 0);
             // Written with plain calls into the bundle directory, so the name exists there and
             // not in the save area.
             int fd = open((bundle + "/shipped.sav").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(write(fd, good.data(), good.size()), ssize_t(good.size()));
             close(fd);
             LoadSave_SetBundlePrefix((bundle + "/").c_str());
             CallBuiltin(F_GameLoad, {V_String("shipped.sav")});
             // Reset before the step runs, so the load has to succeed without the bundle prefix
             // still being set.
             LoadSave_SetBundlePrefix(nullptr);
         },
         "", 42, 0},
        {"a missing file", [] { CallBuiltin(F_GameLoad, {V_String("nope.sav")}); },
         "WARNING: Game load failed,  not found\n", 0, 0}, // found nowhere: the empty path
    };
    for (Case& c : cases) {
        g_RunCommand.score = 0;
        // Counted before the case acts, so a buffer that a file load makes for itself and fails to
        // release shows up as a surplus after the step.
        int32_t before = Buffer_CountLive();
        testing::internal::CaptureStdout();
        c.act();
        std::string queued = testing::internal::GetCapturedStdout();
        EXPECT_EQ(queued, c.output) << c.what;
        // A second capture keeps the step's output apart from what was printed while queueing: a
        // load of an unknown buffer warns at once, a buffer deleted after queueing warns only when
        // the step looks for it.
        testing::internal::CaptureStdout();
        Run_ApplyQueuedLoad();
        std::string applied = testing::internal::GetCapturedStdout();
        std::string expected = std::string(c.what) == "a queued buffer deleted before the step"
                                   ? "WARNING: No buffer available for " + std::to_string(live) + "\n"
                                   : "";
        EXPECT_EQ(applied, expected) << c.what;
        EXPECT_EQ(g_RunCommand.score, c.score) << c.what;
        EXPECT_EQ(Buffer_CountLive(), before + c.kept) << c.what;
    }
}

// Damages single fields and then cuts the save at each length. A refusal has to leave one warning
// line, and the final save has to match the first byte for byte.
TEST_F(SaveGame, DamagedSavesAreRefusedAndTheGameGoesOnUnchanged)
{
    Build();
    std::string good = Save();
    size_t ship = RecordOf(good, 100.0f);
    size_t rock = RecordOf(good, 12345.5f);
    IBuffer globals(0, BUFFER_GROW, 1), cameras(0, BUFFER_GROW, 1), keys(0, BUFFER_GROW, 1);
    Variable_Global_Save(&globals);
    CameraManager_Write(&cameras);
    VirtualKey_Save(&keys);
    // The blocks follow one another, so each start is the previous start plus the measured length.
    // RowsEnd applies unreduced, since Build keeps the default lives caption.
    size_t globalsAt = RowsEnd(), camerasAt = globalsAt + size_t(globals.m_position);
    size_t roomsAt = camerasAt + size_t(cameras.m_position), keysAt = good.size() - size_t(keys.m_position);
    // The ship's variables: count at 232 of a record with a path state, then the first slot id.
    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
        const char* reason; // null: damaged at some byte
    } cases[] = {
        {"version 851", 0, 851, "saved game version 851 is not 852"},
        {"another number of globals", globalsAt, 3, "Save game format has changed"},
        {"a refused camera block", camerasAt, -1, nullptr},
        {"a room count beyond the bytes", roomsAt, 1 << 28, nullptr},
        {"an instance count beyond the bytes", ship - 4, 1 << 24, nullptr},
        {"a variable count beyond the bytes", ship + 232, 1 << 24, nullptr},
        {"an instance of a missing object", rock + 8, 77, nullptr},
        {"a variable id that is no user variable", ship + 236, 40, nullptr},
        {"a refused virtual-key block", keysAt, 851, nullptr},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        std::string bad = good;
        Patch(&bad, c.offset, c.value);
        // Queueing succeeds even for a damaged save: the contents are judged when the load is
        // applied, so the refusal is expected on the next line.
        ASSERT_TRUE(Run_QueueLoadBuffer(BufferOf(bad)));
        EXPECT_FALSE(Run_ApplyQueuedLoad()) << c.what;
    }
    // The save cut at every byte, a caption without its NUL among them.
    for (size_t k = 0; k < good.size(); k++) {
        ASSERT_TRUE(Run_QueueLoadBuffer(BufferOf(good.substr(0, k))));
        ASSERT_FALSE(Run_ApplyQueuedLoad()) << "cut at " << k;
        // One buffer is made per cut, so they are freed as the loop goes instead of piling up
        // until TearDown.
        Buffer_FreeAll();
    }
    std::string out = testing::internal::GetCapturedStdout();
    std::istringstream lines(out);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line))
        all.push_back(line);
    // Output lines stand in the order of the loads: first one for each patched case, then one for
    // each cut. After the loop n is therefore where the cuts begin.
    size_t n = 0;
    for (const Case& c : cases) {
        ASSERT_LT(n, all.size());
        if (c.reason)
            EXPECT_EQ(all[n], std::string("WARNING: Game load failed, ") + c.reason) << c.what;
        else
            EXPECT_EQ(all[n].rfind("WARNING: Game load failed, saved game damaged at byte ", 0), 0u)
                << c.what << ": " << all[n];
        n++;
    }
    // The exact total proves that no refused load printed a second line or stayed silent, and it
    // makes the indexing below valid.
    ASSERT_EQ(all.size(), n + good.size());
    for (size_t k = 0; k < good.size(); k++) {
        const std::string prefix = "WARNING: Game load failed, saved game damaged at byte ";
        ASSERT_EQ(all[n + k].rfind(prefix, 0), 0u) << k << ": " << all[n + k];
        // The reported position can't lie beyond the bytes that were there: for a save cut to 10
        // bytes it is at most 10.
        EXPECT_LE(std::stoul(all[n + k].substr(prefix.size())), k);
    }
    EXPECT_EQ(Save(), good) << "the refused loads changed nothing";
}

// A save whose current room is missing from the room rows is refused too.
TEST_F(SaveGame, ASaveWithoutItsCurrentRoomIsRefused)
{
    Build();
    std::string good = Save();
    std::string bad = good;
    // Offset 8 is the third integer, after the version and the game id. The save stays well
    // formed, so the refusal has to come from looking up the room and not from the damage check.
    Patch(&bad, 4 * 2, 5); // the current room index: no room 5 was saved
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Run_QueueLoadBuffer(BufferOf(bad)));
    EXPECT_FALSE(Run_ApplyQueuedLoad());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: Game load failed, saved game holds no room 5\n");
    EXPECT_EQ(Save(), good);
}

// A remote debugger hears of a save and of a queued load in the newer format unless the header keeps
// the game quiet; a save that fails and a load refused at once tell it nothing.
TEST_F(SaveGame, SavesAndQueuedLoadsTellTheDebuggerInTheNewerFormatUnlessQuiet)
{
    Build();
    // Both settings are global and are put back after the loop.
    bool savedFormat = GameData_NewFormat;
    uint8_t savedQuiet = g_GameHeader.quiet;
    struct Case {
        bool newer;
        uint8_t quiet;
        std::vector<std::string> heard;
    } cases[] = {{true, 0, {"Save game", "Load game"}}, {false, 0, {}}, {true, 1, {}}, {true, 2, {}}};
    for (const Case& c : cases) {
        GameData_NewFormat = c.newer;
        g_GameHeader.quiet = c.quiet;
        DebugMessages_Clear();
        // Eight bytes can't hold even the leading rows, so the save fails. The failures come
        // before the successes, so a message sent for one would appear as an extra entry in the
        // list.
        int32_t fixed = Buffer_New(8, BUFFER_FIXED, 1);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Run_SaveGame(fixed)) << "too small";
        EXPECT_FALSE(Run_QueueLoadBuffer(4321)) << "no such buffer";
        testing::internal::GetCapturedStdout();
        Buffer_Free(fixed);
        int32_t slot = Buffer_New(1024, BUFFER_GROW, 1);
        ASSERT_TRUE(Run_SaveGame(slot));
        ASSERT_TRUE(Run_QueueLoadBuffer(slot));
        std::vector<std::string> heard;
        for (int32_t i = 0; i < g_DebugMessages.count; i++) {
            EXPECT_EQ(g_DebugMessages.records[i].kind, 2);
            heard.push_back(g_DebugMessages.records[i].text);
        }
        EXPECT_EQ(heard, c.heard) << c.newer << " " << int(c.quiet);
        testing::internal::CaptureStdout();
        // Applied before the buffer is freed, so the next turn does not start with a queued load
        // that names a deleted buffer.
        EXPECT_TRUE(Run_ApplyQueuedLoad());
        testing::internal::GetCapturedStdout();
        Buffer_Free(slot);
    }
    DebugMessages_Clear();
    GameData_NewFormat = savedFormat;
    g_GameHeader.quiet = savedQuiet;
}

// Goes through three ways a save fails: a buffer that is too small, a room with physics, and a
// file write that breaks off. After the buffer and file failures it compares the target with what
// it held before.
TEST_F(SaveGame, SavesThatCannotBeWrittenLeaveEverythingAsItWas)
{
    Build();
    // A fixed buffer too small keeps its bytes and position.
    int32_t small = Buffer_New(16, BUFFER_FIXED, 1);
    // A position other than 0, so that a failed save which rewound the buffer would be told apart
    // from one that restored it.
    Buffer_Get(small)->Seek(BUFFER_SEEK_START, 3);
    testing::internal::CaptureStdout();
    CallBuiltin(F_GameSaveBuffer, {V_Real(small)});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING: Game save failed, buffer " + std::to_string(small) + " too small\n");
    EXPECT_EQ(Buffer_Get(small)->m_position, 3);
    EXPECT_EQ(Buffer_Get(small)->m_usedSize, 0);

    // A physics room raises and writes no file; while errors are only recorded the game is saved without it.
    g_RunRoom->m_physicsWorld = PhysicsWorld_Create(60, 0.1f);
    EXPECT_EQ(Raised([] { CallBuiltin(F_GameSave, {V_String("phys.sav")}); }),
              "ERROR: game_save unavailable for rooms using physics");
    EXPECT_FALSE(LoadSave_SaveFileExists("phys.sav"));
    {
        CatchingScope catching;
        // Cleared first, so that finding it set below can be put down to this call.
        g_ErrorFlag = false;
        CallBuiltin(F_GameSave, {V_String("phys.sav")});
        EXPECT_TRUE(g_ErrorFlag);
    }
    EXPECT_TRUE(LoadSave_SaveFileExists("phys.sav"));
    // Removed so that the directory listing further down can expect slot.sav alone.
    EXPECT_TRUE(LoadSave_DeleteFile("phys.sav"));
    PhysicsWorld_Delete(g_RunRoom->m_physicsWorld);
    // The pointer is cleared along with the deletion: the room would otherwise keep a dangling
    // world, and the later saves would still be treated as saves of a physics room.
    g_RunRoom->m_physicsWorld = nullptr;

    // A write stopped halfway by the file-size limit keeps the old save whole and leaves no temporary file.
    std::string old(4096, 'o');
    ASSERT_TRUE(LoadSave_WriteSaveFile("slot.sav", old.data(), int64_t(old.size())));
    std::string area = GetSavePrePend();
    std::string output = m_dir.File("child.txt");
    // Text still waiting in stdio buffers would be copied by fork and written a second time by the
    // child, into the file compared below.
    std::fflush(nullptr);
    // The limit and the signal setting are changed in a child process, so the test process keeps
    // its own and can write normally afterwards.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1000;
        // By default SIGXFSZ ends the process. With the signal ignored, the write past 1000 bytes
        // fails with EFBIG instead, whose text is the "File too large" expected below.
        std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
        CallBuiltin(F_GameSave, {V_String("slot.sav")});
        // _exit does not flush stdio, so the warnings have to be pushed out first. Leaving this
        // way also keeps the child from running the test framework's remaining work.
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    // Waiting here ensures that the child has finished with both files before they are read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadWholeFile(output),
              "Could not write " + area + "slot.sav: File too large\nWARNING: Game save failed, slot.sav not written\n");
    EXPECT_EQ(ReadWholeFile(area + "slot.sav"), old);
    std::set<std::string> names;
    if (DIR* d = opendir(area.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.insert(e->d_name);
        closedir(d);
    }
    // A temporary file left behind under another name would show up as a second entry.
    EXPECT_EQ(names, (std::set<std::string>{"slot.sav"}));

    // Without the limit the same save is written and loads back.
    CallBuiltin(F_GameSave, {V_String("slot.sav")});
    // The file holds the same bytes as an alignment-1 buffer save of the unchanged game, which
    // also shows that the failed attempts left the game as it was.
    EXPECT_EQ(ReadWholeFile(area + "slot.sav"), Save());
}

} // namespace
