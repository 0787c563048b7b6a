// The story dialogue dispatcher's entry: its initialiser, the closing of open boxes, the caller's
// reset, requests that select nothing, no phone and two phones, a request from a page script of the
// box it replaces; the conversation builder's arrays; and what the conversations' pages hold.
#include "call_script_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

#include <algorithm>
#include <set>

#include "game/scripts/conversation.h"
#include "script/code_variable.h"

namespace {

// The progress a request may touch.
const char* const kProgress[] = {"vure_rank",  "dialogue_part", "vure_notes", "dizorezi_navigator_manual",
                                 "vure_talk",  "knows_vodi",    "ap",         "g_rank"};

// The helpers serve one pattern: spoil the caller's variables, take a snapshot of the progress,
// send a request, then compare. Values come back from the game as text, so the checks compare
// strings: a number reads as "1" and an instance as "#" followed by its id.
class CallScriptEntry : public CallScriptTest {
protected:
    // The values come back in the order of kProgress, so two snapshots can be compared with a
    // plain == and a change to one of the variables makes them differ.
    std::vector<std::string> ProgressNow()
    {
        std::vector<std::string> values;
        for (const char* name : kProgress)
            values.push_back(Progress(name));
        return values;
    }
    // The caller's eleven page variables set to values of some other conversation.
    void DirtyCaller(CInstance* caller)
    {
        // 7 is none of the values ExpectCallerReset looks for, so a variable the dispatcher skips
        // still reads "7" and fails there.
        for (const char* name : {"myTextbox", "myText", "mySpeaker", "myEffects", "myTextSpeed", "myTypes",
                                 "myNextLine", "myScripts", "myTextCol", "myEmotion", "myEmote"})
            CallWith("variable_instance_set", {Real(caller->i_id), Text(name), Real(7)});
    }
    void ExpectCallerReset(CInstance* caller)
    {
        // These must stay the same eleven names DirtyCaller writes. A name missing there might
        // already hold its default and would then pass without a reset having happened.
        const std::pair<const char*, const char*> defaults[] = {
            {"myTextbox", "-4"}, {"myText", "-1"},    {"mySpeaker", "-1"}, {"myEffects", "0"},
            {"myTextSpeed", "0"}, {"myTypes", "0"},   {"myNextLine", "0"}, {"myScripts", "0"},
            {"myTextCol", "0"},  {"myEmotion", "0"}, {"myEmote", "-1"}};
        for (const auto& [name, value] : defaults)
            EXPECT_EQ(Variable(caller, name), value) << name;
    }
    // Page texts of the open box.
    std::vector<std::string> Pages()
    {
        std::vector<std::string> pages;
        for (int32_t p = 0; p < BoxLength("text"); p++) {
            std::string text = BoxElement("text", p);
            // A string element is rendered with its quotes, so the first and last characters are
            // cut: "Pick one." in quotes becomes the bare sentence. Anything shorter than two
            // characters is kept as it is, which also keeps size() - 2 from wrapping around.
            pages.push_back(text.size() >= 2 ? text.substr(1, text.size() - 2) : text);
        }
        return pages;
    }
    // The state is written before the request and is not put back afterwards, so a later call in
    // the same test inherits it and need only name what changes. Without an open box the result is
    // an empty list, so callers check the size before they index.
    std::vector<std::string> PagesOf(const char* id, std::vector<std::pair<const char*, double>> state = {})
    {
        for (const auto& [name, value] : state)
            SetProgress(name, value);
        Request(id);
        return Box() ? Pages() : std::vector<std::string>{};
    }
    // The first page whose text holds the phrase, -1 when none does.
    static int PageWith(const std::vector<std::string>& pages, const char* phrase)
    {
        // The search is case-sensitive and stops at the first hit, so a phrase that also occurs on
        // an earlier page reports that earlier page.
        for (size_t p = 0; p < pages.size(); p++)
            if (pages[p].find(phrase) != std::string::npos)
                return int(p);
        return -1;
    }
    // Sends a single frame of input, with space down or with a default-built frame. Two presses
    // need a Key(false) between them, or space would simply stay held.
    void Key(bool space)
    {
        GamePlaybackFrame frame;
        if (space)
            frame = Space();
        Input(frame);
    }
};

TEST_F(CallScriptEntry, TheInitialiserBindsTheDispatcherToTheGlobalScope)
{
    RValue method = m_game.Global("call_script");
    ASSERT_EQ(RValue_Kind(&method), VALUE_OBJECT);
    RValue index = CallValue("method_get_index", {method});
    EXPECT_EQ(Deep(&index), std::to_string(m_game.ScriptId("call_script")));
    RValue_Release(&index);
    RValue self = CallValue("method_get_self", {m_game.Global("call_script")});
    ASSERT_EQ(RValue_Kind(&self), VALUE_OBJECT);
    // The two pointers have different types, so both are cast to void* to compare identity: it
    // must be the global object itself and not one with equal contents.
    EXPECT_EQ(static_cast<void*>(self.obj), static_cast<void*>(g_GlobalObject)) << "bound to the global scope";
    RValue_Release(&self);
}

TEST_F(CallScriptEntry, ARequestClosesTheOpenBoxResetsItsCallerAndOpensAtThePhone)
{
    SetProgress("vure_rank", 4);
    OpenBox();
    CInstance* caller = Caller();
    DirtyCaller(caller);
    // The count of boxes is 1 before and after the request, so only a changed id proves that the
    // old box was replaced.
    int32_t old = Box()->i_id;
    EXPECT_EQ(Request("rnk"), "undefined");
    ExpectCallerReset(caller);
    ASSERT_EQ(Boxes(), 1);
    EXPECT_NE(Box()->i_id, old);
    EXPECT_EQ(Box()->i_x, 513);
    EXPECT_EQ(Box()->i_y, 605);
    EXPECT_EQ(Variable(m_phone, "myTextbox"), "#" + std::to_string(Box()->i_id));
    EXPECT_EQ(BoxLength("text"), 3);

    // The phone itself asking: its own variables are reset, then the box is its again.
    DirtyCaller(m_phone);
    EXPECT_EQ(Request({Text("demo")}, m_phone), "undefined");
    ASSERT_EQ(Boxes(), 1);
    EXPECT_EQ(BoxLength("text"), 10);
    // This pair fixes the order of the steps. The reset sets myTextbox to -4, so it has to come
    // before the new box is stored; done the other way round, the phone would lose hold of its box
    // while myText would still look right.
    EXPECT_EQ(Variable(m_phone, "myTextbox"), "#" + std::to_string(Box()->i_id));
    EXPECT_EQ(Variable(m_phone, "myText"), "-1");
}

TEST_F(CallScriptEntry, RequestsThatSelectNothingCloseTheBoxAndChangeNothing)
{
    struct Case {
        const char* label;
        std::vector<RValue> arguments;
        double rank;
    };
    std::vector<Case> cases;
    cases.push_back({"letter case", {Text("Chat")}, 1});
    cases.push_back({"upper case", {Text("RNK")}, 1});
    cases.push_back({"a trailing blank", {Text("rnk ")}, 1});
    cases.push_back({"a leading blank", {Text(" manual")}, 1});
    cases.push_back({"empty", {Text("")}, 1});
    cases.push_back({"a number", {Real(5)}, 1});
    cases.push_back({"undefined", {Undefined()}, 1});
    cases.push_back({"no argument", {}, 1});
    // 0 and 10 lie just outside the ranks 1 to 9 that have a wake-up greeting, so these four cases
    // test both edges of the range with an id that is otherwise valid.
    cases.push_back({"rnk at rank 0", {Text("rnk")}, 0});
    cases.push_back({"rnk at rank 10", {Text("rnk")}, 10});
    cases.push_back({"wakeup at rank 0", {Text("wakeup")}, 0});
    cases.push_back({"wakeup at rank 10", {Text("wakeup")}, 10});
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetProgress("vure_rank", c.rank);
        // Each case needs a fresh box, since the request of the case before it has closed the last
        // one.
        OpenBox();
        ASSERT_EQ(Boxes(), 1);
        DirtyCaller(Caller());
        // Taken after vure_rank is set, so the case's own rank belongs to the snapshot and a
        // request that altered it would be noticed.
        std::vector<std::string> before = ProgressNow();
        // Cleared after OpenBox, so whatever is recorded from here on comes from the request
        // alone.
        DialogueCalls().clear();
        // The arguments are moved out, which is why the loop takes each case by non-const
        // reference; c.arguments must not be read after this line.
        EXPECT_EQ(Request(std::move(c.arguments)), "undefined");
        EXPECT_EQ(Boxes(), 0);
        EXPECT_TRUE(DialogueCalls().empty());
        EXPECT_EQ(ProgressNow(), before);
        // The reset does not depend on a match: the caller gets its defaults back even when no
        // conversation is chosen.
        ExpectCallerReset(Caller());
    }
}

