// Steam overlay, persona names, the user's ids, the application and its languages against the test
// double, and the optional interfaces missing.
#include "steam_fixture.h"

namespace {

using SteamFriends = SteamFixture;

// Page numbers 0 to 5 pick the names in this order. The log is cleared before each call and
// compared whole, so each page must cause exactly one library call. The numbers 6 and -1 lie just
// outside the range: the builtin answers 0 and the library isn't called.
TEST_F(SteamFriends, OverlayOpensItsSixPages)
{
    Start();
    const char* pages[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup", "Achievements"};
    for (int index = 0; index < 6; index++) {
        m_double.clearLog();
        EXPECT_EQ(Call(F_SteamActivateOverlay, {V_Real(index)}), 1.0);
        EXPECT_EQ(DoubleLog(), std::string("ActivateGameOverlay ") + pages[index] + "\n");
    }
    m_double.clearLog();
    EXPECT_EQ(Call(F_SteamActivateOverlay, {V_Real(6)}), 0.0);
    EXPECT_EQ(Call(F_SteamActivateOverlay, {V_Real(-1)}), 0.0);
    EXPECT_EQ(DoubleLog(), "");
}

// The activated flag follows the callback that Step() delivers, and each change writes one log
// line. Whether the overlay is enabled is a separate question that follows the knob at once, with
// no callback or Step() between.
TEST_F(SteamFriends, OverlayCallbackTurnsTheFlag)
{
    Start();
    EXPECT_EQ(Call(F_SteamIsOverlayActivated), 0.0);
    GameOverlayActivated_t open{1};
    m_double.queueCallback(STEAM_CB_GAME_OVERLAY_ACTIVATED, &open, sizeof open);
    EXPECT_EQ(Step(), "Steam overlay now active\n");
    EXPECT_EQ(Call(F_SteamIsOverlayActivated), 1.0);
    GameOverlayActivated_t closed{0};
    m_double.queueCallback(STEAM_CB_GAME_OVERLAY_ACTIVATED, &closed, sizeof closed);
    EXPECT_EQ(Step(), "Steam overlay now inactive\n");
    EXPECT_EQ(Call(F_SteamIsOverlayActivated), 0.0);
    EXPECT_EQ(Call(F_SteamIsOverlayEnabled), 1.0);
    m_double.setKnob(STEAM_KNOB_OVERLAY_ENABLED, 0);
    EXPECT_EQ(Call(F_SteamIsOverlayEnabled), 0.0);
}

// The log is compared whole, so the three calls must arrive in this order with nothing between
// them. The store form also passes a trailing 0 that the script never gave.
TEST_F(SteamFriends, OverlayFormsPassTheirArgumentsOn)
{
    Start();
    m_double.clearLog();
    EXPECT_EQ(Call(F_SteamActivateOverlayBrowser, {V_String("https://example.invalid/")}), 1.0);
    // The id goes in as a 64-bit integer because a double of this size steps by 16:
    // 0x0110000100000007 is 76561197960265735, and as a real it would round to 76561197960265728
    // and lose the 7.
    EXPECT_EQ(Call(F_SteamActivateOverlayUser, {V_String("steamid"), V_Int64(0x0110000100000007)}), 1.0);
    EXPECT_EQ(Call(F_SteamActivateOverlayStore, {V_Real(480)}), 1.0);
    EXPECT_EQ(DoubleLog(), "ActivateGameOverlayToWebPage https://example.invalid/\n"
                           "ActivateGameOverlayToUser steamid 76561197960265735\n"
                           "ActivateGameOverlayToStore 480 0\n");
}

TEST_F(SteamFriends, UserAndApplication)
{
    Start();
    // The low 32 bits are 0xFFFFFFF0, so the account id has its top bit set. It must come back as
    // 4294967280; read as a signed 32-bit number it would be -16.
    m_double.setKnob(STEAM_KNOB_STEAM_ID, int64_t(0x01100001FFFFFFF0));
    RValue id = CallValue(F_SteamGetUserSteamId);
    // The kind is checked as well as the value because this id is a multiple of 16, which a double
    // could hold exactly. The value alone would not show that the builtin returned an integer.
    EXPECT_EQ(RValue_Kind(&id), VALUE_INT64);
    EXPECT_EQ(id.v64, int64_t(0x01100001FFFFFFF0));
    EXPECT_EQ(Call(F_SteamGetUserAccountId), double(0xFFFFFFF0u));
    EXPECT_EQ(Call(F_SteamIsUserLoggedOn), 1.0);
    m_double.setKnob(STEAM_KNOB_LOGGED_ON, 0);
    EXPECT_EQ(Call(F_SteamIsUserLoggedOn), 0.0);
    EXPECT_EQ(Call(F_SteamGetAppId), 12345.0);
    EXPECT_EQ(CallText(F_SteamGetPersonaName), "Player One");
    EXPECT_EQ(CallText(F_SteamCurrentGameLanguage, {V_Real(0)}), "english");
    EXPECT_EQ(CallText(F_SteamAvailableLanguages, {V_Real(0)}), "english,german");
}

// With the pending knob on, the double has no name to give yet. The builtin still hands out a
// request id and asks the library for the user's information, but one Step() must bring no event.
TEST_F(SteamFriends, PersonaNameToFetchGivesAnIdAndNoEvent)
{
    Start();
    CaptureEvents();
    m_double.setKnob(STEAM_KNOB_USER_INFO_PENDING, 1);
    // Read before the call, because the returned id must equal what the counter held at that
    // moment.
    int32_t next = g_HttpNextId;
    EXPECT_EQ(Call(F_SteamGetUserPersonaName, {V_Int64(76561198000000001)}), double(next));
    EXPECT_NE(DoubleLog().find("RequestUserInformation 76561198000000001 1\n"), std::string::npos);
    Step();
    EXPECT_TRUE(s_events.empty());
}

// The known name's request takes an id of its own, so the request after it is numbered apart.
TEST_F(SteamFriends, KnownPersonaNameIsPostedAtOnce)
{
    Start();
    CaptureEvents();
    // Gives the double a name for this id. Rank and score, both 1, play no part here; the
    // leaderboard tests use the same table for their entries.
    m_double.addEntry(76561198000000002, 1, 1, "Alice", nullptr, 0);
    double first = Call(F_SteamGetUserPersonaName, {V_Int64(76561198000000002)});
    double second = Call(F_SteamGetUserPersonaName, {V_Int64(76561198000000002)});
    EXPECT_NE(first, second);
    Step();
    ASSERT_EQ(s_events.size(), 2u);
    // The whole map is compared, so an extra key fails as well as a wrong value. The id goes
    // through int first, since std::to_string of a double would add decimals, as in "7.000000".
    std::map<std::string, std::string> expected = {{"id", std::to_string(int(first))},
                                                   {"event_type", "user_persona_name"},
                                                   {"persona_name", "Alice"},
                                                   {"steamid", "i64:76561198000000002"}};
    EXPECT_EQ(s_events[0], expected);
    EXPECT_EQ(s_events[1].at("id"), std::to_string(int(second)));
    // The next request of another kind is numbered apart too.
    EXPECT_GT(Call(F_SteamUGCCreateItem, {V_Real(12345), V_Real(0)}), second);
}

// Friends, apps, remote storage and UGC are optional: the start goes on without them and their
// builtins answer as without Steam, but where the overlay and persona name name answers of their own.
TEST_F(SteamFriends, OptionalInterfacesMissing)
{
    // A null answer for the apps interface ends the binding: apps, remote storage and UGC stay null, while
    // friends, asked before it, is there.
    m_double.setKnob(STEAM_KNOB_NULL_INTERFACES, 1 << 6);
    // Bit 6 is the seventh request: user, friends, utilities, the two matchmaking interfaces and
    // user statistics come before it and are bound. That is enough for the start to succeed.
    std::string log = Start();
    ASSERT_TRUE(Steam_IsInitialised());
    // The null workshop interface is reported last and stops only the workshop's own set-up, not
    // the start as a whole.
    EXPECT_TRUE(Steam_InOrder(log, {"Steam - Steam_UGC_Init()\n", "Logged in steam user id 76561197960969438\n",
                                    "SteamUGC is NULL, stopping init\n"}));
    // Cleared after the start, so the empty log checked at the end speaks only for the builtin
    // calls that follow.
    m_double.clearLog();
    EXPECT_EQ(CallText(F_SteamGetPersonaName), "Player One");
    EXPECT_EQ(CallText(F_SteamCurrentGameLanguage, {V_Real(0)}), "");
    EXPECT_EQ(CallText(F_SteamAvailableLanguages, {V_Real(0)}), "");
    EXPECT_EQ(CallText(F_SteamFileRead, {V_String("a")}), "");
    using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);
    // One builtin call that must answer -1. The name serves only to mark a failing row in the
    // trace.
    struct Case {
        const char* name;
        Builtin builtin;
        std::vector<RValue> args;
    };
    Case cases[] = {
        {"file write", F_SteamFileWrite, {V_String("a"), V_String("b"), V_Real(1)}},
        {"file exists", F_SteamFileExists, {V_String("a")}},
        {"quota", F_SteamGetQuotaTotal, {}},
        {"share", F_SteamFileShare, {V_String("a")}},
        {"cloud for app", F_SteamIsCloudEnabledForApp, {}},
        {"download", F_SteamUGCDownload, {V_Int64(1), V_String("a")}},
        {"create item", F_SteamUGCCreateItem, {V_Real(1), V_Real(0)}},
        {"title", F_SteamUGCSetItemTitle, {V_Int64(1), V_String("t")}},
        {"progress", F_SteamUGCGetItemUpdateProgress, {V_Int64(1), V_Real(-1)}},
        {"subscribed count", F_SteamUGCNumSubscribedItems, {}},
        {"install info", F_SteamUGCGetItemInstallInfo, {V_Int64(1), V_Real(-1)}},
        {"send query", F_SteamUGCSendQuery, {V_Int64(1)}},
        {"query setter", F_SteamUGCQuerySetSearchText, {V_Int64(1), V_String("s")}},
    };
    // The reference is not const because the arguments are moved out of the row, so each row can
    // be called just once.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Call(c.builtin, std::move(c.args)), -1.0);
    }
    // This builtin answers with a 64-bit -1 instead of a real one, so it is checked apart from the
    // table, kind first.
    RValue query = CallValue(F_SteamUGCCreateQueryAll, {V_Real(0), V_Real(0), V_Real(1)});
    EXPECT_EQ(RValue_Kind(&query), VALUE_INT64);
    EXPECT_EQ(query.v64, -1);
    // Starting an update gives no -1 here: the result stays unwritten, which is why this call
    // can't be a row of the table either.
    RValue update = CallValue(F_SteamUGCStartItemUpdate, {V_Real(1), V_Int64(2)});
    EXPECT_TRUE(Builtin_Unwritten(update));
    // The required interfaces still answer.
    EXPECT_EQ(Call(F_SteamIsOverlayEnabled), 1.0);
    EXPECT_EQ(Call(F_SteamGetAppId), 12345.0);
    EXPECT_EQ(DoubleLog(), "");
}

