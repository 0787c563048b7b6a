// The platform constants: values, the order of their groups, and the rows each game format leaves in.
#include <gtest/gtest.h>

#include <cstring>

#include "core/rvalue.h"
#include "format/game_file.h"
#include "net/net_setup.h"
#include "os/os_services.h"
#include "script/code_constant.h"

namespace {

// The constant table and the format flag are globals, so TearDown empties the one and resets the
// other to keep tests independent of their order.
class PlatformConstants : public ::testing::Test {
protected:
    void TearDown() override
    {
        Code_Constant_Free();
        GameData_NewFormat = false;
    }
    void Define(bool newerFormat)
    {
        // Emptying the table first makes its count and positions those of a single definition run.
        // The flag must be set before the constants are defined, because it decides which rows go
        // in.
        Code_Constant_Free();
        GameData_NewFormat = newerFormat;
        PlatformServices_DefineConstants();
    }
    // Where the name was last defined.
    static int32_t IndexOf(const char* name)
    {
        // Searching from the end finds the latest row when a name was defined more than once.
        for (int32_t i = g_Constants.count - 1; i >= 0; i--)
            if (std::strcmp(g_Constants.names[i], name) == 0)
                return i;
        // No row has this index, so callers can test for a missing name with a simple comparison.
        return -1;
    }
};

TEST_F(PlatformConstants, ValuesOfEveryGroup)
{
    Define(true);
    // A sample from each group, not the full list. Some names share a value, such as os_win32 and
    // os_windows at 0, and the llvm names add 65536 to the plain system number: os_linux is 6, so
    // os_llvm_linux is 65542.
    struct Case {
        const char* name;
        double value;
    } cases[] = {{"os_unknown", -1}, {"os_win32", 0}, {"os_windows", 0}, {"os_linux", 6}, {"os_amazon", 19},
        {"os_llvm_win32", 65536}, {"os_llvm_linux", 65542}, {"os_llvm_winphone", 65543}, {"device_ios_unknown", -1},
        {"device_ios_ipad", 2}, {"device_tablet", 2}, {"device_emulator", 256}, {"browser_not_a_browser", -1},
        {"browser_ie_mobile", 10}, {"of_challenge_tie", 2}, {"leaderboard_type_time_mins_secs", 1},
        {"achievement_challenge_launched", 1011}, {"achievement_stat_event", 1015},
        {"achievement_filter_friends_alt", 3}, {"achievement_type_achievement_score", 1}, {"asset_unknown", -1},
        {"asset_script", 6}, {"asset_timeline", 8}, {"ds_type_map", 1}, {"ds_type_priority", 6},
        {"kbv_type_phone_name", 6}, {"kbv_returnkey_emergency", 11}, {"kbv_autocapitalize_characters", 3}};
    for (const Case& c : cases) {
        const RValue* v = Code_Constant_Find(c.name);
        // Stops the test on a missing name, since the next line reads through the pointer.
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->real, c.value) << c.name;
    }
    // Scripts compare os_type against these names.
    EXPECT_EQ(Code_Constant_Find("os_linux")->real, Platform_GetOSType());
}

TEST_F(PlatformConstants, GroupsComeInOrder)
{
    // The newer format is needed here because the last two names in the list exist only there.
    Define(true);
    const char* firsts[] = {"os_unknown", "os_llvm_win32", "device_ios_unknown", "browser_not_a_browser",
        "of_challenge_win", "leaderboard_type_number", "achievement_our_info", "achievement_filter_all_players",
        "asset_unknown", "ds_type_map", "kbv_type_default", "kbv_autocapitalize_characters"};
    // Starting at -1 makes the first name fail too if it is missing: IndexOf then gives -1, which
    // is not greater than -1.
    int32_t previous = -1;
    for (const char* name : firsts) {
        int32_t at = IndexOf(name);
        EXPECT_GT(at, previous) << name;
        previous = at;
    }
    // After the loop this holds the position of the last name, which must also be the last row, so
    // nothing may be defined behind the keyboard group.
    EXPECT_EQ(previous, g_Constants.count - 1);
}

// The on-screen keyboard group belongs to the newer format and os_psp to the older one.
TEST_F(PlatformConstants, TheGameFormatChoosesRows)
{
    // The counts are exact, so adding or removing a constant means changing them here. They differ
    // by 22, the net result of losing os_psp and gaining the keyboard names.
    struct Case {
        bool newerFormat;
        int32_t count;
        bool psp;
        bool keyboard;
        const char* last;
    } cases[] = {{false, 88, true, false, "ds_type_priority"}, {true, 110, false, true, "kbv_autocapitalize_characters"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newerFormat ? "newer format" : "older format");
        Define(c.newerFormat);
        EXPECT_EQ(g_Constants.count, c.count);
        EXPECT_EQ(Code_Constant_Find("os_psp") != nullptr, c.psp);
        EXPECT_EQ(Code_Constant_Find("kbv_type_default") != nullptr, c.keyboard);
        EXPECT_EQ(Code_Constant_Find("kbv_returnkey_go") != nullptr, c.keyboard);
        // Guards the index on the next line, which would be -1 for an empty table.
        ASSERT_GT(g_Constants.count, 0);
        EXPECT_STREQ(g_Constants.names[g_Constants.count - 1], c.last);
    }
}

// Defined after the builtin rows, the platform's values are the ones a lookup finds.
TEST_F(PlatformConstants, FollowTheBuiltinRows)
{
    // The steps are written out because Define empties the table, which would throw away the
    // builtin rows that have to come first.
    Code_Constant_Free();
    GameData_NewFormat = false;
    Code_Constant_RegisterBuiltins();
    PlatformServices_DefineConstants();
    int32_t lastBuiltinRow = IndexOf("buffer_seek_end");
    ASSERT_GE(lastBuiltinRow, 0);
    // No gap is allowed: the first platform constant sits directly behind the last builtin row.
    EXPECT_EQ(IndexOf("os_unknown"), lastBuiltinRow + 1);
    EXPECT_STREQ(g_Constants.names[g_Constants.count - 1], "ds_type_priority");
    // The lookup that ignores case also finds names defined after the builtin rows.
    EXPECT_EQ(Code_Constant_FindNoCase("OS_AMAZON")->real, 19);
}

} // namespace
