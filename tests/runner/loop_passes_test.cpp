// The passes of the running game, seen through the real loop: a small two-room game written with the
// game-data writer is loaded, prepared and entered as the start-up does, and Run_Tick runs its frames.
// Every event handler is a compiled function that runs the test's hook for its code index.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "anim/sequence.h"
#include "core/console.h"
#include "core/debugger_link.h"
#include "core/gc.h"
#include "core/object_base.h"
#include "core/run_state.h"
#include "draw/draw_setup.h"
#include "draw/nine_slice.h"
#include "gpu/batch.h"
#include "gpu/gif_writer.h"
#include "gamedata/gamedata_chunks.h"
#include "gamedata/gamedata_objects.h"
#include "gamedata/gamedata_rooms.h"
#include "gamedata/gamedata_sprites.h"
#include "gpu/camera.h"
#include "gpu/graphics.h"
#include "gpu/vertex_buffer.h"
#include "instance/event_lists.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "instance/variable_access.h"
#include "particles/particle_effects.h"
#include "particles/particle_system.h"
#include "platform/window.h"
#include "runner/game_options.h"
#include "room_record/layer.h"
#include "room/layer_manager.h"
#include "room_record/room.h"
#include "room/room_table.h"
#include "runner/frame_tick.h"
#include "runner/game_data.h"
#include "runner/room_switch.h"
#include "runner/run_state.h"
#include "runner/startup.h"
#include "runner/window_events.h"
#include "script/builtin_table.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"
#include "debugger/debug_link.h"
#include "debugger/debug_state.h"
#include "script/event.h"
#include "script/link_record.h"
#include "script/profiler.h"
#include "sprite/sprite_table.h"
#include "support/builtin_calls.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"
#include "support/temp_dir.h"
#include "written_game_fixture.h"

