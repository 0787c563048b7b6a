// Every story conversation the dispatcher opens, row by row: the request opens a conversation exactly
// where the conversation's description says, with its page count, speakers, choices, scripts,
// emotions, the form of its create_dialogue call and the progress afterwards; and every opened
// conversation keeps the form the dialogue box needs and the texts keep to the box.
#include "call_script_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "script/builtin_table.h"

namespace {

// The oGame values a row may set or expect; each row starts from these.
const std::pair<const char*, double> kBaseline[] = {
    {"vure_rank", 1},        {"dialogue_part", 0},    {"vure_talk", 0},          {"knows_vodi", 0},
    {"vure_notes", 1},       {"dizorezi_navigator_manual", 1}, {"ap", 123},      {"cellphone", 1},
    {"g_rank", 0},           {"a_rank", 0},           {"t_rank", 0},             {"o_rank", 0},
    {"autofire", 0},         {"turret_l", 0},         {"turret_r", 0},           {"support_strike", 0},
    {"grenade_launcher", 0}, {"conjured_sword", 0},   {"laser_beam", 0},         {"blackhole_launcher", 0},
    {"dizorezi_navigator_pt1", 0}, {"dizorezi_navigator_pt2", 0}, {"dizorezi_navigator_pt3", 0},
    {"dizorezi_navigator_pt4", 0},
};

// A choice page: its options' targets, in option order.
struct Choice {
    // Pages count from 0, as in the box's own arrays; CheckRow takes the entry whose page equals
    // the one it looks at.
    int page;
    // Each target is the page an option leads to. {1, {2, 4}} says that page 1 offers two options,
    // the first leading to page 2 and the second to page 4, and the box's nextline entry for page
    // 1 must then read [2, 4].
    std::vector<double> targets;
};
// A page script: its page (or option of a choice page) and the script's name.
struct PageScript {
    int page;
    int option; // -1 on a plain page
    // The name is turned into a function index only when a row is checked, so a builtin such as
    // game_end is written the same way as a script.
    const char* script;
    // This is pasted between the index and the closing bracket, which is why it begins with a
    // comma. It is compared only in rows that set wholeScripts.
    const char* arguments = ""; // after the script's reference, as passed: ", 20, 1"
};

// One request with all that it must produce. Opens fills the fields by position, so their order
// here and the list in Opens have to change together; new fields belong at the end with a default.
struct Row {
    // The row doesn't own this text or the other character pointers. They must outlive the row, so
    // they are literals or strings kept in static storage.
    const char* label;
    const char* id;
    // These are set after the baseline and override it. A name used here has to stand in kBaseline
    // too, or its value would stay set for the rows that follow.
    std::vector<std::pair<const char*, double>> state; // besides the baseline
    int pages;                                          // 0: nothing opens
    // The string needs one letter for each page, since CheckRow indexes it by page number.
    const char* speakers;                               // per page: V the phone, N oN, K oN_NK
    int argc;                                           // create_dialogue's argument count
    // The character at position k speaks of argument 4 + k. "--A-A" therefore expects arrays as
    // arguments 6 and 8 and a plain -1 for 4, 5 and 7; arguments 2 and 3 have no letter and must
    // be -1 whenever they are passed.
    const char* passed;  // per argument 4 to 8 (types, next_line, scripts, text_col, emotion): A array, - plain -1
    // This may be less than the page count: the row "rnk 2" passes 3 emotions for 5 pages, and its
    // last two pages must show 0.
    int emotionsPassed;  // the emotion array's length when passed
    // A page past the end of this list is treated like -1 and is checked against emotionSet.
    std::vector<double> emotions;   // per page, -1 for any of the set
    std::set<double> emotionSet;    // the values a page may show
    std::vector<Choice> choices;
    std::vector<PageScript> scripts;
    // These are the values after the first request. For a row asked twice, the step from the
    // starting value to this one must happen a second time.
    std::vector<std::pair<const char*, double>> after; // progress that moves; the rest keeps its value
    bool again = true;              // asked again from a later page, it shows the same
    std::set<double> partDrawn;     // dialogue_part afterwards is one of these, when given
    bool everyFace = false;         // each value of emotionSet shows on some page
    const char* nextLine = nullptr; // the next_line array as passed, when given
    bool wholeScripts = false;      // the scripts array as passed holds the row's scripts and 0 elsewhere
};

using Values = std::vector<std::pair<const char*, double>>;

// A row that opens a conversation, and one that opens nothing.
Row Opens(const char* label, const char* id, Values state, int pages, const char* speakers, int argc,
          const char* passed, int emotionsPassed, std::vector<double> emotions, std::set<double> emotionSet,
          Values after = {})
{
    // The two empty braces are choices and scripts, and the last one is partDrawn. The fields
    // after it keep their defaults; callers that need any of these set them on the returned row.
    return Row{label, id, std::move(state), pages, speakers, argc, passed, emotionsPassed, std::move(emotions),
               std::move(emotionSet), {}, {}, std::move(after), true, {}};
}
// Zero pages sends the row down the short path of the test: the old box must be gone, no
// create_dialogue call made and the progress unchanged. The speakers, the argument count and the
// emotions are not read on that path.
Row Nothing(const char* label, const char* id, Values state)
{
    return Opens(label, id, std::move(state), 0, "", 0, "", 0, {}, {});
}

// A rank status row accepts any of these on a page marked -1. The last test asks for more: all the
// rank status rows together must show the whole set and nothing outside it.
const std::set<double> kStatusFaces = {0, 1, 2, 6, 7, 8};
const std::set<double> kPlain = {0};

std::vector<Row> Rows()
{
    // Several rows sit on both sides of a condition. At rank 6 the abilities 10 + 20 + 9 = 39 give
    // five pages, while 5 + 5 + 5 + 5 + 20 = 40 give four. At rank 5 one rank of 3 or 4 gives two
    // pages, but all four at 2 give three. A rank of 2.000001 counts as 2, and 2.5 opens nothing.
    std::vector<Row> rows = {
        // Rank status: nine arguments, only the emotions as an array.
        Opens("rnk 1", "rnk", {{"vure_rank", 1}}, 3, "VVV", 9, "----A", 3, {-1, -1, -1}, kStatusFaces),
        Opens("rnk 1 at a later counter", "rnk", {{"vure_rank", 1}, {"dialogue_part", 4}}, 3, "VVV", 9, "----A", 3, {-1, -1, -1}, kStatusFaces),
        Opens("rnk 2", "rnk", {{"vure_rank", 2}}, 5, "VVVVV", 9, "----A", 3, {-1, -1, -1, 0, 0}, kStatusFaces),
        Opens("rnk 2 within the epsilon", "rnk", {{"vure_rank", 2.000001}}, 5, "VVVVV", 9, "----A", 3, {-1, -1, -1, 0, 0}, kStatusFaces),
        Opens("rnk 3", "rnk", {{"vure_rank", 3}}, 3, "VVV", 9, "----A", 3, {-1, -1, -1}, kStatusFaces),
        Opens("rnk 4", "rnk", {{"vure_rank", 4}}, 3, "VVV", 9, "----A", 3, {-1, -1, -1}, kStatusFaces),
        Opens("rnk 5, g_rank 3", "rnk", {{"vure_rank", 5}, {"g_rank", 3}}, 2, "VV", 9, "----A", 2, {-1, -1}, kStatusFaces),
        Opens("rnk 5, o_rank 4 alone", "rnk", {{"vure_rank", 5}, {"o_rank", 4}}, 2, "VV", 9, "----A", 2, {-1, -1}, kStatusFaces),
        Opens("rnk 5, all four 2", "rnk", {{"vure_rank", 5}, {"g_rank", 2}, {"a_rank", 2}, {"t_rank", 2}, {"o_rank", 2}}, 3, "VVN", 9, "----A", 3, {-1, -1, -1}, kStatusFaces),
        Opens("rnk 6, abilities 39", "rnk", {{"vure_rank", 6}, {"autofire", 10}, {"laser_beam", 20}, {"blackhole_launcher", 9}}, 5, "VVVVV", 9, "----A", 5, {-1, -1, -1, -1, -1}, kStatusFaces),
        Opens("rnk 6, abilities 40", "rnk", {{"vure_rank", 6}, {"turret_l", 5}, {"turret_r", 5}, {"support_strike", 5}, {"grenade_launcher", 5}, {"conjured_sword", 20}}, 4, "VVVV", 9, "----A", 4, {-1, -1, -1, -1}, kStatusFaces),
        Opens("rnk 7", "rnk", {{"vure_rank", 7}}, 5, "VVVVV", 9, "----A", 5, {-1, -1, -1, -1, -1}, kStatusFaces),
        Opens("rnk 8", "rnk", {{"vure_rank", 8}}, 2, "VV", 9, "----A", 2, {-1, -1}, kStatusFaces),
        Opens("rnk 9", "rnk", {{"vure_rank", 9}}, 5, "VVVVV", 9, "----A", 5, {-1, -1, -1, -1, -1}, kStatusFaces),
        Nothing("rnk 0", "rnk", {{"vure_rank", 0}}),
        Nothing("rnk 10", "rnk", {{"vure_rank", 10}}),
        Nothing("rnk -1", "rnk", {{"vure_rank", -1}}),
        Nothing("rnk 2.5", "rnk", {{"vure_rank", 2.5}}),
        Nothing("rnk 11", "rnk", {{"vure_rank", 11}}),
        // Part notices: text and speaker only, at any rank, whatever was bought.
        Opens("g_rank", "g_rank", {{"dizorezi_navigator_pt1", 1}}, 3, "KKK", 2, "", 0, {0, 0, 0}, kPlain),
        Opens("a_rank", "a_rank", {{"vure_rank", 9}, {"dizorezi_navigator_pt2", 1}}, 3, "KKK", 2, "", 0, {0, 0, 0}, kPlain),
        Opens("t_rank", "t_rank", {{"vure_rank", 0}}, 3, "KKK", 2, "", 0, {0, 0, 0}, kPlain),
        Opens("o_rank", "o_rank", {{"vure_rank", 10}, {"dizorezi_navigator_pt4", 3}}, 3, "KKK", 2, "", 0, {0, 0, 0}, kPlain),
        // Manual and notes: text and speaker only, one showing counted.
        Opens("manual", "manual", {{"vure_rank", 4}, {"dialogue_part", 2}}, 15, "KKKKKKKKKKKKKKK", 2, "", 0, {}, kPlain, {{"dizorezi_navigator_manual", 2}}),
        Opens("manual at rank 0", "manual", {{"vure_rank", 0}, {"dizorezi_navigator_manual", 0}}, 15, "KKKKKKKKKKKKKKK", 2, "", 0, {}, kPlain, {{"dizorezi_navigator_manual", 1}}),
        Opens("manual counted far", "manual", {{"dizorezi_navigator_manual", 1000}}, 15, "KKKKKKKKKKKKKKK", 2, "", 0, {}, kPlain, {{"dizorezi_navigator_manual", 1001}}),
        Opens("notes", "notes", {{"vure_rank", 7}, {"dialogue_part", 5}}, 23, "KVVVVVVVVVVVVVVVVVVVVVV", 2, "", 0, {}, kPlain, {{"vure_notes", 2}}),
        Opens("notes counted far", "notes", {{"vure_rank", 10}, {"vure_notes", 41}}, 23, "KVVVVVVVVVVVVVVVVVVVVVV", 2, "", 0, {}, kPlain, {{"vure_notes", 42}}),
        // Wake-up: nine arguments, its emotion pair, whatever the counter.
        Opens("wakeup 1", "wakeup", {{"vure_rank", 1}}, 2, "VV", 9, "----A", 2, {1, 6}, {}),
        Opens("wakeup 2", "wakeup", {{"vure_rank", 2}, {"dialogue_part", 3}}, 2, "VV", 9, "----A", 2, {0, 1}, {}),
        Opens("wakeup 3", "wakeup", {{"vure_rank", 3}}, 2, "VV", 9, "----A", 2, {0, 2}, {}),
        Opens("wakeup 4", "wakeup", {{"vure_rank", 4}, {"dialogue_part", 7}}, 2, "VV", 9, "----A", 2, {0, 1}, {}),
        Opens("wakeup 5", "wakeup", {{"vure_rank", 5}}, 2, "VV", 9, "----A", 2, {0, 2}, {}),
        Opens("wakeup 6", "wakeup", {{"vure_rank", 6}}, 2, "VV", 9, "----A", 2, {0, 1}, {}),
        Opens("wakeup 7", "wakeup", {{"vure_rank", 7}, {"dialogue_part", 18}}, 2, "VV", 9, "----A", 2, {0, 1}, {}),
        Opens("wakeup 8", "wakeup", {{"vure_rank", 8}}, 2, "VV", 9, "----A", 2, {2, 8}, {}),
        Opens("wakeup 9", "wakeup", {{"vure_rank", 9}, {"dialogue_part", 99}}, 2, "VV", 9, "----A", 2, {2, 4}, {}),
        Nothing("wakeup 0", "wakeup", {{"vure_rank", 0}}),
        Nothing("wakeup 10", "wakeup", {{"vure_rank", 10}}),
        Nothing("wakeup -1", "wakeup", {{"vure_rank", -1}}),
        Nothing("wakeup 2.5", "wakeup", {{"vure_rank", 2.5}}),
        Nothing("wakeup 11", "wakeup", {{"vure_rank", 11}}),
        // Demo and demo-unlock: text and speaker only; the unlock tests rank 10 alone.
        Opens("demo", "demo", {{"vure_rank", 4}, {"dialogue_part", 2}}, 10, "KKKKKKKKKK", 2, "", 0, {}, kPlain),
        Opens("demo_unlock 10", "demo_unlock", {{"vure_rank", 10}}, 11, "KKKKKKKKKKK", 2, "", 0, {}, kPlain),
        Opens("demo_unlock 10 within the epsilon", "demo_unlock", {{"vure_rank", 10.000001}}, 11, "KKKKKKKKKKK", 2, "", 0, {}, kPlain),
        Opens("demo_unlock 9", "demo_unlock", {{"vure_rank", 9}}, 6, "KKKKKK", 2, "", 0, {}, kPlain),
        Opens("demo_unlock 11", "demo_unlock", {{"vure_rank", 11}}, 6, "KKKKKK", 2, "", 0, {}, kPlain),
        Opens("demo_unlock 0", "demo_unlock", {{"vure_rank", 0}}, 6, "KKKKKK", 2, "", 0, {}, kPlain),
        Opens("demo_unlock 2.5", "demo_unlock", {{"vure_rank", 2.5}}, 6, "KKKKKK", 2, "", 0, {}, kPlain),
    };
    return rows;
}

// A chat row: rank and counter, the pages' speakers, the emotions its conversation uses, its choice
// pages, the counter afterwards (or the candidates it is drawn from). The next chat shows another
// conversation, so each row is asked once.
struct ChatRow {
    int rank;
    double part;
    // The length of this string is also the row's page count.
    const char* speakers;
    // The conversation must use all of these faces and no others, because every chat row is
    // checked with everyFace.
    std::set<double> faces;
    std::vector<Choice> choices;
    // A value of -1 means that no single counter can be foretold; the row then lists the
    // candidates in drawn.
    double next;
    std::set<double> drawn = {};
    // Extra progress that selects the conversation. Rank 3 at counter 5 has three pages when
    // knows_vodi is 1 and one page when it is 0, so it needs two rows.
    std::vector<std::pair<const char*, double>> state = {};
};

// The next_line arrays the chats with choice pages pass, page by page: per plain page where it leads
// (0 on, -1 the end), per choice page its options' targets.
struct PassedNextLine {
    int rank;
    double part;
    // The text has to match Deep's output to the character, with ", " between elements, because it
    // is compared as a string.
    const char* array;
};
// The first entry reads as follows: page 0 goes on to the choice on page 1, whose options lead to
// pages 2 and 4; page 2 goes on to 3 and page 4 to 5, and both 3 and 5 end. An entry is tied to
// its chat by rank and counter, so changing a choice there means changing the array here as well.
const PassedNextLine kPassedNextLines[] = {
    {1, 0, "[0, [2, 4], 0, -1, 0, -1]"},
    {1, 2, "[0, 0, [3, 4, 5], -1, -1, -1]"},
    {1, 5, "[0, [2], 0, 0, [5], 0]"},
    {3, 1, "[0, [2, 5, 9], 0, [4, 4], -1, 0, 0, 0, -1, 0, 0, [12], 0, 0, [15], 0]"},
    {3, 2, "[0, 0, [3], 0]"},
    {3, 3, "[0, [2], 0, 0]"},
    {3, 4, "[0, [2], 0, 0, 0]"},
    {6, 0, "[0, 0, [3, 3], 0]"},
    {6, 1, "[0, [2], 0, 0, 0, 0, 0, 0]"},
    {6, 2, "[0, [2], 0, 0, 0, [6, 6, 6], 0, 0, 0]"},
    {6, 4, "[0, 0, [3], 0, 0, 0, 0, 0, [9], 0]"},
    {6, 5, "[0, 0, [3, 7, 11], 0, 0, 0, -1, 0, 0, [10], -1, 0, [13], 0, [15], 0, 0]"},
    {7, 1, "[0, [2], 0]"},
    {7, 2, "[0, 0, 0, 0, [5], 0]"},
};

// Turns the short chat table into full rows and adds the counters and ranks at which a chat opens
// nothing.
std::vector<Row> ChatRows()
{
    // At rank 7 the counters 4 to 16 form a pool from which the next one is drawn.
    const std::set<double> songPool = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The set comes in by value, so removing elements leaves the pool itself untouched for the
    // next use.
    auto without = [](std::set<double> values, std::initializer_list<double> out) {
        for (double v : out)
            values.erase(v);
        return values;
    };
    // The counters run on to a closing cycle at most ranks: at rank 1 it goes 6, 7, 8 and back to
    // 6, and at rank 9 counter 4 stays at 4. At rank 2 counter 3 may be followed by any of 4 to 7,
    // and each of those by any of the other three.
    std::vector<ChatRow> chats = {
        {1, 0, "VNVVVV", {0, 2, 6, 7}, {{1, {2, 4}}}, 1},
        {1, 1, "VVVV", {0, 1, 6}, {}, 2},
        {1, 2, "VVNVVV", {0, 1, 2, 6}, {{2, {3, 4, 5}}}, 3},
        {1, 3, "VVVV", {0, 6, 7}, {}, 4},
        {1, 4, "VVVVVVV", {0, 6, 7}, {}, 5},
        {1, 5, "VNVVNV", {0, 6, 7}, {{1, {2}}, {4, {5}}}, 6},
        {1, 6, "V", {0}, {}, 7},
        {1, 7, "V", {0}, {}, 8},
        {1, 8, "VV", {0, 1}, {}, 6},
        {2, 0, "VVVV", {0, 6, 8}, {}, 1},
        {2, 1, "VVV", {8}, {}, 2},
        {2, 2, "VVVVV", {0, 6, 7, 8}, {}, 3},
        {2, 3, "VVV", {0, 1}, {}, -1, {4, 5, 6, 7}},
        {2, 4, "V", {7}, {}, -1, {5, 6, 7}},
        {2, 5, "V", {7}, {}, -1, {4, 6, 7}},
        {2, 6, "VVVV", {0, 3, 7}, {}, -1, {4, 5, 7}},
        {2, 7, "V", {2}, {}, -1, {4, 5, 6}},
        {3, 0, "VVV", {0, 1, 6}, {}, 1},
        {3, 1, "VNVNVVVVVVVNVVNV", {0, 6, 7}, {{1, {2, 5, 9}}, {3, {4, 4}}, {11, {12}}, {14, {15}}}, 2},
        {3, 2, "VVNV", {0}, {{2, {3}}}, 3},
        {3, 3, "VNVV", {0, 6, 7}, {{1, {2}}}, 4},
        {3, 4, "VNVVV", {0, 1, 6}, {{1, {2}}}, 5},
        {3, 5, "VVV", {0, 6}, {}, 6, {}, {{"knows_vodi", 1}}},
        {3, 5, "V", {6}, {}, 6, {}, {{"knows_vodi", 0}}},
        {3, 6, "VVVV", {0, 2, 7}, {}, 7},
        {3, 7, "VVV", {7}, {}, 8},
        {3, 8, "V", {7}, {}, 9},
        {3, 9, "V", {2}, {}, 8},
        {4, 0, "VVV", {0, 2, 6}, {}, 1},
        {4, 1, "VVVVK", {0, 4, 6, 7}, {}, 2},
        {4, 2, "VV", {6, 2}, {}, 3},
        {4, 3, "VNV", {0, 7}, {}, 4},
        {4, 4, "V", {7}, {}, 5},
        {4, 5, "VVK", {7, 4, 0}, {}, 4},
        {5, 0, "VVVVVVVVVV", {0, 2, 6}, {}, 1},
        {5, 1, "VVVVVVVVVVVVVV", {0, 2}, {}, 2},
        {5, 2, "VVVVVV", {0, 2, 4}, {}, 3},
        {5, 3, "VVVVVVVVVV", {0, 2, 4}, {}, 4},
        {5, 4, "VVVVVVV", {0, 1, 2}, {}, 5},
        {5, 5, "VVVVV", {0, 1, 7}, {}, 6},
        {5, 6, "V", {2}, {}, 7},
        {5, 7, "V", {4}, {}, 6},
        {6, 0, "VVNV", {0, 1, 6}, {{2, {3, 3}}}, 1},
        {6, 1, "VNVVVVVV", {0, 1, 7}, {{1, {2}}}, 2},
        {6, 2, "VNVVVNVVV", {0, 1, 6, 7}, {{1, {2}}, {5, {6, 6, 6}}}, 3},
        {6, 3, "VVVVVV", {0, 1, 6}, {}, 4},
        {6, 4, "VVNVVVVVNV", {0, 1, 2, 6}, {{2, {3}}, {8, {9}}}, 5},
        {6, 5, "VVNVVVVVVNVVNVNVV", {0, 1, 6, 7}, {{2, {3, 7, 11}}, {9, {10}}, {12, {13}}, {14, {15}}}, 6},
        {6, 6, "VV", {0, 1}, {}, 7},
        {6, 7, "VV", {0, 1}, {}, 6},
        {7, 0, "VVV", {0}, {}, 1},
        {7, 1, "VNV", {1, 6}, {{1, {2}}}, 2},
        {7, 2, "VVVVNV", {0, 6, 7}, {{4, {5}}}, 3},
        {7, 3, "VVVV", {0, 1, 2, 7}, {}, 4},
        {7, 17, "VVN", {0, 1}, {}, 18},
        {7, 18, "VVN", {0, 1}, {}, -1, without(songPool, {13})},
        {8, 0, "VVV", {7, 8}, {}, 1},
        {8, 1, "VVV", {4, 8}, {}, 0},
        {9, 0, "VVVVV", {2}, {}, 1},
        {9, 1, "VVVVVVV", {2, 7}, {}, 2},
        {9, 2, "VVVV", {0, 2}, {}, 3},
        {9, 3, "VVVVVVV", {0, 2, 7}, {}, 4},
        {9, 4, "VK", {2, 0}, {}, 4},
    };
    // The thirteen pool rows differ only in the counters that may follow, so they are computed
    // here. The counter is a double like the progress values, and whole numbers of this size step
    // exactly.
    for (double song = 4; song <= 16; song++) {
        // The counter just shown is not among its own successors.
        std::set<double> next = without(songPool, {song});
        // Counters 14, 15 and 16 can't lead back to 13; for 13 itself the line above has already
        // removed it.
        if (song > 12)
            next.erase(13);
        // Only these three can also lead out of the pool to 17. For 15 the candidates are 4 to 12,
        // 14, 16 and 17: the thirteen of the pool less 15 and 13, plus 17.
        if (song == 11 || song == 15 || song == 16)
            next.insert(17);
        chats.push_back({7, song, "VN", {1}, {}, -1, next});
    }
    // The rows keep bare pointers to their labels, so the strings must live on after this function
    // returns; static storage provides that.
    static std::vector<std::string> s_labels;
    // The room is reserved before the first c_str() is taken, because a growing vector moves its
    // strings and can leave earlier pointers dangling. The spare 20 covers the 13 rows outside the
    // cases and the 5 outside ranks; if those lists grow by more than two, raise it.
    s_labels.reserve(chats.size() + 20);
    std::vector<Row> rows;
    for (const ChatRow& chat : chats) {
        s_labels.push_back("chat " + std::to_string(chat.rank) + ", counter " + std::to_string(int(chat.part)));
        // vure_talk starts at 4 and not at the baseline's 0, so an increment to 5 can be told from
        // a plain assignment of 1. At ranks other than 5 it must still be 4 afterwards.
        Values state = {{"vure_rank", double(chat.rank)}, {"dialogue_part", chat.part}, {"vure_talk", 4}};
        for (const auto& extra : chat.state)
            state.push_back(extra);
        Values after;
        // When the counter is drawn there is no exact value to expect, and the test uses partDrawn
        // in its place.
        if (chat.next >= 0)
            after.push_back({"dialogue_part", chat.next});
        // Rank 5 alone counts its talks: 4 becomes 5.
        if (chat.rank == 5)
            after.push_back({"vure_talk", 5});
        int pages = int(std::string(chat.speakers).size());
        bool choices = !chat.choices.empty();
        // This one conversation is passed with eight arguments and so without an emotion argument;
        // its pages show face 0.
        bool noEmotion = chat.rank == 3 && chat.part == 2;
        // A chat with choices passes arrays for the types and the next lines, and a chat without
        // them leaves both at -1. For the eight-argument call the emotion count given here is
        // never looked at, as the argument loop ends at argument 7.
        Row row = Opens(s_labels.back().c_str(), "chat", state, pages, chat.speakers, noEmotion ? 8 : 9,
                        noEmotion ? "AA--" : choices ? "AA--A" : "----A", pages, {}, chat.faces, after);
        row.choices = chat.choices;
        row.again = false;
        row.partDrawn = chat.drawn;
        // With this set, a listed face that no page shows fails the row, just as an unlisted one
        // does.
        row.everyFace = true;
        // At rank 4 the narration and the notices keep the plain face.
        if (chat.rank == 4)
            for (int p = 0; p < pages; p++)
                row.emotions.push_back(chat.speakers[p] == 'V' ? -1 : 0);
        // Rows without an entry keep a null nextLine, which skips the exact comparison of that
        // argument.
        for (const PassedNextLine& passed : kPassedNextLines)
            if (passed.rank == chat.rank && passed.part == chat.part)
                row.nextLine = passed.array;
        rows.push_back(row);
    }
    // Counters outside the cases, and ranks outside the table.
    const std::pair<double, double> outside[] = {{1, 9}, {1, 2.5}, {1, -1}, {2, 8}, {3, 10}, {4, 6}, {5, 8},
                                                 {6, 8}, {6, 3.5}, {7, 19}, {7, 0.5}, {8, 2}, {9, 5}};
    // Each pair holds a rank that has chats and a counter for which it has none: past the last
    // one, negative, or between two whole numbers.
    for (const auto& [rank, part] : outside) {
        s_labels.push_back("chat " + std::to_string(int(rank)) + " outside its cases");
        // Opens is used with zero pages because Nothing can't carry progress that moves. Rank 5
        // needs that: its talk count goes from 0 to 1 even though no conversation opens.
        Row row = Opens(s_labels.back().c_str(), "chat", {{"vure_rank", rank}, {"dialogue_part", part}}, 0, "", 0, "", 0, {}, {},
                        rank == 5 ? Values{{"vure_talk", 1}} : Values{});
        rows.push_back(row);
    }
    for (double rank : {0.0, 10.0, -1.0, 2.5, 11.0}) {
        s_labels.push_back("chat at rank " + std::to_string(rank));
        rows.push_back(Nothing(s_labels.back().c_str(), "chat", {{"vure_rank", rank}}));
    }
    return rows;
}

// The farewells, the epilogue and the post-results notices: the same at every counter.
std::vector<Row> ClosingRows()
{
    // The index is the rank, so rank 4 says goodbye with face 0 and rank 8 with face 8.
    const double faces[10] = {1, 1, 1, 1, 0, 2, 1, 1, 8, 2};
    static const char* const s_labels[10] = {"bye 0", "bye 1", "bye 2", "bye 3", "bye 4",
                                              "bye 5", "bye 6", "bye 7", "bye 8", "bye 9"};
    std::vector<Row> rows;
    // The single page has an exact face, so the empty emotion set is never consulted.
    for (int rank = 0; rank <= 9; rank++)
        rows.push_back(Opens(s_labels[rank], "bye", {{"vure_rank", double(rank)}, {"dialogue_part", 3}}, 1, "V", 9, "----A", 1,
                             {faces[rank]}, {}));
    for (double rank : {10.0, -1.0, 2.5, 11.0})
        rows.push_back(Nothing(rank == 10 ? "bye 10" : rank == -1 ? "bye -1" : rank == 2.5 ? "bye 2.5" : "bye 11", "bye",
                               {{"vure_rank", rank}}));
    // Pages 0 to 4 of the epilogue are pinned to face 0 in the rows below; pages 5 to 19 may show
    // any of these.
    const std::set<double> epilogueFaces = {0, 2, 4, 5, 6, 7};
    // Both tuples must deduce the same type for the braced list to compile, so the numbers are
    // written as 9.0 and 0.0; a bare 9 would make the first one hold an int.
    for (const auto& [label, rank, part] : {std::tuple{"epilogue", 9.0, 4.0}, std::tuple{"epilogue at rank 0", 0.0, 0.0}}) {
        Row row = Opens(label, "epilogue", {{"vure_rank", rank}, {"dialogue_part", part}}, 20, "VNKKKVVVVVVVVVVVVVVV", 9, "--A-A", 20,
                        {0, 0, 0, 0, 0}, epilogueFaces);
        // The song starts with page 0's script and stops with page 18's, both naming sound 20. The
        // table only reads these entries out of the box and the call; it doesn't leave the pages,
        // so none of the scripts is expected to have run.
        row.scripts = {{0, -1, "qsl_Script_play_song", ", 20, 1"},
                       {17, -1, "qsl_Script_bg_change"},
                       {18, -1, "qsl_Script_stop_song", ", 20"},
                       {19, -1, "qsl_Script_room_goto_cutscene", ", 1"}};
        // Every page other than the four listed must then hold a plain 0 in the array as passed.
        row.wholeScripts = true;
        rows.push_back(row);
    }
    // Seven arguments end at the scripts, so there is no emotion argument and all the pages show
    // the plain face.
    for (const auto& [label, rank] : {std::pair{"post-results", 9.0}, std::pair{"post-results at rank 3", 3.0}}) {
        Row row = Opens(label, "post-results", {{"vure_rank", rank}, {"dialogue_part", 6}}, 14, "KKKKKKKKKKKKKK", 7, "--A", 0, {},
                        kPlain);
        // The rank-up belongs to page 2, ahead of the save on page 3. Since only the entries are
        // read here, these rows expect vure_rank to keep its value.
        row.scripts = {{2, -1, "qsl_Script_vure_rank_up"}, {3, -1, "qsl_Script_scr_savegame"}, {13, -1, "game_end"}};
        row.wholeScripts = true;
        rows.push_back(row);
    }
    return rows;
}

// Adds the checks that hold a row against the open box and the recorded create_dialogue call. It
// relies on the fixture for the room, the phone and the recorder.
class CallScriptTable : public CallScriptTest {
protected:
    // The whole baseline is written first, so whatever an earlier row moved is gone before this
    // row's own values go in.
    void ResetProgress(const Row& row)
    {
        for (const auto& [name, value] : kBaseline)
            SetProgress(name, value);
        for (const auto& [name, value] : row.state)
            SetProgress(name, value);
    }
    // Reads back every baseline variable and not only those a row expects to move, so a change to
    // an unrelated one shows up in the comparison.
    std::map<std::string, std::string> Snapshot()
    {
        std::map<std::string, std::string> values;
        for (const auto& [name, value] : kBaseline)
            values[name] = Progress(name);
        return values;
    }
    // Any letter other than V and N yields OBJ_NOTICE, so a mistyped letter is read as K.
    static int32_t SpeakerOf(char letter) { return letter == 'V' ? OBJ_PHONE : letter == 'N' ? OBJ_NARRATOR : OBJ_NOTICE; }
    // Expected numbers go through the same describing function as the values read from the game.
    // The two texts then match whatever form that function gives a number.
    static std::string Number(double x)
    {
        RValue v = Real(x);
        return GameHarness_Describe(&v);
    }

