// The chats at companion ranks 1 to 9: the walk of the story counter by repeated requests with the
// conversation each request shows, the random follow-ups of ranks 2 and 7, counters outside a rank's
// cases, and what single ranks hold of their own.
#include "call_script_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

#include <map>
#include <set>

namespace {

// Per rank, per counter value: the speakers of the conversation's pages (V the phone, N oN, K oN_NK).
const std::vector<std::vector<std::string>> kSpeakers = {
    {},
    {"VNVVVV", "VVVV", "VVNVVV", "VVVV", "VVVVVVV", "VNVVNV", "V", "V", "VV"},
    {"VVVV", "VVV", "VVVVV", "VVV", "V", "V", "VVVV", "V"},
    {"VVV", "VNVNVVVVVVVNVVNV", "VVNV", "VNVV", "VNVVV", "V", "VVVV", "VVV", "V", "V"},
    {"VVV", "VVVVK", "VV", "VNV", "V", "VVK"},
    {"VVVVVVVVVV", "VVVVVVVVVVVVVV", "VVVVVV", "VVVVVVVVVV", "VVVVVVV", "VVVVV", "V", "V"},
    {"VVNV", "VNVVVVVV", "VNVVVNVVV", "VVVVVV", "VVNVVVVVNV", "VVNVVVVVVNVVNVNVV", "VV", "VV"},
    {"VVV", "VNV", "VVVVNV", "VVVV", "VN", "VN", "VN", "VN", "VN", "VN", "VN", "VN", "VN", "VN", "VN", "VN", "VN",
     "VVN", "VVN"},
    {"VVV", "VVV"},
    {"VVVVV", "VVVVVVV", "VVVV", "VVVVVVV", "VK"},
};

// Per rank, the counter values that repeated requests from 0 show, each leaving the next one.
const std::vector<std::vector<double>> kWalks = {
    {},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 6, 7, 8, 6},
    {0, 1, 2, 3},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 9, 8},
    {0, 1, 2, 3, 4, 5, 4, 5, 4},
    {0, 1, 2, 3, 4, 5, 6, 7, 6, 7, 6},
    {0, 1, 2, 3, 4, 5, 6, 7, 6, 7, 6},
    {0, 1, 2, 3, 4},
    {0, 1, 0, 1, 0},
    {0, 1, 2, 3, 4, 4, 4},
};

// Reads the open dialogue box and the saved story counter back as plain values, so that a test can
// set a rank and a counter, send a request and compare what is shown and what is left behind.
class ChatTest : public CallScriptTest {
protected:
    // Gives one letter per page, in page order: speakers 19, 57, 19 become "VNV". An id outside
    // the three known ones becomes '?', which occurs in no row of kSpeakers, so an unexpected
    // speaker shows up as a mismatch.
    std::string Speakers()
    {
        std::string letters;
        for (int32_t p = 0; p < BoxLength("speaker"); p++) {
            std::string s = BoxElement("speaker", p);
            letters += s == "19" ? 'V' : s == "57" ? 'N' : s == "49" ? 'K' : '?';
        }
        return letters;
    }
    // Holds one number per page, in page order. Text that is not a number reads as 0, the same as
    // a real emotion 0.
    std::vector<double> Emotions()
    {
        std::vector<double> emotions;
        for (int32_t p = 0; p < BoxLength("emotion"); p++)
            emotions.push_back(std::atof(BoxElement("emotion", p).c_str()));
        return emotions;
    }
    double Part() { return std::atof(Progress("dialogue_part").c_str()); }
    // A chat from the counter; the counter it leaves.
    double ChatFrom(double part)
    {
        // Only the counter is set here. The rank, and vure_talk where it matters, must be set by
        // the caller and carry over from one chat to the next.
        SetProgress("dialogue_part", part);
        Request("chat");
        return Part();
    }
};

