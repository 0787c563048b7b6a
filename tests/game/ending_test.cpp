// The screens that close a run, on the built game: the results screen's favourite ability, picture,
// fade and way out; the ending's camera shake; the room-change scripts and the sequence's destroy event.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include <cmath>
#include <string>

#include "built_game_fixture.h"
#include "runner/room_switch.h"
#include "script/builtin_variable.h"
#include "script/event.h"

namespace {

constexpr int32_t OBJ_END = 2, OBJ_SHAKE = 9, OBJ_CAMERA = 33, OBJECT_BOX = 56;
constexpr int32_t ROOM_RESULTS = 1, ROOM_EPILOGUE = 2, ROOM_AFTER_RESULTS = 4;
constexpr int32_t EVENT_CREATE = 0, EVENT_STEP = 3;

class Ending : public BuiltGameTest {
protected:
    double Of(CInstance* instance, const char* name)
    {
        int32_t id = m_game.VariableId(name);
        RValue value = Undefined();
        Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(instance), id >= 0 ? id : Variable_BuiltIn_Find(name),
                               ARRAY_INDEX_NONE, &value, false, false);
        double x = value.kind == VALUE_REAL ? value.real : std::nan("");
        RValue_Release(&value);
        return x;
    }
    void SetOn(CInstance* instance, const char* name, double x)
    {
        int32_t id = m_game.VariableId(name);
        RValue value = Real(x);
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(instance), id >= 0 ? id : Variable_BuiltIn_Find(name),
                             ARRAY_INDEX_NONE, &value);
    }
    // The results room entered; the screen's Create runs again after the progress is set.
    CInstance* Results()
    {
        SwitchRoom(ROOM_RESULTS);
        CInstance* end = GameHarness::FirstInstanceOf(OBJ_END);
        EXPECT_NE(end, nullptr);
        return end;
    }
    void SetAbilities(std::initializer_list<std::pair<const char*, double>> levels)
    {
        for (const char* name : {"autofire", "turret_l", "turret_r", "support_strike", "grenade_launcher",
                                 "conjured_sword", "laser_beam", "blackhole_launcher"})
            SetVar(name, 0);
        for (auto [name, level] : levels)
            SetVar(name, level);
    }
};

TEST_F(Ending, TheResultsFavouriteIsTheHighestLevelWithTheEarlierRowOnATie)
{
    CInstance* end = Results();
    ASSERT_NE(end, nullptr);
    struct Case {
        std::initializer_list<std::pair<const char*, double>> levels;
        const char* favourite;
        double level;
    };
    const Case cases[] = {
        {{}, "\"autofire\"", 0},
        {{{"autofire", 3}, {"turret_l", 5}, {"turret_r", 5}}, "\"DUAL TURRETS\"", 5},
        {{{"autofire", 5}, {"turret_l", 5}, {"turret_r", 5}}, "\"AUTOFIRE\"", 5},
        {{{"turret_l", 4}, {"turret_r", 6}}, "\"TURRET R\"", 6},
        {{{"support_strike", 7}, {"grenade_launcher", 7}}, "\"SUPPORT STRIKE\"", 7},
        {{{"laser_beam", 9}}, "\"LASER BEAM\"", 9},
    };
    for (const Case& c : cases) {
        SetAbilities(c.levels);
        PerformEvent_Instance(end, end, EVENT_CREATE, 0);
        EXPECT_EQ(Take(m_game.InstanceVariable(end, "favorite_ability")), c.favourite);
        EXPECT_EQ(Of(end, "favorite_ability_count"), c.level) << c.favourite;
    }
}

TEST_F(Ending, TheResultsPictureFollowsTheRunNumber)
{
    CInstance* end = Results();
    ASSERT_NE(end, nullptr);
    double own = Of(end, "sprite_index");
    for (auto [run, sprite] : {std::pair{1.0, 130.0}, {2.0, 4.0}, {3.0, 128.0}, {4.0, 97.0}, {0.0, own}}) {
        SetOn(end, "sprite_index", own);
        SetVar("current_run_number", run);
        PerformEvent_Instance(end, end, EVENT_CREATE, 0);
        EXPECT_EQ(Of(end, "sprite_index"), sprite) << run;
    }
    SetVar("current_run_number", 7);
    PerformEvent_Instance(end, end, EVENT_CREATE, 0);
    const double pictures[] = {130, 4, 128, 97};
    double pick = Of(end, "art_selection");
    ASSERT_TRUE(pick >= 1 && pick <= 4) << pick;
    EXPECT_EQ(Of(end, "sprite_index"), pictures[int(pick) - 1]);
    EXPECT_EQ(Of(end, "alarm"), 300);
}