TEST_F(CallScriptEntry, WithoutAPhoneOnlyTheCloseAndTheResetHappen)
{
    DestroyEvery(OBJ_PHONE);
    // With phones present, a manual request moves this counter: the two-phone test sees 1 become
    // 3. Unchanged progress here therefore shows that the conversation was never selected.
    SetProgress("dizorezi_navigator_manual", 1);
    for (const char* id : {"manual", "notes", "rnk", "demo"}) {
        SCOPED_TRACE(id);
        OpenBox();
        DirtyCaller(Caller());
        DialogueCalls().clear();
        std::vector<std::string> before = ProgressNow();
        EXPECT_EQ(Request(id), "undefined");
        EXPECT_EQ(Boxes(), 0);
        EXPECT_EQ(ProgressNow(), before);
        ExpectCallerReset(Caller());
        EXPECT_TRUE(DialogueCalls().empty());
    }
}

TEST_F(CallScriptEntry, TwoPhonesSelectTwiceAndTheSecondFindsTheBox)
{
    CInstance* second = MakePhone();
    ASSERT_NE(second, nullptr);
    // The second phone gets a place of its own, so the position of the box tells which of the two
    // opened it.
    second->i_x = 100;
    second->i_y = 50;
    SetProgress("dizorezi_navigator_manual", 1);
    SetProgress("vure_notes", 5);
    Request("manual");
    // Both phones reach the dialogue call, though only one box results. The counter shows the same
    // doubling, going from 1 to 3 on a single request.
    EXPECT_EQ(DialogueCalls().size(), 2u);
    EXPECT_EQ(Progress("dizorezi_navigator_manual"), "3");
    ASSERT_EQ(Boxes(), 1);
    std::vector<CInstance*> phones = GameHarness::InstancesOf(OBJ_PHONE);
    ASSERT_EQ(phones.size(), 2u);
    // The phone the with-block visits first holds the box, at its place; the other opened nothing.
    std::string box = "#" + std::to_string(Box()->i_id);
    int holders = 0;
    for (CInstance* phone : phones) {
        if (Variable(phone, "myTextbox") != box)
            continue;
        holders++;
        EXPECT_EQ(Box()->i_x, phone->i_x);
        EXPECT_EQ(Box()->i_y, phone->i_y);
    }
    // Exactly one holder is required, without saying which phone it is, so the test does not
    // depend on the order in which the instances are visited.
    EXPECT_EQ(holders, 1);

    Request("notes");
    // Two more calls on top of the two from the manual. The 23 pages below show that the manual's
    // box was replaced by the notes and not merely left open.
    EXPECT_EQ(DialogueCalls().size(), 4u);
    EXPECT_EQ(Progress("vure_notes"), "7");
    EXPECT_EQ(Boxes(), 1);
    EXPECT_EQ(BoxLength("text"), 23);
}

