// Room drawing without a window: the order of the frame's draw events, the draw-event shortcut against the
// general layer walk, layer scripts, which instances layers draw, legacy view following and depth merging,
// and the arithmetic of fitting, culling and alpha bytes.
#include "instance/room_entry.h"
#include "room/room_operations.h"
#include "room/room_setup.h"
#include "support/room_fixture.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "instance/event_lists.h"
#include "particles/particle_system.h"
#include "core/run_state.h"
#include "gpu/batch.h"
#include "room/layer_manager.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"
#include "room_draw/room_draw.h"
#include "gpu/camera.h"
#include "instance/drawing_instance.h"
#include "script/event.h"
#include "script/profiler.h"
#include "script/script.h"
#include "gpu/graphics.h"
#include "gpu/window_size.h"

namespace {

// The tests build a small room by hand, run a drawing entry point on it, and compare what was
// drawn with a literal expectation or with a second run. For events this works through a log:
// event bodies append the event type, event number, instance id and current view as they run, so
// comparing two vectors checks both content and order. The fixture supplies the room, one drawable
// object and the log, and its teardown drops layers, particle systems and the layer-script
// instance so that tests do not affect each other. The arithmetic tests need no room and call the
// helpers directly.
struct Logged {
    int32_t type, number, id, view;
    bool operator==(const Logged&) const = default;
};

class RoomDraw : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        CLayerManager::InitPools();
        m_object = Object_Add("drawn");
        // The default body for slot 0. It reads the globals at the moment the event runs, so an
        // entry shows the state the drawing code had set up for that event. Tests that need to see
        // something else replace it with their own SetBody(0, ...).
        SetBody(0, [this](CInstance* self, CInstance*) {
            m_log.push_back(Logged{g_EventType, g_EventNumber, self->i_id, g_RunCommand.viewCurrent});
        });
        g_ApplicationSurface = APP_SURFACE_NONE;
        AppSurface_Init(640, 480);
    }
    void TearDown() override
    {
        // The layer contents go before the base teardown, while the room they belong to is still
        // set up.
        CLayerManager::DropLayerScriptInstance();
        CLayerManager::CleanRoomLayers(&m_room);
        ParticleSystem_DestroyAll();
        RoomFixture::TearDown();
        // Runs after the base teardown, so the lists are rebuilt from what is left and not from
        // this test's events.
        Object_BuildEventLists();
    }
    // Adds one draw event per number to the object, then rebuilds the event lists once. A test
    // that calls AddEvent directly has to do that rebuild itself before drawing.
    void Events(int32_t object, std::initializer_list<int32_t> numbers)
    {
        for (int32_t n : numbers)
            AddEvent(object, EVENT_TYPE_DRAW, n, 0, {object});
        Object_BuildEventLists();
    }
    // Makes an instance that layers will draw: it sets the visible flag as well as attaching it. A
    // test that needs the instance off the layer or unmarked changes the flags or the layer
    // afterwards.
    CInstance* OnLayer(CLayer* layer, int32_t object)
    {
        CInstance* instance = Add(object);
        instance->m_instanceFlags |= INSTANCE_FLAG_VISIBLE;
        CLayerManager::AddInstanceToLayer(&m_room, layer, instance);
        return instance;
    }
    int32_t m_object = 0;
    std::vector<Logged> m_log;
};

} // namespace

