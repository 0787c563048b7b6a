// Steam without its client library: start-up gives up cleanly and every builtin answers "not running".
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/rvalue.h"
#include "steam/steam.h"
#include "os/timing.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/temp_dir.h"

namespace {

// Delays asked for through the timing module are noted here in microseconds. It is a global
// because the sleep hook is a plain function with nowhere to carry a pointer to the fixture.
std::vector<unsigned> g_sleeps;

// Takes the place of the real sleep: it notes the delay and returns at once with 0, the value
// usleep gives on success, so a caller that checks the result carries on as if the time had
// passed.
int CountSleep(unsigned microseconds)
{
    g_sleeps.push_back(microseconds);
    return 0;
}

// The settings the tests touch belong to the process and not to the fixture, so SetUp puts them in
// a known state and TearDown takes them back, whatever order the tests run in.
class SteamAbsent : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_sleeps.clear();
        Timing_SetSleepFunction(CountSleep);
        Steam_SetLibraryName(nullptr);
        // A failed start is remembered, and a second Steam_Init then just says "Steam already
        // initialised". Without this line a test would meet the failure left by the one before it.
        Steam_ForgetFailedStart();
        // Just a path: no test here creates the file. Its directory is what counts, as
        // steam_appid.txt is looked for beside it.
        m_exe = m_dir.File("vantrel");
    }
    void TearDown() override
    {
        // The id, the executable path and the sleep hook would outlive the test, so they are put
        // back here.
        Steam_ForgetFailedStart();
        Steam_Configure(0, nullptr, nullptr);
        Timing_SetSleepFunction(nullptr);
    }
    // Runs f with standard output captured and returns what was printed. Googletest allows one
    // capture at a time, so f must not call Logged itself, and a failed expectation inside f
    // prints into the captured text.
    template <typename F>
    static std::string Logged(F f)
    {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
    TempDir m_dir;
    std::string m_exe;
};

TEST_F(SteamAbsent, StartFailsOnceWithItsLines)
{
    Steam_Configure(12345, m_exe.c_str(), nullptr);
    std::string log = Logged([] { Steam_Init(); });
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_EQ(ReadWholeFile(m_dir.File("steam_appid.txt")), "12345");
    // The loader's own error message follows this opening and differs from system to system, so
    // the test compares the head and the tail of the log and leaves the middle open.
    std::string opening = "steamfile:" + m_dir.File("steam_appid.txt") + "\nSteam_Init\nError: Failed to load libsteam_api.so: ";
    ASSERT_EQ(log.substr(0, opening.size()), opening);
    std::string closing = "\nFailed LoadSteamLib() call: Error loading libsteam_api.so\n"
                          "SteamInit failed: Error loading libsteam_api.so\n";
    // Guards the subtraction in the next line: the sizes are unsigned, so a log shorter than the
    // closing would wrap round to a huge offset.
    ASSERT_GT(log.size(), closing.size());
    EXPECT_EQ(log.substr(log.size() - closing.size()), closing);
    // The failed attempt counts as the one attempt: a second start does not try the library again,
    // while shutdown still sees Steam as not initialised.
    EXPECT_EQ(Logged([] { Steam_Init(); }), "Steam already initialised\n");
    EXPECT_EQ(Logged([] { Steam_Shutdown(); }), "Not shutting down steam as it is not initialised\n");
    // Giving up must not cost the player a wait, so no delay may have been asked for.
    EXPECT_TRUE(g_sleeps.empty());
    EXPECT_EQ(Logged([] { Steam_Process(); }), "");
}

