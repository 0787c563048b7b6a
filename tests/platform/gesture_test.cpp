// Touch gestures over a scripted clock and input state: taps, double taps, drags and flicks on device
// 0, pinches and rotations with device 1, the event map, the settings builtins and format 1.
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/gc.h"
#include "core/run_state.h"
#include "data/ds_map.h"
#include "data/ds_native.h"
#include "draw/draw_setup.h"
#include "gamedata/gamedata_objects.h"
#include "gamedata/gamedata_writer.h"
#include "gamepad_fake_devices.h"
#include "instance/event_lists.h"
#include "instance/room_entry.h"
#include "os/load_save.h"
#include "os/timing.h"
#include "platform/gesture.h"
#include "platform/input_passes.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "platform/platform_setup.h"
#include "runner/command_line.h"
#include "runner/game_data.h"
#include "runner/game_file.h"
#include "script/builtin_table.h"
#include "script/event.h"
#include "support/room_fixture.h"
#include "sprite/sprite_table.h"
#include "support/builtin_capture.h"
#include "support/temp_dir.h"

namespace {

const char* const MAP_KEYS[] = {"gesture",      "touch",        "posX",         "posY",          "rawposX",
                                "rawposY",      "guiposX",      "guiposY",      "diffX",         "diffY",
                                "rawdiffX",     "rawdiffY",     "guidiffX",     "guidiffY",      "rawstartposX",
                                "rawstartposY", "guistartposX", "guistartposY", "viewstartposX", "viewstartposY"};

// One performed Gesture event: its sub-event, the instance and the map's values at that moment.
struct Seen {
    int32_t sub;
    int32_t id;
    int32_t map;
    std::map<std::string, double> values;
};

class GestureTest : public RoomFixture {
protected:
    void SetUp() override
    {
        RoomFixture::SetUp();
        g_LaunchOptions.record = g_LaunchOptions.playback = false;
        IO_Init();
        // Every touch here is one this suite makes: no device is held from before.
        for (int32_t device = 0; device < IO_MOUSE_DEVICES; device++)
            IO_ClearMouseDevice(device);
        IO_Update();
        s_seen.clear();
        s_now = 1000000;
        Timing_SetClock([] { return s_now; });
        SetBody(0, [](CInstance* self, CInstance*) { s_seen.push_back(Record(g_EventNumber, self->i_id)); });
        m_savedSettings = g_GestureSettings;
        m_savedFormat = GameData_NewFormat;
        GameData_NewFormat = true;
        m_savedDpi[0] = g_DpiX, m_savedDpi[1] = g_DpiY;
        g_DpiX = g_DpiY = 100.0f;
        m_savedClient[0] = g_ClientWidth, m_savedClient[1] = g_ClientHeight;
        m_room.m_width = g_ClientWidth = 640;
        m_room.m_height = g_ClientHeight = 480;
        MakeSprite();
    }
    // A 40 × 40 box from the origin for the instances placed.
    void MakeSprite()
    {
        m_sprite = Sprite_Create();
        CSprite* sprite = Sprite_Data(m_sprite);
        sprite->m_width = sprite->m_height = 40;
        sprite->m_frameCount = 1;
        sprite->m_bbox = SpriteBox{0, 0, 39, 39};
    }
    void TearDown() override
    {
        Gesture_Shutdown();
        Timing_SetClock(nullptr);
        g_GestureSettings = m_savedSettings;
        GameData_NewFormat = m_savedFormat;
        g_DpiX = m_savedDpi[0], g_DpiY = m_savedDpi[1];
        g_ClientWidth = m_savedClient[0], g_ClientHeight = m_savedClient[1];
        IO_End();
        Object_FreeEventLists();
        RoomFixture::TearDown();
        Sprite_Free();
    }