    // A plain page gives its text and a choice page the bracketed list of its options, so
    // comparing two results covers the options as well.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (int32_t p = 0; p < BoxLength("text"); p++)
            texts.push_back(BoxElement("text", p));
        return texts;
    }

    // What the row says of the opened box and of its create_dialogue call.
    void CheckRow(const Row& row)
    {
        // The checks below read through Box(), which needs an open box. A failed ASSERT leaves
        // only this method, and the calling test carries on after it.
        ASSERT_EQ(Boxes(), 1);
        ASSERT_EQ(BoxLength("text"), row.pages);
        EXPECT_EQ(BoxValue("page"), "0");
        // The box is expected at the very spot where the fixture placed the phone.
        EXPECT_EQ(Number(Box()->i_x), "513");
        EXPECT_EQ(Number(Box()->i_y), "605");
        EXPECT_EQ(Variable(m_phone, "myTextbox"), "#" + std::to_string(Box()->i_id)) << "the phone holds the box";
        for (int p = 0; p < row.pages; p++) {
            SCOPED_TRACE("page " + std::to_string(p));
            EXPECT_EQ(BoxElement("speaker", p), Number(SpeakerOf(row.speakers[p])));
            double emotion = std::atof(BoxElement("emotion", p).c_str());
            // A pinned face must match exactly. A page marked -1, or one past the end of the list,
            // only has to show a face from the set.
            if (p < int(row.emotions.size()) && row.emotions[p] >= 0)
                EXPECT_EQ(emotion, row.emotions[p]);
            else
                EXPECT_TRUE(row.emotionSet.count(emotion)) << emotion;
            EXPECT_EQ(BoxElement("emotes", p), "-1");
        }
        if (row.everyFace) {
            // The comparison is between whole sets, so it also finds a face that the row lists but
            // the conversation has stopped using.
            std::set<double> shown;
            for (int p = 0; p < row.pages; p++)
                shown.insert(std::atof(BoxElement("emotion", p).c_str()));
            EXPECT_EQ(shown, row.emotionSet) << "the faces the conversation uses";
        }
        for (int p = 0; p < row.pages; p++) {
            SCOPED_TRACE("page " + std::to_string(p));
            const Choice* choice = nullptr;
            for (const Choice& c : row.choices)
                choice = c.page == p ? &c : choice;
            if (!choice) {
                EXPECT_EQ(BoxElement("type", p), "0");
                continue;
            }
            EXPECT_EQ(BoxElement("type", p), "1");
            // Written out the way Deep writes an array, so targets 2 and 4 become "[2, 4]".
            std::string targets = "[";
            for (size_t o = 0; o < choice->targets.size(); o++)
                targets += (o ? ", " : "") + Number(choice->targets[o]);
            EXPECT_EQ(BoxElement("nextline", p), targets + "]");
        }
        // First the pages without a script in the row are shown to run nothing; the loop after
        // this one looks at the pages that do have one.
        for (int p = 0; p < row.pages; p++) {
            std::string entry = BoxElement("executeScript", p);
            bool expected = false;
            for (const PageScript& s : row.scripts)
                expected = expected || s.page == p;
            if (!expected) {
                EXPECT_TRUE(entry == "0" || entry == "-1") << "page " << p << " runs " << entry;
            }
        }
        for (const PageScript& s : row.scripts) {
            int32_t index = -1;
            ASSERT_TRUE(Code_Function_Find(s.script, &index)) << s.script;
            std::string entry = BoxElement("executeScript", s.page);
            // The closing bracket is left off on purpose: this is a comparison of the beginning,
            // and the arguments behind the index are left to the wholeScripts check.
            std::string head = "[" + Number(index);
            // A plain page's entry is itself [index, ...], so the comparison begins at position 0.
            // A choice page's entry is a list of such lists, so it begins at the first inner
            // bracket.
            EXPECT_EQ(entry.compare(s.option < 0 ? 0 : entry.find('[', 1), head.size(), head), 0)
                << "page " << s.page << ": " << entry;
        }

        // The call as passed: text and speaker with one element per page, the others -1 or arrays.
        ASSERT_EQ(DialogueCalls().size(), 1u);
        const DialogueCall& call = DialogueCalls().back();
        // This has to stop the method on a mismatch, because the fixed positions 0, 1, 5 and 6 are
        // indexed below.
        ASSERT_EQ(int(call.lengths.size()), row.argc);
        EXPECT_EQ(call.lengths[0], row.pages);
        EXPECT_EQ(call.lengths[1], row.pages);
        for (int a = 2; a < row.argc; a++) {
            SCOPED_TRACE("argument " + std::to_string(a));
            // For "AA--A" and nine arguments, 4 and 5 must be arrays, 6 and 7 plain -1, and 8 an
            // array again. Arguments 2 and 3 fall below the range and so are expected to be -1.
            bool array = a >= 4 && a - 4 < int(std::string(row.passed).size()) && row.passed[a - 4] == 'A';
            if (!array) {
                EXPECT_EQ(call.arguments[a], "-1");
            } else {
                // Only the emotion array may be shorter than the conversation; the others need one
                // element per page.
                EXPECT_EQ(call.lengths[a], a == 8 ? row.emotionsPassed : row.pages);
            }
        }
        if (row.nextLine) {
            // The box check above compares nextline on choice pages only. This one covers the
            // plain pages too, including the -1 that ends a branch before the last page.
            EXPECT_EQ(call.arguments[5], row.nextLine);
        }
        if (row.wholeScripts) {
            // Builds the whole expected array. For post-results that is fourteen elements, all 0
            // except pages 2, 3 and 13, which hold a bracketed function index.
            std::string scripts = "[";
            for (int p = 0; p < row.pages; p++) {
                std::string entry = "0";
                for (const PageScript& s : row.scripts) {
                    int32_t index = -1;
                    // The page is tested first, so a name is looked up only for its own page. A
                    // name that can't be found leaves the 0 in place, and the comparison below
                    // fails.
                    if (s.page == p && Code_Function_Find(s.script, &index))
                        entry = "[" + Number(index) + s.arguments + "]";
                }
                scripts += (p ? ", " : "") + entry;
            }
            EXPECT_EQ(call.arguments[6], scripts + "]");
        }
    }