namespace {

// These values are code indices. They must follow the order of the rows in s_functions, because
// WriteGame writes one code entry per row in that order and the probe's events name their code by
// index.
enum Code : int32_t {
    PROBE_STEP,
    PROBE_ANIMATION_END,
    PROBE_SPRITE_EVENT,
    PROBE_ROOM_START,
    PROBE_CREATE,
    CODE_COUNT,
};

// Compiled functions are plain function pointers and can't carry a test's state, so each one looks
// up its hook here. Many hooks capture locals of their test by reference, which is why the fixture
// empties the array around each test.
std::array<std::function<void(CInstance*)>, CODE_COUNT> s_hooks;

// One instantiation per code index gives each table row a function of its own that knows which
// hook to run. An event without a hook does nothing; calling an empty std::function would throw.
template <int N>
void Compiled(CInstance* self, CInstance*, RValue&, int, RValue**)
{
    if (s_hooks[N])
        s_hooks[N](CInstance_From(self));
}

GameFunctionEntry s_functions[CODE_COUNT] = {
    {"qsl_Object_probe_Step_0", Compiled<PROBE_STEP>, nullptr},
    {"qsl_Object_probe_Other_7", Compiled<PROBE_ANIMATION_END>, nullptr},
    {"qsl_Object_probe_Other_76", Compiled<PROBE_SPRITE_EVENT>, nullptr},
    {"qsl_Object_probe_Other_4", Compiled<PROBE_ROOM_START>, nullptr},
    {"qsl_Object_probe_Create_0", Compiled<PROBE_CREATE>, nullptr},
};

constexpr int32_t ROOM_A = 0, ROOM_B = 1;
constexpr int32_t SPRITE_STRIP = 0, SPRITE_SEQUENCED = 1;
constexpr int32_t OBJECT_SEQUENCED = 1;
// Written both in room A's instance record and in its instance layer's list; the two must agree,
// and Probe looks the instance up by the same number.
constexpr int32_t PROBE_ID = 100001;
constexpr int32_t WIDTH = 320, HEIGHT = 240;
// Views enabled, and the layer lists read.
constexpr int32_t ROOM_FLAGS = 0x1 | 0x20000;
// This speed and the one below are sums of powers of two, so their multiples over a few steps are
// exact floats and the tests can compare with equality.
constexpr float LAYER_HSPEED = 2.0f;
constexpr float LAYER_SPRITE_SPEED = 0.5f;

// A builtin's answer, as compiled code calls it; the arguments are released, the result is the caller's.
RValue CallForValue(CInstance* self, const char* name, std::vector<RValue> arguments)
{
    return Builtin_Call(name, std::move(arguments), self);
}

// Calls a builtin by name as compiled code does; the result is released.
void CallBuiltin(CInstance* self, const char* name, std::vector<RValue> arguments)
{
    RValue result = CallForValue(self, name, std::move(arguments));
    RValue_Release(&result);
}

// What vertex_create_buffer answers.
int32_t VertexBufferMadeByTheGame()
{
    RValue result = CallForValue(nullptr, "vertex_create_buffer", {});
    int32_t buffer = result.kind == VALUE_REAL ? int32_t(result.real) : -1;
    RValue_Release(&result);
    return buffer;
}

// A key with a single channel. In the frames track the channel's value is the frame to show; in
// the message track its texts are the messages and the value plays no part.
GDSeqKey Key(float frame, float length, int32_t value, std::vector<const char*> texts = {})
{
    GDSeqKey key;
    key.frame = frame;
    key.length = length;
    GDSeqChannel channel;
    channel.value = value;
    channel.texts = std::move(texts);
    key.channels = {channel};
    return key;
}

// Four frames played by the sprite's own sequence, one frame per step, looping, with the message
// "half" at 2.5.
GDSprite SequencedSprite()
{
    GDSprite s;
    s.name = "spr_sequenced";
    s.extended = true;
    s.version = 2;
    s.frames = {0, 0, 0, 0};
    s.sequence = true;
    GDSequence sequence;
    sequence.name = "spr_sequenced";
    sequence.loopMode = 1;
    sequence.playbackSpeed = 1.0f;
    sequence.playbackSpeedType = 1;
    sequence.length = 4.0f;
    GDSeqTrack frames;
    frames.typeName = "SpriteFramesTrack";
    frames.kind = 13;
    // Key k starts at k and lasts 1, so the four keys cover the length of 4 without a gap and a
    // head at position p shows frame floor(p).
    for (int32_t k = 0; k < 4; k++)
        frames.keys.push_back(Key(float(k), 1.0f, k));
    sequence.tracks = {frames};
    // The message lies between two whole positions, so a head that moves one frame per step never
    // stands on it but crosses it on the way from 2 to 3.
    sequence.messages = {Key(2.5f, 1.0f, 0, {"half"})};
    s.sequenceRecord = sequence;
    return s;
}

GDWords View()
{
    return {1, 0, 0, uint32_t(WIDTH), uint32_t(HEIGHT), 0, 0, uint32_t(WIDTH), uint32_t(HEIGHT), 32, 32,
        uint32_t(-1), uint32_t(-1), uint32_t(-1)};
}

// A room of the window's size with one visible view.
GDRoom Room(const char* name)
{
    GDRoom room;
    room.name = name;
    room.width = WIDTH;
    room.height = HEIGHT;
    room.flags = ROOM_FLAGS;
    room.views = {View()};
    return room;
}

// Room A: the probe on its instance layer and a scrolling asset layer whose sprite animates; room B:
// an empty instance layer. Both have one visible view. With sequencedObject a second object, without
// events, shows the sequence-driven sprite, for instances to change into.
std::vector<uint8_t> WriteGame(bool sequencedObject = false)
{
    GDWriter w;
    GD_Begin(w);
    GDHeader header;
    header.version = 17;
    header.majorVersion = 2;
    header.windowWidth = WIDTH;
    header.windowHeight = HEIGHT;
    header.lastInstanceId = 100010;
    // Room A comes first in the order, so the game starts there, with the probe in it.
    header.roomOrder = {ROOM_A, ROOM_B};
    GD_WriteHeader(w, header);

    // A sprite with four frames and no sequence: the counterpart to the sequenced one, used on the
    // scrolling layer and as the sprite the probe switches to and back from.
    GDSprite strip;
    strip.name = "spr_strip";
    strip.frames = {0, 0, 0, 0};
    GD_WriteSprites(w, {strip, SequencedSprite()}, true);

    GDObject probe;
    probe.name = "probe";
    probe.sprite = SPRITE_SEQUENCED;
    // The outer index is the event's type and the first number of each entry its subtype, as in
    // the function names: row 0 is Create, row 3 Step and row 7 Other with 4, 7 and 76. Eight rows
    // are the fewest that reach row 7.
    probe.events.resize(8);
    probe.events[0] = {GDObjectEvent{0, PROBE_CREATE}};
    probe.events[3] = {GDObjectEvent{0, PROBE_STEP}};
    probe.events[7] = {GDObjectEvent{4, PROBE_ROOM_START}, GDObjectEvent{7, PROBE_ANIMATION_END},
        GDObjectEvent{76, PROBE_SPRITE_EVENT}};
    probe.persistent = false;
    GDObject sequenced;
    sequenced.name = "sequenced";
    sequenced.sprite = SPRITE_SEQUENCED;
    sequenced.persistent = false;
    if (sequencedObject)
        GD_WriteObjects(w, {probe, sequenced}, header.version);
    else
        GD_WriteObjects(w, {probe}, header.version);

    GDRoom a = Room("room_a");
    a.instances = std::vector<std::optional<GDWords>>{GD_InstanceRecord(40, 40, 0, PROBE_ID)};
    GDLayer scroll;
    scroll.name = "Scroll";
    scroll.id = 2;
    scroll.type = 3;
    scroll.depth = 100;
    scroll.hspeed = LAYER_HSPEED;
    scroll.sprites = std::vector<GDWords>{{0, uint32_t(SPRITE_STRIP), 10, 20, GD_FloatWord(1), GD_FloatWord(1),
        0xFFFFFFFFu, GD_FloatWord(LAYER_SPRITE_SPEED), 1, GD_FloatWord(0), GD_FloatWord(0)}};
    scroll.spriteNames = {"spr_strip"};
    a.layers = {GD_InstanceLayer({uint32_t(PROBE_ID)}), scroll};
    GDRoom b = Room("room_b");
    b.layers = {GD_InstanceLayer({})};
    GD_WriteRooms(w, {a, b});

    // Each entry has a name and no bytecode of its own. The names come from s_functions, so the
    // written indices and the compiled functions can't drift apart.
    std::vector<GDCode> code;
    for (const GameFunctionEntry& entry : s_functions)
        code.push_back(GDCode{entry.name, {}});
    GD_WriteCode(w, code, true);
    GD_WriteStrings(w);
    return GD_Finish(w);
}

// SetUp prepares the written game but does not start it. A test sets its hooks first and then
// calls Start, because the probe's create event already runs inside Start; Tick then runs whole
// frames, and Stop shuts the game down for tests that look at what is left.
class LoopPasses : public WrittenGameTest {
protected:
    void SetUp() override
    {
        for (auto& hook : s_hooks)
            hook = nullptr;
        m_windowWidth = WIDTH;
        m_windowHeight = HEIGHT;
        Prepare(s_functions, CODE_COUNT, WriteGame());
    }
    void TearDown() override
    {
        WrittenGameTest::TearDown();
        for (auto& hook : s_hooks)
            hook = nullptr;
    }