    static Seen Record(int32_t sub, int32_t id)
    {
        Seen seen{sub, id, g_EventDataMap, {}};
        if (CDS_Map* map = DsMap_Get(g_EventDataMap)) {
            for (DsMapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key))
                seen.values[V_Text(e->key)] = e->value.real;
        }
        return seen;
    }

    // An object with the Gesture events given (sub-event numbers, globals as 64 + n).
    int32_t MakeObject(const char* name, std::initializer_list<int32_t> subs)
    {
        int32_t object = Object_Add(name);
        for (int32_t sub : subs)
            AddEvent(object, EVENT_GESTURE, sub, 0, {object});
        return object;
    }
    CInstance* Place(int32_t object, float x, float y)
    {
        CInstance* instance = RoomEntry_AddInstance(&m_room, object, x, y);
        instance->SetSpriteIndex(m_sprite);
        instance->Compute_BoundingBox(false);
        return instance;
    }

    // One step at time ms: device 0 through the window events, device 1 straight into the frame copy.
    void Frame(int64_t ms, bool down, int32_t x, int32_t y, bool down1 = false, int32_t x1 = 0, int32_t y1 = 0)
    {
        s_now = 1000000 + ms * 1000;
        IO_SetLiveMousePosition(x, y);
        if (down != m_down)
            down ? IO_MouseButtonDown(1) : IO_MouseButtonUp(1);
        m_down = down;
        IO_Update();
        g_Input.frame.mouseDown[1][0] = down1 ? 1 : 0;
        g_Input.rawMouseX[1] = x1;
        g_Input.rawMouseY[1] = y1;
        s_seen.clear();
        HandleMouse();
    }
    // The sub-events seen, each with the instance: "0@5" is tap on instance 5.
    static std::vector<std::string> Subs()
    {
        std::vector<std::string> subs;
        for (const Seen& s : s_seen)
            subs.push_back(std::to_string(s.sub) + "@" + std::to_string(s.id));
        return subs;
    }
    static std::string At(int32_t sub, int32_t id) { return std::to_string(sub) + "@" + std::to_string(id); }
    static const Seen* Find(int32_t sub)
    {
        for (const Seen& s : s_seen)
            if (s.sub == sub)
                return &s;
        return nullptr;
    }

    static inline std::vector<Seen> s_seen;
    static inline int64_t s_now;
    bool m_down = false;
    GestureSettings m_savedSettings{};
    bool m_savedFormat = false;
    float m_savedDpi[2] = {0, 0};
    int32_t m_savedClient[2] = {0, 0};
    int32_t m_sprite = -1;
};

TEST_F(GestureTest, ClickGivesTapAfterReleaseAndSecondClickCountsAndDoubleTaps)
{
    int32_t target = MakeObject("o_target", {0, 1, 2, 3, 4, 5});
    int32_t watcher = MakeObject("o_watcher", {64, 65});
    Object_BuildEventLists();
    int32_t id = Place(target, 100, 100)->i_id;
    int32_t far = Place(target, 300, 300)->i_id;
    int32_t global = Place(watcher, 500, 10)->i_id;
    (void)far;

    Frame(0, true, 110, 110);
    Frame(16, true, 110, 110);
    Frame(33, true, 110, 110);
    Frame(50, false, 110, 110);
    EXPECT_TRUE(s_seen.empty()) << "nothing yet at the release";
    Frame(66, false, 110, 110);
    // The tap on the instance under the point, then the global tap on every watcher.
    EXPECT_EQ(Subs(), (std::vector<std::string>{At(0, id), At(64, global)}));
    ASSERT_EQ(s_seen.size(), 2u);
    EXPECT_EQ(s_seen[0].values.at("tapcount"), 1);
    EXPECT_EQ(g_EventDataMap, -1) << "event_data is -1 outside the events";

    // A second click within the double-tap time and near: tap count 2 at its release, then double tap.
    Frame(100, true, 112, 111);
    EXPECT_TRUE(s_seen.empty());
    Frame(116, true, 112, 111);
    Frame(133, false, 112, 111);
    EXPECT_EQ(Subs(), (std::vector<std::string>{At(0, id), At(64, global), At(1, id), At(65, global)}));
    ASSERT_EQ(s_seen.size(), 4u);
    EXPECT_EQ(s_seen[0].values.at("tapcount"), 2);
    EXPECT_EQ(s_seen[2].values.count("tapcount"), 0u);
    // Nothing follows once the double-tap time has passed.
    for (int64_t t = 150; t < 400; t += 16) {
        Frame(t, false, 112, 111);
        EXPECT_TRUE(s_seen.empty()) << t;
    }
}