TEST_F(Ending, TheResultsFadeInAndOutAndHandRoomFourAFullDrawAlpha)
{
    CInstance* end = Results();
    ASSERT_NE(end, nullptr);
    m_game.Step(10);
    EXPECT_NEAR(Of(end, "alpha"), 0.01, 1e-9);
    EXPECT_NEAR(Of(end, "image_alpha"), 0.01, 1e-9);
    SetOn(end, "alpha", 0.3);
    SetOn(end, "exiting", 1);
    m_game.Step(298);
    EXPECT_EQ(Room(), ROOM_RESULTS);
    // From 0.3 the fade-out ends after 299 to 301 steps.
    for (int step = 0; step < 3 && Room() != ROOM_AFTER_RESULTS; step++)
        m_game.Step();
    EXPECT_EQ(Room(), ROOM_AFTER_RESULTS);
    EXPECT_EQ(std::strtod(Builtin("draw_get_alpha").c_str(), nullptr), 1);
}

TEST_F(Ending, TheShakeHoldsEveryCameraAtFiveWhileDoItIsOne)
{
    SwitchRoom(0);
    CInstance* shaker = GameHarness::FirstInstanceOf(OBJ_SHAKE);
    CInstance* camera = GameHarness::FirstInstanceOf(OBJ_CAMERA);
    ASSERT_NE(shaker, nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(Of(shaker, "do_it"), 0);
    for (auto [doIt, shake] : {std::pair{0.0, 0.0}, {1.0, 5.0}, {1.000001, 5.0}, {1.1, 0.0}}) {
        SetOn(shaker, "do_it", doIt);
        SetOn(camera, "shake", 3);
        PerformEvent_Instance(shaker, shaker, EVENT_STEP, 0);
        EXPECT_EQ(Of(camera, "shake"), shake) << doIt;
    }
    Call("start_shake");
    Call("start_shake");
    PerformEvent_Instance(shaker, shaker, EVENT_STEP, 0);
    EXPECT_EQ(Of(camera, "shake"), 5);
    Call("end_shake");
    SetOn(camera, "shake", 3);
    PerformEvent_Instance(shaker, shaker, EVENT_STEP, 0);
    EXPECT_EQ(Of(camera, "shake"), 0);
}

TEST_F(Ending, TheShakeScriptsAndStepDoNothingWithoutTheirObjects)
{
    SwitchRoom(ROOM_RESULTS);
    ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_SHAKE), 0);
    EXPECT_EQ(Call("start_shake"), "undefined");
    EXPECT_EQ(Call("end_shake"), "undefined");
    SwitchRoom(0);
    CInstance* shaker = GameHarness::FirstInstanceOf(OBJ_SHAKE);
    for (CInstance* camera : GameHarness::InstancesOf(OBJ_CAMERA))
        Builtin("instance_destroy", {Real(camera->i_id)});
    m_game.Step();
    ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_CAMERA), 0);
    SetOn(shaker, "do_it", 1);
    PerformEvent_Instance(shaker, shaker, EVENT_STEP, 0);
    EXPECT_EQ(Of(shaker, "do_it"), 1);
}

TEST_F(Ending, TheRoomChangeScriptsGoAtTheEndOfTheFrame)
{
    Call("room_goto_epilogue");
    EXPECT_NE(Room(), ROOM_EPILOGUE);
    m_game.Step();
    EXPECT_EQ(Room(), ROOM_EPILOGUE);
    Call("room_goto_cutscene", {Real(ROOM_RESULTS)});
    m_game.Step();
    EXPECT_EQ(Room(), ROOM_RESULTS);
    Call("Sequence1_event_destroy");
    m_game.Step();
    EXPECT_EQ(Room(), ROOM_EPILOGUE);
}

// Saving in every step without a box rewrote the save sixty times a second: now once per such phase.
TEST_F(Ending, TheEpilogueSavesOnceWhenNoBoxIsLeft)
{
    SwitchRoom(ROOM_EPILOGUE);
    for (CInstance* box : GameHarness::InstancesOf(OBJECT_BOX))
        Builtin("instance_destroy", {Real(box->i_id)});
    Remove("qor_save.sav");
    m_game.Step();
    ASSERT_EQ(GameHarness::InstanceCountOf(OBJECT_BOX), 0);
    EXPECT_TRUE(Exists("qor_save.sav"));
    Remove("qor_save.sav");
    m_game.Step(3);
    EXPECT_FALSE(Exists("qor_save.sav")) << "no second save while the phase lasts";
}

} // namespace
#endif
