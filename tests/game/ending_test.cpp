// The screens that close a run, on the built game: the results screen's favourite ability, picture,
// fade and way out; the ending's camera shake; the room-change scripts and the sequence's destroy event.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include <cmath>
#include <string>

#include "built_game_fixture.h"
#include "core/script_ref.h"
#include "runner/room_switch.h"
#include "script/code_variable.h"
#include "script/link_record.h"
#include "script/runtime_error.h"
#include "script/builtin_variable.h"
#include "script/event.h"
#include "instance/perform_event.h"
#include "support/builtin_calls.h"

namespace {

constexpr int32_t OBJ_SHAKE = 9, OBJECT_BOX = 56;
constexpr int32_t ROOM_AFTER_RESULTS = 4;
constexpr int32_t SOUND_EPILOGUE_SONG = 20;

// The arguments of the logged calls of one builtin.
std::vector<std::vector<std::string>> CallsOf(const char* name)
{
    // The argument lists are copied out in call order, so the result stays valid after a test
    // clears the shared log to start the next room.
    std::vector<std::vector<std::string>> calls;
    for (const GameHarnessCall& call : GameHarness::Calls())
        if (call.name == name)
            calls.push_back(call.arguments);
    return calls;
}

// The compiled function of a game function name, through the link record.
CompiledFunction FunctionNamed(const CompiledCodeLinkRecord* record, const std::string& name)
{
    // A linear search by exact name that returns nullptr when nothing matches. The bind test
    // asserts on that null for the globals before it compares pointers, so a missing function
    // shows up as a missing name and not as a wrong binding.
    for (int32_t i = 0; i < record->gameFunctionCount; i++)
        if (name == record->gameFunctions[i].name)
            return record->gameFunctions[i].function;
    return nullptr;
}

class Ending : public BuiltGameTest {
protected:
    Ending() : BuiltGameTest(true) {}
    // Reads a variable by name: the game's own variable ids come first, and a negative id falls
    // back to the runner's built-in names such as sprite_index or alarm. A value that is not a
    // real comes back as NaN, which equals nothing, so an EXPECT_EQ on an unset or text variable
    // fails instead of passing by chance.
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
    // Uses the same lookup as Of, so a name written here and read there reaches the same slot,
    // whether it is the game's own or a built-in.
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
        // EXPECT and not ASSERT, because gtest's fatal assertions can only return from a void
        // function. The callers therefore assert on the returned pointer themselves before they
        // use it.
        SwitchRoom(ROOM_RESULTS);
        CInstance* end = GameHarness::FirstInstanceOf(OBJ_END);
        EXPECT_NE(end, nullptr);
        return end;
    }
    // Zeroes the eight levels before it writes the given ones, so a case states just the levels it
    // cares about and nothing leaks in from the case before. An empty list means a run without
    // abilities.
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
    // With both turrets at 5 and autofire at 3 the row is DUAL TURRETS. Raise autofire to 5 and
    // the three-way tie goes to AUTOFIRE, the earlier row. Turrets at 4 and 6 are unequal, so the
    // right one is named alone. With no levels at all the first row still wins, at 0. The names
    // carry quotes because that is how Take prints a string.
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
        // The favourite is worked out in Create from the levels as they stand then, so changing
        // the levels without running the event again would show the previous case's answer.
        PerformEvent_Instance(end, end, EVENT_CREATE, 0);
        EXPECT_EQ(Take(m_game.InstanceVariable(end, "favorite_ability")), c.favourite);
        EXPECT_EQ(Of(end, "favorite_ability_count"), c.level) << c.favourite;
    }
}

TEST_F(Ending, TheResultsPictureFollowsTheRunNumber)
{
    CInstance* end = Results();
    ASSERT_NE(end, nullptr);
    // Run 0 is expected to leave the sprite as it is, so the starting sprite is remembered and put
    // back before each Create. Without that, run 0 would still show the 97 that run 4 had set.
    double own = Of(end, "sprite_index");
    for (auto [run, sprite] : {std::pair{1.0, 130.0}, {2.0, 4.0}, {3.0, 128.0}, {4.0, 97.0}, {0.0, own}}) {
        SetOn(end, "sprite_index", own);
        SetVar("current_run_number", run);
        PerformEvent_Instance(end, end, EVENT_CREATE, 0);
        EXPECT_EQ(Of(end, "sprite_index"), sprite) << run;
    }
    SetVar("current_run_number", 7);
    PerformEvent_Instance(end, end, EVENT_CREATE, 0);
    // Run 7 has no picture of its own and gets one picked from the same four. The array keeps the
    // order of runs 1 to 4 and art_selection counts from 1, so a pick of 3 must show pictures[2],
    // sprite 128.
    const double pictures[] = {130, 4, 128, 97};
    double pick = Of(end, "art_selection");
    // Must stop the test on failure, since the pick indexes the array two lines down. A NaN from
    // Of fails both comparisons and is caught here too.
    ASSERT_TRUE(pick >= 1 && pick <= 4) << pick;
    EXPECT_EQ(Of(end, "sprite_index"), pictures[int(pick) - 1]);
    // 300 steps are the five seconds' wait at sixty steps a second before the screen may be left.
    EXPECT_EQ(Of(end, "alarm"), 300);
}

