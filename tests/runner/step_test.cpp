// The step's passes and the room switches, read from the log of the events they perform.
#include "draw/draw_setup.h"
#include "support/run_loop_fixture.h"

#include <algorithm>
#include <memory>
#include <random>
#include <set>

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "gpu/camera.h"
#include "instance/instance_chain.h"
#include "instance/instance_collision.h"
#include "instance/instance_ops.h"
#include "instance/rtree.h"
#include "runner/frame_tick.h"
#include "runner/step.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"

namespace {

// Starts rooms on top of the fixture and reads the results from its event log. The tests add their
// objects and handlers before StartIn, which links them, makes the rooms and enters the first one.
class Step : public RunLoopFixture {
protected:
    void StartIn(int32_t rooms)
    {
        Link();
        MakeRooms(rooms);
        Run_StartGame();
    }
    // Runs steps until `count` have run or a room change is pending, switching rooms as the tick does.
    void Steps(int32_t count)
    {
        // The loop goes on after a switch: with a room request in the first of three steps, the
        // other two run in the new room. A pending value below zero is not a room index and
        // switches nothing here.
        for (int32_t i = 0; i < count; i++) {
            DoAStep();
            if (g_PendingRoomChange >= 0)
                SwitchRoom(g_PendingRoomChange);
        }
    }
    int32_t Count(int32_t type, int32_t number) { return int32_t(LinesOf(type, number).size()); }
};

TEST_F(Step, PassesRunInTheirOrder)
{
    int32_t a = AddObject("a");
    for (auto [type, number] : {std::pair{EVENT_STEP, 1}, {EVENT_ALARM, 0}, {EVENT_STEP, 0}, {EVENT_OTHER, 0},
                                {EVENT_STEP, 2}, {EVENT_DRAW, 0}})
        On(a, type, number);
    StartIn(1);
    // At x = -20 the instance is left of the room, so the outside event is due in the same step.
    // An alarm set to 1 runs out in the first alarm pass.
    CInstance* instance = Run_InstanceCreate(a, -20, 0);
    instance->SetAlarm(0, 1);
    s_log.clear();
    DoAStep();
    int32_t id = instance->i_id;
    EXPECT_EQ(s_log, (std::vector<std::string>{Line(0, id, a, EVENT_STEP, 1), Line(0, id, a, EVENT_ALARM, 0),
                                              Line(0, id, a, EVENT_STEP, 0), Line(0, id, a, EVENT_OTHER, 0),
                                              Line(0, id, a, EVENT_STEP, 2), Line(0, id, a, EVENT_DRAW, 0)}));
    // The first number of each expected line is the step count while the event ran. It is still 0
    // there, as the count rises only when the step has gone through.
    EXPECT_EQ(g_RunCommand.stepCount, 1);
}

TEST_F(Step, ObjectsInAscendingOrderAndAChildRunsItsParentsHandlerOnce)
{
    int32_t a = AddObject("a");
    int32_t b = AddObject("b", a);
    On(a, EVENT_STEP, 0);
    StartIn(1);
    // The child is created before the parent, yet its line is expected second, so the pass goes by
    // object index and not by age. The handler belongs to a alone, but the child's line carries
    // its own object, b.
    CInstance* child = Run_InstanceCreate(b, 0, 0);
    CInstance* parent = Run_InstanceCreate(a, 0, 0);
    s_log.clear();
    DoAStep();
    EXPECT_EQ(LinesOf(EVENT_STEP, 0), (std::vector<std::string>{Line(0, parent->i_id, a, EVENT_STEP, 0),
                                                                Line(0, child->i_id, b, EVENT_STEP, 0)}));
}

TEST_F(Step, ARoomRequestInBeginStepEndsTheStep)
{
    int32_t a = AddObject("a");
    On(a, EVENT_STEP, 1, [](CInstance*) { Run_RoomGoto(1, 0); });
    On(a, EVENT_STEP, 0);
    On(a, EVENT_STEP, 2);
    On(a, EVENT_DRAW, 0);
    StartIn(2);
    Run_InstanceCreate(a, 0, 0);
    s_log.clear();
    // The handlers for Step, End Step and Draw would each log a line if the step went on. The
    // request stays pending because DoAStep does not switch rooms itself, and a step cut short is
    // not counted.
    DoAStep();
    EXPECT_EQ(s_log.size(), 1u);
    EXPECT_EQ(g_PendingRoomChange, 1);
    EXPECT_EQ(g_RunCommand.stepCount, 0);
}

TEST_F(Step, AnInstanceMadeInStepGetsEndStepNowAndStepNextTime)
{
    int32_t a = AddObject("a");
    int32_t c = AddObject("c");
    // The count is 0 in the first step alone, so one instance is made although this handler runs
    // in both steps.
    On(a, EVENT_STEP, 0, [c](CInstance*) {
        if (g_RunCommand.stepCount == 0)
            Run_InstanceCreate(c, 0, 0);
    });
    On(c, EVENT_STEP, 0);
    On(c, EVENT_STEP, 2);
    StartIn(1);
    Run_InstanceCreate(a, 0, 0);
    s_log.clear();
    Steps(2);
    // The handler cannot hand the new instance back, so it is found by the last id given out. The
    // spaces around the id keep it from matching part of a longer number.
    int32_t id = g_LastInstanceId;
    std::vector<std::string> made;
    for (const std::string& line : s_log)
        if (line.find(" " + std::to_string(id) + " ") != std::string::npos)
            made.push_back(line);
    EXPECT_EQ(made, (std::vector<std::string>{Line(0, id, c, EVENT_STEP, 2), Line(1, id, c, EVENT_STEP, 0),
                                             Line(1, id, c, EVENT_STEP, 2)}));
}

TEST_F(Step, AlarmsCountDownFromThePassThatSetThem)
{
    int32_t a = AddObject("a");
    int32_t b = AddObject("b");
    // Both alarms are set to 3 in step 0, on either side of the alarm pass. The one set in Begin
    // Step is counted down at once and reaches 0 in step 2. The one set in Step has missed that
    // pass, loses its first count in step 1 and fires in step 3.
    On(a, EVENT_STEP, 0, [](CInstance* self) {
        if (g_RunCommand.stepCount == 0)
            self->SetAlarm(0, 3);
    });
    On(b, EVENT_STEP, 1, [](CInstance* self) {
        if (g_RunCommand.stepCount == 0)
            self->SetAlarm(0, 3);
    });
    On(a, EVENT_ALARM, 0);
    On(b, EVENT_ALARM, 0);
    StartIn(1);
    CInstance* ia = Run_InstanceCreate(a, 0, 0);
    CInstance* ib = Run_InstanceCreate(b, 0, 0);
    s_log.clear();
    Steps(5);
    EXPECT_EQ(LinesOf(EVENT_ALARM, 0), (std::vector<std::string>{Line(2, ib->i_id, b, EVENT_ALARM, 0),
                                                                 Line(3, ia->i_id, a, EVENT_ALARM, 0)}));
}

TEST_F(Step, OutsideRoomOncePerCrossingAndBoundaryWhileBeyond)
{
    int32_t a = AddObject("a");
    On(a, EVENT_OTHER, 0);
    On(a, EVENT_OTHER, 1);
    StartIn(1);
    float width = float(g_RunRoom->m_width);
    CInstance* instance = Run_InstanceCreate(a, width, 10);
    s_log.clear();
    Steps(2);
    EXPECT_EQ(Count(EVENT_OTHER, 0), 0) << "x = room width is inside";
    EXPECT_EQ(Count(EVENT_OTHER, 1), 0);
    // Past the edge, three steps give one outside event for the crossing but three boundary
    // events, one for each step.
    instance->SetPosition(width + 1, 10);
    Steps(3);
    EXPECT_EQ(Count(EVENT_OTHER, 0), 1);
    EXPECT_EQ(Count(EVENT_OTHER, 1), 3);
    // A step spent inside makes the next exit a new crossing. The log is not cleared in between,
    // so leaving on the left brings the total to 2, and the second step out there adds nothing.
    instance->SetPosition(10, 10);
    Steps(1);
    instance->SetPosition(-5, 10);
    Steps(2);
    EXPECT_EQ(Count(EVENT_OTHER, 0), 2);
}

TEST_F(Step, OutsideViewOfARotatedOlderFormatView)
{
    int32_t a = AddObject("a");
    On(a, EVENT_OTHER, 40);
    StartIn(1);
    g_RunRoom->m_viewsEnabled = true;
    CRoomView& view = g_RunRoom->m_views[0];
    view.visible = true;
    view.xview = 0;
    view.yview = 0;
    view.wview = 200;
    view.hview = 100;
    // The event count covers two steps, and the event repeats while the instance is outside, so a
    // point beyond the view gives 2. The sign of the angle matters in this format: (3, 3) is
    // outside at 30 degrees but inside at -30, while the centre (100, 50) stays inside.
    struct Case {
        float angle;
        float x, y;
        int32_t events;
    };
    // (3, 3) lies inside the view's bounds in both cases, but beyond an edge once the view turns.
    const Case cases[] = {{30, 100, 50, 0}, {30, 3, 3, 2}, {-30, 3, 3, 0}, {0, 3, 3, 0}};
    for (const Case& c : cases) {
        view.angle = c.angle;
        CInstance* instance = Run_InstanceCreate(a, c.x, c.y);
        s_log.clear();
        Steps(2);
        EXPECT_EQ(Count(EVENT_OTHER, 40), c.events) << c.angle << " at " << c.x << "," << c.y;
        // Removed before the next case, so that its events do not add to that count.
        Run_InstanceDestroy(instance);
    }
}

// In the newer format a view shows what its camera shows: the camera's rectangle and angle decide who is
// outside, whatever the view record holds; a view naming no camera keeps its record.
TEST_F(Step, OutsideViewOfANewerFormatViewFollowsItsCamera)
{
    int32_t a = AddObject("a");
    On(a, EVENT_OTHER, 40);
    StartIn(1);
    bool savedFormat = GameData_NewFormat;
    // Turned on once the room is running, so the start itself still uses the saved format. The
    // flag is global and is put back at the end.
    GameData_NewFormat = true;
    g_RunRoom->m_viewsEnabled = true;
    CRoomView& view = g_RunRoom->m_views[0];
    view.visible = true;
    // The record covers 1000 to 1050 both ways and shares no point with the camera's 200 by 100 at
    // the origin. The results therefore tell which of the two was used: (1010, 1010) is outside by
    // the camera and inside by the record.
    view.xview = 1000;
    view.yview = 1000;
    view.wview = 50;
    view.hview = 50;
    CCamera* camera = CameraManager_CreateCamera();
    camera->viewX = 0, camera->viewY = 0, camera->viewWidth = 200, camera->viewHeight = 100;
    struct Case {
        int32_t camera; // 1: the camera's id, 0: an id no camera has
        float angle;
        float x, y;
        int32_t events;
    };
    const Case cases[] = {
        {1, 0, 100, 50, 0}, {1, 0, 3, 3, 0}, {1, 0, 210, 50, 2}, {1, 0, 1010, 1010, 2},
        // (3, 3) lies inside the camera's bounds but beyond an edge once it turns, whichever way.
        {1, 30, 100, 50, 0}, {1, 30, 3, 3, 2}, {1, -30, 3, 3, 2},
        {0, 0, 1010, 1010, 0}, {0, 0, 100, 50, 2},
    };
    for (const Case& c : cases) {
        // With an id that finds no camera the record decides, so the last two cases turn round:
        // (1010, 1010) gives no event and (100, 50) gives one in each of the two steps.
        view.cameraId = c.camera ? camera->id : camera->id + 50;
        camera->angle = c.angle;
        Camera_Rebuild(camera);
        CInstance* instance = Run_InstanceCreate(a, c.x, c.y);
        s_log.clear();
        Steps(2);
        EXPECT_EQ(Count(EVENT_OTHER, 40), c.events) << c.camera << " " << c.angle << " at " << c.x << "," << c.y;
        Run_InstanceDestroy(instance);
    }
    // The view lets go of the camera's id before the cameras are cleared, so the room does not
    // keep naming one that is gone.
    view.cameraId = -1;
    CameraManager_Clear();
    GameData_NewFormat = savedFormat;
}

TEST_F(Step, ImageAdvanceWrapsWithAnimationEnd)
{
    int32_t a = AddObject("a");
    On(a, EVENT_OTHER, 7);
    StartIn(1);
    int32_t sprite = Sprite_Create();
    // With four images and a speed of -1 the index goes from 0 to -1 and wraps to 3, and the wrap
    // performs the event.
    Sprite_Data(sprite)->m_frameCount = 4;
    CInstance* animated = Run_InstanceCreate(a, 0, 0);
    animated->i_spriteindex = sprite;
    animated->i_imagespeed = -1;
    // Without a sprite there is no image count to wrap at, so the index simply grows to 1.
    CInstance* bare = Run_InstanceCreate(a, 0, 0);
    bare->i_imagespeed = 1;
    s_log.clear();
    Steps(1);
    EXPECT_EQ(animated->i_imageindex, 3);
    EXPECT_EQ(LinesOf(EVENT_OTHER, 7), (std::vector<std::string>{Line(0, animated->i_id, a, EVENT_OTHER, 7)}))
        << "no images: nothing ends";
    EXPECT_EQ(bare->i_imageindex, 1);
    Sprite_Free();
}

// The image and motion passes walk the active list through a dense copy of its order; an instance made
// during the walk must still be reached exactly as the links lead: one placed behind the instance at hand
// is walked in the same pass, one placed ahead of it is not, and everyone else is walked once.
TEST_F(Step, InstancesMadeDuringTheImagePassAreWalkedAsTheListLeads)
{
    int32_t a = AddObject("a");
    int32_t c = AddObject("c");
    On(c, EVENT_CREATE, 0, [](CInstance* self) { self->SetHSpeed(1); });
    // The active list runs from lower depth to higher. Depth 10 lands after the maker, where the
    // walk has still to come, and depth -10 lands ahead of it, where the walk has already been.
    // The x values 500 and 600 tell the two apart later.
    On(a, EVENT_OTHER, 7, [c](CInstance*) {
        Run_InstanceCreateDepth(c, 10, nullptr, 500, 0);
        Run_InstanceCreateDepth(c, -10, nullptr, 600, 0);
    });
    StartIn(1);
    int32_t sprite = Sprite_Create();
    Sprite_Data(sprite)->m_frameCount = 4;
    // More instances than a pass reads ahead, the maker among them, so the walk changes its road midway.
    std::vector<CInstance*> walked;
    for (int32_t i = 0; i < 24; i++) {
        CInstance* instance = Run_InstanceCreate(a, float(i), 0);
        instance->SetHSpeed(1);
        walked.push_back(instance);
    }
    // The others have no sprite and cannot end an animation, so the handler runs in this instance
    // alone, with part of the list walked and part still to come.
    CInstance* maker = walked[9];
    maker->i_spriteindex = sprite;
    maker->i_imagespeed = -1;
    int32_t before = g_LastInstanceId;
    Steps(1);
    // An instance that was skipped would keep index 0 and x = i, and one walked twice would show 2
    // and i + 2.
    for (size_t i = 0; i < walked.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(walked[i]->i_imageindex, walked[i] == maker ? 3 : 1) << "advanced once";
        EXPECT_EQ(walked[i]->i_xprevious, float(i));
        EXPECT_EQ(walked[i]->i_x, float(i) + 1) << "moved once";
    }
    struct Made {
        const char* where;
        float x;
        float imageIndex;
    };
    for (Made made : {Made{"behind the maker: walked by the image pass that made it", 500, 1},
                      Made{"ahead of the maker: left for the next step's image pass", 600, 0}}) {
        SCOPED_TRACE(made.where);
        CInstance* instance = nullptr;
        // An id above the last one given out before the step belongs to an instance made in it.
        // The start position picks which one, because the motion pass has already changed x.
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (i->i_id > before && i->i_xstart == made.x)
                instance = i;
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->i_imageindex, made.imageIndex);
        EXPECT_EQ(instance->i_x, made.x + 1) << "the motion pass walks the list as it stands by then";
    }
    Sprite_Free();
}

