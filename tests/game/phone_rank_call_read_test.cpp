// The companion's rank calls read through as a player reads them, with keys from playback records: the
// pages each run shows, what each page's script does as the page is left (and that nothing happens
// anywhere else), the songs, stats, flags and rank when the box has closed, and the launch that ends
// the last call.
#include "game_numbers.h"
#include "phone_rank_call_tables.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "audio/audio.h"
#include "audio/audio_group.h"
#include "audio/audio_setup.h"
#include "os/load_save.h"
#include "runner/run_state.h"

namespace {

constexpr double SONGS[] = {1, 18, 19, 23};
constexpr double SOUND_RING = 15;

// oGame's progress a call may touch.
const char* const kTracked[] = {"vure_rank",   "dialogue_part",   "finish", "knows_vodi",     "faux_real",
                                "ap",          "grounding",       "grounding_max",  "g_rank",  "adamant",
                                "adamant_max", "a_rank",          "therapeutic",    "therapeutic_max", "t_rank",
                                "optimistic",  "optimistic_max",  "o_rank"};

struct StatNames {
    char letter;
    const char* stat;
    const char* max;
    const char* rank;
    const char* improved;
    const char* rankUp;
};
const StatNames kStats[] = {
    {'g', "grounding", "grounding_max", "g_rank", "Your Grounding has improved.", "Grounding RNK up! It's now RNK "},
    {'a', "adamant", "adamant_max", "a_rank", "Your Adamant has improved.", "Adamant RNK up! It's now RNK "},
    {'t', "therapeutic", "therapeutic_max", "t_rank", "Your Therapeutics has improved.", "Therapeutics RNK up! Now RNK "},
    {'o', "optimistic", "optimistic_max", "o_rank", "Your Optimism has improved.", "Optimism RNK up! It's now RNK "},
};

std::string Whole(double x)
{
    std::ostringstream out;
    out << x;
    return out.str();
}

// What the game shows of a call at one moment.
struct Snapshot {
    int32_t page; // -1 once the box has closed
    std::map<std::string, double> progress;
    std::set<double> songs; // of SONGS, those playing
    double posted;          // lines posted to the message log so far
    std::string line;       // the last of them, as described
};

// One run through a call: what is set first, the options taken (page, option counted from 1), the pages
// shown, the songs started in order and those still playing once the box has closed, the stats raised,
// the AP gained and the progress afterwards.
struct CallRun {
    const char* label;
    int32_t rank;
    std::vector<Page> pages;
    std::vector<std::pair<const char*, double>> state;
    std::vector<std::pair<int, int>> options;
    int shown;
    std::vector<double> songsStarted;
    std::set<double> playingAfter;
    std::vector<char> raised;
    double apGained;
    std::vector<std::pair<const char*, double>> after;
};

std::vector<CallRun> Runs()
{
    return {
        {"rank 0", 0, Rank0(), {{"vure_rank", 0}}, {{21, 2}, {26, 1}}, 46, {18}, {}, {}, 0, {{"vure_rank", 1}}},
        {"rank 1 by courage", 1, Rank1(), {{"vure_rank", 1}, {"courage_book", 1}}, {{4, 1}, {20, 2}, {37, 2}}, 37,
         {18}, {}, {'g', 'a', 'o'}, 0, {{"knows_vodi", 1}, {"vure_rank", 2}}},
        {"rank 1 by training", 1, Rank1(), {{"vure_rank", 1}, {"training_manual", 1}}, {{4, 2}, {20, 1}, {28, 1}}, 34,
         {18}, {}, {'g'}, 0, {{"knows_vodi", 0}, {"vure_rank", 2}}},
        {"rank 2", 2, Rank2(), {{"vure_rank", 2}, {"g_rank", 2}}, {{6, 2}, {29, 1}}, 33, {19, 18}, {}, {}, 0,
         {{"vure_rank", 3}}},
        // The rank-up to 4 pays p_lvl in AP; song 23 is finite and outlives the call's stop_song(18).
        {"rank 3 by music", 3, Rank3(), {{"vure_rank", 3}, {"p_lvl", 75}, {"a_rank", 2}}, {{1, 3}, {28, 3}}, 51,
         {18, 1, 18, 23}, {23}, {'t'}, 75, {{"faux_real", 1}, {"vure_rank", 4}}},
        {"rank 3 by show", 3, Rank3(), {{"vure_rank", 3}, {"p_lvl", 80}, {"o_rank", 2}}, {{1, 1}, {28, 1}}, 47,
         {18, 1, 18}, {}, {'t'}, 80, {{"faux_real", 0}, {"vure_rank", 4}}},
        // Therapeutic already at its top rank: page 63 still shows and no stat moves.
        {"rank 3 at the top Therapeutic rank", 3, Rank3(),
         {{"vure_rank", 3}, {"p_lvl", 90}, {"a_rank", 2}, {"t_rank", 5}}, {{1, 2}, {28, 2}}, 47, {18, 1, 18}, {}, {},
         90, {{"faux_real", 0}, {"vure_rank", 4}, {"t_rank", 5}}},
        {"rank 4", 4, Rank4(), {{"vure_rank", 4}, {"p_lvl", 150}, {"t_rank", 2}}, {{24, 2}}, 45, {1}, {}, {}, 0,
         {{"vure_rank", 5}}},
        // Grounding 15 of 20: the 5 fill it, and its rank rises instead.
        {"rank 5 by grounding", 5, Rank5(), {{"vure_rank", 5}, {"vure_talk", 6}, {"g_rank", 3}, {"grounding", 15}},
         {{8, 1}, {28, 1}}, 51, {18}, {}, {'g'}, 0, {{"vure_rank", 6}, {"g_rank", 4}}},
        {"rank 5 by optimism", 5, Rank5(), {{"vure_rank", 5}, {"vure_talk", 6}, {"o_rank", 3}}, {{8, 2}, {28, 2}}, 43,
         {18}, {}, {'o'}, 0, {{"vure_rank", 6}}},
        {"rank 6 first", 6, Rank6(false),
         {{"vure_rank", 6}, {"vure_notes", 1}, {"autofire", 40}, {"knows_vodi", 0}}, {{20, 1}}, 37, {18}, {}, {}, 0,
         {{"vure_rank", 7}, {"knows_vodi", 0}}},
        {"rank 6 known", 6, Rank6(true),
         {{"vure_rank", 6}, {"vure_notes", 1}, {"autofire", 40}, {"knows_vodi", 2}}, {{13, 2}}, 27, {18}, {}, {}, 0,
         {{"vure_rank", 7}, {"knows_vodi", 2}}},
        {"rank 7", 7, Rank7(),
         {{"vure_rank", 7}, {"p_lvl", 500}, {"g_rank", 3}, {"a_rank", 3}, {"t_rank", 3}, {"o_rank", 3}}, {{6, 2}}, 32,
         {19}, {}, {}, 0, {{"vure_rank", 8}}},
        {"rank 8", 8, Rank8(), {{"vure_rank", 8}, {"dizorezi_navigator_manual", 1}}, {{8, 2}}, 32, {1}, {}, {}, 0,
         {{"vure_rank", 9}}},
    };
}

// The pages a reader taking those options sees, by the table.
std::vector<int32_t> PathOf(const std::vector<Page>& pages, const std::vector<std::pair<int, int>>& options)
{
    std::vector<int32_t> path;
    for (int32_t p = 0; p >= 0 && p < int32_t(pages.size()) && path.size() < 200;) {
        path.push_back(p);
        std::string next = pages[p].next;
        int32_t to = 0;
        if (next[0] == '[') {
            int option = 1;
            for (const auto& [at, o] : options)
                option = at == p ? o : option;
            size_t at = 1;
            for (int k = 1; k < option; k++)
                at = next.find(", ", at) + 2;
            to = std::atoi(next.c_str() + at);
        } else {
            to = std::atoi(next.c_str());
        }
        p = to == 0 ? p + 1 : to;
    }
    return path;
}

class RankCallReading : public CallScriptTest {
protected:
    void SetUp() override
    {
        CallScriptTest::SetUp();
        if (HasFatalFailure())
            return;
        // The songs are heard only once the music group has loaded.
        for (int wait = 0; wait < 3000 && !(AudioGroup_IsLoaded(1) && AudioGroup_IsLoaded(2)); wait++) {
            Audio_Tick();
            m_game.Step();
            usleep(10000);
        }
        ASSERT_TRUE(AudioGroup_IsLoaded(1) && AudioGroup_IsLoaded(2));
        m_console = GameHarness::FirstInstanceOf(OBJ_CONSOLE);
        ASSERT_NE(m_console, nullptr);
        ASSERT_NE(GameHarness::FirstInstanceOf(OBJ_MUSIC), nullptr);
        for (const char* name : {"audio_stop_all", "room_goto"})
            GameHarness::WrapBuiltin(name);
    }

