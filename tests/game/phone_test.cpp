// The chat phone's step: its profile, the pause gate, its sprites, what answers it, the rank-call
// and hub branches, the call nobody answers, the availability rules and the ring timer.
#include "phone_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

#include "game/function_refs.h"
#include "game/objects/oPhone_rank_calls.h"

namespace {

TEST_F(PhoneTest, CreateGivesTheCompanionsSpeakerProfile)
{
    // Values are compared as the text Variable returns, which is why a string carries its own
    // quotes inside the literal while a number does not.
    const std::pair<const char*, const char*> profile[] = {
        {"myName", "\"Vure\""}, {"myPortrait", "32"},      {"myVoice", "2"},          {"myFont", "3"},
        {"myTextCol", "0"},     {"myPortraitTalk", "-1"}, {"myPortraitTalk_x", "26"}, {"myPortraitTalk_y", "44"},
        {"myPortraitIdle", "-1"}, {"auto_timer", "0"}};
    for (const auto& [name, value] : profile)
        EXPECT_EQ(Variable(m_phone, name), value) << name;
    // A page of the phone's shows that name and its page's frame of the portrait.
    SetProgress("vure_rank", 8);
    Input(W());
    ASSERT_EQ(Boxes(), 1);
    EXPECT_EQ(BoxElement("name", 0), "\"Vure\"");
    EXPECT_EQ(BoxElement("portrait", 0), "32");
    EXPECT_EQ(BoxElement("emotion", 0), "8");
    // The drawing functions are wrapped only once the box is open, and the log is cleared after
    // that, so it holds the drawing of the single step that follows.
    GameHarness::WrapBuiltin("draw_sprite_ext");
    GameHarness::WrapBuiltin("draw_text_color");
    GameHarness::Calls().clear();
    m_game.Step();
    // The name plate's text is the first text drawn; the page's letters follow one by one.
    std::vector<std::string> portraitFrames, texts;
    for (const GameHarnessCall& call : GameHarness::Calls()) {
        // The first argument is the sprite, so only draws of portrait 32 count, and the second is
        // its frame. Expecting exactly one "8" also checks that the portrait is drawn once in the
        // step.
        if (call.name == "draw_sprite_ext" && call.arguments.size() > 1 && call.arguments[0] == "32")
            portraitFrames.push_back(call.arguments[1]);
        if (call.name == "draw_text_color" && call.arguments.size() > 2)
            texts.push_back(call.arguments[2]);
    }
    EXPECT_EQ(portraitFrames, std::vector<std::string>{"8"});
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "\"Vure\"");
}

// Clicks reach room coordinates through the game's window.
// The cases play on one started game, restarted between them through the game's own restart.
class PhoneClicks : public PhoneTest {
protected:
    // Set in the constructor because the test framework runs the fixture's SetUp after it, so the
    // choice is already made by then.
    PhoneClicks() { m_useWindow = true; }
};

TEST_F(PhoneClicks, WhileTheShopOrTheMenuIsOpenThePhoneDoesNothing)
{
    for (int32_t paused : {OBJ_SHOP, OBJ_MENU}) {
        SCOPED_TRACE(paused);
        // Each comparison gives 1 for the object under test and 0 for the other, so the second
        // pass also closes the shop that the first one opened.
        SetEvery(OBJ_SHOP, "pause", paused == OBJ_SHOP);
        SetEvery(OBJ_MENU, "pause", paused == OBJ_MENU);
        SetProgress("vure_rank", 0);
        Set(m_phone, "sprite_index", 45);
        Set(m_phone, "auto_timer", 5);
        // With can_call at 0 and rank 0, one step that got past the pause would raise it to 1 and
        // start the ring timer moving. The unchanged values below therefore prove that neither
        // ran.
        SetCanCall(0);
        GameHarness::Calls().clear();
        // Even steps click and odd steps press W, so each way of answering is tried 50 times under
        // the pause.
        for (int step = 0; step < 100; step++)
            Input(step % 2 ? W() : ClickAt(PHONE_X, PHONE_Y));
        EXPECT_EQ(Sprite(), 45);
        EXPECT_EQ(CanCall(), 0) << "rank 0 would make a call due";
        EXPECT_EQ(Timer(), 5);
        EXPECT_TRUE(PhoneSounds().empty());
        EXPECT_EQ(Boxes(), 0);
    }
}

