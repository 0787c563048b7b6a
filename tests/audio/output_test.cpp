// The real output path: each case plays in a fresh process through Debian's OpenAL library, configured to
// write a 48 kHz 16-bit stereo file. The library writes in real time and pads a late feed with silence, so
// the samples checked here are the blocks the mixer handed it, in order, kept by a pass-through
// (tests/support/openal_tap.cpp); the file shows the format the library was opened with.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

struct Frame {
    int16_t left, right;
};

struct WaveFile {
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<Frame> frames;
};

static uint32_t U32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

static uint16_t U16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

static WaveFile ReadWave(const std::string& path)
{
    WaveFile w;
    std::string s = ReadWholeFile(path);
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0)
        return w;
    for (size_t at = 12; at + 8 <= s.size();) {
        std::string id = s.substr(at, 4);
        uint32_t size = U32(s, at + 4);
        size_t body = at + 8;
        if (id == "fmt " && body + 16 <= s.size()) {
            w.tag = U16(s, body);
            w.channels = U16(s, body + 2);
            w.rate = U32(s, body + 4);
            w.bits = U16(s, body + 14);
        } else if (id == "data") {
            size_t end = std::min(s.size(), body + size);
            for (size_t p = body; p + 4 <= end; p += 4)
                w.frames.push_back({int16_t(U16(s, p)), int16_t(U16(s, p + 2))});
        }
        at = body + size + (size & 1);
    }
    return w;
}

struct ChildRun {
    int status = -1;
    std::string printed;
    std::string errors;
    WaveFile wave;    // what the system library wrote
    WaveFile mixed;   // what the mixer handed it (frames only)
};

static std::vector<Frame> ReadFrames(const std::string& path)
{
    std::string s = ReadWholeFile(path);
    std::vector<Frame> frames(s.size() / sizeof(Frame));
    if (!frames.empty())
        std::memcpy(frames.data(), s.data(), frames.size() * sizeof(Frame));
    return frames;
}

static ChildRun RunCase(const char* which, std::string extra = "")
{
    TempDir dir;
    std::string conf = dir.File("alsoft.conf");
    std::string wav = dir.File("out.wav");
    std::ofstream(conf) << "[general]\ndrivers = wave\nfrequency = 48000\nchannels = stereo\nsample-type = int16\n"
                           "hrtf = false\noutput-limiter = false\ndither = false\n[wave]\nfile = "
                        << wav << "\n";
    std::string stdoutPath = dir.File("stdout.txt");
    std::string stderrPath = dir.File("stderr.txt");
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++)
        if (std::strncmp(*e, "ALSOFT_", 7) != 0)
            env.emplace_back(*e);
    env.push_back("ALSOFT_CONF=" + conf);
    env.push_back(std::string("VANTREL_OPENAL_TAP=") + VANTREL_OPENAL_TAP_LIBRARY);
    env.push_back("VANTREL_MIXED_OUT=" + dir.File("mixed.raw"));
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VANTREL_AUDIO_CHILD;
    std::string arg = which;
    char* argv[] = {program.data(), arg.data(), extra.empty() ? nullptr : extra.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ChildRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.printed = ReadWholeFile(stdoutPath);
    run.errors = ReadWholeFile(stderrPath);
    run.wave = ReadWave(wav);
    run.mixed.frames = ReadFrames(dir.File("mixed.raw"));
    return run;
}

// The tone the child plays: 1 kHz at 48 kHz, amplitude 8192, 4800 frames.
static std::vector<int16_t> Tone()
{
    std::vector<int16_t> tone(4800);
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = int16_t(8192.0 * std::sin(2.0 * 3.14159265358979 * double(i) / 48.0));
    return tone;
}

// The centred tone's run, played once for the cases that read it.
static const ChildRun& ToneRun()
{
    static const ChildRun run = RunCase("tone");
    return run;
}

static size_t FirstSound(const WaveFile& w)
{
    for (size_t i = 0; i < w.frames.size(); i++)
        if (w.frames[i].left != 0 || w.frames[i].right != 0)
            return i;
    return w.frames.size();
}

static void ExpectFormat(const WaveFile& w)
{
    EXPECT_EQ(w.tag, 0xFFFE);
    EXPECT_EQ(w.rate, 48000u);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.bits, 16);
}

