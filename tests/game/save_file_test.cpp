// The save file and its companion on the built game: the written text, the companion's digest and
// mark, loading with its checks and repairs, files the game cannot read kept aside, the atomic pair,
// failed writes, uploads, rewind and delete, and the by-name scripts. Every "next start" is a new
// start on the files the last run left.
#include "built_game_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "core/digest.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"
#include "support/process_watch.h"
#include "support/script_values.h"

namespace {

struct SaveRow {
    const char* section;
    const char* key;
    const char* variable;
    bool global;
};
// Rows 1 to 62 of the save file. The ini text puts a new section or key in front, so a fresh file holds
// them last row first.
const SaveRow s_rows[62] = {
    {"Base Stats", "Plvl", "p_lvl", false},
    {"Base Stats", "M_Dmg", "p_dmg", false},
    {"Base Stats", "XP", "p_xp", false},
    {"Base Stats", "MAX_XP", "p_max_xp", false},
    {"Base Stats", "AP", "ap", false},
    {"Base Stats", "SP", "sp", false},
    {"VODI Stats", "Grounding", "grounding", false},
    {"VODI Stats", "Grounding_Max", "grounding_max", false},
    {"VODI Stats", "Grounding_RNK", "g_rank", false},
    {"VODI Stats", "Adamant", "adamant", false},
    {"VODI Stats", "Admant_Max", "adamant_max", false},
    {"VODI Stats", "Adamant__RNK", "a_rank", false},
    {"VODI Stats", "Therapeutic", "therapeutic", false},
    {"VODI Stats", "Therapeutic_Max", "therapeutic_max", false},
    {"VODI Stats", "Therapeutic_RNK", "t_rank", false},
    {"VODI Stats", "Optimism", "optimistic", false},
    {"VODI Stats", "Optimism_Max", "optimistic_max", false},
    {"VODI Stats", "optimism_RNK", "o_rank", false},
    {"VODI Stats", "Vure Rank", "vure_rank", false},
    {"VODI Stats", "VURE TALK", "vure_talk", false},
    {"Abilities", "Autofire", "autofire", false},
    {"Abilities", "Turret_L", "turret_l", false},
    {"Abilities", "Turret_R", "turret_r", false},
    {"Abilities", "Support_Strike", "support_strike", false},
    {"Abilities", "Conjured_Sword", "conjured_sword", false},
    {"Abilities", "Grenade_Launcher", "grenade_launcher", false},
    {"Abilities", "Laser_Beam", "laser_beam", false},
    {"Abilities", "Blackhole_Launcher", "blackhole_launcher", false},
    {"Ability Cooldowns", "Laser_Cooldown", "laser_c_m", false},
    {"Ability Cooldowns", "BH_Cooldown", "blackhole_c_m", false},
    {"Upgrades", "Auto_Fire_ROF", "auto_fire_rof", false},
    {"Upgrades", "Improve_ROF", "improve_rof", false},
    {"Upgrades", "Damage_Booster", "damage_booster", false},
    {"Upgrades", "Cellphone", "cellphone", false},
    {"Upgrades", "Training_Manual", "training_manual", false},
    {"Upgrades", "Courage_Book", "courage_book", false},
    {"Upgrades", "Healing_Book", "healing_book", false},
    {"Upgrades", "Optimism_Book", "optimism_book", false},
    {"Upgrades", "Vure_Notes", "vure_notes", false},
    {"Upgrades", "Dizorezi_Navigator_Manual", "dizorezi_navigator_manual", false},
    {"Upgrades", "Dizorezi_Navigator_pt1", "dizorezi_navigator_pt1", false},
    {"Upgardes", "Dizorezi_Navigator_pt2", "dizorezi_navigator_pt2", false},
    {"Upgrades", "Dizorezi_Navigator_pt3", "dizorezi_navigator_pt3", false},
    {"Upgrades", "Dizorezi_Navigator_pt4", "dizorezi_navigator_pt4", false},
    {"Options", "Music_Volume", "music_volume", true},
    {"Options", "SFX_Volume", "audio_volume", true},
    {"Options", "Manual_Key", "manual_key", true},
    {"Options", "Day_Month", "day_month", true},
    {"Options", "Auto_Saves", "auto_saves", true},
    {"Misc.", "Playtime", "game_playtime", false},
    {"Misc.", "Knows_Vodi", "knows_vodi", false},
    {"Misc.", "Dialogue", "dialogue_part", false},
    {"Misc.", "Total_AP_Spent", "total_ap_spent", false},
    {"Misc.", "Total_SP_Spent", "total_sp_spent", false},
    {"Misc.", "M Shot Count", "manual_shot_count", false},
    {"Misc.", "Enemies Defeated", "enemies_defeated", false},
    {"Misc.", "F. Boost Count", "f_boost_count", false},
    {"Misc.", "Current Run Number", "current_run_number", false},
    {"Misc.", "Finished", "finish", false},
    {"Misc.", "Ascended Level", "ascend_lvl", false},
    {"Misc.", "Faux Real", "faux_real", false},
    {"Misc.", "Demo", "demo", true},
};

// The scramble both the game and this test know: base key from the save's size, steps 7 and 13.
constexpr uint8_t MARK_VALID = 0x56, MARK_INVALID = 0x49;
uint8_t KeyByte(size_t saveSize, size_t i)
{
    uint64_t base = (saveSize + 1103515245u + 12345u) & 0xFF;
    return uint8_t((base + i * (i % 2 == 0 ? 7 : 13)) & 0xFF);
}

std::string Md5Hex(const std::string& bytes)
{
    MD5Context context;
    MD5_Init(&context);
    MD5_Update(&context, bytes.data(), uint32_t(bytes.size()));
    MD5_Final(&context);
    char hex[33];
    for (int i = 0; i < 16; i++)
        std::snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
    return hex;
}

// The companion of a save text with the given plain mark.
std::string Companion(const std::string& save, uint8_t mark)
{
    std::string plain = Md5Hex(save) + std::string(1, '\0') + std::string(1, char(mark));
    for (size_t i = 0; i < plain.size(); i++)
        plain[i] = char(uint8_t(plain[i]) ^ KeyByte(save.size(), i));
    return plain;
}

std::string Unscramble(const std::string& companion, size_t saveSize)
{
    std::string plain = companion;
    for (size_t i = 0; i < plain.size(); i++)
        plain[i] = char(uint8_t(plain[i]) ^ KeyByte(saveSize, i));
    return plain;
}

// An ini text of (section, key, value) lines, as the game writes them.
std::string Ini(std::vector<std::vector<std::string>> lines)
{
    std::string text, section;
    for (const auto& line : lines) {
        if (line[0] != section)
            text += "[" + line[0] + "]\r\n";
        section = line[0];
        text += line[1] + "=\"" + line[2] + "\"\r\n";
    }
    return text;
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

const char* const GOLDEN =
    "[Misc.]\r\n"
    "Demo=\"93.000000\"\r\n"
    "Faux Real=\"91.500000\"\r\n"
    "Ascended Level=\"90.000000\"\r\n"
    "Finished=\"88.500000\"\r\n"
    "Current Run Number=\"87.000000\"\r\n"
    "F. Boost Count=\"85.500000\"\r\n"
    "Enemies Defeated=\"84.000000\"\r\n"
    "M Shot Count=\"82.500000\"\r\n"
    "Total_SP_Spent=\"81.000000\"\r\n"
    "Total_AP_Spent=\"79.500000\"\r\n"
    "Dialogue=\"78.000000\"\r\n"
    "Knows_Vodi=\"76.500000\"\r\n"
    "Playtime=\"75.000000\"\r\n"
    "[Options]\r\n"
    "Auto_Saves=\"73.500000\"\r\n"
    "Day_Month=\"72.000000\"\r\n"
    "Manual_Key=\"70.500000\"\r\n"
    "SFX_Volume=\"69.000000\"\r\n"
    "Music_Volume=\"67.500000\"\r\n"
    "[Upgardes]\r\n"
    "Dizorezi_Navigator_pt2=\"63.000000\"\r\n"
    "[Upgrades]\r\n"
    "Dizorezi_Navigator_pt4=\"66.000000\"\r\n"
    "Dizorezi_Navigator_pt3=\"64.500000\"\r\n"
    "Dizorezi_Navigator_pt1=\"61.500000\"\r\n"
    "Dizorezi_Navigator_Manual=\"60.000000\"\r\n"
    "Vure_Notes=\"58.500000\"\r\n"
    "Optimism_Book=\"57.000000\"\r\n"
    "Healing_Book=\"55.500000\"\r\n"
    "Courage_Book=\"54.000000\"\r\n"
    "Training_Manual=\"52.500000\"\r\n"
    "Cellphone=\"51.000000\"\r\n"
    "Damage_Booster=\"49.500000\"\r\n"
    "Improve_ROF=\"48.000000\"\r\n"
    "Auto_Fire_ROF=\"46.500000\"\r\n"
    "[Abilities]\r\n"
    "Blackhole_Launcher=\"42.000000\"\r\n"
    "Laser_Beam=\"40.500000\"\r\n"
    "Grenade_Launcher=\"39.000000\"\r\n"
    "Conjured_Sword=\"37.500000\"\r\n"
    "Support_Strike=\"36.000000\"\r\n"
    "Turret_R=\"34.500000\"\r\n"
    "Turret_L=\"33.000000\"\r\n"
    "Autofire=\"31.500000\"\r\n"
    "[VODI Stats]\r\n"
    "VURE TALK=\"30.000000\"\r\n"
    "Vure Rank=\"28.500000\"\r\n"
    "optimism_RNK=\"27.000000\"\r\n"
    "Optimism_Max=\"25.500000\"\r\n"
    "Optimism=\"24.000000\"\r\n"
    "Therapeutic_RNK=\"22.500000\"\r\n"
    "Therapeutic_Max=\"21.000000\"\r\n"
    "Therapeutic=\"19.500000\"\r\n"
    "Adamant__RNK=\"18.000000\"\r\n"
    "Admant_Max=\"16.500000\"\r\n"
    "Adamant=\"15.000000\"\r\n"
    "Grounding_RNK=\"13.500000\"\r\n"
    "Grounding_Max=\"12.000000\"\r\n"
    "Grounding=\"10.500000\"\r\n"
    "[Base Stats]\r\n"
    "SP=\"9.000000\"\r\n"
    "AP=\"7.500000\"\r\n"
    "MAX_XP=\"6.000000\"\r\n"
    "XP=\"4.500000\"\r\n"
    "M_Dmg=\"3.000000\"\r\n"
    "Plvl=\"1.500000\"\r\n";

// Calls of the rows replaced by recorders, by row name.
std::vector<GameHarnessCall> s_recorded;
void RecordShowMessage(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    GameHarnessCall call{"show_message_async", {}};
    for (int i = 0; i < argc; i++)
        call.arguments.push_back(GameHarness_Describe(&args[i]));
    s_recorded.push_back(call);
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    result.real = 1;
}

// The cases play on one started game: each "next start" is the game's own restart, which loads the save
// as a new start does (the child process of InChild starts its own).
class SaveFile : public BuiltGameTest {
protected:
    explicit SaveFile(bool sharedStart = true) : BuiltGameTest(sharedStart) {}
    void SetUp() override
    {
        s_recorded.clear();
        m_game.BeforeLoad([] { Code_Function_Replace("show_message_async", RecordShowMessage); });
        BuiltGameTest::SetUp();
    }
    void TearDown() override
    {
        LoadSave_FailWritesAfter(-1);
        BuiltGameTest::TearDown();
    }

    void SetRow(int row, double x)
    {
        const SaveRow& r = s_rows[row - 1];
        if (r.global)
            SetGlobal(r.variable, x);
        else
            SetVar(r.variable, x);
    }
    double Row(int row)
    {
        const SaveRow& r = s_rows[row - 1];
        return r.global ? Global(r.variable) : Var(r.variable);
    }
    // The pair as the last run left it.
    std::vector<std::pair<std::string, std::string>> Pair()
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (const char* name : {"qor_save.sav", "qor_save.qor"})
            if (Exists(name))
                files.emplace_back(name, Read(name));
        return files;
    }
    // A saved run at level 12 with some progress, as the game's own save writes it.
    std::string SaveProgress()
    {
        SetVar("p_lvl", 12);
        SetVar("p_xp", 3);
        SetVar("enemies_defeated", 77);
        SetVar("grounding", 10);
        SetGlobal("music_volume", 0.25);
        EXPECT_EQ(Call("scr_savegame"), "1");
        return Read("qor_save.sav");
    }
    // The folder the save files are in (the working directory while the game has no save prefix).
    std::filesystem::path SaveFolder()
    {
        std::string file = SavePath("qor_save.sav");
        std::string folder = file.substr(0, file.size() - std::strlen("qor_save.sav"));
        return std::filesystem::canonical(folder.empty() ? "." : folder);
    }
    // The save folder holds the pair as it was, and nothing else of the save: no temporary file, no copy.
    void ExpectOnlyThePair(const std::string& save, const std::string& companion)
    {
        EXPECT_EQ(Read("qor_save.sav"), save);
        EXPECT_EQ(Read("qor_save.qor"), companion);
        for (const auto& entry : std::filesystem::directory_iterator(SaveFolder())) {
            std::string name = entry.path().filename().string();
            if (name.compare(0, 8, "qor_save") == 0) {
                EXPECT_TRUE(name == "qor_save.sav" || name == "qor_save.qor") << name;
            }
        }
    }
    bool Restart(std::vector<std::pair<std::string, std::string>> files)
    {
        s_recorded.clear();
        return Start(std::move(files));
    }
    bool AtStartValues()
    {
        return Var("p_lvl") == 1 && Var("p_xp") == 0 && Var("enemies_defeated") == 0 && Var("grounding") == 0 &&
               Global("music_volume") == 0.5 && Global("manual_key") == 32 && Var("p_max_xp") == 5;
    }
};

TEST_F(SaveFile, TheGameSaveWritesEachRowAsTheGoldenTextWithAFittingValidCompanion)
{
    for (int row = 1; row <= 62; row++)
        SetRow(row, row * 1.5);
    EXPECT_EQ(Call("scr_savegame"), "1");
    std::string save = Read("qor_save.sav");
    EXPECT_EQ(save, GOLDEN);
    std::string companion = Read("qor_save.qor");
    ASSERT_EQ(companion.size(), 34u);
    EXPECT_EQ(Unscramble(companion, save.size()), Md5Hex(save) + std::string(1, '\0') + char(MARK_VALID));
    EXPECT_FALSE(Exists("qor_save.qor.tmp"));
    EXPECT_EQ(Global("SaveValid"), 1);
}

// What a start leaves of the companion: none, the one it found, or one stamped for the save as found.
enum CompanionAfter { NO_COMPANION, AS_FOUND, STAMPED_INVALID };

struct LoadCase {
    const char* name;
    // Alters the saved pair (save text, companion; an empty companion is no file). No save text: no file.
    std::function<void(std::string& save, std::string& companion)> alter;
    double level, experience, saveValid;
    CompanionAfter companion;
};

// Every value a save holds is loaded, whatever its companion says; the companion only decides whether
// the save is trusted, and one that does not fit is stamped INVALID for the file. Nothing is refused.
TEST_F(SaveFile, TheNextStartLoadsEveryValueAndTrustsOnlyAFittingCompanion)
{
    auto restamp = [](std::string& save, std::string& companion) { companion = Companion(save, MARK_VALID); };
    const LoadCase cases[] = {
        {"no save", [](std::string& s, std::string& c) { s.clear(); c.clear(); }, 1, 0, 1, NO_COMPANION},
        {"just saved", [](std::string&, std::string&) {}, 12, 3, 1, AS_FOUND},
        {"no companion", [](std::string&, std::string& c) { c.clear(); }, 12, 3, 1, NO_COMPANION},
        {"companion INVALID", [](std::string& s, std::string& c) { c = Companion(s, MARK_INVALID); }, 12, 3, 0,
         STAMPED_INVALID},
        {"companion of another save",
         [](std::string& s, std::string& c) { c = Companion(Replace(s, "Plvl=\"12.", "Plvl=\"13."), MARK_VALID); }, 12, 3,
         0, STAMPED_INVALID},
        {"a value edited by hand", [](std::string& s, std::string&) { s = Replace(s, "Plvl=\"12.", "Plvl=\"99."); }, 99, 3,
         0, STAMPED_INVALID},
        {"a value that is text", [](std::string& s, std::string&) { s = Replace(s, "XP=\"3.000000", "XP=\"three"); }, 12,
         0, 0, STAMPED_INVALID},
        {"a value that is text, companion fits",
         [&](std::string& s, std::string& c) { s = Replace(s, "XP=\"3.000000", "XP=\"abc"); restamp(s, c); }, 12, 0, 1,
         AS_FOUND},
        {"nan, companion fits", [&](std::string& s, std::string& c) { s = Replace(s, "XP=\"3.000000", "XP=\"nan"); restamp(s, c); },
         12, 0, 1, AS_FOUND},
        {"-inf, companion fits",
         [&](std::string& s, std::string& c) { s = Replace(s, "Plvl=\"12.000000", "Plvl=\"-inf"); restamp(s, c); }, 0, 3, 1,
         AS_FOUND},
        {"mark another value", [](std::string& s, std::string& c) { c = Companion(s, 0x01); }, 12, 3, 1, AS_FOUND},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Restart({}));
        std::string save = SaveProgress(), companion = Read("qor_save.qor");
        c.alter(save, companion);
        std::vector<std::pair<std::string, std::string>> files;
        if (!save.empty())
            files.emplace_back("qor_save.sav", save);
        if (!companion.empty())
            files.emplace_back("qor_save.qor", companion);
        ASSERT_TRUE(Restart(files)) << m_game.Output();
        EXPECT_EQ(Var("p_lvl"), c.level);
        EXPECT_EQ(Var("p_xp"), c.experience);
        bool loaded = c.level != 1;
        EXPECT_EQ(Var("enemies_defeated"), loaded ? 77 : 0);
        EXPECT_EQ(Global("music_volume"), loaded ? 0.25 : 0.5);
        EXPECT_EQ(Global("SaveValid"), c.saveValid);
        std::string valid = c.saveValid == 1 ? "SAVEVALID: 1\n" : "SAVEVALID: 0\n";
        EXPECT_EQ(m_game.Output().find(valid) != std::string::npos, !save.empty()) << m_game.Output();
        EXPECT_EQ(m_game.Output().find("SAVE NOT LOADED"), std::string::npos);
        EXPECT_TRUE(s_recorded.empty()) << "no message box";
        EXPECT_EQ(Read("qor_save.sav"), save) << "loading writes no save";
        switch (c.companion) {
        case NO_COMPANION: EXPECT_FALSE(Exists("qor_save.qor")); break;
        case AS_FOUND: EXPECT_EQ(Read("qor_save.qor"), companion); break;
        case STAMPED_INVALID:
            EXPECT_EQ(Unscramble(Read("qor_save.qor"), save.size()), Md5Hex(save) + std::string(1, '\0') + char(MARK_INVALID));
            break;
        }
        EXPECT_FALSE(Exists("qor_save.sav.unread-1"));
        EXPECT_FALSE(g_ErrorOccurred);
    }
}

