// The end of the game played through the real boxes and rooms: from the rank-9 call's launch page into
// the cutscene with its sound, shake and moments, the epilogue, the results screen and the post-results
// notices up to the end request. Every shown room holds one screen-effect controller on its deepest layer.
#include "game_numbers.h"
#include "built_game_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS
#include <cmath>

#include "game/objects/oPhone_rank_calls.h"
#include "instance/instance_id_map.h"
#include "runner/frame_tick.h"
#include "runner/room_switch.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"
#include "support/builtin_calls.h"

namespace {

constexpr int32_t ROOM_INIT = 5, ROOM_PLAY = 7, ROOM_COUNT = 8;

// Each case starts the game anew: the play runs from the launch itself, audio groups unloaded.
class EndingPlayed : public BuiltGameTest {
protected:
    // A builtin's result as a value (release it), self the global object.
    static RValue Value(const char* name, std::vector<RValue> arguments = {})
    {
        return Builtin_Call(name, std::move(arguments), reinterpret_cast<CInstance*>(g_GlobalObject));
    }
    static double Number(RValue value)
    {
        double x = RValue_Kind(&value) == VALUE_REAL ? value.real : std::nan("");
        RValue_Release(&value);
        return x;
    }
    CInstance* Box() { return GameHarness::FirstInstanceOf(OBJ_BOX); }
    // The open box moved to `page`, as its own page change does.
    void ShowPage(int32_t page)
    {
        CInstance* box = Box();
        ASSERT_NE(box, nullptr);
        Builtin("variable_instance_set", {Real(box->i_id), Text("page"), Real(page)});
        RValue result = Builtin_Call("event_perform", {Real(2), Real(0)}, box);
        RValue_Release(&result);
    }
    void Space()
    {
        GamePlaybackFrame frame;
        frame.keysDown = frame.keysPressed = {KEY_SPACE};
        m_game.PlayBack({frame});
        m_game.Step();
    }
    // Space, a frame at a time, until the box has left `page` (typed out first where it still types).
    void LeavePage(int32_t page)
    {
        for (int i = 0; i < 10 && Box() && m_game.InstanceReal(Box(), "page") == page; i++) {
            Space();
            m_game.Step();
        }
    }
    // The head of the one sequence element of the cutscene's "Sequences" layer.
    double HeadPosition()
    {
        RValue layer = Value("layer_get_id", {Text("Sequences")});
        RValue elements = Value("layer_get_all_elements", {layer});
        double head = std::nan("");
        if (RValue_Kind(&elements) == VALUE_ARRAY && elements.arr->m_length == 1 &&
            RValue_Kind(&elements.arr->m_items[0]) == VALUE_REAL)
            head = Number(Value("layer_sequence_get_headpos", {Real(elements.arr->m_items[0].real)}));
        RValue_Release(&elements);
        return head;
    }
    bool Playing(int32_t sound) { return Builtin("audio_is_playing", {Real(sound)}) == "1"; }
};

TEST_F(EndingPlayed, FromTheLaunchThroughTheEpilogueAndResultsToTheEndOfTheGame)
{
    ASSERT_TRUE(AudioGroupsLoad({1, 2}));
    Builtin("room_goto", {Real(ROOM_PLAY)});
    m_game.Step();
    ASSERT_EQ(Room(), ROOM_PLAY);
    for (auto [name, value] : {std::pair{"vure_rank", 9.0}, {"finish", 0.0}, {"dizorezi_navigator_pt1", 1.0},
                               {"dizorezi_navigator_pt2", 1.0}, {"dizorezi_navigator_pt3", 1.0},
                               {"dizorezi_navigator_pt4", 1.0}})
        SetVar(name, value);
    RValue made = Value("instance_create_layer", {Real(513), Real(605), Text("Instances"), Real(OBJ_PHONE)});
    CInstance* phone = RValue_Kind(&made) == VALUE_OBJECT ? CInstance_From(made.obj)
                       : RValue_Kind(&made) == VALUE_REAL ? InstanceIdMap_Find(int32_t(made.real))
                                                          : nullptr;
    RValue_Release(&made);
    for (CInstance* box : GameHarness::InstancesOf(OBJ_BOX))
        Builtin("instance_destroy", {Real(box->i_id)});
    m_game.Step();
    ASSERT_NE(phone, nullptr);
    PhoneCall_Rank(phone, 9);
    ShowPage(45);
    LeavePage(45);
    ASSERT_EQ(Room(), ROOM_CUTSCENE) << "the launch page goes to the cutscene";

    // The cutscene: its sound, the shake between the moments at 20 and 240, the epilogue at 340.
    EXPECT_TRUE(Playing(SOUND_ENDING));
    CInstance* camera = GameHarness::FirstInstanceOf(OBJ_CAMERA);
    ASSERT_NE(camera, nullptr);
    int steps = 0;
    while (Room() == ROOM_CUTSCENE && steps++ < 400) {
        double head = HeadPosition();
        m_game.Step();
        if (Room() != ROOM_CUTSCENE) {
            EXPECT_GE(head, 339) << "the epilogue moment";
            break;
        }
        double shake = m_game.InstanceReal(camera, "shake"), now = HeadPosition();
        if (now < 20 || now > 241) {
            EXPECT_EQ(shake, 0) << now;
        } else if (now > 21 && now < 240) {
            EXPECT_DOUBLE_EQ(shake, 5 * 0.9) << now; // held at 5, then the camera's own step scales it
        }
    }
    ASSERT_EQ(Room(), ROOM_EPILOGUE);
    EXPECT_FALSE(Playing(SOUND_ENDING)) << "silence";

    // The epilogue: its twenty pages; leaving the last goes to the results.
    ASSERT_NE(Box(), nullptr);
    RValue text = m_game.InstanceVariable(Box(), "text");
    EXPECT_EQ(RValue_Kind(&text) == VALUE_ARRAY ? text.arr->m_length : -1, 20);
    RValue_Release(&text);
    ShowPage(19);
    LeavePage(19);
    ASSERT_EQ(Room(), ROOM_RESULTS);

    // The results: Space only after five seconds, then the fade out to the post-results at full alpha.
    CInstance* end = GameHarness::FirstInstanceOf(OBJ_END);
    ASSERT_NE(end, nullptr);
    RValue alarm = Undefined();
    Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(end), Variable_BuiltIn_Find("alarm"), 0, &alarm, false, false);
    int wait = int(Number(alarm));
    ASSERT_GT(wait, 2);
    EXPECT_LE(wait, 300);
    m_game.Step(wait - 2);
    Space();
    EXPECT_EQ(m_game.InstanceReal(end, "exiting"), 0) << "a step before five seconds are over";
    m_game.Step();
    Space();
    EXPECT_EQ(m_game.InstanceReal(end, "exiting"), 1);
    for (int i = 0; i < 400 && Room() == ROOM_RESULTS; i++)
        m_game.Step();
    ASSERT_EQ(Room(), ROOM_POST_RESULTS);
    EXPECT_EQ(Builtin("draw_get_alpha"), "1");

