// Rich presence: the instance and its start, the native calls as the library would receive them,
// the social events and the setters, observed through a recorder in the extension-stub row.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "core/array.h"
#include "game_fixture.h"
#include "instance/instance.h"
#include "script/builtin_table.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"
#include "support/builtin_calls.h"

namespace {

// Object index by which the cases find the presence instance and count how many there are.
constexpr int32_t OBJECT_PELMO_MURMEL = 8;
// Each event these cases post goes out under this number; the map's "discord_event" entry is what
// tells them apart.
constexpr int32_t EVENT_SOCIAL = 70;

using Arguments = std::vector<std::string>;

// The cases play on one started game: the restart ends the presence instance and its globals.
class Presence : public CaseGame {
protected:
    Presence() : CaseGame(true) {}
    void SetUp() override
    {
        ASSERT_TRUE(StartGame()) << m_game.Output();
        // Recording is switched on after the start, so SetUp's own start adds nothing to the log a
        // case reads. A case that starts the game again has to switch it on again.
        GameHarness::RecordNativeCalls();
    }

    // pelmo_murmel_create with the library answering `answer`; the calls it made are cleared.
    std::string Create(std::vector<RValue> arguments, double answer = 0)
    {
        // The answer is queued before the script runs, because the script asks the library while
        // it runs. The default 0 stands for a failed start, so a case that needs a running library
        // passes 1.
        GameHarness::NativeAnswers().push_back(Real(answer));
        std::string result = Take(m_game.CallScript("pelmo_murmel_create", std::move(arguments)));
        return result;
    }
    // Looked up afresh at each use, so it stays right after a restart or a second create.
    CInstance* Instance() { return GameHarness::FirstInstanceOf(OBJECT_PELMO_MURMEL); }
    // Values are compared as described text: a number as 0, a string inside its own quotation
    // marks, an unset value as undefined, an array as array[length].
    std::string Variable(const char* name) { return Take(m_game.InstanceVariable(Instance(), name)); }
    // Keeps the argument lists of the stubbed native calls in call order and drops other logged
    // rows, such as social_handler. The function's name is not part of the result, so a call
    // without arguments shows as one empty list: {{}, {}} means two such calls.
    std::vector<Arguments> NativeCalls()
    {
        std::vector<Arguments> calls;
        for (const GameHarnessCall& call : GameHarness::Calls())
            if (call.name == "extension_stubfunc_real")
                calls.push_back(call.arguments);
        return calls;
    }
    void Clear() { GameHarness::Calls().clear(); }
    // Element i of an array value, described.
    static std::string Element(const RValue& array, int32_t i)
    {
        if (RValue_Kind(&array) != VALUE_ARRAY || i >= array.arr->m_length)
            return "<none>";
        return GameHarness_Describe(&array.arr->m_items[i]);
    }
};

// Follows the failing start: the library answers 0, yet the instance exists, its variables are
// reset and each of the six handler slots holds a pair of the dummy function and undefined user
// data.
TEST_F(Presence, CreateMakesOneInstanceResetsItAndReportsTheFailedStart)
{
    m_game.BeginCapture();
    EXPECT_EQ(Create({Text("app"), Text("store")}), "0");
    EXPECT_NE(m_game.EndCapture().find("Discord RPC not initalized!\n"), std::string::npos);
    ASSERT_NE(Instance(), nullptr);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJECT_PELMO_MURMEL), 1);
    EXPECT_EQ(m_game.GlobalReal("__pelmo_murmel"), Instance()->i_id);
    EXPECT_EQ(NativeCalls(), (std::vector<Arguments>{{"\"app\"", "\"store\""}}));
    EXPECT_EQ(Variable("Discord_initialized"), "0");
    EXPECT_EQ(Variable("Is_dirty"), "0");
    EXPECT_EQ(Variable("Is_ready"), "0");
    EXPECT_EQ(Variable("Last_error_code"), "undefined");
    EXPECT_EQ(Variable("Avatars"), "array[0]");
    EXPECT_EQ(Variable("Num_avatars"), "0");
    std::string dummy = std::to_string(m_game.ScriptId("pelmo_murmel_dummy_function"));
    // This value is the case's own and is released after the loop; the slots read through it are
    // borrowed and must not be released by themselves.
    RValue handlers = m_game.InstanceVariable(Instance(), "Handlers");
    // Has to stop the case on failure, because the loop below reads six slots without checking the
    // length again.
    ASSERT_EQ(GameHarness_Describe(&handlers), "array[6]");
    for (int32_t i = 0; i < 6; i++) {
        EXPECT_EQ(Element(handlers.arr->m_items[i], 0), dummy);
        EXPECT_EQ(Element(handlers.arr->m_items[i], 1), "undefined");
    }
    RValue_Release(&handlers);

    // A registration, then a second create: the same instance, the handlers reset, the library asked again.
    CInstance* first = Instance();
    // A row whose calls are logged under the given name; the registration scripts take its number
    // where the game would pass a function.
    int32_t row = GameHarness::AddLoggedRow("social_handler");
    Take(m_game.CallScript("pelmo_murmel_handler_on_ready", {Real(row), Text("user")}));
    Clear();
    EXPECT_EQ(Create({Text("app")}), "0");
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJECT_PELMO_MURMEL), 1);
    EXPECT_EQ(Instance(), first);
    EXPECT_EQ(NativeCalls(), (std::vector<Arguments>{{"\"app\"", "\"\""}})) << "one argument: an empty store id";
    handlers = m_game.InstanceVariable(Instance(), "Handlers");
    // Slot 0 held the logged row since the registration above, so finding the dummy there again
    // proves that the second create reset the handlers.
    EXPECT_EQ(Element(handlers.arr->m_items[0], 0), dummy);
    RValue_Release(&handlers);
}