TEST_F(SaveFile, EveryValueOfTheGameSaveComesBackAndAMissingKeyKeepsItsStartValue)
{
    for (int row = 1; row <= 62; row++)
        SetRow(row, row * 1.5);
    Call("scr_savegame");
    std::string save = Read("qor_save.sav");
    ASSERT_TRUE(Restart({{"qor_save.sav", save}, {"qor_save.qor", Read("qor_save.qor")}}));
    for (int row = 1; row <= 62; row++) {
        SCOPED_TRACE(s_rows[row - 1].key);
        if (row == 29 || row == 30)
            continue; // the cooldown lengths are never read
        double expected = row * 1.5;
        if (row == 2)
            expected = 1; // the base damage is capped at 1
        else if (row == 47)
            expected = 32; // a manual-shot key other than 32 or 1 is repaired
        EXPECT_EQ(Row(row), expected);
    }

    ASSERT_TRUE(Restart({{"qor_save.sav", Replace(save, "Plvl=\"1.500000\"\r\n", "")}}));
    EXPECT_EQ(Var("p_lvl"), 1);
    EXPECT_EQ(Var("p_xp"), 4.5);
}

TEST_F(SaveFile, LoadingRepairsTheKeyTheFinishedFlagAndTheDamageAndChoosesTheRoom)
{
    struct Case {
        std::vector<std::vector<std::string>> lines;
        const char* variable;
        bool global;
        double expected;
        int32_t room;
    };
    const Case cases[] = {
        {{{"Options", "Manual_Key", "0.000000"}}, "manual_key", true, 32, 3},
        {{{"Options", "Manual_Key", "2.000000"}}, "manual_key", true, 32, 3},
        {{{"Options", "Manual_Key", "13.000000"}}, "manual_key", true, 32, 3},
        {{{"Options", "Manual_Key", "1.000000"}}, "manual_key", true, 1, 3},
        {{{"Options", "Manual_Key", "1.000005"}}, "manual_key", true, 1.000005, 3},
        {{{"Options", "Manual_Key", "31.999995"}}, "manual_key", true, 31.999995, 3},
        {{{"Options", "Manual_Key", "32.000020"}}, "manual_key", true, 32, 3},
        {{{"VODI Stats", "Vure Rank", "9.000000"}, {"Misc.", "Finished", "1.000000"}}, "finish", false, 0, 3},
        {{{"VODI Stats", "Vure Rank", "10.000000"}, {"Misc.", "Finished", "1.000000"}}, "finish", false, 1, 3},
        {{{"VODI Stats", "Vure Rank", "9.000000"}, {"Misc.", "Finished", "2.000000"}}, "finish", false, 2, 3},
        {{{"VODI Stats", "Vure Rank", "9.999995"}, {"Misc.", "Finished", "1.000000"}}, "finish", false, 1, 3},
        {{{"Base Stats", "M_Dmg", "3.000000"}}, "p_dmg", false, 1, 3},
        {{{"Base Stats", "M_Dmg", "1.000005"}}, "p_dmg", false, 1.000005, 3},
        {{{"Base Stats", "M_Dmg", "0.500000"}}, "p_dmg", false, 0.5, 3},
        {{{"Base Stats", "Plvl", "2.000000"}, {"Base Stats", "XP", "0.000000"}}, "p_lvl", false, 2, 7},
        {{{"Base Stats", "Plvl", "1.000000"}, {"Base Stats", "XP", "0.500000"}}, "p_xp", false, 0.5, 7},
        {{{"Base Stats", "Plvl", "1.000000"}, {"Base Stats", "XP", "0.000000"}, {"Base Stats", "AP", "40.000000"},
          {"VODI Stats", "Grounding", "15.000000"}, {"Upgrades", "Cellphone", "1.000000"}},
         "ap", false, 40, 3},
    };
    for (const Case& c : cases) {
        std::string text = Ini(c.lines);
        SCOPED_TRACE(text);
        ASSERT_TRUE(Restart({{"qor_save.sav", text}}));
        EXPECT_EQ(c.global ? Global(c.variable) : Var(c.variable), c.expected);
        EXPECT_EQ(Room(), c.room);
        EXPECT_EQ(Global("SaveValid"), 1);
    }
}

