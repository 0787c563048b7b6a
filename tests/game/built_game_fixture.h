// A test on the built game: the real rooms, objects and sounds, a fresh save area in a temporary
// HOME, and the progress state read and written by variable name.
#pragma once
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_group.h"
#include "core/rvalue.h"
#include "game_fixture.h"
#include "instance/instance.h"
#include "os/load_save.h"
#include "runner/run_state.h"
#include "script/builtin_table.h"
#include "instance/variable_access.h"
#include "support/builtin_calls.h"
#include "support/gc_test_roots.h"
#include "audio/audio_setup.h"

// The value of a key in a section of an ini text (a save file), "" when absent.
inline std::string IniValue(const std::string& text, const std::string& section, const std::string& key)
{
    size_t start = text.find("[" + section + "]");
    if (start == std::string::npos)
        return "";
    size_t end = text.find("\n[", start + 1);
    size_t at = text.find("\n" + key + "=", start);
    if (at == std::string::npos || (end != std::string::npos && at > end))
        return "";
    at += key.size() + 2;
    std::string value = text.substr(at, text.find('\n', at) - at);
    if (!value.empty() && value.back() == '\r')
        value.pop_back();
    return value;
}

constexpr int32_t OBJ_TANDREL = 63;

class BuiltGameTest : public CaseGame {
public:
    // Calls a builtin row as the game would; the result described.
    static std::string Builtin(const char* name, std::vector<RValue> arguments = {})
    {
        int32_t row = -1;
        if (!Code_Function_Find(name, &row))
            return "<no row>";
        return Take(Builtin_Call(name, std::move(arguments)));
    }
    // Save-area files by name.
    std::string SavePath(const char* name)
    {
        char path[LOADSAVE_PATH_SIZE];
        LoadSave_ResolveSavePath(path, sizeof path, name);
        return path;
    }
    void Remove(const char* name)
    {
        std::error_code error;
        std::filesystem::remove_all(SavePath(name), error);
    }


    // A fixture that passes true plays every case of its suite on one started game (CaseGame).
    explicit BuiltGameTest(bool sharedStart = false) : CaseGame(sharedStart) {}
    void SetUp() override { ASSERT_TRUE(Start()) << m_game.Output(); }

    // Starts the built game; the seeded save-area files (by name) are in place before it loads.
    bool Start(std::vector<std::pair<std::string, std::string>> saveFiles = {})
    {
        m_game.SeedSaveArea(std::move(saveFiles));
        m_game.UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
        return StartGame();
    }