// The setter marks the presence dirty although the start failed. Two steps then give two calls
// without arguments, one for each Step event, and a publish at End Step would show as additional
// entries.
TEST_F(Presence, StepCallsTheLibraryOnceWithoutArgumentsAndEndStepNotAtAll)
{
    Create({Text("app"), Text("store")});
    Take(m_game.CallScript("pelmo_murmel_set_state", {Text("dirty")}));
    Clear();
    m_game.Step(2);
    EXPECT_EQ(NativeCalls(), (std::vector<Arguments>{{}, {}})) << "dirty but not ready: nothing is published";
    EXPECT_EQ(Variable("Is_dirty"), "1");
}

TEST_F(Presence, TheStartSucceedsOnlyWhenTheLibraryAnswersOne)
{
    struct Case {
        double answer;
        const char* result;
    };
    // 2 fails and 1.000001 succeeds, so the script compares with 1 under a small tolerance and
    // does not merely test for a true value. A succeeding answer has to come last, because the
    // check after the loop needs a started library.
    for (const Case& c : {Case{0, "0"}, Case{2, "0"}, Case{1, "1"}, Case{1.000001, "1"}}) {
        SCOPED_TRACE(c.answer);
        // A start that succeeded is remembered and the library is not asked again, so each answer
        // needs a game started anew.
        ASSERT_TRUE(StartGame());
        GameHarness::RecordNativeCalls();
        EXPECT_EQ(Create({}, c.answer), c.result);
        EXPECT_EQ(NativeCalls(), (std::vector<Arguments>{{"\"undefined\"", "\"\""}}))
            << "no application id: the text of undefined";
        EXPECT_EQ(Variable("Discord_initialized"), c.result);
    }
    Clear();
    EXPECT_EQ(Create({Text("again")}), "1") << "started once: not asked again";
    EXPECT_EQ(NativeCalls(), std::vector<Arguments>{});
}

TEST_F(Presence, AReadyLibraryPublishesADirtyPresenceOnceAtEndStep)
{
    EXPECT_EQ(Create({Text("app")}, 1), "1");
    // The event is delivered during the next Step, not here, so both setters below run while the
    // presence is not ready yet.
    m_game.PostAsync(EVENT_SOCIAL, {{"discord_event", Text("ready")}});
    Take(m_game.CallScript("pelmo_murmel_set_details", {Text("d")}));
    Take(m_game.CallScript("pelmo_murmel_set_state", {Text("s")}));
    Clear();
    // One step covers the whole path: the callbacks call goes out, the posted event sets Is_ready,
    // and End Step finds the presence dirty and ready, publishes it and clears Is_dirty. Two
    // setters still lead to a single publish.
    m_game.Step();
    EXPECT_EQ(NativeCalls(), (std::vector<Arguments>{{}, {}})) << "the callbacks, then one publish";
    EXPECT_EQ(Variable("Is_ready"), "1");
    EXPECT_EQ(Variable("Is_dirty"), "0");
    Clear();
    m_game.Step();
    EXPECT_EQ(NativeCalls(), (std::vector<Arguments>{{}})) << "nothing changed: nothing published";
}