// A save changed by hand plays on from its values, untrusted until the next save stamps it again.
TEST_F(SaveFile, AChangedSaveIsPlayedOnAndTheNextSaveTrustsItAgain)
{
    std::string save = Replace(SaveProgress(), "Plvl=\"12.", "Plvl=\"99.");
    ASSERT_TRUE(Restart({{"qor_save.sav", save}, {"qor_save.qor", Read("qor_save.qor")}}));
    EXPECT_EQ(Var("p_lvl"), 99);
    EXPECT_EQ(Var("enemies_defeated"), 77);
    EXPECT_EQ(Global("SaveValid"), 0);
    EXPECT_NE(m_game.Output().find("SAVEVALID: 0\n"), std::string::npos);
    EXPECT_EQ(Room(), 7) << "no new game";

    // The second start finds the INVALID mark on the same file: loaded again, still untrusted.
    ASSERT_TRUE(Restart(Pair()));
    EXPECT_EQ(Var("p_lvl"), 99);
    EXPECT_EQ(Global("SaveValid"), 0);
    EXPECT_EQ(Call("scr_savegame"), "1");
    EXPECT_EQ(Global("SaveValid"), 1);
    ASSERT_TRUE(Restart(Pair()));
    EXPECT_EQ(Var("p_lvl"), 99);
    EXPECT_NE(m_game.Output().find("SAVEVALID: 1\n"), std::string::npos);
    EXPECT_TRUE(s_recorded.empty()) << "no message box";
}