    // The form every opened conversation keeps.
    void CheckForm()
    {
        int32_t n = BoxLength("text");
        ASSERT_GT(n, 0);
        // The text area is the box's width less the margin on both sides.
        double usable = m_game.InstanceReal(Box(), "boxWidth") - 2 * m_game.InstanceReal(Box(), "x_buffer");
        double cell = m_game.InstanceReal(Box(), "charSize");
        // Each page's possible successors are collected here while the pages are read, and ends
        // marks the pages where the conversation can stop. The two searches after the loop need
        // nothing else.
        std::vector<std::vector<int32_t>> next(n);
        std::vector<bool> ends(n, false);
        for (int32_t p = 0; p < n; p++) {
            SCOPED_TRACE("page " + std::to_string(p));
            RValue text = m_game.InstanceVariable(Box(), "text");
            // This points into the array held by text, as the collected targets point into
            // nextline. They are valid only until the releases at the bottom of the loop.
            RValue* element = &text.arr->m_items[p];
            RValue type = m_game.InstanceVariable(Box(), "type");
            RValue nextline = m_game.InstanceVariable(Box(), "nextline");
            RValue scripts = m_game.InstanceVariable(Box(), "executeScript");
            // Every type other than a real 0 is treated as a choice page.
            bool choice = !(RValue_Kind(&type.arr->m_items[p]) == VALUE_REAL && type.arr->m_items[p].real == 0);
            std::vector<const RValue*> targets;
            if (choice) {
                ASSERT_EQ(RValue_Kind(element), VALUE_ARRAY);
                RValue* t = &nextline.arr->m_items[p];
                ASSERT_EQ(RValue_Kind(t), VALUE_ARRAY);
                EXPECT_EQ(t->arr->m_length, element->arr->m_length) << "one target per option";
                for (int32_t o = 0; o < t->arr->m_length; o++)
                    targets.push_back(&t->arr->m_items[o]);
                RValue* s = &scripts.arr->m_items[p];
                // A choice page may also hold a plain number here, in which case its options have
                // no scripts to check.
                if (RValue_Kind(s) == VALUE_ARRAY) {
                    EXPECT_EQ(s->arr->m_length, element->arr->m_length) << "one script per option";
                    for (int32_t o = 0; o < s->arr->m_length; o++)
                        CheckScript(&s->arr->m_items[o]);
                }
                for (int32_t o = 0; o < element->arr->m_length; o++) {
                    ASSERT_EQ(RValue_Kind(&element->arr->m_items[o]), VALUE_STRING);
                    std::string label = element->arr->m_items[o].str->text;
                    CheckText(label);
                    // rfind with position 0 can match only at the start, which makes it a test for
                    // a prefix.
                    EXPECT_NE(label.rfind("* ", 0), 0u) << "the box puts the mark before an option: " << label;
                    // The 2 stands for the "* " that the box adds, so a label of 20 characters is
                    // measured as 22 cells and must stay below the usable width.
                    EXPECT_LT((label.size() + 2) * cell, usable) << "one line: " << label;
                }
            } else {
                ASSERT_EQ(RValue_Kind(element), VALUE_STRING);
                targets.push_back(&nextline.arr->m_items[p]);
                CheckScript(&scripts.arr->m_items[p]);
                std::string line = element->str->text;
                CheckText(line);
                double speaker = std::atof(BoxElement("speaker", p).c_str());
                bool narration = speaker == OBJ_NARRATOR || speaker == OBJ_NOTICE;
                // A page of bare dots is exempt, whoever speaks it.
                if (line != "...") {
                    // Two truth values are compared, so the rule works both ways: a notice without
                    // the mark fails, and so does a phone line that has one.
                    EXPECT_EQ(line.rfind("* ", 0) == 0, narration) << "narration and notices alone open with \"* \": " << line;
                }
                // The page set-up's line breaks: at most two, so three lines.
                SetBoxPage(p);
                EXPECT_LE(BoxLength("breakpoints"), 2) << line;
            }
            for (const RValue* t : targets) {
                ASSERT_EQ(RValue_Kind(t), VALUE_REAL);
                double target = t->real;
                // A target of -1 ends the conversation from any page, and so does going on from
                // the last page. A last page with a positive target counts as an end and still
                // gets its link below.
                if (target == -1 || p == n - 1) {
                    ends[p] = true;
                    // A plain last page with 0 has no next page to link to. A choice option with 0
                    // falls through, and the branch below handles it.
                    if (target == 0 && !choice)
                        continue;
                }
                if (target == 0) {
                    if (p + 1 < n)
                        next[p].push_back(p + 1);
                    else
                        ends[p] = true;
                } else if (target != -1) {
                    // Page 0 can't be jumped to, since 0 already means going on to the next page.
                    // The valid targets are therefore the whole numbers from 1 to n - 1.
                    EXPECT_TRUE(target >= 1 && target < n && target == std::floor(target)) << "target " << target;
                    // A bad target has been reported by now; leaving it out keeps the searches
                    // below within the bounds of their vectors.
                    if (target >= 1 && target < n)
                        next[p].push_back(int32_t(target));
                }
            }
            // The four values were fetched anew for this page, and each needs its own release.
            for (RValue* v : {&text, &type, &nextline, &scripts})
                RValue_Release(v);
        }
        // The line-break check has walked the box to its last page, so it is put back to the first
        // one before the test goes on.
        SetBoxPage(0);
        // Every page is reached from page 0, and from every page an end is reached.
        std::vector<bool> reached(n, false);
        // A depth-first walk from page 0. A page may be put on the stack more than once, and the
        // reached test drops the repeats, which also ends the walk when the pages form a loop.
        std::vector<int32_t> stack = {0};
        while (!stack.empty()) {
            int32_t p = stack.back();
            stack.pop_back();
            if (reached[p])
                continue;
            reached[p] = true;
            for (int32_t q : next[p])
                stack.push_back(q);
        }
        // Now the links are followed backwards: a page can end if it is an end itself or leads to
        // a page that can.
        std::vector<bool> ending = ends;
        // Repeats until a pass changes nothing. With pages 0 to 3 in a row and only 3 an end, the
        // passes mark 2, then 1, then 0, and a fourth finds nothing more. Flags are only ever
        // switched on, so this must stop.
        for (bool changed = true; changed;) {
            changed = false;
            for (int32_t p = 0; p < n; p++)
                for (int32_t q : next[p])
                    if (ending[q] && !ending[p])
                        ending[p] = changed = true;
        }
        for (int32_t p = 0; p < n; p++) {
            // This catches a page that no choice or line leads to; the next check catches a loop
            // with no way out.
            EXPECT_TRUE(reached[p]) << "page " << p << " is never shown";
            EXPECT_TRUE(ending[p]) << "page " << p << " never ends";
        }
    }
    void SetBoxPage(int32_t page)
    {
        // Setting the variable alone would leave the line breaks of the earlier page in place. The
        // event performed next, with the box as the caller, sets the page up so that breakpoints
        // belongs to it.
        CallWith("variable_instance_set", {Real(Box()->i_id), Text("page"), Real(page)});
        Take(CallValue("event_perform", {Real(2), Real(0)}, Box()));
    }
    static void CheckText(const std::string& text)
    {
        EXPECT_FALSE(text.empty());
        // The two bounds also catch bytes from 0x80 up whether char is signed or not: as negative
        // values they fail the first test, as large ones the second.
        for (char c : text)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "not printable ASCII in: " << text;
    }
    // 0 and -1 run nothing; an entry names an existing script or builtin with at most 16 arguments.
    static void CheckScript(const RValue* entry)
    {
        if (RValue_Kind(entry) != VALUE_ARRAY) {
            EXPECT_TRUE(RValue_Kind(entry) == VALUE_REAL && (entry->real == 0 || entry->real == -1));
            return;
        }
        ASSERT_GE(entry->arr->m_length, 1);
        // Element 0 is the function reference and the rest are arguments, so [index, 20, 1] counts
        // as two.
        EXPECT_LE(entry->arr->m_length - 1, 16);
        ASSERT_EQ(RValue_Kind(&entry->arr->m_items[0]), VALUE_REAL);
        int32_t index = int32_t(entry->arr->m_items[0].real);
        // One number covers two tables. From FUNCTION_INDEX_SCRIPT upwards it names a script,
        // counted from there, and below that it is a position in the builtin table.
        bool exists = index >= FUNCTION_INDEX_SCRIPT ? Script_Get(index - FUNCTION_INDEX_SCRIPT) != nullptr
                                                      : index >= 0 && index < g_BuiltinFunctions.count;
        EXPECT_TRUE(exists) << "script reference " << index;
    }
};

