// Stubs of services other targets have: what each family answers, logs and refuses, and their registration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "core/string_record.h"
#include "net/net_setup.h"
#include "net/platform_stubs.h"
#include "platform/platform_hooks.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

// Works on the full table made by both registration calls; the single free in TearDown clears the
// rows of both.
class PlatformStubs : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformServices_RegisterFunctions();
        Win8_RegisterFunctions();
    }
    void TearDown() override { Code_Function_Free(); }

    // Everything a stub can be observed to do in one call: the value it answers, the error it
    // raises and the text it prints.
    struct Outcome {
        RValue result;
        std::string raised;
        std::string printed;
    };
    static Outcome Call(const char* builtin, std::vector<RValue> args)
    {
        // The kind is set explicitly so that the result is in a defined state before the call
        // helper takes it over.
        Outcome outcome{V_Kind(VALUE_UNSET), "", ""};
        // The capture spans only the builtin call, so printed holds nothing but that stub's own
        // output.
        testing::internal::CaptureStdout();
        outcome.raised = Builtin_Try(&outcome.result, builtin, std::move(args));
        outcome.printed = testing::internal::GetCapturedStdout();
        return outcome;
    }
    // Rows from first on: their names and counts.
    static std::vector<std::pair<std::string, int32_t>> RowsFrom(const char* first, size_t count)
    {
        std::vector<std::pair<std::string, int32_t>> rows;
        int32_t start = -1;
        EXPECT_TRUE(Code_Function_Find(first, &start)) << first;
        // If the first name was not found, start is still -1 and the loop does not run. A run that
        // reaches the end of the table comes back shorter than asked, which is why callers check
        // the size before indexing.
        for (int32_t i = start; i >= 0 && i < Code_Function_Count() && rows.size() < count; i++) {
            const BuiltinFunctionRecord* record = nullptr;
            int32_t argc = -100;
            Function_GetInfo(i, &record, nullptr, &argc);
            // A row without a record is kept with an empty name, so the rows after it stay at
            // their expected positions.
            rows.emplace_back(record ? record->name : "", argc);
        }
        return rows;
    }
};

// Shared by the phone tile stubs that accept their arguments; the ones that refuse them print a
// usage line instead.
const char kUnsupported[] = "Windows Phone functionality not supported on this platform\n";