// A conversation built from records whose choice runs [call_script, "rnk"]: the record's arrays as
// passed, then the request from the option script replaces the box with the rank status.
TEST_F(CallScriptEntry, AnOptionScriptRequestReplacesItsBoxWithTheNewConversation)
{
    // The script indices are looked up by name at run time and reused in the expected text below,
    // so the test holds no fixed script numbers.
    int32_t index = -1;
    ASSERT_TRUE(Code_Function_Find("qsl_Script_call_script", &index));
    int32_t change = -1;
    ASSERT_TRUE(Code_Function_Find("qsl_Script_change_variable", &change));
    // The page records keep pointers to these two entries, so both must stay alive until the
    // conversation has been built and opened.
    FunctionRefEntry callScript = {"qsl_Script_call_script", index};
    FunctionRefEntry changeVariable = {"qsl_Script_change_variable", change};
    // An argument with a null text is passed as its number, otherwise the text is passed:
    // {nullptr, 16}, {"knows_vodi", 0}, {nullptr, 1} arrives as 16, "knows_vodi", 1. Fields left
    // out, such as the emotion of the last two pages or the script of the second option, arrive as
    // 0.
    const ConversationPage pages[] = {
        {.speaker = OBJ_PHONE, .emotion = 6, .text = "Pick one.",
         .script = {.function = &changeVariable, .argumentCount = 3, .arguments = {{nullptr, 16}, {"knows_vodi", 0}, {nullptr, 1}}}},
        {.speaker = OBJ_NARRATOR, .emotion = 1, .optionCount = 2, .options = {"Status", "Stay"}, .targets = {2, 3},
         .optionScripts = {{.function = &callScript, .argumentCount = 1, .arguments = {{"rnk", 0}}}}},
        {.speaker = OBJ_PHONE, .text = "Never shown A.", .nextLine = -1},
        {.speaker = OBJ_NOTICE, .text = "* Never shown B."},
    };
    // The flags choose which optional arrays are built. Types, next lines, scripts and emotions
    // are named here, and the three arrays not named are passed as -1 in the expected list below.
    const Conversation conversation =
        Conversation_Of(pages, 9, CONVERSATION_TYPES | CONVERSATION_NEXT_LINE | CONVERSATION_SCRIPTS | CONVERSATION_EMOTION);
    SetProgress("vure_rank", 1);
    SetProgress("knows_vodi", 0);
    // This opens the box directly and not through the dispatcher, so a single dialogue call is on
    // record until the option script makes its request.
    Conversation_Open(m_phone, m_phone, conversation);

    ASSERT_EQ(DialogueCalls().size(), 1u);
    // Arrays are compared in rendered form, one entry for each argument. In the scripts entry,
    // page 0 holds one call, [change, 16, "knows_vodi", 1], while the choice page holds a list
    // with one entry per option: the rnk call, then 0 for "Stay".
    const std::vector<std::string> passed = {
        "[\"Pick one.\", [\"Status\", \"Stay\"], \"Never shown A.\", \"* Never shown B.\"]",
        "[19, 57, 19, 49]",
        "-1",
        "-1",
        "[0, 1, 0, 0]",
        "[0, [2, 3], -1, 0]",
        "[[" + std::to_string(change) + ", 16, \"knows_vodi\", 1], [[" + std::to_string(index) + ", \"rnk\"], 0], 0, 0]",
        "-1",
        "[6, 1, 0, 0]",
    };
    EXPECT_EQ(DialogueCalls()[0].arguments, passed);
    ASSERT_EQ(Boxes(), 1);
    // The id is kept so that the later checks can tell the menu's box from the one that replaces
    // it.
    int32_t menu = Box()->i_id;

    // Page 0 typed out and left: its script runs; page 1 is the choice; the first option confirmed.
    Key(true);
    Key(false);
    Key(true);
    Key(false);
    // The variable was set to 0 before opening, so the 1 can only come from the script of page 0,
    // run as that page was left.
    EXPECT_EQ(Progress("knows_vodi"), "1");
    ASSERT_EQ(Boxes(), 1);
    ASSERT_EQ(BoxValue("page"), "1");
    Key(true);
    // Nine steps must leave the menu in place and the tenth must replace it, which pins the delay
    // from both sides.
    m_game.Step(9);
    ASSERT_EQ(Boxes(), 1);
    EXPECT_EQ(Box()->i_id, menu) << "the option waits its ten steps";
    m_game.Step(1);
    ASSERT_EQ(Boxes(), 1);
    EXPECT_NE(Box()->i_id, menu);
    EXPECT_EQ(BoxValue("page"), "0");
    EXPECT_EQ(BoxLength("text"), 3) << "the rank-1 status";
    ASSERT_EQ(DialogueCalls().size(), 2u);
    // The chosen option also had page 2 as its target. These extra steps show that the old box's
    // jump does not carry over to the new box, which stays on page 0.
    m_game.Step(5);
    ASSERT_EQ(Boxes(), 1);
    EXPECT_EQ(BoxValue("page"), "0");
    for (const std::string& page : Pages())
        EXPECT_EQ(page.find("Never shown"), std::string::npos);
}