TEST_F(Step, ADepthChangedTwiceInAPassMovesOnce)
{
    int32_t a = AddObject("a");
    StartIn(1);
    CInstance* first = Run_InstanceCreate(a, 0, 0);
    CInstance* second = Run_InstanceCreate(a, 0, 0);
    CInstance* third = Run_InstanceCreate(a, 0, 0);
    // The second round finds the instance already listed and adds nothing. The depth is read when
    // the lists are updated, so only the last value counts: -5 puts the instance at the front,
    // while 5 would have put it at the end.
    for (float depth : {5.0f, -5.0f}) {
        first->i_depth = depth;
        PendingInstanceList_AddOnce(&Run_PendingDepthChanges, first);
    }
    EXPECT_EQ(Run_PendingDepthChanges.count, 1);
    UpdateActiveLists();
    EXPECT_EQ(g_RunRoom->m_active.first, first);
    EXPECT_EQ(first->m_roomNext, second);
    EXPECT_EQ(second->m_roomNext, third);
    EXPECT_EQ(g_RunRoom->m_active.count, 3);
}

TEST_F(Step, ADeactivatedInstanceWithADepthChangeOnlyTakesTheDepth)
{
    int32_t a = AddObject("a");
    StartIn(1);
    CInstance* kept = Run_InstanceCreate(a, 0, 0);
    CInstance* off = Run_InstanceCreate(a, 0, 0);
    off->SetDeactivated(true);
    // This first update moves the instance to the deactivated chain, so the depth change below
    // meets one that has already left the active list.
    PendingInstanceList_Add(&Run_PendingActivations, off);
    UpdateActiveLists();
    off->i_depth = -10;
    PendingInstanceList_AddOnce(&Run_PendingDepthChanges, off);
    UpdateActiveLists();
    // Had the depth change linked the instance into the active list, the count would be 2. Only
    // its sort depth may change.
    EXPECT_EQ(g_RunRoom->m_active.count, 1);
    EXPECT_EQ(g_RunRoom->m_active.first, kept);
    EXPECT_EQ(g_RunRoom->m_deactivated.first, off);
    EXPECT_EQ(off->i_sortdepth, -10);
}