    CInstance* Game() { return GameHarness::FirstInstanceOf(OBJ_GAME); }
    double Var(const char* name) { return m_game.InstanceReal(Game(), name); }
    void SetVar(CInstance* instance, const char* name, RValue value)
    {
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(instance), m_game.VariableId(name), ARRAY_INDEX_NONE, &value);
        RValue_Release(&value);
    }
    void SetVar(const char* name, double x) { SetVar(Game(), name, Real(x)); }
    double Global(const char* name) { return m_game.GlobalReal(name); }
    void SetGlobal(const char* name, double x) { m_game.SetGlobal(name, Real(x)); }
    std::string Call(const char* script, std::vector<RValue> arguments = {}, CInstance* self = nullptr)
    {
        return Take(m_game.CallScript(script, std::move(arguments), self));
    }

    bool Exists(const char* name) { return std::filesystem::exists(SavePath(name)); }
    std::string Read(const char* name)
    {
        std::ifstream in(SavePath(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Write(const char* name, const std::string& bytes)
    {
        std::ofstream out(SavePath(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    int32_t Room() const { return g_RunCommand.room; }

    // Makes the starting game play through the sound library's wave writer into `path` (from a BeforeLoad hook).
    static void WaveOutputTo(const std::string& path)
    {
        WavePath() = path;
        if (const char* conf = std::getenv("ALSOFT_CONF"))
            std::ofstream(conf, std::ios::trunc) << "[general]\ndrivers = wave\nfrequency = 48000\nchannels = stereo\n"
                                                    "sample-type = int16\nhrtf = false\noutput-limiter = false\ndither = false\n[wave]\nfile = "
                                                 << path << "\n";
    }
    // The size of the wave file so far, and the loudest 16-bit sample written after byte `from`.
    static size_t WaveSize(const std::string& path)
    {
        std::error_code error;
        size_t size = size_t(std::filesystem::file_size(path, error));
        return error ? 0 : size;
    }
    static int WavePeak(const std::string& path, size_t from)
    {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t data = bytes.find("data");
        if (data == std::string::npos)
            return 0;
        int peak = 0;
        for (size_t at = std::max<size_t>(from, data + 8) & ~size_t(1); at + 1 < bytes.size(); at += 2) {
            int sample = int16_t(uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1]) << 8));
            peak = std::max(peak, sample < 0 ? -sample : sample);
        }
        return peak;
    }
    // True when every RIFF sample block of the built sound bank is silent (placeholder sounds).
    static bool BankIsSilent(const char* bank)
    {
        std::ifstream in(std::string(VANTREL_BUILT_GAME_ASSETS) + "/" + bank, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t riff = bytes.find("RIFF"); riff != std::string::npos; riff = bytes.find("RIFF", riff + 4)) {
            size_t data = bytes.find("data", riff);
            if (data == std::string::npos || data + 8 > bytes.size())
                break;
            uint32_t length = 0;
            std::memcpy(&length, bytes.data() + data + 4, 4);
            size_t end = std::min(bytes.size(), data + 8 + length);
            for (size_t at = data + 8; at < end; at++)
                if (bytes[at] != 0)
                    return false;
        }
        return true;
    }
    // The wave file the last WaveOutputTo named ("" before any).
    static std::string& WavePath()
    {
        static std::string path;
        return path;
    }
    // Steps the game, each step after the frame's audio tick, at least once per 10 ms of `milliseconds`;
    // while the wave writer is on, also until it has written `milliseconds` more sound. Its thread mixes
    // by the clock and falls behind it on a busy machine, so a sound started now is in the file only once
    // the file has grown by that much, however long that takes.
    void PlayFor(int milliseconds)
    {
        constexpr size_t kWaveBytesPerMillisecond = 48 * 2 * 2; // 48 kHz, stereo, 16-bit (WaveOutputTo)
        constexpr int kCatchUpSteps = 6000;                     // a bound for a writer that never writes
        const size_t start = WavePath().empty() ? 0 : WaveSize(WavePath());
        const size_t want = start == 0 ? 0 : start + size_t(milliseconds) * kWaveBytesPerMillisecond;
        const int least = (milliseconds + 9) / 10;
        for (int step = 0; step < least || (WaveSize(WavePath()) < want && step < least + kCatchUpSteps); step++) {
            Audio_Tick();
            m_game.Step(1);
            usleep(10000);
        }
    }
    // Stops every sound and plays on for 300 ms; the wave file must grow and stay silent after the
    // first 100 ms (what was already mixing fades out there). The wave size at the end, from where a
    // sound started next is looked for.
    size_t QuietStretch(const std::string& wave, const char* why)
    {
        Builtin("audio_stop_all");
        PlayFor(100);
        size_t quiet = WaveSize(wave);
        PlayFor(200);
        size_t before = WaveSize(wave);
        EXPECT_GT(before, quiet) << "the mixer writes on";
        EXPECT_EQ(WavePeak(wave, quiet), 0) << why;
        return before;
    }
    // From now on every sound the game starts is logged (call after Start). A short effect can end before
    // the case looks again on a busy machine, so a case asks whether the step started it and listens to
    // the wave output for the rest, never whether it is still playing.
    static void LogStartedSounds()
    {
        GameHarness::WrapBuiltin("audio_play_sound");
        GameHarness::Calls().clear();
    }
    // The sounds started since the last look, in order.
    static std::vector<double> StartedSounds()
    {
        std::vector<double> sounds;
        for (const GameHarnessCall& call : GameHarness::Calls())
            if (call.name == "audio_play_sound" && !call.arguments.empty())
                sounds.push_back(std::stod(call.arguments[0]));
        GameHarness::Calls().clear();
        return sounds;
    }
    // Plays on until the wave output after byte `from` holds a sample louder than 1,000 (or 30 s of
    // sound has been written), stops the game, removes the file and expects that sample; the game build
    // refuses silent pieces, so silent built effects fail the case. A sound just started reaches the file only once the device
    // thread has mixed it, and a starved device lets the writer fill the file with silence meanwhile, so
    // no fixed stretch of output is sure to hold it.
    void ExpectHeard(const std::string& wave, size_t from)
    {
        constexpr int kLoud = 1000;
        const bool silent = BankIsSilent("audiogroup1.dat");
        EXPECT_FALSE(silent) << "the built sound effects hold sound";
        int peak = WavePeak(wave, from);
        for (int stretch = 0; !silent && stretch < 300 && peak <= kLoud; stretch++) {
            PlayFor(100);
            peak = WavePeak(wave, from);
        }
        m_game.Stop();
        std::filesystem::remove(wave);
        EXPECT_GT(peak, kLoud);
    }
    // Starts the game playing through the wave writer into `path` and waits for the sound effects' group
    // to load; false when either fails.
    bool StartIntoWave(const std::string& path)
    {
        m_game.BeforeLoad([path] { WaveOutputTo(path); });
        return Start() && AudioGroupsLoad({1});
    }
    // Plays on until every group in `groups` has loaded. The loader runs on its own thread and is slow on
    // a busy machine, so the bound (6,000 steps: a minute of play) is far past what a loaded machine takes;
    // false when it is reached.
    bool AudioGroupsLoad(std::initializer_list<int32_t> groups)
    {
        auto loaded = [&] {
            for (int32_t group : groups)
                if (!AudioGroup_IsLoaded(group))
                    return false;
            return true;
        };
        for (int wait = 0; wait < 6000 && !loaded(); wait++)
            PlayFor(10);
        return loaded();
    }

};

// The sound library reads its configuration once per process, so a test that listens to the wave output
// runs in a fresh process of this executable: the parent test calls RunAlone with the name of a test
// that skips unless it runs alone.
inline bool RunningAlone()
{
    return std::getenv("VANTREL_GAME_TEST_ALONE") != nullptr;
}
// Starts this executable on the tests `test` names, running alone, with the entries of `environment`
// ("NAME=value") added and its standard output into `output` (-1: this process's own); its pid, or -1.
// Spawned, never forked and then prepared: a game thread of this process may hold a lock (the
// allocator's) at the moment of a fork, and a forked child that takes it waits for ever.
inline pid_t SpawnAlone(const std::string& test, std::vector<std::string> environment = {}, int output = -1)
{
    environment.push_back("VANTREL_GAME_TEST_ALONE=1");
    std::vector<char*> variables;
    for (std::string& entry : environment)
        variables.push_back(entry.data());
    for (char** entry = environ; *entry != nullptr; entry++)
        variables.push_back(*entry);
    variables.push_back(nullptr);
    std::string filter = "--gtest_filter=" + test;
    char program[] = "game_tests";
    char* arguments[] = {program, filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    pid_t child = -1;
    if (posix_spawn(&child, "/proc/self/exe", &actions, nullptr, arguments, variables.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}
inline bool RunAlone(const std::string& test)
{
    pid_t child = SpawnAlone(test);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
// Registers a case that only a process RunAlone or SpawnAlone started runs: elsewhere it is not listed at
// all, so no test entry starts this executable just to skip it. Call it from a namespace-scope initialiser.
inline bool RegisterAloneCase(const char* suite, const char* name, void (*body)(), const char* file, int line)
{
    if (!RunningAlone())
        return false;
    struct AloneCase : ::testing::Test {
        explicit AloneCase(void (*run)()) : run(run) {}
        void TestBody() override { run(); }
        void (*run)();
    };
    ::testing::RegisterTest(suite, name, nullptr, nullptr, file, line,
                            [body]() -> ::testing::Test* { return new AloneCase(body); });
    return true;
}
#endif