TEST_F(GestureTest, TheEventMapHoldsItsTwentyKeysDuringTheEventAndIsGoneAtTheNextUpdate)
{
    int32_t target = MakeObject("o_target", {0});
    Object_BuildEventLists();
    Place(target, 100, 100);
    Frame(0, true, 120, 130);
    Frame(40, false, 120, 130);
    Frame(56, false, 120, 130);
    ASSERT_EQ(s_seen.size(), 1u);
    const Seen& tap = s_seen[0];
    EXPECT_GE(tap.map, 0);
    EXPECT_EQ(tap.values.size(), 21u);
    for (const char* key : MAP_KEYS)
        EXPECT_EQ(tap.values.count(key), 1u) << key;
    EXPECT_EQ(tap.values.at("touch"), 0);
    EXPECT_EQ(tap.values.at("posX"), 120);
    EXPECT_EQ(tap.values.at("posY"), 130);
    EXPECT_EQ(tap.values.at("rawposX"), 120);
    EXPECT_EQ(tap.values.at("rawstartposY"), 130);
    EXPECT_EQ(tap.values.at("viewstartposX"), 120);
    EXPECT_NE(DsMap_Get(tap.map), nullptr) << "the map lives until the next update";
    Frame(72, false, 120, 130);
    EXPECT_EQ(DsMap_Get(tap.map), nullptr);
}

TEST_F(GestureTest, HoldingStartsADragAndAFastReleaseFlicks)
{
    int32_t target = MakeObject("o_target", {0, 2, 3, 4, 5});
    Object_BuildEventLists();
    int32_t id = Place(target, 100, 100)->i_id;
    struct Case {
        int32_t lastMove;  // pixels in the last 16 ms step before the release
        int isflick;
    } cases[] = {{30, 1}, {2, 0}};
    int64_t t = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastMove);
        Frame(t, true, 110, 110);
        for (int64_t held = 16; held <= 160; held += 16) {
            Frame(t + held, true, 110, 110);
            EXPECT_TRUE(s_seen.empty()) << held;
        }
        Frame(t + 176, true, 110, 110);
        EXPECT_TRUE(s_seen.empty()) << "the drag starts in the step after it is decided";
        Frame(t + 192, true, 110, 110);
        EXPECT_EQ(Subs(), (std::vector<std::string>{At(2, id)}));
        Frame(t + 208, true, 115, 112);
        EXPECT_EQ(Subs(), (std::vector<std::string>{At(3, id)}));
        ASSERT_EQ(s_seen.size(), 1u);
        EXPECT_EQ(s_seen[0].values.at("rawdiffX"), 5);
        EXPECT_EQ(s_seen[0].values.at("diffY"), 2);
        Frame(t + 224, true, 115, 112);
        EXPECT_TRUE(s_seen.empty()) << "no dragging event without movement";
        Frame(t + 240, true, 115 + c.lastMove, 112);
        Frame(t + 256, false, 115 + c.lastMove, 112);
        if (c.isflick) {
            EXPECT_EQ(Subs(), (std::vector<std::string>{At(4, id), At(5, id)}));
        } else {
            EXPECT_EQ(Subs(), (std::vector<std::string>{At(4, id)}));
        }
        ASSERT_NE(Find(4), nullptr);
        EXPECT_EQ(Find(4)->values.at("isflick"), c.isflick);
        t += 1000;
        Frame(t - 500, false, 0, 0);
    }
}