TEST_F(Step, RoomEndThenGameEndWithTheCodeClearedMeanwhile)
{
    int32_t a = AddObject("a");
    std::vector<int32_t> seen;
    // Notes the pending code as it stands during Room End. It must read as none there, although
    // the game end code is set before the call and is back after it.
    On(a, EVENT_OTHER, 5, [&](CInstance*) { seen.push_back(g_PendingRoomChange); });
    On(a, EVENT_OTHER, 3);
    StartIn(1);
    Run_InstanceCreate(a, 0, 0);
    s_log.clear();
    g_PendingRoomChange = ROOM_CHANGE_GAME_END;
    Run_EndGame();
    EXPECT_EQ(seen, std::vector<int32_t>{ROOM_CHANGE_NONE});
    ASSERT_EQ(s_log.size(), 2u);
    // Only the end of each line is compared: type 7 with number 5 for Room End, then number 3 for
    // Game End.
    EXPECT_NE(s_log[0].find(":7,5"), std::string::npos);
    EXPECT_NE(s_log[1].find(":7,3"), std::string::npos);
    EXPECT_EQ(g_PendingRoomChange, ROOM_CHANGE_GAME_END);
    EXPECT_EQ(g_RunRoom, nullptr);
}

TEST_F(Step, ASwitchPerformsRoomStartButNoGameStart)
{
    int32_t a = AddObject("a");
    On(a, EVENT_OTHER, 2);
    On(a, EVENT_OTHER, 4);
    Link();
    MakeRooms(2);
    Run_StartGame();
    CInstance* controller = Run_InstanceCreate(a, 0, 0);
    // The persistent flag carries the instance into room 1, so someone is there to perform events.
    // Its handler for number 2 would log a line if the switch performed Game Start.
    controller->m_instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    s_log.clear();
    SwitchRoom(1);
    EXPECT_EQ(s_log, (std::vector<std::string>{Line(0, controller->i_id, a, EVENT_OTHER, 4)}));
    EXPECT_EQ(g_RunCommand.room, 1);
}