TEST_F(RoomDraw, FrameRunsTheDrawEventsInOrderWithTheViewIndex)
{
    Events(m_object, {DRAW_EVENT_PRE, DRAW_EVENT_BEGIN, DRAW_EVENT_DRAW, DRAW_EVENT_END, DRAW_EVENT_POST,
                         DRAW_EVENT_GUI_BEGIN, DRAW_EVENT_GUI, DRAW_EVENT_GUI_END});
    CLayer* layer = CLayerManager::AddLayer(&m_room, 0, "main");
    int32_t id = OnLayer(layer, m_object)->i_id;
    // Views 1 and 4 are used, rather than 0 and 1, so that the log tells the real view index from
    // a running count of drawn views.
    m_room.m_viewsEnabled = true;
    m_room.m_views[1].visible = true;
    m_room.m_views[4].visible = true;

    DrawRoom();

    // Begin, Draw and End (72, 0, 73) repeat for each visible view, giving 2 x 3 = 6 entries.
    // Pre-Draw (76), Post-Draw (77) and the three GUI events (74, 64, 75) run once for the frame
    // and see view 0, which brings the total to 11.
    const std::vector<Logged> expected = {
        {8, 76, id, 0}, {8, 72, id, 1}, {8, 0, id, 1}, {8, 73, id, 1}, {8, 72, id, 4}, {8, 0, id, 4},
        {8, 73, id, 4}, {8, 77, id, 0}, {8, 74, id, 0}, {8, 64, id, 0}, {8, 75, id, 0},
    };
    EXPECT_EQ(m_log, expected);
    // The view index and the GUI flag are global, so the frame has to put them back; otherwise
    // code run after drawing would still see view 4 or GUI mode.
    EXPECT_EQ(g_RunCommand.viewCurrent, 0);
    EXPECT_FALSE(g_DrawingGUI);

    // All views invisible: no room, but Pre-Draw, Post-Draw and the GUI events.
    m_log.clear();
    m_room.m_views[1].visible = m_room.m_views[4].visible = false;
    DrawRoom();
    std::vector<int32_t> numbers;
    for (const Logged& l : m_log)
        numbers.push_back(l.number);
    EXPECT_EQ(numbers, (std::vector<int32_t>{76, 77, 74, 64, 75}));
    // With no visible port the horizontal scale is a tiny negative number. It is not replaced by
    // 1, as the scale of a zero span is.
    EXPECT_LT(g_PortScaleX, 0.0f);
    EXPECT_GT(g_PortScaleX, -0.01f);
}

// The frame is one "DrawRoom" section with one "DrawTheRoom" section inside it for each view drawn.
TEST_F(RoomDraw, TheProfilerSeesOneRoomDrawingPerViewInsideTheFrame)
{
    struct Case {
        const char* name;
        bool viewsEnabled;
        std::vector<int32_t> visible;
        uint64_t rooms;
    };
    const Case cases[] = {
        {"views off", false, {}, 1},
        {"views 1 and 4", true, {1, 4}, 2},
        {"no visible view", true, {}, 0},
    };
    // Looks for a section among the direct children of a node by following the sibling links until
    // a negative index. Returns null if the section was not entered directly under that parent, so
    // it also tells nesting apart.
    auto child = [](int32_t parent, int32_t section) -> const ProfilerNode* {
        for (int32_t n = g_Profiler.nodes[parent].firstChild; n >= 0; n = g_Profiler.nodes[n].nextSibling)
            if (g_Profiler.nodes[n].key == Profiler_Key(PROFILER_KIND_SECTION, section))
                return &g_Profiler.nodes[n];
        return nullptr;
    };
    CLayerManager::AddLayer(&m_room, 0, "main");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.m_viewsEnabled = c.viewsEnabled;
        for (CRoomView& view : m_room.m_views)
            view.visible = false;
        for (int32_t v : c.visible)
            m_room.m_views[v].visible = true;
        // The profiler is set up afresh for each case and freed at the end of it, so call counts
        // do not add up across cases.
        Profiler_Init(nullptr, 0);
        Profiler_SetEnabled(true);
        Profiler_BeginFrame();
        ASSERT_TRUE(g_ProfilerActive);
        DrawRoom();
        // Node 0 is the root used below as the frame's parent. Being back on it shows that each
        // section opened while drawing was closed again.
        EXPECT_EQ(g_Profiler.currentNode, 0);
        const ProfilerNode* frame = child(0, PROFILER_SECTION_DRAW_ROOM);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->callCount, 1u);
        // The pointer difference turns the node back into its index, which the lookup needs as a
        // parent. With no view drawn there is no such node at all, and the next check counts that
        // as 0 calls.
        const ProfilerNode* rooms = child(int32_t(frame - g_Profiler.nodes), PROFILER_SECTION_DRAW_THE_ROOM);
        EXPECT_EQ(rooms ? rooms->callCount : 0u, c.rooms);
        EXPECT_EQ(child(0, PROFILER_SECTION_DRAW_THE_ROOM), nullptr);
        Profiler_EndFrame();
        Profiler_SetEnabled(false);
        Profiler_Free();
    }
}

