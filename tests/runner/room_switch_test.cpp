// The room switch through the real loop: a small game written with the game-data writer is loaded,
// prepared and entered as the start-up does, Run_Tick runs its frames and a pending room change
// switches rooms inside a tick. Every event handler is a compiled function that runs the test's hook.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/gc.h"
#include "core/rvalue.h"
#include "gamedata/gamedata_chunks.h"
#include "gamedata/gamedata_objects.h"
#include "gamedata/gamedata_rooms.h"
#include "gamedata/gamedata_sprites.h"
#include "gpu/window_size.h"
#include "instance/collision_tree.h"
#include "instance/instance.h"
#include "instance/rtree.h"
#include "platform/input_state.h"
#include "platform/virtual_keys.h"
#include "room/layer_manager.h"
#include "room_record/room.h"
#include "runner/frame_tick.h"
#include "runner/game_data.h"
#include "runner/room_switch.h"
#include "runner/run_state.h"
#include "runner/startup.h"
#include "script/link_record.h"
#include "support/builtin_capture.h"
#include "support/script_values.h"
#include "written_game_fixture.h"

// Named: the suite compiles its case files in batches, where another file's file-local names are seen.
namespace switch_game {

// The keeper's Step event runs what the case puts here.
std::function<void(CInstance*)> s_keeperStep;

void KeeperStep(CInstance* self, CInstance*, RValue&, int, RValue**)
{
    if (s_keeperStep)
        s_keeperStep(CInstance_From(self));
}

GameFunctionEntry s_functions[] = {{"qsl_Object_keeper_Step_0", KeeperStep, nullptr}};
constexpr int32_t KEEPER_STEP = 0;

constexpr int32_t ROOM_A = 0, ROOM_B = 1, ROOM_C = 2;
constexpr int32_t OBJECT_STAY = 0, OBJECT_KEEPER = 1;
// One id in both rooms: the persistent keeper made in room B comes back into room A, which still holds
// the instance of that id it made first.
constexpr int32_t SHARED_ID = 100001;
constexpr int32_t STAY_X = 40, STAY_Y = 40, KEEPER_X = 120, KEEPER_Y = 80, MOVED_X = 200, MOVED_Y = 160;
constexpr int32_t NOONE = -4, ALL = -3;

// Room A (persistent) holds a solid "stay" under the shared id; room B a persistent solid "keeper" under
// the same id; room C nothing. Both objects use one 16 x 16 box.
std::vector<uint8_t> WriteGame()
{
    GDWriter w;
    GD_Begin(w);
    GDHeader header;
    header.version = 17;
    header.majorVersion = 2;
    header.windowWidth = 320;
    header.windowHeight = 240;
    header.lastInstanceId = 100010;
    header.roomOrder = {ROOM_A, ROOM_B, ROOM_C};
    GD_WriteHeader(w, header);

    GDSprite box;
    box.name = "spr_box";
    box.collisionKind = 0;
    box.frames = {0};
    GD_WriteSprites(w, {box}, true);

    GDObject stay;
    stay.name = "stay";
    stay.sprite = 0;
    stay.solid = true;
    GDObject keeper;
    keeper.name = "keeper";
    keeper.sprite = 0;
    keeper.solid = true;
    keeper.persistent = true;
    keeper.events.resize(4);
    keeper.events[3] = {GDObjectEvent{0, KEEPER_STEP}};
    GD_WriteObjects(w, {stay, keeper}, header.version);

    GDRoom a;
    a.name = "room_a";
    a.persistent = true;
    a.flags = 0x20000;
    a.instances = std::vector<std::optional<GDWords>>{GD_InstanceRecord(STAY_X, STAY_Y, OBJECT_STAY, SHARED_ID)};
    a.layers = {GD_InstanceLayer({uint32_t(SHARED_ID)})};
    GDRoom b;
    b.name = "room_b";
    b.flags = 0x20000;
    b.instances =
        std::vector<std::optional<GDWords>>{GD_InstanceRecord(KEEPER_X, KEEPER_Y, OBJECT_KEEPER, SHARED_ID)};
    b.layers = {GD_InstanceLayer({uint32_t(SHARED_ID)})};
    GDRoom c;
    c.name = "room_c";
    c.flags = 0x20000;
    c.layers = {GD_InstanceLayer({})};
    GD_WriteRooms(w, {a, b, c});

    std::vector<GDCode> code;
    for (const GameFunctionEntry& entry : s_functions)
        code.push_back(GDCode{entry.name, {}});
    GD_WriteCode(w, code, true);
    GD_WriteStrings(w);
    return GD_Finish(w);
}

// What is wrong between the collision tree and the running room, or empty: every leaf entry is an
// active instance of the room, flagged as in the tree and naming that entry, and no instance has two.
std::string TreeFaults()
{
    std::map<const CInstance*, int32_t> active;
    for (CInstance* instance = g_RunRoom ? g_RunRoom->m_active.first : nullptr; instance;
         instance = instance->m_roomNext)
        active[instance] = 0;
    std::string faults;
    std::function<void(const RTreeNode*)> walk = [&](const RTreeNode* node) {
        for (int32_t i = 0; i < node->count; i++) {
            const RTreeEntry& entry = node->entries[i];
            if (node->level > 0) {
                walk(entry.child);
                continue;
            }
            auto found = active.find(entry.instance);
            if (found == active.end()) {
                faults += "an entry of no active instance; ";
                continue;
            }
            const CInstance* instance = entry.instance;
            std::string who = "instance " + std::to_string(instance->i_id);
            if (++found->second > 1)
                faults += who + " has two entries; ";
            if (!(instance->m_instanceFlags & INSTANCE_FLAG_IN_TREE))
                faults += who + " has an entry but no tree flag; ";
            if (instance->m_treeLeaf != node || instance->m_treeSlot != i)
                faults += who + " names another entry; ";
        }
    };
    if (g_InstanceTree)
        walk(g_InstanceTree->m_root);
    for (const auto& [instance, entries] : active)
        if ((instance->m_instanceFlags & INSTANCE_FLAG_IN_TREE) && entries == 0)
            faults += "instance " + std::to_string(instance->i_id) + " is flagged but has no entry; ";
    return faults;
}

class RoomSwitch : public WrittenGameTest {
protected:
    void SetUp() override
    {
        s_keeperStep = nullptr;
        Prepare(s_functions, 1, WriteGame());
    }
    void TearDown() override
    {
        WrittenGameTest::TearDown();
        s_keeperStep = nullptr;
    }
    static void SwitchTo(int32_t room)
    {
        g_PendingRoomChange = room;
        Run_Tick();
        ASSERT_EQ(g_RunCommand.room, room);
    }
    static CInstance* Shared() { return InstanceWithId(SHARED_ID); }
    // The instance collision_rectangle finds over the 16 x 16 box at (x, y), or noone.
    static int32_t FoundAt(int32_t x, int32_t y)
    {
        RValue result{};
        EXPECT_EQ(Builtin_CallCapturing("collision_rectangle",
                      {V_Real(x), V_Real(y), V_Real(x + 15), V_Real(y + 15), V_Real(ALL), V_Real(0), V_Real(0)}, &result),
            "<none>");
        int32_t id = int32_t(RValue_ToReal(&result));
        RValue_Release(&result);
        return id;
    }