    // A fresh start for a run: nothing playing, no box, the log's count kept from resetting, stats at 0
    // of 20, then the run's own state.
    void Prepare(const std::vector<std::pair<const char*, double>>& state)
    {
        DestroyEvery(OBJ_TEXTBOX);
        Call("audio_stop_all", {});
        SetEvery(OBJ_MUSIC, "song_playing", 0);
        Set(m_console, "logtimer", 1e9);
        for (const char* name : {"finish", "knows_vodi", "faux_real", "ap", "vure_talk", "vure_notes", "autofire",
                                 "p_lvl", "courage_book", "training_manual", "healing_book", "optimism_book",
                                 "dizorezi_navigator_manual", "dizorezi_navigator_pt1", "dizorezi_navigator_pt2",
                                 "dizorezi_navigator_pt3", "dizorezi_navigator_pt4"})
            SetProgress(name, 0);
        for (const StatNames& stat : kStats) {
            SetProgress(stat.stat, 0);
            SetProgress(stat.max, 20);
            SetProgress(stat.rank, 0);
        }
        for (const auto& [name, value] : state)
            SetProgress(name, value);
        SetProgress("dialogue_part", 3);
        GameHarness::Calls().clear();
    }

    double Stat(const char* name) { return std::atof(Progress(name).c_str()); }
    int32_t PageShown() { return std::atoi(BoxValue("page").c_str()); }

