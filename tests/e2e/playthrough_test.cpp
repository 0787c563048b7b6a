// The play-through: one schedule of input frames takes a new player from the opening enemy to level
// 10 in the play room, the SIM card, the companion's first call, a manual save and the menu's exit;
// run in-process through the harness (values and log lines by name) and as the real executable (exit
// status, files, sound, debug output), then started again on its save, whose window is read. Every run
// of the schedule leaves the same save but for its play time.
#include "built_game_fixture.h"

#include <algorithm>

#include "audio/audio.h"
#include "audio/audio_group.h"
#include "audio/audio_setup.h"
#include "game_process.h"
#include "os/load_save.h"
#include "playthrough_schedule.h"
#include "runner/run_state.h"

namespace {

constexpr int32_t OBJ_ENEMY_START = 1, OBJ_PHONE_PLAY = 19, OBJ_TEXTBOX_PLAY = 56, OBJ_SHOP_PLAY = 41;
constexpr double SOUND_RING_PLAY = 15, SONG_FIRST_CALL = 18, SPRITE_PHONE_RINGING = 46;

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
    // Steps up to (not including) frame `until`, remembering every line posted to the message log and
    // every page an open conversation shows. The sound groups load as the executable's main loop loads them.
    void StepTo(size_t until)
    {
        CInstance* console = GameHarness::FirstInstanceOf(OBJ_CONSOLE);
        for (; m_at < until; m_at++) {
            Audio_Tick();
            m_game.Step();
            if (CInstance* box = GameHarness::FirstInstanceOf(OBJ_TEXTBOX_PLAY)) {
                int32_t page = int32_t(m_game.InstanceReal(box, "page"));
                if (m_pages.empty() || m_pages.back() != page)
                    m_pages.push_back(page);
            }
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

    bool Playing(double sound) { return Builtin("audio_is_playing", {Real(sound)}) == "1"; }
    bool Started(double sound) const { return Called("audio_play_sound", Whole(sound)); }
    static std::string Whole(double x) { return std::to_string(int64_t(x)); }
    size_t m_at = 0;
    std::vector<std::string> m_posted;
    std::vector<int32_t> m_pages;
};

std::string Listed(const std::vector<int32_t>& pages)
{
    std::string text;
    for (int32_t page : pages)
        text += " " + std::to_string(page);
    return text;
}

// The pages a reader taking `options` (page, option from 1) sees, by the open box's table of next
// lines: a number names the next page (0: the following one), a choice page's array one per option.
std::vector<int32_t> PathThrough(const RValue& next, const std::vector<std::pair<int, int>>& options)
{
    std::vector<int32_t> path;
    if (RValue_Kind(&next) != VALUE_ARRAY || !next.arr)
        return path;
    for (int32_t p = 0; p >= 0 && p < next.arr->m_length && path.size() < 200;) {
        path.push_back(p);
        const RValue* target = &next.arr->m_items[p];
        if (RValue_Kind(target) == VALUE_ARRAY && target->arr) {
            int option = 1;
            for (const auto& [at, o] : options)
                option = at == p ? o : option;
            if (option > target->arr->m_length)
                break;
            target = &target->arr->m_items[option - 1];
        }
        int32_t to = int32_t(RValue_ToReal(target));
        p = to == 0 ? p + 1 : to;
    }
    return path;
}

TEST_F(PlayThrough, InProcessFromTheFirstShotToTheMenusExit)
{
    PlaySchedule schedule = PlaySchedule_Make();
    ASSERT_TRUE(Start()) << m_game.Output();
    GameHarness::WrapBuiltin("draw_text");
    GameHarness::WrapBuiltin("draw_text_colour");
    GameHarness::WrapBuiltin("audio_play_sound");
    GameHarness::WrapBuiltin("audio_stop_sound");
    GameHarness::WrapBuiltin("audio_stop_all");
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
    EXPECT_FALSE(std::any_of(GameHarness::Calls().begin(), GameHarness::Calls().end(),
                             [](const GameHarnessCall& c) { return c.name == "audio_play_sound"; }))
        << "nothing heard before the first shot";

    // 2. Manual shots lower its hit points with damage numbers and the shot's sound; its defeat opens the play room.
    GameHarness::Calls().clear();
    StepTo(schedule.openingShots);
    enemy = GameHarness::FirstInstanceOf(OBJ_ENEMY_START);
    ASSERT_NE(enemy, nullptr);
    EXPECT_LT(m_game.InstanceReal(enemy, "hp"), 15);
    EXPECT_TRUE(std::any_of(GameHarness::Calls().begin(), GameHarness::Calls().end(),
                            [](const GameHarnessCall& c) { return c.name == "audio_play_sound"; }))
        << "the shot is heard";
    EXPECT_TRUE(Called("draw_text_colour", "\"-1\"")) << "a damage number shows";
    StepTo(schedule.openingDone);
    EXPECT_EQ(Room(), 7);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_ENEMY_START), 0);