    static void Tick(int count = 1)
    {
        for (int i = 0; i < count; i++)
            Run_Tick();
    }
    static CInstance* Probe() { return InstanceWithId(PROBE_ID); }
    // Counts the filled slots. The capacity alone would say nothing, since the list also has empty
    // slots.
    static int32_t CameraCount()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < g_CameraManager.capacity; i++)
            n += g_CameraManager.list[i] != nullptr;
        return n;
    }
};

TEST_F(LoopPasses, LayersScrollAndTheirSpritesAnimateEveryStep)
{
    Start();
    CLayer* layer = CLayerManager::GetLayerFromName(g_RunRoom, "Scroll");
    ASSERT_NE(layer, nullptr);
    auto* sprite = static_cast<CLayerSpriteElement*>(layer->first);
    // The cast above is unchecked; the kind compared below is what confirms that the layer's first
    // element really is a sprite.
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->kind, LAYER_ELEMENT_SPRITE);
    for (int step = 1; step <= 10; step++) {
        Tick();
        EXPECT_EQ(layer->x, LAYER_HSPEED * float(step)) << step;
        // Half a frame a step over four frames, wrapping after eight steps.
        EXPECT_EQ(sprite->imageIndex, std::fmod(LAYER_SPRITE_SPEED * float(step), 4.0f)) << step;
    }
}

TEST_F(LoopPasses, ASequenceDrivenSpriteFollowsItsSequenceWithMessagesAndAnimationEnd)
{
    std::vector<std::string> log;
    s_hooks[PROBE_STEP] = [&](CInstance* self) {
        log.push_back("step " + std::to_string(int(self->i_imageindex)) + " at " + std::to_string(self->i_sequencepos));
    };
    s_hooks[PROBE_ANIMATION_END] = [&](CInstance*) { log.push_back("animation end"); };
    s_hooks[PROBE_SPRITE_EVENT] = [&](CInstance*) { log.push_back("sprite event"); };
    Start();
    CInstance* probe = Probe();
    ASSERT_NE(probe, nullptr);
    ASSERT_EQ(probe->i_spriteindex, SPRITE_SEQUENCED);
    // The head moves before the step event, so the first step already reads position 1. The
    // message crossed in a step arrives after that step's own event, while the animation end
    // arrives before the step event of the step that wraps.
    Tick(5);
    // One frame a step: the head passes the message at 2.5 in the third step and wraps in the fourth.
    EXPECT_EQ(log, (std::vector<std::string>{"step 1 at 1.000000", "step 2 at 2.000000", "step 3 at 3.000000",
                       "sprite event", "animation end", "step 0 at 0.000000", "step 1 at 1.000000"}));

    // A script that sets image_index (the variable writes the field alone) moves the head to that frame
    // before the next move.
    log.clear();
    // The head stands at 1 and the first tick moves it to 2 before this hook sets the index to 0,
    // hence "step 0 at 2". The next tick puts the head at frame 0 and advances it by one, hence
    // "step 1 at 1". The empty log limits the change to the first step.
    s_hooks[PROBE_STEP] = [&](CInstance* self) {
        if (log.empty())
            self->i_imageindex = 0.0f;
        log.push_back("step " + std::to_string(int(self->i_imageindex)) + " at " + std::to_string(self->i_sequencepos));
    };
    Tick(2);
    EXPECT_EQ(log, (std::vector<std::string>{"step 0 at 2.000000", "step 1 at 1.000000"}));
}