// A null answer for friends ends the binding before the utilities and statistics the start needs, so Steam
// does not start and the friends builtins answer as without it.
TEST_F(SteamFriends, MissingFriendsInterfaceFailsTheStart)
{
    // Bit 1 is the second request, right after the user interface.
    m_double.setKnob(STEAM_KNOB_NULL_INTERFACES, 1 << 1);
    std::string log = Start();
    ASSERT_FALSE(Steam_IsInitialised());
    EXPECT_NE(log.find("SteamInit failed: "), std::string::npos);
    m_double.clearLog();
    // The same call gives "Player One" when only the later interfaces are missing; without a
    // started Steam the text is empty.
    EXPECT_EQ(CallText(F_SteamGetPersonaName), "");
    using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);
    struct Case {
        const char* name;
        Builtin builtin;
        std::vector<RValue> args;
    };
    // Page 0 is a valid page, so the -1 of the first row comes from the missing Steam and not from
    // the page check, which answers 0.
    Case cases[] = {
        {"overlay", F_SteamActivateOverlay, {V_Real(0)}},
        {"browser", F_SteamActivateOverlayBrowser, {V_String("u")}},
        {"user", F_SteamActivateOverlayUser, {V_String("d"), V_Int64(1)}},
        {"store", F_SteamActivateOverlayStore, {V_Real(1)}},
        {"persona request", F_SteamGetUserPersonaName, {V_Int64(1)}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Call(c.builtin, std::move(c.args)), -1.0);
    }
    EXPECT_EQ(DoubleLog(), "");
}

}  // namespace