// The sign of the id decides about the file: −12345 starts Steam as 12345 without writing
// steam_appid.txt, while 12345 in the test above writes it.
TEST_F(SteamAbsent, NegativeIdLeavesTheFileAloneAndZeroDoesNothing)
{
    Steam_Configure(-12345, m_exe.c_str(), nullptr);
    std::string log = Logged([] { Steam_Init(); });
    // Position 0 means the log starts with the file's path, which is printed even though the file
    // is not written.
    EXPECT_EQ(log.find("steamfile:"), 0u);
    EXPECT_NE(log.find("Steam being initialised with appId 12345\n"), std::string::npos);
    EXPECT_FALSE(std::ifstream(m_dir.File("steam_appid.txt")).good());

    // Without this the next start would print "Steam already initialised" and the zero id would
    // not be reached.
    Steam_ForgetFailedStart();
    Steam_Configure(0, m_exe.c_str(), nullptr);
    EXPECT_EQ(Logged([] { Steam_Init(); }), "");
    EXPECT_FALSE(std::ifstream(m_dir.File("steam_appid.txt")).good());
}

// The expected answers, as the switch in the last test reads them: real −1, int64 −1, an empty
// string, real 0, and a result the builtin does not write.
enum NotRunningAnswer { NOT_RUNNING_REAL, NOT_RUNNING_INT64, NOT_RUNNING_TEXT, NOT_RUNNING_ZERO, NOT_RUNNING_UNTOUCHED };

// One expected registration. The order of the rows matters as much as their content, because the
// first test below compares each row's place with the function's index.
struct SteamRow {
    const char* name;
    int32_t argCount;
    NotRunningAnswer answer;
};