TEST_F(RoomDraw, PortScaleMapsTheVisiblePortsOntoTheSurface)
{
    g_AppSurfaceState.width = 1280;
    g_AppSurfaceState.height = 480;
    m_room.m_viewsEnabled = true;
    // After the visible flag come the view's x, y, width and height, then the same four for its
    // port. The two ports lie side by side and together cover 640 x 240, so a 1280 x 480 surface
    // gives 1280 / 640 = 2 and 480 / 240 = 2.
    m_room.m_views[0] = CRoomView{true, 0, 0, 320, 240, 0, 0, 320, 240, 0, 32, 32, -1, -1, -1, -1, -1};
    m_room.m_views[1] = CRoomView{true, 0, 0, 320, 240, 320, 0, 320, 240, 0, 32, 32, -1, -1, -1, -1, -1};
    Room_UpdateViews();
    EXPECT_FLOAT_EQ(g_PortScaleX, 2.0f);
    EXPECT_FLOAT_EQ(g_PortScaleY, 2.0f);

    // A zero span does not give an infinite scale.
    m_room.m_views[1].visible = false;
    // Only view 0 is left, with a port 320 wide and 0 high: the horizontal scale becomes 1280 /
    // 320 = 4, while the vertical one falls back to 1.
    m_room.m_views[0].hport = 0;
    Room_UpdateViews();
    EXPECT_FLOAT_EQ(g_PortScaleY, 1.0f);
    EXPECT_FLOAT_EQ(g_PortScaleX, 4.0f);
}

// Port words come from game files and saves: where a port ends is summed without overflowing, so the
// scale and the back buffer see the end held at the integer range.
TEST_F(RoomDraw, PortEndsBeyondTheIntegerRangeAreHeldThere)
{
    struct Case {
        const char* name;
        // Each position is followed by its size here, unlike in CRoomView, where both positions
        // come first. In the first case the vertical end would be INT32_MAX - 5 + 100, which is 95
        // past the range; in the second the horizontal end is INT32_MIN twice, which would wrap to
        // 0.
        int32_t xport, wport, yport, hport;
    };
    const Case cases[] = {
        {"both at the top", INT32_MAX, INT32_MAX, INT32_MAX - 5, 100},
        {"both at the bottom", INT32_MIN, INT32_MIN, INT32_MIN + 5, -100},
    };
    g_AppSurfaceState.width = 640;
    g_AppSurfaceState.height = 480;
    m_room.m_viewsEnabled = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.m_views[0] = CRoomView{true, 0, 0, 320, 240, c.xport, c.yport, c.wport, c.hport, 0, 32, 32, -1, -1, -1, -1, -1};
        Room_UpdateViews();
        Room_UpdateBackBufferSize();
        EXPECT_TRUE(std::isfinite(g_PortScaleX));
        EXPECT_TRUE(std::isfinite(g_PortScaleY));
        // A sum that wrapped would make the back buffer negative or tiny; held, it is at least the minimum.
        int32_t backW = 0, backH = 0;
        Graphics_GetBackBufferSize(&backW, &backH);
        EXPECT_GE(backW, 8);
        EXPECT_GE(backH, 8);
    }
}

// Drawn, such a port reaches the viewport: where it lies flipped on the target is summed without
// overflowing and held at the integer range.
TEST_F(RoomDraw, PortsNearTheIntegerEndsSetViewportsInRange)
{
    ASSERT_TRUE(GLFixture_Open(640, 480)) << "needs an X server with GLX";
    struct Case {
        int32_t yport, hport;
        // The expected value is 480 - hport - yport, held to the int32_t range. For port 0 with
        // height 240 that is 240. With INT32_MIN twice the true result is far above the range and
        // gives INT32_MAX; with INT32_MAX twice it is far below and gives INT32_MIN.
        int32_t flippedY; // on the 480-pixel window
    } cases[] = {
        {INT32_MAX - 5, 100, 480 - 100 - (INT32_MAX - 5)},
        {INT32_MIN, INT32_MIN, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MIN},
        {0, 240, 240},
    };
    m_room.m_viewsEnabled = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.yport << " " << c.hport);
        m_room.m_views[0] = CRoomView{true, 0, 0, 320, 240, 0, c.yport, 320, c.hport, 0, 32, 32, -1, -1, -1, -1, -1};
        Room_UpdateViews();
        // The full frame takes the port through the real drawing path. The direct viewport call
        // after it uses the same port values, so that the stored viewport can be read back
        // whatever the frame set last.
        DrawRoom();
        ASSERT_EQ(g_Graphics.height, 480);
        Graphics_SetViewport(0, c.yport, 10, c.hport);
        EXPECT_EQ(g_Graphics.viewport[1], c.flippedY);
        EXPECT_EQ(g_Graphics.viewport[3], c.hport);
    }
}