// Taking a sequence-driven sprite whose frames the image index lies past puts the index at 0 and the head
// at once at the start of the first frame's key, whether a script sets sprite_index or changes the
// instance into an object showing that sprite; an index inside the frames leaves the head until the step
// moves it to the index's frame.
TEST_F(LoopPasses, TakingASequenceDrivenSpriteMovesTheHeadWhenTheImageIndexIsReset)
{
    struct Case {
        const char* name;
        bool byObjectChange;
        double imageIndex;
        // Index 6 lies past the four frames, so index and head drop to 0 at once and the next step
        // adds the speed of 0.5. Index 2 is valid, so the head stays at 0.5 until the step moves
        // it to frame 2 and then on to 2.5.
        float headAtOnce, imageAtOnce, headAfterStep, imageAfterStep;
    };
    const Case cases[] = {
        {"sprite_index, index past the frames", false, 6, 0.0f, 0.0f, 0.5f, 0.5f},
        {"sprite_index, index inside the frames", false, 2, 0.5f, 2.0f, 2.5f, 2.5f},
        {"instance_change, index past the frames", true, 6, 0.0f, 0.0f, 0.5f, 0.5f},
        {"instance_change, index inside the frames", true, 2, 0.5f, 2.0f, 2.5f, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp has already prepared the game without the second object, and later cases leave a
        // running one, so each case shuts down what is there before it prepares its own.
        Stop();
        Prepare(s_functions, CODE_COUNT, WriteGame(true));
        Start();
        CInstance* probe = Probe();
        ASSERT_NE(probe, nullptr);
        // Goes through the variable's setter as a script's assignment does. Writing the instance's
        // field directly would skip whatever the setter does to the head, which is what this test
        // is about.
        auto set = [probe](const char* name, double x) {
            RValue value = V_Real(x);
            EXPECT_TRUE(Variable_SetOnObjectAny(probe, Variable_BuiltIn_Find(name), ARRAY_INDEX_NONE, &value));
        };
        // Half a frame a step: the head stands halfway through the first key.
        set("image_speed", 0.5);
        Tick();
        ASSERT_EQ(probe->i_sequencepos, 0.5f);
        ASSERT_EQ(probe->i_imageindex, 0.5f);
        set("sprite_index", SPRITE_STRIP);
        set("image_index", c.imageIndex);
        // The image index was set while the strip was showing, so it is already in place when the
        // sequenced sprite is taken and decides whether the head is reset.
        EXPECT_EQ(probe->i_sequencepos, 0.5f) << "the strip has no sequence of its own";
        if (c.byObjectChange)
            CallBuiltin(probe, "instance_change", {V_Real(OBJECT_SEQUENCED), V_Bool(false)});
        else
            set("sprite_index", SPRITE_SEQUENCED);
        ASSERT_EQ(probe->i_spriteindex, SPRITE_SEQUENCED);
        EXPECT_EQ(probe->i_sequencepos, c.headAtOnce);
        EXPECT_EQ(probe->i_imageindex, c.imageAtOnce);
        Tick();
        EXPECT_EQ(probe->i_sequencepos, c.headAfterStep);
        EXPECT_EQ(probe->i_imageindex, c.imageAfterStep);
    }
}

// An image index of any float (a saved game restores it as written) leaves the head of a sprite's own
// sequence inside the sequence: an index that names no frame leaves the head where it was.
TEST_F(LoopPasses, ASequenceDrivenSpriteKeepsItsHeadInsideForAnyImageIndex)
{
    Start();
    CInstance* probe = Probe();
    ASSERT_NE(probe, nullptr);
    const CSequence* sequence = Sprite_Data(SPRITE_SEQUENCED)->m_sequence;
    ASSERT_NE(sequence, nullptr);
    // The same instance takes all the values in turn, so each one meets the head position that the
    // value before it left behind. None of them names one of the four frames.
    for (float index : {INFINITY, -INFINITY, NAN, 1e30f, -1e30f}) {
        SCOPED_TRACE(index);
        probe->i_imageindex = index;
        Tick();
        EXPECT_TRUE(std::isfinite(probe->i_sequencepos));
        EXPECT_GE(probe->i_sequencepos, 0.0f);
        // The end itself is allowed: a head may stand exactly at the sequence's length.
        EXPECT_LE(probe->i_sequencepos, sequence->length);
    }
}

TEST_F(LoopPasses, SpriteMessagesOfAStepThatEndedEarlyReachTheNextStep)
{
    std::vector<std::string> log;
    int32_t steps = 0;
    s_hooks[PROBE_STEP] = [&](CInstance* self) {
        steps++;
        // The step that crosses the message at 2.5 ends with a room restart before the messages go out.
        if (self->i_sequencepos == 3.0f)
            CallBuiltin(self, "room_restart", {});
    };
    // The hook for the step has already raised the count when a message arrives, so the text names
    // the step that delivered it.
    s_hooks[PROBE_SPRITE_EVENT] = [&](CInstance*) { log.push_back("sprite event in step " + std::to_string(steps)); };
    Start();
    Tick(4);
    // The head reaches 3 in the third step, which the restart ends early. The message crossed
    // there is kept and delivered once, in the fourth step; an empty log would mean it was lost
    // and two entries that it was sent again.
    EXPECT_EQ(log, (std::vector<std::string>{"sprite event in step 4"}));
}

TEST_F(LoopPasses, VisitsBackAndForthKeepCamerasLayersAndEffectsAtOneVisit)
{
    // The probe lives in room A alone, so an effect is made on each arrival there and none in room
    // B.
    s_hooks[PROBE_ROOM_START] = [](CInstance* self) {
        CallBuiltin(self, "effect_create_above", {V_Real(0), V_Real(50), V_Real(50), V_Real(2), V_Real(0xFFFFFF)});
    };
    Start();
    // Writing the pending room is all a switch needs; the tick that follows carries it out, so the
    // command's room has changed when visit returns.
    auto visit = [] {
        g_PendingRoomChange = g_RunCommand.room == ROOM_A ? ROOM_B : ROOM_A;
        Tick();
    };
    // One round trip before the counts are taken, so that they describe a room reached by a switch
    // and not the state straight after the start.
    visit();
    visit();
    int32_t cameras = CameraCount();
    int32_t systems = ParticleSystem_Count();
    int32_t layersMade = CLayerManager::Pool(LAYER_POOL_LAYER)->allocated;
    int32_t spritesMade = CLayerManager::Pool(LAYER_POOL_SPRITE)->allocated;
    ASSERT_EQ(g_RunCommand.room, ROOM_A);
    EXPECT_GT(ParticleSystem_ParticleCount(g_EffectSystems.above), 0) << "room A's start made an effect";
    // An even number of visits ends in room A again, where the counts were taken. One leftover
    // camera, system or layer record per visit would show up as about a hundred extra.
    for (int i = 0; i < 100; i++) {
        visit();
        if (g_RunCommand.room == ROOM_B) {
            EXPECT_EQ(ParticleSystem_ParticleCount(g_EffectSystems.above), 0) << "the room start cleared the effects";
        }
    }
    EXPECT_EQ(CameraCount(), cameras);
    EXPECT_EQ(ParticleSystem_Count(), systems);
    EXPECT_EQ(CLayerManager::Pool(LAYER_POOL_LAYER)->allocated, layersMade);
    EXPECT_EQ(CLayerManager::Pool(LAYER_POOL_SPRITE)->allocated, spritesMade);
}

TEST_F(LoopPasses, TheLoadedCamerasLieBelowTheFirstSearchAndTheRoomsCopiesAboveIt)
{
    Start();
    int32_t lastLoaded = g_DefaultCameraId;
    // The views of the rooms' stored data hold the loaded cameras. The highest id among them and
    // the default camera marks the end of what the load made.
    for (int32_t room : {ROOM_A, ROOM_B})
        for (const CRoomView& view : Room_Data(room)->m_views)
            lastLoaded = std::max(lastLoaded, view.cameraId);
    ASSERT_GE(lastLoaded, 0);
    EXPECT_EQ(g_CameraManager.firstSearch, lastLoaded);
    for (int i = 0; i < 3; i++) {
        // The running room works with a camera of its own. Its id lies above the loaded ones
        // because the search for a free id begins at the last of them.
        EXPECT_GT(g_RunRoom->m_views[0].cameraId, lastLoaded) << "visit " << i;
        g_PendingRoomChange = g_RunCommand.room == ROOM_A ? ROOM_B : ROOM_A;
        Tick();
    }
    // Leaving a room must free the running copy and not the camera in the room's data, or the next
    // visit would have nothing to copy from. Both are still there after three switches.
    for (int32_t room : {ROOM_A, ROOM_B})
        EXPECT_NE(CameraManager_GetCamera(Room_Data(room)->m_views[0].cameraId), nullptr) << "room " << room;
}

TEST_F(LoopPasses, TheRoomSwitchTellsTheDebuggerAndTheTrace)
{
    TempDir dir;
    std::string path = dir.File("trace.bin");
    // The writer keeps a pointer into path and itself lives on this stack frame, so the string
    // must outlive it and the global is set back to null before the test ends.
    TraceWriter writer{nullptr, 0, path.c_str(), 0};
    Start();
    // Cleared after the start, so the single message expected below can only come from the switch.
    DebugMessages_Clear();
    g_TraceWriter = &writer;
    g_PendingRoomChange = ROOM_B;
    Tick();
    g_TraceWriter = nullptr;
    ASSERT_EQ(g_DebugMessages.count, 1);
    EXPECT_EQ(g_DebugMessages.records[0].kind, 2);
    EXPECT_STREQ(g_DebugMessages.records[0].text, "Room switch from room_a to room_b");
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string bytes(4096, '\0');
    // The trace is binary and may hold zero bytes. Shrinking the string to the count read keeps
    // them all searchable, where a C string search would stop at the first zero.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    EXPECT_NE(bytes.find("SwitchRoom to room_b"), std::string::npos);
    DebugMessages_Clear();
}

// A restart and a second game in the process start without the shared prototypes of the game before:
// what the first game's prototype of a class carried is gone after the restart, and the next game's
// prototypes, made after the shutdown freed the old ones, print their members as the first game's did.
TEST_F(LoopPasses, EachGameMakesItsOwnEnginePrototypes)
{
    struct Class {
        const char* maker;
        std::vector<std::string> members;
        // The addresses are kept for comparison and never followed, since the prototypes of an
        // ended game are gone. Entry 0 belongs to the first game, 1 and 2 to the restarted one and
        // 3 to the game prepared afterwards.
        std::vector<ZyObjectBase*> prototypes;
        std::vector<std::string> printed;
    };
    std::vector<Class> classes = {
        {"sprite_nineslice_create", {"left : 0", "tilemode : [ 0,0,0,0,0 ]", "toString : "}, {}, {}},
        {"animcurve_create", {"name : ", "channels : ", "toString : "}, {}, {}},
    };
    int32_t creates = 0;
    s_hooks[PROBE_CREATE] = [&](CInstance*) { creates++; };
    s_hooks[PROBE_STEP] = [&](CInstance* self) {
        for (Class& c : classes) {
            RValue made = CallForValue(self, c.maker, {});
            ASSERT_EQ(RValue_Kind(&made), uint32_t(VALUE_OBJECT)) << c.maker;
            c.prototypes.push_back(made.obj->m_prototype);
            // Marks the first game's prototype with a member. A new prototype could be allocated
            // at the old address, so comparing pointers would not prove that it is new; a missing
            // mark does.
            if (c.prototypes.size() == 1)
                made.obj->m_prototype->AddReal("firstGame", 1, 0);
            RValue text = CallForValue(self, "string", {made});
            c.printed.push_back(V_Text(text));
            RValue_Release(&text);
            RValue_Release(&made);
        }
        // Runs after both classes have had their turn, in the first step of the first game. The
        // count of creates keeps the restarted game from restarting again.
        if (creates == 1 && classes[0].prototypes.size() == 1)
            CallBuiltin(self, "game_restart", {});
    };
    Start();
    // The first tick makes one object of each class and restarts; the other two make one each in
    // the second game. With the single tick of the next game that gives four per class.
    Tick(3);
    ASSERT_EQ(creates, 2) << "the game started again";
    Stop();
    Prepare(s_functions, CODE_COUNT, WriteGame());
    Start();
    Tick(1);
    for (const Class& c : classes) {
        ASSERT_EQ(c.prototypes.size(), 4u) << c.maker;
        EXPECT_EQ(c.prototypes[2], c.prototypes[1]) << c.maker << ": one prototype for the objects of one game";
        for (size_t i = 0; i < c.printed.size(); i++) {
            const std::string& text = c.printed[i];
            for (const std::string& member : c.members)
                EXPECT_NE(text.find(member), std::string::npos) << c.maker << ": " << member << " in " << text;
            // The mark must appear in the first print and in no later one, so this checks both
            // that it was printed at all and that it did not survive.
            EXPECT_EQ(text.find("firstGame") != std::string::npos, i == 0) << c.maker << " " << i << ": " << text;
        }
    }
}

TEST_F(LoopPasses, ARestartStartsTheGameWithTheDefaultDrawStateAndEmptyPools)
{
    std::vector<uint32_t> colours;
    int32_t creates = 0;
    s_hooks[PROBE_CREATE] = [&](CInstance*) { creates++; };
    s_hooks[PROBE_STEP] = [&](CInstance* self) {
        colours.push_back(Draw_GetColour() & 0xFFFFFF);
        // Holds for the first game alone: the restart runs the create event again, so the second
        // game's step records its colour and leaves it unchanged.
        if (creates == 1) {
            CallBuiltin(self, "draw_set_colour", {V_Real(0x0000FF)});
            CallBuiltin(self, "game_restart", {});
        }
    };
    Start();
    uint32_t initial = Draw_GetColour() & 0xFFFFFF;
    // Guards the test itself: if the default were the colour the hook sets, the reset could not be
    // seen.
    ASSERT_NE(initial, 0x0000FFu);
    Tick();
    // Checked after one tick, because the restart is carried out in the same tick that asked for
    // it, including the second create event.
    EXPECT_EQ(Draw_GetColour() & 0xFFFFFF, initial) << "the restart reset the colour";
    EXPECT_EQ(creates, 2) << "the game started again";
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; kind++)
        EXPECT_EQ(g_ObjectPools[kind], nullptr) << kind;
    Tick();
    // Two steps, one per game, each of which found the default colour on entry.
    EXPECT_EQ(colours, (std::vector<uint32_t>{initial, initial}));
}

