// The companion's rank calls, each opened as the phone answers a due call: every page of the opened box
// against the call's transcribed table (speaker, choice targets, script with its arguments, emotion),
// the quoted lines byte for byte, the form of the call's create_dialogue arguments, the pages of every
// path through the options, and the texts kept to the box.
#include "call_script_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

#include <algorithm>
#include <functional>
#include <set>

#include "game/objects/oPhone_rank_calls.h"
#include "script/builtin_table.h"

namespace {

// One page: speaker (V the phone, N oN, K oN_NK), emotion, next line as the box holds it ("0", "24",
// "[22, 23]"), script as "name argument ..." or "" for none, and its text when the page is quoted.
struct Page {
    char speaker;
    double emotion;
    std::string next;
    const char* script;
    const char* quoted = nullptr;
};

struct RankCall {
    const char* label;
    int32_t rank;
    std::vector<std::pair<const char*, double>> state;
    std::vector<Page> pages;
    std::set<int> pathLengths;        // pages shown on the paths through the options
    std::set<int> offPath;            // pages no path shows
    std::vector<int> lengths;         // text, speaker, types, next_line, scripts, emotion as passed
    std::set<int> otherVoice = {};    // the companion's words on a narrator's page, or narration on the companion's
};

std::vector<Page> Rank0()
{
    return {
        {'K', 0, "0", "play_song 18 1"}, {'V', 10, "0", ""}, {'V', 11, "0", ""}, {'N', 12, "0", ""},
        {'N', 12, "[5, 5]", ""},         {'V', 0, "0", ""},  {'V', 1, "0", ""},  {'N', 0, "0", ""},
        {'N', 0, "0", ""},               {'V', 1, "0", ""},  {'N', 0, "0", "", "..."}, {'N', 0, "0", ""},
        {'N', 0, "[13]", ""},            {'N', 0, "0", ""},  {'N', 0, "0", ""},  {'N', 0, "0", ""},
        {'V', 0, "0", ""},               {'V', 0, "0", ""},  {'N', 0, "[19]", ""}, {'V', 6, "0", ""},
        {'V', 1, "0", ""},               {'N', 0, "[22, 23]", ""}, {'V', 1, "24", ""}, {'V', 7, "0", ""},
        {'V', 0, "0", ""},               {'V', 1, "0", ""},  {'N', 1, "[27, 28]", ""}, {'V', 6, "29", ""},
        {'V', 6, "0", ""},               {'V', 0, "0", ""},  {'V', 0, "0", ""},  {'V', 6, "0", ""},
        {'V', 0, "0", ""},               {'V', 0, "0", ""},  {'N', 2, "0", "", "..."}, {'V', 0, "0", ""},
        {'V', 0, "0", ""},               {'V', 1, "0", ""},  {'V', 0, "0", ""},  {'V', 0, "0", ""},
        {'N', 0, "[41, 41]", ""},        {'V', 0, "0", ""},  {'V', 1, "0", ""},  {'K', 0, "0", ""},
        {'K', 0, "0", "vure_rank_up"},   {'K', 0, "0", ""},  {'K', 0, "0", ""},  {'K', 0, "0", "stop_song 18"},
    };
}

std::vector<Page> Rank1()
{
    return {
        {'K', 0, "0", "play_song 18 1", "* You ring Vure."},
        {'V', 1, "0", ""}, {'V', 0, "0", ""}, {'V', 6, "0", ""}, {'N', 6, "[5, 7]", ""},
        {'V', 1, "0", ""}, {'N', 1, "8", ""}, {'V', 7, "0", ""}, {'V', 0, "0", ""}, {'V', 6, "0", ""},
        {'N', 6, "[11, 11]", ""}, {'V', 0, "0", ""}, {'N', 0, "0", ""}, {'N', 0, "0", ""},
        {'N', 0, "0", "increment_stat \"g\"", "* Your Grounding has increased."},
        {'V', 0, "0", "", "..."}, {'V', 8, "0", ""}, {'V', 7, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""},
        {'N', 0, "[21, 31]", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 7, "0", ""},
        {'V', 6, "0", ""}, {'V', 0, "0", ""}, {'V', 1, "0", ""}, {'N', 1, "[29, 30]", ""},
        {'V', 1, "44", ""}, {'V', 7, "44", ""}, {'V', 6, "0", ""},
        {'N', 6, "0", "change_variable 16 \"knows_vodi\" 1"},
        {'N', 6, "0", "increment_stat \"a\"", "* Your Adamant has increased."},
        {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'N', 0, "[38, 40]", ""},
        {'V', 3, "0", ""}, {'V', 9, "44", ""}, {'V', 13, "0", ""}, {'V', 13, "0", ""}, {'N', 13, "0", ""},
        {'N', 13, "0", "increment_stat \"o\"", "* Your optimism has increased."},
        {'V', 0, "0", ""}, {'V', 1, "0", ""}, {'K', 0, "0", "", "* Vure hangs up."},
        {'K', 0, "0", "vure_rank_up"}, {'K', 0, "0", "", "* Your S. LINK with Vure is now RNK 2!"},
        {'K', 0, "0", "stop_song 18", "* Your Autofire now does an additional 50% damage!"},
    };
}

std::vector<Page> Rank2()
{
    return {
        {'K', 0, "0", "play_song 19 1", "* You respond to Vure's call."},
        {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 8, "0", ""}, {'V', 0, "0", ""},
        {'N', 0, "[7, 13]", ""}, {'V', 7, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""},
        {'V', 0, "20", ""}, {'V', 7, "0", ""}, {'V', 6, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""},
        {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 7, "0", ""}, {'V', 7, "0", ""}, {'N', 0, "0", ""},
        {'V', 0, "0", ""}, {'N', 0, "[23]", ""}, {'V', 6, "0", "play_song 18 1"}, {'N', 6, "[25]", ""},
        {'N', 6, "[26]", ""}, {'V', 1, "0", ""}, {'V', 0, "0", ""}, {'V', 1, "0", ""}, {'N', 0, "[30, 31]", ""},
        {'V', 1, "32", ""}, {'V', 1, "0", ""}, {'V', 1, "0", ""}, {'V', 0, "0", ""}, {'V', 13, "0", ""},
        {'V', 7, "0", ""}, {'K', 0, "0", "", "*Vure has disconnected.*"}, {'K', 0, "0", "vure_rank_up"},
        {'K', 0, "0", "", "* Your S. LINK with Vure is now RNK 3!"},
        {'K', 0, "0", "stop_song 18", "* TURRET L and TURRET R now do an additional 25% more damage (each)!"},
    };
}

std::vector<Page> Rank3()
{
    std::vector<Page> pages = {
        {'V', 0, "0", "play_song 18 1"}, {'N', 0, "[4, 4, 2]", ""}, {'V', 8, "0", ""}, {'V', 7, "0", ""},
        {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 7, "0", ""}, {'N', 0, "[8, 9]", ""},
        {'V', 0, "10", "play_song 1 1"}, {'V', 7, "0", "play_song 1 1"}, {'V', 7, "0", ""},
    };
    for (int p = 11; p <= 17; p++)
        pages.push_back({'V', 2, "0", ""});
    std::vector<Page> rest = {
        {'N', 2, "[19, 19]", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 2, "0", ""}, {'N', 2, "0", ""},
        {'N', 2, "0", ""}, {'N', 2, "[25, 25]", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""},
        {'N', 0, "0", "play_song 18 1"}, {'N', 0, "[29, 39, 49]", ""},
        // The show.
        {'V', 6, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""},
        {'V', 1, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'N', 0, "[38]", ""}, {'V', 1, "61", ""},
        // The game.
        {'V', 6, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""},
        {'N', 0, "[45]", ""}, {'V', 6, "0", ""}, {'V', 0, "0", ""}, {'N', 0, "[48]", ""}, {'V', 1, "61", ""},
        // The music.
        {'V', 1, "0", ""}, {'V', 6, "0", ""}, {'V', 0, "0", ""}, {'N', 0, "[53]", ""}, {'V', 1, "0", ""},
        {'V', 1, "0", "play_song 23 0"}, {'N', 1, "0", "change_variable 16 \"faux_real\" 1"},
        {'V', 1, "0", "check_achievement"}, {'V', 1, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "[60]", ""},
        {'V', 1, "0", ""},
        // Together again.
        {'V', 0, "0", "", "..."}, {'N', 1, "0", ""},
        {'V', 1, "0", "increment_stat \"t\"", "* Your Therapeutics has improved."}, {'V', 2, "0", ""},
        {'N', 1, "0", ""}, {'N', 0, "0", ""}, {'K', 0, "0", ""}, {'K', 0, "0", "vure_rank_up"},
        {'K', 0, "0", "", "* Your S. LINK with Vure is now RNK 4!"},
        {'K', 0, "0", "", "* Purchased abilities now cost 2 less AP!"},
        {'K', 0, "0", "stop_song 18", "* You've also been given a R.BONUS of AP as compensation."},
    };
    pages.insert(pages.end(), rest.begin(), rest.end());
    return pages;
}

std::vector<Page> Rank4()
{
    return {
        {'V', 2, "0", "play_song 1 1"}, {'N', 2, "[2, 3]", ""}, {'V', 2, "4", ""}, {'V', 2, "0", ""},
        {'N', 0, "[5]", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 3, "0", ""},
        {'V', 7, "0", ""}, {'V', 2, "0", ""}, {'V', 2, "0", ""}, {'V', 7, "0", ""}, {'V', 7, "0", ""},
        {'V', 7, "0", ""}, {'V', 2, "0", ""}, {'V', 2, "0", ""}, {'V', 7, "0", ""}, {'V', 2, "0", "", "..."},
        {'V', 2, "0", ""}, {'N', 2, "[21, 21]", ""}, {'V', 4, "0", "", "..."}, {'N', 4, "0", ""},
        {'N', 4, "0", ""}, {'N', 4, "[25, 32]", ""},
        // Venting.
        {'V', 4, "0", ""}, {'V', 4, "0", ""}, {'V', 3, "0", ""}, {'V', 3, "0", ""}, {'V', 3, "0", ""},
        {'V', 2, "0", "", "..."}, {'V', 2, "42", "", "..."},
        // Reassurance.
        {'N', 2, "[33]", ""}, {'N', 4, "[34, 34, 34]", ""}, {'V', 5, "0", "", "..."}, {'V', 4, "0", ""},
        {'N', 4, "[37]", ""}, {'V', 5, "0", ""}, {'V', 5, "0", ""}, {'N', 5, "0", ""}, {'V', 4, "0", "", "..."},
        {'N', 2, "0", ""},
        // Together again.
        {'V', 0, "0", ""}, {'V', 2, "0", ""}, {'V', 2, "0", ""}, {'V', 0, "0", ""}, {'K', 0, "0", ""},
        {'K', 0, "0", "vure_rank_up"}, {'K', 0, "0", "", "* Your S. LINK with Vure is now RNK 5!"},
        {'K', 0, "0", "", "* You unlock the 'FRIENDSHIP BOOST', or otherwise known as F.BOOST!"},
        {'K', 0, "0", "", "* Every so often, you may see a white bar on the bottom left."},
        {'K', 0, "0", "", "* Do a manual attack as close as possible to the point where the bar fills up max..."},
        {'K', 0, "0", "stop_song 1", "* And your manual attacks do a bonus 20% damage for a little bit!*"},
    };
}

std::vector<Page> Rank5()
{
    std::vector<Page> pages = {{'V', 0, "0", "play_song 18 1"}, {'N', 0, "[2]", ""}};
    auto plain = [&](std::vector<double> emotions) {
        for (double e : emotions)
            pages.push_back({'V', e, "0", ""});
    };
    plain({2, 2, 0, 2, 2, 2});
    pages.push_back({'N', 0, "[9, 20]", ""});
    plain({6, 0, 6, 0, 2, 2, 2, 2, 2, 0});
    pages.push_back({'V', 1, "27", ""});
    plain({2, 0, 6, 1, 1, 1, 0, 1});
    pages.push_back({'N', 1, "[29, 42]", ""});
    plain({6, 0, 0, 0, 0, 0, 0, 6, 1, 8, 1});
    pages.push_back({'V', 0, "0", "increment_stat \"g\""});
    pages.push_back({'V', 0, "51", "", "* Your Grounding has increased."});
    plain({6, 0, 0, 2, 1, 0, 1});
    pages.push_back({'V', 0, "0", "increment_stat \"o\""});
    pages.push_back({'V', 0, "0", "", "* Your Optimism has increased."});
    std::vector<Page> rest = {
        {'V', 0, "0", ""}, {'N', 0, "[53, 54]", ""}, {'V', 1, "55", ""}, {'V', 6, "0", ""}, {'V', 0, "0", ""},
        {'N', 0, "[57, 58]", ""}, {'V', 1, "59", ""}, {'V', 6, "0", ""}, {'V', 0, "0", ""}, {'V', 1, "0", ""},
        {'N', 0, "[62, 63]", ""}, {'V', 1, "64", ""}, {'V', 1, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""},
        {'V', 1, "0", ""}, {'K', 0, "0", "vure_rank_up"}, {'K', 0, "0", "", "* Your S. LINK with Vure is now RNK 6!"},
        {'K', 0, "0", "stop_song 18", "* Support Strikes now can do up to 5 successful hits!"},
    };
    pages.insert(pages.end(), rest.begin(), rest.end());
    return pages;
}

// Rank 6: the first version, or the known one with its own pages 8 to 12 and the rest shifted by 7.
std::vector<Page> Rank6(bool known)
{
    int shift = known ? 7 : 0;
    auto at = [&](int page) { return std::to_string(page - shift); };
    std::vector<std::string> targets = {"[" + at(21) + ", " + at(28) + "]", at(32), "[" + at(37) + "]"};
    std::vector<Page> pages = {{'V', 0, "0", "play_song 18 1"}, {'V', 6, "0", ""}, {'N', 6, "[3]", ""}};
    auto plain = [&](std::vector<double> emotions) {
        for (double e : emotions)
            pages.push_back({'V', e, "0", ""});
    };
    if (known) {
        plain({1, 7, 0, 6, 0, 0, 6});
        pages.push_back({'N', 6, "[11]", ""});
        plain({0, 0});
    } else {
        plain({1, 7, 0, 6, 0, 0, 0, 0, 6, 6, 6, 1, 7, 0, 0, 0, 1});
    }
    pages.push_back({'N', 0, targets[0], ""});
    plain({6, 0, 0, 7, 0, 1});
    pages.push_back({'V', 0, targets[1], ""});
    plain({0, 0, 6, 1, 0, 0, 2, 1});
    pages.push_back({'N', 1, targets[2], ""});
    std::vector<Page> end = {
        {'K', 0, "0", "", "* The call with Vure ends."}, {'K', 0, "0", "vure_rank_up"},
        {'K', 0, "0", "", "* Your S. LINK with Vure is now RNK 7!"},
        {'K', 0, "0", "stop_song 18", "* The Grenade Launcher can now shoot additional consecutive shots!"},
    };
    pages.insert(pages.end(), end.begin(), end.end());
    return pages;
}

std::vector<Page> Rank7()
{
    return {
        {'V', 8, "0", "play_song 19 1"}, {'V', 8, "0", ""}, {'N', 8, "[3]", ""}, {'V', 9, "0", ""},
        {'V', 8, "0", ""}, {'V', 8, "0", ""}, {'N', 8, "[7, 7]", ""}, {'V', 8, "0", ""}, {'V', 2, "0", ""},
        {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 7, "0", ""}, {'V', 8, "0", ""},
        {'N', 8, "[15]", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'N', 0, "[18]", ""}, {'V', 6, "0", ""},
        {'N', 0, "[20]", ""}, {'V', 6, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""},
        {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'N', 0, "[27]", ""}, {'V', 1, "0", ""},
        {'K', 0, "0", "", "* Vure ended the call."}, {'K', 0, "0", "vure_rank_up"},
        {'K', 0, "0", "", "* Your S. LINK with Vure is now RNK 8!"},
        {'K', 0, "0", "stop_song 19", "* The Laser Beam cooldown is lowered by 30%!"},
    };
}

std::vector<Page> Rank8()
{
    return {
        {'V', 2, "0", "play_song 1 1"}, {'N', 2, "[2]", ""}, {'V', 7, "0", ""}, {'V', 8, "0", ""},
        {'V', 8, "0", ""}, {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 2, "0", ""}, {'N', 2, "[9, 11]", ""},
        {'V', 7, "0", ""}, {'V', 2, "13", ""}, {'V', 2, "0", ""}, {'V', 8, "0", ""}, {'V', 2, "0", "", "..."},
        {'V', 8, "0", ""}, {'V', 8, "0", ""}, {'V', 8, "0", ""}, {'V', 8, "0", ""}, {'V', 2, "0", ""},
        {'N', 2, "[20]", ""}, {'V', 0, "0", ""}, {'N', 0, "[22]", ""}, {'N', 0, "[23]", ""}, {'N', 0, "[24]", ""},
        {'V', 2, "0", ""}, {'V', 4, "0", ""}, {'V', 4, "0", ""}, {'V', 4, "0", ""}, {'N', 4, "[29, 29]", ""},
        {'V', 4, "0", ""}, {'K', 0, "0", "", "* You've ended the call."}, {'K', 0, "0", "vure_rank_up"},
        {'K', 0, "0", "", "* Your S. LINK with Vure is now RNK 9!"},
        {'K', 0, "0", "stop_song 1", "* The Blackhole Launcher cooldown is now lowered by 20%!"},
    };
}

std::vector<Page> Rank9()
{
    return {
        {'N', 0, "0", "play_song 19 1", "* Vure picks up the phone."}, {'V', 2, "0", ""}, {'N', 2, "[3]", ""},
        {'V', 8, "0", ""}, {'V', 8, "0", ""}, {'N', 8, "[6]", ""}, {'V', 8, "0", ""}, {'V', 1, "0", ""},
        {'V', 6, "0", ""}, {'V', 0, "0", ""}, {'V', 2, "0", "play_song 1 1", "..."}, {'V', 4, "0", "", "..."},
        {'V', 2, "0", ""}, {'V', 2, "0", ""}, {'V', 2, "0", ""}, {'V', 4, "0", "", "..."}, {'V', 4, "0", ""},
        {'N', 4, "[18, 22]", ""}, {'V', 2, "0", ""}, {'V', 4, "0", ""}, {'V', 4, "0", ""}, {'V', 4, "26", ""},
        {'V', 4, "0", ""}, {'V', 5, "0", ""}, {'V', 5, "0", ""}, {'V', 5, "0", ""}, {'V', 5, "0", ""},
        {'N', 4, "[28]", ""}, {'V', 2, "0", ""}, {'N', 2, "[30, 30, 30]", ""}, {'V', 2, "0", ""},
        {'N', 2, "[32]", ""}, {'N', 4, "[33]", ""}, {'V', 4, "0", ""}, {'V', 1, "0", ""},
        {'V', 4, "0", "", "..."}, {'V', 5, "0", "", "..."}, {'V', 2, "0", ""}, {'V', 2, "0", ""}, {'V', 2, "0", ""},
        {'V', 0, "0", ""}, {'N', 0, "[42]", ""}, {'N', 0, "[43]", ""}, {'V', 4, "0", ""}, {'N', 4, "[45]", ""},
        {'K', 5, "0", "room_goto_cutscene 0", "* LAUNCHING..."},
    };
}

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
        size_t space = script.find(' ');
        std::string name = "qsl_Script_" + script.substr(0, space);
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
    std::string TextAt(int32_t page)
    {
        RValue whole = m_game.InstanceVariable(Box(), "text");
        std::string text;
        if (RValue_Kind(&whole) == VALUE_ARRAY && page < whole.arr->m_length
            && RValue_Kind(&whole.arr->m_items[page]) == VALUE_STRING)
            text = whole.arr->m_items[page].str->text;
        RValue_Release(&whole);
        return text;
    }
    void SetBoxPage(int32_t page)
    {
        CallWith("variable_instance_set", {Real(Box()->i_id), Text("page"), Real(page)});
        Take(CallValue("event_perform", {Real(2), Real(0)}, Box()));
    }