TEST_F(ChatTest, RepeatedChatsWalkEachRanksCounterAndShowItsConversations)
{
    // Row 0 of both tables is an empty filler, so the rank itself is the row index.
    for (int rank = 1; rank <= 9; rank++) {
        SCOPED_TRACE("rank " + std::to_string(rank));
        SetProgress("vure_rank", rank);
        SetProgress("dialogue_part", 0);
        SetProgress("vure_talk", 0);
        const std::vector<double>& walk = kWalks[rank];
        // Each neighbouring pair in a walk is one request: the value it starts from and the value
        // it leaves. The last value is only a result, so rank 2's {0, 1, 2, 3} makes three
        // requests and stops where the random follow-ups begin. The counter is not reset between
        // requests.
        for (size_t i = 0; i + 1 < walk.size(); i++) {
            SCOPED_TRACE("counter " + std::to_string(walk[i]));
            DialogueCalls().clear();
            EXPECT_EQ(Request("chat"), "undefined");
            ASSERT_EQ(Boxes(), 1);
            // The box of the previous request was never closed, so this also shows that a new chat
            // starts again at its first page.
            EXPECT_EQ(BoxValue("page"), "0");
            // The conversation belongs to the counter before the request, not to the one it
            // leaves: rank 4 at 5 shows "VVK" and leaves 4.
            EXPECT_EQ(Speakers(), kSpeakers[rank][size_t(walk[i])]);
            EXPECT_EQ(DialogueCalls().size(), 1u);
            EXPECT_EQ(Part(), walk[i + 1]) << "the counter moved as the box was made";
        }
        // Two requests in a row advance twice; the first box is gone.
        if (rank == 4) {
            SetProgress("dialogue_part", 0);
            Request("chat");
            Request("chat");
            EXPECT_EQ(Boxes(), 1);
            // Conversation 0 of this rank has the speakers "VVV" and conversation 1 has "VVVVK",
            // so the letters tell which of the two boxes remained.
            EXPECT_EQ(Speakers(), kSpeakers[4][1]);
            EXPECT_EQ(Part(), 2);
        }
    }
}

TEST_F(ChatTest, ACounterOutsideTheRanksCasesShowsNothingAndStays)
{
    // Takes values just past a rank's last conversation, negative ones and fractions. Rank 1 has
    // conversations 0 to 8, so 9 is the first without one; 2.5 shows that the counter is matched
    // exactly and not cut down to 2.
    const std::pair<int, double> cases[] = {{1, 9}, {1, 2.5}, {1, -1}, {2, 8},  {3, 10},  {3, 2.5}, {4, 6},
                                            {4, 1.5}, {5, 8}, {6, 8},  {6, 3.5}, {7, 19}, {7, 0.5}, {8, 2},
                                            {8, 0.5}, {9, 5}, {9, -1}};
    for (const auto& [rank, part] : cases) {
        SCOPED_TRACE("rank " + std::to_string(rank) + " counter " + std::to_string(part));
        SetProgress("vure_rank", rank);
        SetProgress("vure_talk", 3);
        // With a box already open, the count of 0 after the first request shows that a chat
        // without a conversation still removes the old box. The second request starts with none.
        OpenBox();
        DialogueCalls().clear();
        for (int twice = 0; twice < 2; twice++) {
            EXPECT_EQ(ChatFrom(part), part);
            EXPECT_EQ(Boxes(), 0);
        }
        EXPECT_TRUE(DialogueCalls().empty());
        // Rank 5 counts every chat, shown or not; no other rank touches the count.
        EXPECT_EQ(Progress("vure_talk"), rank == 5 ? "5" : "3");
    }
}