TEST_F(LoopPasses, GameEndWaitsWhileTheDebuggerRestarts)
{
    // Asks for the end in every step. While a debugger restart is pending the request leaves no
    // trace, not even a pending room change; the first step after that ends the game.
    s_hooks[PROBE_STEP] = [](CInstance* self) { CallBuiltin(self, "game_end", {}); };
    Start();
    g_DebugLink.restartPending = true;
    Tick();
    EXPECT_EQ(g_PendingRoomChange, ROOM_CHANGE_NONE);
    EXPECT_TRUE(g_RunCommand.running);
    g_DebugLink.restartPending = false;
    Tick();
    EXPECT_FALSE(g_RunCommand.running);
}

TEST_F(LoopPasses, AGameWaitingForTheDebuggerHoldsItsFirstStep)
{
    int32_t steps = 0;
    s_hooks[PROBE_STEP] = [&](CInstance*) { steps++; };
    Start([] { Debug_SetWaitForDebugger(true); });
    // Taken back at once so that it doesn't reach later tests. The game stays held even so,
    // because the start has already paused it, and it takes Debug_SetPaused(false) below to
    // release the first step.
    Debug_SetWaitForDebugger(false);
    EXPECT_NE(m_output.find("...Waiting for debugger to connect...\n"), std::string::npos) << m_output;
    // The held ticks are not made up for later: after three of them and the release, one more tick
    // runs exactly one step.
    Tick(3);
    EXPECT_EQ(steps, 0);
    Debug_SetPaused(false);
    Tick();
    EXPECT_EQ(steps, 1);
}