// A layer script given by index runs with the layer-script instance, an instance of the runner's internal
// object, as self and other: on the drawn layer with the layer's event variables during the call, off it after.
TEST_F(RoomDraw, LayerScriptByIndexRunsOnTheScriptInstancePlacedOnTheLayer)
{
    CLayerManager::DropLayerScriptInstance(); // made before the internal object was
    int32_t internal = Object_AddInternal();
    Object_SetInternalIndex(internal);
    CLayer* layer = CLayerManager::AddLayer(&m_room, 0, "main");
    struct Seen {
        CInstance* self;
        CInstance* other;
        int32_t objectIndex, layer, eventObject, eventType, eventNumber;
        uint32_t onLayer;
    };
    std::vector<Seen> seen;
    // Copies the fields during the call, because the layer, the on-layer flag and the event
    // globals are all expected to have changed back by the time Layer_RunScript returns.
    SetBody(1, [&](CInstance* self, CInstance* other) {
        seen.push_back(Seen{self, other, self->i_objindex, self->i_layer, g_EventObject, g_EventType, g_EventNumber,
            self->m_instanceFlags & INSTANCE_FLAG_ON_LAYER});
    });
    CScript* script = new CScript();
    script->m_function = &m_functions[1];
    char* name = nullptr;
    // The table holds one script, so index 0 is valid and 5 is out of range. It points at locals
    // of this test and must be emptied before they go.
    g_Scripts = ScriptTable{&script, &name, 1};

    // Arbitrary values that differ from what the call sets, so the checks below can tell restored
    // globals from ones that were left alone or cleared.
    g_EventObject = 11, g_EventType = 12, g_EventNumber = 13;
    RValue index{};
    index.kind = VALUE_REAL;
    index.real = 0.0;
    Layer_RunScript(layer->id, &index, EVENT_TYPE_DRAW, DRAW_EVENT_GUI);
    CInstance* self = CLayerManager::LayerScriptInstance();
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].self, self);
    EXPECT_EQ(seen[0].other, self);
    EXPECT_EQ(seen[0].objectIndex, internal);
    ASSERT_EQ(self->m_object, Object_Data(internal));
    EXPECT_EQ(seen[0].layer, layer->id);
    EXPECT_EQ(seen[0].onLayer, uint32_t(INSTANCE_FLAG_ON_LAYER));
    // During a layer script the event object global holds the layer's id, not an object index.
    EXPECT_EQ(seen[0].eventObject, layer->id);
    EXPECT_EQ(seen[0].eventType, EVENT_TYPE_DRAW);
    EXPECT_EQ(seen[0].eventNumber, DRAW_EVENT_GUI);
    EXPECT_EQ(self->i_layer, -1);
    EXPECT_EQ(self->m_instanceFlags & INSTANCE_FLAG_ON_LAYER, 0u);
    EXPECT_EQ(g_EventObject, 11);
    EXPECT_EQ(g_EventType, 12);
    EXPECT_EQ(g_EventNumber, 13);
    EXPECT_EQ(self->m_object->m_instances.count, 0) << "in no list of its object";

    // An index naming no script runs nothing; -1 is no script and needs no instance.
    CLayerManager::DropLayerScriptInstance();
    index.real = 5.0;
    Layer_RunScript(layer->id, &index, EVENT_TYPE_DRAW, DRAW_EVENT_GUI);
    EXPECT_EQ(seen.size(), 1u);
    // An index past the table still creates the instance although nothing runs, whereas -1 returns
    // without creating one. The instance is dropped before each call so that the check sees only
    // that call's effect.
    EXPECT_NE(CLayerManager::LayerScriptInstance(), nullptr);
    CLayerManager::DropLayerScriptInstance();
    index.real = -1.0;
    Layer_RunScript(layer->id, &index, EVENT_TYPE_DRAW, DRAW_EVENT_GUI);
    EXPECT_EQ(CLayerManager::LayerScriptInstance(), nullptr);
    EXPECT_EQ(seen.size(), 1u);
    g_Scripts = ScriptTable{};
    delete script;
}