    void Answer(const RankCall& call)
    {
        for (const auto& [name, value] : call.state)
            SetProgress(name, value);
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
            bool choice = page.next[0] == '[';
            EXPECT_EQ(BoxElement("type", p), choice ? "1" : "0");
            EXPECT_EQ(BoxElement("nextline", p), page.next);
            std::string entry = BoxElement("executeScript", p);
            if (*page.script)
                EXPECT_EQ(entry, ScriptEntry(page.script));
            else
                EXPECT_TRUE(entry == "0" || entry == "-1") << entry;
            if (page.quoted)
                EXPECT_EQ(TextAt(p), page.quoted);
        }
    }

    // Every page's text: printable ASCII, narration alone opening with "* " (the quoted lines stand as
    // they are), at most three lines in the box, and option labels on one line.
    void CheckWriting(const RankCall& call)
    {
        double usable = m_game.InstanceReal(Box(), "boxWidth") - 2 * m_game.InstanceReal(Box(), "x_buffer");
        double cell = m_game.InstanceReal(Box(), "charSize");
        RValue text = m_game.InstanceVariable(Box(), "text");
        for (int32_t p = 0; p < int32_t(call.pages.size()); p++) {
            SCOPED_TRACE("page " + std::to_string(p));
            RValue* element = &text.arr->m_items[p];
            std::vector<std::string> lines;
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
                bool narration = (speaker != 'V') != (call.otherVoice.count(p) == 1);
                if (line != "..." && !call.pages[p].quoted)
                    EXPECT_EQ(line.rfind("* ", 0) == 0, narration) << line;
                SetBoxPage(p);
                EXPECT_LE(BoxLength("breakpoints"), 2) << line;
                lines.push_back(line);
            }
            for (const std::string& line : lines) {
                EXPECT_FALSE(line.empty());
                for (char c : line)
                    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line;
            }
        }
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
        std::function<void(int32_t)> walk = [&](int32_t p) {
            ASSERT_LT(path.size(), 200u) << "a loop";
            path.push_back(p);
            std::vector<double> targets;
            std::string next = BoxElement("nextline", p);
            if (next[0] == '[') {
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
                if (t == -1 || p == n - 1 || to >= n) {
                    for (int32_t q : path)
                        shown[q] = true;
                    lengths.insert(int(path.size()));
                } else {
                    walk(to);
                }
            }
            path.pop_back();
        };
        walk(0);
        EXPECT_EQ(lengths, call.pathLengths);
        for (int32_t p = 0; p < n; p++)
            EXPECT_EQ(!shown[p], call.offPath.count(p) == 1) << "page " << p;
    }
};