// Kept outside the test so that the capture lambda can append to it without capturing anything.
std::string s_mainConsole;

TEST_F(LoopPasses, ObjectsArePreparedOnTheStartupConsoleAndShutdownFreesTheirListsAndTheLayerPools)
{
    // The main console's lines, apart from what the start-up console prints.
    s_mainConsole.clear();
    g_ConsoleCapture = [](const char* line) { s_mainConsole += line; };
    static int32_t vertexBuffer;
    // Set here and not in the declaration, because a static is initialised once per process and a
    // repeated run of the test would begin with the old number.
    vertexBuffer = -1;
    s_hooks[PROBE_CREATE] = [](CInstance*) { vertexBuffer = VertexBufferMadeByTheGame(); };
    Start();
    g_ConsoleCapture = nullptr;
    ASSERT_NE(VertexBuffer_Get(vertexBuffer), nullptr) << "the probe's create made a vertex buffer";
    // The probe and the object the load adds for the runner's own use.
    EXPECT_EQ(Object_Count(), 2);
    std::string line = "Object_Prepare() \nPreparing 2 objects:\n";
    EXPECT_NE(m_output.find(line), std::string::npos) << m_output;
    // The preparation's lines have to be on the start-up console alone, while the line about the
    // main loop belongs to the main one; the checks on both sides show that the two are kept
    // apart.
    EXPECT_EQ(s_mainConsole.find("Preparing"), std::string::npos) << s_mainConsole;
    EXPECT_NE(s_mainConsole.find("Entering main loop."), std::string::npos) << s_mainConsole;
    // The event lists and the layer pool are checked as filled while the game runs, so that
    // finding them empty after Stop means the shutdown freed them.
    EXPECT_GT(Object_EventObjectList[EVENT_STEP][0].count, 0);
    ASSERT_GT(CLayerManager::Pool(LAYER_POOL_LAYER)->allocated, 0) << "the first room's layers come from the pool";
    Stop();
    // Every cell must be cleared in both fields: a count left over would lead into freed memory,
    // and a pointer left over would mean a list that was not freed.
    for (const auto& row : Object_EventObjectList)
        for (const EventObjectCell& cell : row)
            EXPECT_TRUE(cell.count == 0 && cell.objects == nullptr);
    for (int32_t pool = 0; pool < LAYER_POOL_COUNT; pool++)
        EXPECT_EQ(CLayerManager::Pool(pool)->allocated, 0) << "shutdown frees the pooled layer records, pool " << pool;
    EXPECT_EQ(VertexBuffer_Get(vertexBuffer), nullptr) << "shutdown frees the game's vertex buffers";
}