// From each state, a request draws the follow-up through the chooser from exactly the listed successors,
// each listed once, and the counter takes what the chooser drew (the same seed draws it again); the
// chooser, handed those candidates, draws each about as often as the others.
TEST_F(ChatTest, RandomFollowUpsDrawOnlyTheListedSuccessorsAboutEvenly)
{
    const std::vector<double> pool = {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16};
    std::map<std::pair<int, double>, std::set<double>> successors = {
        {{2, 3}, {4, 5, 6, 7}}, {{2, 4}, {5, 6, 7}}, {{2, 5}, {4, 6, 7}}, {{2, 6}, {4, 5, 7}}, {{2, 7}, {4, 5, 6}},
    };
    // Builds the rows of rank 7 by rule. Apart from 17, which leads only to 18, a state may go to
    // any value from 4 to 16 except itself, with 13 and 17 adjusted below.
    for (double state = 4; state <= 18; state++) {
        std::set<double> next;
        if (state == 17) {
            next = {18};
        } else {
            for (double v = 4; v <= 16; v++)
                if (v != state)
                    next.insert(v);
            if (state == 14)
                next.erase(13);
            // Past 12, the value 13 is no longer offered. State 18 lies outside 4 to 16 and so
            // loses only 13, which leaves the twelve values of the pool.
            if (state > 12)
                next.erase(13);
            // Only these three states can reach 17, and through it 18. State 11 has twelve values
            // after leaving itself out, and 17 makes thirteen.
            if (state == 11 || state == 15 || state == 16)
                next.insert(17);
        }
        successors[{7, state}] = next;
    }
    // The two rows the lists fix in so many words.
    EXPECT_EQ((successors[{7, 11}].size()), 13u);
    // Of the thirteen values from 4 to 16, state 14 loses itself and 13, which leaves eleven.
    EXPECT_EQ((successors[{7, 14}].size()), 11u);
    EXPECT_EQ((successors[{7, 18}]), std::set<double>(pool.begin(), pool.end()));

    // The wrapper has to be in place before the first request, because the candidates are read
    // from the calls it records.
    GameHarness::WrapBuiltin("choose");
    // Calls the chooser directly with the candidates in the given order. With the same seed, the
    // order decides which value comes out, so recorded lists are passed on unsorted.
    auto choose = [&](const std::vector<double>& candidates) {
        std::vector<RValue> arguments;
        for (double candidate : candidates)
            arguments.push_back(Real(candidate));
        return std::atof(CallWith("choose", std::move(arguments)).c_str());
    };
    std::map<std::pair<int, double>, std::vector<double>> listed;
    double seed = 8911;
    for (const auto& [from, expected] : successors) {
        SCOPED_TRACE("rank " + std::to_string(from.first) + " from " + std::to_string(from.second));
        SetProgress("vure_rank", from.first);
        CallWith("random_set_seed", {Real(++seed)});
        // The direct calls made through the lambda are recorded too; without clearing, the last
        // state's call would be counted as a draw of this request.
        GameHarness::Calls().clear();
        double left = ChatFrom(from.second);
        std::vector<double> candidates;
        int draws = 0;
        for (const GameHarnessCall& call : GameHarness::Calls()) {
            if (call.name != "choose")
                continue;
            draws++;
            for (const std::string& argument : call.arguments)
                candidates.push_back(std::atof(argument.c_str()));
        }
        // Holds only for rank 7 at 17, which must move to 18 without calling the chooser. Having
        // no candidates, it is also left out of the repeated draws below.
        if (expected.size() == 1) {
            EXPECT_EQ(draws, 0) << "a single successor is not drawn";
            EXPECT_EQ(left, *expected.begin());
            continue;
        }
        ASSERT_EQ(draws, 1) << "one draw a request";
        // Multisets keep repeats, so a successor listed twice, which would be drawn more often,
        // fails here where plain sets would hide it.
        EXPECT_EQ(std::multiset<double>(candidates.begin(), candidates.end()),
                  std::multiset<double>(expected.begin(), expected.end()))
            << "every listed successor, once";
        // Going back to the seed set before the request makes the direct call repeat its draw.
        // This works only while the chat makes no other random draw before choosing; one added
        // ahead of it would shift the sequence and break the comparison.
        CallWith("random_set_seed", {Real(seed)});
        EXPECT_EQ(left, choose(candidates)) << "the counter takes the drawn successor";
        listed[from] = candidates;
    }

    // Each list handed to the chooser, drawn from many times.
    constexpr int kDraws = 240;
    // The fixed seed makes the counts below the same on every run, so the tolerance cannot fail by
    // chance now and then.
    CallWith("random_set_seed", {Real(8911)});
    for (const auto& [from, candidates] : listed) {
        SCOPED_TRACE("rank " + std::to_string(from.first) + " from " + std::to_string(from.second));
        std::map<double, int> seen;
        for (int i = 0; i < kDraws; i++)
            seen[choose(candidates)]++;
        // Every direct draw is recorded as well, so the records are dropped after each list and do
        // not pile up.
        GameHarness::Calls().clear();
        std::set<double> keys;
        for (const auto& [value, count] : seen)
            keys.insert(value);
        // A candidate that was never drawn has no entry in seen, and the loop over the counts
        // would pass it by; comparing the keys catches it.
        EXPECT_EQ(keys, std::set<double>(candidates.begin(), candidates.end()));
        // With thirteen candidates the even share is about 18.5 draws and the tolerance about 11,
        // so counts from 8 to 29 pass. With three candidates the share is 80, and 32 to 128 pass.
        double share = double(kDraws) / double(candidates.size());
        for (const auto& [value, count] : seen)
            EXPECT_NEAR(count, share, share * 0.6) << "successor " << value;
    }
}