TEST_F(PlatformStubs, EachFamilyAnswersAsItShould)
{
    // One table covers all families, because a stub may answer a number, a text or nothing and may
    // or may not raise or print. The arguments and expected results are values made by the test.
    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        RValue result;          // undefined: left as the call preset it
        const char* raised;     // "<none>" when nothing
        const char* printed;    // a part of what was logged; "" for nothing
    };
    // Stands for a stub that never writes its result. That is different from answering 0, and the
    // kind comparison below tells the two apart.
    const RValue unset = V_Kind(BUILTIN_UNWRITTEN_KIND); // left as the call preset it
    // Advertising slots run from 0 to 4, so 4 and 0 pass while 5 and -1 raise; ads_move takes its
    // slot as the third argument. A tile stub given the wrong type prints its usage but raises
    // nothing, while winphone_tile_cycle_images also raises when it gets one argument or ten. The
    // purchase stub prints its notice and leaves the result alone, and the console stubs answer -1
    // silently.
    Case cases[] = {
        {"ads_get_display_width", {V_Real(4)}, V_Real(0), "<none>", ""},
        {"ads_get_display_height", {V_Real(0)}, V_Real(0), "<none>", ""},
        {"ads_get_display_width", {V_Real(5)}, unset, "Illegal advertising slot number", ""},
        {"ads_get_display_width", {V_Real(-1)}, unset, "Illegal advertising slot number", ""},
        {"ads_disable", {V_Real(7)}, unset, "Illegal advertising slot number", ""},
        {"ads_move", {V_Real(1), V_Real(2), V_Real(5)}, unset, "Illegal advertising slot number", ""},
        {"ads_move", {V_Real(1), V_Real(2), V_Real(3)}, unset, "<none>", ""},
        {"Ombi_DisableAds", {}, unset, "<none>", ""},  // registered without arguments: nothing to read
        {"ads_interstitial_available", {}, V_Real(0), "<none>", ""},
        {"ads_engagement_launch", {V_Real(1)}, unset, "<none>", ""},
        {"clickable_add", {V_Real(1), V_Real(2), V_Real(3), V_Real(4), V_Real(5), V_Real(6)}, unset, "<none>", ""},
        {"Ombi_GetSessionKey", {}, V_Real(0), "<none>", ""},
        {"achievement_login_status", {}, V_Real(0), "<none>", ""},
        {"openfeint_accept_challenge", {}, V_String(""), "<none>", ""},
        {"winphone_tile_title", {V_Real(1)}, V_Real(0), "<none>", "incorrect arguments to winphone_tile_title( title )\n"},
        {"winphone_tile_title", {V_String("t")}, V_Real(0), "<none>", kUnsupported},
        {"winphone_tile_back_image", {}, V_Real(0), "<none>",
         "incorrect arguments to winphone_tile_back_image( filename )\n"},
        {"winphone_tile_count", {V_Real(3)}, unset, "<none>", kUnsupported},
        {"winphone_tile_wide_content", {V_String("a"), V_String("b")}, V_Real(0), "<none>", kUnsupported},
        {"winphone_tile_cycle_images", {V_String("a"), V_String("b")}, V_Real(0), "<none>", kUnsupported},
        {"winphone_tile_cycle_images",
         {V_String("a"), V_Real(1), V_Real(2), V_Real(3), V_Real(4), V_Real(5), V_Real(6), V_Real(7), V_Real(8), V_Real(9)},
         V_Real(0), "Illegal argument count", "up to filename9 )\n"},
        {"winphone_tile_cycle_images", {V_Real(1)}, V_Real(0), "Illegal argument count", "incorrect arguments"},
        {"win8_search_disable", {}, V_Real(0), "<none>", "Windows8 functionality not supported\n"},
        {"uwp_appbar_enable", {V_Real(1)}, V_Real(0), "<none>", "Windows UWP functionality not supported\n"},
        {"iap_status", {}, unset, "<none>", "IAP routine has been deprecated. Please see Helpdesk for more details. "},
        {"psn_tick", {}, V_Real(-1), "<none>", ""},
        {"switch_save_data_commit", {V_String("x"), V_Real(2)}, V_Real(-1), "<none>", ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.builtin);
        // The arguments are passed as a copy, so the table row stays intact.
        Outcome o = Call(c.builtin, c.args);
        EXPECT_EQ(o.raised, c.raised);
        // The kind is compared for every row, and the value only for the two kinds that carry one
        // here.
        EXPECT_EQ(RValue_Kind(&o.result), RValue_Kind(&c.result));
        if (RValue_Kind(&c.result) == VALUE_REAL) {
            EXPECT_EQ(o.result.real, c.result.real);
        }
        if (RValue_Kind(&c.result) == VALUE_STRING) {
            EXPECT_EQ(V_Text(o.result), V_Text(c.result));
        }
        // An expected text need only appear somewhere in the output, but an empty one demands that
        // nothing was printed at all.
        if (*c.printed) {
            EXPECT_NE(o.printed.find(c.printed), std::string::npos) << o.printed;
        } else {
            EXPECT_EQ(o.printed, "");
        }
        // Both the answer and the expected value may hold a string, so both are released.
        RValue_Release(&o.result);
        RValue_Release(&c.result);
    }
}