// The shared prototype of an engine object class prints the object: its accessors, bound to no object,
// read the one being printed.
TEST_F(LoopPasses, AnEngineObjectPrintsThroughItsPrototypeWithTheAccessorsReadOnItself)
{
    std::vector<std::string> printed;
    s_hooks[PROBE_STEP] = [&](CInstance* self) {
        RValue slice = CallForValue(self, "sprite_get_nineslice", {V_Real(SPRITE_STRIP)});
        ASSERT_EQ(RValue_Kind(&slice), uint32_t(VALUE_OBJECT));
        auto* data = static_cast<CNineSliceData*>(slice.obj);
        // Gives 7 in the first step and 8 in the second. Two different values show that the shared
        // prototype's accessors read the object being printed and not a value remembered from an
        // earlier one.
        data->left = int32_t(printed.size()) + 7;
        data->enabled = true;
        RValue text = CallForValue(self, "string", {slice});
        printed.push_back(V_Text(text));
        RValue_Release(&text);
    };
    Start();
    Tick(2);
    ASSERT_EQ(printed.size(), 2u);
    for (size_t i = 0; i < printed.size(); i++) {
        // The expected left value follows the same sum as in the hook, 7 + i, while the other
        // members keep their defaults.
        const std::string& text = printed[i];
        // The object holds nothing of its own: the prototype's members follow the separator at once.
        EXPECT_EQ(text.rfind("{ , ", 0), 0u) << text;
        EXPECT_EQ(text.substr(text.size() - 2), " }") << text;
        for (std::string member : {"left : " + std::to_string(7 + i), std::string("top : 0"), std::string("right : 0"),
                 std::string("bottom : 0"), std::string("enabled : 1"), std::string("tilemode : [ 0,0,0,0,0 ]"),
                 std::string("toString : ")})
            EXPECT_NE(text.find(member), std::string::npos) << member << " in " << text;
    }
}

// The same game with a real window, for the passes that need window events, a back buffer or
// drawing. The flag is set after the game is prepared and before a test calls Start, which is when
// it has to be in place.
class LoopPassesInAWindow : public LoopPasses {
protected:
    void SetUp() override
    {
        LoopPasses::SetUp();
        m_window = true;
    }
};

TEST_F(LoopPassesInAWindow, ALostFocusPausesTheGameForOneStep)
{
    std::vector<double> paused;
    s_hooks[PROBE_STEP] = [&](CInstance* self) {
        paused.push_back(Builtin_Call("os_is_paused", {}, self).real);
    };
    Start();
    Tick();
    // The event is built by hand and given straight to the handler, so the test does not depend on
    // a window manager moving the focus.
    XEvent event{};
    event.type = FocusOut;
    event.xfocus.window = g_Window.window;
    event.xfocus.display = g_Window.display;
    testing::internal::CaptureStdout();
    Runner_HandleWindowEvent(&event);
    Tick(2);
    std::string output = testing::internal::GetCapturedStdout();
    // One entry per step: 0 before the event, 1 in the first step after it and 0 again in the
    // next, with no focus-in event needed to end the pause.
    EXPECT_EQ(paused, (std::vector<double>{0, 1, 0}));
    EXPECT_NE(output.find("Pause event has been registered for this frame\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Pause event has been unregistered\n"), std::string::npos) << output;
}

// The game-start reset of the preparation gives the window the default cursor, or none when the options
// hide the cursor, whatever cursor it had.
TEST_F(LoopPassesInAWindow, TheGameStartResetSetsTheCursorTheOptionsAskFor)
{
    // The callback runs during the start, ahead of the reset, so the cursor is known to differ
    // from the default that is expected afterwards.
    Start([] { Window_SetCursor(-3); });
    EXPECT_EQ(Window_GetCursor(), 0) << "the preparation's reset";
    const struct {
        bool shown;
        int32_t cursor;
    } cases[] = {{false, -1}, {true, 0}};
    // Each case starts again from cursor -3, so neither expected value can be left over from the
    // case before.
    for (const auto& c : cases) {
        g_GameOptions.showCursor = true;
        Window_SetCursor(-3);
        g_GameOptions.showCursor = c.shown;
        Run_ResetGameValues();
        EXPECT_EQ(Window_GetCursor(), c.cursor) << "shown " << c.shown;
    }
    // The options are global, so the shown cursor is restored for the tests that follow.
    g_GameOptions.showCursor = true;
}

TEST_F(LoopPassesInAWindow, AWindowSizeChangeReachesTheBackBufferWithinTwoFrames)
{
    constexpr int32_t NEW_W = 400, NEW_H = 300;
    bool asked = false;
    s_hooks[PROBE_STEP] = [&](CInstance* self) {
        // The size is asked for once. A request in each step would keep the change pending and
        // blur in which frame it takes effect.
        if (!asked)
            CallBuiltin(self, "window_set_size", {V_Real(NEW_W), V_Real(NEW_H)});
        asked = true;
    };
    Start();
    Tick();
    EXPECT_EQ(g_Graphics.backBufferWidth, WIDTH) << "not in the frame that asked";
    // The new size may take two further frames to arrive, and after them the back buffer and the
    // recorded window and client sizes must all agree.
    Tick(2);
    EXPECT_EQ(g_Graphics.backBufferWidth, NEW_W);
    EXPECT_EQ(g_Graphics.backBufferHeight, NEW_H);
    EXPECT_EQ(g_WindowWidth, NEW_W);
    EXPECT_EQ(g_ClientHeight, NEW_H);
}