TEST_F(GestureTest, AReleaseInTheSameMicrosecondAsTheLastUpdateIsNoFlick)
{
    int32_t target = MakeObject("o_target", {4, 5});
    Object_BuildEventLists();
    int32_t id = Place(target, 100, 100)->i_id;
    Frame(0, true, 110, 110);
    Frame(200, true, 110, 110);
    Frame(216, true, 110, 110);
    Frame(232, true, 130, 110);
    Frame(232, false, 130, 110);
    EXPECT_EQ(Subs(), (std::vector<std::string>{At(4, id)}));
    ASSERT_NE(Find(4), nullptr);
    EXPECT_EQ(Find(4)->values.at("isflick"), 0);
}

// Positions from a playback file can be any int32: the step between the two extremes is kept whole.
TEST_F(GestureTest, ADragBetweenTheExtremePositionsKeepsItsWholeDifference)
{
    int32_t watcher =
        MakeObject("o_watcher", {GESTURE_GLOBAL + 2, GESTURE_GLOBAL + 3, GESTURE_GLOBAL + 4, GESTURE_GLOBAL + 5});
    Object_BuildEventLists();
    Place(watcher, 500, 500); // global events reach every instance, wherever the pointer is
    for (int64_t held = 0; held <= 192; held += 16)
        Frame(held, true, 10, 10);
    ASSERT_NE(Find(GESTURE_GLOBAL + 2), nullptr) << "the drag started";
    Frame(200, true, INT32_MIN, INT32_MIN);
    ASSERT_NE(Find(GESTURE_GLOBAL + 3), nullptr);
    EXPECT_EQ(Find(GESTURE_GLOBAL + 3)->values.at("rawdiffX"), double(INT32_MIN) - 10);
    Frame(208, true, INT32_MAX, INT32_MAX);
    const Seen* dragging = Find(GESTURE_GLOBAL + 3);
    ASSERT_NE(dragging, nullptr);
    EXPECT_EQ(dragging->values.at("rawdiffX"), 4294967295.0);
    EXPECT_EQ(dragging->values.at("rawdiffY"), 4294967295.0);
    Frame(224, false, INT32_MAX, INT32_MAX);
    ASSERT_NE(Find(GESTURE_GLOBAL + 4), nullptr);
    EXPECT_EQ(Find(GESTURE_GLOBAL + 4)->values.at("isflick"), 1);
}

TEST_F(GestureTest, AMissingDisplayResolutionCountsAs96)
{
    int32_t target = MakeObject("o_target", {0, 2});
    Object_BuildEventLists();
    int32_t id = Place(target, 100, 100)->i_id;
    g_DpiX = g_DpiY = 0.0f;
    // A click that does not move stays a tap: distances are finite.
    Frame(0, true, 110, 110);
    Frame(16, true, 110, 110);
    Frame(33, false, 110, 110);
    Frame(50, false, 110, 110);
    EXPECT_EQ(Subs(), (std::vector<std::string>{At(0, id)}));
    // 9 pixels in a step is below 0.1 inch at 96 per inch: no drag.
    Frame(400, true, 110, 110);
    Frame(416, true, 119, 110);
    Frame(432, false, 119, 110);
    Frame(448, false, 119, 110);
    EXPECT_EQ(Subs(), (std::vector<std::string>{At(0, id)}));
}

TEST_F(GestureTest, GameDataOfMajorVersionOnePerformsNoGesture)
{
    int32_t target = MakeObject("o_target", {0, 2, 64});
    Object_BuildEventLists();
    Place(target, 100, 100);
    GameData_NewFormat = false;
    for (int64_t t = 0; t < 600; t += 16) {
        Frame(t, t < 50 || (t > 200 && t < 500), 110, 110);
        EXPECT_TRUE(s_seen.empty()) << t;
    }
}