// The advertising, rating and social-gaming stubs hand what they read to the platform's hooks.
TEST_F(PlatformStubs, AdvertisingRatingAndSocialGamingHandTheirArgumentsToTheHooks)
{
    // Unlike the table above, this one looks past the answer to what leaves the builtin: the exact
    // hook call with its arguments, or none.
    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        const char* handed; // null: no hook call
    };
    // The hook does not always receive the arguments as given. Ombi_EnableAds passes 0 as the
    // third value although it got 3, while ads_enable passes all three and fills missing ones with
    // 0. ads_move puts the slot first, so 10, 20, 3 becomes 3, 10, 20. ads_setup hands on only its
    // key, and achievement_map_leaderboard supplies the 0 that Ombi_OF_AddLeaderboard takes from
    // its caller. A refused slot, such as 7 or 5, reaches no hook.
    Case cases[] = {
        {"Ombi_EnableAds", {V_Real(1), V_Real(2), V_Real(3), V_Real(4), V_Real(5)}, "Platform_EnableAds(1, 2, 0)"},
        {"ads_enable", {V_Real(3), V_Real(4), V_Real(5)}, "Platform_EnableAds(3, 4, 5)"},
        {"ads_enable", {}, "Platform_EnableAds(0, 0, 0)"},
        {"ads_disable", {V_Real(2)}, "Platform_DisableAds(2)"},
        {"Ombi_DisableAds", {V_Real(4)}, "Platform_DisableAds(4)"},
        {"ads_disable", {V_Real(7)}, nullptr},
        {"Ombi_DisableAds", {}, nullptr},
        {"Ombi_LeaveRating", {V_String("rate?"), V_String("yes"), V_String("no"), V_String("url")},
         "Platform_LeaveRating(\"rate?\", \"yes\", \"no\", \"url\")"},
        {"shop_leave_rating", {V_String("a"), V_String("b"), V_String("c"), V_String("d")},
         "Platform_LeaveRating(\"a\", \"b\", \"c\", \"d\")"},
        {"ads_move", {V_Real(10), V_Real(20), V_Real(3)}, "Platform_MoveAds(3, 10, 20)"},
        {"ads_move", {V_Real(10), V_Real(20), V_Real(5)}, nullptr},
        {"ads_event", {V_String("level_end")}, "Platform_AdsEvent(\"level_end\")"},
        {"ads_event_preload", {V_String("reward")}, "Platform_AdsEventPreload(\"reward\")"},
        {"ads_setup", {V_String("key"), V_Real(1)}, "Platform_AdsSetup(\"key\")"},
        {"Ombi_OF_StartDashboard", {}, "Platform_SocialStartDashboard()"},
        {"openfeint_start", {}, "Platform_SocialStartDashboard()"},
        {"achievement_map_achievement", {V_String("win"), V_String("of_win")},
         "Platform_SocialMapAchievement(\"win\", \"of_win\")"},
        {"Ombi_OF_AddLeaderboard", {V_String("best"), V_String("of_best"), V_Real(2)},
         "Platform_SocialMapLeaderboard(\"best\", \"of_best\", 2)"},
        {"achievement_map_leaderboard", {V_String("best"), V_String("of_best")},
         "Platform_SocialMapLeaderboard(\"best\", \"of_best\", 0)"},
        {"openfeint_send_challenge", {V_String("ann"), V_String("beat me"), V_String("42")},
         "Platform_SocialSendChallenge(\"ann\", \"beat me\", \"42\")"},
        {"Ombi_OF_SendInvite", {V_String("join")}, "Platform_SocialSendInvite(\"join\")"},
        {"openfeint_send_social", {V_String("t"), V_String("u"), V_String("i")},
         "Platform_SocialSend(\"t\", \"u\", \"i\")"},
        {"Ombi_OF_SetURL", {V_String("http://127.0.0.1/")}, "Platform_SocialSetURL(\"http://127.0.0.1/\")"},
        {"openfeint_send_result", {V_Real(1), V_String("won")}, "Platform_SocialSendResult(1, \"won\")"},
        {"ads_engagement_launch", {V_Real(1)}, nullptr},
        {"clickable_delete", {V_Real(1)}, nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.builtin);
        // Taken just before the call, because the counter is never reset and SetUp or earlier rows
        // may have moved it.
        int64_t calls = PlatformHooks_CallCount();
        // The row is not used again, so its arguments are moved into the call; the answer is of no
        // interest here and is released at once.
        Outcome o = Call(c.builtin, std::move(c.args));
        RValue_Release(&o.result);
        if (c.handed) {
            EXPECT_EQ(PlatformHooks_CallCount(), calls + 1);
            EXPECT_STREQ(PlatformHooks_LastCall(), c.handed);
        } else {
            // The last recorded call would still be that of an earlier row, so only the counter
            // can show that nothing was handed on.
            EXPECT_EQ(PlatformHooks_CallCount(), calls);
        }
    }
}