// A file the game cannot read or parse at all, under the save's or the companion's name, is named on
// the console, left as it is while the game plays on, and moved aside unchanged under a new name before
// anything is written in its place; an earlier copy is never replaced.
TEST_F(SaveFile, AFileThatCannotBeReadIsKeptAsideBeforeAnythingReplacesIt)
{
    const char junkBytes[] = "\x7f" "ELF\x02\x01\x01\x00\x00\x00[Base Stats]\r\nPlvl=\"5\"\r\n\x00\xff";
    std::string junk(junkBytes, sizeof junkBytes - 1);
    struct Case {
        const char* name;
        const char* file;
        std::string bytes; // "" for a folder
        const char* cause;
    };
    std::string large = "[Notes]\r\n" + std::string(70000, 'x') + "\r\n";
    const Case cases[] = {
        {"a folder in the save's place", "qor_save.sav", "", "is a folder, not a file"},
        {"binary junk", "qor_save.sav", junk, "holds no progress the game can read"},
        {"a text without a key of the save", "qor_save.sav", "[Other]\r\nKey=\"1\"\r\n",
         "holds no progress the game can read"},
        {"larger than any save", "qor_save.sav", large, "is larger than any file the game writes"},
        {"a folder in the companion's place", "qor_save.qor", "", "is a folder, not a file"},
        {"a companion of 100 bytes", "qor_save.qor", std::string(100, 'q'), "is not a checksum file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Restart({}));
        std::string save = SaveProgress();
        bool ofSave = std::string(c.file) == "qor_save.sav";
        std::vector<std::pair<std::string, std::string>> files;
        if (!ofSave)
            files.emplace_back("qor_save.sav", save);
        if (!c.bytes.empty())
            files.emplace_back(c.file, c.bytes);
        ASSERT_TRUE(Restart(files)) << m_game.Output();
        if (c.bytes.empty())
            std::filesystem::create_directory(SavePath(c.file));
        if (c.bytes.empty()) {
            // A folder is put in place once the save area exists; the game loads again to meet it.
            SetVar("p_lvl", 1);
            m_game.BeginCapture();
            Call("scr_loadgame");
            m_game.EndCapture();
        }
        std::string output = m_game.Output();
        std::string kept = std::string(c.file) + ".unread-1";
        if (ofSave) {
            EXPECT_NE(output.find(std::string("SAVE NOT LOADED: qor_save.sav ") + c.cause), std::string::npos) << output;
            EXPECT_TRUE(AtStartValues());
            EXPECT_EQ(Global("SaveValid"), 1);
            EXPECT_FALSE(Exists(kept.c_str())) << "kept where it is until a save";
            SetVar("p_lvl", 3);
            m_game.BeginCapture();
            EXPECT_EQ(Call("scr_savegame"), "1");
            output = m_game.EndCapture();
        } else {
            // The load's INVALID stamp is the first write in the companion's place.
            EXPECT_EQ(Var("p_lvl"), 12);
            EXPECT_EQ(Global("SaveValid"), 0);
            EXPECT_EQ(Unscramble(Read("qor_save.qor"), save.size()), Md5Hex(save) + std::string(1, '\0') + char(MARK_INVALID));
        }
        EXPECT_NE(output.find(std::string("SAVE KEPT: ") + c.file + " " + c.cause + "; it is kept unchanged as " + kept),
                  std::string::npos)
            << output;
        if (c.bytes.empty())
            EXPECT_TRUE(std::filesystem::is_directory(SavePath(kept.c_str())));
        else
            EXPECT_EQ(Read(kept.c_str()), c.bytes);
        EXPECT_FALSE(g_ErrorOccurred);

        // The next one found there goes to the next free name.
        Remove(c.file);
        Write(c.file, "\x01\x02");
        EXPECT_EQ(Call("scr_savegame"), "1");
        EXPECT_EQ(Read((std::string(c.file) + ".unread-2").c_str()), "\x01\x02");
        if (c.bytes.empty())
            EXPECT_TRUE(std::filesystem::is_directory(SavePath(kept.c_str())));
        else
            EXPECT_EQ(Read(kept.c_str()), c.bytes);
        ASSERT_TRUE(Restart(Pair()));
        EXPECT_EQ(Global("SaveValid"), 1);
        EXPECT_EQ(Var("p_lvl"), ofSave ? 3 : 12);
    }
}

// What a child process (see InChild) does once its game runs on its parent's save area: it loads the pair
// first where `loadFirst` says so, `prepare` readies the process (it drops privileges or sets a limit), then
// `scripts` run and their result is printed.
struct SaveScenario {
    const char* name;
    bool loadFirst;
    bool (*prepare)(const std::string& argument);
    std::string (*scripts)(BuiltGameTest& game);
};
bool AsNobody(const std::string&)
{
    return setgid(65534) == 0 && setuid(65534) == 0;
}
const SaveScenario s_scenarios[] = {
    // Loads what nobody may not read, then saves at level 4: "<level after the load> <save result>".
    {"load then save as nobody", false, AsNobody,
     [](BuiltGameTest& game) {
         game.SetVar("p_lvl", 1);
         game.Call("scr_loadgame");
         std::string loaded = std::to_string(int(game.Var("p_lvl")));
         game.SetVar("p_lvl", 4);
         return loaded + " " + game.Call("scr_savegame");
     }},
    // Saves at level 14: "<save result> <level>".
    {"save as nobody", false, AsNobody,
     [](BuiltGameTest& game) {
         game.SetVar("p_lvl", 14);
         std::string saved = game.Call("scr_savegame");
         return saved + " " + std::to_string(int(game.Var("p_lvl")));
     }},
    // Saves the loaded pair's progress at level 14 under a file-size limit of `argument` bytes.
    {"save under a size limit", true,
     [](const std::string& argument) {
         rlim_t limit = rlim_t(std::stoull(argument));
         struct rlimit size = {limit, limit};
         return setrlimit(RLIMIT_FSIZE, &size) == 0;
     },
     [](BuiltGameTest& game) {
         game.SetVar("p_lvl", 14);
         return game.Call("scr_savegame");
     }},
};

// The child's side of InChild, which names the scenario in the environment: the game starts (in a HOME of
// its own), its save area becomes the parent's, and the scenario runs. The process then ends at once:
// nobody may not remove what root made, and the parent removes the child's HOME with its own.
void SaveFileChild()
{
    const char* name = std::getenv("VANTREL_SAVE_SCENARIO");
    ASSERT_NE(name, nullptr) << "started by a SaveFile case, which names the scenario";
    const SaveScenario* scenario = nullptr;
    for (const SaveScenario& candidate : s_scenarios)
        if (std::strcmp(candidate.name, name) == 0)
            scenario = &candidate;
    ASSERT_NE(scenario, nullptr) << name;
    struct Child : SaveFile {
        Child() : SaveFile(false) {}
        void TestBody() override {}
        void Begin() { SetUp(); }
    } game;
    game.Begin();
    if (::testing::Test::HasFatalFailure())
        return;
    // The parent's save area: its prefix, and its working directory, where the files are while the prefix is "".
    SavePrePend_Set(std::getenv("VANTREL_SAVE_PREFIX"));
    const char* folder = std::getenv("VANTREL_SAVE_FOLDER");
    ASSERT_TRUE(folder != nullptr && chdir(folder) == 0) << (folder ? folder : "no VANTREL_SAVE_FOLDER");
    if (scenario->loadFirst)
        game.Call("scr_loadgame");
    const char* argument = std::getenv("VANTREL_SAVE_ARGUMENT");
    std::string results = scenario->prepare(argument ? argument : "") ? scenario->scripts(game) : "<not prepared>";
    std::printf("\nresults: %s\n", results.c_str());
    std::fflush(stdout);
    std::_Exit(0);
}
const bool s_saveFileChild = RegisterAloneCase("SaveFileChild", "RunsTheScenarioItsParentNames", SaveFileChild, __FILE__, __LINE__);

// Runs a scenario (above) with `argument` in a fresh process of this executable on this test's save area.
// The child's console, then "results: " and what its scripts return, come back through a pipe, which no
// file-size limit reaches. "<ended by signal N>", "<status N>" or "<stuck>" (see process_watch.h) follow
// when the child did not end by itself with 0.
std::string InChild(const char* scenario, const std::string& argument, const std::string& home)
{
    char folder[4096];
    if (getcwd(folder, sizeof folder) == nullptr)
        return "<no working directory>";
    int pipes[2];
    if (pipe2(pipes, O_CLOEXEC) != 0)
        return "<no pipe>";
    // The child's own HOME is made in the parent's, which goes with everything in it.
    pid_t child = SpawnAlone("SaveFileChild.*",
                             {std::string("VANTREL_SAVE_SCENARIO=") + scenario, "VANTREL_SAVE_ARGUMENT=" + argument,
                              std::string("VANTREL_SAVE_PREFIX=") + GetSavePrePend(), std::string("VANTREL_SAVE_FOLDER=") + folder,
                              "TMPDIR=" + home},
                             pipes[1]);
    close(pipes[1]);
    std::string output;
    int status = 0;
    ProcessWatch watch;
    bool open = true;
    while (child > 0) {
        pollfd ready = {pipes[0], POLLIN, 0};
        if (open && poll(&ready, 1, 10) > 0) {
            char chunk[4096];
            ssize_t n = read(pipes[0], chunk, sizeof chunk);
            if (n > 0)
                output.append(chunk, size_t(n));
            open = n > 0;
            continue;
        }
        if (!open)
            usleep(10000);
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        if (ProcessWatch_Stuck(&watch, child, 1000)) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            output += "<stuck>";
            break;
        }
    }
    close(pipes[0]);
    if (child <= 0)
        return output + "<no child>";
    if (WIFSIGNALED(status))
        output += "<ended by signal " + std::to_string(WTERMSIG(status)) + ">";
    else if (WEXITSTATUS(status) != 0)
        output += "<status " + std::to_string(WEXITSTATUS(status)) + ">";
    return output;
}