    Snapshot Look(int32_t page)
    {
        Snapshot s{page, {}, {}, Get(m_console, "logcount"), LastPostedLine(m_game, m_console)};
        for (const char* name : kTracked)
            s.progress[name] = Stat(name);
        for (double song : SONGS)
            if (Call("audio_is_playing", {song}) == 1)
                s.songs.insert(song);
        return s;
    }
    static bool Same(const Snapshot& a, const Snapshot& b)
    {
        return a.progress == b.progress && a.songs == b.songs && a.posted == b.posted;
    }

    // Runs steps that press the keys, one frame per entry (an empty entry presses nothing).
    void Press(const std::vector<std::vector<int32_t>>& frames) { m_game.Press(frames); }

    // Reads the open box as a player does: Enter on text pages (twice while a page still types), S to the
    // option and Enter on choice pages, then the box's 10 steps. A snapshot as each page first shows, and
    // one once the box has closed; reading stops when page `stopAt` shows. Nothing may change while a
    // page stays on screen.
    std::vector<Snapshot> Read(const std::vector<std::pair<int, int>>& options, int32_t stopAt = -1)
    {
        std::vector<Snapshot> seen;
        for (int guard = 0; guard < 400 && Boxes() > 0; guard++) {
            int32_t page = PageShown();
            if (seen.empty() || seen.back().page != page)
                seen.push_back(Look(page));
            else
                EXPECT_TRUE(Same(seen.back(), Look(page))) << "something happened while page " << page << " stayed";
            if (page == stopAt)
                return seen;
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
        }
        seen.push_back(Look(-1));
        return seen;
    }

