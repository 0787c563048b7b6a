// The companion's rank calls, each opened as the phone answers a due call: every page of the opened box
// against the call's transcribed table (speaker, choice targets, script with its arguments, emotion),
// the quoted lines byte for byte, the form of the call's create_dialogue arguments, the pages of every
// path through the options, and the texts kept to the box.
#include "phone_rank_call_tables.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

#include <algorithm>
#include <functional>
#include <set>

#include "script/builtin_table.h"

namespace {

// One call to check: the progress that leads to it, its table, and the figures that can't be read
// from the table alone. The path figures are written out by hand so that a wrong target shows up
// even if it was copied into the table as well.
struct RankCall {
    const char* label;
    int32_t rank;
    // Progress variables set, in this order, before the phone answers.
    std::vector<std::pair<const char*, double>> state;
    std::vector<Page> pages;
    // Distinct lengths only, so two branches of equal size give one entry, as in rank 8.
    std::set<int> pathLengths;        // pages shown on the paths through the options
    std::set<int> offPath;            // pages no path shows
    // These may differ from the page count: rank 3 has 72 pages but passes 74 speakers and 71
    // emotions.
    std::vector<int> lengths;         // text, speaker, types, next_line, scripts, emotion as passed
    std::set<int> otherVoice = {};    // the companion's words on a narrator's page, or narration on the companion's
};

// The last row sets knows_vodi to 2 and expects the same table as for 1, so the known version must
// not depend on the value being exactly 1. Rank 0 has to stay first, because a test below takes it
// by index.
std::vector<RankCall> Calls()
{
    return {
        {"rank 0", 0, {{"vure_rank", 0}}, Rank0(), {46}, {}, {48, 48, 48, 48, 48, 48}},
        {"rank 1", 1, {{"vure_rank", 1}, {"courage_book", 1}}, Rank1(), {34, 35, 36, 37}, {}, {50, 50, 50, 50, 50, 50}},
        {"rank 2", 2, {{"vure_rank", 2}, {"g_rank", 2}}, Rank2(), {31, 33}, {12}, {40, 40, 40, 40, 40, 40}},
        {"rank 3", 3, {{"vure_rank", 3}, {"p_lvl", 75}, {"a_rank", 2}}, Rank3(), {47, 49, 51}, {}, {72, 74, 71, 71, 72, 71}, {65, 66}},
        {"rank 4", 4, {{"vure_rank", 4}, {"p_lvl", 150}, {"t_rank", 2}}, Rank4(), {42, 45}, {}, {53, 53, 53, 53, 53, 53}},
        {"rank 5", 5, {{"vure_rank", 5}, {"vure_talk", 6}, {"g_rank", 3}}, Rank5(), {43, 47, 51}, {}, {70, 70, 70, 70, 70, 70}, {7, 27, 40, 49}},
        {"rank 6 first", 6, {{"vure_rank", 6}, {"knows_vodi", 0}}, Rank6(false), {37, 34}, {}, {41, 41, 41, 41, 41, 41}, {27}},
        {"rank 6 known", 6, {{"vure_rank", 6}, {"knows_vodi", 1}}, Rank6(true), {30, 27}, {}, {34, 34, 34, 34, 34, 34}, {20}},
        {"rank 7", 7, {{"vure_rank", 7}, {"p_lvl", 500}}, Rank7(), {32}, {}, {32, 32, 32, 32, 32, 32}},
        {"rank 8", 8, {{"vure_rank", 8}, {"dizorezi_navigator_manual", 1}}, Rank8(), {32}, {}, {34, 34, 34, 34, 34, 34}},
        {"rank 9", 9, {{"vure_rank", 9}}, Rank9(), {42}, {}, {46, 46, 46, 46, 46, 46}, {20, 24}},
        {"rank 6 known by any other value", 6, {{"vure_rank", 6}, {"knows_vodi", 2}}, Rank6(true), {30, 27}, {}, {34, 34, 34, 34, 34, 34}, {20}},
    };
}

class PhoneRankCall : public CallScriptTest {
protected:
    static int32_t SpeakerOf(char letter) { return letter == 'V' ? OBJ_PHONE : letter == 'N' ? OBJ_NARRATOR : OBJ_NOTICE; }
    // Formats a number with the harness's own description, so that it can be compared as text with
    // what the box holds.
    static std::string Number(double x)
    {
        RValue v = Real(x);
        return GameHarness_Describe(&v);
    }
    // "play_song 18 1" as the box holds it: [index, 18, 1].
    static std::string ScriptEntry(const std::string& script)
    {
        if (script.empty())
            return "";
        // For "play_song 18 1" the first space is at 9, giving the name play_song. The loop then
        // cuts "18" from 10 to 11 and "1" from 13 to the end. With no space at all, substr takes
        // the whole string and the loop never runs.
        size_t space = script.find(' ');
        std::string name = "qsl_Script_" + script.substr(0, space);
        // The index is looked up at run time, so the tables name scripts and never depend on their
        // numbers.
        int32_t index = -1;
        EXPECT_TRUE(Code_Function_Find(name.c_str(), &index)) << name;
        std::string out = "[" + Number(index);
        while (space != std::string::npos) {
            size_t next = script.find(' ', space + 1);
            out += ", " + script.substr(space + 1, next == std::string::npos ? std::string::npos : next - space - 1);
            space = next;
        }
        return out + "]";
    }
    // Setting the page variable alone is not enough here: the event is performed on the box
    // afterwards, so that values belonging to the page, such as the line breaks read in
    // CheckWriting, are those of the new page.
    void SetBoxPage(int32_t page)
    {
        CallWith("variable_instance_set", {Real(Box()->i_id), Text("page"), Real(page)});
        Take(CallValue("event_perform", {Real(2), Real(0)}, Box()));
    }

