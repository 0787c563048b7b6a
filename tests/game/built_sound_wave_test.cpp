// The built sounds as the sound library plays them: the shot effect and a song, through the wave writer, heard
// as the built group files hold them, and the epilogue's song heard as the game starts it. What is heard is
// what the mixer handed the library (the pass-through of tests/support/openal_tap.h keeps it), played on
// until the mixer has made the frames a check reads: the library's file pads a late feed with silence.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "built_game_fixture.h"

#include <tremor/ivorbisfile.h>

#include <cmath>

#include "audio/audio_group.h"
#include "audio/sound_entry.h"
#include "support/openal_tap.h"

namespace {

constexpr int32_t SND_SHOT = 9, MUS_SONG_B = 18, MUS_EPILOGUE = 20;
constexpr size_t RATE = 48000;

struct Memory {
    const uint8_t* data;
    size_t size, at = 0;
};
size_t ReadMemory(void* out, size_t size, size_t count, void* source)
{
    Memory* m = static_cast<Memory*>(source);
    const size_t n = std::min(size * count, m->size - m->at);
    std::memcpy(out, m->data + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}
// The whole Ogg decoded by Tremor, interleaved stereo.
std::vector<int16_t> DecodeOgg(const uint8_t* data, size_t size)
{
    std::vector<int16_t> samples;
    Memory source{data, size};
    OggVorbis_File file;
    const ov_callbacks callbacks = {ReadMemory, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0)
        return samples;
    char buffer[8192];
    int section = 0;
    for (long n; (n = ov_read(&file, buffer, sizeof buffer, &section)) > 0;) {
        const size_t at = samples.size();
        samples.resize(at + size_t(n) / 2);
        std::memcpy(samples.data() + at, buffer, size_t(n) / 2 * 2);
    }
    ov_clear(&file);
    return samples;
}
// The 16-bit mono samples of a WAV image.
std::vector<int16_t> WavImageSamples(const uint8_t* bytes, size_t size)
{
    std::vector<int16_t> samples;
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    const size_t data = text.find("data");
    if (data == std::string::npos || data + 8 > size)
        return samples;
    uint32_t length = 0;
    std::memcpy(&length, bytes + data + 4, 4);
    for (size_t at = data + 8; at + 1 < std::min(size, data + 8 + size_t(length)); at += 2)
        samples.push_back(int16_t(uint16_t(bytes[at]) | uint16_t(bytes[at + 1] << 8)));
    return samples;
}

// Channel `c` of interleaved stereo `out` from frame `lag` against channel `sc` of `source` (`sourceChannels`
// wide) over `frames` frames: the normalised correlation.
double Correlation(const std::vector<int16_t>& out, int c, size_t lag, const std::vector<int16_t>& source,
    int sourceChannels, int sc, size_t frames)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t f = 0; f < frames; f++) {
        const double a = out[2 * (lag + f) + size_t(c)], b = source[size_t(sourceChannels) * f + size_t(sc)];
        ab += a * b, aa += a * a, bb += b * b;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}
// The first frame of interleaved `samples` (`channels` wide) that is not silent, or the frame count.
size_t FirstSound(const std::vector<int16_t>& samples, int channels)
{
    for (size_t i = 0; i < samples.size(); i++)
        if (samples[i] != 0)
            return i / size_t(channels);
    return samples.size() / size_t(channels);
}
// The lag (in frames) of `out` at which channel 0 best matches the start of `source`, and that correlation:
// searched within 10 ms of where the first sound of each lines up.
std::pair<size_t, double> BestLag(const std::vector<int16_t>& out, const std::vector<int16_t>& source,
    int sourceChannels, size_t frames)
{
    const size_t outFrames = out.size() / 2, heard = FirstSound(out, 2), first = FirstSound(source, sourceChannels);
    const size_t guess = heard > first ? heard - first : 0, reach = RATE / 100;
    std::pair<size_t, double> best{0, -2};
    for (size_t lag = guess > reach ? guess - reach : 0; lag <= guess + reach && lag + frames <= outFrames; lag++) {
        const double r = Correlation(out, 0, lag, source, sourceChannels, 0, frames);
        if (r > best.second)
            best = {lag, r};
    }
    return best;
}

struct Listener : BuiltGameTest {
    void TestBody() override {}