// Runs with a failed start, which does not keep events from being handled. The cases share one
// instance and build on each other, so their order matters.
TEST_F(Presence, SocialEventsUpdateTheStateAndCallTheirSlotsHandler)
{
    Create({Text("app")});
    int32_t row = GameHarness::AddLoggedRow("social_handler");
    // The order is that of the handler slots: entry i registers slot i and gets the user data
    // "user" followed by i, so the last logged argument tells which slot was called.
    const char* registrations[] = {"pelmo_murmel_handler_on_ready", "pelmo_murmel_handler_on_disconnected",
                                   "pelmo_murmel_handler_on_error", "pelmo_murmel_handler_on_join",
                                   "pelmo_murmel_handler_on_spectate", "pelmo_murmel_handler_on_join_request"};
    for (int slot = 0; slot < 6; slot++)
        Take(m_game.CallScript(registrations[slot], {Real(row), Text(("user" + std::to_string(slot)).c_str())}));
    struct Case {
        std::vector<std::pair<std::string, RValue>> map;
        Arguments handler; // empty: no handler call
        const char* isReady;
    };
    // Is_ready carries over from case to case: ready sets 1, error drops it to 0, the second ready
    // restores it so that disconnected has something to clear, and the remaining events leave it
    // at 0.
    std::vector<Case> cases;
    cases.push_back({{{"discord_event", Text("ready")}}, {"\"user0\""}, "1"});
    cases.push_back({{{"discord_event", Text("error")}, {"error_code", Real(7)}, {"msg", Text("bad")}},
                     {"7", "\"bad\"", "\"user2\""}, "0"});
    cases.push_back({{{"discord_event", Text("ready")}}, {"\"user0\""}, "1"});
    // The error code is a text here and a number in the error case; both reach the handler and
    // Last_error_code unconverted.
    cases.push_back({{{"discord_event", Text("disconnected")}, {"error_code", Text("4000")}, {"msg", Text("gone")}},
                     {"\"4000\"", "\"gone\"", "\"user1\""}, "0"});
    cases.push_back({{{"discord_event", Text("join")}, {"secret", Text("j")}}, {"\"j\"", "\"user3\""}, "0"});
    cases.push_back({{{"discord_event", Text("spectate")}, {"secret", Text("w")}}, {"\"w\"", "\"user4\""}, "0"});
    cases.push_back({{{"discord_event", Text("join_request")}, {"user_id", Text("u0")}, {"user_name", Text("n0")},
                      {"avatar", Text("a0")}},
                     {"\"u0\"", "\"n0\"", "\"a0\"", "\"user5\""}, "0"});
    // A second join request with another avatar, so that the list checked after the loop has to
    // grow to two entries and not just replace the first.
    cases.push_back({{{"discord_event", Text("join_request")}, {"user_id", Real(1)}, {"user_name", Text("n1")},
                      {"avatar", Text("a1")}},
                     {"1", "\"n1\"", "\"a1\"", "\"user5\""}, "0"});
    cases.push_back({{{"discord_event", Text("elsewhere")}}, {}, "0"});
    // A map without a "discord_event" entry must neither raise an error nor call a handler.
    cases.push_back({{{"status", Text("ready")}}, {}, "0"});
    for (Case& c : cases) {
        SCOPED_TRACE(GameHarness_Describe(&c.map.back().second));
        Clear();
        m_game.PostAsync(EVENT_SOCIAL, c.map);
        m_game.Step();
        std::vector<Arguments> handled;
        for (const GameHarnessCall& call : GameHarness::Calls())
            if (call.name == "social_handler")
                handled.push_back(call.arguments);
        // The same row sits in all six slots, so comparing the whole list also catches an event
        // that calls a second handler.
        EXPECT_EQ(handled, c.handler.empty() ? std::vector<Arguments>{} : std::vector<Arguments>{c.handler});
        EXPECT_EQ(Variable("Is_ready"), c.isReady);
        for (auto& entry : c.map)
            RValue_Release(&entry.second);
    }
    // The disconnected case came after the error case and replaced its 7 and "bad"; the joins that
    // followed left both variables alone.
    EXPECT_EQ(Variable("Last_error_code"), "\"4000\"");
    EXPECT_EQ(Variable("Last_error_msg"), "\"gone\"");
    EXPECT_EQ(Variable("Num_avatars"), "2");
    RValue avatars = m_game.InstanceVariable(Instance(), "Avatars");
    ASSERT_EQ(GameHarness_Describe(&avatars), "array[2]");
    // Each avatar is kept in an array of its own with one element, hence the element read inside
    // the item.
    EXPECT_EQ(Element(avatars.arr->m_items[0], 0), "\"a0\"");
    EXPECT_EQ(Element(avatars.arr->m_items[1], 0), "\"a1\"");
    EXPECT_EQ(GameHarness_Describe(&avatars.arr->m_items[1]), "array[1]");
    RValue_Release(&avatars);
}