class SaveFileAsNobody : public SaveFile {
protected:
    // The save area and the way to it open to nobody; the save folder itself writable by nobody or not.
    void OpenTheWay(bool folderWritable)
    {
        std::filesystem::path folder = SaveFolder();
        std::filesystem::path home = std::filesystem::canonical(m_game.Home());
        for (std::filesystem::path at = folder; at != home && at != at.parent_path(); at = at.parent_path())
            std::filesystem::permissions(at.parent_path(), std::filesystem::perms::others_exec | std::filesystem::perms::others_read,
                                         std::filesystem::perm_options::add);
        std::filesystem::permissions(home.parent_path(), std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
        std::filesystem::permissions(folder, folderWritable ? std::filesystem::perms::all
                                                            : std::filesystem::perms(0755));
        for (const char* name : {"qor_save.sav", "qor_save.qor"})
            if (Exists(name))
                std::filesystem::permissions(SavePath(name), std::filesystem::perms(0644));
    }
    // Runs a scenario as the user nobody, for whom file modes really deny (the tests run as root).
    std::string Run(const char* scenario) { return InChild(scenario, "", m_game.Home()); }
};

// Mode 000 denies nobody the save: the load names it and keeps the start values, the save moves it
// aside first; where the folder cannot be written it cannot be moved, so nothing replaces it.
TEST_F(SaveFileAsNobody, ASaveTheGameMayNotReadIsKeptAsideOrLeftAlone)
{
    std::string save = SaveProgress();
    std::string companion = Read("qor_save.qor");
    for (bool folderWritable : {true, false}) {
        SCOPED_TRACE(folderWritable ? "folder writable" : "folder read-only");
        Write("qor_save.sav", save);
        Write("qor_save.qor", companion);
        Remove("qor_save.sav.unread-1");
        OpenTheWay(folderWritable);
        std::filesystem::permissions(SavePath("qor_save.sav"), std::filesystem::perms::none);
        std::string output = Run("load then save as nobody");
        EXPECT_NE(output.find("SAVE NOT LOADED: qor_save.sav cannot be read"), std::string::npos) << output;
        if (folderWritable) {
            EXPECT_NE(output.find("results: 1 1"), std::string::npos) << output;
            EXPECT_NE(output.find("SAVE KEPT: qor_save.sav cannot be read"), std::string::npos) << output;
            EXPECT_EQ(Read("qor_save.sav.unread-1"), save);
            EXPECT_EQ(std::filesystem::status(SavePath("qor_save.sav.unread-1")).permissions(), std::filesystem::perms::none);
            EXPECT_NE(Read("qor_save.sav").find("Plvl=\"4.000000\""), std::string::npos);
        } else {
            EXPECT_NE(output.find("results: 1 0"), std::string::npos) << output;
            EXPECT_NE(output.find("SAVE NOT WRITTEN: qor_save.sav cannot be read"), std::string::npos) << output;
            EXPECT_NE(output.find("could not be moved aside, so it is left as it is"), std::string::npos) << output;
            EXPECT_NE(output.find("SAVE FAILED: qor_save.sav not written: qor_save.sav cannot be read (it is larger than "
                                  "the game can read, or the game may not have permission) and could not be moved aside\n"),
                      std::string::npos)
                << output;
            EXPECT_EQ(Read("qor_save.sav"), save);
            EXPECT_EQ(Read("qor_save.qor"), companion);
            EXPECT_FALSE(Exists("qor_save.sav.unread-1"));
        }
    }
}

// A save folder nobody may write: the save fails, names the cause, and the pair stays byte for byte.
TEST_F(SaveFileAsNobody, ASaveIntoAReadOnlyFolderLeavesThePairAndPlayGoesOn)
{
    std::string save = SaveProgress(), companion = Read("qor_save.qor");
    OpenTheWay(false);
    std::string output = Run("save as nobody");
    EXPECT_NE(output.find("results: 0 14"), std::string::npos) << output;
    EXPECT_NE(output.find("Permission denied"), std::string::npos) << output;
    EXPECT_NE(output.find("SAVE FAILED: qor_save.sav not written: its checksum file qor_save.qor.tmp could not be written\n"),
              std::string::npos)
        << output;
    ExpectOnlyThePair(save, companion);
}

// A failed save names its cause on the console, and the notice of whoever asked for it gets the same.
TEST_F(SaveFile, AFailedSaveLeavesTheOldPairAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(SaveFile*)> fail;
        const char* cause;
    };
    const Case cases[] = {
        {"companion not written", [](SaveFile*) { LoadSave_FailWritesAfter(0); },
         "its checksum file qor_save.qor.tmp could not be written"},
        {"save not written", [](SaveFile*) { LoadSave_FailWritesAfter(1); }, "the save file could not be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Restart({}));
        std::string oldSave = SaveProgress();
        c.fail(this);
        std::string oldCompanion = Read("qor_save.qor");
        SetGlobal("SaveValid", 0);
        SetVar("p_lvl", 13);
        GameHarness::WrapBuiltin("steam_upload_score");
        GameHarness::Calls().clear();
        m_game.BeginCapture();
        EXPECT_EQ(Call("scr_savegame"), "0");
        EXPECT_NE(m_game.EndCapture().find(std::string("SAVE FAILED: qor_save.sav not written: ") + c.cause + "\n"),
                  std::string::npos);
        EXPECT_EQ(Take(m_game.Global("save_failure")), std::string("\"") + c.cause + "\"");
        LoadSave_FailWritesAfter(-1);
        EXPECT_EQ(Read("qor_save.sav"), oldSave);
        EXPECT_EQ(Read("qor_save.qor"), oldCompanion);
        EXPECT_EQ(Global("SaveValid"), 0);
        EXPECT_TRUE(GameHarness::Calls().empty());
        EXPECT_FALSE(std::filesystem::is_regular_file(SavePath("qor_save.qor.tmp")));
        EXPECT_EQ(Var("p_lvl"), 13) << "play goes on";
    }
}

// Whatever an earlier run left under the checksum file's temporary name never blocks a save: a file is
// cleared, a folder (full or empty) is moved aside unchanged, and the player is told what was set aside.
TEST_F(SaveFile, ALeftoverUnderTheTemporaryNameIsClearedBeforeTheSave)
{
    struct Case {
        const char* name;
        std::function<void(SaveFile*)> leave;
        bool folder;
    };
    const Case cases[] = {
        {"a folder holding a file",
         [](SaveFile* t) {
             std::filesystem::create_directory(t->SavePath("qor_save.qor.tmp"));
             t->Write("qor_save.qor.tmp/inside", "kept");
         },
         true},
        {"an empty folder", [](SaveFile* t) { std::filesystem::create_directory(t->SavePath("qor_save.qor.tmp")); }, true},
        {"a file", [](SaveFile* t) { t->Write("qor_save.qor.tmp", std::string(34, 'x')); }, false},
    };
    const char* kept = "SAVE KEPT: qor_save.qor.tmp is a folder, not a file; it is kept unchanged as qor_save.qor.tmp.unread-1";
    const std::string told = "Found qor_save.qor.tmp, which is a folder, not a file: set it aside as qor_save.qor.tmp.unread-1.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Restart({}));
        c.leave(this);
        SetVar("p_lvl", 21);
        m_game.BeginCapture();
        EXPECT_EQ(Call("scr_savegame"), "1");
        std::string output = m_game.EndCapture();
        EXPECT_EQ(output.find("SAVE FAILED"), std::string::npos) << output;
        EXPECT_EQ(output.find(kept) != std::string::npos, c.folder) << output;
        std::vector<std::string> boxes;
        for (const GameHarnessCall& call : s_recorded)
            boxes.push_back(call.arguments.empty() ? "" : call.arguments[0]);
        EXPECT_EQ(boxes, c.folder ? std::vector<std::string>{"\"" + told + "\""} : std::vector<std::string>{});
        EXPECT_FALSE(Exists("qor_save.qor.tmp"));
        EXPECT_EQ(std::filesystem::is_directory(SavePath("qor_save.qor.tmp.unread-1")), c.folder);
        if (std::string(c.name) == "a folder holding a file") {
            EXPECT_EQ(Read("qor_save.qor.tmp.unread-1/inside"), "kept");
        }
        std::string save = Read("qor_save.sav");
        EXPECT_NE(save.find("Plvl=\"21.000000\""), std::string::npos);
        EXPECT_EQ(Unscramble(Read("qor_save.qor"), save.size()), Md5Hex(save) + std::string(1, '\0') + char(MARK_VALID));
        ASSERT_TRUE(Restart(Pair()));
        EXPECT_EQ(Var("p_lvl"), 21);
        EXPECT_EQ(Global("SaveValid"), 1);
    }
}