// The rows fix the precedence: before the ending a due call rings whether or not a box is open,
// unless this step answers it. After the ending the due call is ignored and only an open box
// matters.
TEST_F(PhoneTest, TheSpriteShowsRingingIdleOrTalking)
{
    struct Case {
        const char* what;
        double canCall, finish;
        bool box, answer;
        double sprite;
    } cases[] = {
        {"call due", 1, 0, false, false, SPRITE_RINGING},
        {"call due, box open", 1, 0, true, false, SPRITE_RINGING},
        {"call due, answered", 1, 0, false, true, SPRITE_IDLE},
        {"no call", 0, 0, false, false, SPRITE_IDLE},
        {"no call, box open", 0, 0, true, false, SPRITE_TALKING},
        {"after the ending, call due", 1, 1, false, false, SPRITE_IDLE},
        {"after the ending, box open", 1, 1, true, false, SPRITE_TALKING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyEvery(OBJ_TEXTBOX);
        m_game.Step();
        SetProgress("vure_rank", 1);
        SetProgress("finish", c.finish);
        // Set after the step above, which may have rewritten can_call. At rank 1 without a book
        // the availability rule clears it again, yet the ringing rows still hold, because the
        // sprite is chosen from the value the step started with.
        SetCanCall(c.canCall);
        if (c.box) {
            ASSERT_NE(OpenBox(), nullptr);
        }
        Input(c.answer ? W() : Nothing());
        EXPECT_EQ(Sprite(), c.sprite);
    }
    // Answered in this step, ringing again in the next while the call stays due.
    DestroyEvery(OBJ_TEXTBOX);
    SetProgress("finish", 0);
    // The book keeps the rank-1 rule satisfied, so can_call is still 1 when the next step picks
    // its sprite. Without it the call would lapse at the end of the answering step.
    SetProgress("healing_book", 1);
    SetCanCall(1);
    Input(W());
    EXPECT_EQ(Sprite(), SPRITE_IDLE);
    Input(Nothing());
    EXPECT_EQ(Sprite(), SPRITE_RINGING);
}

// An idle sprite and can_call at 1 after the same step show the order inside it: sprite and answer
// use the old can_call, and the availability rule updates it afterwards.
TEST_F(PhoneTest, TheFirstStepOfANewPhoneAtRankZeroTakesTheHubAndMakesTheCallDue)
{
    Input(Nothing());
    EXPECT_EQ(Sprite(), SPRITE_IDLE);
    EXPECT_EQ(CanCall(), 1);
    // The 3 is a marker. Answering a due call resets dialogue_part to 0, while the hub leaves it
    // alone, so the value tells which branch took the W.
    SetProgress("dialogue_part", 3);
    DialogueCalls().clear();
    Input(W());
    EXPECT_EQ(Progress("dialogue_part"), "0") << "the rank-0 call was answered";
    ASSERT_EQ(DialogueCalls().size(), 1u);
    EXPECT_EQ(DialogueCalls()[0].arguments, RecordArguments(PhoneCall_Rank0()));
}

TEST_F(PhoneClicks, WOrALeftClickOnThePhoneAnswersAndAfterTheEndingOnlyW)
{
    struct Case {
        const char* what;
        GamePlaybackFrame frame;
        bool answers, answersAfterTheEnding;
    } cases[] = {
        {"W pressed", W(), true, true},
        {"left click on the phone", ClickAt(PHONE_X, PHONE_Y), true, false},
        {"right click on the phone", ClickAt(PHONE_X, PHONE_Y, 1), false, false},
        {"left click beside the phone", ClickAt(600, PHONE_Y), false, false},
        {"W held from an earlier step", WHeld(), false, false},
    };
    SetProgress("vure_rank", 1);
    for (const Case& c : cases)
        for (double finish : {0.0, 1.0}) {
            SCOPED_TRACE(std::string(c.what) + (finish ? ", after the ending" : ""));
            DestroyEvery(OBJ_TEXTBOX);
            SetProgress("finish", finish);
            // Reset on each pass, since the step of the pass before has run the availability rule
            // and may have left another value.
            SetCanCall(0);
            GameHarness::Calls().clear();
            Input(c.frame);
            // The expected result changes with the ending for one row only, the left click on the
            // phone; W answers in both, and the remaining rows in neither.
            bool answered = finish ? c.answersAfterTheEnding : c.answers;
            EXPECT_EQ(Boxes(), answered ? 1 : 0);
            EXPECT_EQ(PickUps(), answered ? std::vector<std::string>{PickUpSound()} : std::vector<std::string>{});
        }
}

// The ringing phone's sprite takes the click as well.
TEST_F(PhoneClicks, ALeftClickAnswersTheRingingPhone)
{
    SetProgress("vure_rank", 1);
    // The call must survive the empty step that brings up the ringing sprite. Without a book the
    // rank-1 rule would clear can_call there, and the click would reach the hub, leaving
    // dialogue_part at 3.
    SetProgress("healing_book", 1);
    SetProgress("dialogue_part", 3);
    SetCanCall(1);
    Input(Nothing());
    ASSERT_EQ(Sprite(), SPRITE_RINGING);
    GameHarness::Calls().clear();
    Input(ClickAt(PHONE_X, PHONE_Y));
    EXPECT_EQ(PickUps(), std::vector<std::string>{PickUpSound()});
    EXPECT_EQ(Progress("dialogue_part"), "0");
}

// The sound depends on there being no box, not on whether a conversation follows: an open box
// silences it, while a rank without a conversation still plays it and then opens nothing.
TEST_F(PhoneTest, ThePickUpSoundPlaysOnlyWithoutABoxAndAnUnknownRankOpensNothing)
{
    ASSERT_NE(OpenBox(), nullptr);
    SetProgress("vure_rank", 1);
    Input(W());
    EXPECT_TRUE(PickUps().empty());
    EXPECT_EQ(Boxes(), 1);
    // 10 lies past the last rank that has a call, and 1.5 falls between two ranks, too far from
    // either for the tolerance.
    for (double rank : {10.0, 1.5}) {
        SCOPED_TRACE(rank);
        DestroyEvery(OBJ_TEXTBOX);
        SetProgress("vure_rank", rank);
        for (double canCall : {0.0, 1.0}) {
            SetCanCall(canCall);
            SetProgress("dialogue_part", 3);
            GameHarness::Calls().clear();
            Input(W());
            EXPECT_EQ(PickUps(), std::vector<std::string>{PickUpSound()});
            EXPECT_EQ(Boxes(), 0);
            // Still 3 even with a call due, so the counter is reset only when the rank has a call
            // to open.
            EXPECT_EQ(Progress("dialogue_part"), "3");
        }
    }
}

TEST_F(PhoneTest, AnsweringADueCallOpensTheRanksCallAndStartsItsChatsOver)
{
    struct Case {
        const char* what;
        double rank, knowsVodi;
        // A plain function pointer serves all ranks. PhoneCall_Rank6 takes an argument, so its
        // rows wrap it in lambdas without captures, which convert to this pointer type.
        const Conversation& (*record)();
    } cases[] = {
        {"rank 0", 0, 0, PhoneCall_Rank0},
        {"rank 1", 1, 0, PhoneCall_Rank1},
        {"rank 2", 2, 0, PhoneCall_Rank2},
        {"rank 3", 3, 0, PhoneCall_Rank3},
        {"rank 4", 4, 0, PhoneCall_Rank4},
        {"rank 5", 5, 0, PhoneCall_Rank5},
        {"rank 6, other program unknown", 6, 0, [] () -> const Conversation& { return PhoneCall_Rank6(false); }},
        {"rank 6, known within tolerance of 0", 6, 0.000001,
         [] () -> const Conversation& { return PhoneCall_Rank6(false); }},
        {"rank 6, other program known", 6, 1, [] () -> const Conversation& { return PhoneCall_Rank6(true); }},
        {"rank 6, known twice", 6, 2, [] () -> const Conversation& { return PhoneCall_Rank6(true); }},
        {"rank 7", 7, 0, PhoneCall_Rank7},
        {"rank 8", 8, 0, PhoneCall_Rank8},
        {"rank 9", 9, 0, PhoneCall_Rank9},
        {"rank within tolerance of 4", 4.000001, 0, PhoneCall_Rank4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyEvery(OBJ_TEXTBOX);
        SetProgress("vure_rank", c.rank);
        // Written for every row, so the flag a rank 6 row sets does not carry over. Its rows show
        // that 0.000001 counts as not known and 2 as known: the test is for nonzero within a
        // tolerance, not for equality with 1.
        SetProgress("knows_vodi", c.knowsVodi);
        SetProgress("dialogue_part", 3);
        SetCanCall(1);
        GameHarness::Calls().clear();
        DialogueCalls().clear();
        Input(W());
        ASSERT_EQ(Boxes(), 1);
        ASSERT_EQ(DialogueCalls().size(), 1u);
        // Comparing the complete argument list with the one built from the rank's record catches a
        // wrong conversation as well as a single wrong page field.
        EXPECT_EQ(DialogueCalls()[0].arguments, RecordArguments(c.record()));
        EXPECT_EQ(Progress("dialogue_part"), "0");
        EXPECT_EQ(PickUps(), std::vector<std::string>{PickUpSound()});
        EXPECT_EQ(Sprite(), SPRITE_IDLE);
    }
    // Answering again while the call is open: no sound, the same box, the counter reset again.
    DestroyEvery(OBJ_TEXTBOX);
    // Rank 0 makes a call due in every step the rule runs, so each W of the loop below still finds
    // one without setting can_call again.
    SetProgress("vure_rank", 0);
    SetCanCall(1);
    Input(W());
    ASSERT_EQ(Boxes(), 1);
    int32_t call = Box()->i_id;
    for (int again = 0; again < 3; again++) {
        SCOPED_TRACE(again);
        SetProgress("dialogue_part", 3);
        GameHarness::Calls().clear();
        // The empty step separates two presses of W, since a key merely held from an earlier step
        // does not answer.
        Input(Nothing());
        Input(W());
        EXPECT_TRUE(PickUps().empty());
        ASSERT_EQ(Boxes(), 1);
        // The id, and not just the count of one, shows that the box was left in place and not
        // closed and replaced by a new one.
        EXPECT_EQ(Box()->i_id, call);
        EXPECT_EQ(Progress("dialogue_part"), "0");
    }
}

// W is the box's up key as well: on a choice page of the open call it moves the highlight, and the
// phone takes it as an answer that opens nothing but starts the chats over once more.
TEST_F(PhoneTest, WOnAChoicePageOfTheCallMovesTheHighlightAndAnswersAgain)
{
    SetProgress("vure_rank", 0);
    SetCanCall(1);
    Input(W());
    ASSERT_EQ(Boxes(), 1);
    CInstance* call = Box();
    // Space on every other step gives separate presses that move the pages on. The limit of 600
    // steps keeps a box that never reaches a choice page from hanging the test; the assertion
    // after the loop then reports it.
    for (int i = 0; i < 600 && BoxElement("type", int32_t(Get(call, "page"))) != "1"; i++)
        Input(i % 2 ? Nothing() : Space());
    ASSERT_EQ(BoxElement("type", int32_t(Get(call, "page"))), "1");
    double page = Get(call, "page");
    m_game.Step(10);
    // The wrap can only be read from a known start: going up from option 0 of two lands on option
    // 1.
    ASSERT_EQ(Get(call, "choice"), 0);
    SetProgress("dialogue_part", 3);
    GameHarness::Calls().clear();
    Input(W());
    EXPECT_EQ(Get(call, "choice"), 1) << "up from the first option wraps to the last of two";
    // An unchanged page shows that W moved the highlight without confirming the option.
    EXPECT_EQ(Get(call, "page"), page);
    EXPECT_EQ(Progress("dialogue_part"), "0");
    EXPECT_TRUE(PickUps().empty());
    EXPECT_EQ(Boxes(), 1);
    EXPECT_EQ(Box(), call);
}

// The hub's page arrays in the box, by rank.
TEST_F(PhoneTest, TheHubAtEachRankOffersTheThreeStoryConversations)
{
    // Indexed by rank; each text is the whole emotion array, one entry for each of the hub's three
    // pages.
    const char* emotions[10] = {"[0, 0, 2]", "[0, 0, 2]", "[0, 0, 2]", "[2, 2, 2]", "[2, 2, 2]",
                                "[2, 2, 2]", "[0, 0, 1]", "[0, 0, 1]", "[8, 8, 8]", "[2, 2, 2]"};
    // A script reference prints as its function index, so the expected text is built from the
    // running game's index. Each option holds a pair, the function and the word handed to it, in
    // the order rnk, chat, bye.
    std::string reference = std::to_string(g_fn_script_call_script.index);
    std::string scripts = "[" + reference + ", \"rnk\"], [" + reference + ", \"chat\"], [" + reference + ", \"bye\"]";
    std::vector<std::string> greetings, leaves, farewells;
    for (int rank = 0; rank < 10; rank++) {
        SCOPED_TRACE(rank);
        DestroyEvery(OBJ_TEXTBOX);
        SetProgress("vure_rank", rank);
        // A nonzero marker: it must still be 4 after the hub opens, because only an answered call
        // starts the chats over.
        SetProgress("dialogue_part", 4);
        SetCanCall(0);
        DialogueCalls().clear();
        Input(W());
        ASSERT_EQ(Boxes(), 1);
        ASSERT_EQ(DialogueCalls().size(), 1u);
        EXPECT_EQ(DialogueCalls()[0].lengths, (std::vector<int32_t>{3, 3, -1, -1, 3, 3, 3, -1, 3}));
        EXPECT_EQ(BoxValue("speaker"), "[19, 19, 19]");
        EXPECT_EQ(BoxValue("type"), "[0, 1, 0]");
        // Page 0 leads to page 1, each of the three options there leads to page 2, and page 2 has
        // -1 where a next page would stand.
        EXPECT_EQ(BoxValue("nextline"), "[1, [2, 2, 2], -1]");
        EXPECT_EQ(BoxValue("emotion"), emotions[rank]);
        EXPECT_EQ(BoxElement("executeScript", 1), "[" + scripts + "]");
        // The greeting and the farewell are passed with -1, no script.
        EXPECT_EQ(DialogueCalls()[0].arguments[6], "[-1, [" + scripts + "], -1]");
        for (int page : {0, 2})
            EXPECT_EQ(BoxElement("executeScript", page).front() == '[', false) << "no script on page " << page;
        EXPECT_EQ(Progress("dialogue_part"), "4");
        greetings.push_back(BoxElement("text", 0));
        farewells.push_back(BoxElement("text", 2));
        // Reading the variable gives a value this test has to release. The options pointer reaches
        // into its array, so the release comes after the last read, and what is kept in leaves is
        // a string of its own.
        RValue text = m_game.InstanceVariable(Box(), "text");
        ASSERT_EQ(RValue_Kind(&text), VALUE_ARRAY);
        const RValue* options = &text.arr->m_items[1];
        ASSERT_EQ(RValue_Kind(options), VALUE_ARRAY);
        ASSERT_EQ(options->arr->m_length, 3);
        leaves.push_back(Deep(&options->arr->m_items[2]));
        RValue_Release(&text);
    }
    // Only the listed relations are fixed: rank 2 greets like rank 0 and rank 1 does not, ranks 5,
    // 8 and 9 word the leaving option differently from rank 0, and farewells match rank 0 through
    // rank 4.
    EXPECT_EQ(greetings[2], greetings[0]);
    EXPECT_NE(greetings[1], greetings[0]);
    for (int rank : {1, 2, 3, 4, 6, 7})
        EXPECT_EQ(leaves[rank], leaves[0]) << rank;
    for (int rank : {5, 8, 9})
        EXPECT_NE(leaves[rank], leaves[0]) << rank;
    for (int rank : {1, 2, 3, 4})
        EXPECT_EQ(farewells[rank], farewells[0]) << rank;
}

// Leaves the rank-1 hub through "chat": the dispatcher's conversation takes the hub's place and the
// hub's farewell never shows.
TEST_F(PhoneTest, ChoosingChatReplacesTheHubWithTheRanksFirstChat)
{
    SetProgress("vure_rank", 1);
    SetProgress("dialogue_part", 0);
    DialogueCalls().clear();
    // The dispatcher is first asked directly, to record the arguments that the hub's chat option
    // must produce later.
    Request("chat");
    ASSERT_EQ(DialogueCalls().size(), 1u);
    std::vector<std::string> firstChat = DialogueCalls()[0].arguments;
    DestroyEvery(OBJ_TEXTBOX);
    // The direct request has moved the counter on to 1. Without setting it back, the hub's option
    // would be tried from a different part than the recorded one.
    SetProgress("dialogue_part", 0);

    Input(W());
    ASSERT_EQ(Boxes(), 1);
    CInstance* hub = Box();
    // The hub is destroyed during the test, so later checks look it up by id and do not follow the
    // old pointer.
    int32_t hubId = hub->i_id;
    // Page 0 typed out and left; on the choice page the highlight moved down to the second option.
    for (int i = 0; i < 120 && Get(hub, "page") == 0; i++)
        Input(i % 2 ? Nothing() : Space());
    ASSERT_EQ(Get(hub, "page"), 1);
    m_game.Step(10);
    GamePlaybackFrame down = Nothing();
    down.keysDown = down.keysPressed = {40};
    Input(down);
    Input(Nothing());
    // Cleared after the hub has opened and before the option is confirmed, so the one call counted
    // below is the chat and not the hub itself.
    DialogueCalls().clear();
    Input(Space());
    for (int i = 0; i < 15; i++) {
        // Looked up anew in each step because the box may vanish between two of them. Watching all
        // 15 steps catches a farewell page that shows only briefly, which a check at the end would
        // miss.
        CInstance* stillThere = InstanceIdMap_Find(hubId);
        if (stillThere) {
            EXPECT_NE(Get(stillThere, "page"), 2) << "the farewell shows in step " << i;
        }
        Input(Nothing());
    }
    EXPECT_EQ(InstanceIdMap_Find(hubId), nullptr) << "the hub's box is gone";
    ASSERT_EQ(Boxes(), 1);
    EXPECT_NE(Box()->i_id, hubId);
    ASSERT_EQ(DialogueCalls().size(), 1u);
    EXPECT_EQ(DialogueCalls()[0].arguments, firstChat);
    // Moving from 0 to 1 shows that the chat started through the hub counts as heard, just as a
    // direct request does.
    EXPECT_EQ(Progress("dialogue_part"), "1");
}

TEST_F(PhoneClicks, AfterTheEndingWOpensTheCallNobodyAnswers)
{
    SetProgress("finish", 1);
    for (double canCall : {0.0, 1.0}) {
        SCOPED_TRACE(canCall);
        DestroyEvery(OBJ_TEXTBOX);
        SetCanCall(canCall);
        GameHarness::Calls().clear();
        Input(ClickAt(PHONE_X, PHONE_Y));
        EXPECT_EQ(Boxes(), 0) << "a click opens nothing";
        EXPECT_TRUE(PickUps().empty());
        // Set a second time because the click's step has run the availability rule, which works
        // after the ending too and may have changed the value this pass is meant to test.
        SetCanCall(canCall);
        DialogueCalls().clear();
        Input(W());
        ASSERT_EQ(Boxes(), 1);
        ASSERT_EQ(DialogueCalls().size(), 1u);
        EXPECT_EQ(DialogueCalls()[0].lengths, (std::vector<int32_t>{2, 2}));
        EXPECT_EQ(BoxValue("text"), "[\"* You attempt to call someone.\", \"* ...No one responded.\"]");
        EXPECT_EQ(BoxValue("speaker"), "[49, 49]");
    }
    // The box closes after its second page.
    for (int i = 0; i < 400 && Boxes() == 1; i++)
        Input(i % 2 ? Nothing() : Space());
    EXPECT_EQ(Boxes(), 0);
}

// One row of the rule table: fields lists only what differs from a state where every progress
// value in the reset list is 0, and canCall is the value expected after one step.
struct Availability {
    const char* what;
    double rank;
    std::vector<std::pair<const char*, double>> fields;
    double canCall;
};

TEST_F(PhoneTest, TheRanksRuleDecidesWhetherACallIsDue)
{
    // Rows sit in pairs on either side of a limit. Rank 6 adds eight weapon levels: 8 times 5 is
    // 40 and passes, 7 times 5 plus 4 is 39 and fails. Rank 3 takes 74.999995 as 75 but not 74.99.
    // Rank 9 needs each part to equal 1 within the tolerance, so a part held twice fails.
    const Availability cases[] = {
        {"rank 0", 0, {}, 1},
        {"rank 1 without a book", 1, {}, 0},
        {"rank 1 with a book", 1, {{"healing_book", 1}}, 1},
        {"rank 2 grounding 2", 2, {{"g_rank", 2}}, 1},
        {"rank 2 grounding 1", 2, {{"g_rank", 1}}, 0},
        {"rank 3 level 75, ranks 1", 3, {{"p_lvl", 75}, {"a_rank", 1}, {"o_rank", 1}}, 0},
        {"rank 3 level within tolerance", 3, {{"p_lvl", 74.999995}, {"o_rank", 2}}, 1},
        {"rank 3 level 74.99", 3, {{"p_lvl", 74.99}, {"a_rank", 2}}, 0},
        {"rank 4 level 150", 4, {{"p_lvl", 150}, {"t_rank", 2}}, 1},
        {"rank 4 level 149", 4, {{"p_lvl", 149}, {"t_rank", 2}}, 0},
        {"rank 5 six talks", 5, {{"vure_talk", 6}, {"a_rank", 3}}, 1},
        {"rank 5 five talks", 5, {{"vure_talk", 5}, {"a_rank", 3}}, 0},
        {"rank 6 forty levels, notes", 6,
         {{"autofire", 5}, {"turret_l", 5}, {"turret_r", 5}, {"support_strike", 5}, {"grenade_launcher", 5},
          {"conjured_sword", 5}, {"laser_beam", 5}, {"blackhole_launcher", 5}, {"vure_notes", 1}}, 1},
        {"rank 6 thirty-nine levels", 6,
         {{"autofire", 5}, {"turret_l", 5}, {"turret_r", 5}, {"support_strike", 5}, {"grenade_launcher", 5},
          {"conjured_sword", 5}, {"laser_beam", 5}, {"blackhole_launcher", 4}, {"vure_notes", 1}}, 0},
        {"rank 6 without notes", 6, {{"autofire", 40}}, 0},
        {"rank 7 all ranks 3", 7, {{"p_lvl", 500}, {"g_rank", 3}, {"a_rank", 3}, {"t_rank", 3}, {"o_rank", 3}}, 1},
        {"rank 7 one rank 2", 7, {{"p_lvl", 500}, {"g_rank", 3}, {"a_rank", 3}, {"t_rank", 2}, {"o_rank", 3}}, 0},
        {"rank 8 manual", 8, {{"dizorezi_navigator_manual", 1}}, 1},
        {"rank 9 four parts", 9,
         {{"dizorezi_navigator_pt1", 1}, {"dizorezi_navigator_pt2", 1}, {"dizorezi_navigator_pt3", 1},
          {"dizorezi_navigator_pt4", 1}}, 1},
        {"rank 9 a part twice", 9,
         {{"dizorezi_navigator_pt1", 1}, {"dizorezi_navigator_pt2", 2}, {"dizorezi_navigator_pt3", 1},
          {"dizorezi_navigator_pt4", 1}}, 0},
        {"rank 9 a part within tolerance", 9,
         {{"dizorezi_navigator_pt1", 1.000001}, {"dizorezi_navigator_pt2", 1}, {"dizorezi_navigator_pt3", 1},
          {"dizorezi_navigator_pt4", 1}}, 1},
        {"rank 10", 10, {{"dizorezi_navigator_manual", 1}}, 0},
    };
    // Has to name every field the rows above use. A field added to a row but not here would keep
    // its value and could satisfy the rule of a later row.
    const char* reset[] = {"g_rank", "a_rank", "t_rank", "o_rank", "p_lvl", "healing_book", "vure_talk", "vure_notes",
                           "autofire", "turret_l", "turret_r", "support_strike", "grenade_launcher", "conjured_sword",
                           "laser_beam", "blackhole_launcher", "dizorezi_navigator_manual", "dizorezi_navigator_pt1",
                           "dizorezi_navigator_pt2", "dizorezi_navigator_pt3", "dizorezi_navigator_pt4"};
    // Plain, with a box open, and after the ending.
    for (int setting = 0; setting < 3; setting++)
        for (const Availability& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in setting " + std::to_string(setting));
            DestroyEvery(OBJ_TEXTBOX);
            if (setting == 1) {
                ASSERT_NE(OpenBox(), nullptr);
            }
            SetProgress("finish", setting == 2);
            for (const char* name : reset)
                SetProgress(name, 0);
            SetProgress("vure_rank", c.rank);
            for (const auto& [name, value] : c.fields)
                SetProgress(name, value);
            // Starts from the opposite of the expected value, 0 where 1 is expected and 1 where 0
            // is, so a step that leaves can_call untouched fails every row.
            SetCanCall(1 - c.canCall);
            Input(Nothing());
            EXPECT_EQ(CanCall(), c.canCall);
        }
    // A rank no rule knows leaves can_call as it is.
    for (double rank : {1.5, 11.0})
        for (double canCall : {0.0, 1.0}) {
            // Rank 10 has a rule, since its row above expects 0 from a start of 1; 11 and 1.5 have
            // none, so both starting values must survive the step.
            SetProgress("vure_rank", rank);
            SetCanCall(canCall);
            Input(Nothing());
            EXPECT_EQ(CanCall(), canCall) << rank;
        }
}

// Also after the ending, when answering gets only the call nobody answers.
TEST_F(PhoneTest, ADueCallRingsAtOnceAndThenEvery1800Steps)
{
    for (double finish : {0.0, 1.0}) {
        SCOPED_TRACE(finish);
        SetProgress("finish", finish);
        // No call is due when the step begins, yet it rings at once: the availability rule comes
        // before the ring timer within a step.
        SetCanCall(0);
        Set(m_phone, "auto_timer", 0);
        GameHarness::Calls().clear();
        Input(Nothing());
        EXPECT_EQ(PhoneSounds(), std::vector<std::string>{RingSound()});
        EXPECT_EQ(Timer(), 1800);
        // The ring set the timer to 1800, so 1799 steps bring it down to 1 in silence, and the
        // next one reaches 0 and rings again.
        m_game.Step(1799);
        EXPECT_EQ(PhoneSounds().size(), 1u);
        m_game.Step();
        EXPECT_EQ(PhoneSounds(), (std::vector<std::string>{RingSound(), RingSound()}));
    }
}

TEST_F(PhoneTest, AnOpenBoxHoldsTheRingBackUntilItIsGone)
{
    SetProgress("vure_rank", 1);
    SetProgress("courage_book", 1);
    SetCanCall(1);
    Set(m_phone, "auto_timer", 2);
    ASSERT_NE(OpenBox(), nullptr);
    GameHarness::Calls().clear();
    m_game.Step(5);
    // The countdown goes on under the open box and passes zero: 2 less 5 steps is -3. A ring falls
    // due at zero or below, so the first step without a box plays it and sets the timer back to
    // 1800.
    EXPECT_EQ(Timer(), -3);
    EXPECT_TRUE(PhoneSounds().empty());
    DestroyEvery(OBJ_TEXTBOX);
    m_game.Step();
    EXPECT_EQ(PhoneSounds(), std::vector<std::string>{RingSound()});
    EXPECT_EQ(Timer(), 1800);
}

// The timer moves only while a call is due. One due step takes 50 to 49, and the ten steps without
// the book leave it at 49, where a running countdown would have reached 39.
TEST_F(PhoneTest, ACallThatStopsBeingDueKeepsTheCountdown)
{
    SetProgress("vure_rank", 1);
    SetProgress("courage_book", 1);
    SetCanCall(1);
    Set(m_phone, "auto_timer", 50);
    m_game.Step();
    EXPECT_EQ(Timer(), 49);
    SetProgress("courage_book", 0);
    m_game.Step(10);
    EXPECT_EQ(CanCall(), 0);
    EXPECT_EQ(Timer(), 49);
    // With the timer at 1 and the book back, a single step makes the call due again, counts down
    // to 0 and rings.
    Set(m_phone, "auto_timer", 1);
    SetProgress("courage_book", 1);
    GameHarness::Calls().clear();
    m_game.Step();
    EXPECT_EQ(PhoneSounds(), std::vector<std::string>{RingSound()});
}

} // namespace
#endif
