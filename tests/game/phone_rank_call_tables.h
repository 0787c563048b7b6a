// The companion's rank calls transcribed page by page, for the tests that read them back from the
// opened box or play them through.
#pragma once
#include "call_script_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

#include <string>
#include <vector>

#include "game/objects/oPhone_rank_calls.h"

// One page: speaker (V the phone, N oN, K oN_NK), emotion, next line as the box holds it ("0", "24",
// "[22, 23]"), script as "name argument ..." or "" for none, and its text when the page is quoted.
struct Page {
    // Any letter other than V or N is read as K by the test's SpeakerOf, so a mistyped letter
    // shows up as a speaker mismatch and not as a build error.
    char speaker;
    // Compared on every page, including option pages and notices, so narrator pages carry a number
    // here too.
    double emotion;
    // Page numbers count from 0 by position in the vector. "0" means the following page, a plain
    // number jumps there, and a bracketed list marks an option page with one target per option.
    // The string is compared exactly, so the space after each comma matters.
    std::string next;
    // The test puts "qsl_Script_" before the name and splits the arguments at spaces, so an
    // argument can't contain a space. String arguments keep their quotes, as in "knows_vodi".
    const char* script;
    // When null, the wording is not compared and only the general writing checks apply. When set,
    // the page must match exactly and is excused from the "* " opening check.
    const char* quoted = nullptr;
};

// Rank 0 has 48 pages, and every path shows 46. Page 21 offers 22 or 23, which meet at 24, and
// page 26 offers 27 or 28, which meet at 29, so each choice leaves out exactly one page.
inline std::vector<Page> Rank0()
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