TEST_F(Step, ACarriedInstanceKeepsItsIdAndGetsRoomStartButNoCreate)
{
    int32_t a = AddObject("a");
    On(a, EVENT_CREATE, 0);
    On(a, EVENT_OTHER, 4);
    StartIn(2);
    CInstance* carried = Run_InstanceCreate(a, 7, 8);
    carried->m_instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    CInstance* left = Run_InstanceCreate(a, 0, 0);
    int32_t id = carried->i_id, leftId = left->i_id;
    // Clearing here drops the two Create lines of the first room, so a Create performed on arrival
    // would stand out.
    s_log.clear();
    SwitchRoom(1);
    EXPECT_EQ(s_log, (std::vector<std::string>{Line(0, id, a, EVENT_OTHER, 4)}));
    EXPECT_EQ(InstanceIdMap_Find(id), carried);
    EXPECT_EQ(InstanceIdMap_Find(leftId), nullptr);
    EXPECT_TRUE(InstanceChain_Holds(&g_RunRoom->m_active, carried));
    EXPECT_EQ(carried->i_x, 7);
    // Two instances were made, and the one without the persistent flag is gone with its room.
    EXPECT_EQ(Object_Data(a)->m_instances.count, 1);
}

TEST_F(Step, AReenteredPersistentRoomKeepsItsInstancesFoundById)
{
    int32_t a = AddObject("a");
    On(a, EVENT_CREATE, 0);
    StartIn(2);
    g_RunRoom->m_persistent = true;
    CInstance* kept = Run_InstanceCreate(a, 5, 6);
    int32_t id = kept->i_id;
    SwitchRoom(1);
    // While its room is away, the instance is in neither the id map nor its object's chain, but it
    // still exists: the return must find the same pointer, not a new instance.
    EXPECT_EQ(InstanceIdMap_Find(id), nullptr);
    EXPECT_EQ(Object_Data(a)->m_instances.count, 0);
    s_log.clear();
    SwitchRoom(0);
    ASSERT_EQ(InstanceIdMap_Find(id), kept);
    EXPECT_EQ(kept->i_x, 5);
    EXPECT_EQ(Object_Data(a)->m_instances.count, 1);
    EXPECT_TRUE(s_log.empty()) << "no Create on re-entry";
}