// Each row runs in the same room, one after another. The row is set up over a box that is already
// open, requested once and checked in full, then requested again where that gives the same
// conversation.
TEST_F(CallScriptTable, EveryRowOpensItsConversationTwiceAlikeAndMovesItsProgressEachTime)
{
    std::vector<Row> rows = Rows();
    // The rows are copied here, but their labels are only pointers, so the copies still refer to
    // the strings kept by ChatRows.
    for (std::vector<Row> more : {ChatRows(), ClosingRows()})
        rows.insert(rows.end(), more.begin(), more.end());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        DestroyEvery(OBJ_TEXTBOX);
        ResetProgress(row);
        // A box of some other conversation is open and the caller holds page variables of its own.
        OpenBox();
        ASSERT_EQ(Boxes(), 1);
        // The old box's id is remembered to show that the request made a new box and didn't refill
        // the open one.
        int32_t before = Box()->i_id;
        // The leftover value makes the reset visible: after the request the caller's myText must
        // be -1.
        CallWith("variable_instance_set", {Real(Caller()->i_id), Text("myText"), Text("left over")});
        std::map<std::string, std::string> start = Snapshot();
        // Cleared only after the other box has been opened, so that the one call CheckRow expects
        // is the call made by this request.
        DialogueCalls().clear();

        EXPECT_EQ(Request(row.id), "undefined");
        EXPECT_EQ(Describe(Caller(), "myTextbox"), "-4");
        EXPECT_EQ(Describe(Caller(), "myText"), "-1");
        std::map<std::string, std::string> expected = start;
        if (row.pages == 0) {
            EXPECT_EQ(Boxes(), 0) << "the open box is closed and nothing opens";
            EXPECT_TRUE(DialogueCalls().empty());
            // Progress can move even when nothing opens, as in the rank 5 chats outside their
            // cases.
            for (const auto& [name, value] : row.after)
                expected[name] = Number(value);
            EXPECT_EQ(Snapshot(), expected);
            continue;
        }
        // Everything below reads from the box, so a missing one must stop the test here.
        ASSERT_EQ(Boxes(), 1);
        EXPECT_NE(Box()->i_id, before);
        CheckRow(row);
        CheckForm();
        for (const auto& [name, value] : row.after)
            expected[name] = Number(value);
        if (!row.partDrawn.empty()) {
            double drawn = std::atof(Progress("dialogue_part").c_str());
            EXPECT_TRUE(row.partDrawn.count(drawn)) << "drawn " << drawn;
            // The value has been checked against the candidates, so it is taken over as it is; the
            // comparison below then still holds every other variable to its exact value.
            expected["dialogue_part"] = Progress("dialogue_part");
        }
        EXPECT_EQ(Snapshot(), expected);
        // A chat moves its own counter, so a second request would bring another conversation and
        // the same pages couldn't be expected.
        if (!row.again)
            continue;
        std::vector<std::string> first = Texts();

        // Asked again from a later page: a new box at page 0 with the same pages, counted again.
        SetBoxPage(row.pages > 1 ? 1 : 0);
        // The id of the second box is needed because the request must replace a box that shows the
        // same conversation too.
        int32_t shown = Box()->i_id;
        DialogueCalls().clear();
        EXPECT_EQ(Request(row.id), "undefined");
        ASSERT_EQ(Boxes(), 1);
        EXPECT_NE(Box()->i_id, shown);
        EXPECT_EQ(BoxValue("page"), "0");
        EXPECT_EQ(Texts(), first);
        // The second request must add the same amount again: start + 2 * (value - start), which is
        // 2 * value - start. The manual's count goes from 1 to 2, so 2 * 2 - 1 = 3 is expected
        // next.
        for (const auto& [name, value] : row.after)
            expected[name] = Number(2 * value - std::atof(start[name].c_str()));
        EXPECT_EQ(Snapshot(), expected);
    }
}

// The rank statuses together show exactly their set of faces: each face of the set on some page.
TEST_F(CallScriptTable, TheRankStatusesTogetherUseEachOfTheirFaces)
{
    std::set<double> shown;
    for (const Row& row : Rows()) {
        // Rows that open nothing are passed over, as they leave no box to read the faces from.
        if (std::string(row.id) != "rnk" || row.pages == 0)
            continue;
        SCOPED_TRACE(row.label);
        DestroyEvery(OBJ_TEXTBOX);
        ResetProgress(row);
        Request(row.id);
        ASSERT_EQ(Boxes(), 1);
        for (int p = 0; p < row.pages; p++)
            shown.insert(std::atof(BoxElement("emotion", p).c_str()));
    }
    // The row checks only say that each face belongs to the set. This equality also fails when one
    // of the faces is no longer shown by any rank status.
    EXPECT_EQ(shown, kStatusFaces);
}

} // namespace

#endif