    // 3. Shooting in the play room reaches the first level-up, and the points buy autofire, up to level 10.
    StepTo(schedule.playDone);
    EXPECT_EQ(Var("p_lvl"), 10);
    EXPECT_TRUE(Posted("LVL UP! +1 AP / +1 SP.")) << ::testing::PrintToString(m_posted);
    EXPECT_TRUE(Posted("Bought AutoFire. Now Lv. 1")) << ::testing::PrintToString(m_posted);
    EXPECT_GE(Var("autofire"), 2);

    // 4. The shop sells the SIM card: the phone appears at its place and rings.
    ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_PHONE_PLAY), 0);
    GameHarness::Calls().clear();
    StepTo(schedule.shopOpened);
    EXPECT_EQ(m_game.InstanceReal(GameHarness::FirstInstanceOf(OBJ_SHOP_PLAY), "mpos"), 3) << "the SIM card's row";
    StepTo(schedule.bought);
    EXPECT_TRUE(Posted("Bought SIM CARD.")) << ::testing::PrintToString(m_posted);
    EXPECT_EQ(Var("cellphone"), 1);
    EXPECT_EQ(Var("sp"), 4) << "9 shop points less the card's 5";
    CInstance* phone = GameHarness::FirstInstanceOf(OBJ_PHONE_PLAY);
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(m_game.InstanceReal(phone, "x"), 513);
    EXPECT_EQ(m_game.InstanceReal(phone, "y"), 605);
    EXPECT_EQ(m_game.InstanceReal(phone, "visible"), 1);
    EXPECT_EQ(m_game.InstanceReal(phone, "sprite_index"), SPRITE_PHONE_RINGING);
    EXPECT_TRUE(Started(SOUND_RING_PLAY)) << "it rings";

    // 5. W answers the companion's first call; leaving its first page starts its song; read to the end it
    // raises the rank and the song stops.
    StepTo(schedule.answered);
    ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_TEXTBOX_PLAY), 1) << "the call is open";
    RValue next = m_game.InstanceVariable(GameHarness::FirstInstanceOf(OBJ_TEXTBOX_PLAY), "nextline");
    std::vector<int32_t> path = PathThrough(next, {{21, 2}, {26, 1}});
    RValue_Release(&next);
    EXPECT_EQ(PlaySchedule_FirstCall().pages, path) << "the schedule reads the call along its table"
        << Listed(path);
    EXPECT_FALSE(Started(SONG_FIRST_CALL));
    StepTo(schedule.firstPageLeft);
    EXPECT_TRUE(Started(SONG_FIRST_CALL)) << "leaving the first page starts the song";
    StepTo(schedule.firstPageLeft + 4);
    ASSERT_TRUE(AudioGroup_IsLoaded(1) && AudioGroup_IsLoaded(2));
    EXPECT_TRUE(Playing(SONG_FIRST_CALL));
    StepTo(schedule.callRead);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_TEXTBOX_PLAY), 0) << "the call has ended";
    EXPECT_EQ(m_pages, path) << "the pages shown are the path through the call's table"
        << Listed(m_pages);
    EXPECT_TRUE(Posted("RNK UP! You are now RANK 1.")) << ::testing::PrintToString(m_posted);
    EXPECT_EQ(Var("vure_rank"), 1);
    // The song is stopped by name or with every sound; whether the mixer has let it go by this step
    // depends on its own thread's timing.
    bool stopped = Called("audio_stop_sound", Whole(SONG_FIRST_CALL)) ||
                   std::any_of(GameHarness::Calls().begin(), GameHarness::Calls().end(),
                               [](const GameHarnessCall& c) { return c.name == "audio_stop_all"; });
    EXPECT_TRUE(stopped) << "the song stopped";
    EXPECT_EQ(Var("p_lvl"), 10);

    // 6. The menu's save.
    StepTo(schedule.saved);
    EXPECT_TRUE(Posted("Your game has been saved.")) << ::testing::PrintToString(m_posted);
    std::string save = Read("qor_save.sav");
    EXPECT_EQ(IniValue(save, "Base Stats", "Plvl"), "\"10.000000\"") << save;
    EXPECT_EQ(IniValue(save, "Upgrades", "Cellphone"), "\"1.000000\"") << save;
    EXPECT_EQ(IniValue(save, "VODI Stats", "Vure Rank"), "\"1.000000\"") << save;
    // The companion fits the save's bytes, as the game checks it at its next start.
    std::string buffer = Builtin("buffer_load", {Text("qor_save.sav")});
    EXPECT_EQ(Call("SaveHashVerify", {Real(std::atof(buffer.c_str())), Text("qor_save.sav")}), "1");
    Builtin("buffer_delete", {Real(std::atof(buffer.c_str()))});

    // 7. The menu's exit ends the game.
    StepTo(schedule.exited);
    EXPECT_EQ(g_PendingRoomChange, -100) << "the game ends";
    std::string out = m_game.Output();
    EXPECT_EQ(out.find("ERROR in\n"), std::string::npos) << out;
}