TEST_F(Step, EndingTheGameFreesCarriedInstances)
{
    int32_t a = AddObject("a");
    On(a, EVENT_CLEANUP, 0);
    StartIn(1);
    Run_InstanceCreate(a, 0, 0)->m_instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    s_log.clear();
    // A persistent instance outlives its room but not the game. Ending the game performs Clean Up
    // for it exactly once and leaves it in neither the carry list nor its object's chain.
    Run_EndGame();
    EXPECT_EQ(CarryList_Count(), 0);
    EXPECT_EQ(LinesOf(EVENT_CLEANUP, 0).size(), 1u);
    EXPECT_EQ(Object_Data(a)->m_instances.count, 0);
}

} // namespace

namespace {

TEST_F(Step, ACarriedIdThatTheReenteredRoomHoldsLeavesOneInstanceWithTheCarriedState)
{
    int32_t a = AddObject("a");
    On(a, EVENT_OTHER, 4);
    StartIn(2);
    g_RunRoom->m_persistent = true;
    CInstance* held = Run_InstanceCreate(a, 1, 1);
    int32_t id = held->i_id;
    SwitchRoom(1);
    CInstance* carried = Run_InstanceCreate(a, 99, 98);
    carried->m_instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    // The instance of room 0 is out of the id map while room 1 runs, so its id can be taken here.
    // The clash comes on re-entry, when both want the same id.
    carried->SetId(id, true);
    s_log.clear();
    SwitchRoom(0);
    EXPECT_EQ(g_RunRoom->m_active.count, 1);
    // The room's own instance stays and takes the carried position, going from (1, 1) to (99, 98).
    // The carried one leaves the active list, the object's chain and the carry list, and Room
    // Start is performed once, not twice.
    ASSERT_EQ(InstanceIdMap_Find(id), held);
    EXPECT_EQ(held->i_x, 99);
    EXPECT_EQ(held->i_y, 98);
    EXPECT_EQ(Object_Data(a)->m_instances.count, 1);
    EXPECT_EQ(CarryList_Count(), 0);
    EXPECT_EQ(s_log, (std::vector<std::string>{Line(0, id, a, EVENT_OTHER, 4)}));
}

TEST_F(Step, AFreedInstanceLeavesNoPendingEntry)
{
    int32_t a = AddObject("a");
    StartIn(1);
    CInstance* kept = Run_InstanceCreate(a, 0, 0);
    // Created directly and not through a room, so the test owns it and the delete alone has to
    // clear its entries.
    auto* freed = new CInstance(0, 0, 1, a, false);
    // Plain Add accepts duplicates, so the list alternates between the two instances and ends with
    // six entries. The delete must take out all three of its own, not just the first, and keep the
    // three others.
    for (bool off : {true, false, true}) {
        freed->SetDeactivated(off);
        PendingInstanceList_Add(&Run_PendingActivations, freed);
        PendingInstanceList_Add(&Run_PendingActivations, kept);
    }
    PendingInstanceList_AddOnce(&Run_PendingDepthChanges, freed);
    delete freed;
    EXPECT_EQ(Run_PendingActivations.count, 3);
    for (int32_t i = 0; i < Run_PendingActivations.count; i++)
        EXPECT_EQ(Run_PendingActivations.items[i], kept);
    EXPECT_EQ(Run_PendingDepthChanges.count, 0);
    PendingInstanceList_Clear(&Run_PendingActivations);
}

} // namespace

