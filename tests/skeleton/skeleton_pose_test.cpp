// Posing: world transforms against a plain matrix product, curves between keys, keyed events between
// applies, and mixing between animations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "skeleton/skeleton_curve.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_pose.h"
#include "skeleton/skeleton_texts.h"

namespace {

// Reads without an atlas. A failed read is only reported here, since a function that returns a
// value cannot use ASSERT; null goes back, so each caller asserts on the result itself. The caller
// owns the data and frees it.
SkeletonData* ReadData(const std::string& text)
{
    char error[256];
    SkeletonData* data = SkeletonData_Read(text.data(), int64_t(text.size()), nullptr, error);
    EXPECT_NE(data, nullptr) << error;
    return data;
}

// A 3 × 3 affine matrix, row-major.
struct Affine {
    // The third row, 0 0 1, is implied, which is why Multiply adds the parent's tx and ty on their
    // own.
    double m[6];  // a, b, tx, c, d, ty
};

// The parent stands on the left, so the local matrix acts on a point first. With an unrotated,
// unscaled parent at (10, 20) and a local offset of (3, 4), the result sits at (13, 24).
Affine Multiply(const Affine& p, const Affine& l)
{
    return Affine{{p.m[0] * l.m[0] + p.m[1] * l.m[3], p.m[0] * l.m[1] + p.m[1] * l.m[4],
        p.m[0] * l.m[2] + p.m[1] * l.m[5] + p.m[2], p.m[3] * l.m[0] + p.m[4] * l.m[3],
        p.m[3] * l.m[1] + p.m[4] * l.m[4], p.m[3] * l.m[2] + p.m[4] * l.m[5] + p.m[5]}};
}

// The local matrix of bone values: its x axis turned by rotation + shear x and scaled by scale x, its y
// axis turned by rotation + 90 + shear y and scaled by scale y.
Affine Local(double x, double y, double rotation, double sx, double sy, double shx, double shy)
{
    // Without shear the axes stay 90° apart: a rotation of 30 gives 30° and 120°. Shear x and
    // shear y each turn one axis alone and so open or close that angle.
    double rx = (rotation + shx) * M_PI / 180, ry = (rotation + 90 + shy) * M_PI / 180;
    // Each axis is a column, so scale x multiplies entries 0 and 3, and scale y entries 1 and 4.
    return Affine{{std::cos(rx) * sx, std::cos(ry) * sy, x, std::sin(rx) * sx, std::sin(ry) * sy, y}};
}

TEST(SkeletonPosing, WorldTransformsAreTheParentsTimesTheLocalMatrix)
{
    // The parent is an index into the same list, −1 for a root. It must come before its child,
    // because the loop below looks up the parent's finished matrix.
    struct BoneValues {
        int parent;
        double x, y, rotation, sx, sy, shx, shy;
    };
    struct Case {
        const char* what;
        std::vector<BoneValues> bones;
        double skeletonX, skeletonY, scaleX, scaleY;
        bool yDown;
    } cases[] = {
        {"a lone root", {{-1, 3, 4, 30, 1, 1, 0, 0}}, 10, 20, 1, 1, false},
        {"a chain", {{-1, 0, 0, 0, 1, 1, 0, 0}, {0, 5, 0, 45, 2, 1, 0, 0}, {1, 4, 1, -30, 1, 0.5, 0, 0}}, 0, 0, 1, 1, false},
        {"branches with shear", {{-1, 1, 1, 10, 1.5, 1, 0, 0}, {0, 2, 3, 20, 1, 1, 10, -5}, {0, -2, 1, 90, 1, 2, 0, 15}},
            5, -5, 1, 1, false},
        {"mirrored", {{-1, 0, 0, 15, 1, 1, 0, 0}, {0, 6, 2, 30, 1, 1, 0, 0}}, 100, 50, -1, 1, false},
        {"y down", {{-1, 0, 0, -40, 2, 2, 0, 0}, {0, 6, 2, 30, 1, 1, 0, 0}, {1, 3, 0, 60, 1, 1, 5, 5}}, 64, 32, 1, 1, true},
        {"y down and mirrored", {{-1, 1, 2, 25, 1, 3, 0, 0}, {0, 6, 2, 30, 0.5, 1, 0, 0}}, 7, 9, -1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string json = "{\"bones\": [";
        for (size_t i = 0; i < c.bones.size(); i++) {
            const BoneValues& b = c.bones[i];
            char text[320];
            // The parent field is put together from three pieces so that a root writes none of it:
            // bone 1 under bone 0 gets "parent": "b0". The strings made by to_string live until
            // the whole call ends, so their c_str pointers stay valid inside it.
            std::snprintf(text, sizeof text,
                "%s{\"name\": \"b%zu\"%s%s%s, \"x\": %g, \"y\": %g, \"rotation\": %g, \"scaleX\": %g, \"scaleY\": %g, "
                "\"shearX\": %g, \"shearY\": %g}",
                i ? ", " : "", i, b.parent >= 0 ? ", \"parent\": \"b" : "",
                b.parent >= 0 ? std::to_string(b.parent).c_str() : "", b.parent >= 0 ? "\"" : "", b.x, b.y, b.rotation,
                b.sx, b.sy, b.shx, b.shy);
            json += text;
        }
        json += "]}";
        SkeletonData* data = ReadData(json);
        ASSERT_NE(data, nullptr);
        // A new pose must already hold the setup values, as nothing is applied to it before the
        // world update.
        SkeletonPose* pose = SkeletonPose_Create(data);
        pose->x = float(c.skeletonX), pose->y = float(c.skeletonY);
        pose->scaleX = float(c.scaleX), pose->scaleY = float(c.scaleY);
        // The setting is not tied to a pose, so it is put back right after the update; otherwise
        // later cases and tests would run with y down.
        SkeletonPose_SetYDown(c.yDown);
        SkeletonPose_UpdateWorldTransform(pose);
        SkeletonPose_SetYDown(false);

        // The skeleton's own position and scale act as the root's parent. Y down flips only the
        // sign of scale y, so with a scale y of −1 the two signs cancel to +1; the position is not
        // flipped.
        Affine skeleton{{c.scaleX, 0, c.skeletonX, 0, c.yDown ? -c.scaleY : c.scaleY, c.skeletonY}};
        std::vector<Affine> world;
        for (size_t i = 0; i < c.bones.size(); i++) {
            const BoneValues& b = c.bones[i];
            Affine local = Local(b.x, b.y, b.rotation, b.sx, b.sy, b.shx, b.shy);
            world.push_back(Multiply(b.parent < 0 ? skeleton : world[size_t(b.parent)], local));
            const SkeletonBone& got = pose->bones[i];
            const Affine& w = world.back();
            // The expected values are computed in double while the pose's inputs pass through
            // float, hence a tolerance instead of equality.
            EXPECT_NEAR(got.a, w.m[0], 1e-4) << i;
            EXPECT_NEAR(got.b, w.m[1], 1e-4) << i;
            EXPECT_NEAR(got.worldX, w.m[2], 1e-4) << i;
            EXPECT_NEAR(got.c, w.m[3], 1e-4) << i;
            EXPECT_NEAR(got.d, w.m[4], 1e-4) << i;
            EXPECT_NEAR(got.worldY, w.m[5], 1e-4) << i;
        }
        SkeletonPose_Free(pose);
        SkeletonData_Free(data);
    }
}

// The curve's y where its x is p, found by bisection on the cubic from (0, 0) to (1, 1).
double BezierAt(double x1, double y1, double x2, double y2, double p)
{
    // One coordinate of the cubic at parameter s; the start point's term is 0 and drops out. For a
    // = 0.25, b = 0.75 and s = 0.5 it is 0.09375 + 0.28125 + 0.125 = 0.5.
    auto coord = [](double a, double b, double s) { return 3 * (1 - s) * (1 - s) * s * a + 3 * (1 - s) * s * s * b + s * s * s; };
    // Bisection needs x to rise with s, which holds as long as x1 and x2 lie in 0 to 1. Two
    // hundred halvings go past double precision, so the result can serve as the exact value.
    double lo = 0, hi = 1;
    for (int i = 0; i < 200; i++) {
        // The conditional below picks which bound to move: the lower one while x is still short of
        // p, the upper one otherwise.
        double mid = (lo + hi) / 2;
        (coord(x1, x2, mid) < p ? lo : hi) = mid;
    }
    return coord(y1, y2, (lo + hi) / 2);
}

// Holds one data, pose and animation state for a test, which must call Load before using them.
// Events raised by the state end up in m_events through Record.
class SkeletonAnimating : public ::testing::Test {
protected:
    void Load(const std::string& text)
    {
        m_data = ReadData(text);
        ASSERT_NE(m_data, nullptr);
        m_pose = SkeletonPose_Create(m_data);
        m_state = SkeletonAnimState_Create(m_data);
        // The listener is a plain function, so the fixture travels in rendererObject and Record
        // casts it back to reach m_events.
        m_state->listener = Record;
        m_state->rendererObject = this;
    }
    void TearDown() override
    {
        // Freed in the reverse of Load's order, since the state and the pose were created from the
        // data.
        SkeletonAnimState_Free(m_state);
        SkeletonPose_Free(m_pose);
        SkeletonData_Free(m_data);
    }
    // Writes an event as name@track/type, so "tick@2/5" is the event tick on track 2 with type
    // number 5.
    static void Record(SkeletonAnimState* state, int32_t type, int32_t track, const SkeletonEvent* event)
    {
        auto* self = static_cast<SkeletonAnimating*>(state->rendererObject);
        self->m_events.push_back(std::string(event->data->name) + "@" + std::to_string(track) + "/" + std::to_string(type));
    }
    // The events one update by delta and one apply raise.
    std::vector<std::string> Step(float delta)
    {
        // Emptied first, so the result holds this step's events alone. A delta of 0 still applies
        // the pose, which lets tests look at the first apply by itself.
        m_events.clear();
        SkeletonAnimState_Update(m_state, delta);
        SkeletonAnimState_Apply(m_state, m_pose);
        return m_events;
    }
    int32_t Animation(const char* name) { return SkeletonData_FindAnimation(m_data, name); }
    SkeletonData* m_data = nullptr;
    SkeletonPose* m_pose = nullptr;
    SkeletonAnimState* m_state = nullptr;
    std::vector<std::string> m_events;
};

TEST_F(SkeletonAnimating, BetweenKeysATimelineFollowsItsCurve)
{
    Load(RICH_JSON);
    SkeletonAnimState_SetAnimation(m_state, 0, Animation("walk"), true);
    const SkeletonBoneData& hip = m_data->bones[1];
    // These times straddle the stepped key at 0.5 and the first shear key at 0.25. The curved keys
    // span one second, so t is also the fraction handed to BezierAt.
    for (float t : {0.0f, 0.1f, 0.3f, 0.5f, 0.77f, 0.95f}) {
        SCOPED_TRACE(t);
        // Setting the time directly avoids the rounding that adding up deltas would bring.
        m_state->tracks[0].trackTime = t;
        SkeletonAnimState_Apply(m_state, m_pose);
        const SkeletonBone& bone = m_pose->bones[1];
        // Within the curve table's tolerance of each key's change.
        EXPECT_NEAR(bone.rotation, hip.rotation + 90 * BezierAt(0.25, 0, 0.75, 1, t), 90 * SKELETON_CURVE_TOLERANCE)
            << "array form";
        // Scale keys multiply the setup scale, where rotation, position and shear add to it. X
        // grows from 1 to 2 times the setup and y from 1 to 3 times, so the tolerance for y
        // doubles as well.
        EXPECT_NEAR(bone.scaleX, hip.scaleX * (1 + BezierAt(0.1, 0.2, 0.3, 0.9, t)), SKELETON_CURVE_TOLERANCE)
            << "c2, c3, c4 form";
        EXPECT_NEAR(bone.scaleY, hip.scaleY * (1 + 2 * BezierAt(0.1, 0.2, 0.3, 0.9, t)), 2 * SKELETON_CURVE_TOLERANCE);
        EXPECT_FLOAT_EQ(bone.x, hip.x + (t < 0.5f ? 0 : 4)) << "stepped holds the earlier key";
        EXPECT_FLOAT_EQ(bone.shearX, hip.shearX + (t < 0.25f ? 0 : 5)) << "before the first key the setup holds";
    }
    // Slot timelines, deform and draw order past their keys.
    m_state->tracks[0].trackTime = 0.75f;
    SkeletonAnimState_Apply(m_state, m_pose);
    EXPECT_EQ(m_pose->slots[0].attachment, nullptr);
    EXPECT_FLOAT_EQ(m_pose->slots[0].colour[0], 1.0f) << "the two-colour key, applied after the colour keys";
    EXPECT_FLOAT_EQ(m_pose->slots[0].colour[1], 0.0f);
    EXPECT_FLOAT_EQ(m_pose->slots[0].dark[1], 1.0f);
    // The order lists slot indices by drawing position: slot 0 has moved two places later, behind
    // slots 1 and 2.
    EXPECT_EQ(std::vector<int32_t>(m_pose->drawOrder, m_pose->drawOrder + 4), (std::vector<int32_t>{1, 2, 0, 3}));
    ASSERT_EQ(m_pose->slots[1].deformCount, 8);
    // Three quarters of the way from 10 to the later key's 11.
    EXPECT_NEAR(m_pose->slots[1].deform[2], 10.75f, 1e-5);
    // Builds on the pose left by the apply above, where green is 0. At half strength the colour
    // key takes it to 0.45 and the two-colour key then halves that to 0.225.
    SkeletonAnimation_Apply(m_data, &m_data->animations[0], m_pose, 0.1f, true, 0.5f);
    EXPECT_NEAR(m_pose->slots[0].colour[1], 0.225f, 1e-5)
        << "half way from 0 to the colour key's 0.9, then half way back to the two-colour key's 0";
}

// Keys read their curve from a y-by-x table made at load; it stays within the tolerance of the solved
// curve, and curves too steep for it are solved at each apply.
TEST(SkeletonCurves, TheTableStaysWithinItsToleranceOfTheSolvedCurve)
{
    // The flag says whether the curve is expected to be tabled. The last three are too steep:
    // "0.05, 0.9, 0.1, 1", for one, starts with a slope of 0.9 / 0.05 = 18.
    struct Case {
        const char* curve;
        bool tabled;
    } cases[] = {
        {"0.25, 0.1, 0.75, 0.9", true},
        {"0.42, 0, 0.58, 1", true},
        {"0.42, 0, 1, 1", true},
        {"0.3, -0.5, 0.7, 1.5", true},
        {"0, 1, 1, 0", false},
        {"0.05, 0.9, 0.1, 1", false},
        {"1, 0, 1, 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve);
        // Keys at 0 and 1 make the time equal to the fraction p, and the rotation is the only
        // timeline, so index 0 is the one under test.
        SkeletonData* data = ReadData(std::string(R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"root":
            {"rotate": [{"time": 0, "curve": [)") + c.curve + R"(]}, {"time": 1, "angle": 90}]}}}}})");
        ASSERT_NE(data, nullptr);
        const SkeletonTimeline* t = &data->animations[0].timelines[0];
        EXPECT_EQ(t->curves[0], c.tabled ? SKELETON_CURVE_BEZIER : SKELETON_CURVE_BEZIER_SOLVED);
        const float* b = t->bezier;
        double worst = 0;
        for (int i = 0; i <= 2000; i++) {
            float p = float(i) / 2000;
            // The reference takes the control values as the reader stored them, so rounding the
            // decimals to float does not count as curve error.
            double exact = BezierAt(b[0], b[1], b[2], b[3], p);
            EXPECT_NEAR(SkeletonCurve_Solve(b, p), exact, 1e-5) << p;
            double error = std::fabs(SkeletonTimeline_CurvePercent(t, 0, p) - exact);
            worst = error > worst ? error : worst;
        }
        EXPECT_LE(worst, SKELETON_CURVE_TOLERANCE + 1e-6);
        if (c.tabled)
            EXPECT_GT(worst, 0.0) << "read from the table, not solved";
        else
            EXPECT_LE(worst, 1e-5) << "solved";
        // NaN fails every comparison and could slip past range checks into a table index; the
        // result has to be 0.
        EXPECT_FLOAT_EQ(SkeletonTimeline_CurvePercent(t, 0, std::nanf("")), 0.0f);
        SkeletonData_Free(data);
    }
}