// A save or checksum file of gigabytes (sparse: it costs no disk) is refused from its size at every
// start, before anything is allocated for it: the game plays on, the player is told, and the next save
// sets the file aside unchanged.
TEST_F(SaveFile, AHugeFileInTheSaveAreaIsRefusedFromItsSize)
{
    struct Case {
        const char* file;
        int64_t size;
    };
    const Case cases[] = {
        {"qor_save.sav", int64_t(3) << 30},
        {"qor_save.sav", int64_t(20) << 30},
        {"qor_save.qor", int64_t(20) << 30},
    };
    const std::string cause = "cannot be read (it is larger than the game can read, or the game may not have permission)";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.size));
        ASSERT_TRUE(Restart({}));
        std::string save = SaveProgress();
        bool ofSave = std::string(c.file) == "qor_save.sav";
        std::string path = SavePath(c.file);
        m_game.BeforeLoad([path, c] {
            Code_Function_Replace("show_message_async", RecordShowMessage);
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            bool made = fd >= 0 && ftruncate(fd, off_t(c.size)) == 0;
            if (fd >= 0)
                close(fd);
            ASSERT_TRUE(made) << path;
        });
        std::vector<std::pair<std::string, std::string>> files;
        if (!ofSave)
            files.emplace_back("qor_save.sav", save);
        ASSERT_TRUE(Restart(files)) << m_game.Output();
        std::string output = m_game.Output();
        EXPECT_NE(output.find("holds " + std::to_string(c.size) + " bytes, more than the 2147483647 a file may have"),
                  std::string::npos)
            << output;
        std::vector<std::string> boxes;
        for (const GameHarnessCall& call : s_recorded)
            boxes.push_back(call.arguments.empty() ? "" : call.arguments[0]);
        std::string unread = std::string(c.file) + ".unread-1";
        if (ofSave) {
            EXPECT_NE(output.find("SAVE NOT LOADED: qor_save.sav " + cause + ";"), std::string::npos) << output;
            EXPECT_EQ(boxes, std::vector<std::string>{"\"Your save was not loaded: qor_save.sav " + cause +
                                                      ". Play starts from the beginning; the file is set aside, "
                                                      "untouched, at the next save.\""});
            EXPECT_TRUE(AtStartValues());
            EXPECT_EQ(std::filesystem::file_size(path), uintmax_t(c.size)) << "left in place until a save";
            SetVar("p_lvl", 3);
            m_game.BeginCapture();
            EXPECT_EQ(Call("scr_savegame"), "1");
            output = m_game.EndCapture();
        } else {
            // The check finds no companion it can read: the save loads untrusted and is restamped.
            EXPECT_EQ(Var("p_lvl"), 12);
            EXPECT_EQ(Global("SaveValid"), 0);
            EXPECT_EQ(Unscramble(Read("qor_save.qor"), save.size()), Md5Hex(save) + std::string(1, '\0') + char(MARK_INVALID));
        }
        EXPECT_NE(output.find("SAVE KEPT: " + std::string(c.file) + " " + cause + "; it is kept unchanged as " + unread),
                  std::string::npos)
            << output;
        EXPECT_EQ(std::filesystem::file_size(SavePath(unread.c_str())), uintmax_t(c.size));
        Remove(unread.c_str());
        EXPECT_FALSE(g_ErrorOccurred);
    }
}