    // The keeper, at its first place, moves in its next step and is destroyed in the one after; the
    // collision tree follows it and then forgets it.
    static void MoveThenDestroy()
    {
        s_keeperStep = [](CInstance* self) { self->SetPosition(float(MOVED_X), float(MOVED_Y)); };
        Run_Tick();
        EXPECT_EQ(TreeFaults(), "") << "after the move";
        EXPECT_EQ(FoundAt(KEEPER_X, KEEPER_Y), NOONE) << "where the keeper was";
        EXPECT_EQ(FoundAt(MOVED_X, MOVED_Y), SHARED_ID);

        s_keeperStep = [](CInstance* self) {
            EXPECT_EQ(Builtin_CallCapturing("instance_destroy", {V_Real(self->i_id)}), "<none>");
        };
        Run_Tick();
        s_keeperStep = nullptr;
        EXPECT_EQ(Shared(), nullptr);
        EXPECT_EQ(TreeFaults(), "") << "after the destruction";
        for (auto [x, y] : {std::pair{STAY_X, STAY_Y}, {KEEPER_X, KEEPER_Y}, {MOVED_X, MOVED_Y}})
            EXPECT_EQ(FoundAt(x, y), NOONE) << x << "," << y;
    }
};

// The keeper hands its state to the instance room A still holds under its id; that instance must stay
// one entry of the collision tree through the switch, a move and its destruction.
TEST_F(RoomSwitch, AHeldInstanceTakingACarriedOnesStateKeepsOneTreeEntry)
{
    Start();
    ASSERT_EQ(g_RunCommand.room, ROOM_A);
    CInstance* held = Shared();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(FoundAt(STAY_X, STAY_Y), SHARED_ID);
    EXPECT_EQ(TreeFaults(), "");

    SwitchTo(ROOM_B);
    EXPECT_EQ(FoundAt(KEEPER_X, KEEPER_Y), SHARED_ID);
    EXPECT_EQ(TreeFaults(), "") << "in room B";

    SwitchTo(ROOM_A);
    ASSERT_EQ(Shared(), held) << "room A's own record takes the keeper's state";
    EXPECT_EQ(held->i_objindex, OBJECT_KEEPER);
    EXPECT_EQ(TreeFaults(), "") << "back in room A";
    EXPECT_EQ(FoundAt(STAY_X, STAY_Y), NOONE) << "the stay's place is empty";
    EXPECT_EQ(FoundAt(KEEPER_X, KEEPER_Y), SHARED_ID);
    MoveThenDestroy();
}

// Carried out of a room that is freed into a room entered afresh, the keeper is one entry of the tree.
TEST_F(RoomSwitch, AnInstanceCarriedIntoAFreshRoomKeepsOneTreeEntry)
{
    Start();
    SwitchTo(ROOM_B);
    CInstance* keeper = Shared();
    ASSERT_NE(keeper, nullptr);
    SwitchTo(ROOM_C);
    ASSERT_EQ(Shared(), keeper);
    EXPECT_EQ(TreeFaults(), "") << "in room C";
    EXPECT_EQ(FoundAt(KEEPER_X, KEEPER_Y), SHARED_ID);
    MoveThenDestroy();
}

// A carried instance whose layer the next room lacks gets a layer of that name at its depth; a depth past
// the integer range is held at its ends, NaN reads as 0.
TEST_F(RoomSwitch, ACarriedInstanceOfAnyDepthGetsItsNamedLayerInRange)
{
    Start();
    const struct {
        float depth;
        int32_t layerDepth;
    } cases[] = {{3e9f, INT32_MAX}, {-1e30f, INT32_MIN}, {std::nanf(""), 0}, {12.5f, 12}};
    // Room C, entered afresh (restarted after the first case), holds no element of the keeper's id.
    SwitchTo(ROOM_B);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        std::string name = "carried_" + std::to_string(&c - cases);
        RValue made{};
        ASSERT_EQ(Builtin_CallCapturing("layer_create", {V_Real(0), V_String(name.c_str())}, &made), "<none>");
        RValue_Release(&made);
        EXPECT_EQ(Builtin_CallCapturing("layer_add_instance", {V_String(name.c_str()), V_Real(SHARED_ID)}), "<none>");
        CInstance* keeper = Shared();
        ASSERT_NE(keeper, nullptr);
        keeper->i_depth = c.depth;
        SwitchTo(ROOM_C);
        ASSERT_EQ(Shared(), keeper);
        CLayer* layer = CLayerManager::GetLayerFromID(g_RunRoom, keeper->i_layer);
        ASSERT_NE(layer, nullptr);
        EXPECT_STREQ(layer->name, name.c_str());
        EXPECT_EQ(layer->depth, c.layerDepth);
    }
}

