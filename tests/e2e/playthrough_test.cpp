// The play-through: one schedule of input frames takes a new player from the opening enemy to a
// level-up in the play room, a manual save and the menu's exit; run in-process through the harness
// (values and log lines by name) and as the real executable (exit status, files, sound, log), then
// started again on its save.
#include "built_game_fixture.h"

#include <algorithm>

#include "game_process.h"
#include "playthrough_schedule.h"
#include "runner/run_state.h"

namespace {

constexpr int32_t OBJ_ENEMY_START = 1;

bool Called(const std::string& name, const std::string& argument)
{
    for (const GameHarnessCall& call : GameHarness::Calls())
        if (call.name == name && std::find(call.arguments.begin(), call.arguments.end(), argument) != call.arguments.end())
            return true;
    return false;
}

class PlayThrough : public BuiltGameTest {
protected:
    void SetUp() override {}
    // Steps up to (not including) frame `until`, remembering every line posted to the message log.
    void StepTo(size_t until)
    {
        CInstance* console = GameHarness::FirstInstanceOf(OBJ_CONSOLE);
        for (; m_at < until; m_at++) {
            m_game.Step();
            if (!console || !GameHarness::FirstInstanceOf(OBJ_CONSOLE))
                console = GameHarness::FirstInstanceOf(OBJ_CONSOLE);
            if (console) {
                std::string line = LastPostedLine(m_game, console);
                if (line != "\"\"" && (m_posted.empty() || m_posted.back() != line))
                    m_posted.push_back(line);
            }
        }
    }
    bool Posted(const std::string& text) const
    {
        return std::find(m_posted.begin(), m_posted.end(), "\"" + text + "\"") != m_posted.end();
    }

    size_t m_at = 0;
    std::vector<std::string> m_posted;
};

TEST_F(PlayThrough, InProcessFromTheFirstShotToTheMenusExit)
{
    PlaySchedule schedule = PlaySchedule_Make();
    ASSERT_TRUE(Start()) << m_game.Output();
    GameHarness::WrapBuiltin("draw_text");
    GameHarness::WrapBuiltin("audio_play_sound");
    m_game.PlayBack(schedule.frames);

    // 1. The opening room and its enemy at level 1 with all its hit points.
    StepTo(schedule.openingShown);
    EXPECT_EQ(Room(), 3);
    CInstance* enemy = GameHarness::FirstInstanceOf(OBJ_ENEMY_START);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(m_game.InstanceReal(enemy, "hp"), 15);
    EXPECT_EQ(m_game.InstanceReal(enemy, "max_hp"), 15);
    EXPECT_TRUE(Called("draw_text", "\"Lv. 1 ???\"")) << "the enemy's level";
    EXPECT_TRUE(Called("draw_text", "\"15 / 15\"")) << "its hit points";
    EXPECT_FALSE(Called("audio_play_sound", "0")) << "nothing heard before the first shot";

    // 2. Manual shots lower its hit points with damage numbers and the shot's sound; its defeat opens the play room.
    GameHarness::Calls().clear();
    StepTo(schedule.openingShots);
    enemy = GameHarness::FirstInstanceOf(OBJ_ENEMY_START);
    ASSERT_NE(enemy, nullptr);
    EXPECT_LT(m_game.InstanceReal(enemy, "hp"), 15);
    EXPECT_TRUE(std::any_of(GameHarness::Calls().begin(), GameHarness::Calls().end(),
                            [](const GameHarnessCall& c) { return c.name == "audio_play_sound"; }))
        << "the shot is heard";
    StepTo(schedule.openingDone);
    EXPECT_EQ(Room(), 7);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_ENEMY_START), 0);

    // 3. Shooting in the play room reaches the first level-up.
    StepTo(schedule.playDone);
    EXPECT_GE(Var("p_lvl"), 2);
    EXPECT_TRUE(Posted("LVL UP! +1 AP / +1 SP.")) << ::testing::PrintToString(m_posted);

    // 6. The menu's save.
    StepTo(schedule.saved);
    EXPECT_TRUE(Posted("Your game has been saved.")) << ::testing::PrintToString(m_posted);
    std::string save = Read("qor_save.sav");
    EXPECT_EQ(IniValue(save, "Base Stats", "Plvl"), "\"" + std::to_string(int(Var("p_lvl"))) + ".000000\"") << save;

    // 7. The menu's exit ends the game.
    StepTo(schedule.exited);
    EXPECT_EQ(g_PendingRoomChange, -100) << "the game ends";
    std::string out = m_game.Output();
    EXPECT_EQ(out.find("ERROR in\n"), std::string::npos) << out;
}

// The save-area files (name, bytes) of a HOME.
std::vector<std::pair<std::string, std::string>> SaveArea(const std::string& dir)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        if (entry.is_regular_file())
            files.emplace_back(entry.path().filename().string(), GameProcess_Read(entry.path().string()));
    std::sort(files.begin(), files.end());
    return files;
}

TEST(PlayThroughProcess, TheExecutableSavesExitsAndStartsAgainOnItsSave)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (scripts/test starts Xvfb)";
    // The release build plays the whole schedule; the checked build's executable a brief copy of it.
#ifdef VANTREL_PLAYTHROUGH_WHOLE
    const bool whole = true;
#else
    const bool whole = false;
#endif
    PlaySchedule schedule = PlaySchedule_Make(!whole);
    Bundle bundle(VANTREL_EXECUTABLE);
    GameProcess_Prepare(bundle, VANTREL_BUILT_GAME_ASSETS);
    std::vector<uint8_t> records = GameHarness_PlaybackRecords(schedule.frames);
    std::ofstream(bundle.File("input.rec"), std::ios::binary)
        .write(reinterpret_cast<const char*>(records.data()), std::streamsize(records.size()));

    // 1 to 7: played from the schedule to the menu's exit.
    RunResult r = bundle.Run({"-playback", bundle.File("input.rec")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(GameProcess_Faults(r), "") << r.out << r.err;
    std::string saveDir = bundle.File("home/.config/VANTREL");
    std::string save = GameProcess_Read(saveDir + "/qor_save.sav");
    std::string level = IniValue(save, "Base Stats", "Plvl");
    EXPECT_NE(level, "") << save;
    if (whole) {
        EXPECT_NE(level, "\"1.000000\"") << "the play room's level-up is saved\n" << save;
    }
    if (!BuiltGameTest::BankIsSilent("audiogroup1.dat")) {
        EXPECT_GT(BuiltGameTest::WavePeak(bundle.File("out.wav"), 0), 1000) << "the shots are heard";
    }

    // 8. Started again without input it goes straight to the play room on its trusted save, and a close
    // request ends it leaving the save area as it was.
    auto before = SaveArea(saveDir);
    pid_t game = bundle.Start({});
    ASSERT_GT(game, 0);
    bool valid = GameProcess_WaitForOutput(bundle, "SAVEVALID: 1");
    bool running = GameProcess_WaitForOutput(bundle, "Entering main loop.");
    int sent = running ? GameProcess_Close("VANTREL") : -1;
    if (sent != 0)
        kill(game, SIGKILL);
    RunResult again = bundle.Wait(game);
    EXPECT_TRUE(valid) << again.out;
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(GameProcess_Faults(again), "") << again.out << again.err;
    EXPECT_EQ(SaveArea(saveDir), before) << "the close leaves the save pair byte-identical";
}

} // namespace