TEST_F(PlatformStubs, RegistrationOrderAndCounts)
{
    using Rows = std::vector<std::pair<std::string, int32_t>>;
    // This family is short enough to compare whole, so a wrong name, count or order shows up in
    // one check.
    EXPECT_EQ(RowsFrom("iap_activate", 8),
              (Rows{{"iap_activate", 1}, {"iap_status", 0}, {"iap_acquire", 2}, {"iap_consume", 1},
                    {"iap_enumerate_products", 1}, {"iap_restore_all", 0}, {"iap_product_details", 2},
                    {"iap_purchase_details", 2}}));
    // The purchase stubs come before every other name of the family.
    int32_t iap = -1, firstKey = -1;
    ASSERT_TRUE(Code_Function_Find("iap_activate", &iap));
    // Either name of the first virtual key builtin will do, and the second is looked up only if
    // the first is missing.
    ASSERT_TRUE(Code_Function_Find("Ombi_AddVirtualKey", &firstKey) || Code_Function_Find("virtual_key_add", &firstKey));
    EXPECT_LT(iap, firstKey);

    // The run starts at the row that closes the first block of the registration test. Its length
    // and four positions are checked instead of all 63 names; a row added or lost in between
    // shifts the later ones.
    Rows stubs = RowsFrom("Ombi_EnableAds", 63);
    // Must stop the test on a short run, since the fixed indexes below would read past the end of
    // the vector.
    ASSERT_EQ(stubs.size(), 63u);
    EXPECT_EQ(stubs[0], (std::pair<std::string, int32_t>{"Ombi_EnableAds", 5}));
    EXPECT_EQ(stubs[17], (std::pair<std::string, int32_t>{"clickable_add", 6}));
    // A count of -1 leaves the argument check to the stub itself, which is why it raises "Illegal
    // argument count" in the table of answers.
    EXPECT_EQ(stubs[61], (std::pair<std::string, int32_t>{"winphone_tile_cycle_images", -1}));
    EXPECT_EQ(stubs[62], (std::pair<std::string, int32_t>{"winphone_tile_small_background_image", 1}));

    // The console names: 348 in a row, the one with a space among them, every one answering -1.
    Rows console = RowsFrom("ps4_share_screenshot_enable", 348);
    ASSERT_EQ(console.size(), 348u);
    // The last name is checked along with the length, so the run must both start and end where
    // expected.
    EXPECT_EQ(console.back(), (std::pair<std::string, int32_t>{"switch_mask_profanity", 1}));
    // The space is part of the registered name, so the lookup has to match it exactly.
    int32_t spaced = -1;
    EXPECT_TRUE(Code_Function_Find("switch_controller_get_default joycon_assignment", &spaced));
    int32_t longest = -1;  // 65 characters: found by its whole name
    EXPECT_TRUE(Code_Function_Find("switch_irsensor_moment_config_set_preprocess_intensity_threshold", &longest));
    // Each name is called with one real whatever count it was registered with, because these stubs
    // give the same answer without depending on their arguments.
    for (const auto& [name, count] : console) {
        Outcome o = Call(name.c_str(), {V_Real(1)});
        EXPECT_EQ(o.result.real, -1.0) << name;
    }

    Rows shell = RowsFrom("win8_livetile_tile_notification", 54);
    ASSERT_EQ(shell.size(), 54u);
    // Indexes 32 and 33 mark the border between the two name groups: 33 rows up to the last win8
    // name, then 21 uwp rows, 54 in all.
    EXPECT_EQ(shell[32], (std::pair<std::string, int32_t>{"win8_livetile_notification_end", 0}));
    EXPECT_EQ(shell[33], (std::pair<std::string, int32_t>{"uwp_livetile_tile_clear", 0}));
    EXPECT_EQ(shell[53], (std::pair<std::string, int32_t>{"uwp_device_touchscreen_available", 0}));
}

} // namespace