TEST_F(LoopPassesInAWindow, SurfaceChangesAndTextureFlushesTellTheDebugger)
{
    s_hooks[PROBE_STEP] = [](CInstance* self) {
        // The four calls are made in the first step alone, so the number of messages does not
        // depend on how many ticks run.
        if (g_RunCommand.stepCount != 0)
            return;
        RValue id = CallForValue(self, "surface_create", {V_Real(32), V_Real(16)});
        CallBuiltin(self, "surface_resize", {V_Real(id.real), V_Real(8), V_Real(8)});
        CallBuiltin(self, "surface_free", {V_Real(id.real)});
        CallBuiltin(self, "draw_texture_flush", {});
    };
    Start();
    DebugMessages_Clear();
    Tick();
    std::vector<std::string> texts;
    for (int32_t i = 0; i < g_DebugMessages.count; i++) {
        EXPECT_EQ(g_DebugMessages.records[i].kind, 4);
        texts.push_back(g_DebugMessages.records[i].text);
    }
    // Stops the test here if the count is wrong, because the lines below index all four texts.
    ASSERT_EQ(texts.size(), 4u);
    // The surface's id follows in the text and is not fixed, so the first three messages are
    // compared by their beginning.
    EXPECT_EQ(texts[0].rfind("Create 32x16 surface (id ", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1].rfind("Resize surface to 8x8 (id ", 0), 0u) << texts[1];
    EXPECT_EQ(texts[2].rfind("Free surface (id ", 0), 0u) << texts[2];
    EXPECT_EQ(texts[3], "Flushed all textures");
    DebugMessages_Clear();
}

// A GIF the game began and never saved goes with the shutdown, frames and output buffer with it.
TEST_F(LoopPassesInAWindow, AGifNeverSavedIsFreedAtShutdown)
{
    static int32_t gif;
    gif = -1;
    s_hooks[PROBE_CREATE] = [](CInstance* self) {
        RValue surface = CallForValue(self, "surface_create", {V_Real(32), V_Real(32)});
        RValue opened = CallForValue(self, "gif_open", {V_Real(32), V_Real(32)});
        gif = int32_t(opened.real);
        // Adds one frame for each of the two quantise settings, so the shutdown has frames of both
        // kinds to free; 0 is the answer for a frame that was added.
        for (double quantise : {0.0, 1.0}) {
            RValue added = CallForValue(self, "gif_add_surface",
                {V_Real(gif), V_Real(surface.real), V_Real(4), V_Real(0), V_Real(0), V_Real(quantise)});
            EXPECT_EQ(added.real, 0.0);
        }
    };
    Start();
    Tick();
    ASSERT_EQ(gif, 0);
    ASSERT_GE(g_GifTable.capacity, 1);
    ASSERT_NE(g_GifTable.entries[gif], nullptr);
    Stop();
    // The shutdown frees the table's own array as well as the GIF in it, so the entry can no
    // longer be looked at and the table's fields are checked instead.
    EXPECT_EQ(g_GifTable.entries, nullptr);
    EXPECT_EQ(g_GifTable.capacity, 0);
}

// A measured frame: the tick's wait is a section of its own beside the step, and the room's drawing for
// its view is a section inside the step's "DrawRoom".
TEST_F(LoopPassesInAWindow, TheProfilerTimesTheFrameWaitAndTheDrawingOfTheView)
{
    Start();
    TempDir dir;
    std::string path = dir.File("profile.txt");
    // Started after the game has been entered, so that the call counts cover the two ticks below
    // and nothing from the start.
    Profiler_Init(path.c_str(), 0);
    g_TimingWait = true;
    Tick(2);
    g_TimingWait = false;
    // Looks among the direct children of a node only, by following the sibling links, and gives -1
    // when the section is not there. Node 0 is the root, so a section that was found has an index
    // above 0.
    auto child = [](int32_t parent, int32_t section) {
        for (int32_t n = g_Profiler.nodes[parent].firstChild; n >= 0; n = g_Profiler.nodes[n].nextSibling)
            if (g_Profiler.nodes[n].key == Profiler_Key(PROFILER_KIND_SECTION, section))
                return n;
        return -1;
    };
    int32_t wait = child(0, PROFILER_SECTION_ROOM_SPEED_SYNC);
    int32_t step = child(0, PROFILER_SECTION_DO_A_STEP);
    ASSERT_GT(wait, 0);
    ASSERT_GT(step, 0);
    EXPECT_EQ(g_Profiler.nodes[wait].callCount, 2u);
    // The wait must not also turn up inside the step, or its time would be counted as part of the
    // step's work.
    EXPECT_EQ(child(step, PROFILER_SECTION_ROOM_SPEED_SYNC), -1);
    int32_t drawRoom = child(step, PROFILER_SECTION_DRAW_ROOM);
    ASSERT_GT(drawRoom, 0);
    int32_t view = child(drawRoom, PROFILER_SECTION_DRAW_THE_ROOM);
    ASSERT_GT(view, 0);
    EXPECT_EQ(g_Profiler.nodes[view].callCount, 2u) << "one visible view, two frames";
    Profiler_Free();
}

} // namespace