// Every Steam builtin in its registration order, with its argument count and its answer without Steam.
const SteamRow kSteamRows[] = {
    {"steam_activate_overlay", 1, NOT_RUNNING_REAL},
    {"steam_is_overlay_enabled", 0, NOT_RUNNING_REAL},
    {"steam_is_overlay_activated", 0, NOT_RUNNING_REAL},
    {"steam_get_persona_name", 0, NOT_RUNNING_TEXT},
    {"steam_initialised", 0, NOT_RUNNING_ZERO},
    {"steam_is_cloud_enabled_for_app", 0, NOT_RUNNING_REAL},
    {"steam_is_cloud_enabled_for_account", 0, NOT_RUNNING_REAL},
    {"steam_file_persisted", 1, NOT_RUNNING_REAL},
    {"steam_get_quota_total", 0, NOT_RUNNING_REAL},
    {"steam_get_quota_free", 0, NOT_RUNNING_REAL},
    {"steam_file_write", 3, NOT_RUNNING_REAL},
    {"steam_file_write_file", 2, NOT_RUNNING_REAL},
    {"steam_file_read", 1, NOT_RUNNING_TEXT},
    {"steam_file_delete", 1, NOT_RUNNING_REAL},
    {"steam_file_exists", 1, NOT_RUNNING_REAL},
    {"steam_file_size", 1, NOT_RUNNING_REAL},
    {"steam_file_share", 1, NOT_RUNNING_REAL},
    {"steam_is_screenshot_requested", 0, NOT_RUNNING_REAL},
    {"steam_send_screenshot", 3, NOT_RUNNING_REAL},
    {"steam_is_user_logged_on", 0, NOT_RUNNING_REAL},
    {"steam_get_user_steam_id", 0, NOT_RUNNING_INT64},
    {"steam_current_game_language", 1, NOT_RUNNING_TEXT},
    {"steam_available_languages", 1, NOT_RUNNING_TEXT},
    {"steam_activate_overlay_browser", 1, NOT_RUNNING_REAL},
    {"steam_activate_overlay_user", 2, NOT_RUNNING_REAL},
    {"steam_activate_overlay_store", 1, NOT_RUNNING_REAL},
    {"steam_get_user_persona_name", 1, NOT_RUNNING_REAL},
    {"steam_set_achievement", 1, NOT_RUNNING_REAL},
    {"steam_get_achievement", 1, NOT_RUNNING_REAL},
    {"steam_clear_achievement", 1, NOT_RUNNING_REAL},
    {"steam_set_stat_int", 2, NOT_RUNNING_REAL},
    {"steam_set_stat_float", 2, NOT_RUNNING_REAL},
    {"steam_set_stat_avg_rate", 3, NOT_RUNNING_REAL},
    {"steam_get_stat_int", 1, NOT_RUNNING_REAL},
    {"steam_get_stat_float", 1, NOT_RUNNING_REAL},
    {"steam_get_stat_avg_rate", 1, NOT_RUNNING_REAL},
    {"steam_reset_all_stats", 0, NOT_RUNNING_REAL},
    {"steam_reset_all_stats_achievements", 0, NOT_RUNNING_REAL},
    {"steam_stats_ready", 0, NOT_RUNNING_REAL},
    {"steam_create_leaderboard", 3, NOT_RUNNING_REAL},
    {"steam_upload_score", 2, NOT_RUNNING_REAL},
    {"steam_download_scores_around_user", 3, NOT_RUNNING_REAL},
    {"steam_download_scores", 3, NOT_RUNNING_REAL},
    {"steam_download_friends_scores", 1, NOT_RUNNING_REAL},
    {"steam_upload_score_buffer", 3, NOT_RUNNING_REAL},
    {"steam_upload_score_ext", 3, NOT_RUNNING_REAL},
    {"steam_upload_score_buffer_ext", 4, NOT_RUNNING_REAL},
    {"steam_get_app_id", 0, NOT_RUNNING_REAL},
    {"steam_get_user_account_id", 0, NOT_RUNNING_REAL},
    {"steam_ugc_download", 2, NOT_RUNNING_REAL},
    {"steam_ugc_create_item", 2, NOT_RUNNING_REAL},
    {"steam_ugc_start_item_update", 2, NOT_RUNNING_UNTOUCHED},
    {"steam_ugc_set_item_title", 2, NOT_RUNNING_REAL},
    {"steam_ugc_set_item_description", 2, NOT_RUNNING_REAL},
    {"steam_ugc_set_item_visibility", 2, NOT_RUNNING_REAL},
    {"steam_ugc_set_item_tags", 2, NOT_RUNNING_REAL},
    {"steam_ugc_set_item_content", 2, NOT_RUNNING_REAL},
    {"steam_ugc_set_item_preview", 2, NOT_RUNNING_REAL},
    {"steam_ugc_submit_item_update", 2, NOT_RUNNING_REAL},
    {"steam_ugc_get_item_update_progress", 1, NOT_RUNNING_REAL},
    {"steam_ugc_subscribe_item", 1, NOT_RUNNING_REAL},
    {"steam_ugc_unsubscribe_item", 1, NOT_RUNNING_REAL},
    {"steam_ugc_num_subscribed_items", 0, NOT_RUNNING_REAL},
    {"steam_ugc_get_subscribed_items", 1, NOT_RUNNING_REAL},
    {"steam_ugc_get_item_install_info", 2, NOT_RUNNING_REAL},
    {"steam_ugc_get_item_update_info", 2, NOT_RUNNING_REAL},
    {"steam_ugc_request_item_details", 2, NOT_RUNNING_REAL},
    {"steam_ugc_create_query_user", 4, NOT_RUNNING_INT64},
    {"steam_ugc_create_query_user_ex", 7, NOT_RUNNING_INT64},
    {"steam_ugc_create_query_all", 3, NOT_RUNNING_INT64},
    {"steam_ugc_create_query_all_ex", 5, NOT_RUNNING_INT64},
    {"steam_ugc_query_set_cloud_filename_filter", 2, NOT_RUNNING_REAL},
    {"steam_ugc_query_set_match_any_tag", 2, NOT_RUNNING_REAL},
    {"steam_ugc_query_set_search_text", 2, NOT_RUNNING_REAL},
    {"steam_ugc_query_set_ranked_by_trend_days", 2, NOT_RUNNING_REAL},
    {"steam_ugc_query_add_required_tag", 2, NOT_RUNNING_REAL},
    {"steam_ugc_query_add_excluded_tag", 2, NOT_RUNNING_REAL},
    {"steam_ugc_query_set_return_long_description", 2, NOT_RUNNING_REAL},
    {"steam_ugc_query_set_return_total_only", 2, NOT_RUNNING_REAL},
    {"steam_ugc_query_set_allow_cached_response", 2, NOT_RUNNING_REAL},
    {"steam_ugc_send_query", 1, NOT_RUNNING_REAL},
};

