// Sound start-up, the listener's push to the mixer, and the audio debug overlay's rows.
#include <string>

#include "audio/audio_debug.h"
#include "audio/listener.h"
#include "audio/sound_hardware.h"
#include "support/mixer_fixture.h"

// Init runs three times here: with audio off, with audio on, and once more when the output is
// already open. The steps depend on each other's leftovers, so their order matters.
TEST(SoundHardware, OpensThePairOncePerProcessUnlessAudioIsOff)
{
    // Neither path names a library that can be loaded, so the audio-on Init further down has to
    // take the dummy output, whatever machine runs the test. The names must be set before that
    // Init.
    SystemAL_SetLibraryNames("/nonexistent/first.so", "/nonexistent/second.so");
    SoundHardware hardware;
    EXPECT_EQ(hardware.masterVolume, 1.0f);

    SoundHardware_SetNoAudio(true);
    testing::internal::CaptureStdout();
    hardware.Init();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(SoundHardware_IsInitialised());
    EXPECT_EQ(SoundHardware_Context(), nullptr);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);

    SoundHardware_SetNoAudio(false);
    testing::internal::CaptureStdout();
    hardware.Init();
    std::string first = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(SoundHardware_IsInitialised());
    ASSERT_NE(SoundHardware_Context(), nullptr);
    EXPECT_EQ(alcGetCurrentContext(), SoundHardware_Context());
    EXPECT_NE(first.find("Falling back to use dummy output."), std::string::npos);

    // Open already: a second Init opens nothing and reports the pending error.
    alSourcePlay(9999);
    testing::internal::CaptureStdout();
    hardware.Init();
    // Source 9999 was never generated, so the play call left AL_INVALID_NAME pending: 0xA001 is 10
    // × 4096 + 1 = 40961. Matching the whole output also shows that no second fallback message was
    // printed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "AL Error : 0000a001(40961)\n");

    SoundHardware::Quit();
    EXPECT_EQ(SoundHardware_Context(), nullptr);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // The missing paths would otherwise stay set for later tests in the same process.
    SystemAL_SetLibraryNames(nullptr, nullptr);
}