// A track remembers the key each timeline found last and tries it first; whatever way the time moves
// (small steps, big skips, back, across the loop's end, a new animation) the pose is the one a fresh
// search gives.
TEST_F(SkeletonAnimating, KeysRememberedByATrackGiveThePoseAFreshSearchGives)
{
    // Twelve keys from 0 to 1.1 s; every third one has no curve, so linear and curved keys
    // alternate. Angles follow (k · 53) mod 170: 0, 53, 106, 159, 42 and so on.
    std::string keys;
    for (int k = 0; k < 12; k++)
        keys += std::string(k ? ", " : "") + "{\"time\": " + std::to_string(k * 0.1) + ", \"angle\": "
                + std::to_string((k * 53) % 170) + (k % 3 ? ", \"curve\": [0.3, 0.1, 0.6, 0.9]" : "") + "}";
    // The two timelines of "turn" have different key counts, so a key remembered for one would be
    // wrong for the other. "short" has two keys, so an index remembered from "turn" can lie past
    // its end.
    Load(R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root"}], "animations": {
        "turn": {"bones": {"b": {"rotate": [)" + keys + R"(], "translate": [{"time": 0.35, "x": 3}, {"time": 0.8, "x": 9}]}}},
        "short": {"bones": {"b": {"rotate": [{"time": 0}, {"time": 0.2, "angle": 40}]}}}}})");
    SkeletonPose* fresh = SkeletonPose_Create(m_data);
    SkeletonAnimState_SetAnimation(m_state, 0, Animation("turn"), true);
    // Added up, these run to 1.73, jump to 3.03 and fall back to 1.03, so the time crosses the 1.1
    // s loop in both directions without going below 0.
    const float steps[] = {0.01f, 0.05f, 0.1f, 0.1f, 0.02f, 0.33f, -0.2f, -0.15f, 0.5f, 0.9f, 0.07f, 1.3f, -2.0f, 0.04f};
    for (int pass = 0; pass < 2; pass++) {
        for (float step : steps) {
            SkeletonAnimState_Update(m_state, step);
            SkeletonAnimState_Apply(m_state, m_pose);
            const SkeletonTrackEntry& e = m_state->tracks[0];
            // The reference pose goes back to setup each time and is applied without a track, so
            // nothing from an earlier step can reach it.
            SkeletonPose_SetBonesToSetup(fresh);
            SkeletonAnimation_Apply(m_data, &m_data->animations[e.animation], fresh, e.trackTime, true, 1.0f);
            SCOPED_TRACE(e.trackTime);
            // Exact equality is meant: remembering a key may only save the search, so the same key
            // and time must give the same float.
            EXPECT_EQ(m_pose->bones[1].rotation, fresh->bones[1].rotation);
            EXPECT_EQ(m_pose->bones[1].x, fresh->bones[1].x);
        }
        // The next pass plays another animation on the same track, with fewer timelines.
        SkeletonAnimState_SetAnimation(m_state, 0, Animation(pass == 0 ? "short" : "turn"), true);
    }
    SkeletonPose_Free(fresh);
}