TEST_F(PhoneRankCall, EachCallOpensItsTableAndKeepsToTheBox)
{
    for (const RankCall& call : Calls()) {
        SCOPED_TRACE(call.label);
        DestroyEvery(OBJ_TEXTBOX);
        DialogueCalls().clear();
        Answer(call);
        ASSERT_EQ(Boxes(), 1);
        EXPECT_EQ(Progress("dialogue_part"), "0");
        ASSERT_EQ(BoxLength("text"), int32_t(call.pages.size()));
        ASSERT_EQ(DialogueCalls().size(), 1u);
        const DialogueCall& passed = DialogueCalls().back();
        ASSERT_EQ(passed.lengths.size(), 9u);
        for (int a : {2, 3, 7})
            EXPECT_EQ(passed.arguments[a], "-1") << "argument " << a;
        const int arrays[6] = {0, 1, 4, 5, 6, 8};
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(passed.lengths[arrays[i]], call.lengths[i]) << "argument " << arrays[i];
        CheckPages(call);
        CheckPaths(call);
        CheckWriting(call);
    }
}

TEST_F(PhoneRankCall, RanksWithoutACallOpenNothing)
{
    SetProgress("dialogue_part", 3);
    for (int32_t rank : {-1, 10, 11}) {
        PhoneCall_Rank(m_phone, rank);
        EXPECT_EQ(Boxes(), 0) << rank;
    }
    EXPECT_EQ(Progress("dialogue_part"), "3");
}