TEST_F(Presence, ARegistrationWithOneArgumentPassesUndefinedLastAndOneBeforeTheInstanceIsLost)
{
    int32_t row = GameHarness::AddLoggedRow("social_handler");
    // Without an instance there is nowhere to keep the handler, and the create that follows fills
    // the slots with the dummy.
    Take(m_game.CallScript("pelmo_murmel_handler_on_join", {Real(row), Text("early")}));
    Create({Text("app")});
    m_game.PostAsync(EVENT_SOCIAL, {{"discord_event", Text("join")}, {"secret", Text("s")}});
    Clear();
    m_game.Step();
    EXPECT_TRUE(GameHarness::Calls().size() == 1u) << "only the step's native call: the dummy handled the join";

    Take(m_game.CallScript("pelmo_murmel_handler_on_join", {Real(row)}));
    m_game.PostAsync(EVENT_SOCIAL, {{"discord_event", Text("join")}, {"secret", Text("s")}});
    Clear();
    m_game.Step();
    // The step's native call is logged first and the handler second, which is why index 1 is read
    // below. The user data left out at registration arrives as undefined.
    ASSERT_EQ(GameHarness::Calls().size(), 2u);
    EXPECT_EQ(GameHarness::Calls()[1].arguments, (Arguments{"\"s\"", "undefined"}));
}

TEST_F(Presence, SettersHandTheirValuesToTheLibrary)
{
    struct Case {
        const char* script;
        std::vector<RValue> arguments;
        Arguments native;
    };
    // Defaults differ by script: set_state hands a missing argument on as undefined, while the
    // image texts and the party id become empty strings. The party id is the script's last
    // argument but the library's first.
    std::vector<Case> cases;
    cases.push_back({"pelmo_murmel_set_details", {Text("d")}, {"\"d\""}});
    cases.push_back({"pelmo_murmel_set_state", {}, {"undefined"}});
    cases.push_back({"pelmo_murmel_set_large_image", {Text("k")}, {"\"k\"", "\"\""}});
    cases.push_back({"pelmo_murmel_set_large_image", {Undefined(), Undefined()}, {"\"\"", "\"\""}});
    cases.push_back({"pelmo_murmel_set_small_image", {Text("k"), Text("t")}, {"\"k\"", "\"t\""}});
    cases.push_back({"pelmo_murmel_set_party", {Real(2), Real(4)}, {"\"\"", "2", "4"}});
    cases.push_back({"pelmo_murmel_set_party", {Real(2), Real(4), Text("p")}, {"\"p\"", "2", "4"}});
    // The flag turns into 1 above one half: 0.6 gives 1, while exactly 0.5 gives 0, as does
    // leaving it out.
    cases.push_back({"pelmo_murmel_set_match_secret", {Text("s"), Real(0.6)}, {"\"s\"", "1"}});
    cases.push_back({"pelmo_murmel_set_match_secret", {Text("s"), Real(0.5)}, {"\"s\"", "0"}});
    cases.push_back({"pelmo_murmel_set_match_secret", {Text("s")}, {"\"s\"", "0"}});
    cases.push_back({"pelmo_murmel_set_join_secret", {Text("j")}, {"\"j\""}});
    cases.push_back({"pelmo_murmel_set_spectate_secret", {Real(3)}, {"3"}});
    cases.push_back({"pelmo_murmel_respond_to_join", {Text("u"), Real(1)}, {"\"u\"", "1"}});

    // Without an instance nothing happens at all.
    for (Case& c : cases) {
        // The call takes over the values it is given, and the second loop needs them again, so
        // this round passes copies that hold references of their own.
        std::vector<RValue> copies;
        for (RValue& a : c.arguments) {
            RValue copy = Undefined();
            RValue_Assign(&copy, &a);
            copies.push_back(copy);
        }
        Take(m_game.CallScript(c.script, std::move(copies)));
    }
    EXPECT_TRUE(GameHarness::Calls().empty());

    Create({Text("app")});
    for (Case& c : cases) {
        SCOPED_TRACE(c.script);
        Clear();
        // Running the create event again puts Is_dirty back to 0, so the check below sees the
        // effect of this one setter. It makes no native call, or the comparison would find an
        // additional entry.
        Take(m_game.CallScript("pelmoMurmel_event_create", {}, Instance()));
        Take(m_game.CallScript(c.script, std::move(c.arguments)));
        EXPECT_EQ(NativeCalls(), std::vector<Arguments>{c.native});
        // Answering a join request changes nothing in the presence, so it is the one script here
        // that leaves Is_dirty at 0.
        bool marks = std::string(c.script) != "pelmo_murmel_respond_to_join";
        EXPECT_EQ(Variable("Is_dirty"), marks ? "1" : "0");
    }
}