// Room end ends the room's input state: the keyboard string, the last key and character and the virtual keys in use
// are gone in the room that follows, whether it is fresh or re-entered.
TEST_F(RoomSwitch, RoomEndClearsTheInputStateAndTheVirtualKeys)
{
    Start();
    const struct {
        const char* what;
        void (*set)();
        bool (*kept)();
    } cases[] = {
        {"keyboard string", [] { IO_SetKeyboardString("typed"); },
         [] { return IO_GetKeyboardString()[0] != '\0'; }},
        {"last key", [] { IO_SetLastKey(65); }, [] { return IO_GetLastKey() == 65; }},
        {"last character", [] { IO_SetLastChar('q'); }, [] { return IO_GetLastChar() == 'q'; }},
        {"virtual key", [] { VirtualKey_Alloc()->flags = VIRTUAL_KEY_IN_USE; },
         [] { return VirtualKeyTable[0].flags != 0; }},
    };
    for (int32_t room : {ROOM_B, ROOM_A, ROOM_C}) {
        for (const auto& c : cases) {
            c.set();
            ASSERT_TRUE(c.kept()) << c.what;
        }
        SwitchTo(room);
        for (const auto& c : cases)
            EXPECT_FALSE(c.kept()) << c.what << " after the switch to room " << room;
    }
}

}  // namespace switch_game
