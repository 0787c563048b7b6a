// Mixing into a 16-bit stereo block: attenuation and panning, sample conversion both ways, gain ramps.
#include <cfloat>
#include <cmath>
#include <limits>

#include "support/mixer_fixture.h"

// A looping mono source of constant 0.5 (16384), so every output frame shows the gains directly.
static ALuint HalfScaleSource(MixerTest* t)
{
    ALuint s = t->NewSource();
    // A constant signal that loops has no visible seam, so any change between output frames comes
    // from the gains.
    alSourcei(s, AL_BUFFER, ALint(t->Constant16(16384, 256)));
    alSourcei(s, AL_LOOPING, 1);
    return s;
}

TEST_F(MixerTest, PositionsGiveTheirAttenuationAndPanning)
{
    // The left and right values are distance gain times panning gain. At distance 10 the inverse
    // model gives 1/10, clamping the distance to 5 gives 1/5, and a centred source puts 0.7071 on
    // each side. Linear with equal reference and maximum distance has a zero range to divide by,
    // and full gain is expected.
    const struct {
        const char* what;
        float x, y, z;
        ALint model;
        float maxDistance;
        double left, right;
    } rows[] = {
        {"at the listener", 0, 0, 0, AL_INVERSE_DISTANCE_CLAMPED, FLT_MAX, 0.70710678, 0.70710678},
        {"10 to the right", 10, 0, 0, AL_INVERSE_DISTANCE_CLAMPED, FLT_MAX, 0.0, 0.1},
        {"10 to the right, clamped at 5", 10, 0, 0, AL_INVERSE_DISTANCE_CLAMPED, 5, 0.0, 0.2},
        {"linear with reference = max", 10, 0, 0, AL_LINEAR_DISTANCE_CLAMPED, 1, 0.0, 1.0},
        {"behind at 5", 0, 0, 5, AL_INVERSE_DISTANCE_CLAMPED, FLT_MAX, 0.70710678 * 0.2, 0.70710678 * 0.2},
        {"10 to the left, no model", -10, 0, 0, AL_NONE, FLT_MAX, 1.0, 0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ALuint s = HalfScaleSource(this);
        alSource3f(s, AL_POSITION, row.x, row.y, row.z);
        alSourcei(s, AL_DISTANCE_MODEL, row.model);
        alSourcef(s, AL_MAX_DISTANCE, row.maxDistance);
        alSourcePlay(s);
        std::vector<int16_t> out = MixAndAdvance(64);
        // From the first frame: a fresh play starts at its target gains.
        for (int frame : {0, 63}) {
            EXPECT_NEAR(out[frame * 2], 16384 * row.left, 1.0) << frame;
            EXPECT_NEAR(out[frame * 2 + 1], 16384 * row.right, 1.0) << frame;
        }
        // Without the stop, this looping source would be added to the mix of the next row.
        alSourceStop(s);
    }
}

// The squares of each pair add up to 1, so loudness holds as a sound moves round. Row 0 is the
// centre, 128 full right and 384 full left; row 64, halfway to the right, has 0.3827 and 0.9239,
// whose squares are about 0.146 and 0.854.
TEST_F(MixerTest, PanningRowsAreConstantPower)
{
    const struct { int row; float left, right; } rows[] = {
        {0, 0.7071f, 0.7071f}, {64, 0.3827f, 0.9239f}, {128, 0.0f, 1.0f}, {384, 1.0f, 0.0f},
    };
    for (const auto& row : rows) {
        EXPECT_NEAR(device->panning[row.row][0], row.left, 1e-4) << row.row;
        EXPECT_NEAR(device->panning[row.row][1], row.right, 1e-4) << row.row;
    }
}

TEST_F(MixerTest, SamplesConvertBothWays)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 8-bit samples are centred on 128 and scaled by 256: 255 gives 127 x 256 = 32512 and 192
    // gives 64 x 256 = 16384. At 24,000 Hz the position moves half a sample per frame, so the
    // second frame is the midpoint, 16256.
    const struct {
        const char* what;
        ALenum format;
        std::vector<uint8_t> bytes;
        ALsizei frequency;
        std::vector<int16_t> expected;   // the left channel, frame by frame
    } rows[] = {
        {"float 1, -1, 2 clip", AL_FORMAT_MONO_FLOAT32, {}, 48000, {32767, -32768, 32767}},
        {"8-bit 128 and 255", AL_FORMAT_MONO8, {128, 255, 128}, 48000, {0, 32512}},
        {"8-bit at half step interpolates", AL_FORMAT_MONO8, {128, 255}, 24000, {0, 16256, 32512, 0}},
        {"8-bit: the frame stepping past the end of a one-shot is not heard", AL_FORMAT_MONO8, {192, 255}, 48000,
         {16384, 0}},
        {"a NaN sample writes 0", AL_FORMAT_MONO_FLOAT32, {}, 48000, {0, 16384}},
        {"16-bit stereo keeps its channels", AL_FORMAT_STEREO16, {}, 48000, {-32768, 1000}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> bytes = row.bytes;
        auto put = [&bytes](const void* p, size_t n) { bytes.insert(bytes.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
        // The first letter of the description picks the sample data: f for the clipping floats, a
        // for the NaN row. Rewording a row's text can therefore change what it tests.
        if (row.what[0] == 'f') {
            // The closing 0 is padding. The frame that steps past the end of a one-shot is silent,
            // so without it the 2.0 would not be heard and its clipping not checked.
            const float v[4] = {1.0f, -1.0f, 2.0f, 0.0f};
            put(v, sizeof(v));
        } else if (row.what[0] == 'a') {
            const float v[3] = {nan, 0.5f, 0.0f};
            put(v, sizeof(v));
        } else if (row.format == AL_FORMAT_STEREO16) {
            // Left and right alternate. The 7s on the right would show up in the left results if
            // the channels were mixed or swapped.
            const int16_t v[6] = {-32768, 7, 1000, 7, 0, 0};
            put(v, sizeof(v));
        }
        ALuint s = NewSource();
        alSourcei(s, AL_BUFFER, ALint(NewBuffer(row.format, bytes.data(), bytes.size(), row.frequency)));
        // Panning would scale both channels; with it off the converted values arrive unchanged and
        // can be compared exactly.
        alSourcei(s, AL_SOURCE_NO_PANNING, 1);
        alSourcePlay(s);
        std::vector<int16_t> out = MixAndAdvance(8);
        for (size_t i = 0; i < row.expected.size(); i++)
            EXPECT_EQ(out[i * 2], row.expected[i]) << "frame " << i;
        alSourceStop(s);
    }
}

TEST_F(MixerTest, AGainChangeRampsOverTheNextBlock)
{
    ALuint s = HalfScaleSource(this);
    // With panning off, the full gain of 1 reaches both channels, so the output equals the sample
    // value times the source gain.
    alSourcei(s, AL_SOURCE_NO_PANNING, 1);
    alSourcePlay(s);
    std::vector<int16_t> first = MixAndAdvance(800);
    EXPECT_EQ(first[0], 16384);
    EXPECT_EQ(first[799 * 2], 16384);

    alSourcef(s, AL_GAIN, 0.5f);
    ALfloat applied = 0;
    alGetSourcef(s, AL_GAIN, &applied);
    EXPECT_EQ(applied, 1.0f);   // the set gain applies from the next mix on
    std::vector<int16_t> ramp = MixAndAdvance(800);
    // The gain falls in a straight line from 1 to 0.5 over the 800 frames: frame 400 is at 0.75,
    // or 12288, and frame 799 is just above the final 8192.
    for (int k : {0, 200, 400, 600, 799})
        EXPECT_NEAR(ramp[k * 2], 16384.0 * (1.0 - 0.5 * k / 800.0), 2.0) << k;
    alGetSourcef(s, AL_GAIN, &applied);
    EXPECT_EQ(applied, 0.5f);

    // A further block must hold the new gain from its first frame instead of starting another
    // ramp.
    std::vector<int16_t> settled = MixAndAdvance(800);
    EXPECT_EQ(settled[0], 8192);
    EXPECT_EQ(settled[799 * 2 + 1], 8192);
}

TEST_F(MixerTest, NothingPlayingMixesSilence)
{
    // The source has a buffer and loops but has not been played, so it must add nothing to the
    // block.
    ALuint s = HalfScaleSource(this);
    std::vector<int16_t> out = MixAndAdvance(16);
    for (int16_t v : out)
        EXPECT_EQ(v, 0);
    alSourcePlay(s);
    // Pausing before any mix leaves the source ready at its start, and it must still be silent.
    alSourcePause(s);
    EXPECT_EQ(MixAndAdvance(16)[0], 0);
}

// Equal cone angles would divide by zero where the angle meets them; the factor is then 1.
TEST_F(MixerTest, EqualConeAnglesGiveTheFullGain)
{
    ALuint s = HalfScaleSource(this);
    // Ten units to the right gives a distance gain of 0.1, all of it in the right channel, which
    // is why the checks read out[1].
    alSource3f(s, AL_POSITION, 10.0f, 0.0f, 0.0f);
    alSource3f(s, AL_DIRECTION, -1.0f, 0.0f, 0.0f);   // facing the listener: angle 0
    alSourcef(s, AL_CONE_INNER_ANGLE, 0.0f);
    alSourcef(s, AL_CONE_OUTER_ANGLE, 0.0f);
    alSourcef(s, AL_CONE_OUTER_GAIN, 0.25f);
    alSourcePlay(s);
    std::vector<int16_t> out = MixAndAdvance(8);
    EXPECT_NEAR(out[1], 16384 * 0.1, 1.0);
    // Facing away, past the outer angle: the outer gain.
    alSource3f(s, AL_DIRECTION, 1.0f, 0.0f, 0.0f);
    // Playing again starts the source afresh at its target gains; otherwise the block would begin
    // with a ramp down from the old gain.
    alSourcePlay(s);
    out = MixAndAdvance(8);
    // The three factors multiply: 16384 x 0.1 x 0.25 is about 410.
    EXPECT_NEAR(out[1], 16384 * 0.1 * 0.25, 1.0);
}

TEST(MixerLayout, SpeakerAnglesComeFromTheLayoutText)
{
    // Short and long speaker names both work, and the speakers come out ordered by angle:
    // front-right at -120 precedes front-left at 60, so the slots become 1, 0. A known speaker
    // outside the two slots, an entry without a name and one without an angle are passed over
    // silently. Unknown names and an angle of 200 are reported, and the affected speaker keeps its
    // default while valid entries still apply.
    const struct {
        const char* text;
        int32_t slots[2];
        float degrees[2];
        const char* printed;
    } rows[] = {
        {"fl=-30, fr=30", {0, 1}, {-30, 30}, ""},
        {"front-right=-120,front-left=60", {1, 0}, {-120, 60}, ""},
        {"fc=10,=5,fl", {0, 1}, {-90, 90}, ""},
        {"xx=10,fr=45", {0, 1}, {-90, 45}, "Unknown speaker for layout: \"xx\"\n"},
        {"fl=200", {0, 1}, {-90, 90}, "Invalid angle for speaker \"fl\": 200\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        int32_t slots[2] = {0, 1};
        // The defaults are -90 and 90 degrees in radians, set anew for each row so that one layout
        // cannot leak into the next.
        float angles[2] = {-1.5707964f, 1.5707964f};
        testing::internal::CaptureStdout();
        aluApplyLayout(row.text, 2, slots, angles);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(slots[i], row.slots[i]) << i;
            EXPECT_NEAR(angles[i], row.degrees[i] * 3.1415927f / 180.0f, 1e-6) << i;
        }
    }
}