TEST_F(CallScriptEntry, TheConversationsHoldWhatTheirRolesAsk)
{
    // Rank 5 and 6: the versions share their first and their last page.
    std::vector<std::string> calm = PagesOf("rnk", {{"vure_rank", 5}, {"t_rank", 3}});
    // Only t_rank is given, as vure_rank is still 5 from the call before. The strong case further
    // down relies on rank 6 in the same way.
    std::vector<std::string> low = PagesOf("rnk", {{"t_rank", 0}});
    ASSERT_EQ(calm.size(), 2u);
    ASSERT_EQ(low.size(), 3u);
    EXPECT_EQ(calm[0], low[0]);
    EXPECT_NE(calm[1], low[1]);
    std::vector<std::string> weak = PagesOf("rnk", {{"vure_rank", 6}, {"autofire", 8}});
    std::vector<std::string> strong = PagesOf("rnk", {{"autofire", 40}});
    ASSERT_EQ(weak.size(), 5u);
    ASSERT_EQ(strong.size(), 4u);
    EXPECT_EQ(weak.back(), strong.back());
    EXPECT_NE(weak[0], strong[0]);

    // The farewells: ranks 0 and 1 say one goodbye, the ranks after it their own.
    std::vector<std::string> byeEarly = PagesOf("bye", {{"vure_rank", 0}});
    ASSERT_EQ(byeEarly.size(), 1u);
    EXPECT_EQ(PagesOf("bye", {{"vure_rank", 1}}), byeEarly);
    EXPECT_NE(PagesOf("bye", {{"vure_rank", 2}}), byeEarly);

    // The notices: the stat credited, the part complete, the other three still needed.
    const char* stats[4] = {"Grounding", "Adamant", "Therapeutics", "Optimism"};
    const char* ids[4] = {"g_rank", "a_rank", "t_rank", "o_rank"};
    for (int part = 0; part < 4; part++) {
        SCOPED_TRACE(ids[part]);
        std::vector<std::string> notice = PagesOf(ids[part]);
        ASSERT_EQ(notice.size(), 3u);
        EXPECT_NE(notice[0].find(stats[part]), std::string::npos);
        EXPECT_NE(notice[1].find("Part " + std::to_string(part + 1)), std::string::npos);
        EXPECT_NE(notice[1].find("DIZOREZI NAVIGATOR"), std::string::npos);
        // The two sides must agree for every stat: the one just credited has to be absent and the
        // others present. For part 0, "Grounding" must be missing from the page while the other
        // three names appear.
        for (int other = 0; other < 4; other++)
            EXPECT_EQ(notice[2].find(stats[other]) != std::string::npos, other != part) << stats[other];
        // Asking a second time must give the same text, so the notice does not change with
        // repetition.
        EXPECT_EQ(PagesOf(ids[part]), notice);
    }

    // The manual: opened, its pieces in the document's order, closed.
    std::vector<std::string> manual = PagesOf("manual");
    ASSERT_EQ(manual.size(), 15u);
    EXPECT_NE(manual[0].find("open"), std::string::npos);
    // rfind with position 0 can only match at the very start, so this tests for a prefix without
    // searching the whole page.
    EXPECT_EQ(manual[1].rfind("* The DIZOREZI NAVIGATOR is", 0), 0u);
    int previous = 0;
    for (const char* phrase : {"To build the DIZOREZI NAVIGATOR", "Grounding", "Adamant", "Therapeutics", "Optimism",
                               "Ok, you already know", "at their best", "An important function", "contact"}) {
        int page = PageWith(manual, phrase);
        // The pages must rise strictly, so two phrases on one page fail. A phrase that is not
        // found gives -1 and fails here too.
        EXPECT_GT(page, previous) << phrase;
        EXPECT_LT(page, 14) << phrase;
        previous = page;
    }
    EXPECT_EQ(manual[14], "* You've reached the end of the manual.");

    // The notes: opened by a notice, then Vure telling the document's sections in order.
    std::vector<std::string> notes = PagesOf("notes");
    ASSERT_EQ(notes.size(), 23u);
    EXPECT_EQ(notes[0].rfind("* ", 0), 0u);
    EXPECT_EQ(notes[1].rfind("Hey there, Player!", 0), 0u);
    // Starting from 1 keeps the notice and the greeting out of the search, so the first section
    // must begin on page 2 or later.
    previous = 1;
    for (const char* phrase : {"G.PHENOMENON", "video games", "world machine", "intent", "what a UNI-LINE is",
                               "A UNI-LINE is", "Anyways", "All the best"}) {
        int page = PageWith(notes, phrase);
        EXPECT_GT(page, previous) << phrase;
        previous = page;
    }

    // Demo unlock: the long version's pages 0, 1, 2, 3 and 10 are the short one's 0, 1, 2, 4 and 5.
    std::vector<std::string> finished = PagesOf("demo_unlock", {{"vure_rank", 10}, {"ap", 77}});
    std::vector<std::string> unfinished = PagesOf("demo_unlock", {{"vure_rank", 3}});
    ASSERT_EQ(finished.size(), 11u);
    ASSERT_EQ(unfinished.size(), 6u);
    // Each pair is the long version's page, then the short one's. The short version's page 3 has
    // no partner, and neither do the long version's pages 4 to 9, which the checks below cover.
    const std::pair<int, int> shared[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {10, 5}};
    for (const auto& [longPage, shortPage] : shared)
        EXPECT_EQ(finished[longPage], unfinished[shortPage]) << longPage;
    EXPECT_NE(unfinished[3], finished[3]);
    for (int p = 4; p < 10; p++)
        EXPECT_EQ(std::find(unfinished.begin(), unfinished.end(), finished[p]), unfinished.end()) << p;
    // The text speaks of 500 AP, yet the counter keeps the 77 set above: the request itself awards
    // nothing.
    EXPECT_EQ(Progress("ap"), "77");
    EXPECT_NE(PageWith(finished, "500 AP"), -1);

    // The documents, the notices and the demo are the same at every rank and counter.
    for (const char* id : {"manual", "notes", "demo", "o_rank"}) {
        SCOPED_TRACE(id);
        std::vector<std::string> early = PagesOf(id, {{"vure_rank", 0}, {"dialogue_part", 0}});
        // Two empty lists would compare equal, so this makes sure that a conversation really
        // opened before the comparison below.
        EXPECT_FALSE(early.empty());
        EXPECT_EQ(PagesOf(id, {{"vure_rank", 9}, {"dialogue_part", 12}}), early);
    }

    // Every wake-up greeting is its rank's own.
    std::set<std::string> greetings;
    for (int rank = 1; rank <= 9; rank++) {
        // The cast is needed because braces do not allow an int variable to narrow to double.
        std::vector<std::string> greeting = PagesOf("wakeup", {{"vure_rank", double(rank)}});
        ASSERT_EQ(greeting.size(), 2u);
        greetings.insert(greeting[0]);
    }
    // The set drops duplicates, so nine entries from nine ranks mean that no two first pages are
    // alike. The second page is only counted, not compared.
    EXPECT_EQ(greetings.size(), 9u);
}

} // namespace

#endif