TEST_F(PhoneRankCall, AnsweringAgainKeepsTheOpenBox)
{
    const RankCall call = Calls()[0];
    Answer(call);
    ASSERT_EQ(Boxes(), 1);
    CInstance* box = Box();
    SetBoxPage(7);
    SetProgress("dialogue_part", 2);
    PhoneCall_Rank(m_phone, call.rank);
    EXPECT_EQ(Boxes(), 1);
    EXPECT_EQ(Box(), box);
    EXPECT_EQ(BoxValue("page"), "7");
    EXPECT_EQ(Progress("dialogue_part"), "0");
}

// One run through a call: what is set first, the options taken (page, option counted from 1), the pages
// the reader sees and the progress after the box has closed.
struct CallRun {
    const char* label;
    int32_t rank;
    std::vector<std::pair<const char*, double>> state;
    std::vector<std::pair<int, int>> options;
    int shown;
    std::vector<std::pair<const char*, double>> after;
    std::vector<char> raised; // the stats raised by 5, of g, a, t, o
};

class PhoneRankCallRead : public PhoneRankCall {
protected:
    static constexpr int32_t KEY_ENTER = 13, KEY_S = 83;
    // Reads the open box as a player does: Enter on text pages (twice while a page still types), S to
    // the option and Enter on choice pages, then the box's 10 steps. The pages seen, in order.
    std::vector<int32_t> Read(const std::vector<std::pair<int, int>>& options)
    {
        std::vector<int32_t> seen;
        for (int guard = 0; guard < 400 && Boxes() > 0; guard++) {
            int32_t page = std::atoi(BoxValue("page").c_str());
            if (seen.empty() || seen.back() != page)
                seen.push_back(page);
            if (BoxElement("type", page) == "1") {
                int option = 1;
                for (const auto& [at, o] : options)
                    option = at == page ? o : option;
                for (int k = 1; k < option; k++)
                    Press({{KEY_S}, {}});
                Press({{KEY_ENTER}});
                Press(std::vector<std::vector<int32_t>>(12));
                continue;
            }
            Press({{KEY_ENTER}, {}});
            if (Boxes() > 0 && std::atoi(BoxValue("page").c_str()) == page)
                Press({{KEY_ENTER}, {}});
        }
        return seen;
    }
    double Stat(const char* name) { return std::atof(Progress(name).c_str()); }
    // Runs steps that press the keys, one frame per entry (an empty entry presses nothing).
    void Press(const std::vector<std::vector<int32_t>>& frames)
    {
        std::vector<GamePlaybackFrame> records;
        for (const auto& keys : frames) {
            GamePlaybackFrame f;
            f.keysPressed = keys;
            f.keysDown = keys;
            records.push_back(f);
        }
        m_game.PlayBack(records);
        m_game.Step(int(frames.size()));
    }
};