// The save the schedule leaves when played in-process from a new game.
std::string SaveOfInProcessRun(const PlaySchedule& schedule)
{
    GameHarness game;
    game.UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
    if (!game.Start())
        return "not started:\n" + game.Output();
    game.PlayBack(schedule.frames);
    for (size_t frame = 0; frame < schedule.exited; frame++) {
        Audio_Tick();
        game.Step();
    }
    char path[4096];
    LoadSave_ResolveSavePath(path, sizeof path, "qor_save.sav");
    std::string save = GameProcess_Read(path);
    game.Stop();
    return save;
}

// A save without its play time, the one value a run's wall clock sets.
std::string WithoutPlaytime(const std::string& save)
{
    std::string kept;
    std::istringstream lines(save);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Playtime=", 0) != 0)
            kept += line + "\n";
    return kept;
}

// The frames the executable pictures as it plays: the opening room's first frames, the play room just
// after the SIM card was bought, and the menu's save.
struct Shots {
    GameProcessImage opening, bought, saved;
};

std::string ShotsSwitch(Bundle& bundle, const PlaySchedule& schedule)
{
    std::string text = std::to_string(schedule.openingShown) + ":" + bundle.File("opening.png");
    if (schedule.bought > 0)
        text += "," + std::to_string(schedule.bought + 2) + ":" + bundle.File("bought.png");
    return text + "," + std::to_string(schedule.saved) + ":" + bundle.File("saved.png");
}

Shots ReadShots(Bundle& bundle)
{
    return {GameProcess_ReadShot(bundle.File("opening.png")), GameProcess_ReadShot(bundle.File("bought.png")),
            GameProcess_ReadShot(bundle.File("saved.png"))};
}