TEST_F(GestureTest, SettingBuiltinsAndTapCountModeOff)
{
    Code_Function_Free();
    Gesture_RegisterFunctions();
    struct Setting {
        const char* setter;
        const char* getter;
        double value;
    } settings[] = {
        {"gesture_drag_time", "gesture_get_drag_time", 0.3},
        {"gesture_drag_distance", "gesture_get_drag_distance", 0.25},
        {"gesture_flick_speed", "gesture_get_flick_speed", 3.5},
        {"gesture_double_tap_time", "gesture_get_double_tap_time", 0.25},
        {"gesture_double_tap_distance", "gesture_get_double_tap_distance", 0.5},
        {"gesture_pinch_distance", "gesture_get_pinch_distance", 0.2},
        {"gesture_pinch_angle_towards", "gesture_get_pinch_angle_towards", 30},
        {"gesture_pinch_angle_away", "gesture_get_pinch_angle_away", 60},
        {"gesture_rotate_time", "gesture_get_rotate_time", 0.5},
        {"gesture_rotate_angle", "gesture_get_rotate_angle", 10},
        {"gesture_tap_count", "gesture_get_tap_count", 0},
    };
    for (const Setting& s : settings) {
        Builtin_CallCapturing(s.setter, {V_Real(s.value)});
        RValue out;
        Builtin_CallCapturing(s.getter, {}, &out);
        EXPECT_NEAR(out.real, s.value, 1e-6) << s.getter;
        RValue_Release(&out);
    }
    EXPECT_EQ(g_GestureSettings.doubleTapTime, 250000);
    // Times in seconds from a script are held to the clock's range, NaN as 0.
    struct Time {
        const char* setter;
        const char* getter;
        double value;
        double read;
    } times[] = {
        {"gesture_drag_time", "gesture_get_drag_time", 1e300, 9.0e12},
        {"gesture_double_tap_time", "gesture_get_double_tap_time", -1e300, -9.0e12},
        {"gesture_rotate_time", "gesture_get_rotate_time", std::nan(""), 0},
    };
    for (const Time& s : times) {
        Builtin_CallCapturing(s.setter, {V_Real(s.value)});
        RValue out;
        Builtin_CallCapturing(s.getter, {}, &out);
        EXPECT_EQ(out.real, s.read) << s.getter;
        RValue_Release(&out);
    }

    // Tap count mode off: one tap, with count 1, once the double-tap time has passed.
    g_GestureSettings = m_savedSettings;
    g_GestureSettings.tapCount = false;
    int32_t target = MakeObject("o_target", {0, 1});
    Object_BuildEventLists();
    int32_t id = Place(target, 100, 100)->i_id;
    Frame(0, true, 110, 110);
    Frame(40, false, 110, 110);
    Frame(56, false, 110, 110);
    EXPECT_TRUE(s_seen.empty());
    Frame(120, false, 110, 110);
    EXPECT_TRUE(s_seen.empty());
    Frame(160, false, 110, 110);
    EXPECT_EQ(Subs(), (std::vector<std::string>{At(0, id)}));
    ASSERT_FALSE(s_seen.empty());
    EXPECT_EQ(s_seen[0].values.at("tapcount"), 1);
    Frame(300, false, 110, 110);
    EXPECT_TRUE(s_seen.empty());
}