namespace {

// The first room's instances come from its definitions, so Game Start has someone to run in.
class FirstRoom : public Step {
protected:
    // One definition per room, at the given id; the records stay the fixture's.
    void Define(int32_t room, int32_t object, int32_t id)
    {
        // Call this after MakeRooms, as it changes existing room data, and before the room is
        // entered. The fixture has storage for rooms 0 and 1 only.
        RoomInstanceRecord& record = m_records[room];
        record = RoomInstanceRecord{};
        record.object = object;
        record.id = id;
        record.code = -1;
        record.preCode = -1;
        record.xscale = record.yscale = record.imageSpeed = 1;
        record.colour = 0xFFFFFFFF;
        m_pointers[room] = reinterpret_cast<uint8_t*>(&record);
        CRoom* data = Room_Data(room);
        // A list that the room owns is freed before it is replaced. Clearing the flag then marks
        // the new list as not the room's to free, since its record and pointer live in this
        // fixture.
        if (data->m_ownsInstanceDefinitions)
            MemoryManager::Free(data->m_instanceDefinitions.records);
        data->m_ownsInstanceDefinitions = false;
        data->m_instanceDefinitions = RoomRecordList{1, &m_pointers[room]};
    }
    void TearDown() override
    {
        // The code object goes last: a test that stops early can leave a room pointing at it, so
        // it must stay valid through the base teardown.
        Step::TearDown();
        m_code.reset();
    }
    // Tails of the log lines: "<object>:<type>,<number>" for instances, the code's own line for the room.
    static std::vector<std::string> Events()
    {
        std::vector<std::string> events;
        // Keeps what follows the last colon. For a line without one, rfind gives npos, adding 1
        // wraps to 0, and the whole line is kept.
        for (const std::string& line : s_log)
            events.push_back(line.substr(line.rfind(':') + 1));
        return events;
    }
    RoomInstanceRecord m_records[2]{};
    uint8_t* m_pointers[2]{};
    std::unique_ptr<CCode> m_code;
};

TEST_F(FirstRoom, GameStartRunsOnlyThereBeforeTheCreationCodeAndRoomStart)
{
    int32_t a = AddObject("a");
    for (int32_t number : {2, 4})
        On(a, EVENT_OTHER, number);
    On(a, EVENT_CREATE, 0);
    Link();
    MakeRooms(2);
    Define(0, a, 100001);
    m_code = std::make_unique<CCode>(0, 0);
    Room_Data(0)->m_code = m_code.get();
    Run_StartGame();
    // The order is Create, Game Start, the room's creation code, then Room Start. The entry
    // "-2,-1" is the code's own line.
    EXPECT_EQ(Events(), (std::vector<std::string>{"0,0", "7,2", "-2,-1", "7,4"}));
    ASSERT_NE(InstanceIdMap_Find(100001), nullptr);
    // Carried along so that room 1, which has no definitions, has an instance to perform its
    // events.
    InstanceIdMap_Find(100001)->m_instanceFlags |= INSTANCE_FLAG_PERSISTENT;
    s_log.clear();
    SwitchRoom(1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"7,4"})); // no Game Start in a later room
    // The room data outlives this test body, while the code belongs to the fixture.
    Room_Data(0)->m_code = nullptr;
}