std::vector<CallRun> Runs()
{
    return {
        {"rank 0", 0, {{"vure_rank", 0}}, {{21, 2}, {26, 1}}, 46, {{"vure_rank", 1}}, {}},
        {"rank 1 by courage", 1, {{"vure_rank", 1}, {"courage_book", 1}}, {{4, 1}, {20, 2}, {37, 2}}, 37,
         {{"knows_vodi", 1}, {"vure_rank", 2}}, {'g', 'a', 'o'}},
        {"rank 1 by training", 1, {{"vure_rank", 1}, {"training_manual", 1}}, {{4, 2}, {20, 1}, {28, 1}}, 34,
         {{"knows_vodi", 0}, {"vure_rank", 2}}, {'g'}},
        {"rank 2", 2, {{"vure_rank", 2}, {"g_rank", 2}}, {{6, 2}, {29, 1}}, 33, {{"vure_rank", 3}}, {}},
        {"rank 3 by music", 3, {{"vure_rank", 3}, {"p_lvl", 75}, {"a_rank", 2}}, {{1, 3}, {28, 3}}, 51,
         {{"faux_real", 1}, {"vure_rank", 4}}, {'t'}},
        {"rank 3 by show", 3, {{"vure_rank", 3}, {"p_lvl", 80}, {"o_rank", 2}}, {{1, 1}, {28, 1}}, 47,
         {{"faux_real", 0}, {"vure_rank", 4}}, {'t'}},
        {"rank 4", 4, {{"vure_rank", 4}, {"p_lvl", 150}, {"t_rank", 2}}, {{24, 2}}, 45, {{"vure_rank", 5}}, {}},
        {"rank 5 by grounding", 5, {{"vure_rank", 5}, {"vure_talk", 6}, {"g_rank", 3}}, {{8, 1}, {28, 1}}, 51,
         {{"vure_rank", 6}}, {'g'}},
        {"rank 5 by optimism", 5, {{"vure_rank", 5}, {"vure_talk", 6}, {"o_rank", 3}}, {{8, 2}, {28, 2}}, 43,
         {{"vure_rank", 6}}, {'o'}},
        {"rank 6 first", 6, {{"vure_rank", 6}, {"vure_notes", 1}, {"knows_vodi", 0}}, {{20, 1}}, 37,
         {{"vure_rank", 7}, {"knows_vodi", 0}}, {}},
        {"rank 6 known", 6, {{"vure_rank", 6}, {"vure_notes", 1}, {"knows_vodi", 2}}, {{13, 2}}, 27,
         {{"vure_rank", 7}, {"knows_vodi", 2}}, {}},
        {"rank 7", 7, {{"vure_rank", 7}, {"p_lvl", 500}}, {{6, 2}}, 32, {{"vure_rank", 8}}, {}},
        {"rank 8", 8, {{"vure_rank", 8}, {"dizorezi_navigator_manual", 1}}, {{8, 2}}, 32, {{"vure_rank", 9}}, {}},
    };
}