    void Answer(const RankCall& call)
    {
        for (const auto& [name, value] : call.state)
            SetProgress(name, value);
        // A value other than 0, so that the 0 expected after the call can only have been written
        // by it.
        SetProgress("dialogue_part", 3);
        PhoneCall_Rank(m_phone, call.rank);
    }

    // The box against the table, page by page.
    void CheckPages(const RankCall& call)
    {
        int32_t n = int32_t(call.pages.size());
        for (int32_t p = 0; p < n; p++) {
            SCOPED_TRACE("page " + std::to_string(p));
            const Page& page = call.pages[p];
            EXPECT_EQ(BoxElement("speaker", p), Number(SpeakerOf(page.speaker)));
            EXPECT_EQ(BoxElement("emotion", p), Number(page.emotion));
            // The brackets alone decide the expected type: "[13]" is an option page even with a
            // single option, while "24" is an ordinary jump.
            bool choice = page.next[0] == '[';
            EXPECT_EQ(BoxElement("type", p), choice ? "1" : "0");
            EXPECT_EQ(BoxElement("nextline", p), page.next);
            std::string entry = BoxElement("executeScript", p);
            if (*page.script) {
                EXPECT_EQ(entry, ScriptEntry(page.script));
            } else {
                // Both values are accepted as "no script", so the tables needn't say which one a
                // page holds.
                EXPECT_TRUE(entry == "0" || entry == "-1") << entry;
            }
            if (page.quoted) {
                EXPECT_EQ(TextAt(p), page.quoted);
            }
        }
    }

    // Every page's text: printable ASCII, narration alone opening with "* " (the quoted lines stand as
    // they are), at most three lines in the box, and option labels on one line.
    void CheckWriting(const RankCall& call)
    {
        // The width left for text once the buffer is taken off both sides.
        double usable = m_game.InstanceReal(Box(), "boxWidth") - 2 * m_game.InstanceReal(Box(), "x_buffer");
        double cell = m_game.InstanceReal(Box(), "charSize");
        RValue text = m_game.InstanceVariable(Box(), "text");
        for (int32_t p = 0; p < int32_t(call.pages.size()); p++) {
            SCOPED_TRACE("page " + std::to_string(p));
            RValue* element = &text.arr->m_items[p];
            std::vector<std::string> lines;
            // An option page holds an array of labels in place of one string. Labels must not open
            // with "* ", and two extra cells are added to each length before it is compared with
            // the width.
            if (RValue_Kind(element) == VALUE_ARRAY) {
                for (int32_t o = 0; o < element->arr->m_length; o++) {
                    ASSERT_EQ(RValue_Kind(&element->arr->m_items[o]), VALUE_STRING);
                    std::string label = element->arr->m_items[o].str->text;
                    EXPECT_NE(label.rfind("* ", 0), 0u) << label;
                    EXPECT_LT((label.size() + 2) * cell, usable) << "one line: " << label;
                    lines.push_back(label);
                }
            } else {
                ASSERT_EQ(RValue_Kind(element), VALUE_STRING);
                std::string line = element->str->text;
                char speaker = call.pages[p].speaker;
                // Normally every speaker but V narrates, and a page in otherVoice turns that
                // round. Rank 5's page 7 is spoken by V but must open with "* ", while rank 3's
                // page 65 is a narrator's page that must not.
                bool narration = (speaker != 'V') != (call.otherVoice.count(p) == 1);
                if (line != "..." && !call.pages[p].quoted) {
                    EXPECT_EQ(line.rfind("* ", 0) == 0, narration) << line;
                }
                SetBoxPage(p);
                // Each breakpoint starts another line, so two of them mean three lines.
                EXPECT_LE(BoxLength("breakpoints"), 2) << line;
                lines.push_back(line);
            }
            for (const std::string& line : lines) {
                EXPECT_FALSE(line.empty());
                // A byte above 0x7F fails whether char is signed or not: as a negative number it
                // is below 0x20, otherwise it is too large.
                for (char c : line)
                    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line;
            }
        }
        // The elements used in the loop point into this value, so it is released only after the
        // last page.
        RValue_Release(&text);
        SetBoxPage(0);
    }