TEST_F(GestureTest, TwoTouchesMovingTogetherPinchInAndLiftingOneEndsThePinch)
{
    int32_t target = MakeObject("o_pinch", {6, 7, 8, 9});
    Object_BuildEventLists();
    int32_t id = Place(target, 180, 180)->i_id;
    // 100 pixels per inch: each touch moves 0.05 inch per step towards the other.
    int32_t left = 100, right = 300;
    std::vector<std::string> all;
    std::vector<Seen> pinches;
    int64_t t = 0;
    for (int32_t step = 0; step < 8; step++, t += 16) {
        Frame(t, true, left, 200, true, right, 200);
        for (const Seen& s : s_seen)
            pinches.push_back(s);
        left += 5, right -= 5;
    }
    ASSERT_GE(pinches.size(), 3u);
    EXPECT_EQ(pinches[0].sub, 6);
    EXPECT_EQ(pinches[0].id, id);
    EXPECT_EQ(pinches[0].values.at("relativescale"), 1);
    EXPECT_EQ(pinches[0].values.at("touch1"), 0);
    EXPECT_EQ(pinches[0].values.at("touch2"), 1);
    // The pinch starts once a touch has moved over 0.1 inch (three steps), the event one step later.
    EXPECT_EQ(pinches[0].values.at("rawposX1"), 115);
    EXPECT_EQ(pinches[0].values.at("rawmidpointX"), 200);
    EXPECT_EQ(pinches[0].values.size(), 23u);
    double start = 285 - 115;
    for (size_t i = 1; i < pinches.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pinches[i].sub, 7);
        double now = pinches[i].values.at("rawposX2") - pinches[i].values.at("rawposX1");
        EXPECT_LT(pinches[i].values.at("relativescale"), 1.0);
        EXPECT_NEAR(pinches[i].values.at("relativescale"), now / (now + 10), 1e-5);
        EXPECT_NEAR(pinches[i].values.at("absolutescale"), now / start, 1e-5);
    }
    // Lifting one finger ends it with scales 1.
    Frame(t, true, left, 200, false, right, 200);
    ASSERT_NE(Find(9), nullptr);
    EXPECT_EQ(Find(9)->id, id);
    EXPECT_EQ(Find(9)->values.at("relativescale"), 1);
    EXPECT_EQ(Find(9)->values.at("absolutescale"), 1);
    Frame(t + 32, true, left, 200, false, right, 200);
    Frame(t + 48, true, left + 30, 200, false, right, 200);
    EXPECT_TRUE(s_seen.empty());
}

// Touches at the edge of the position range pinch as anywhere else: their positions and midpoint, which
// a float no longer holds exactly there, reach the view lookups clamped to the range.
TEST_F(GestureTest, TwoTouchesAtTheEdgeOfThePositionRangePinch)
{
    int32_t watcher = MakeObject("o_watcher", {GESTURE_GLOBAL + 6, GESTURE_GLOBAL + 7});
    Object_BuildEventLists();
    Place(watcher, 500, 500); // global events reach every instance, wherever the touches are
    int32_t left = INT32_MAX - 4000;
    std::vector<Seen> pinches;
    int64_t t = 0;
    for (int32_t step = 0; step < 6; step++, t += 16) {
        Frame(t, true, left, INT32_MAX, true, INT32_MAX, INT32_MAX);
        for (const Seen& s : s_seen)
            pinches.push_back(s);
        left += 500;
    }
    ASSERT_FALSE(pinches.empty());
    for (const Seen& s : pinches) {
        EXPECT_GE(s.values.at("rawposX2"), 2147483000.0);
        EXPECT_GE(s.values.at("rawmidpointY"), 2147483000.0);
        EXPECT_LT(s.values.at("relativescale"), 1.0 + 1e-6);
    }
}

// A rotation at the edge of the position range: its pivot, which a float rounds past the range there,
// reaches the capture and the view lookup clamped to it.
TEST_F(GestureTest, TwoTouchesAtTheEdgeOfThePositionRangeRotate)
{
    int32_t watcher = MakeObject("o_watcher", {GESTURE_GLOBAL + 10, GESTURE_GLOBAL + 11});
    Object_BuildEventLists();
    Place(watcher, 500, 500);
    // 128 pixels apart across (an inch a pixel, so that the inches keep them apart), the first touch
    // still, the second moving down 4 pixels a step: the line between them turns about 2 degrees a
    // step, and neither touch moves towards the other.
    g_DpiX = g_DpiY = 1.0f;
    std::vector<Seen> rotations;
    int64_t t = 0;
    for (int32_t step = 0; step < 20; step++, t += 16) {
        Frame(t, true, INT32_MAX - 127, 1000, true, INT32_MAX, 1000 + 4 * step);
        for (const Seen& s : s_seen)
            rotations.push_back(s);
    }
    ASSERT_FALSE(rotations.empty());
    EXPECT_EQ(rotations[0].sub, GESTURE_GLOBAL + 10);
    for (const Seen& s : rotations)
        EXPECT_GE(s.values.at("rawpivotX"), 2147483000.0);
}