    // Between two snapshots, leaving the first's page did what its script does and nothing else.
    void ExpectEffects(const std::vector<Page>& pages, const std::vector<Snapshot>& seen)
    {
        for (size_t i = 0; i + 1 < seen.size(); i++) {
            const Snapshot& a = seen[i];
            const Snapshot& b = seen[i + 1];
            SCOPED_TRACE("leaving page " + std::to_string(a.page));
            std::map<std::string, double> progress = a.progress;
            std::set<double> songs = a.songs;
            double posted = a.posted;
            std::string line;
            std::istringstream words(pages[a.page].script);
            std::string name;
            words >> name;
            if (name == "play_song") {
                double song = 0;
                words >> song;
                EXPECT_EQ(a.songs.count(song), 0u) << "song " << song << " plays before its page is left";
                songs = {song};
            } else if (name == "stop_song") {
                double song = 0;
                words >> song;
                songs.erase(song);
            } else if (name == "vure_rank_up") {
                double rank = ++progress["vure_rank"];
                posted++;
                line = "RNK UP! You are now RANK " + Whole(rank) + ".";
                if (rank == 4)
                    progress["ap"] += Stat("p_lvl");
            } else if (name == "increment_stat") {
                std::string letter;
                words >> letter;
                for (const StatNames& stat : kStats) {
                    if (letter != std::string("\"") + stat.letter + "\"" || progress[stat.rank] >= 5)
                        continue;
                    posted++;
                    if (progress[stat.stat] + 5 >= progress[stat.max]) {
                        progress[stat.stat] = 0;
                        progress[stat.max] += 10;
                        line = stat.rankUp + Whole(++progress[stat.rank]);
                        if (stat.letter == 't')
                            progress["ap"] += Stat("p_lvl");
                    } else {
                        progress[stat.stat] += 5;
                        line = stat.improved;
                    }
                }
            } else if (name == "change_variable") {
                std::string object, variable;
                double value = 0;
                words >> object >> variable >> value;
                progress[variable.substr(1, variable.size() - 2)] = value;
            } else {
                // No script, or check_achievement, which needs the platform service this game runs without.
                EXPECT_TRUE(name.empty() || name == "check_achievement") << name;
            }
            EXPECT_EQ(b.progress, progress);
            EXPECT_EQ(b.songs, songs);
            EXPECT_EQ(b.posted, posted);
            if (!line.empty()) {
                EXPECT_EQ(b.line, "\"" + line + "\"");
            }
        }
    }

    // The songs started since the last clear, in order.
    static std::vector<double> SongsStarted()
    {
        std::vector<double> started;
        for (const GameHarnessCall& call : GameHarness::Calls())
            if (call.name == "audio_play_sound" && !call.arguments.empty())
                for (double song : SONGS)
                    if (std::atof(call.arguments[0].c_str()) == song)
                        started.push_back(song);
        return started;
    }