TEST_F(SkeletonAnimating, ATrackRaisesTheKeysItPassesAcrossTheLoopsEnd)
{
    Load(TIMING_JSON);
    SkeletonAnimState_SetAnimation(m_state, 0, Animation("third"), true);
    // Later ranges leave out their start, so the first apply has to include time 0 itself or this
    // key would be missed.
    EXPECT_EQ(Step(0), (std::vector<std::string>{"tick@0/5"})) << "a key at 0 on the first apply";
    EXPECT_EQ(Step(0), (std::vector<std::string>{})) << "no time passed";
    EXPECT_EQ(Step(0.2f), (std::vector<std::string>{}));
    EXPECT_EQ(Step(0.2f), (std::vector<std::string>{"tick@0/5"})) << "the loop's end passed";

    SkeletonAnimState_ClearTrack(m_state, 0);
    // Another track than 0 shows that the listener gets the real track number; track 0 was cleared
    // so it adds no events of its own.
    SkeletonAnimState_SetAnimation(m_state, 2, Animation("one"), true);
    // Quarters are exact in binary, so the time lands precisely on the key.
    EXPECT_EQ(Step(0.25f), (std::vector<std::string>{"beat@2/5"})) << "a key exactly at the new time";
    EXPECT_EQ(Step(0.25f), (std::vector<std::string>{"tick@2/5"})) << "(previous, new] leaves the earlier key";
    EXPECT_EQ(Step(0.5f), (std::vector<std::string>{"beat@2/5"}));
    EXPECT_EQ(Step(-0.4f), (std::vector<std::string>{})) << "going back raises nothing";
}