// A process that exits while the output device is playing closes the device before the system library
// tears itself down; the library finds no device left open (the two used to meet there, and the library's
// lock assertion aborted the process now and then).
TEST(AudioOutput, ExitingWhilePlayingClosesTheDeviceFirst)
{
    for (int run = 0; run < 3; run++) {
        ChildRun child = RunCase("exit-playing");
        EXPECT_EQ(child.status, 0) << "run " << run << "\n" << child.errors;
        EXPECT_EQ(child.errors.find("device not closed"), std::string::npos) << child.errors;
    }
}

TEST(AudioOutput, AForkedCopyOfAPlayingProcessExitsAtOnce)
{
    ChildRun child = RunCase("fork-exit-playing");
    EXPECT_EQ(child.status, 0) << child.errors;
}

TEST(AudioOutput, OpeningPrintsTheLibraryAndItsEntries)
{
    ChildRun run = RunCase("open");
    EXPECT_EQ(run.status, 0);
    std::string pattern = "Opened libopenal\\.so\\.\\.\\.\n";
    for (const char* name : {"alcCreateContext", "alcOpenDevice", "alcMakeContextCurrent", "alGenBuffers",
                             "alGenSources", "alGetError", "alBufferData", "alSourceQueueBuffers", "alSourcePlay",
                             "alSourceStop", "alGetSourcei", "alSourceUnqueueBuffers", "alDeleteSources",
                             "alDeleteBuffers", "alcDestroyContext", "alcCloseDevice", "alcGetString",
                             "alcGetIntegerv", "alcCaptureOpenDevice", "alcCaptureCloseDevice", "alcCaptureStart",
                             "alcCaptureStop", "alcCaptureSamples"})
        pattern += std::string(name) + " : 0x[0-9a-f]+\n";
    pattern += "g_device is 0x[0-9a-f]+\ng_context is 0x[0-9a-f]+\ng_context is set as current\n";
    EXPECT_TRUE(std::regex_match(run.printed, std::regex(pattern))) << run.printed;
    ExpectFormat(run.wave);
}

TEST(AudioOutput, ACentredToneArrivesExactlyBetweenSilences)
{
    const ChildRun& run = ToneRun();
    ASSERT_EQ(run.status, 0) << run.printed;
    ExpectFormat(run.wave);
    std::vector<int16_t> tone = Tone();
    size_t first = FirstSound(run.mixed);
    ASSERT_GE(first, 1u);
    size_t start = first - 1;   // the tone's first sample is 0
    ASSERT_LE(start + tone.size(), run.mixed.frames.size());
    // The last frame's step runs past the end of the one-shot: it is not heard.
    size_t heard = tone.size() - 1;
    for (size_t i = 0; i < heard; i++) {
        double expected = double(float(tone[i]) / 32768.0f * 0.70710677f * 32768.0f);
        ASSERT_NEAR(run.mixed.frames[start + i].left, expected, 1.0) << i;
        ASSERT_NEAR(run.mixed.frames[start + i].right, expected, 1.0) << i;
    }
    for (size_t i = start + heard; i < run.mixed.frames.size(); i++)
        ASSERT_TRUE(run.mixed.frames[i].left == 0 && run.mixed.frames[i].right == 0) << i;
}

// Voices add up without any scaling, and the sum is clipped to the 16-bit range when it is written out:
// full scale at the crests, never wrapped over to the other sign.
TEST(AudioOutput, ManyVoicesAtFullVolumeClipTheirSumAtFullScale)
{
    ChildRun run = RunCase("loud");
    ASSERT_EQ(run.status, 0) << run.printed << run.errors;
    std::vector<int16_t> tone = Tone();
    size_t first = FirstSound(run.mixed);
    ASSERT_GE(first, 1u);
    size_t start = first - 1;
    ASSERT_LE(start + tone.size(), run.mixed.frames.size());
    int16_t highest = 0, lowest = 0;
    for (size_t i = 0; i + 1 < tone.size(); i++) {
        double voice = double(std::clamp(tone[i] * 4, -32768, 32767)) / 32768.0 * 0.70710677;
        double expected = std::clamp(std::trunc(16.0 * voice * 32768.0), -32768.0, 32767.0);
        const Frame& f = run.mixed.frames[start + i];
        ASSERT_NEAR(f.left, expected, 2.0) << i;
        ASSERT_EQ(f.left, f.right) << i;
        highest = std::max(highest, f.left);
        lowest = std::min(lowest, f.left);
    }
    EXPECT_EQ(highest, 32767);
    EXPECT_EQ(lowest, -32768);
    // The system library plays the clipped sum as it was handed over.
    ExpectFormat(run.wave);
    int16_t playedHigh = 0, playedLow = 0;
    for (const Frame& f : run.wave.frames) {
        playedHigh = std::max({playedHigh, f.left, f.right});
        playedLow = std::min({playedLow, f.left, f.right});
    }
    EXPECT_EQ(playedHigh, 32767);
    EXPECT_EQ(playedLow, -32768);
}