    // The post-results: the last rank-up and save on leaving page 2, the end of the game after page 13.
    ASSERT_NE(Box(), nullptr);
    Remove("qor_save.sav");
    ShowPage(2);
    LeavePage(2);
    EXPECT_EQ(Var("vure_rank"), 10);
    EXPECT_EQ(Var("finish"), 1);
    EXPECT_TRUE(Exists("qor_save.sav"));
    ShowPage(13);
    for (int i = 0; i < 10 && g_PendingRoomChange != -100; i++)
        Space();
    EXPECT_EQ(g_PendingRoomChange, -100) << "the end of the game is asked for";
    EXPECT_FALSE(Run_ApplyPendingRoomCode()) << "the frame's end leaves the main loop";
    EXPECT_FALSE(g_RunCommand.running);
    g_PendingRoomChange = -1;
}

// Every room the game shows holds one controller, on its deepest layer so its Draw GUI runs first; the
// start room passes straight on.
TEST_F(EndingPlayed, EveryShownRoomHoldsOneControllerOnItsDeepestLayer)
{
    m_game.Step();
    EXPECT_NE(Room(), ROOM_INIT);
    for (int32_t room = 0; room < ROOM_COUNT; room++) {
        if (room == ROOM_INIT)
            continue;
        SCOPED_TRACE(room);
        SwitchRoom(room);
        ASSERT_EQ(Room(), room);
        ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_CRT), 1);
        CInstance* crt = GameHarness::FirstInstanceOf(OBJ_CRT);
        RValue layer = Undefined();
        Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(crt), Variable_BuiltIn_Find("layer"), ARRAY_INDEX_NONE,
                               &layer, false, false);
        double depth = Number(Value("layer_get_depth", {layer}));
        EXPECT_EQ(depth, 10000);
        RValue layers = Value("layer_get_all");
        ASSERT_EQ(RValue_Kind(&layers), VALUE_ARRAY);
        for (int32_t i = 0; i < layers.arr->m_length; i++) {
            ASSERT_EQ(RValue_Kind(&layers.arr->m_items[i]), VALUE_REAL);
            EXPECT_LE(Number(Value("layer_get_depth", {Real(layers.arr->m_items[i].real)})), depth);
        }
        RValue_Release(&layers);
    }
}

} // namespace
#endif