// Rank 1 has 50 pages and four path lengths. Page 4 leads through 5 and 6 (two pages) or through 7
// (one) to page 8. Page 20 then leads to 21, which adds 9 pages before 44, or to 31, which adds 9
// or 11 depending on the choice at 37. With the 24 shared pages that gives 34, 35, 36 or 37.
inline std::vector<Page> Rank1()
{
    // The jumps to "44" on pages 29, 30 and 39 bring the branches back together, while page 43
    // simply runs on into 44. Adding or removing a page before 44 means renumbering all of these
    // targets.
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

// Rank 2 has 40 pages. Page 6 offers 7 or 13: the first branch shows 7 to 11 and jumps to 20, the
// second shows 13 to 19 and runs on into 20. That is five pages against seven, hence paths of 31
// and 33.
inline std::vector<Page> Rank2()
{
    // Page 12 is in the box but no option or jump reaches it, because page 11 goes to 20 and the
    // other option starts at 13. It must stay in the table to keep the later page numbers right,
    // and the test lists it as off path.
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

// Rank 3 has 72 pages, built in three pieces whose order fixes the page numbers. The third option
// on page 1 adds pages 2 and 3, and page 28 picks one of three topics: 10 pages from 29, 10 from
// 39 or 12 from 49. All three meet at 61, which gives paths of 47, 49 or 51 pages.
inline std::vector<Page> Rank3()
{
    // Pages 0 to 10. Options may share a target, as in "[4, 4, 2]", where the first two both skip
    // pages 2 and 3. Pages 8 and 9 carry the same play_song because a path shows just one of them.
    std::vector<Page> pages = {
        {'V', 0, "0", "play_song 18 1"}, {'N', 0, "[4, 4, 2]", ""}, {'V', 8, "0", ""}, {'V', 7, "0", ""},
        {'V', 0, "0", ""}, {'V', 0, "0", ""}, {'V', 7, "0", ""}, {'N', 0, "[8, 9]", ""},
        {'V', 0, "10", "play_song 1 1"}, {'V', 7, "0", "play_song 1 1"}, {'V', 7, "0", ""},
    };
    // Seven identical pages, 11 to 17. The loop bounds are the page numbers themselves, so they
    // hold only while the list above has 11 entries.
    for (int p = 11; p <= 17; p++)
        pages.push_back({'V', 2, "0", ""});
    // Starts at page 18, so its first option page points to 19. The first two topics end with a
    // jump to "61", while the third runs from page 60 straight into it. Page 59 is an option page
    // spoken by the phone, since its target is in brackets.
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
    // Appending keeps the numbering: 11 pages, then 7, then these 54 make 72.
    pages.insert(pages.end(), rest.begin(), rest.end());
    return pages;
}

// Rank 4 has 53 pages. Page 1 picks 2 or 3, which meet at 4, and page 24 picks 25 or 32. The first
// of these shows 7 pages and jumps to 42, the second shows 10 and runs on into 42, so the paths
// are 42 or 45 pages long.
inline std::vector<Page> Rank4()
{
    // Page 33 has three options that all lead to 34. Each still needs its own entry in the list,
    // because the list is compared as a whole.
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

// Rank 5 has 70 pages. Page 8 offers 11 pages from 9 or 7 from 20 before the branches meet at 27,
// and page 28 offers 13 from 29 or 9 from 42 before they meet at 51. The later choices each show
// one of two pages. Together the paths are 43, 47 or 51 pages long.
inline std::vector<Page> Rank5()
{
    // Pages 0 and 1. Everything below is appended in page order, so one emotion more or less in a
    // list moves every later page away from the targets that name it.
    std::vector<Page> pages = {{'V', 0, "0", "play_song 18 1"}, {'N', 0, "[2]", ""}};
    // Appends one page for each emotion, spoken by the phone, with no script and no jump. It
    // writes straight into pages through the reference capture, so calls to it can be mixed with
    // push_back.
    auto plain = [&](std::vector<double> emotions) {
        for (double e : emotions)
            pages.push_back({'V', e, "0", ""});
    };
    // Pages 2 to 7, which puts the option page at 8.
    plain({2, 2, 0, 2, 2, 2});
    pages.push_back({'N', 0, "[9, 20]", ""});
    // Pages 9 to 18, the first branch; its last page, 19, jumps over the other branch.
    plain({6, 0, 6, 0, 2, 2, 2, 2, 2, 0});
    pages.push_back({'V', 1, "27", ""});
    // Pages 20 to 27. Only 20 to 26 belong to the second branch, as 27 is also where the first one
    // lands.
    plain({2, 0, 6, 1, 1, 1, 0, 1});
    pages.push_back({'N', 1, "[29, 42]", ""});
    // Pages 29 to 39. The stat page and its quoted line follow as 40 and 41, and 41 jumps over the
    // other branch to 51.
    plain({6, 0, 0, 0, 0, 0, 0, 6, 1, 8, 1});
    pages.push_back({'V', 0, "0", "increment_stat \"g\""});
    pages.push_back({'V', 0, "51", "", "* Your Grounding has increased."});
    // Pages 42 to 48, followed by the stat page 49 and the quoted page 50, which runs on into 51.
    plain({6, 0, 0, 2, 1, 0, 1});
    pages.push_back({'V', 0, "0", "increment_stat \"o\""});
    pages.push_back({'V', 0, "0", "", "* Your Optimism has increased."});
    // Starts at page 51. Its three choices, at 52, 56 and 61, have the same form: the first
    // option's page jumps over the second's, as 53 goes to 55 past 54.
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
inline std::vector<Page> Rank6(bool known)
{
    // The first version has 41 pages and the known one 34. The seven missing pages all come before
    // the two-way choice.
    int shift = known ? 7 : 0;
    // Takes a page number of the first version and gives the number it has in the table being
    // built, so at(28) is "28" or, when known, "21".
    auto at = [&](int page) { return std::to_string(page - shift); };
    // The targets of the two-way choice, the jump that ends its first branch, and the last option
    // page. For the first version they are "[21, 28]", "32" and "[37]"; for the known one "[14,
    // 21]", "25" and "[30]".
    std::vector<std::string> targets = {"[" + at(21) + ", " + at(28) + "]", at(32), "[" + at(37) + "]"};
    std::vector<Page> pages = {{'V', 0, "0", "play_song 18 1"}, {'V', 6, "0", ""}, {'N', 6, "[3]", ""}};
    auto plain = [&](std::vector<double> emotions) {
        for (double e : emotions)
            pages.push_back({'V', e, "0", ""});
    };
    // Both branches start at page 3. The known one adds 10 pages, 3 to 12, and the other adds 17,
    // 3 to 19. That difference of 7 must equal shift, or the targets above miss their pages.
    if (known) {
        plain({1, 7, 0, 6, 0, 0, 6});
        pages.push_back({'N', 6, "[11]", ""});
        plain({0, 0});
    } else {
        plain({1, 7, 0, 6, 0, 0, 0, 0, 6, 6, 6, 1, 7, 0, 0, 0, 1});
    }
    // Page 20, or 13 when known. From here both versions share the same pages, and only the
    // targets differ.
    pages.push_back({'N', 0, targets[0], ""});
    plain({6, 0, 0, 7, 0, 1});
    pages.push_back({'V', 0, targets[1], ""});
    // Pages 28 to 35 of the first version. The second option starts at 28, while the first branch
    // joins at 32, in the middle of this run, so it skips four of these pages.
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

// Rank 7 has 32 pages, all shown on every path. Its option pages have one option, or two with the
// same target, and each leads to the page right after it.
inline std::vector<Page> Rank7()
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

// Rank 8 has 34 pages. Page 8 offers 9 or 11, and each branch is two pages long before they meet
// at 13. Every path therefore shows 32 pages, although the pages differ.
inline std::vector<Page> Rank8()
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

// Rank 9 has 46 pages. Page 17 offers 18 or 22, each four pages long before they meet at 26, so
// every path shows 42.
inline std::vector<Page> Rank9()
{
    // Unlike the other ranks, this table has no vure_rank_up page. It ends on a room_goto_cutscene
    // script, on a notice page with emotion 5 where the other notices have 0.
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

#endif