TEST(AudioOutput, ASourceToTheRightLeavesTheLeftSilent)
{
    ChildRun run = RunCase("right");
    ASSERT_EQ(run.status, 0) << run.printed;
    size_t first = FirstSound(run.mixed);
    ASSERT_LT(first, run.mixed.frames.size());
    int peak = 0;
    for (const Frame& f : run.mixed.frames) {
        EXPECT_EQ(f.left, 0);
        peak = std::max(peak, std::abs(int(f.right)));
    }
    EXPECT_NEAR(peak, 8192 * 0.1, 2.0);
}

TEST(AudioOutput, AGainDropRampsOverOneBlock)
{
    ChildRun run = RunCase("ramp");
    ASSERT_EQ(run.status, 0) << run.printed;
    const std::vector<Frame>& f = run.mixed.frames;
    size_t first = FirstSound(run.mixed);
    ASSERT_LT(first, f.size());
    EXPECT_EQ(f[first].left, 16384);
    size_t drop = first;
    while (drop < f.size() && f[drop].left == 16384)
        drop++;
    ASSERT_LT(drop + 800, f.size());
    // One 800-frame linear ramp from 1 to 0.5, then the new level.
    for (size_t k = 0; k < 800; k++)
        ASSERT_NEAR(f[drop - 1 + k].left, 16384.0 * (1.0 - 0.5 * double(k) / 800.0), 2.0) << k;
    EXPECT_EQ(f[drop + 800].left, 8192);
    EXPECT_EQ(f[drop + 800].right, 8192);
}

static int ZeroCrossings(const std::vector<Frame>& f, size_t from, size_t count)
{
    int crossings = 0;
    for (size_t i = from + 1; i < from + count && i < f.size(); i++)
        if ((f[i - 1].left < 0) != (f[i].left < 0))
            crossings++;
    return crossings;
}

TEST(AudioOutput, PitchTwoDoublesTheZeroCrossingRate)
{
    const ChildRun& normal = ToneRun();
    ChildRun doubled = RunCase("pitch");
    ASSERT_EQ(normal.status, 0);
    ASSERT_EQ(doubled.status, 0);
    size_t a = FirstSound(normal.mixed);
    size_t b = FirstSound(doubled.mixed);
    // Over the same 2000 frames the doubled tone crosses zero twice as often.
    double base = ZeroCrossings(normal.mixed.frames, a, 2000);
    double twice = ZeroCrossings(doubled.mixed.frames, b, 2000);
    ASSERT_GT(base, 0);
    EXPECT_NEAR(twice / base, 2.0, 0.02 * 2.0);
}

// A looping stream through the real output: from its first sound on, its end and its beginning follow each
// other without a silent stretch, loop after loop (a 1000-frame sound wraps inside every chunk).
TEST(AudioOutput, ALoopingStreamPlaysWithoutGaps)
{
    ChildRun run = RunCase("ogg-loop", std::string(VANTREL_OGG_FIXTURES) + "/mono_1000.ogg");
    ASSERT_EQ(run.status, 0) << run.printed << run.errors;
    ExpectFormat(run.wave);
    const std::vector<Frame>& f = run.mixed.frames;
    size_t first = FirstSound(run.mixed);
    const size_t span = 48000 * 3 / 10;   // 0.3 s: thirteen loops
    ASSERT_LE(first + span, f.size());
    size_t run0 = 0, longest = 0;
    for (size_t i = first; i < first + span; i++) {
        run0 = f[i].left == 0 && f[i].right == 0 ? run0 + 1 : 0;
        longest = std::max(longest, run0);
    }
    EXPECT_LE(longest, 4u);
}