// A file-size limit (a full disk as the process meets it) fails the save where the write meets it; the
// game is not ended by SIGXFSZ, leaves no temporary file and keeps the pair byte for byte.
TEST_F(SaveFile, ASaveUnderAFileSizeLimitFailsWithoutHarm)
{
    std::string oldSave = SaveProgress(), oldCompanion = Read("qor_save.qor");
    struct Limit {
        size_t bytes;
        const char* cause;
    };
    const char* companion = "its checksum file qor_save.qor.tmp could not be written";
    for (const Limit& c : {Limit{10, companion}, Limit{200, "the save file could not be written"},
                           Limit{oldSave.size() - 1, "the save file could not be written"}}) {
        size_t limit = c.bytes;
        SCOPED_TRACE(limit);
        std::string output = InChild("save under a size limit", std::to_string(limit), m_game.Home());
        EXPECT_NE(output.find("results: 0\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("<ended by signal"), std::string::npos) << "SIGXFSZ ends nothing: " << output;
        EXPECT_NE(output.find("File too large"), std::string::npos) << output;
        EXPECT_NE(output.find(std::string("SAVE FAILED: qor_save.sav not written: ") + c.cause + "\n"), std::string::npos)
            << output;
        ExpectOnlyThePair(oldSave, oldCompanion);
    }
    ASSERT_TRUE(Restart(Pair()));
    EXPECT_EQ(Var("p_lvl"), 12);
    EXPECT_EQ(Global("SaveValid"), 1);
}

// Without a save area (HOME refused) nothing is read or written and play goes on; the player is told, at
// the start and by every save, that progress will not be kept and that HOME must name the home folder.
TEST_F(SaveFile, WithoutASaveAreaTheSaveFailsAndSaysWhy)
{
    const std::string home = m_game.Home();
    const std::string cause = "there is no save area, so your progress will not be kept (HOME must name your home folder)";
    const std::string failed = "SAVE FAILED: qor_save.sav not written: " + cause + "\n";
    const std::string failedBox = "\"Save failed: " + cause + ".\"";
    const std::string notLoaded =
        "NO SAVE AREA: qor_save.sav not loaded, and no progress will be kept (HOME must name the home folder)\n";
    const std::string notLoadedBox = "\"There is no save area: no save was loaded, and your progress will not be kept. "
                                     "Start the game with HOME naming your home folder to keep it.\"";
    // The save area is made again from HOME on its next use.
    auto useHome = [](const std::string& value) {
        setenv("HOME", value.c_str(), 1);
        SavePrePend_Set(nullptr);
    };
    auto boxes = [] {
        std::vector<std::string> shown;
        for (const GameHarnessCall& call : s_recorded)
            shown.push_back(call.arguments.empty() ? "" : call.arguments[0]);
        s_recorded.clear();
        return shown;
    };
    for (const std::string& refused : {std::string(), home + "/nowhere"}) {
        SCOPED_TRACE("HOME=" + refused);
        ASSERT_TRUE(Restart({}));
        std::string save = SaveProgress(), companion = Read("qor_save.qor");
        s_recorded.clear();

        // While playing: the save and a load find nowhere to go.
        useHome(refused);
        SetVar("p_lvl", 15);
        m_game.BeginCapture();
        EXPECT_EQ(Take(m_game.InstanceVariable(Game(), "game_save_id")), "\"/\"");
        EXPECT_EQ(Call("scr_savegame"), "0");
        std::string output = m_game.EndCapture();
        EXPECT_NE(output.find("No save area: HOME"), std::string::npos) << output;
        EXPECT_NE(output.find(failed), std::string::npos) << output;
        EXPECT_EQ(output.find("Could not write"), std::string::npos) << "nothing is tried: " << output;
        EXPECT_EQ(boxes(), std::vector<std::string>{failedBox});
        EXPECT_EQ(Take(m_game.Global("save_failure")), "\"" + cause + "\"");
        m_game.BeginCapture();
        Call("scr_loadgame");
        output = m_game.EndCapture();
        EXPECT_NE(output.find(notLoaded), std::string::npos) << output;
        EXPECT_EQ(boxes(), std::vector<std::string>{notLoadedBox});
        EXPECT_EQ(Var("p_lvl"), 15) << "nothing loaded, play goes on";
        EXPECT_FALSE(std::filesystem::exists(home + "/nowhere"));
        useHome(home);
        ExpectOnlyThePair(save, companion);

        // Through the game's start: the pair in the save area stays unread, and a box says why.
        m_game.BeforeLoad([&] {
            Code_Function_Replace("show_message_async", RecordShowMessage);
            useHome(refused);
        });
        ASSERT_TRUE(Restart(Pair())) << m_game.Output();
        output = m_game.Output();
        EXPECT_NE(output.find("No save area: HOME"), std::string::npos) << output;
        EXPECT_NE(output.find(notLoaded), std::string::npos) << output;
        EXPECT_EQ(output.find("SAVEVALID"), std::string::npos) << output;
        EXPECT_EQ(boxes(), std::vector<std::string>{notLoadedBox});
        EXPECT_TRUE(AtStartValues());
        EXPECT_FALSE(std::filesystem::exists(home + "/nowhere"));
        EXPECT_FALSE(g_ErrorOccurred);
        useHome(home);
        m_game.BeforeLoad([] { Code_Function_Replace("show_message_async", RecordShowMessage); });
        ExpectOnlyThePair(save, companion);
        EXPECT_EQ(Call("scr_savegame"), "1") << "with the save area back the game saves";
        EXPECT_TRUE(boxes().empty());
    }
}

TEST_F(SaveFile, AStartAfterASaveWasCutOffLoadsATrustedPairOfTheOldOrTheNewProgress)
{
    std::string oldSave = SaveProgress(), oldCompanion = Read("qor_save.qor");
    SetVar("p_lvl", 20);
    Call("scr_savegame");
    std::string newSave = Read("qor_save.sav"), newCompanion = Read("qor_save.qor");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        double level;
    };
    const Case cases[] = {
        {"before the companion was written", {{"qor_save.sav", oldSave}, {"qor_save.qor", oldCompanion}}, 12},
        {"after the temporary companion",
         {{"qor_save.sav", oldSave}, {"qor_save.qor", oldCompanion}, {"qor_save.qor.tmp", newCompanion}}, 12},
        {"after the save", {{"qor_save.sav", newSave}, {"qor_save.qor", oldCompanion}, {"qor_save.qor.tmp", newCompanion}},
         20},
        {"after the rename", {{"qor_save.sav", newSave}, {"qor_save.qor", newCompanion}}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Restart(c.files));
        EXPECT_EQ(Var("p_lvl"), c.level);
        EXPECT_EQ(Global("SaveValid"), 1);
        EXPECT_NE(m_game.Output().find("SAVEVALID: 1\n"), std::string::npos);
        EXPECT_FALSE(Exists("qor_save.qor.tmp"));
    }
}

TEST_F(SaveFile, UploadsFollowTheLevelCapOnlyWhileTheSaveIsTrusted)
{
    struct Case {
        double valid, level, ascended;
        std::vector<std::vector<std::string>> uploads;
    };
    const Case cases[] = {
        {1, 600000, 500000, {{"\"playerlevel\"", "600000"}, {"\"enemykills\"", "5"}, {"\"playthroughs\"", "2"}}},
        {1, 600000, 600000, {}},
        {1, 12, 30, {{"\"playerlevel\"", "30"}, {"\"enemykills\"", "5"}, {"\"playthroughs\"", "2"}}},
        {1, 30, 12, {{"\"playerlevel\"", "30"}, {"\"enemykills\"", "5"}, {"\"playthroughs\"", "2"}}},
        {0, 600000, 600000, {{"\"playerlevel\"", "600000"}, {"\"enemykills\"", "5"}, {"\"playthroughs\"", "2"}}},
    };
    GameHarness::WrapBuiltin("steam_upload_score");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SetGlobal("SaveValid", c.valid);
        SetVar("p_lvl", c.level);
        SetVar("ascend_lvl", c.ascended);
        SetVar("enemies_defeated", 5);
        SetVar("current_run_number", 2);
        GameHarness::Calls().clear();
        EXPECT_EQ(Call("scr_savegame"), "1");
        std::vector<std::vector<std::string>> uploads;
        for (const GameHarnessCall& call : GameHarness::Calls())
            uploads.push_back(call.arguments);
        EXPECT_EQ(uploads, c.uploads);
        EXPECT_EQ(Global("SaveValid"), 1);
        EXPECT_TRUE(Exists("qor_save.sav"));
    }
}

