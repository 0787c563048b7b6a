// Creating, destroying and changing instances inside the calling builtin, and the room and game
// requests, over a game made at run time.
#include "draw/draw_setup.h"
#include "support/run_loop_fixture.h"

#include <climits>

#include "instance/game_builtins.h"
#include "instance/instance_chain.h"
#include "instance/instance_ops.h"
#include "instance/lifetime_builtins.h"
#include "room_record/room.h"
#include "sprite/sprite.h"
#include "sprite/sprite_table.h"
#include "room/layer_manager.h"
#include "core/run_state.h"
#include "runner/game_header.h"
#include "core/debugger_link.h"
#include "runner/room_request_builtins.h"
#include "support/builtin_calls.h"

namespace {

class InstanceOps : public RunLoopFixture {
protected:
    void SetUp() override
    {
        RunLoopFixture::SetUp();
        m_a = AddObject("a");
        m_b = AddObject("b");
        for (int32_t object : {m_a, m_b})
            for (int32_t type : {EVENT_PRECREATE, EVENT_CREATE, EVENT_DESTROY, EVENT_CLEANUP})
                On(object, type, 0);
        Link();
        MakeRooms(2);
        Run_RoomStart(0, true);
        s_log.clear();
    }
    int32_t m_a = -1, m_b = -1;
};

TEST_F(InstanceOps, CreationIsCompleteBeforeTheCallReturns)
{
    int32_t last = g_LastInstanceId;
    CInstance* instance = Run_InstanceCreate(m_a, 5, 6);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->i_id, last + 1);
    EXPECT_EQ(g_LastInstanceId, last + 1);
    EXPECT_EQ(InstanceIdMap_Find(last + 1), instance);
    EXPECT_TRUE(InstanceChain_Holds(&g_RunRoom->m_active, instance));
    // The object's list has the new instance at once, with no UpdateActiveLists call, unlike after
    // a change of object.
    EXPECT_EQ(Object_Data(m_a)->m_instances.count, 1);
    // Both events have run by now, PreCreate before Create, and they already carry the new id.
    EXPECT_EQ(s_log, (std::vector<std::string>{Line(0, last + 1, m_a, EVENT_PRECREATE, 0),
                                              Line(0, last + 1, m_a, EVENT_CREATE, 0)}));
}

TEST_F(InstanceOps, CreationFailures)
{
    int32_t last = g_LastInstanceId;
    EXPECT_EQ(Raised([] { Run_InstanceCreateDepth(9999, 0, nullptr, 0, 0); }),
              "Creating instance for non-existing object: 9999");
    EXPECT_EQ(Raised([this] { Run_InstanceCreateLayerByName(m_a, "ui", nullptr, 0, 0); }),
              "instance_create_layer :: specified layer \"ui\" does not exist");
    // A missing layer id is a console line, not an error.
    EXPECT_EQ(Raised([this] { EXPECT_EQ(Run_InstanceCreateLayer(m_a, 12345, nullptr, 0, 0), nullptr); }), "<none>");
    // None of the failed creations used up an id, so the next instance would still get last + 1.
    EXPECT_EQ(g_LastInstanceId, last);
    CRoom* room = g_RunRoom;
    // Without a room creation gives null and raises nothing, as with a missing layer id.
    g_RunRoom = nullptr;
    EXPECT_EQ(Raised([this] { EXPECT_EQ(Run_InstanceCreate(m_a, 0, 0), nullptr); }), "<none>");
    g_RunRoom = room;
    EXPECT_TRUE(s_log.empty());
}

TEST_F(InstanceOps, TheIdCounterWrapsAboveTheFilesIdsSkippingThoseInUse)
{
    int32_t fileLast = g_RoomLastInstanceId;
    CInstance* kept = Run_InstanceCreate(m_a, 0, 0);
    // Takes the first id after the file's own, so that the wrapped counter finds it in use.
    kept->SetId(fileLast + 1, true);
    // The counter cannot go past this value, so the search starts again above fileLast. There
    // fileLast + 1 belongs to kept, which leaves fileLast + 2.
    g_LastInstanceId = INT32_MAX;
    CInstance* next = Run_InstanceCreate(m_a, 0, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->i_id, fileLast + 2);
}