TEST_F(RoomDraw, LayersDrawOnlyVisibleInstancesTheySelfOwn)
{
    Events(m_object, {DRAW_EVENT_DRAW});
    CLayer* layer = CLayerManager::AddLayer(&m_room, 0, "main");
    struct Case {
        const char* name;
        uint32_t flags;
        bool drawn;
    };
    const Case cases[] = {
        {"visible", INSTANCE_FLAG_VISIBLE, true},
        {"invisible", 0, false},
        {"marked", INSTANCE_FLAG_VISIBLE | INSTANCE_FLAG_DESTROYED, false},
        {"made by a sequence", INSTANCE_FLAG_VISIBLE | DRAW_FLAGS_OWNED, false},
    };
    for (const Case& c : cases) {
        CInstance* instance = OnLayer(layer, m_object);
        // The masked bits are cleared first, so the case's flags replace the visible flag that
        // OnLayer set instead of adding to it. Without this the invisible case would be drawn.
        instance->m_instanceFlags = (instance->m_instanceFlags & ~uint32_t(0x10013)) | c.flags;
        m_log.clear();
        CInstance* marker = nullptr;
        // Also notes which instance is marked as being drawn while its event runs. The body refers
        // to a variable of this loop pass, so the next pass has to install a new one before it
        // draws.
        SetBody(0, [&](CInstance* self, CInstance*) {
            marker = g_DrawingInstance;
            m_log.push_back(Logged{g_EventType, g_EventNumber, self->i_id, 0});
        });
        Room_DrawLayers(VisibleRect{0, 0, 640, 480});
        EXPECT_EQ(m_log.size(), c.drawn ? 1u : 0u) << c.name;
        if (c.drawn) {
            EXPECT_EQ(marker, instance) << c.name;
        }
        EXPECT_EQ(g_DrawingInstance, nullptr) << c.name;
        // Takes the instance out again so that the next case draws only its own; a leftover
        // visible one would raise the event count.
        CLayerManager::RemoveInstance(&m_room, instance);
        Detach(instance);
    }
}

// layer_force_draw_depth puts every layer's contents at the forced depth, taken as it is, until cleared.
TEST_F(RoomDraw, AForcedDrawDepthReplacesEachLayersDepth)
{
    GameData_NewFormat = true; // the older format draws everything at depth 0
    Events(m_object, {DRAW_EVENT_DRAW});
    CLayer* deep = CLayerManager::AddLayer(&m_room, 300, "deep");
    CLayer* near = CLayerManager::AddLayer(&m_room, -40, "near");
    for (CLayer* layer : {deep, near}) {
        // Made instances start on a layer of their own depth; these move to the layers under test.
        CInstance* instance = OnLayer(layer, m_object);
        CLayerManager::RemoveInstance(&m_room, instance);
        CLayerManager::AddInstanceToLayer(&m_room, layer, instance);
        ASSERT_EQ(instance->i_layer, layer->id);
    }
    std::vector<float> depths;
    // Records the graphics depth in force while each instance draws. The order of the vector shows
    // the layer order too: depth 300 comes before -40, deepest first.
    SetBody(0, [&](CInstance*, CInstance*) { depths.push_back(Graphics_GetDepth()); });
    Layer_RegisterFunctions();
    // Goes through the script function by name, which is why the functions are registered first
    // and freed at the end of the test.
    auto force = [](bool on, double depth) {
        RValue result = Builtin_Call("layer_force_draw_depth", {V_Real(on ? 1 : 0), V_Real(depth)});
        RValue_Release(&result);
    };
    Room_DrawLayers(VisibleRect{0, 0, 640, 480});
    EXPECT_EQ(depths, (std::vector<float>{300.0f, -40.0f}));
    force(true, 7);
    depths.clear();
    Room_DrawLayers(VisibleRect{0, 0, 640, 480});
    EXPECT_EQ(depths, (std::vector<float>{7.0f, 7.0f}));
    // Depth 7 is still passed when switching off, so the layers getting their own depths back
    // shows that the flag decides, not the value.
    force(false, 7);
    depths.clear();
    Room_DrawLayers(VisibleRect{0, 0, 640, 480});
    EXPECT_EQ(depths, (std::vector<float>{300.0f, -40.0f}));
    Code_Function_Free();
    GameData_NewFormat = false;
}