TEST_F(Presence, TimestampsAreUnixTimesInHalves)
{
    Create({Text("app")});
    // Taken before the call, so the timestamp can be no smaller; the two seconds allowed above it
    // cover a slow run.
    double now = double(std::time(nullptr));
    Clear();
    Take(m_game.CallScript("pelmo_murmel_set_timestamps", {Real(0)}));
    ASSERT_EQ(NativeCalls().size(), 1u);
    Arguments call = NativeCalls()[0];
    ASSERT_EQ(call.size(), 4u);
    // Skips the six characters of "int64:" to reach the digits.
    long long low = std::atoll(call[0].c_str() + 6);
    EXPECT_EQ(call[0].substr(0, 6), "int64:");
    EXPECT_GE(low, (long long)now);
    EXPECT_LE(low, (long long)now + 2);
    EXPECT_EQ(call[1], "int64:0");
    EXPECT_EQ(call[2], "0") << "an end not given stays a real zero";
    EXPECT_EQ(call[3], "0");

    // With the clock at 100000 s after 1970, offsets land on chosen times.
    GameHarness::FixDateTime(25569.0 + 100000.0 / 86400.0);
    struct Case {
        std::vector<RValue> arguments;
        Arguments native;
    };
    // The library gets four values: low and high half of the start, then low and high half of the
    // end. Each offset is added to the fixed 100000.
    std::vector<Case> cases;
    // The sum is 4294967301, which is 2^32 + 5: low half 5, high half 1.
    cases.push_back({{Real(4294967301.0 - 100000)}, {"int64:5", "int64:1", "0", "0"}});
    // The sum is -1, whose low 32 bits are all set (4294967295) while the high half keeps the sign
    // as -1.
    cases.push_back({{Real(-100001)}, {"int64:4294967295", "int64:-1", "0", "0"}});
    // An undefined start stays a pair of real zeros. The text "-100000" is converted to a number
    // and lands on time 0, which shows as int64 zeros because a time was given.
    cases.push_back({{Undefined(), Text("-100000")}, {"0", "0", "int64:0", "int64:0"}});
    // Fractions are cut off after the addition: 100000.9 becomes 100000 and 99999.5 becomes 99999.
    cases.push_back({{Real(0.9), Real(-0.5)}, {"int64:100000", "int64:0", "int64:99999", "int64:0"}});
    for (Case& c : cases) {
        Clear();
        Take(m_game.CallScript("pelmo_murmel_set_timestamps", std::move(c.arguments)));
        EXPECT_EQ(NativeCalls(), std::vector<Arguments>{c.native});
    }
}

// A builtin row called as a script calls it.
RValue CallRow(const char* name, std::vector<RValue> arguments)
{
    // The global object stands in as the calling instance, so builtins can be called without an
    // instance of the game.
    return Builtin_Call(name, std::move(arguments), reinterpret_cast<CInstance*>(g_GlobalObject));
}

TEST_F(Presence, UnixTimestampCountsSecondsAndPutsTheZoneBackOnEveryExit)
{
    // A known zone is chosen first, so the later reads can tell whether the script put it back.
    Take(CallRow("date_set_timezone", {Real(0)}));
    // Day 25569 is the start of 1970, so 25570 lies one day of 86400 seconds after it and 25568
    // the same distance before it.
    EXPECT_EQ(Take(m_game.CallScript("qslscripts_unix_timestamp", {Real(25570)})), "86400");
    EXPECT_EQ(Take(m_game.CallScript("qslscripts_unix_timestamp", {Real(25568)})), "86400")
        << "before 1970: the positive distance";
    EXPECT_EQ(Take(CallRow("date_get_timezone", {})), "0");

    // A date-time that cannot be converted raises between the two zone changes.
    RValue array = CallRow("array_create", {Real(1)});
    bool raised = false;
    try {
        Take(m_game.CallScript("qslscripts_unix_timestamp", {array}));
    } catch (ZyQSLException& exception) {
        raised = true;
        // The caught exception carries a script value that the catcher has to release.
        RValue_Release(&exception.value);
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(Take(CallRow("date_get_timezone", {})), "0") << "the zone the game chose survives the error";
}

} // namespace