    // Every path from page 0 through every option: the pages it shows.
    void CheckPaths(const RankCall& call)
    {
        int32_t n = int32_t(call.pages.size());
        std::set<int> lengths;
        std::vector<bool> shown(n, false);
        std::vector<int32_t> path;
        // Walks depth first and tries every option. It needs std::function because a lambda can't
        // call itself by name.
        std::function<void(int32_t)> walk = [&](int32_t p) {
            // The longest expected path has 51 pages, so reaching 200 means the targets lead back
            // to an earlier page.
            ASSERT_LT(path.size(), 200u) << "a loop";
            path.push_back(p);
            std::vector<double> targets;
            std::string next = BoxElement("nextline", p);
            if (next[0] == '[') {
                // For "[22, 23]" the first number ends at the comma, index 3, and the step of 2
                // passes the comma and the space to index 5. After the closing bracket the step
                // goes past the end and stops the loop.
                for (size_t at = 1; at < next.size();) {
                    size_t end = next.find_first_of(",]", at);
                    targets.push_back(std::atof(next.substr(at, end - at).c_str()));
                    at = end + 2;
                }
            } else {
                targets.push_back(std::atof(next.c_str()));
            }
            for (double t : targets) {
                int32_t to = t == 0 ? p + 1 : int32_t(t);
                // A path ends at a target of -1, on the last page, or when the target lies beyond
                // the table. Only then are its pages marked as shown and its length recorded.
                if (t == -1 || p == n - 1 || to >= n) {
                    for (int32_t q : path)
                        shown[q] = true;
                    lengths.insert(int(path.size()));
                } else {
                    walk(to);
                }
            }
            // Takes the page off again so that the next option of the caller starts from the same
            // path.
            path.pop_back();
        };
        walk(0);
        EXPECT_EQ(lengths, call.pathLengths);
        // Works both ways: a page no path shows must be listed in offPath, and a listed page must
        // really be out of reach.
        for (int32_t p = 0; p < n; p++)
            EXPECT_EQ(!shown[p], call.offPath.count(p) == 1) << "page " << p;
    }
};

TEST_F(PhoneRankCall, EachCallOpensItsTableAndKeepsToTheBox)
{
    for (const RankCall& call : Calls()) {
        SCOPED_TRACE(call.label);
        // The box of the previous call has to go first, because answering while one is open keeps
        // that box and opens no new one.
        DestroyEvery(OBJ_TEXTBOX);
        DialogueCalls().clear();
        Answer(call);
        ASSERT_EQ(Boxes(), 1);
        EXPECT_EQ(Progress("dialogue_part"), "0");
        // Fatal on a mismatch, since the checks below index the box by the table's page numbers.
        ASSERT_EQ(BoxLength("text"), int32_t(call.pages.size()));
        ASSERT_EQ(DialogueCalls().size(), 1u);
        const DialogueCall& passed = DialogueCalls().back();
        ASSERT_EQ(passed.lengths.size(), 9u);
        for (int a : {2, 3, 7})
            EXPECT_EQ(passed.arguments[a], "-1") << "argument " << a;
        // Positions of the six arrays among the nine arguments, in the order of RankCall's
        // lengths. The remaining three, 2, 3 and 7, must be passed as -1.
        const int arrays[6] = {0, 1, 4, 5, 6, 8};
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(passed.lengths[arrays[i]], call.lengths[i]) << "argument " << arrays[i];
        CheckPages(call);
        CheckPaths(call);
        // Runs last because it turns the box to other pages, then puts it back on page 0.
        CheckWriting(call);
    }
}

// Tries values just outside 0 to 9 on both sides. The dialogue_part set here must still be 3 at
// the end, so a rank without a call leaves progress alone as well.
TEST_F(PhoneRankCall, RanksWithoutACallOpenNothing)
{
    SetProgress("dialogue_part", 3);
    for (int32_t rank : {-1, 10, 11}) {
        PhoneCall_Rank(m_phone, rank);
        EXPECT_EQ(Boxes(), 0) << rank;
        EXPECT_EQ(PhoneCall_RankRecord(rank, true), nullptr) << rank;
    }
    EXPECT_EQ(Progress("dialogue_part"), "3");
}

TEST_F(PhoneRankCall, AnsweringAgainKeepsTheOpenBox)
{
    const RankCall call = Calls()[0];
    Answer(call);
    ASSERT_EQ(Boxes(), 1);
    CInstance* box = Box();
    // Page 7 is a marker: a box that was rebuilt or restarted would no longer be on it.
    SetBoxPage(7);
    SetProgress("dialogue_part", 2);
    // Drops what the first answer recorded, so that anything found afterwards comes from the
    // second one.
    GameHarness::Calls().clear();
    PhoneCall_Rank(m_phone, call.rank);
    EXPECT_TRUE(GameHarness::Calls().empty()) << "no sound";
    EXPECT_EQ(Boxes(), 1);
    EXPECT_EQ(Box(), box);
    EXPECT_EQ(BoxValue("page"), "7");
    // The second answer opens nothing but still sets dialogue_part from 2 to 0.
    EXPECT_EQ(Progress("dialogue_part"), "0");
}

} // namespace
#endif