    // Plays on in 10 ms steps until the mixer has handed on a sound after sample `from` and `frames` frames
    // from that sound's start; the first sound's frame after `from`, or -1 when none came within the bound,
    // which only catches a mixer that stopped.
    long PlayUntilHeard(const OpenALTap& tap, size_t from, size_t frames)
    {
        for (int step = 0; step < 3000; step++) {
            const std::vector<int16_t> mixed = tap.Copy(from);
            const size_t first = FirstSound(mixed, 2);
            if (first < mixed.size() / 2 && mixed.size() / 2 >= first + frames)
                return long(first);
            PlayFor(10);
        }
        return -1;
    }
};

void BuiltSoundWaveAlone()
{
    Listener test;
    OpenALTap tap;
    ASSERT_TRUE(tap.Load(VANTREL_OPENAL_TAP_LIBRARY));
    const std::string wave =
        std::filesystem::temp_directory_path() / ("vantrel-sounds-" + std::to_string(getpid()) + ".wav");
    ASSERT_TRUE(test.StartIntoWave(wave)) << "the effects' group loads";
    ASSERT_TRUE(test.AudioGroupsLoad({2})) << "the music's group loads";
    BuiltGameTest::Builtin("audio_stop_all");
    test.PlayFor(200);

    // The shot: its WAV as the group file holds it, against what the wave writer wrote after it started.
    const SSoundEntry* shot = Audio_GetSound(SND_SHOT);
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(shot->embedded, nullptr);
    const std::vector<int16_t> shotSamples = WavImageSamples(shot->embedded, shot->embeddedSize);
    ASSERT_EQ(shotSamples.size(), RATE / 10);
    size_t before = tap.Samples();
    ASSERT_GE(before, 2 * RATE / 10);
    const std::vector<int16_t> lastTenth = tap.Copy(before - 2 * RATE / 10);
    EXPECT_EQ(FirstSound(lastTenth, 2), RATE / 10) << "nothing plays before the shot";
    BuiltGameTest::Builtin("audio_play_sound", {Real(SND_SHOT), Real(0), Real(0)});
    ASSERT_GE(test.PlayUntilHeard(tap, before, shotSamples.size() + RATE / 100), 0) << "the shot is mixed";
    std::vector<int16_t> heard = tap.Copy(before);
    ASSERT_GE(heard.size() / 2, shotSamples.size());
    auto [shotLag, shotMatch] = BestLag(heard, shotSamples, 1, shotSamples.size());
    EXPECT_GE(shotMatch, 0.99) << "left channel at frame " << shotLag;
    EXPECT_GE(Correlation(heard, 1, shotLag, shotSamples, 1, 0, shotSamples.size()), 0.99) << "right channel";

    // A song, looping: its first second against the Ogg decoded, each channel, with no silent gap.
    BuiltGameTest::Builtin("audio_stop_all");
    test.PlayFor(200);
    const SSoundEntry* song = Audio_GetSound(MUS_SONG_B);
    ASSERT_NE(song, nullptr);
    const uint8_t* ogg = song->compressedData ? song->compressedData : song->embedded;
    const size_t oggSize = song->compressedData ? song->compressedSize : song->embeddedSize;
    ASSERT_NE(ogg, nullptr);
    const std::vector<int16_t> decoded = DecodeOgg(ogg, oggSize);
    ASSERT_GE(decoded.size(), 2 * RATE);
    before = tap.Samples();
    BuiltGameTest::Builtin("audio_play_sound", {Real(MUS_SONG_B), Real(0), Real(1)});
    // The mixer waits for the stream's worker when it is late, as a machine that keeps up never needs to.
    tap.HoldWhileStreamsRefill();
    ASSERT_GE(test.PlayUntilHeard(tap, before, RATE + RATE / 100 + FirstSound(decoded, 2)), 0) << "the song is mixed";
    tap.Release();
    heard = tap.Copy(before);

    // The epilogue's song, started as its conversation starts it (play_song through oMusic), is heard too.
    BuiltGameTest::Builtin("audio_stop_all");
    test.PlayFor(200);
    const size_t quiet = tap.Samples();
    test.Call("play_song", {Real(MUS_EPILOGUE), Real(1)});
    tap.HoldWhileStreamsRefill();
    const bool epilogueMixed = test.PlayUntilHeard(tap, quiet, RATE / 2) >= 0;
    tap.Release();
    EXPECT_EQ(BuiltGameTest::Builtin("audio_is_playing", {Real(MUS_EPILOGUE)}), "1");
    int epiloguePeak = 0;
    for (int16_t sample : tap.Copy(quiet))
        epiloguePeak = std::max(epiloguePeak, std::abs(int(sample)));
    test.m_game.Stop();
    std::filesystem::remove(wave);
    EXPECT_TRUE(epilogueMixed) << "the epilogue's song is mixed";
    EXPECT_GT(epiloguePeak, 1000) << "the epilogue's song is heard";
    ASSERT_GE(heard.size() / 2, RATE);
    auto [songLag, songMatch] = BestLag(heard, decoded, 2, RATE);
    ASSERT_GE(heard.size() / 2, songLag + RATE);
    EXPECT_GE(songMatch, 0.99) << "left channel at frame " << songLag;
    EXPECT_GE(Correlation(heard, 1, songLag, decoded, 2, 1, RATE), 0.99) << "right channel";
    // A gap the stream left would be a run of silent frames where the song sounds.
    size_t run = 0, longest = 0;
    for (size_t f = songLag; f < songLag + RATE; f++) {
        const bool silent = heard[2 * f] == 0 && heard[2 * f + 1] == 0;
        const bool sounds = decoded[2 * (f - songLag)] != 0 || decoded[2 * (f - songLag) + 1] != 0;
        run = silent && sounds ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LT(longest, 8u) << "frames of silence where the song sounds";
}
const bool s_builtSoundWaveAlone = RegisterAloneCase("BuiltSoundWaveAlone", "TheShotAndASongAreHeardAsTheGroupFilesHoldThem", BuiltSoundWaveAlone, __FILE__, __LINE__);

TEST(BuiltSoundWave, TheShotAndASongAreHeard)
{
    EXPECT_TRUE(RunAlone("BuiltSoundWaveAlone.*"));
}

} // namespace
#endif