TEST_F(ChatTest, RankThreeFiveSevenAndNineHoldTheirOwnForms)
{
    // Rank 3: conversation 5 by knows_vodi; conversation 2 leaves the emotions out.
    SetProgress("vure_rank", 3);
    // Only a flag of exactly 1 gives the three-page form. The values 2 and 0.5 are there to show
    // that the flag is compared with 1 and not merely tested for being set.
    for (const auto& [flag, pages] : std::vector<std::pair<double, int>>{{1, 3}, {0, 1}, {2, 1}, {0.5, 1}}) {
        SCOPED_TRACE(flag);
        SetProgress("knows_vodi", flag);
        EXPECT_EQ(ChatFrom(5), 6);
        EXPECT_EQ(BoxLength("text"), pages);
        EXPECT_EQ(Progress("knows_vodi"), Number(flag));
    }
    DialogueCalls().clear();
    ChatFrom(2);
    ASSERT_EQ(DialogueCalls().size(), 1u);
    EXPECT_EQ(DialogueCalls()[0].lengths.size(), 8u);
    // Although the call leaves the emotions out, the box still holds one for each of the four
    // pages, all 0.
    EXPECT_EQ(Emotions(), (std::vector<double>{0, 0, 0, 0}));

    // Rank 4: the notices and the narration page speak with emotion 0.
    SetProgress("vure_rank", 4);
    // Conversations 1 and 5 have their K page last, while conversation 3 has its N page in the
    // middle, hence the last element twice and then index 1.
    ChatFrom(1);
    EXPECT_EQ(Emotions().back(), 0);
    ChatFrom(5);
    EXPECT_EQ(Emotions().back(), 0);
    ChatFrom(3);
    EXPECT_EQ(Emotions()[1], 0);

    // Rank 5: nine chats from (0, 0).
    SetProgress("vure_rank", 5);
    SetProgress("dialogue_part", 0);
    SetProgress("vure_talk", 0);
    for (int chat = 0; chat < 9; chat++) {
        Request("chat");
        // The sixth chat shows conversation 5 and brings the count to 6. The remaining three show
        // 6, 7 and 6 again, so the counter ends at 7 while the count goes on to 9.
        if (chat == 5) {
            EXPECT_EQ(Progress("vure_talk"), "6") << "right after conversation 5";
        }
    }
    EXPECT_EQ(Progress("dialogue_part"), "7");
    EXPECT_EQ(Progress("vure_talk"), "9");

    // Rank 7: the singing chats, their narration shared but for the last.
    SetProgress("vure_rank", 7);
    std::string shared;
    // ChatFrom sets the counter anew each time, so the random successor left by one chat has no
    // effect on the next.
    for (double part = 4; part <= 18; part++) {
        SCOPED_TRACE(part);
        ChatFrom(part);
        // Conversations 17 and 18 have an extra page with emotion 0 in front; those from 4 to 16
        // have just two pages.
        std::vector<double> faces = part >= 17 ? std::vector<double>{0, 1, 1} : std::vector<double>{1, 1};
        EXPECT_EQ(Emotions(), faces);
        std::string narration = BoxElement("text", BoxLength("text") - 1);
        if (part == 4)
            shared = narration;
        // The narration of conversation 4 is the reference. Conversation 17 must still match it
        // despite its extra page, and only 18 may differ.
        EXPECT_EQ(narration == shared, part != 18) << narration;
    }

    // Rank 9: the last case, again and again, without counting vure_talk.
    SetProgress("vure_rank", 9);
    SetProgress("vure_talk", 2);
    for (int twice = 0; twice < 2; twice++) {
        EXPECT_EQ(ChatFrom(4), 4);
        EXPECT_EQ(Emotions(), (std::vector<double>{2, 0}));
        EXPECT_EQ(Speakers(), "VK");
    }
    EXPECT_EQ(Progress("vure_talk"), "2");
}