// Gain and placement take different routes: SetGain writes to the current context at once, while
// position, velocity and orientation are plain fields that reach it only when Apply runs.
TEST_F(MixerTest, TheListenerGainGoesAtOncePositionsWithTheTick)
{
    Listener listener;
    EXPECT_EQ(listener.at[2], -1.0f);
    EXPECT_EQ(listener.up[2], 1.0f);
    listener.position[0] = 3.0f;
    listener.velocity[1] = 4.0f;
    listener.at[2] = 1.0f;
    listener.up[1] = 1.0f;
    listener.up[2] = 0.0f;
    listener.SetGain(0.5f);
    EXPECT_EQ(listener.GetGain(), 0.5f);
    EXPECT_EQ(context->listenerGain, 0.5f);
    EXPECT_EQ(context->listenerPosition[0], 0.0f);

    // Without a current context Apply has nowhere to write: it must stay silent and leave the
    // fixture's context as it was.
    alcMakeContextCurrent(nullptr);
    testing::internal::CaptureStdout();
    listener.Apply();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    alcMakeContextCurrent(context);
    EXPECT_EQ(context->listenerPosition[0], 0.0f);

    listener.Apply();
    EXPECT_EQ(context->listenerPosition[0], 3.0f);
    EXPECT_EQ(context->listenerVelocity[1], 4.0f);
    EXPECT_EQ(context->listenerForward[2], 1.0f);
    EXPECT_EQ(context->listenerUp[1], 1.0f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// Three sources, one for each case: run out, never played and playing. Only the first and last get
// a row, so the rows sit at 100 + 2 × 14 = 128 and 100 + 3 × 14 = 142.
TEST_F(MixerTest, TheOverlayListsPlayedSourcesWithTheirQueues)
{
    const AudioDebugMetrics metrics = {24, 40, 64, 14};
    ALuint stopped = NewSource();
    ALuint fresh = NewSource();
    ALuint playing = NewSource();
    ALuint pair[2] = {Constant16(1, 100), Constant16(2, 100)};
    alSourceQueueBuffers(stopped, 2, pair);
    alSourcePlay(stopped);
    MixAndAdvance(250);   // the pair runs out
    ALuint played = Constant16(3, 100);
    alSourceQueueBuffers(playing, 1, &played);
    // Started after MixAndAdvance, since an earlier start would let that call play through this
    // source's buffer too.
    alSourcePlay(playing);
    alSourcef(playing, AL_SAMPLE_OFFSET, 50);
    (void)fresh;

    AudioDebugItem items[64];
    int32_t count = AudioDebug_Build(metrics, items, 64);
    ASSERT_GE(count, 2);
    EXPECT_STREQ(items[0].text, "Audio Debug!");
    EXPECT_EQ(items[0].x, 10);
    EXPECT_EQ(items[0].y, 100);
    EXPECT_STREQ(items[1].text, "Active Sources");
    EXPECT_EQ(items[1].y, 114);
    EXPECT_EQ(items[1].colour, 0xFFFFFFFFu);

    std::vector<const AudioDebugItem*> stoppedRow, playingRow;
    for (int32_t i = 2; i < count; i++) {
        if (items[i].y == 128)
            stoppedRow.push_back(&items[i]);
        else if (items[i].y == 142)
            playingRow.push_back(&items[i]);
        else
            ADD_FAILURE() << "an item outside the two rows at y " << items[i].y;
    }
    // The stopped source: seven texts, then two boxes with their names and no position marker.
    ASSERT_EQ(stoppedRow.size(), 11u);
    // The name is checked as a literal, so the test relies on the fixture's first source being
    // numbered 1.
    EXPECT_STREQ(stoppedRow[0]->text, "1");
    EXPECT_STREQ(stoppedRow[1]->text, "-1");
    EXPECT_STREQ(stoppedRow[2]->text, "2");
    EXPECT_STREQ(stoppedRow[3]->text, "2");
    EXPECT_STREQ(stoppedRow[4]->text, "65536");
    EXPECT_STREQ(stoppedRow[5]->text, "none      ");
    EXPECT_STREQ(stoppedRow[6]->text, "00000000");
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(stoppedRow[size_t(i)]->colour, 0xFF0000FFu);
    // The boxes start after the text columns: 10 + 96 + 40 + 192 = 338.
    const float boxes = 10 + 4 * 24 + 40 + 3 * 64;
    EXPECT_TRUE(stoppedRow[7]->box);
    EXPECT_EQ(stoppedRow[7]->x, boxes);
    EXPECT_EQ(stoppedRow[7]->width, 100);
    EXPECT_EQ(stoppedRow[7]->height, 14);
    EXPECT_EQ(stoppedRow[7]->colour, 0xFF0000FFu);
    EXPECT_STREQ(stoppedRow[8]->text, std::to_string(pair[0]).c_str());
    EXPECT_EQ(stoppedRow[8]->x, boxes + 40);
    EXPECT_EQ(stoppedRow[8]->colour, 0xFFFF0000u);
    EXPECT_EQ(stoppedRow[8]->outline, 0u);
    EXPECT_TRUE(stoppedRow[9]->box);
    EXPECT_EQ(stoppedRow[9]->x, boxes + 105);

    // The playing source's current buffer carries a marker at offset × 100 ÷ frames.
    ASSERT_EQ(playingRow.size(), 10u);
    EXPECT_STREQ(playingRow[0]->text, std::to_string(playing).c_str());
    EXPECT_EQ(playingRow[0]->colour, 0xFFFFFFFFu);
    EXPECT_STREQ(playingRow[6]->text, "00000032");
    EXPECT_TRUE(playingRow[9]->box);
    // 50 × 100 ÷ 100 frames puts the marker 50 into the box, at 388.
    EXPECT_EQ(playingRow[9]->x, boxes + 50);
    EXPECT_EQ(playingRow[9]->width, 1);

    // A short list takes what fits.
    EXPECT_EQ(AudioDebug_Build(metrics, items, 3), 3);
}

// A recording overlay: what Audio_DebugDraw hands over, in order.
static std::vector<std::string> s_drawn;

TEST_F(MixerTest, TheOverlayDrawsTheRowsThroughTheRegisteredOverlay)
{
    // The lambdas capture nothing, so they can serve as plain function pointers; this is why they
    // record into the file-level list.
    static const AudioDebugOverlay recorder = {
        [] { return AudioDebugMetrics{24, 40, 64, 14}; },
        [](float x, float y, const char* text, uint32_t, uint32_t) {
            // The casts to int keep the text short: std::to_string of the float 128 would give
            // "128.000000".
            s_drawn.push_back(std::string(text) + "@" + std::to_string(int(x)) + "," + std::to_string(int(y)));
        },
        [](float x, float y, float w, float h, uint32_t) {
            s_drawn.push_back("box@" + std::to_string(int(x)) + "," + std::to_string(int(y)) + " " +
                              std::to_string(int(w)) + "x" + std::to_string(int(h)));
        },
    };
    s_drawn.clear();
    Audio_DebugDraw();
    EXPECT_TRUE(s_drawn.empty());   // no overlay registered

    ALuint s = NewSource();
    ALuint b = Constant16(1, 100);
    alSourceQueueBuffers(s, 1, &b);
    // A pause alone, without a play, is enough to give the source a row.
    alSourcePause(s);
    AudioDebug_SetOverlay(&recorder);
    Audio_DebugDraw();
    // Unregistered before the ASSERT below, which returns from the test on failure and would leave
    // the recorder in place for later tests.
    AudioDebug_SetOverlay(nullptr);
    ASSERT_EQ(s_drawn.size(), 12u);
    EXPECT_EQ(s_drawn[0], "Audio Debug!@10,100");
    EXPECT_EQ(s_drawn[1], "Active Sources@10,114");
    EXPECT_EQ(s_drawn[2], "1@10,128");
    EXPECT_EQ(s_drawn[9], "box@338,128 100x14");
    EXPECT_EQ(s_drawn[10], std::to_string(b) + "@378,128");
    EXPECT_EQ(s_drawn[11], "box@338,128 1x14");   // the current buffer's marker at offset 0
}