TEST_F(Ending, TheResultsFadeInAndOutAndHandRoomFourAFullDrawAlpha)
{
    CInstance* end = Results();
    ASSERT_NE(end, nullptr);
    m_game.Step(10);
    // Ten steps give 0.01, so the fade moves by 0.001 a step. That step has no exact binary form
    // and the error adds up, hence the tolerance.
    EXPECT_NEAR(Of(end, "alpha"), 0.01, 1e-9);
    EXPECT_NEAR(Of(end, "image_alpha"), 0.01, 1e-9);
    // Starting at 0.3 keeps the test short: at 0.001 a step, 298 steps bring the fade to about
    // 0.002, which is still above zero, so the room must not have changed yet.
    SetOn(end, "alpha", 0.3);
    SetOn(end, "exiting", 1);
    m_game.Step(298);
    EXPECT_EQ(Room(), ROOM_RESULTS);
    // From 0.3 the fade-out ends after 299 to 301 steps.
    for (int step = 0; step < 3 && Room() != ROOM_AFTER_RESULTS; step++)
        m_game.Step();
    EXPECT_EQ(Room(), ROOM_AFTER_RESULTS);
    // The draw alpha is state shared by whatever draws next and outlives the room. If the fade
    // left it near zero, room four would be drawn all but invisible.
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
    // The flag is compared with the runner's tolerance: 1.000001 counts as 1, while 1.1 does not
    // and turns the shake off. The camera starts each round at 3, a value neither branch writes,
    // so both the 5 and the 0 are proved to come from the step.
    for (auto [doIt, shake] : {std::pair{0.0, 0.0}, {1.0, 5.0}, {1.000001, 5.0}, {1.1, 0.0}}) {
        SetOn(shaker, "do_it", doIt);
        SetOn(camera, "shake", 3);
        PerformEvent_Instance(shaker, shaker, EVENT_STEP, 0);
        EXPECT_EQ(Of(camera, "shake"), shake) << doIt;
    }
    Call("start_shake");
    // A second start must leave the shake on; a script that toggled the flag would switch it off
    // here.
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
    // No shaker exists in the results room, so the scripts have nothing to write to. They must
    // return undefined without raising an error.
    EXPECT_EQ(Call("start_shake"), "undefined");
    EXPECT_EQ(Call("end_shake"), "undefined");
    SwitchRoom(0);
    CInstance* shaker = GameHarness::FirstInstanceOf(OBJ_SHAKE);
    for (CInstance* camera : GameHarness::InstancesOf(OBJ_CAMERA))
        Builtin("instance_destroy", {Real(camera->i_id)});
    m_game.Step();
    ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_CAMERA), 0);
    // The flag is on but no camera is left to receive the shake. The step has to get through that
    // and leave do_it as it was.
    SetOn(shaker, "do_it", 1);
    PerformEvent_Instance(shaker, shaker, EVENT_STEP, 0);
    EXPECT_EQ(Of(shaker, "do_it"), 1);
}

TEST_F(Ending, TheRoomChangeScriptsGoAtTheEndOfTheFrame)
{
    Call("room_goto_epilogue");
    // The script only asks for the room. The change is carried out by the step that follows, so
    // code after the call still runs in the old room.
    EXPECT_NE(Room(), ROOM_EPILOGUE);
    m_game.Step();
    EXPECT_EQ(Room(), ROOM_EPILOGUE);
    Call("room_goto_cutscene", {Real(ROOM_RESULTS)});
    m_game.Step();
    EXPECT_EQ(Room(), ROOM_RESULTS);
    // Called here as a plain script, with no sequence playing, the destroy event leads to the
    // epilogue as well. Starting from the results room makes that change visible.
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
    // The file's existence is the proof of a save, so a copy left from earlier has to go before
    // the step. It is deleted again below to show that three more steps without a box do not write
    // it back.
    Remove("qor_save.sav");
    m_game.Step();
    ASSERT_EQ(GameHarness::InstanceCountOf(OBJECT_BOX), 0);
    EXPECT_TRUE(Exists("qor_save.sav"));
    Remove("qor_save.sav");
    m_game.Step(3);
    EXPECT_FALSE(Exists("qor_save.sav")) << "no second save while the phase lasts";
}