TEST_F(SkeletonAnimating, AMixBlendsBoneValuesByTheElapsedPartTheShortWay)
{
    Load(TIMING_JSON);
    const float setup = m_data->bones[1].rotation;
    // A mix belongs to an ordered pair, from one animation to the next, and has to be set before
    // the second one starts.
    SkeletonAnimState_SetMix(m_state, Animation("turn0"), Animation("turn90"), 0.2f);
    SkeletonAnimState_SetAnimation(m_state, 0, Animation("turn0"), true);
    Step(0.1f);
    SkeletonTrackEntry* entry = SkeletonAnimState_SetAnimation(m_state, 0, Animation("turn90"), true);
    EXPECT_FLOAT_EQ(entry->mixDuration, 0.2f);
    // 0.1 of 0.2 seconds is half the mix: halfway from 0° to 90° is 45°.
    Step(0.1f);
    EXPECT_NEAR(m_pose->bones[1].rotation, setup + 45, 1e-4);
    Step(0.1f);
    EXPECT_NEAR(m_pose->bones[1].rotation, setup + 90, 1e-4) << "the mix is over";

    // From 170° to −170° the short way passes 180°, not 0°.
    SkeletonAnimState_SetMix(m_state, Animation("turn90"), Animation("far"), 1.0f);
    SkeletonAnimState_SetAnimation(m_state, 0, Animation("far"), true);
    // Both times are set by hand: the mix is at 0.5 of its 1.0 s, while "far" is halfway between
    // its keys at 180°. The expected angle is 90 + (180 − 90) / 2 = 135; passing through 0° would
    // give 45.
    m_state->tracks[0].trackTime = 0.5f;
    m_state->tracks[0].mixTime = 0.5f;
    SkeletonAnimState_Apply(m_state, m_pose);
    // The remainder folds whole turns away, so 135° and −225° count as the same angle.
    EXPECT_NEAR(std::fabs(std::remainder(m_pose->bones[1].rotation - setup, 360.0f)), 135.0f, 1e-3)
        << "half way from 90° to 180°";
    EXPECT_FLOAT_EQ(SkeletonAnimState_GetMix(m_state, Animation("far"), Animation("one")), 0.0f) << "default mix";
}

}  // namespace