TEST_F(InstanceOps, DestroyTwiceRunsItsEventsOnceAndCountsOnce)
{
    CInstance* instance = Run_InstanceCreate(m_a, 0, 0);
    s_log.clear();
    // The count is a running total, so the test compares it with its value before the calls.
    int32_t dead = g_MarkedInstanceCount;
    Run_InstanceDestroy(instance);
    Run_InstanceDestroy(instance);
    EXPECT_EQ(g_MarkedInstanceCount, dead + 1);
    // The destroyed instance is only marked and can still be read here. Destroy comes before
    // CleanUp, and the second call adds no line.
    EXPECT_EQ(s_log, (std::vector<std::string>{Line(0, instance->i_id, m_a, EVENT_DESTROY, 0),
                                              Line(0, instance->i_id, m_a, EVENT_CLEANUP, 0)}));
    EXPECT_TRUE(CInstance_IsDestroyed(instance));
    EXPECT_TRUE(g_ActiveListStale);
}

TEST_F(InstanceOps, DestroyWithoutEventsRunsCleanUpAndAlaterDestroyRunsNothing)
{
    CInstance* instance = Run_InstanceCreate(m_a, 0, 0);
    s_log.clear();
    int32_t dead = g_MarkedInstanceCount;
    // The second argument, 0, leaves out the Destroy event, but CleanUp still runs. The instance
    // counts as destroyed from then on, so the direct call below adds neither an event nor to the
    // count.
    RValue result = Builtin_CallFunction(F_InstanceDestroyBuiltin, {V_Real(instance->i_id), V_Real(0)}, instance);
    Run_InstanceDestroy(instance);
    EXPECT_EQ(s_log, (std::vector<std::string>{Line(0, instance->i_id, m_a, EVENT_CLEANUP, 0)}));
    EXPECT_EQ(g_MarkedInstanceCount, dead + 1);
    EXPECT_TRUE(Builtin_GivesUndefined(result));
}

TEST_F(InstanceOps, ANonInstanceIsRefused)
{
    // A plain object that is no CInstance. The test owns it and deletes it itself.
    auto* structure = new ZyObjectBase(0, VALUE_UNSET);
    EXPECT_EQ(Raised([&] { Run_InstanceDestroy(structure); }), "not an instance");
    EXPECT_EQ(Raised([&] { Run_InstanceChange(structure, m_b, true); }), "not an instance");
    // Both arguments are wrong here, and the message names the object: the target object is
    // checked before the instance.
    EXPECT_EQ(Raised([&] { Run_InstanceChange(structure, 9999, true); }),
              "Asking to change into non-existing object: 9999");
    delete structure;
    EXPECT_TRUE(s_log.empty());
}

TEST_F(InstanceOps, ChangeRunsTheOldObjectsEndAndTheNewObjectsStart)
{
    CInstance* instance = Run_InstanceCreate(m_a, 0, 0);
    int32_t id = instance->i_id;
    s_log.clear();
    Run_InstanceChange(instance, m_a, true);
    EXPECT_TRUE(s_log.empty()) << "a change into its own object does nothing";
    Run_InstanceChange(instance, m_b, true);
    // The old object's events finish before the new object's begin, and all four run under the
    // same id.
    EXPECT_EQ(s_log, (std::vector<std::string>{Line(0, id, m_a, EVENT_DESTROY, 0), Line(0, id, m_a, EVENT_CLEANUP, 0),
                                              Line(0, id, m_b, EVENT_PRECREATE, 0), Line(0, id, m_b, EVENT_CREATE, 0)}));
    EXPECT_EQ(instance->i_id, id);
    EXPECT_FALSE(CInstance_IsDestroyed(instance));
    // Until this update the instance still stands in m_a's list, so the two counts are read only
    // after it.
    UpdateActiveLists();
    EXPECT_EQ(Object_Data(m_a)->m_instances.count, 0);
    EXPECT_EQ(Object_Data(m_b)->m_instances.count, 1);
}

TEST_F(InstanceOps, PositionOperationsTakeTheInstancesUnderThePoint)
{
    int32_t sprite = Sprite_Create();
    // No pixels are needed: the size, one frame and the bounding box are enough for the test of a
    // point.
    CSprite* data = Sprite_Data(sprite);
    data->m_width = data->m_height = 16;
    data->m_frameCount = 1;
    // The box spans 16 pixels and the two instances stand 40 apart, so each point below touches
    // just one of them.
    data->m_bbox = SpriteBox{0, 0, 15, 15};
    CInstance* near = Run_InstanceCreate(m_a, 10, 10);
    CInstance* far = Run_InstanceCreate(m_a, 50, 50);
    near->SetSpriteIndex(sprite);
    far->SetSpriteIndex(sprite);
    Run_PositionChange(m_b, false, 10, 10);
    UpdateActiveLists();
    EXPECT_EQ(near->i_objindex, m_b);
    EXPECT_EQ(far->i_objindex, m_a);
    s_log.clear();
    Run_PositionDestroy(50, 50);
    EXPECT_TRUE(CInstance_IsDestroyed(far));
    EXPECT_FALSE(CInstance_IsDestroyed(near));
    // The two lines are the Destroy and the CleanUp of far.
    EXPECT_EQ(s_log.size(), 2u);
    Sprite_Free();
}