TEST_F(Ending, TheResultsLoopTheirSoundAndTheEndingPlaysItsOwnOnce)
{
    // The wrapper has to be in place before the room is entered, since the sound may start during
    // the switch itself and would then be missing from the log.
    GameHarness::WrapBuiltin("audio_play_sound");
    SwitchRoom(ROOM_RESULTS);
    m_game.Step(3);
    // The arguments are sound, priority and loop flag: the results loop sound 22, and the cutscene
    // room further down plays sound 11 with the loop flag at 0. One entry after three steps also
    // shows that the sound is not started again in each step.
    EXPECT_EQ(CallsOf("audio_play_sound"), (std::vector<std::vector<std::string>>{{"22", "3", "1"}}));
    GameHarness::Calls().clear();
    SwitchRoom(ROOM_CUTSCENE);
    m_game.Step(3);
    EXPECT_EQ(CallsOf("audio_play_sound"), (std::vector<std::vector<std::string>>{{"11", "3", "0"}}));
}

// Only a key that goes down once the five seconds are over leaves; Enter does as Space does.
TEST_F(Ending, TheResultsTakeSpaceOrEnterOnlyWhenPressedAfterTheWait)
{
    CInstance* end = Results();
    ASSERT_NE(end, nullptr);
    ASSERT_EQ(Of(end, "alarm"), 300);
    // The 302 frames match the 2 + 300 steps run below. Space and Enter go down in the first two,
    // while the alarm still runs; from then on Space is held without a new press, so it is still
    // down when can_exit turns 1.
    std::vector<GamePlaybackFrame> frames(302);
    frames[0].keysDown = frames[0].keysPressed = {KEY_SPACE};
    frames[1].keysDown = frames[1].keysPressed = {KEY_ENTER};
    for (size_t i = 2; i < frames.size(); i++)
        frames[i].keysDown = {KEY_SPACE}; // held from before the prompt
    m_game.PlayBack(frames);
    m_game.Step(2);
    EXPECT_EQ(Of(end, "exiting"), 0) << "pressed before the wait is over";
    m_game.Step(300);
    EXPECT_EQ(Of(end, "can_exit"), 1);
    EXPECT_EQ(Of(end, "exiting"), 0) << "held, not pressed";
    for (int32_t key : {KEY_SPACE, KEY_ENTER}) {
        // The screen is put back to a half-faded, not leaving state, so Enter is tested on its own
        // and does not inherit the exit that Space has started.
        SetOn(end, "exiting", 0);
        SetOn(end, "alpha", 0.5);
        GamePlaybackFrame press;
        press.keysDown = press.keysPressed = {key};
        m_game.PlayBack({press});
        m_game.Step();
        EXPECT_EQ(Of(end, "exiting"), 1) << key;
        // Worked through: 0.5 rises to 0.501 in the step of the press, then two fading steps take
        // it to 0.499, far from zero, so the room is still the same for the next key.
        m_game.Step(2);
        // The press step still faded in before it took the key.
        EXPECT_NEAR(Of(end, "alpha"), 0.499, 1e-9) << "fading out";
        EXPECT_EQ(Room(), ROOM_RESULTS);
    }
}