TEST_F(FirstRoom, ARoomGotoInTheFirstRoomStartSwitchesBeforeTheFirstStep)
{
    int32_t a = AddObject("a");
    // The handler runs in both rooms, and the check keeps it from asking for room 1 again once it
    // is there.
    On(a, EVENT_OTHER, 4, [](CInstance*) {
        if (g_RunCommand.room == 0)
            Run_RoomGoto(1, 0);
    });
    Link();
    MakeRooms(2);
    Define(0, a, 100001);
    Define(1, a, 100002);
    // No step is run by the test, so the switch and the second Room Start both happen inside this
    // call.
    Run_StartGame();
    EXPECT_EQ(g_RunCommand.room, 1);
    EXPECT_EQ(g_PendingRoomChange, ROOM_CHANGE_NONE);
    EXPECT_EQ(g_RunCommand.stepCount, 0);
    EXPECT_EQ(InstanceIdMap_Find(100001), nullptr);
    EXPECT_NE(InstanceIdMap_Find(100002), nullptr);
    EXPECT_EQ(LinesOf(EVENT_OTHER, 4).size(), 2u);
}

} // namespace

// Boxes that wander across the tree's nodes for many steps, each moved box out of the tree and in again:
// every step's collision events are exactly the pairs that meet, found by trying every pair.
TEST_F(Step, MovingBoxesMeetExactlyAsEveryPairWouldSay)
{
    int32_t a = AddObject("a");
    int32_t b = AddObject("b");
    std::set<std::pair<int32_t, int32_t>> met;
    On(a, EVENT_COLLISION, b, [&](CInstance* self) { met.insert({self->i_id, s_other->i_id}); });
    constexpr float SIDE = 400;
    std::vector<std::pair<float, float>> velocity;
    std::vector<CInstance*> all;
    // The speed is found by the instance's place in the list, so the two vectors must grow
    // together. An instance that is not listed yet stays where it is.
    auto wander = [&](CInstance* self) {
        for (size_t k = 0; k < all.size(); k++)
            if (all[k] == self) {
                // Adding SIDE first keeps the value from going negative: x = 2 with a speed of -6
                // gives 396, so the box comes back at the far side. Without it the remainder would
                // be -4.
                float x = std::fmod(self->i_x + velocity[k].first + SIDE, SIDE);
                float y = std::fmod(self->i_y + velocity[k].second + SIDE, SIDE);
                self->SetPosition(x, y);
            }
    };
    On(a, EVENT_STEP, 0, wander);
    On(b, EVENT_STEP, 0, wander);
    StartIn(1);
    int32_t sprite = Sprite_Create();
    CSprite* data = Sprite_Data(sprite);
    data->m_width = data->m_height = 16;
    data->m_frameCount = 1;
    data->m_bbox = SpriteBox{0, 0, 15, 15};
    // The fixed seed repeats the same sequence of numbers in each run, so a failure can be
    // reproduced.
    std::mt19937 random(115);
    std::uniform_real_distribution<float> place(0, SIDE), speed(-6, 6);
    for (int32_t k = 0; k < 300; k++) {
        CInstance* instance = Run_InstanceCreate(k % 2 ? b : a, place(random), place(random));
        instance->SetSpriteIndex(sprite);
        all.push_back(instance);
        velocity.push_back({speed(random), speed(random)});
    }
    Steps(1);
    // Notes each box's leaf after the first step, to compare with the leaf that holds it after 120
    // more.
    std::vector<RTreeNode*> firstLeaf;
    for (CInstance* instance : all)
        firstLeaf.push_back(instance->m_treeLeaf);
    size_t total = 0;
    for (int32_t step = 0; step < 120; step++) {
        met.clear();
        Steps(1);
        // Nothing moves the boxes after their Step handlers, so this check of every a against
        // every b sees the positions the collision pass saw.
        std::set<std::pair<int32_t, int32_t>> expected;
        for (CInstance* s : all)
            for (CInstance* f : all)
                if (s->i_objindex == a && f->i_objindex == b && Collision_Instance(s, f, true, false))
                    expected.insert({s->i_id, f->i_id});
        ASSERT_EQ(met, expected) << "step " << step;
        total += met.size();
    }
    // Two empty sets are equal too, so this makes sure that the comparison had real meetings to
    // work on.
    EXPECT_GT(total, 100u);
    int32_t leftTheirLeaf = 0;
    for (size_t k = 0; k < all.size(); k++)
        leftTheirLeaf += all[k]->m_treeLeaf != firstLeaf[k];
    // More than half of the 300 boxes must have changed leaf, which shows that the tree was really
    // updated under way.
    EXPECT_GT(leftTheirLeaf, 150);
    Sprite_Free();
}