TEST_F(InstanceOps, CopyGetsItsOwnIdAndEventsOnlyWhenAsked)
{
    CInstance* caller = Run_InstanceCreate(m_a, 3, 4);
    // Set on the caller before it is copied, to show that the copy does not take the mark over.
    caller->m_instanceFlags |= INSTANCE_FLAG_DESTROY_DONE;
    s_log.clear();
    // The argument 0 asks for no events. The result is the copy's id as a real, so the instance is
    // looked up through the id map.
    RValue result = Builtin_CallFunction(F_InstanceCopy, {V_Real(0)}, caller);
    CInstance* quiet = InstanceIdMap_Find(int32_t(result.real));
    ASSERT_NE(quiet, nullptr);
    EXPECT_NE(quiet, caller);
    EXPECT_EQ(quiet->i_x, 3);
    EXPECT_TRUE(s_log.empty());
    // The caller's Destroy-done mark would make the copy indestructible.
    Run_InstanceDestroy(quiet);
    // The copy's Destroy event did run, so it started without the caller's mark.
    EXPECT_EQ(LinesOf(EVENT_DESTROY, 0).size(), 1u);
    s_log.clear();
    result = Builtin_CallFunction(F_InstanceCopy, {V_Real(1)}, caller);
    CInstance* loud = InstanceIdMap_Find(int32_t(result.real));
    ASSERT_NE(loud, nullptr);
    EXPECT_EQ(s_log, (std::vector<std::string>{Line(0, loud->i_id, m_a, EVENT_PRECREATE, 0),
                                              Line(0, loud->i_id, m_a, EVENT_CREATE, 0)}));
    EXPECT_TRUE(loud->m_instanceFlags & 0x4);
    // With no room to put a copy in, the result is -1 rather than an id.
    g_RunRoom = nullptr;
    result = Builtin_CallFunction(F_InstanceCopy, {V_Real(1)}, caller);
    EXPECT_EQ(result.real, -1);
    g_RunRoom = Run_RoomRecord(0);
}

TEST_F(InstanceOps, BuiltinResultsOfCreation)
{
    RValue result = Builtin_CallFunction(F_InstanceCreateDepth, {V_Real(1), V_Real(2), V_Real(0), V_Real(m_a)});
    EXPECT_EQ(result.real, g_LastInstanceId);
    {
        // Inside this scope the missing object no longer ends the call, and the builtin's own
        // failure value can be read: -1 for the object, -4 for a missing layer.
        CatchingScope catching;
        result = Builtin_CallFunction(F_InstanceCreateDepth, {V_Real(1), V_Real(2), V_Real(0), V_Real(9999)});
        EXPECT_EQ(result.real, -1);
        result = Builtin_CallFunction(F_InstanceCreateLayer, {V_Real(1), V_Real(2), V_Real(777), V_Real(m_a)});
        EXPECT_EQ(result.real, -4);
    }
    CLayerManager::AddLayer(g_RunRoom, 0, "instances");
    // The layer was added as "instances": the lookup by name ignores case.
    result = Builtin_CallFunction(F_InstanceCreateLayer, {V_Real(1), V_Real(2), V_String("Instances"), V_Real(m_a)});
    EXPECT_EQ(result.real, g_LastInstanceId);
}

// The requests only record a code; a missing room never stays pending.
TEST_F(InstanceOps, RoomRequests)
{
    // Here current is the room the request is made from, and pending is the code expected once
    // errors are caught.
    struct Case {
        const char* what;
        std::function<void()> request;
        int32_t current;
        const char* message;
        int32_t pending;
    };
    const Case cases[] = {
        {"goto", [] { Run_RoomGoto(1, 0); }, 0, "<none>", 1},
        {"goto missing", [] { Run_RoomGoto(7, 0); }, 0, "Unexisting room number: 7", ROOM_CHANGE_END_GAME},
        {"goto negative", [] { Run_RoomGoto(-3, 0); }, 0, "Unexisting room number: -3", ROOM_CHANGE_END_GAME},
        {"previous", Run_RoomGotoPrevious, 1, "<none>", 0},
        {"previous of first", Run_RoomGotoPrevious, 0, "Moving to previous room before the first room.",
         ROOM_CHANGE_END_GAME},
        {"next", Run_RoomGotoNext, 0, "<none>", 1},
        {"next of last", Run_RoomGotoNext, 1, "Moving to next room after the last room.", ROOM_CHANGE_END_GAME},
        {"restart", Run_RoomRestart, 1, "<none>", 1},
    };
    for (const Case& c : cases) {
        g_RunCommand.room = c.current;
        g_RunCommand.transitionKind = 5;
        g_PendingRoomChange = ROOM_CHANGE_NONE;
        // Each request runs twice, first uncaught for its message and then caught for the code it
        // stores.
        EXPECT_EQ(Raised(c.request), c.message) << c.what;
        // Uncaught, the error leaves before any code is stored.
        EXPECT_NE(g_PendingRoomChange, 7) << c.what;
        // Cleared between the two runs, so the code checked below can only come from the second.
        g_PendingRoomChange = ROOM_CHANGE_NONE;
        {
            CatchingScope catching;
            c.request();
        }
        // When the error is caught, a request for a missing room goes on and stores the code that
        // ends the game. From room 0, next stores 1; from room 1, previous stores 0.
        EXPECT_EQ(g_PendingRoomChange, c.pending) << c.what;
    }
    // The cases moved the current room, so room 0 is set again at the end.
    g_PendingRoomChange = ROOM_CHANGE_NONE;
    g_RunCommand.room = 0;
}