// Scripts refer to these builtins whether or not Steam is there, so the names must be registered
// although the library cannot be loaded.
TEST_F(SteamAbsent, AllNamesAreRegisteredInOrderWithoutALibrary)
{
    Steam_Configure(12345, m_exe.c_str(), nullptr);
    // Counting from here keeps the test independent of functions registered earlier.
    int32_t before = Code_Function_Count();
    Logged([] { Steam_RegisterFunctions(); });
    EXPECT_FALSE(Steam_IsInitialised());
    // Catches a builtin that is registered but has no row; the loop below catches the reverse, a
    // row whose name is not found.
    ASSERT_EQ(Code_Function_Count() - before, int32_t(std::size(kSteamRows)));
    int32_t expectedIndex = before;
    for (const SteamRow& row : kSteamRows) {
        SCOPED_TRACE(row.name);
        int32_t index = -1;
        ASSERT_TRUE(Code_Function_Find(row.name, &index));
        // Indices must run on without a gap from the old count, so two swapped registrations fail
        // here even though both names exist.
        EXPECT_EQ(index, expectedIndex++);
        // No row has −2 arguments, so a lookup that leaves the variable alone cannot pass.
        int32_t argCount = -2;
        Function_GetInfo(index, nullptr, nullptr, &argCount);
        EXPECT_EQ(argCount, row.argCount);
    }
    // The function table is shared by the process, and the next test registers the same names
    // again.
    Code_Function_Free();
}

// Null arguments: a builtin that read one would fail under the sanitizers.
TEST_F(SteamAbsent, EveryBuiltinAnswersNotRunningWithoutReadingArguments)
{
    Steam_Configure(0, nullptr, nullptr);
    Logged([] { Steam_RegisterFunctions(); });
    for (const SteamRow& row : kSteamRows) {
        SCOPED_TRACE(row.name);
        int32_t index = -1;
        ASSERT_TRUE(Code_Function_Find(row.name, &index));
        // Passes no arguments even to builtins that take several, such as
        // steam_ugc_create_query_user_ex with 7, so the check for a running Steam has to come
        // before the first argument is read.
        RValue result = Builtin_CallIndex(index, 0, nullptr);
        switch (row.answer) {
        case NOT_RUNNING_REAL:
        // Both kinds are reals and differ in value alone. The one zero row is steam_initialised,
        // where 0 is the plain answer "no" and not an error.
        case NOT_RUNNING_ZERO:
            EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
            EXPECT_EQ(result.real, row.answer == NOT_RUNNING_ZERO ? 0.0 : -1.0);
            break;
        case NOT_RUNNING_INT64:
            EXPECT_EQ(RValue_Kind(&result), VALUE_INT64);
            EXPECT_EQ(result.v64, -1);
            break;
        case NOT_RUNNING_TEXT:
            // An assertion and not an expectation, because the next line follows the string
            // pointer, which holds nothing useful for another kind.
            ASSERT_EQ(RValue_Kind(&result), VALUE_STRING);
            // An empty string may carry a null text pointer, and EXPECT_STREQ treats null and ""
            // as different, so null is turned into "" first.
            EXPECT_STREQ(result.str->text ? result.str->text : "", "");
            break;
        case NOT_RUNNING_UNTOUCHED:
            EXPECT_TRUE(Builtin_Unwritten(result));
            break;
        }
        // A string answer holds a reference that has to be given back in each round.
        RValue_Release(&result);
    }
    Code_Function_Free();
}

}  // namespace