// The pages a chat shows when its choices are answered by key presses: per choice page in turn the
// option picked (1 the first), the first when the list runs out.
class ChatPaths : public ChatTest {
protected:
    // Starts the chat, then presses keys until the box is gone, reading the current page before
    // each press. The guard ends the loop if a conversation never closes.
    std::vector<int> Walk(int rank, double part, std::vector<int> picks)
    {
        SetProgress("vure_rank", rank);
        ChatFrom(part);
        std::vector<int> shown;
        size_t pick = 0;
        for (int guard = 0; guard < 400 && Boxes() == 1; guard++) {
            // A page may need more than one press, so it is noted only when it differs from the
            // last one noted.
            int page = std::atoi(BoxValue("page").c_str());
            if (shown.empty() || shown.back() != page)
                shown.push_back(page);
            // Type 0 marks a page without a choice. The space press is followed by a frame without
            // keys, so that the next press is a new one.
            if (BoxElement("type", page) == "0") {
                Input(Space());
                Input(GamePlaybackFrame{});
                continue;
            }
            m_game.Step(5);
            // pick counts choice pages, not all pages: with {3, 1, 1} the first choice page met
            // takes option 3 and the next two take option 1.
            int option = pick < picks.size() ? picks[pick] : 1;
            pick++;
            // The first option needs no key, so option n takes n - 1 presses of the down key, each
            // released again: two for option 3.
            for (int down = 1; down < option; down++) {
                GamePlaybackFrame frame;
                frame.keysDown = frame.keysPressed = {40};
                Input(frame);
                Input(GamePlaybackFrame{});
            }
            Input(Space());
            // The page has to change within these steps; if it did not, the loop would meet the
            // same choice again and spend the next pick on it.
            m_game.Step(12);
        }
        // Tells a conversation that closed from a loop that stopped at its guard. The pages are
        // returned either way, so the caller's comparison still reports them.
        EXPECT_EQ(Boxes(), 0) << "the conversation ends";
        return shown;
    }
};

TEST_F(ChatPaths, EachAnswerLeadsThroughItsOwnPagesToTheEnd)
{
    struct Path {
        int rank;
        double part;
        std::vector<int> picks;
        std::vector<int> pages;
    };
    // Pages on branches not taken are missing from the expected list. In rank 1 chat 0 the paths
    // split after page 1: option 1 goes on to 2 and 3, option 2 to 4 and 5. Some answers do not
    // branch, and in rank 6 chat 0 both options lead through the same pages. The three paths of
    // rank 3 chat 1 that open with different options cover all sixteen of its pages.
    const Path paths[] = {
        {1, 0, {1}, {0, 1, 2, 3}},
        {1, 0, {2}, {0, 1, 4, 5}},
        {1, 2, {1}, {0, 1, 2, 3}},
        {1, 2, {2}, {0, 1, 2, 4}},
        {1, 2, {3}, {0, 1, 2, 5}},
        {1, 5, {1, 1}, {0, 1, 2, 3, 4, 5}},
        {3, 1, {1, 1}, {0, 1, 2, 3, 4}},
        {3, 1, {1, 2}, {0, 1, 2, 3, 4}},
        {3, 1, {2}, {0, 1, 5, 6, 7, 8}},
        {3, 1, {3, 1, 1}, {0, 1, 9, 10, 11, 12, 13, 14, 15}},
        {6, 0, {1}, {0, 1, 2, 3}},
        {6, 0, {2}, {0, 1, 2, 3}},
        {6, 2, {1, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {6, 2, {1, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {6, 2, {1, 3}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {6, 5, {1}, {0, 1, 2, 3, 4, 5, 6}},
        {6, 5, {2, 1}, {0, 1, 2, 7, 8, 9, 10}},
        {6, 5, {3, 1, 1}, {0, 1, 2, 11, 12, 13, 14, 15, 16}},
        {7, 1, {1}, {0, 1, 2}},
        {7, 2, {1}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE("rank " + std::to_string(path.rank) + " chat " + std::to_string(int(path.part)) + " first pick "
                     + std::to_string(path.picks.empty() ? 0 : path.picks[0]));
        EXPECT_EQ(Walk(path.rank, path.part, path.picks), path.pages);
    }
}

TEST_F(ChatTest, AFarewellChangesNothingAndTheNextChatGoesOn)
{
    SetProgress("vure_rank", 3);
    SetProgress("dialogue_part", 4);
    for (int twice = 0; twice < 2; twice++) {
        Request("bye");
        ASSERT_EQ(Boxes(), 1);
        EXPECT_EQ(BoxLength("text"), 1);
        EXPECT_EQ(Progress("dialogue_part"), "4");
    }
    Request("chat");
    // At rank 3 conversation 4 has five pages, so the page count shows that the farewells before
    // it did not use it up.
    EXPECT_EQ(BoxLength("text"), 5) << "conversation 4";
    EXPECT_EQ(Progress("dialogue_part"), "5");
    // Ranks 0 and 1 say the same.
    SetProgress("vure_rank", 0);
    Request("bye");
    std::string early = BoxValue("text");
    SetProgress("vure_rank", 1);
    Request("bye");
    EXPECT_EQ(BoxValue("text"), early);
    SetProgress("vure_rank", 2);
    Request("bye");
    // Without this difference, the equality above would also hold if every rank had the same
    // farewell.
    EXPECT_NE(BoxValue("text"), early);
}

} // namespace

#endif