// The shortcut must give exactly the events of the general walk. Forcing the walk: a layer-script instance.
TEST_F(RoomDraw, ShortcutMatchesTheGeneralWalkOverRandomRooms)
{
    // A fixed seed gives the same rooms on each run of the same build, so a round number in a
    // failure message can be reproduced.
    std::mt19937 random(31337);
    int32_t objects[3] = {m_object, Object_Add("b"), Object_Add("c")};
    for (int round = 0; round < 60; round++) {
        CLayerManager::CleanRoomLayers(&m_room);
        // Room_DeleteInstance unlinks the instance, which moves the head of the list on; the
        // memory is released only after that. Deleting first would leave the room pointing at
        // freed memory.
        while (m_room.m_active.first) {
            CInstance* instance = m_room.m_active.first;
            Room_DeleteInstance(&m_room, instance);
            delete instance;
        }
        for (CEvent* event : m_events) {
            Event_Free(event);
            delete event;
        }
        m_events.clear();
        // New objects each round, because the old ones were given the events that have just been
        // freed.
        for (int32_t& o : objects)
            o = Object_Add("random");
        // Between 0 and 2 of the three objects get the event, so objects[2] never has one. The
        // rounds thus cover no holder, one holder and several, each mixed with instances that have
        // nothing to run.
        int32_t holders = int32_t(random() % 3);
        for (int32_t i = 0; i < holders; i++)
            AddEvent(objects[i], EVENT_TYPE_DRAW, DRAW_EVENT_GUI, 0, {objects[i]});
        Object_BuildEventLists();
        std::vector<CLayer*> layers;
        int32_t layerCount = 1 + int32_t(random() % 4);
        for (int32_t i = 0; i < layerCount; i++) {
            // Depths are 0, 10, 20, 30 or 40, so two layers can share a depth and the order among
            // equals is compared as well.
            layers.push_back(CLayerManager::AddLayer(&m_room, int32_t(random() % 5) * 10, nullptr));
            layers.back()->visible = random() % 4 != 0;
        }
        int32_t instanceCount = int32_t(random() % 5);
        for (int32_t i = 0; i < instanceCount; i++) {
            CInstance* instance = OnLayer(layers[random() % layers.size()], objects[random() % 3]);
            if (random() % 4 == 0)
                instance->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
            if (random() % 5 == 0)
                instance->m_instanceFlags &= ~uint32_t(INSTANCE_FLAG_VISIBLE);
        }
        m_log.clear();
        // This first pass relies on there being no layer-script instance. That is why the instance
        // is dropped again at the end of each round: if it stayed, both passes would take the
        // general walk and the comparison would prove nothing.
        Room_PerformDrawEventByLayer(VisibleRect{0, 0, 10, 10}, EVENT_TYPE_DRAW, DRAW_EVENT_GUI);
        std::vector<Logged> shortcut = m_log;
        m_log.clear();
        CLayerManager::EnsureLayerScriptInstance();
        Room_PerformDrawEventByLayer(VisibleRect{0, 0, 10, 10}, EVENT_TYPE_DRAW, DRAW_EVENT_GUI);
        CLayerManager::DropLayerScriptInstance();
        EXPECT_EQ(shortcut, m_log) << "round " << round;
    }
}

TEST_F(RoomDraw, ShortcutStillReachesTheLiveInstanceBehindAMarkedOne)
{
    Events(m_object, {DRAW_EVENT_GUI});
    CLayer* layer = CLayerManager::AddLayer(&m_room, 0, "main");
    CInstance* marked = OnLayer(layer, m_object);
    CInstance* live = OnLayer(layer, m_object);
    // The marked instance was added first, so a shortcut that stopped at the first instance it
    // found would log nothing.
    marked->m_instanceFlags |= INSTANCE_FLAG_DESTROYED;
    Room_PerformDrawEventByLayer(VisibleRect{0, 0, 10, 10}, EVENT_TYPE_DRAW, DRAW_EVENT_GUI);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].id, live->i_id);
}

