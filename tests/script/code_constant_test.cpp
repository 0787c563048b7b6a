// The named-constant table: the builtin rows under both format switches, lookups and game constants.
#include <gtest/gtest.h>

#include "core/rvalue.h"
#include "format/game_file.h"
#include "net/net_setup.h"
#include "runner/game_options.h"
#include "runner/run_state.h"
#include "script/code_constant.h"

namespace {

// The two switches that decide which builtin rows are registered.
struct LaunchMode {
    bool newerFormat;
    bool steam;
};

class Constants : public ::testing::Test {
protected:
    // The table and both switches are process-wide, so each test puts them back to empty and off.
    void TearDown() override
    {
        Code_Constant_Free();
        GameData_NewFormat = false;
        g_SteamMode = false;
    }
    void Launch(LaunchMode mode)
    {
        // The order matters: the old rows go first because registering adds to what is there, and
        // the switches are set before registering because that is when the rows are chosen.
        Code_Constant_Free();
        GameData_NewFormat = mode.newerFormat;
        g_SteamMode = mode.steam;
        Code_Constant_RegisterBuiltins();
        PlatformServices_DefineConstants();
    }
    static double Value(const char* name)
    {
        const RValue* v = Code_Constant_Find(name);
        EXPECT_NE(v, nullptr) << name;
        // After a failed lookup this returns a number that no test expects, so the test reports
        // the name and goes on where it would otherwise read through null.
        return v ? v->real : -12345;
    }
};

TEST_F(Constants, BuiltinValues)
{
    Launch({false, false});
    struct Case {
        const char* name;
        // Colours keep red in the lowest byte: c_red is 255, and c_orange, 4235519, is 0x40A0FF,
        // that is red 255, green 160 and blue 64. The key codes are not one run: vk_f10 is 121 but
        // vk_f11 is 128.
        double value;
    } cases[] = {{"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}, {"local", -7},
        {"pi", 3.1415927410125732}, {"c_orange", 4235519}, {"c_red", 255}, {"vk_f10", 121}, {"vk_f11", 128},
        {"vk_f12", 129}, {"bm_inv_dest_colour", 10}, {"cr_size_nesw", -6}, {"cr_size_all", -22},
        {"phy_joint_angle", 8}, {"phy_joint_motor_speed", 7}, {"phy_joint_frequency", 18}, {"gp_face1", 32769},
        {"gp_axisrv", 32788}, {"os_tvos", 20}, {"os_psp", 2}, {"ev_joystick1_button1", 21},
        {"ev_joystick2_button8", 43}, {"ev_close_button", 30}, {"ev_mouse_wheel_down", 61},
        {"ev_broadcast_message", 76}, {"buffer_text", 13}, {"ugc_result_success", 1}, {"dll_stdcall", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Value(c.name), c.value) << c.name;
    // The constant is pi rounded to single precision and widened again, so it differs from the
    // double value from the eighth decimal on.
    EXPECT_NE(Value("pi"), 3.141592653589793);
    // This name exists only with the "colour" spelling.
    EXPECT_EQ(Code_Constant_Find("bm_inv_dest_color"), nullptr);
}

// Each launch mode leaves its own count of the 546 rows, and the platform constants follow: 88 of
// them for a game of the older format, 110 for the newer.
TEST_F(Constants, LaunchModesChooseTheirRows)
{
    // Of the 546 rows, the older format leaves out 35, among them ev_pre_create and
    // tf_anisotropic, which gives 511. The newer format leaves out only os_psp, which gives 545.
    // Steam mode takes away the two dll rows as well, hence 509 and 543.
    struct Case {
        LaunchMode mode;
        int32_t count;
        bool preCreate;
        bool psp;
        bool dll;
    } cases[] = {{{false, false}, 511 + 88, false, true, true}, {{false, true}, 509 + 88, false, true, false},
        {{true, false}, 545 + 110, true, false, true}, {{true, true}, 543 + 110, true, false, false}};
    for (const Case& c : cases) {
        // Every case starts from an emptied table, so the counts do not add up over the loop.
        Launch(c.mode);
        SCOPED_TRACE(testing::Message() << "newer " << c.mode.newerFormat << " steam " << c.mode.steam);
        EXPECT_EQ(g_Constants.count, c.count);
        EXPECT_EQ(Code_Constant_Find("ev_pre_create") != nullptr, c.preCreate);
        EXPECT_EQ(Code_Constant_Find("tf_anisotropic") != nullptr, c.preCreate);
        EXPECT_EQ(Code_Constant_Find("os_psp") != nullptr, c.psp);
        EXPECT_EQ(Code_Constant_Find("dll_cdecl") != nullptr, c.dll);
        EXPECT_EQ(Code_Constant_Find("dll_stdcall") != nullptr, c.dll);
    }
}

TEST_F(Constants, LookupsSearchFromTheLastEntry)
{
    Launch({false, false});
    // Only this lookup ignores case; Code_Constant_Find with the same capitals finds nothing.
    ASSERT_NE(Code_Constant_FindNoCase("VK_LEFT"), nullptr);
    EXPECT_EQ(Code_Constant_FindNoCase("VK_LEFT")->real, 37);
    EXPECT_EQ(Code_Constant_FindNoCase("C_RED")->real, 255);
    EXPECT_EQ(Code_Constant_Find("VK_LEFT"), nullptr);
    EXPECT_EQ(Code_Constant_FindNoCase("no_such_constant"), nullptr);
    // Defining a name again is allowed, and from then on both lookups give the newer value, 99 and
    // not 255.
    Code_Constant_DefineReal("c_red", 99);
    EXPECT_EQ(Code_Constant_FindNoCase("C_Red")->real, 99);
    EXPECT_EQ(Code_Constant_Find("c_red")->real, 99);
    // A string constant keeps its own reference.
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, "hello");
    Code_Constant_Define("greeting", &text);
    RValue_Release(&text);
    EXPECT_STREQ(Code_Constant_Find("greeting")->str->text, "hello");
}

TEST_F(Constants, NamesFromText)
{
    testing::internal::CaptureStdout();
    // Blanks, tabs and line ends around the name are trimmed, and the new constant has the value
    // 0.
    EXPECT_TRUE(Code_Constant_DefineFromText("  my_const  "));
    ASSERT_NE(Code_Constant_Find("my_const"), nullptr);
    EXPECT_EQ(Code_Constant_Find("my_const")->real, 0);
    EXPECT_TRUE(Code_Constant_DefineFromText("\t_x9\n"));
    // Refused are a name that starts with a digit, one with nothing left after trimming, and one
    // with a character such as '-' in it.
    EXPECT_FALSE(Code_Constant_DefineFromText("2fast"));
    EXPECT_FALSE(Code_Constant_DefineFromText(""));
    EXPECT_FALSE(Code_Constant_DefineFromText("   "));
    EXPECT_FALSE(Code_Constant_DefineFromText("a-b"));
    std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find("Constant name 2fast  is not valid."), std::string::npos) << shown;
    // Only my_const and _x9 went in. The test does not call Launch, so no builtin rows are
    // counted.
    EXPECT_EQ(g_Constants.count, 2);
}

TEST_F(Constants, PrepareStopsAtTheFirstInvalidName)
{
    char first[] = "alpha", bad[] = "9lives", last[] = "omega";
    char* names[] = {first, bad, last};
    // The whole options record is saved because it is about to point at arrays local to this test.
    GameOptions saved = g_GameOptions;
    g_GameOptions.constantNames = names;
    g_GameOptions.constantCount = 3;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Code_Constant_Prepare());
    testing::internal::GetCapturedStdout();
    g_GameOptions = saved;
    // Names before the bad one stay defined, as nothing is rolled back; those after it are not
    // reached.
    EXPECT_NE(Code_Constant_Find("alpha"), nullptr);
    EXPECT_EQ(Code_Constant_Find("omega"), nullptr);
}

} // namespace
