// The game object's fresh start, the main room's hot spots and the live-coding hook, on the built game.
#include "built_game_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "core/array.h"
#include "object/js_call.h"
#include "script/builtin_table.h"
#include "script/link_record.h"
#include "runner/room_switch.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

// Neither object number is in game_numbers.h, so the cases here name them themselves.
constexpr int32_t OBJ_PRESENCE = 8;
constexpr int32_t OBJ_HOT_SPOT = 13;

class GameObject : public BuiltGameTest {
protected:
    // The cases play on one started game, restarted with the recorder in place (GameHarness::Restart).
    GameObject() : BuiltGameTest(true) {}
    void SetUp() override
    {
        // The hook has to be registered before the base SetUp starts the game. Registered later,
        // it would miss the native calls made while the game loads, which the fresh start case
        // reads back.
        m_game.BeforeLoad([] { GameHarness::RecordNativeCalls(); });
        BuiltGameTest::SetUp();
    }
};

TEST_F(GameObject, AFreshStartHasTheNewRunsStateAndGoesToTheNewGameRoom)
{
    const struct {
        const char* name;
        double value;
    } values[] = {
        {"p_lvl", 1},         {"p_dmg", 1},           {"p_xp", 0},           {"p_max_xp", 5},
        {"grounding_max", 20}, {"adamant_max", 20},   {"therapeutic_max", 20}, {"optimistic_max", 20},
        {"turret_l_dmg", 12}, {"turret_r_dmg", 12},   {"autofire_c_m", 24},  {"turret_c_m", 30},
        {"support_strike_c_m", 36}, {"conjured_sword_c_m", 60}, {"grenade_c_m", 27}, {"laser_c_m", 480},
        {"blackhole_c_m", 420}, {"vure_rank", 0},     {"finish", 0},         {"enemies_defeated", 0},
    };
    // These are compared within 1e-9, while the globals below must match exactly. That works for
    // them because whole numbers and 0.5 have exact double values.
    for (const auto& v : values)
        EXPECT_NEAR(Var(v.name), v.value, 1e-9) << v.name;
    // The value may differ from one start to the next, so both outcomes pass and anything else,
    // such as a fraction, fails.
    double coin = Var("random_chance");
    EXPECT_TRUE(coin == 0 || coin == 1) << coin;
    const struct {
        const char* name;
        double value;
    } globals[] = {{"audio_volume", 0.5}, {"music_volume", 0.5}, {"manual_key", 32}, {"day_month", 0},
                   {"auto_saves", 1},     {"auto_level", 1},     {"steam_api", 0},   {"SaveValid", 1},
                   {"demo", 0},           {"can_click", 0},      {"grenade_overflow_dmg", 0}};
    for (const auto& g : globals)
        EXPECT_EQ(Global(g.name), g.value) << g.name;
    RValue flags = m_game.Global("achievement_buff");
    // This stops the case unless the value is an array of 19, because the loop below reads the
    // items straight through flags.arr.
    ASSERT_EQ(GameHarness_Describe(&flags), "array[19]");
    for (int32_t i = 0; i < 19; i++)
        EXPECT_EQ(GameHarness_Describe(&flags.arr->m_items[i]), "0");
    // The items were read in place from this array, so it is released only after the last of them.
    RValue_Release(&flags);

    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_PRESENCE), 1);
    std::vector<std::vector<std::string>> native;
    // Calls of the same name with another number of arguments are left out, so only the
    // two-argument form is compared.
    for (const GameHarnessCall& call : GameHarness::Calls())
        if (call.name == "extension_stubfunc_real" && call.arguments.size() == 2)
            native.push_back(call.arguments);
    // The whole list is compared, so a second two-argument call would fail the case just as a
    // missing one would.
    EXPECT_EQ(native, (std::vector<std::vector<std::string>>{{"\"000000000000000000\"", "\"0000000\""}}));
    EXPECT_EQ(m_game.Output().find("SAVE"), std::string::npos) << "no save: the load logs nothing";
    EXPECT_EQ(Room(), 3);
}