    CInstance* m_console = nullptr;
};

TEST_F(RankCallReading, EachRunShowsItsPathAndEachScriptActsAsItsPageIsLeft)
{
    for (const CallRun& run : Runs()) {
        SCOPED_TRACE(run.label);
        Prepare(run.state);
        Snapshot before = Look(-2);
        PhoneCall_Rank(m_phone, run.rank);
        ASSERT_EQ(Boxes(), 1);
        std::vector<Snapshot> seen = Read(run.options);
        ASSERT_EQ(Boxes(), 0);

        std::vector<int32_t> pages;
        for (const Snapshot& s : seen)
            if (s.page >= 0)
                pages.push_back(s.page);
        EXPECT_EQ(int(pages.size()), run.shown);
        EXPECT_EQ(pages, PathOf(run.pages, run.options));

        // Answering changes dialogue_part alone (the first song waits for page 0 to be left), and nothing
        // sets it again.
        Snapshot answered = before;
        answered.progress["dialogue_part"] = 0;
        EXPECT_TRUE(Same(seen.front(), answered));
        for (const Snapshot& s : seen)
            EXPECT_EQ(s.progress.at("dialogue_part"), 0) << "page " << s.page;
        ExpectEffects(run.pages, seen);

        const Snapshot& after = seen.back();
        EXPECT_EQ(SongsStarted(), run.songsStarted);
        EXPECT_EQ(after.songs, run.playingAfter);
        for (const auto& [name, value] : run.after)
            EXPECT_EQ(after.progress.at(name), value) << name;
        EXPECT_EQ(after.progress.at("ap") - before.progress.at("ap"), run.apGained);
        for (const StatNames& stat : kStats) {
            SCOPED_TRACE(stat.stat);
            bool raised = std::find(run.raised.begin(), run.raised.end(), stat.letter) != run.raised.end();
            double value = before.progress.at(stat.stat), rank = before.progress.at(stat.rank);
            if (!raised)
                EXPECT_TRUE(after.progress.at(stat.stat) == value && after.progress.at(stat.rank) == rank);
            else if (after.progress.at(stat.rank) == rank)
                EXPECT_EQ(after.progress.at(stat.stat), value + 5);
            else
                EXPECT_TRUE(after.progress.at(stat.stat) == 0 && after.progress.at(stat.rank) == rank + 1);
        }
    }
}

// The last call: the music turns as page 10 is left, and leaving page 45 silences everything, closes
// the box and enters room 0 at the end of that frame; no rank, no finish and no save.
TEST_F(RankCallReading, LeavingTheLaunchPageSilencesEverythingAndEntersTheCutsceneRoom)
{
    Prepare({{"vure_rank", 9},
             {"dizorezi_navigator_pt1", 1},
             {"dizorezi_navigator_pt2", 1},
             {"dizorezi_navigator_pt3", 1},
             {"dizorezi_navigator_pt4", 1}});
    m_game.SetGlobal("auto_saves", Real(0));
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_ResolveSavePath(path, sizeof path, "qor_save.sav");
    const std::string saved = "[VODI Stats]\r\nVure Rank=\"9.000000\"\r\nFinished=\"0.000000\"\r\n";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << saved;

    PhoneCall_Rank(m_phone, 9);
    const std::vector<std::pair<int, int>> options = {{17, 1}, {29, 3}};
    std::vector<Snapshot> seen = Read(options, 45);
    ASSERT_EQ(seen.back().page, 45);
    std::vector<int32_t> pages;
    for (const Snapshot& s : seen)
        pages.push_back(s.page);
    EXPECT_EQ(pages, PathOf(Rank9(), options));
    EXPECT_EQ(pages.size(), 42u);
    ExpectEffects(Rank9(), seen);
    EXPECT_EQ(SongsStarted(), (std::vector<double>{19, 1}));
    EXPECT_EQ(seen.back().songs, std::set<double>{1});
    EXPECT_EQ(g_RunCommand.room, 7);

    // The page types out, then is left; the step that leaves it is the step that ends the call.
    Call("audio_play_sound", {SOUND_RING, 3, 1});
    int presses = 0;
    while (Boxes() > 0 && presses++ < 4) {
        GameHarness::Calls().clear();
        Press({{KEY_ENTER}});
        if (Boxes() > 0) {
            EXPECT_EQ(g_RunCommand.room, 7);
            EXPECT_EQ(Call("audio_is_playing", {1}), 1);
            Press({{}});
        }
    }
    EXPECT_EQ(Boxes(), 0);
    EXPECT_EQ(g_RunCommand.room, 0);
    std::vector<std::string> order;
    for (const GameHarnessCall& call : GameHarness::Calls())
        if (call.name == "audio_stop_all" || call.name == "room_goto")
            order.push_back(call.name + " " + (call.arguments.empty() ? "" : call.arguments[0]));
    EXPECT_EQ(order, (std::vector<std::string>{"audio_stop_all ", "room_goto 0"}));
    for (double sound : {1.0, 19.0, 18.0, SOUND_RING})
        EXPECT_EQ(Call("audio_is_playing", {sound}), 0) << sound;
    EXPECT_EQ(Stat("vure_rank"), 9);
    EXPECT_EQ(Stat("finish"), 0);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), saved);
}

// With one of the four parts missing the call is not due, and answering gets the hub of rank 9.
TEST_F(RankCallReading, RankNineWithAPartMissingAnswersWithTheHub)
{
    const char* parts[] = {"dizorezi_navigator_pt1", "dizorezi_navigator_pt2", "dizorezi_navigator_pt3",
                           "dizorezi_navigator_pt4"};
    for (const char* missing : parts) {
        SCOPED_TRACE(missing);
        std::vector<std::pair<const char*, double>> state = {{"vure_rank", 9}};
        for (const char* part : parts)
            state.push_back({part, part == missing ? 0.0 : 1.0});
        Prepare(state);
        m_game.SetGlobal("can_call", Real(1));
        Press({{}});
        EXPECT_EQ(m_game.GlobalReal("can_call"), 0);
        Press({{KEY_W}});
        ASSERT_EQ(Boxes(), 1);
        EXPECT_EQ(BoxLength("text"), 3);
        EXPECT_EQ(BoxElement("nextline", 1), "[2, 2, 2]");
        EXPECT_EQ(Stat("dialogue_part"), 3) << "the hub leaves the chats where they are";
        EXPECT_EQ(Stat("vure_rank"), 9);
    }
    // All four made: the call is due.
    Prepare({{"vure_rank", 9}, {parts[0], 1}, {parts[1], 1}, {parts[2], 1}, {parts[3], 1}});
    Press({{}});
    EXPECT_EQ(m_game.GlobalReal("can_call"), 1);
}

} // namespace
#endif