TEST_F(PhoneRankCallRead, EachRunShowsItsPagesAndLeavesItsProgress)
{
    const char* stats[4] = {"grounding", "adamant", "therapeutic", "optimistic"};
    const char letters[4] = {'g', 'a', 't', 'o'};
    for (const CallRun& run : Runs()) {
        SCOPED_TRACE(run.label);
        DestroyEvery(OBJ_TEXTBOX);
        for (const char* name : {"knows_vodi", "faux_real", "g_rank", "a_rank", "t_rank", "o_rank"})
            SetProgress(name, 0);
        for (int i = 0; i < 4; i++)
            SetProgress(stats[i], 0);
        for (const auto& [name, value] : run.state)
            SetProgress(name, value);
        SetProgress("dialogue_part", 3);
        PhoneCall_Rank(m_phone, run.rank);
        ASSERT_EQ(Boxes(), 1);
        EXPECT_EQ(Progress("dialogue_part"), "0");
        std::vector<int32_t> seen = Read(run.options);
        EXPECT_EQ(Boxes(), 0);
        EXPECT_EQ(int(seen.size()), run.shown);
        for (const auto& [name, value] : run.after)
            EXPECT_EQ(Stat(name), value) << name;
        for (int i = 0; i < 4; i++) {
            bool raised = std::find(run.raised.begin(), run.raised.end(), letters[i]) != run.raised.end();
            EXPECT_EQ(Stat(stats[i]), raised ? 5 : 0) << stats[i];
        }
    }
}

// The launch on leaving page 45 is room_goto_cutscene's (its page script is checked with the table).
TEST_F(PhoneRankCallRead, RankNineEndsOnTheLaunchWithoutARankUp)
{
    for (const auto& [name, value] : std::vector<std::pair<const char*, double>>{
             {"vure_rank", 9}, {"finish", 0}, {"dizorezi_navigator_pt1", 1}, {"dizorezi_navigator_pt2", 1},
             {"dizorezi_navigator_pt3", 1}, {"dizorezi_navigator_pt4", 1}})
        SetProgress(name, value);
    PhoneCall_Rank(m_phone, 9);
    ASSERT_EQ(Boxes(), 1);
    std::vector<int32_t> seen = Read({{17, 1}, {29, 3}});
    EXPECT_EQ(int(seen.size()), 42);
    EXPECT_EQ(seen.back(), 45);
    EXPECT_EQ(Boxes(), 0);
    EXPECT_EQ(Stat("vure_rank"), 9);
    EXPECT_EQ(Stat("finish"), 0);
}

} // namespace
#endif