TEST_F(Ending, TheResultsDrawTheirStatisticsThenThePromptAndTheRun)
{
    CInstance* end = Results();
    ASSERT_NE(end, nullptr);
    const std::pair<const char*, double> progress[] = {
        {"p_lvl", 12.5},        {"total_ap_spent", 4567}, {"total_sp_spent", 89}, {"enemies_defeated", 1000},
        {"manual_shot_count", 42}, {"f_boost_count", 3},  {"current_run_number", 2},
    };
    for (auto [name, value] : progress)
        SetVar(name, value);
    SetAbilities({{"grenade_launcher", 12}, {"autofire", 4}});
    // Create has to run again after the levels are set, because the favourite drawn below is
    // chosen there: grenade launcher at 12 beats autofire at 4.
    PerformEvent_Instance(end, end, EVENT_CREATE, 0);
    for (const char* row : {"draw_text", "draw_set_font", "draw_set_halign", "draw_set_alpha"})
        GameHarness::WrapBuiltin(row);
    using Calls = std::vector<GameHarnessCall>;
    // The log is compared in order, since font, alpha and alignment affect the text drawn after
    // them. The player level is printed with two decimals, 12.5 as 12.50, the other figures
    // without. The two spaces in "3  Time(s)" belong to the expected text.
    const Calls statistics = {
        {"draw_set_font", {"3"}},
        {"draw_set_alpha", {"0.25"}},
        {"draw_text", {"90", "81", "\"FINAL P.LVL\""}},
        {"draw_text", {"90", "120", "\"P.LVL 12.50\""}},
        {"draw_text", {"90", "171", "\"TOTAL AP SPENT\""}},
        {"draw_text", {"90", "210", "\"4567 AP\""}},
        {"draw_text", {"90", "260", "\"TOTAL SP SPENT\""}},
        {"draw_text", {"90", "299", "\"89 SP\""}},
        {"draw_text", {"90", "350", "\"ENEMIES DEFEATED\""}},
        {"draw_text", {"90", "389", "\"1000x\""}},
        {"draw_text", {"90", "438", "\"MANUAL SHOT COUNT\""}},
        {"draw_text", {"90", "478", "\"42 Time(s)\""}},
        {"draw_text", {"90", "528", "\"FAVORITE ABILITY\""}},
        {"draw_text", {"90", "567", "\"GRENADE LAUNCHER (Lvl. 12)\""}},
        {"draw_text", {"90", "618", "\"F. BOOST COUNT\""}},
        {"draw_text", {"90", "657", "\"3  Time(s)\""}},
        {"draw_set_halign", {"2"}},
        {"draw_set_font", {"2"}},
    };
    const Calls prompt = {{"draw_text", {"488", "738", "\"=PRESS SPACEBAR TO CONTINUE=\""}}};
    const Calls run = {
        {"draw_text", {"1012", "748", "\"Current Run: #2\""}},
        {"draw_set_font", {"-1"}},
        {"draw_set_halign", {"-1"}},
        {"draw_set_font", {"-1"}},
        {"draw_set_font", {"-1"}},
    };
    // The prompt sits between the statistics and the run line, and is drawn when can_exit is 1: 18
    // + 5 = 23 calls without it, 24 with it.
    for (double canExit : {0.0, 1.0}) {
        SetOn(end, "alpha", 0.25);
        SetOn(end, "can_exit", canExit);
        GameHarness::Calls().clear();
        PerformEvent_Instance(end, end, EVENT_DRAW, DRAW_GUI);
        Calls expected = statistics;
        if (canExit == 1)
            expected.insert(expected.end(), prompt.begin(), prompt.end());
        expected.insert(expected.end(), run.begin(), run.end());
        const Calls& seen = GameHarness::Calls();
        // Fatal, because the loop below indexes expected by the length of the log and would run
        // past its end if there were extra calls.
        ASSERT_EQ(seen.size(), expected.size()) << canExit;
        for (size_t i = 0; i < seen.size(); i++) {
            EXPECT_EQ(seen[i].name, expected[i].name) << i;
            EXPECT_EQ(seen[i].arguments, expected[i].arguments) << i;
        }
    }
    // The event's last alignment call passes -1, yet reading it back gives 0, which is left, so
    // text drawn after this screen is not shifted.
    EXPECT_EQ(Builtin("draw_get_halign"), "0") << "left alignment after";
}