TEST_F(GestureTest, TouchesHeldStillNeverRotateAndATurnOneWayStartsARotation)
{
    int32_t target = MakeObject("o_rotate", {6, 10, 11, 12});
    Object_BuildEventLists();
    int32_t id = Place(target, 180, 180)->i_id;
    // Two touches on a circle of radius 100 around (200, 200).
    auto place = [](double degrees, int32_t* x, int32_t* y, int32_t* x1, int32_t* y1) {
        double r = degrees / 57.29577951308232;
        *x = int32_t(std::lround(200 - 100 * std::cos(r))), *y = int32_t(std::lround(200 - 100 * std::sin(r)));
        *x1 = int32_t(std::lround(200 + 100 * std::cos(r))), *y1 = int32_t(std::lround(200 + 100 * std::sin(r)));
    };
    int32_t x, y, x1, y1;
    place(0, &x, &y, &x1, &y1);
    int64_t t = 0;
    for (; t < 400; t += 16) {
        Frame(t, true, x, y, true, x1, y1);
        EXPECT_TRUE(s_seen.empty()) << t;
    }
    // Turning 3 degrees a step: past 5 degrees the rotation is decided, its start event one step later.
    std::vector<Seen> rotations;
    double turned = 0;
    for (int32_t step = 1; step <= 10; step++, t += 16) {
        turned = 3.0 * step;
        place(turned, &x, &y, &x1, &y1);
        Frame(t, true, x, y, true, x1, y1);
        for (const Seen& s : s_seen)
            rotations.push_back(s);
    }
    ASSERT_GE(rotations.size(), 3u);
    EXPECT_EQ(rotations[0].sub, 10);
    EXPECT_EQ(rotations[0].id, id);
    EXPECT_EQ(rotations[0].values.at("absoluteangle"), 0);
    EXPECT_EQ(rotations[0].values.at("rawpivotX"), 200);
    EXPECT_EQ(rotations[0].values.size(), 23u);
    double sum = 0;
    for (size_t i = 1; i < rotations.size(); i++) {
        EXPECT_EQ(rotations[i].sub, 11);
        EXPECT_NEAR(std::fabs(rotations[i].values.at("relativeangle")), 3.0, 0.6) << i;
        sum += rotations[i].values.at("relativeangle");
        EXPECT_NEAR(rotations[i].values.at("absoluteangle"), sum, 1e-3);
    }
    Frame(t, false, x, y, true, x1, y1);
    ASSERT_NE(Find(12), nullptr);
    EXPECT_NEAR(Find(12)->values.at("absoluteangle"), sum, 1e-3);
    EXPECT_NEAR(std::fabs(sum), 3.0 * double(rotations.size() - 1), 2.0);
    EXPECT_EQ(Find(12)->values.at("relativeangle"), 0);
    EXPECT_EQ(Find(6), nullptr) << "a turn is no pinch";
}

