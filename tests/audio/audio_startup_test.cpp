// The audio core's start-up, shutdown and switches: Audio_Init over the silent device, the neutral
// answers of the queries, and a sound asset played through the real output library.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

#include "audio/audio_setup.h"
#include "support/audio_core_fixture.h"
#include "support/temp_dir.h"

extern char** environ;

TEST(AudioStartup, InitMakesTheSourcesAndTheListenerAndQuitPutsTheCountsBack)
{
    SystemAL_SetLibraryNames("/nonexistent/first.so", "/nonexistent/second.so");
    testing::internal::CaptureStdout();
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass);
        Audio_SetSwitches(false, true);
        Audio_Init();
        ALCcontext* context = alcGetCurrentContext();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(g_Audio.channelCount, 128);
        EXPECT_EQ(g_Audio.instanceLimit, 128);
        for (int32_t i = 0; i < 128; i++)
            ASSERT_NE(Mixer_FindSource(context, g_Audio.sources[i]), nullptr) << i;
        EXPECT_EQ(context->distanceModel, AL_INVERSE_DISTANCE);
        ASSERT_NE(g_Audio.listener, nullptr);
        const Listener& l = *g_Audio.listener;
        EXPECT_EQ(l.position[0] + l.position[1] + l.position[2], 0.0f);
        EXPECT_EQ(l.at[0], 0.0f);
        EXPECT_EQ(l.at[1], 0.0f);
        EXPECT_EQ(l.at[2], 1.0f);
        EXPECT_EQ(l.up[0], 0.0f);
        EXPECT_EQ(l.up[1], 1.0f);
        EXPECT_EQ(l.up[2], 0.0f);
        Audio_Tick();
        EXPECT_EQ(context->listenerForward[2], 1.0f);
        EXPECT_EQ(context->listenerUp[1], 1.0f);
        Audio_SetChannelCount(8);
        Audio_Quit();
        EXPECT_EQ(g_Audio.channelCount, 128);
        EXPECT_EQ(g_Audio.instanceLimit, 127);
        EXPECT_EQ(g_Audio.sources, nullptr);
        EXPECT_EQ(g_Audio.listener, nullptr);
        // The device stays open between passes.
        EXPECT_EQ(alcGetCurrentContext(), context);
    }
    Audio_CloseHardware();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    testing::internal::GetCapturedStdout();

    // With "-noaudio" nothing opens and the core stays dormant.
    Audio_SetSwitches(true, true);
    Audio_Init();
    EXPECT_FALSE(Audio_IsAvailable());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_EQ(g_Audio.sources, nullptr);
    EXPECT_EQ(Audio_PlaySound(0, 0, 1.0f), -1);
    Audio_SetSwitches(false, false);
    SystemAL_SetLibraryNames(nullptr, nullptr);
    g_AudioTickTime.store(0);
    g_MixerLastBlockTime.store(0);
}