TEST_F(GameObject, TheMainRoomsHotSpotsCarryTheirTagsAndTexts)
{
    // SetUp has already started the game without a save, which leads to room 3. This starts it
    // again with a save file in place, and the game then goes to room 7, where the hot spots are.
    ASSERT_TRUE(Start({{"qor_save.sav", "[Base Stats]\r\nPlvl=\"2.000000\"\r\n"}})) << m_game.Output();
    ASSERT_EQ(Room(), 7);
    const char* const expected[11][2] = {
        {"xp", "Exp. Pts (XP):\nGain XP with assimilations. \nLevel up to gain AP/SP."},
        {"lvl", "Player Lvl (PLvl):\nYour current level. \nYour current strength."},
        {"ap", "Ability Pts (AP):\nUsed for purchasing \nabilities."},
        {"sp", "Shop Pts (SP):\nUsed for purchasing \nshop upgrades."},
        {"g", "Grounding (G):\nYour training/aptitude. \nBoosts damage."},
        {"a", "Adamance (A):\nYour courage/spirit. \nBoosts XP gain."},
        {"t", "Therapeutics (T):\nYour healing skills. \nIncreases AP gain."},
        {"o", "Optimism (O):\nYour positive outlook. \nReduces cooldowns."},
        {"srank", "SOCIAL RANK (S.Rank)\nYour bond with Vure. \nRNK up to gain new powers."},
        {"fboost", "FRIENDSHIP BOOST:\nWhen ready, time (Attack)  \nin order to boost M.SHOT."},
        {"rbonus", "REFUND BONUS:\nUpon (T) Rank up, get a  \nset amount of (AP) back."},
    };
    std::vector<CInstance*> spots = GameHarness::InstancesOf(OBJ_HOT_SPOT);
    // The table of expected texts is in the order of the instance ids. Sorting by id pairs
    // spots[n] with expected[n] whatever order the harness lists them in.
    std::sort(spots.begin(), spots.end(), [](CInstance* a, CInstance* b) { return a->i_id < b->i_id; });
    // A different count must end the case here, since the loop uses n to index a table of 11 rows.
    ASSERT_EQ(spots.size(), 11u);
    for (size_t n = 0; n < spots.size(); n++) {
        SCOPED_TRACE(n);
        RValue tag = m_game.InstanceVariable(spots[n], "tag");
        RValue text = m_game.InstanceVariable(spots[n], "txt_description");
        EXPECT_EQ(V_Text(tag), expected[n][0]);
        EXPECT_EQ(V_Text(text), expected[n][1]);
        RValue_Release(&tag);
        RValue_Release(&text);
    }
}

// The live-coding extension's three functions, as recording methods.
std::vector<GameHarnessCall> s_live;
// The signature has no place for a name, so K carries it: LiveCall<1> logs itself as live_update.
// The order of the names must agree with the bindings in CreateBoundTandrel.
template <int K>
void LiveCall(CInstance*, CInstance*, RValue& result, int argc, RValue** args)
{
    static const char* const names[] = {"live_init", "live_update", "live_async_http"};
    GameHarnessCall call{names[K], {}};
    for (int i = 0; i < argc; i++)
        call.arguments.push_back(GameHarness_Describe(args[i]));
    s_live.push_back(call);
    RValue_Release(&result);
}

// The Create event runs inside this call, so an error it raises comes out here. Both the exit
// check and CreateBoundTandrel depend on that.
void CreateTandrel()
{
    RValue result = Builtin_Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(OBJ_TANDREL)});
    RValue_Release(&result);
}

// A hook whose Create raised only a flagged error, so the instance stays, with its three names then
// bound to the recording methods.
CInstance* CreateBoundTandrel(const GameHarness& game)
{
    {
        // The scope covers the creation alone, so the lookup and the binding below run outside it.
        CatchingScope catching;
        CreateTandrel();
    }
    CInstance* hook = GameHarness::FirstInstanceOf(OBJ_TANDREL);
    // GoogleTest's fatal assertions need a function returning void. This one returns the instance,
    // so it records a plain failure and hands back null for the caller to check.
    EXPECT_NE(hook, nullptr);
    if (!hook)
        return nullptr;
    // The log is shared by the cases of the process, so entries from an earlier one are dropped
    // before the new methods can be called.
    s_live.clear();
    const std::pair<const char*, ZyAccessorFunction> bound[] = {
        {"live_init", LiveCall<0>}, {"live_update", LiveCall<1>}, {"live_async_http", LiveCall<2>}};
    for (const auto& [name, function] : bound) {
        RValue method = Undefined();
        RValue_InitMethod(&method, function, hook);
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(hook), game.VariableId(name), ARRAY_INDEX_NONE, &method);
        RValue_Release(&method);
    }
    return hook;
}