TEST_F(Ending, TheCutsceneScriptSilencesAtOnceAndPassesItsRoomOrUndefined)
{
    ASSERT_TRUE(AudioGroupsLoad({2}));
    Builtin("audio_play_sound", {Real(SOUND_EPILOGUE_SONG), Real(3), Real(1)});
    // The song must really be playing first, or the silence checked after the call would prove
    // nothing.
    ASSERT_EQ(Builtin("audio_is_playing", {Real(SOUND_EPILOGUE_SONG)}), "1");
    int32_t before = Room();
    ASSERT_NE(before, ROOM_RESULTS);
    Call("room_goto_cutscene", {Real(ROOM_RESULTS)});
    EXPECT_EQ(Builtin("audio_is_playing", {Real(SOUND_EPILOGUE_SONG)}), "0") << "silence right after the call";
    // The two effects come at different times: the audio stops inside the call, while the room
    // waits for the end of the frame.
    EXPECT_EQ(Room(), before);
    m_game.Step();
    EXPECT_EQ(Room(), ROOM_RESULTS);

    // Without an argument room_goto is handed undefined, which it refuses as no room: the audio is off already.
    GameHarness::WrapBuiltin("room_goto");
    GameHarness::WrapBuiltin("audio_stop_all");
    GameHarness::Calls().clear();
    bool refused = false;
    try {
        Call("room_goto_cutscene");
    } catch (const ZyQSLException&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
    // Exactly two entries in this order show that the silence comes before the refused room_goto.
    // The exception therefore does not bring the audio back, and the step below confirms that no
    // room change was left pending.
    ASSERT_EQ(GameHarness::Calls().size(), 2u);
    EXPECT_EQ(GameHarness::Calls()[0].name, "audio_stop_all");
    EXPECT_EQ(GameHarness::Calls()[1].name, "room_goto");
    EXPECT_EQ(GameHarness::Calls()[1].arguments, std::vector<std::string>{"undefined"});
    m_game.Step();
    EXPECT_EQ(Room(), ROOM_RESULTS);
}

// The fifteen globals that the endings' script files bind, and the sequence's own event functions.
TEST_F(Ending, TheScriptFilesBindTheirGlobalsAndSequenceOneItsEvents)
{
    const CompiledCodeLinkRecord* record = m_game.Record();
    const char* const globals[] = {
        "scr_CRT_init_shader", "scr_CRT_appy_to_surface", "scr_CRT_turn_on_effect", "scr_CRT_turn_off_effect",
        "start_shake", "end_shake", "room_goto_cutscene", "room_goto_epilogue", "Sequence1_event_create",
        "Sequence1_event_destroy", "Sequence1_event_clean_up_1", "Sequence1_event_step_1",
        "Sequence1_event_step_begin_1", "Sequence1_event_step_end_1", "Sequence1_event_async_system_1",
    };
    // Comparing function pointers catches a global that exists but is bound to another script's
    // body, which a check of its kind alone would let through.
    for (const char* name : globals) {
        RValue method = m_game.Global(name);
        ASSERT_EQ(RValue_Kind(&method), VALUE_OBJECT) << name;
        CompiledFunction script = FunctionNamed(record, std::string("qsl_Script_") + name);
        ASSERT_NE(script, nullptr) << name;
        EXPECT_EQ(static_cast<CScriptRef*>(method.obj)->m_compiledFunction, script) << name;
        RValue_Release(&method);
    }

    auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    RValue sequence = Builtin_Call("sequence_get", {Real(1)}, global);
    ASSERT_EQ(RValue_Kind(&sequence), VALUE_OBJECT);
    // The sequence is lent to the call by a plain copy, so only the text made here is released and
    // the sequence itself once at the end of the test. The returned value belongs to the caller.
    auto property = [&](const char* name) {
        RValue both[] = {sequence, Text(name)};
        RValue out = Builtin_CallIndex(Builtin_Index("variable_struct_get"), 2, both, global, global);
        RValue_Release(&both[1]);
        return out;
    };
    // The sequence's property names and the script names differ: some scripts end in _1 while
    // create and destroy do not, so the pairs are spelled out and not built from one another.
    const std::pair<const char*, const char*> events[] = {
        {"event_create", "Sequence1_event_create"},
        {"event_destroy", "Sequence1_event_destroy"},
        {"event_clean_up", "Sequence1_event_clean_up_1"},
        {"event_step", "Sequence1_event_step_1"},
        {"event_step_begin", "Sequence1_event_step_begin_1"},
        {"event_step_end", "Sequence1_event_step_end_1"},
        {"event_async_system", "Sequence1_event_async_system_1"},
    };
    for (auto [event, script] : events) {
        RValue method = property(event);
        ASSERT_EQ(RValue_Kind(&method), VALUE_OBJECT) << event;
        EXPECT_EQ(static_cast<CScriptRef*>(method.obj)->m_compiledFunction,
                  FunctionNamed(record, std::string("qsl_Script_") + script))
            << event;
        RValue_Release(&method);
    }
    // No script is bound to this event, and the property then holds -1 where the others hold a
    // method.
    EXPECT_EQ(Take(property("event_broadcast_message")), "-1");
    RValue_Release(&sequence);
}

// Destroying a playing Sequence1 by script goes to the epilogue; a room change that ends it does not.
TEST_F(Ending, DestroyingAPlayingSequenceOneGoesToTheEpilogue)
{
    for (bool destroyed : {true, false}) {
        SwitchRoom(ROOM_AFTER_RESULTS);
        std::string element = Builtin("layer_sequence_create", {Text("Text"), Real(518), Real(416), Real(1)});
        ASSERT_NE(element, "-1");
        // The sequence gets two steps so that it is really playing when it is ended; the assertion
        // after it confirms the element is still there.
        m_game.Step(2);
        ASSERT_EQ(Builtin("layer_sequence_exists", {Text("Text"), Real(std::strtod(element.c_str(), nullptr))}), "1");
        if (destroyed)
            Builtin("layer_sequence_destroy", {Real(std::strtod(element.c_str(), nullptr))});
        else
            Builtin("room_goto", {Real(ROOM_RESULTS)});
        EXPECT_EQ(Room(), ROOM_AFTER_RESULTS) << "not before the end of the frame";
        m_game.Step();
        EXPECT_EQ(Room(), destroyed ? ROOM_EPILOGUE : ROOM_RESULTS);
        // Two more steps give a late destroy event time to act. If leaving the room ran it, the
        // second round would drift from the results to the epilogue here.
        m_game.Step(2);
        EXPECT_EQ(Room(), destroyed ? ROOM_EPILOGUE : ROOM_RESULTS);
    }
}

// The epilogue also waits for a box another object opened; a box that appears again re-arms the save.
TEST_F(Ending, TheEpilogueOpensItsConversationAndSavesOncePerPhaseWithoutABox)
{
    SwitchRoom(ROOM_EPILOGUE);
    CInstance* box = GameHarness::FirstInstanceOf(OBJECT_BOX);
    ASSERT_NE(box, nullptr);
    RValue text = m_game.InstanceVariable(box, "text");
    ASSERT_EQ(RValue_Kind(&text), VALUE_ARRAY);
    EXPECT_EQ(text.arr->m_length, 20) << "the epilogue's pages";
    RValue_Release(&text);
    Remove("qor_save.sav");
    m_game.Step(3);
    EXPECT_FALSE(Exists("qor_save.sav")) << "the conversation runs";

    CInstance* phone = GameHarness::FirstInstanceOf(OBJ_PHONE);
    ASSERT_NE(phone, nullptr);
    // The first round replaces the epilogue's own conversation, the second opens a box after a
    // save has already been made. Only the second shows that a new box arms the save again.
    for (int phase = 0; phase < 2; phase++) {
        SCOPED_TRACE(phase);
        for (CInstance* open : GameHarness::InstancesOf(OBJECT_BOX))
            Builtin("instance_destroy", {Real(open->i_id)});
        // No step runs between destroying the old box and opening this one, so the epilogue sees
        // no frame without a box and must not save yet.
        Call("call_script", {Text("bye")}, phone);
        ASSERT_EQ(GameHarness::InstanceCountOf(OBJECT_BOX), 1) << "a box of another conversation";
        m_game.Step(3);
        EXPECT_FALSE(Exists("qor_save.sav"));
        for (CInstance* open : GameHarness::InstancesOf(OBJECT_BOX))
            Builtin("instance_destroy", {Real(open->i_id)});
        m_game.Step();
        EXPECT_TRUE(Exists("qor_save.sav"));
        Remove("qor_save.sav");
        m_game.Step(3);
        EXPECT_FALSE(Exists("qor_save.sav")) << "once per phase";
    }
}

TEST_F(Ending, ThePostResultsSaveOnceAndRestartAtTheEndOfThatFrame)
{
    SwitchRoom(ROOM_AFTER_RESULTS);
    CInstance* box = GameHarness::FirstInstanceOf(OBJECT_BOX);
    ASSERT_NE(box, nullptr) << "the post-results conversation";
    Remove("qor_save.sav");
    m_game.Step(2);
    EXPECT_FALSE(Exists("qor_save.sav"));
    // -1 is the value with no room change pending, so with the box open neither the save nor the
    // restart has been asked for.
    EXPECT_EQ(g_PendingRoomChange, -1);
    Builtin("instance_destroy", {Real(box->i_id)});
    m_game.Step();
    EXPECT_TRUE(Exists("qor_save.sav"));
    EXPECT_EQ(g_PendingRoomChange, -200) << "the restart is asked for";
    EXPECT_EQ(Room(), ROOM_AFTER_RESULTS);
    // The restart is still waiting after the step. Putting back -1 drops it, so it is not carried
    // out after this test has made its checks.
    g_PendingRoomChange = -1;
}

} // namespace
#endif