TEST(RoomDrawArithmetic, LegacyFollowing)
{
    struct Case {
        const char* name;
        float position, view, size;
        // A speed of -1 sets no limit; otherwise the view moves at most that far, as in 100 + 50 =
        // 150.
        int32_t border, speed, room;
        float expected;
    };
    // The fraction of the position is dropped: 500.7 becomes 500, and 500 + 32 - 300 = 232. On the
    // left, 110 - 32 = 78. A border of 150 is half the view, so the view centres at 500 - 150 =
    // 350. Near the room end 1990 + 32 - 300 = 1722 is held to 2000 - 300 = 1700. In a room
    // narrower than the view the end limit wins over 0, giving 200 - 300 = -100.
    const Case cases[] = {
        {"right border pushes", 500.7f, 100.0f, 300.0f, 32, -1, 2000, 232.0f},
        {"limited by speed", 500.7f, 100.0f, 300.0f, 32, 50, 2000, 150.0f},
        {"left border pulls", 110.0f, 100.0f, 300.0f, 32, -1, 2000, 78.0f},
        {"inside stays", 200.0f, 100.0f, 300.0f, 32, -1, 2000, 100.0f},
        {"border of half centres", 500.0f, 100.0f, 300.0f, 150, -1, 2000, 350.0f},
        {"clamped at 0", 10.0f, 100.0f, 300.0f, 32, -1, 2000, 0.0f},
        {"clamped at the room end", 1990.0f, 1600.0f, 300.0f, 32, -1, 2000, 1700.0f},
        {"wider than the room", 50.0f, 0.0f, 300.0f, 32, -1, 200, -100.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(RoomDraw_FollowAxis(c.position, c.view, c.size, c.border, c.speed, c.room), c.expected)
            << c.name;
}

TEST(RoomDrawArithmetic, KeepAspectPlacesTheSurface)
{
    struct Case {
        float sw, sh, w, h;
        bool keep;
        float out[4];
    };
    // The smaller of the two ratios sets the scale and the spare room is split evenly. For 1000 x
    // 600 the ratios are 3.125 and 2.5, so the surface becomes 800 x 600 with (1000 - 800) / 2 =
    // 100 on the left. For 640 x 800 the scale is 2 and the top margin is (800 - 480) / 2 = 160. A
    // surface of zero width has no usable ratio and fills the whole area.
    const Case cases[] = {
        {320, 240, 1000, 600, true, {100, 0, 800, 600}},
        {320, 240, 640, 800, true, {0, 160, 640, 480}},
        {320, 240, 640, 480, true, {0, 0, 640, 480}},
        {320, 240, 1000, 600, false, {0, 0, 1000, 600}},
        {0, 240, 1000, 600, true, {0, 0, 1000, 600}},
    };
    for (const Case& c : cases) {
        float out[4];
        RoomDraw_FitApplicationSurface(c.sw, c.sh, c.w, c.h, c.keep, out);
        for (int i = 0; i < 4; i++)
            EXPECT_FLOAT_EQ(out[i], c.out[i]) << c.sw << "x" << c.sh << " in " << c.w << "x" << c.h << " [" << i << "]";
    }
}

TEST(RoomDrawArithmetic, AlphaBytesAndTileCulling)
{
    // Values are held to 0..1 and the product is cut, not rounded: 0.5 x 255 = 127.5 gives 127.
    // NaN has to come out as 0, since converting it to an integer directly is undefined in C++.
    const std::pair<float, uint32_t> alphas[] = {{1.5f, 255}, {-0.2f, 0}, {0.5f, 127}, {1.0f, 255}, {NAN, 0}};
    for (auto [alpha, byte] : alphas)
        EXPECT_EQ(RoomDraw_AlphaByte(alpha), byte) << alpha;

    const VisibleRect view{0, 0, 640, 480};
    struct Case {
        const char* name;
        float x, y, w, h;
        bool visible;
    };
    // A negative width extends to the left of x: x = 20 with width -32 covers -12 to 20 and is
    // visible, while x = -1 covers -33 to -1 and is not. An edge that only touches the view, at
    // 640, still counts as visible.
    const Case cases[] = {
        {"layer offset -200 puts it left of the view", 100.0f - 200.0f, 0, 32, 32, false},
        {"inside", 100, 0, 32, 32, true},
        {"x scale -1 spans x - 32 .. x", 20, 0, -32, 32, true},
        {"mirrored just left of the view", -1, 0, -32, 32, false},
        {"touching the right edge", 640, 0, 32, 32, true},
        {"below the view", 0, 481, 32, 32, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoomDraw_TileVisible(view, c.x, c.y, c.w, c.h), c.visible) << c.name;
}

TEST_F(RoomDraw, LegacyMergeDrawsInstancesThenParticlesThenTilesAtEqualDepth)
{
    struct Step {
        int32_t kind;
        float depth;
        bool operator==(const Step&) const = default;
    };
    // The merge reports each step through a plain function with a context pointer, so the lambda
    // captures nothing and gets the vector through that pointer. Only kind and depth are kept, as
    // these are what the order depends on.
    auto record = [](const LegacyDrawStep& step, void* context) {
        static_cast<std::vector<Step>*>(context)->push_back(Step{step.kind, step.depth});
    };
    struct Case {
        const char* name;
        std::vector<float> instances; // depths
        std::vector<float> tiles;     // depths, deepest first
        std::vector<float> particles;
        std::vector<Step> expected;
    };
    // At equal depth the order is instance, particles, tile; otherwise the deepest goes first, as
    // in 10, 5, 2, 0, -5. An instance at 12000 is reported at 11000, so the cap shows in the
    // step's depth.
    const Case cases[] = {
        {"all at 0", {0}, {0}, {0},
         {{LEGACY_DRAW_INSTANCE, 0}, {LEGACY_DRAW_PARTICLES, 0}, {LEGACY_DRAW_TILE, 0}}},
        {"by depth", {5, -5}, {10, 0}, {2},
         {{LEGACY_DRAW_TILE, 10}, {LEGACY_DRAW_INSTANCE, 5}, {LEGACY_DRAW_PARTICLES, 2}, {LEGACY_DRAW_TILE, 0},
          {LEGACY_DRAW_INSTANCE, -5}}},
        {"deep instance draws at 11000", {12000}, {}, {}, {{LEGACY_DRAW_INSTANCE, 11000}}},
        {"particles at -1e8 are not drawn", {}, {}, {-100000000.0f}, {}},
    };
    for (const Case& c : cases) {
        // The room and the particle systems are shared by all cases, so what the previous case
        // left is removed before the new contents are made.
        while (m_room.m_active.first) {
            CInstance* instance = m_room.m_active.first;
            Room_DeleteInstance(&m_room, instance);
            delete instance;
        }
        ParticleSystem_DestroyAll();
        for (float depth : c.instances) {
            CInstance* instance = RoomEntry_AddInstanceAtDepth(&m_room, int32_t(depth), m_object, 0, 0);
            instance->m_instanceFlags |= INSTANCE_FLAG_VISIBLE;
        }
        std::vector<CRoomTile> tiles;
        for (float depth : c.tiles) {
            CRoomTile tile{};
            tile.depth = depth;
            tile.visible = true;
            tiles.push_back(tile);
        }
        // The room only borrows the vector's storage. The pointer and the count are reset at the
        // end of the pass, before the vector is destroyed, so that neither the next case nor the
        // teardown sees freed tiles.
        m_room.m_tiles = tiles.data();
        m_room.m_tileCount = int32_t(tiles.size());
        for (float depth : c.particles)
            ParticleSystem_Depth(ParticleSystem_Create(-1, false), depth);
        std::vector<Step> steps;
        RoomDraw_MergeByDepth(&m_room, record, &steps);
        EXPECT_EQ(steps, c.expected) << c.name;
        m_room.m_tiles = nullptr;
        m_room.m_tileCount = 0;
    }
}

// The size room drawing renders at follows the application surface while it is used, else the window.
TEST(RoomDrawArithmetic, RenderSizeFollowsTheApplicationSurfaceWhileItIsUsed)
{
    // This test has no fixture to restore globals, so it saves the surface state and client size
    // itself. It uses only EXPECT checks, which do not return early, so the restore at the end is
    // reached even when a case fails.
    AppSurfaceState saved = g_AppSurfaceState;
    int32_t clientW = g_ClientWidth, clientH = g_ClientHeight;
    struct Case {
        bool used;
        int32_t surfaceW, surfaceH, windowW, windowH, expectedW, expectedH;
    } cases[] = {
        {true, 1280, 720, 800, 600, 1280, 720},
        {false, 1280, 720, 800, 600, 800, 600},
        {true, 320, 240, 1920, 1080, 320, 240},
    };
    for (const Case& c : cases) {
        g_AppSurfaceState.usedThisFrame = c.used;
        g_AppSurfaceState.width = c.surfaceW, g_AppSurfaceState.height = c.surfaceH;
        g_ClientWidth = c.windowW, g_ClientHeight = c.windowH;
        EXPECT_EQ(Graphics_GetBackBufferWidth(), c.expectedW) << c.used << " " << c.surfaceW;
        EXPECT_EQ(Graphics_GetBackBufferHeight(), c.expectedH) << c.used << " " << c.surfaceH;
    }
    g_AppSurfaceState = saved;
    g_ClientWidth = clientW, g_ClientHeight = clientH;
}