TEST_F(GameObject, TheLiveHookCallsTheBoundNamesAndRaisesWhenTheyAreNotMethods)
{
    // Unbound, the Create event ends the run with the runtime's fatal error. The child is a fresh run of
    // this case, not a fork: a fork of this process can inherit a lock one of the game's threads holds.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's standard output is sent to its standard error, the only stream the pattern is
    // matched against. If the creation returned normally, the child would exit with 0 and the
    // status check would fail.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            CreateTandrel();
            std::_Exit(0);
        },
        [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
        "argument is not a method, unable to call");

    CInstance* hook = nullptr;
    ASSERT_NO_FATAL_FAILURE(hook = CreateBoundTandrel(m_game));
    // ASSERT_NO_FATAL_FAILURE does not notice the plain failure recorded for a missing hook, so
    // null is checked separately.
    ASSERT_NE(hook, nullptr);
    int32_t create = -1;
    // The Create event's function is found by its name in the game's function table. When nothing
    // matches, create stays -1 and the assertion below stops the case before it is used as an
    // index.
    for (int32_t i = 0; i < m_game.Record()->gameFunctionCount; i++)
        if (std::string(m_game.Record()->gameFunctions[i].name) == "qsl_Object_obj_tandrel_Create_0")
            create = i;
    ASSERT_GE(create, 0);
    RValue result = Undefined();
    // The first Create ran before the names were bound. It is performed again directly, with the
    // hook as both instances, so that it reaches the recording live_init.
    m_game.Record()->gameFunctions[create].function(hook, hook, result, 0, nullptr);
    RValue_Release(&result);
    ASSERT_EQ(s_live.size(), 1u);
    EXPECT_EQ(s_live[0].name, "live_init");
    EXPECT_EQ(s_live[0].arguments, (std::vector<std::string>{"1", "\"http://localhost:5100\"", "\"\""}));

    // Dropping the live_init entry leaves only what the steps and the posted event cause.
    s_live.clear();
    m_game.Step(3);
    m_game.PostAsync(62, {{"status", Real(0)}});
    m_game.Step(1);
    std::vector<std::string> names;
    for (const GameHarnessCall& call : s_live) {
        names.push_back(call.name);
        EXPECT_TRUE(call.arguments.empty());
    }
    // Three steps before the post and one after it make four updates, one a step. The single event
    // posted accounts for the one live_async_http call.
    EXPECT_EQ(std::count(names.begin(), names.end(), "live_update"), 4);
    EXPECT_EQ(std::count(names.begin(), names.end(), "live_async_http"), 1);
}

// The hook draws nothing, not even a sprite it is given, where an instance without a Draw event of its
// own shows that sprite. Read from the window of the dialogue playground, whose picture stands still.
TEST_F(GameObject, TheLiveHookDrawsNothingEvenWithASprite)
{
    // The window has to be asked for before a start, so the game SetUp started is stopped first.
    m_game.Stop();
    m_game.UseWindow();
    ASSERT_TRUE(Start()) << m_game.Output();
    SwitchRoom(6);
    m_game.Step();
    CInstance* screen = GameHarness::FirstInstanceOf(64);
    ASSERT_NE(screen, nullptr);
    // Set before the first reading, so all the readings compared below are taken under the same
    // setting.
    SetVar(screen, "crt_shader_enabled", Real(0));
    constexpr int32_t X = 100, Y = 100, W = 256, H = 64, SPRITE = 31; // the dialogue box's light frame
    // The hook and the ordinary instance are given the same position and sprite by the same route,
    // so a difference in the picture comes from how each is drawn.
    auto place = [&](CInstance* instance) {
        for (const auto& [name, value] : {std::pair<const char*, double>{"x", X}, {"y", Y}, {"sprite_index", SPRITE}})
            Builtin("variable_instance_set", {Real(instance->i_id), Text(name), Real(value)});
    };
    m_game.Step();
    std::vector<uint32_t> before = GameHarness::WindowPixels(X, Y, W, H);
    m_game.Step();
    // Two readings a step apart must agree first. In a moving picture, a later change could not be
    // put down to the instance placed there.
    ASSERT_EQ(GameHarness::WindowPixels(X, Y, W, H), before) << "the picture stands still";

    CInstance* hook = nullptr;
    ASSERT_NO_FATAL_FAILURE(hook = CreateBoundTandrel(m_game));
    ASSERT_NE(hook, nullptr);
    place(hook);
    m_game.Step(2);
    // Without this, an unchanged picture could simply mean that the sprite was never set.
    ASSERT_EQ(hook->i_spriteindex, SPRITE);
    EXPECT_EQ(GameHarness::WindowPixels(X, Y, W, H), before) << "the hook draws nothing";

    RValue made = Builtin_Call("instance_create_depth", {Real(X), Real(Y), Real(0), Real(37)});
    // This takes the last instance listed, so it relies on a new instance being listed after those
    // of object 37 already in the room.
    CInstance* plain = GameHarness::InstancesOf(37).back();
    RValue_Release(&made);
    place(plain);
    m_game.Step();
    std::vector<uint32_t> after = GameHarness::WindowPixels(X, Y, W, H);
    size_t changed = 0;
    for (size_t i = 0; i < after.size(); i++)
        changed += after[i] != before[i];
    // The area holds 256 * 64 = 16384 pixels, so more than 8192 must change. This shows that the
    // sprite is visible at this spot, which gives the unchanged picture under the hook its
    // meaning.
    EXPECT_GT(changed, after.size() / 2) << "the same sprite shows where an ordinary instance stands";
}

} // namespace
#endif