TEST_F(InstanceOps, GameEndRunsItsCodesOncePerGame)
{
    int32_t codes[] = {0};
    GameEnd_SetCodes(codes, 1);
    RValue none[1];
    F_GameEnd(0, none);
    EXPECT_EQ(g_PendingRoomChange, ROOM_CHANGE_GAME_END);
    // A count of -1 marks the codes as run. The second F_GameEnd makes the request again but runs
    // no code.
    EXPECT_EQ(g_GameEndCodes.count, -1);
    g_PendingRoomChange = ROOM_CHANGE_NONE;
    F_GameEnd(0, none);
    EXPECT_EQ(g_PendingRoomChange, ROOM_CHANGE_GAME_END);
    // The code unit runs the logging handler with the global object as self: one line in all.
    EXPECT_EQ(s_log.size(), 1u);
    F_GameRestart();
    EXPECT_EQ(g_PendingRoomChange, ROOM_CHANGE_RESTART);
    g_PendingRoomChange = ROOM_CHANGE_NONE;
}

// A restart tells the debugger in the newer format unless the header keeps the game quiet.
TEST_F(InstanceOps, GameRestartQueuesItsDebuggerMessageInTheNewerFormatUnlessQuiet)
{
    struct Case {
        bool newer;
        uint8_t quiet;
        int32_t messages;
    } cases[] = {{true, 0, 1}, {false, 0, 0}, {true, 1, 0}};
    uint8_t savedQuiet = GameData_DebuggerOff;
    for (const Case& c : cases) {
        // Emptied for each case, so the count below belongs to this restart alone.
        DebugMessages_Clear();
        GameData_NewFormat = c.newer;
        GameData_DebuggerOff = c.quiet;
        F_GameRestart();
        // The restart itself is requested in all three cases; only the message depends on the two
        // settings.
        EXPECT_EQ(g_PendingRoomChange, ROOM_CHANGE_RESTART);
        // Asserted rather than expected, because the first record is read next.
        ASSERT_EQ(g_DebugMessages.count, c.messages) << c.newer << " " << int(c.quiet);
        if (c.messages) {
            EXPECT_EQ(g_DebugMessages.records[0].kind, 2);
            EXPECT_STREQ(g_DebugMessages.records[0].text, "Game restarted");
        }
        g_PendingRoomChange = ROOM_CHANGE_NONE;
    }
    DebugMessages_Clear();
    GameData_DebuggerOff = savedQuiet;
}

} // namespace

namespace {

TEST_F(InstanceOps, WithTheInstanceReferenceOptionCreationGivesTheInstance)
{
    uint32_t saved = g_GameHeader.infoFlags;
    // Only this bit is added and the other header flags stay. Creation now returns an object value
    // that points to the instance instead of its id.
    g_GameHeader.infoFlags |= HEADER_FLAG_SCRIPT_OBJECTS;
    RValue result = Builtin_CallFunction(F_InstanceCreateDepth, {V_Real(1), V_Real(2), V_Real(0), V_Real(m_a)});
    EXPECT_EQ(result.kind, uint32_t(VALUE_OBJECT));
    EXPECT_EQ(result.obj, InstanceIdMap_Find(g_LastInstanceId));
    {
        CatchingScope catching;
        result = Builtin_CallFunction(F_InstanceCreateDepth, {V_Real(1), V_Real(2), V_Real(0), V_Real(9999)});
    }
    // A failed creation keeps the object kind and holds a null pointer, where without the option
    // the result is -1.
    EXPECT_EQ(result.kind, uint32_t(VALUE_OBJECT));
    EXPECT_EQ(result.obj, nullptr);
    g_GameHeader.infoFlags = saved;
}

} // namespace