// Each query tests its own switches: with one of them off it gives its neutral answer, with the other
// it answers as usual.
TEST_F(AudioCoreTest, QueriesGiveTheirNeutralAnswersForTheSwitchesTheyTest)
{
    int32_t snd = AddSound(0.5f);
    g_SoundTables.sounds.items[snd]->pitch = 2.0f;
    int32_t id = Audio_PlaySound(snd, 1, 1.0f);
    Audio_SetInstanceListenerMask(id, 6);
    struct Row {
        const char* name;
        std::function<std::string()> query;
        const char* withoutAudio;   // "-noaudio"
        const char* unavailable;    // audio off in the options
        const char* on;
    };
    auto text = [](double v) { return std::to_string(v); };
    const Row rows[] = {
        {"IsPlaying(sound)", [&] { return text(Audio_IsPlaying(snd)); }, "0.000000", "0.000000", "1.000000"},
        {"IsPlaying(instance)", [&] { return text(Audio_IsPlaying(id)); }, "0.000000", "0.000000", "1.000000"},
        {"GetName", [&] { return std::string(Audio_GetName(snd)); }, "snd0", "<undefined>", "snd0"},
        {"GetSoundGain", [&] { return text(Audio_GetSoundGain(snd)); }, "0.500000", "0.000000", "0.500000"},
        {"GetSoundPitch", [&] { return text(Audio_GetSoundPitch(snd)); }, "2.000000", "1.000000", "2.000000"},
        {"Exists(sound)", [&] { return text(Audio_Exists(snd)); }, "0.000000", "1.000000", "1.000000"},
        {"Exists(instance)", [&] { return text(Audio_Exists(id)); }, "0.000000", "1.000000", "1.000000"},
        {"GetType", [&] { return text(Audio_GetType(snd)); }, "-1.000000", "0.000000", "0.000000"},
        {"GetEntryGain", [&] { return text(Audio_GetEntryGain(snd)); }, "1.000000", "0.500000", "0.500000"},
        {"InstanceListenerMask", [&] { return text(Audio_GetInstanceListenerMask(id)); }, "1.000000", "1.000000",
         "6.000000"},
        {"PlaySound", [&] { return text(std::min(Audio_PlaySound(snd, 0, 1.0f), 1)); }, "-1.000000", "-1.000000",
         "1.000000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Audio_SetSwitches(true, true);
        EXPECT_EQ(row.query(), row.withoutAudio);
        Audio_SetSwitches(false, false);
        EXPECT_EQ(row.query(), row.unavailable);
        Audio_SetSwitches(false, true);
        if (std::strcmp(row.name, "PlaySound") == 0)
            EXPECT_GT(Audio_PlaySound(snd, 0, 1.0f), 0);
        else
            EXPECT_EQ(row.query(), row.on);
    }
}

namespace {

struct Frame {
    int16_t left, right;
};

uint32_t U32(const std::string& s, size_t at)
{
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

// The data chunk's 16-bit stereo frames.
std::vector<Frame> ReadFrames(const std::string& path)
{
    std::vector<Frame> frames;
    std::string s = ReadWholeFile(path);
    for (size_t at = 12; at + 8 <= s.size();) {
        uint32_t size = U32(s, at + 4);
        if (s.compare(at, 4, "data") == 0)
            for (size_t p = at + 8; p + 4 <= std::min(s.size(), at + 8 + size); p += 4) {
                Frame f;
                std::memcpy(&f, s.data() + p, 4);
                frames.push_back(f);
            }
        at += 8 + size + (size & 1);
    }
    return frames;
}

} // namespace

// A fresh process plays a generated 440 Hz asset with Audio_PlaySound through Debian's OpenAL library
// writing a file: the tone lands centred, at 0.7071 on both channels.
TEST(AudioStartup, AnAssetPlayedThroughTheCoreReachesTheOutputFile)
{
    TempDir dir;
    std::string conf = dir.File("alsoft.conf");
    std::string wav = dir.File("out.wav");
    std::ofstream(conf) << "[general]\ndrivers = wave\nfrequency = 48000\nchannels = stereo\nsample-type = int16\n"
                           "hrtf = false\noutput-limiter = false\ndither = false\n[wave]\nfile = "
                        << wav << "\n";
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++)
        if (std::strncmp(*e, "ALSOFT_", 7) != 0)
            env.emplace_back(*e);
    env.push_back("ALSOFT_CONF=" + conf);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VANTREL_AUDIO_CHILD;
    std::string arg = "asset";
    std::string printedPath = dir.File("stdout.txt");
    char* argv[] = {program.data(), arg.data(), wav.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, printedPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    std::string printed = ReadWholeFile(printedPath);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    // The first instance of a process.
    EXPECT_NE(printed.find("instance 400001\n"), std::string::npos) << printed;

    // The tone from its second frame on (its first is a zero crossing, lost in the silence before it) up to
    // its last but one.
    // A starved playback thread lets the output device run dry, and the device writes silence until the
    // next block arrives: such gaps (two silent frames or more; the tone is silent only at single zero
    // crossings) are left out, and the blocks around them must still join sample for sample.
    std::vector<Frame> frames = ReadFrames(wav);
    std::vector<Frame> tone;
    size_t gaps = 0;
    for (size_t at = 0; at < frames.size();) {
        size_t end = at;
        while (end < frames.size() && frames[end].left == 0 && frames[end].right == 0)
            end++;
        if (end - at >= 2 || (end > at && tone.empty())) {
            gaps += !tone.empty() && end < frames.size() ? 1 : 0;
            at = end;
            continue;
        }
        tone.push_back(frames[at++]);
    }
    // Frames 1 to 4798: the last one's step runs past the end of the one-shot, and it is not heard.
    ASSERT_EQ(tone.size(), 4798u) << gaps << " gaps";
    for (size_t i = 1; i < 4799; i++) {
        int16_t sample = int16_t(8192.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * double(i) / 48000.0));
        double expected = double(float(sample) / 32768.0f * 0.70710677f * 32768.0f);
        ASSERT_NEAR(tone[i - 1].left, expected, 1.0) << i << " (" << gaps << " gaps)";
        ASSERT_NEAR(tone[i - 1].right, expected, 1.0) << i << " (" << gaps << " gaps)";
    }
}