TEST_F(GestureTest, ATurnAcrossTheZeroAngleStaysSmall)
{
    int32_t target = MakeObject("o_rotate", {11, 12});
    Object_BuildEventLists();
    Place(target, 180, 180);
    // The line from the first touch to the second points down the y axis (angle 0) half way through.
    int64_t t = 0;
    auto frame = [&](double degrees) {
        double r = degrees / 57.29577951308232;
        int32_t dx = int32_t(std::lround(100 * std::sin(r))), dy = int32_t(std::lround(100 * std::cos(r)));
        Frame(t, true, 200 - dx, 200 - dy, true, 200 + dx, 200 + dy);
        t += 16;
    };
    for (int32_t i = 0; i < 15; i++)
        frame(-15);
    std::vector<Seen> rotations;
    for (double d = -12; d <= 15; d += 3) {
        frame(d);
        for (const Seen& s : s_seen)
            rotations.push_back(s);
    }
    ASSERT_FALSE(rotations.empty());
    for (const Seen& s : rotations)
        EXPECT_LT(std::fabs(s.values.at("relativeangle")), 10.0) << s.values.at("relativeangle");
}

// Objects read from a game file's OBJT chunk, their Gesture events running the fixture's handler 0.
class GestureGameFileTest : public GestureTest {
protected:
    void TearDown() override
    {
        GestureTest::TearDown();
        ChunkWalk_FreeGameData();
        // The load made the global object and registered the builtins: neither outlives the test.
        if (g_GCRootContainer)
            GC_RemoveFromGenerations(g_GCRootContainer);
        GC_ReleaseGlobals();
        GC_CollectAll();
        Code_Function_Free();
        GameFile_Release();
        LoadSave_SetBundlePrefix("");
    }
    FakeDevices fakes;
    bool Load(const std::vector<GDObject>& objects)
    {
        GDWriter w;
        GD_Begin(w);
        GD_BeginChunk(w, "GEN8");
        GD_U8(w, 0);
        GD_U8(w, 9);
        for (int i = 2; i < 256; i++)
            GD_U8(w, 0);
        GD_EndChunk(w);
        GD_WriteObjects(w, objects, 9);
        GD_WriteStrings(w);
        EXPECT_TRUE(GD_SaveFile(GD_Finish(w), m_dir.File("game.unx")));
        LoadSave_SetBundlePrefix((m_dir.Path() + "/").c_str());
        MemoryManager::Free(g_GameFileName);
        g_GameFileName = ZyStrDup("game.unx");
        RunnerLoadGame();
        Runner_ReadHeader(g_GameFileData, g_GameFileSize);
        bool loaded = LoadGameData(g_GameFileData, g_GameFileSize);
        // The load freed the rooms and left none current; the case plays in the fixture's room, as a
        // room start would make current.
        g_RunRoom = &m_room;
        // The load starts the gamepads too: on scripted devices, and with sprites of its own.
        GameData_NewFormat = true;
        MakeSprite();
        Object_BuildEventLists();
        return loaded;
    }
    TempDir m_dir;
};

TEST_F(GestureGameFileTest, ObjectsFromTheGameFileGetTheirTapAndGlobalTap)
{
    GDObject button;
    button.name = "obj_button";
    button.events.resize(EVENT_GESTURE + 1);
    button.events[EVENT_GESTURE] = {{GESTURE_TAP, 0}};
    GDObject listener;
    listener.name = "obj_listener";
    listener.events.resize(EVENT_GESTURE + 1);
    listener.events[EVENT_GESTURE] = {{GESTURE_GLOBAL + GESTURE_TAP, 0}};
    ASSERT_TRUE(Load({button, listener}));
    int32_t buttonIndex = Object_Find("obj_button");
    int32_t listenerIndex = Object_Find("obj_listener");
    ASSERT_GE(buttonIndex, 0);
    ASSERT_GE(listenerIndex, 0);
    int32_t hit = Place(buttonIndex, 100, 100)->i_id;
    Place(buttonIndex, 400, 400);
    int32_t global = Place(listenerIndex, 500, 500)->i_id;

    Frame(0, true, 105, 105);
    Frame(50, false, 105, 105);
    Frame(66, false, 105, 105);
    EXPECT_EQ(Subs(), (std::vector<std::string>{At(0, hit), At(64, global)}));
}

} // namespace