// Plays the schedule with the executable of a prepared bundle from a new game to its end, picturing
// the checkpoints' frames.
RunResult PlayExecutable(Bundle& bundle, const PlaySchedule& schedule)
{
    GameProcess_Prepare(bundle, VANTREL_BUILT_GAME_ASSETS);
    bundle.SetEnv("VANTREL_FRAME_SHOTS", ShotsSwitch(bundle, schedule));
    std::vector<uint8_t> records = GameHarness_PlaybackRecords(schedule.frames);
    std::ofstream(bundle.File("input.rec"), std::ios::binary)
        .write(reinterpret_cast<const char*>(records.data()), std::streamsize(records.size()));
    auto started = std::chrono::steady_clock::now();
    RunResult r = GameProcess_Wait(bundle, bundle.Start({"-playback", bundle.File("input.rec")}), 400);
    std::printf("the executable played %zu frames in %.1f s\n", schedule.frames.size(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return r;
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

    // 1 to 7: played from the schedule to the menu's exit.
    RunResult r = PlayExecutable(bundle, schedule);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(GameProcess_Faults(r), "") << r.out << r.err;
    // Its debug console: the main loop was reached and no save failed.
    EXPECT_NE(r.out.find("Entering main loop."), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("SAVE FAILED"), std::string::npos) << r.out;
    std::string saveDir = bundle.File("home/.config/VANTREL");
    std::string save = GameProcess_Read(saveDir + "/qor_save.sav");
    std::string level = IniValue(save, "Base Stats", "Plvl");
    EXPECT_NE(level, "") << save;
    if (whole) {
        EXPECT_EQ(level, "\"10.000000\"") << save;
        EXPECT_EQ(IniValue(save, "Upgrades", "Cellphone"), "\"1.000000\"") << save;
        EXPECT_EQ(IniValue(save, "VODI Stats", "Vure Rank"), "\"1.000000\"") << save;
    }
    // The pictures of the checkpoints: the opening enemy's full green bar with its level above its left
    // end and its hit points after its right end; the phone drawn at (513, 605) once the card is bought.
    Shots shots = ReadShots(bundle);
    ASSERT_EQ(shots.opening.width, 1024) << "the opening frame was pictured";
    ASSERT_EQ(shots.opening.height, 768);
    auto green = [](int r, int g, int b) { return g > 90 && r < 70 && b < 70; };
    auto bright = [](int r, int g, int b) { return r > 170 && g > 170 && b > 170; };
    EXPECT_GT(shots.opening.Count(466, 82, 96, 12, green) * 10, size_t(96 * 12) * 9) << "a full green bar";
    EXPECT_GT(shots.opening.Count(574, 82, 60, 16, bright), 20u) << "\"15 / 15\" after the bar";
    EXPECT_GT(shots.opening.Count(464, 60, 60, 16, bright), 20u) << "the level above the bar";
    EXPECT_EQ(shots.opening.Count(380, 60, 80, 40, bright), 0u) << "nothing of either text left of the bar";
    if (whole) {
        ASSERT_EQ(shots.bought.width, 1024) << "the purchase was pictured";
        constexpr int32_t PHONE_X = 513 - 40, PHONE_Y = 605 - 56, PHONE_W = 80, PHONE_H = 112;
        EXPECT_GT(shots.bought.Differing(shots.opening, PHONE_X, PHONE_Y, PHONE_W, PHONE_H, 24) * 8,
                  size_t(PHONE_W * PHONE_H))
            << "the phone covers its place";
        EXPECT_GT(shots.bought.Count(PHONE_X, PHONE_Y, PHONE_W, PHONE_H, bright), 200u) << "its light body";
    }
    ASSERT_EQ(shots.saved.width, 1024) << "the save was pictured";
    // Nothing is heard as the opening room starts (its first 30 steps take no input), and the shots are.
    EXPECT_EQ(GameProcess_WavePeakWithin(bundle.File("out.wav"), 0.1), 0) << "the start is silent";
    if (!BuiltGameTest::BankIsSilent("audiogroup1.dat")) {
        EXPECT_GT(BuiltGameTest::WavePeak(bundle.File("out.wav"), 0), 1000) << "the shots are heard";
    }
    // The same schedule in-process, twice, leaves the same save but for the play time.
    std::string inProcess = SaveOfInProcessRun(schedule);
    EXPECT_EQ(WithoutPlaytime(inProcess), WithoutPlaytime(save)) << "in-process and executable";
    EXPECT_EQ(WithoutPlaytime(SaveOfInProcessRun(schedule)), WithoutPlaytime(inProcess)) << "in-process, repeated";
    // And the executable again, in a bundle of its own: on the release build, whose whole schedule covers the
    // checked build's brief copy of it; a sanitizer fault would already show in the checked executable's
    // first run of the same input.
    if (whole) {
        Bundle repeat(VANTREL_EXECUTABLE);
        RunResult again = PlayExecutable(repeat, schedule);
        EXPECT_EQ(again.status, 0) << again.out << again.err;
        EXPECT_EQ(WithoutPlaytime(GameProcess_Read(repeat.File("home/.config/VANTREL/qor_save.sav"))),
                  WithoutPlaytime(save))
            << "the executable, repeated";
        // Its pictures are the first run's but for the sidebar's clock and date (and the screen effect's
        // faint noise, within the tolerance).
        Shots repeated = ReadShots(repeat);
        const std::pair<const char*, std::pair<const GameProcessImage*, const GameProcessImage*>> pairs[] = {
            {"opening", {&shots.opening, &repeated.opening}},
            {"bought", {&shots.bought, &repeated.bought}},
            {"saved", {&shots.saved, &repeated.saved}}};
        for (const auto& [name, images] : pairs) {
            const GameProcessImage& first = *images.first;
            const GameProcessImage& second = *images.second;
            if (first.width == 0)
                continue;
            size_t differing = first.Differing(second, 0, 0, 1024, 768, 24) -
                               first.Differing(second, 0, 95, 290, 55, 24);
            EXPECT_EQ(differing, 0u) << name << ": pixels outside the clock and date differ";
        }
    }

    // 8. Started again without input it goes straight to the play room on its trusted save and shows the
    // phone; a close request ends it leaving the save area as it was. It plays at a player's pace then,
    // and its window is read a few times while it runs: each read once a chosen frame has been drawn, so
    // the window has shown the play room however slowly the machine runs.
    auto before = SaveArea(saveDir);
    bundle.SetEnv("VANTREL_FRAME_WAIT", "1");
    constexpr int READS = 8, FIRST_READ_STEP = 60, READ_EVERY = 15;
    std::string marks;
    for (int read = 0; whole && read < READS; read++)
        marks += (read ? "," : "") + std::to_string(FIRST_READ_STEP + read * READ_EVERY) + ":" +
                 bundle.File("restart-" + std::to_string(read) + ".png");
    bundle.SetEnv("VANTREL_FRAME_SHOTS", marks);
    pid_t game = bundle.Start({});
    ASSERT_GT(game, 0);
    bool valid = GameProcess_WaitForOutput(bundle, "SAVEVALID: 1");
    bool running = GameProcess_WaitForOutput(bundle, "Entering main loop.");
    std::vector<GameProcessImage> shown;
    for (int read = 0; running && whole && read < READS; read++) {
        if (!bundle.WaitForFile(game, "restart-" + std::to_string(read) + ".png"))
            break;
        shown.push_back(GameProcess_Grab("VANTREL", bundle.File("restart.ppm")));
    }
    EXPECT_EQ(shown.size(), size_t(whole && running ? READS : 0)) << "every chosen frame was drawn";
    int sent = running ? GameProcess_Close("VANTREL") : -1;
    if (sent != 0)
        kill(game, SIGKILL);
    RunResult again = bundle.Wait(game);
    EXPECT_TRUE(valid) << again.out;
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(GameProcess_Faults(again), "") << again.out << again.err;
    EXPECT_EQ(SaveArea(saveDir), before) << "the close leaves the save pair byte-identical";
    if (!whole)
        return;

    // What the phone's place must show: the same save started in-process, whose play room holds the
    // phone the controller makes for the owned SIM card. Once the window had drawn, a read shows it.
    GameHarness reference;
    reference.SeedSaveArea(before);
    reference.UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
    reference.UseWindow();
    ASSERT_TRUE(reference.Start()) << reference.Output();
    reference.Step(60);
    EXPECT_EQ(g_RunCommand.room, 7) << "the save opens the play room";
    CInstance* phone = GameHarness::FirstInstanceOf(OBJ_PHONE_PLAY);
    EXPECT_NE(phone, nullptr);
    if (phone) {
        EXPECT_EQ(reference.InstanceReal(phone, "x"), 513);
        EXPECT_EQ(reference.InstanceReal(phone, "y"), 605);
    }
    constexpr int32_t AREA_X = 513 - 40, AREA_Y = 605 - 56, AREA_W = 80, AREA_H = 112;
    std::vector<uint32_t> expected = GameHarness::WindowPixels(AREA_X, AREA_Y, AREA_W, AREA_H);
    // The area is the phone's: hidden, it reads otherwise.
    if (phone) {
        RValue hidden = Real(0);
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(phone), reference.VariableId("visible"), ARRAY_INDEX_NONE,
                             &hidden);
        reference.Step(1);
        std::vector<uint32_t> without = GameHarness::WindowPixels(AREA_X, AREA_Y, AREA_W, AREA_H);
        size_t differing = 0;
        for (size_t i = 0; i < without.size() && i < expected.size(); i++)
            differing += without[i] != expected[i];
        EXPECT_GT(differing * 8, expected.size()) << "the phone covers its area: " << differing;
    }
    reference.Stop();
    size_t best = 0;
    for (const GameProcessImage& image : shown) {
        EXPECT_EQ(image.width, 1024);
        EXPECT_EQ(image.height, 768);
        best = std::max(best, image.Matching(AREA_X, AREA_Y, AREA_W, AREA_H, expected, 24));
    }
    // The phone covers about a fifth of the area: without it at most four in five could match.
    EXPECT_GT(best * 20, size_t(AREA_W * AREA_H) * 19)
        << "the window shows the phone: at best " << best << " of " << AREA_W * AREA_H << " pixels match";
}

} // namespace
