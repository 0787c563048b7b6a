// The test game run by the real entry point: every event of a small two-room game logs itself, and
// the whole log shows the order of the start, each step's passes, the room change and the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/sample_game.h"
#include "support/process_bundle.h"
#include "support/temp_dir.h"
#include "support/testgame_layout.h"

namespace {

constexpr int32_t kCtrlId = 100001, kAId = 100002, kBId = 100003, kRoom1AId = 100005;
constexpr uint32_t kLastInstanceId = 100010;

GDObjectEvent Event(int32_t number, TestGameCode code)
{
    return GDObjectEvent{number, uint32_t(code)};
}

// events[type] = the list of that event type.
GDObject Object(const char* name, std::vector<std::pair<int32_t, GDObjectEvent>> events)
{
    GDObject object;
    object.name = name;
    for (const auto& [type, event] : events) {
        if (object.events.size() <= size_t(type))
            object.events.resize(size_t(type) + 1);
        object.events[size_t(type)].push_back(event);
    }
    return object;
}

// The room's instance layer, listing the instances in drawing order.
GDLayer InstanceLayer(std::vector<int32_t> ids)
{
    GDLayer layer;
    layer.name = "Instances";
    layer.type = 2;
    layer.body.push_back(uint32_t(ids.size()));
    for (int32_t id : ids)
        layer.body.push_back(uint32_t(id));
    return layer;
}

GDSampleGame TestGame()
{
    GDSampleGame game;
    game.version = 17;
    game.infoFlags = 0x8000;
    game.lastInstanceId = kLastInstanceId;
    game.roomOrder = {0, 1};
    for (int i = 0; i < TG_CODE_COUNT; i++)
        game.codeNames.push_back(kTestGameCodeNames[i]);

    GDObject ctrl = Object("ctrl", {{0, Event(0, TG_CTRL_CREATE)},
                                    {7, Event(2, TG_CTRL_GAME_START)},
                                    {7, Event(4, TG_CTRL_ROOM_START)},
                                    {7, Event(5, TG_CTRL_ROOM_END)},
                                    {7, Event(3, TG_CTRL_GAME_END)},
                                    {3, Event(1, TG_CTRL_BEGIN_STEP)},
                                    {3, Event(0, TG_CTRL_STEP)},
                                    {3, Event(2, TG_CTRL_END_STEP)},
                                    {8, Event(0, TG_CTRL_DRAW)}});
    ctrl.persistent = true;
    GDObject a = Object("A", {{0, Event(0, TG_A_CREATE)},
                              {2, Event(0, TG_A_ALARM0)},
                              {3, Event(1, TG_A_BEGIN_STEP)},
                              {3, Event(0, TG_A_STEP)},
                              {3, Event(2, TG_A_END_STEP)},
                              {7, Event(0, TG_A_OUTSIDE)},
                              {8, Event(0, TG_A_DRAW)}});
    GDObject b = Object("B", {});
    b.parent = TESTGAME_OBJECT_A;
    GDObject c = Object("C", {{0, Event(0, TG_C_CREATE)},
                              {3, Event(1, TG_C_BEGIN_STEP)},
                              {3, Event(0, TG_C_STEP)},
                              {3, Event(2, TG_C_END_STEP)},
                              {7, Event(0, TG_C_OUTSIDE)},
                              {8, Event(0, TG_C_DRAW)}});
    game.objects = {ctrl, a, b, c};

    GDRoom room0;
    room0.name = "room0";
    room0.width = 320;
    room0.height = 240;
    room0.code = TG_ROOM0_CREATION;
    room0.instances = std::vector<std::optional<GDWords>>{GD_InstanceRecord(10, 10, TESTGAME_OBJECT_CTRL, kCtrlId),
                                                          GD_InstanceRecord(20, 20, TESTGAME_OBJECT_A, kAId),
                                                          GD_InstanceRecord(30, 30, TESTGAME_OBJECT_B, kBId)};
    room0.flags = 0x20000; // the room carries its layers
    room0.layers = {InstanceLayer({kBId, kCtrlId, kAId})};
    GDRoom room1;
    room1.name = "room1";
    room1.width = 320;
    room1.height = 240;
    room1.code = TG_ROOM1_CREATION;
    room1.instances = std::vector<std::optional<GDWords>>{GD_InstanceRecord(40, 40, TESTGAME_OBJECT_A, kRoom1AId)};
    room1.flags = 0x20000;
    room1.layers = {InstanceLayer({kRoom1AId})};
    game.rooms = {room0, room1};
    game.gameEndCode = {TG_GAME_END_CODE};
    return game;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The log the game must write, pass by pass. Every pass but Draw walks the objects in ascending
// order (B, a child of A without events, runs A's handlers); Draw walks the layers from the last
// (C's dynamic layer, made after the room's layer at the same depth) and each layer from its head.
std::vector<std::string> ExpectedLog()
{
    std::vector<std::string> log;
    int step = 0;
    auto add = [&](int32_t id, const char* what) { log.push_back(std::to_string(step) + " " + std::to_string(id) + " " + what); };
    constexpr int32_t kCId = int32_t(kLastInstanceId) + 1; // the first id after the file's last
    constexpr int32_t kNoSelf = -1;

    // Start: the room's instances in creation order, Game Start, the creation code, Room Start.
    add(kCtrlId, "ctrl:Create");
    add(kAId, "A:Create");
    add(kBId, "A:Create");
    add(kCtrlId, "ctrl:GameStart");
    add(kNoSelf, "room0:Creation");
    add(kCtrlId, "ctrl:RoomStart");

    for (step = 1; step < TESTGAME_ROOM_CHANGE_STEP; step++) {
        bool cExists = step > 1;
        add(kCtrlId, "ctrl:BeginStep");
        add(kAId, "A:BeginStep");
        add(kBId, "A:BeginStep");
        if (cExists)
            add(kCId, "C:BeginStep");
        if (step == 3) { // alarm 0 set to 3 at creation
            add(kAId, "A:Alarm0");
            add(kBId, "A:Alarm0");
        }
        add(kCtrlId, "ctrl:Step");
        add(kAId, "A:Step");
        if (step == 1)
            add(kCId, "C:Create"); // inside A's Step; C's first Step is in the next step
        add(kBId, "A:Step");
        if (cExists)
            add(kCId, "C:Step");
        if (step == 2)
            add(kCId, "C:Outside"); // once, when it crosses out
        add(kCtrlId, "ctrl:EndStep");
        add(kAId, "A:EndStep");
        add(kBId, "A:EndStep");
        add(kCId, "C:EndStep");
        add(kCId, "C:Draw");
        add(kBId, "A:Draw");
        add(kCtrlId, "ctrl:Draw");
        add(kAId, "A:Draw");
    }

    // The room change asked for in ctrl's Begin Step ends the step; the persistent ctrl is carried
    // into room 1 without a second Create.
    add(kCtrlId, "ctrl:BeginStep");
    add(kCtrlId, "ctrl:RoomEnd");
    add(kRoom1AId, "A:Create");
    add(kNoSelf, "room1:Creation");
    add(kCtrlId, "ctrl:RoomStart");

    for (step = TESTGAME_ROOM_CHANGE_STEP + 1; step <= TESTGAME_END_STEP; step++) {
        add(kCtrlId, "ctrl:BeginStep");
        add(kRoom1AId, "A:BeginStep");
        if (step == TESTGAME_ROOM_CHANGE_STEP + 3)
            add(kRoom1AId, "A:Alarm0");
        add(kCtrlId, "ctrl:Step");
        if (step == TESTGAME_END_STEP)
            break; // game_end: no other Step while the end is pending
        add(kRoom1AId, "A:Step");
        add(kCtrlId, "ctrl:EndStep");
        add(kRoom1AId, "A:EndStep");
        add(kCtrlId, "ctrl:Draw");
        add(kRoom1AId, "A:Draw");
    }
    step = TESTGAME_END_STEP;
    add(kNoSelf, "game:End");
    add(kCtrlId, "ctrl:RoomEnd");
    add(kCtrlId, "ctrl:GameEnd");
    return log;
}

TEST(TestGameProcess, EveryEventRunsInTheOrderOfTheStepAndTheRoomChange)
{
    Bundle bundle(VANTREL_TESTGAME_EXECUTABLE);
    ASSERT_TRUE(GD_WriteSampleGame(TestGame(), bundle.Asset("game.unx")));
    std::string log = bundle.File("events.log");
    bundle.SetEnv(TESTGAME_LOG_VARIABLE, log);
    RunResult r = bundle.Run({});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> got = Lines(ReadWholeFile(log));
    std::vector<std::string> expected = ExpectedLog();
    for (size_t i = 0; i < got.size() || i < expected.size(); i++) {
        ASSERT_EQ(i < got.size() ? got[i] : "<end>", i < expected.size() ? expected[i] : "<end>") << "at line " << i + 1;
    }
}

} // namespace