TEST_F(SaveFile, RewindKeepsTheRunCountersAndTheHighestLevelAndStampsThePair)
{
    Call("SaveCreate", {Text("qor_save.sav")}); // leaves a "DMG_POP_TOGGLE" line behind
    SetVar("p_lvl", 40);
    SetVar("ascend_lvl", 25);
    SetVar("enemies_defeated", 300);
    SetVar("current_run_number", 3);
    SetVar("game_playtime", 5000);
    SetVar("dialogue_part", 9);
    SetVar("autofire", 4);
    SetVar("g_rank", 2);
    SetVar("vure_rank", 10);
    SetVar("finish", 1);
    SetGlobal("music_volume", 0.75);
    SetGlobal("demo", 1);
    SetGlobal("SaveValid", 1);
    Call("scr_rewind_game");
    std::string save = Read("qor_save.sav");
    for (const char* line : {"Ascended Level=\"40.000000\"", "Plvl=\"1.000000\"", "Laser_Cooldown=\"240.000000\"",
                             "BH_Cooldown=\"210.000000\"", "Enemies Defeated=\"300.000000\"",
                             "Current Run Number=\"3.000000\"", "Playtime=\"5000.000000\"", "Music_Volume=\"0.750000\"",
                             "Dialogue=\"0.000000\"", "Autofire=\"0.000000\"", "Grounding_RNK=\"0.000000\"",
                             "Grounding_Max=\"20.000000\"", "Vure Rank=\"0.000000\"", "Finished=\"0.000000\"",
                             "Demo=\"0.000000\"", "DMG_POP_TOGGLE="})
        EXPECT_NE(save.find(line), std::string::npos) << line;
    EXPECT_EQ(Unscramble(Read("qor_save.qor"), save.size()), Md5Hex(save) + std::string(1, '\0') + char(MARK_VALID));

    ASSERT_TRUE(Restart(Pair()));
    EXPECT_EQ(Global("SaveValid"), 1);
    EXPECT_EQ(Var("ascend_lvl"), 40);
    EXPECT_EQ(Var("enemies_defeated"), 300);
    EXPECT_EQ(Room(), 3);
    SetVar("p_lvl", 10);
    Call("scr_rewind_game");
    EXPECT_NE(Read("qor_save.sav").find("Ascended Level=\"40.000000\""), std::string::npos);
}

TEST_F(SaveFile, DeleteRemovesWhicheverFilesExistAndTrustsAgain)
{
    for (int files = 0; files < 3; files++) {
        SCOPED_TRACE(files);
        Call("scr_savegame");
        if (files == 1)
            Remove("qor_save.sav");
        if (files == 2) {
            Remove("qor_save.sav");
            Remove("qor_save.qor");
        }
        SetGlobal("SaveValid", 0);
        Call("scr_delete_game");
        EXPECT_FALSE(Exists("qor_save.sav"));
        EXPECT_FALSE(Exists("qor_save.qor"));
        EXPECT_EQ(Global("SaveValid"), 1);
    }
}

TEST_F(SaveFile, TheByNameScriptsStampTheirOwnCompanionAndReadEveryKey)
{
    Call("SaveCreate", {Text("my.sav")});
    EXPECT_TRUE(Exists("my.qor"));
    Call("SaveCreate", {Text("save")});
    EXPECT_TRUE(Exists("save.qor"));

    // Over a file of the game's own save: its "Manual_Key" and "Demo" stay beside "DMG_POP_TOGGLE".
    Call("scr_savegame");
    Call("SaveCreate", {Text("qor_save.sav")});
    std::string save = Read("qor_save.sav");
    for (const char* key : {"Manual_Key=", "Demo=", "DMG_POP_TOGGLE="})
        EXPECT_NE(save.find(key), std::string::npos) << key;

    // Untrusted: the file is written but the old companion stays.
    std::string companion = Read("my.qor");
    SetVar("p_lvl", 5);
    SetGlobal("SaveValid", 0);
    Call("SaveCreate", {Text("my.sav")});
    EXPECT_EQ(Read("my.qor"), companion);
    EXPECT_NE(Read("my.sav").find("Plvl=\"5.000000\""), std::string::npos);

    // Without a companion the load is applied but not trusted, and the next one makes no check.
    SetGlobal("SaveValid", 1);
    SetVar("p_lvl", 8);
    SetGlobal("manual_key", 1);
    SetGlobal("demo", 1);
    Call("SaveCreate", {Text("mine.sav")});
    Remove("mine.qor");
    SetVar("p_lvl", 2);
    SetGlobal("manual_key", 32);
    SetGlobal("demo", 0);
    Call("SaveLoad", {Text("mine.sav")});
    EXPECT_EQ(Var("p_lvl"), 8);
    EXPECT_EQ(Global("manual_key"), 1) << "stored under DMG_POP_TOGGLE";
    EXPECT_EQ(Global("SaveValid"), 0);
    Write("mine.qor", "not a companion");
    Call("SaveLoad", {Text("mine.sav")});
    EXPECT_EQ(Global("SaveValid"), 0);
    EXPECT_EQ(Read("mine.qor"), "not a companion");

    // A game-save file by name: manual_key and demo keep their values.
    SetGlobal("SaveValid", 1);
    SetGlobal("manual_key", 1);
    SetGlobal("demo", 1);
    SetVar("p_lvl", 30);
    Call("scr_savegame");
    SetGlobal("manual_key", 32);
    SetGlobal("demo", 0);
    SetVar("p_lvl", 2);
    Call("SaveLoad", {Text("qor_save.sav")});
    EXPECT_EQ(Var("p_lvl"), 30);
    EXPECT_EQ(Global("manual_key"), 32);
    EXPECT_EQ(Global("demo"), 0);
    EXPECT_EQ(Global("SaveValid"), 1);

    // A file that fails the check is still read whole; a missing one changes nothing and raises nothing.
    Write("qor_save.sav", Replace(Read("qor_save.sav"), "Plvl=\"30.", "Plvl=\"31."));
    SetVar("p_lvl", 2);
    Call("SaveLoad", {Text("qor_save.sav")});
    EXPECT_EQ(Var("p_lvl"), 31);
    EXPECT_EQ(Global("SaveValid"), 0);
    SetVar("p_lvl", 2);
    SetGlobal("SaveValid", 1);
    EXPECT_EQ(Raised([&] { Call("SaveLoad", {Text("missing.sav")}); }), "<none>");
    EXPECT_EQ(Var("p_lvl"), 2);
    EXPECT_EQ(Global("SaveValid"), 1);
}

} // namespace
#endif
