// Constraints and transform modes: ik against the closed-form solutions, transform constraints by their
// mixes, bones laid along a path, each transform mode under a scaled and turned parent, constraint order
// and timelines, and the outgoing animation's events during a mix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_pose.h"

namespace {

constexpr double DEG = M_PI / 180.0;

// Reads a skeleton from JSON, poses it and applies its constraints once, so that a test can read
// finished world matrices straight away. When reading fails the pose stays null, which is why the
// tests assert on it before they call Bone. The object owns both pointers, so it is not to be
// copied.
struct Posed {
    SkeletonData* data = nullptr;
    SkeletonPose* pose = nullptr;
    explicit Posed(const std::string& text)
    {
        SkeletonPose_SetYDown(false);  // drawing elsewhere in the run may have turned it on
        char error[256];
        data = SkeletonData_Read(text.data(), int64_t(text.size()), nullptr, error);
        // An EXPECT, because gtest's ASSERT macros return from the function they stand in and
        // cannot be used in a constructor.
        EXPECT_NE(data, nullptr) << error;
        if (data) {
            pose = SkeletonPose_Create(data);
            SkeletonPose_UpdateWorldTransform(pose);
        }
    }
    ~Posed()
    {
        SkeletonPose_Free(pose);
        SkeletonData_Free(data);
    }
    // The index found in the data also selects the bone in the pose. It is not checked, so the
    // name must be one that the JSON defines.
    const SkeletonBone& Bone(const char* name) const { return pose->bones[SkeletonData_FindBone(data, name)]; }
};

// The first column of the world matrix, (a, c), is the bone's x axis; a positive scale changes its
// length but not its angle. The result lies between -π and π, so differences of two such angles go
// through Short.
double WorldAngle(const SkeletonBone& b)
{
    return std::atan2(double(b.c), double(b.a));
}

// The end of a bone of that length along its world x axis.
void Tip(const SkeletonBone& b, double length, double* x, double* y)
{
    *x = b.worldX + length * b.a;
    *y = b.worldY + length * b.c;
}

// Takes off whole turns until the angle lies between -π and π, so 350° becomes -10°. Equal
// directions then never look a full turn apart, and a mix goes the shorter way round.
double Short(double radians)
{
    return std::remainder(radians, 2 * M_PI);
}

// ---- ik

TEST(SkeletonIk, TwoBonesBendToTheClosedFormSolution)
{
    // The expected angles come from the law of cosines. With these lengths the arm reaches 18 at
    // most: (9, 7) is 11.4 away and (-6, -3) is 6.7, while (30, 10) is 31.6 away.
    const double l1 = 10, l2 = 8;
    struct Case {
        const char* what;
        double tx, ty;
        bool bendPositive, stretch;
        double mix, softness;
    } cases[] = {
        {"in reach, bending positive", 9, 7, true, false, 1, 0},
        {"in reach, bending negative", 9, 7, false, false, 1, 0},
        {"behind the shoulder", -6, -3, true, false, 1, 0},
        {"out of reach: the arm points straight", 30, 10, true, false, 1, 0},
        {"out of reach with stretch: the arm reaches", 30, 10, true, true, 1, 0},
        {"half mixed", 9, 7, true, false, 0.5, 0},
        {"softened near full extension", 17, 0, true, false, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char text[900];
        // The lower bone starts at x = l1, the tip of the upper one. The root is neither moved nor
        // turned, so the goal's local place is its world place and the shoulder lies at the
        // origin.
        std::snprintf(text, sizeof text,
            R"({"bones": [{"name": "root"}, {"name": "upper", "parent": "root", "length": %g, "rotation": 40},
              {"name": "lower", "parent": "upper", "x": %g, "length": %g, "rotation": 30},
              {"name": "goal", "parent": "root", "x": %g, "y": %g}],
              "ik": [{"name": "arm", "bones": ["upper", "lower"], "target": "goal", "bendPositive": %s,
                      "stretch": %s, "mix": %g, "softness": %g}]})",
            l1, l1, l2, c.tx, c.ty, c.bendPositive ? "true" : "false", c.stretch ? "true" : "false", c.mix, c.softness);
        Posed p(text);
        ASSERT_NE(p.pose, nullptr);
        double d = std::hypot(c.tx, c.ty);
        double tx = c.tx, ty = c.ty;
        if (c.softness > 0) {  // the target is drawn in along its line as the chain nears full extension
            // The factor (1 + 1) / 2 is 1, so soft equals the softness. For the target at 17, sd =
            // 17 - 18 + 3 = 2.
            double soft = c.softness * (1 + 1) / 2, sd = d - l1 - l2 + soft;
            if (sd > 0) {
                // Here q = 2 / 6 - 1 = -0.667, and the target moves in by 2 - 3 × 0.556 = 0.33,
                // from 17 to 16.67. The cap at 1 makes q 0 for far targets, which then land
                // exactly at l1 + l2.
                double q = std::fmin(1.0, sd / (soft * 2)) - 1;
                double pull = (sd - soft * (1 - q * q)) / d;
                tx -= pull * tx, ty -= pull * ty, d = std::hypot(tx, ty);
            }
        }
        double reach = c.stretch ? d : std::fmin(d, l1 + l2);
        double stretch = c.stretch && d > l1 + l2 ? d / (l1 + l2) : 1;
        // For (9, 7) this is (130 - 100 - 64) / 160 = -0.2125, a bend of about 102.3°. At full
        // extension it is 1, and the clamp keeps rounding from pushing it out of the range of
        // acos.
        double cosine = std::fmax(-1.0, std::fmin(1.0, (reach * reach - l1 * l1 * stretch * stretch - l2 * l2 * stretch * stretch)
                                                            / (2 * l1 * l2 * stretch * stretch)));
        double bend = std::acos(cosine) * (c.bendPositive ? 1 : -1);
        // The direction to the target, less the angle by which the bent lower bone swings the hand
        // off the upper bone's line. For (9, 7) bending positive that is 37.9° - 43.3° = -5.4°.
        double shoulder = std::atan2(ty, tx) - std::atan2(l2 * stretch * std::sin(bend), l1 * stretch + l2 * stretch * cosine);
        if (c.mix != 1) {  // each joint turns that share of the way from its own rotation
            // For (9, 7) the shoulder goes half way from 40° to -5.4°, to 17.3°, and the bend half
            // way from 30° to 102.3°, to 66.1°.
            shoulder = 40 * DEG + Short(shoulder - 40 * DEG) * c.mix;
            bend = 30 * DEG + Short(bend - 30 * DEG) * c.mix;
        }
        const SkeletonBone& upper = p.Bone("upper");
        const SkeletonBone& lower = p.Bone("lower");
        EXPECT_NEAR(Short(WorldAngle(upper) - shoulder), 0, 1e-4);
        // The difference of the world angles is the lower bone's own rotation as long as the upper
        // bone's scale does not skew it; in the stretched case the bend is 0, so the two axes stay
        // in line.
        EXPECT_NEAR(Short(WorldAngle(lower) - WorldAngle(upper) - bend), 0, 1e-4);
        EXPECT_NEAR(upper.appliedScaleX, stretch, 1e-4);
        // This holds for the first three cases. A half mix, softness or a target out of reach
        // leaves the tip elsewhere, and the stretched case is left to the angle and scale checks.
        if (c.mix == 1 && d <= l1 + l2 && c.softness == 0) {
            double x, y;
            Tip(lower, l2, &x, &y);
            EXPECT_NEAR(x, c.tx, 1e-3) << "the hand is on the target";
            EXPECT_NEAR(y, c.ty, 1e-3);
        }
    }
}

// The root is turned 15° and the arm sits 2 units along it, so neither the bone's frame nor its
// origin coincides with the world's. Stretch acts only on a target farther away than the bone's
// length of 20, compress only on a nearer one.
TEST(SkeletonIk, OneBoneTurnsToTheTargetAndCompressesOrStretches)
{
    struct Case {
        const char* what;
        double tx, ty;
        const char* flags;
        // The scales serve below only as marks: 1 means that the axis must stay unscaled, anything
        // else that it follows the measured distance.
        double mix, scaleX, scaleY;
    } cases[] = {
        {"far, plain", 30, 40, "", 1, 1, 1},
        {"far, stretching", 30, 40, R"(, "stretch": true)", 1, 50.0 / 20, 1},
        {"far, stretching uniformly", 30, 40, R"(, "stretch": true, "uniform": true)", 1, 50.0 / 20, 50.0 / 20},
        {"near, stretching only", 3, 4, R"(, "stretch": true)", 1, 1, 1},
        {"near, compressing", 3, 4, R"(, "compress": true)", 1, 5.0 / 20, 1},
        {"far, compressing only", 30, 40, R"(, "compress": true)", 1, 1, 1},
        {"half mixed stretch", 30, 40, R"(, "stretch": true)", 0.5, 1 + (50.0 / 20 - 1) * 0.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The goal is placed in world space: its local place undoes the root's turn.
        double r = -15 * DEG;
        char text[700];
        // Turning (30, 40) by -15° gives a local goal of about (39.33, 30.87). Nine digits keep
        // rounding well below the tolerance of 1e-4. The flags bring their own comma, so empty
        // flags still leave valid JSON.
        std::snprintf(text, sizeof text,
            R"({"bones": [{"name": "root", "rotation": 15}, {"name": "arm", "parent": "root", "x": 2, "length": 20,
              "rotation": 10}, {"name": "goal", "parent": "root", "x": %.9g, "y": %.9g}],
              "ik": [{"name": "aim", "bones": ["arm"], "target": "goal", "mix": %g%s}]})",
            c.tx * std::cos(r) - c.ty * std::sin(r), c.tx * std::sin(r) + c.ty * std::cos(r), c.mix, c.flags);
        std::string json = text;
        Posed p(json);
        ASSERT_NE(p.pose, nullptr);
        const SkeletonBone& arm = p.Bone("arm");
        double bx = 2 * std::cos(15 * DEG), by = 2 * std::sin(15 * DEG);
        double want = std::atan2(c.ty - by, c.tx - bx);
        // The root's 15° plus the arm's own 10°. For the far goal want is about 54.6°, so the half
        // mix ends at 39.8°.
        double start = 25 * DEG;
        EXPECT_NEAR(Short(WorldAngle(arm) - (start + Short(want - start) * c.mix)), 0, 1e-4);
        // The distance to the target in the bone's frame: the numbers above are for the bone's origin
        // at 0, so scale by the real distance.
        double dist = std::hypot(c.tx - bx, c.ty - by);
        // The far goal is 48.44 from the arm, a scale of 2.42, or 1.71 at half mix; the near one
        // is 3.64 away and compresses the bone to 0.18.
        double sx = c.scaleX == 1 ? 1 : 1 + (dist / 20 - 1) * c.mix;
        EXPECT_NEAR(arm.appliedScaleX, sx, 1e-4);
        EXPECT_NEAR(arm.appliedScaleY, c.scaleY == 1 ? 1 : sx, 1e-4);
    }
}

// ---- transform

TEST(SkeletonTransformConstraint, MixesPullTowardTheTargetsTransform)
{
    // "a" sits under a parent turned 30°, "t" under the root: world and local frames differ.
    struct Case {
        const char* what;
        const char* settings;
        double worldAngle;           // degrees, expected for "a"
        double x, y;                 // expected world position of "a"
    } cases[] = {
        {"absolute world rotation at mix 0.5", R"("rotateMix": 0.5, "translateMix": 0)", 50 + (80 - 50) * 0.5, 0, 0},
        {"absolute world with an offset", R"("rotateMix": 0.5, "translateMix": 0, "rotation": 10)", 50 + (90 - 50) * 0.5, 0, 0},
        {"relative world rotation", R"("rotateMix": 0.5, "translateMix": 0, "relative": true)", 50 + 80 * 0.5, 0, 0},
        {"absolute local rotation", R"("rotateMix": 0.5, "translateMix": 0, "local": true)", 30 + 20 + (80 - 20) * 0.5, 0, 0},
        {"relative local rotation", R"("rotateMix": 0.5, "translateMix": 0, "local": true, "relative": true)",
            30 + 20 + 80 * 0.5, 0, 0},
        {"absolute world translation", R"("rotateMix": 0, "translateMix": 0.5)", 50, 0, 0},
    };
    // Before the constraint "a" has the world angle 30 + 20 = 50 and the local angle 20; the
    // target has 80 in both. An absolute mix of 0.5 goes half the remaining way, to 65, while a
    // relative one adds half the target's angle, to 90. In local space the mix turns 20 into 50,
    // and the parent's 30 comes on top, which makes 80.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = R"({"bones": [{"name": "root"}, {"name": "p", "parent": "root", "rotation": 30},
            {"name": "a", "parent": "p", "rotation": 20}, {"name": "t", "parent": "root", "x": 40, "y": 20,
            "rotation": 80}], "transform": [{"name": "copy", "bones": ["a"], "target": "t", "scaleMix": 0,
            "shearMix": 0, )" + std::string(c.settings) + "}]}";
        Posed p(text);
        ASSERT_NE(p.pose, nullptr);
        const SkeletonBone& a = p.Bone("a");
        EXPECT_NEAR(Short(WorldAngle(a) - c.worldAngle * DEG), 0, 1e-5);
        // Read from the settings text itself, so the string searched for must match what the case
        // writes. Half way from (0, 0) to the target's (40, 20) is (20, 10).
        bool translating = std::strstr(c.settings, "\"translateMix\": 0.5") != nullptr;
        EXPECT_NEAR(a.worldX, translating ? 20 : 0, 1e-4);
        EXPECT_NEAR(a.worldY, translating ? 10 : 0, 1e-4);
        EXPECT_NEAR(std::hypot(a.a, a.c), 1, 1e-5) << "no scale was copied";
    }
}

TEST(SkeletonTransformConstraint, ScaleMixCopiesTheTargetsWorldScale)
{
    Posed p(R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root", "scaleX": 1.5},
        {"name": "t", "parent": "root", "scaleX": 3, "scaleY": 0.5}],
        "transform": [{"name": "copy", "bones": ["a"], "target": "t", "rotateMix": 0, "translateMix": 0,
                       "scaleMix": 0.5, "shearMix": 0}]})");
    ASSERT_NE(p.pose, nullptr);
    const SkeletonBone& a = p.Bone("a");
    // The lengths of the matrix columns are the world scales: x goes half way from 1.5 to 3, to
    // 2.25, and y half way from 1 to 0.5, to 0.75.
    EXPECT_NEAR(std::hypot(a.a, a.c), 1.5 + (3 - 1.5) * 0.5, 1e-5);
    EXPECT_NEAR(std::hypot(a.b, a.d), 1 + (0.5 - 1) * 0.5, 1e-5);
    EXPECT_FALSE(a.appliedValid) << "the world matrix no longer follows from the local values";
}

// ---- path

// A straight open path from (0, 0) to (60, 80), control points at its thirds, on the root.
std::string PathSkeleton(const char* constraint, bool constantSpeed)
{
    // The vertices are x, y pairs. The middle four span the curve of length 100, and the outer two
    // carry the line on beyond either end. Control points at the thirds make the curve's parameter
    // grow evenly with the distance, so both speed settings must give the same places. The
    // caller's constraint text closes its object and must not end in a comma.
    return std::string(R"({"bones": [{"name": "root"}, {"name": "b0", "parent": "root", "length": 5},
        {"name": "b1", "parent": "b0", "x": 5, "length": 5}, {"name": "b2", "parent": "b1", "x": 5, "length": 5}],
        "slots": [{"name": "track", "bone": "root", "attachment": "line"}],
        "skins": {"default": {"track": {"line": {"type": "path", "constantSpeed": )")
           + (constantSpeed ? "true" : "false") + R"(, "lengths": [100, 100], "vertexCount": 6,
            "vertices": [-20, -26.6666667, 0, 0, 20, 26.6666667, 40, 53.3333333, 60, 80, 80, 106.666667]}}}},
        "path": [{"name": "follow", "bones": ["b0", "b1", "b2"], "target": "track", )"
           + constraint + "}]}";
}

TEST(SkeletonPathConstraint, BonesFollowAStraightPathAtTheirSpacing)
{
    struct Case {
        const char* what;
        const char* settings;
        // Length spacing adds the bone's 5 to the spacing, 10 + 5 = 15. Percent values are shares
        // of the path's 100, so 0.2 is 20 and 0.25 is 25. A case that leaves out a mode relies on
        // the default: percent for the position, length for the spacing.
        double start, step;  // distance along the path of the first bone, then between bones
    } cases[] = {
        {"fixed spacing 10", R"("positionMode": "fixed", "spacingMode": "fixed", "spacing": 10)", 0, 10},
        {"fixed position 30", R"("positionMode": "fixed", "position": 30, "spacingMode": "fixed", "spacing": 10)", 30, 10},
        {"percent position", R"("position": 0.25, "spacingMode": "fixed", "spacing": 10)", 25, 10},
        {"length spacing adds the bone's length", R"("positionMode": "fixed", "spacing": 10)", 0, 15},
        {"percent spacing", R"("positionMode": "fixed", "spacingMode": "percent", "spacing": 0.2)", 0, 20},
        {"past the end the line goes on", R"("positionMode": "fixed", "position": 90, "spacingMode": "fixed", "spacing": 10)",
            90, 10},
    };
    const double ux = 0.6, uy = 0.8, angle = std::atan2(80.0, 60.0);
    for (bool constantSpeed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (constantSpeed ? ", constant speed" : ""));
            Posed p(PathSkeleton(c.settings, constantSpeed));
            ASSERT_NE(p.pose, nullptr);
            const char* names[] = {"b0", "b1", "b2"};
            for (int i = 0; i < 3; i++) {
                SCOPED_TRACE(names[i]);
                const SkeletonBone& b = p.Bone(names[i]);
                // In the last case the bones stand at 90, 100 and 110, so the third lies at (66,
                // 88), beyond the end point.
                double along = c.start + c.step * i;
                EXPECT_NEAR(b.worldX, along * ux, 2e-3);
                EXPECT_NEAR(b.worldY, along * uy, 2e-3);
                EXPECT_NEAR(Short(WorldAngle(b) - angle), 0, 1e-4) << "tangent rotation";
            }
        }
    }
}

// Unconstrained, b0 lies at the origin unturned; full mixes would put it at (30, 40), turned
// 53.1°. Half mixes give (15, 20) and 26.6°.
TEST(SkeletonPathConstraint, MixesBlendAndAPathlessSlotLeavesTheBones)
{
    Posed p(PathSkeleton(R"("positionMode": "fixed", "position": 50, "spacingMode": "fixed", "spacing": 10,
        "rotateMix": 0.5, "translateMix": 0.5)", true));
    ASSERT_NE(p.pose, nullptr);
    const SkeletonBone& b0 = p.Bone("b0");
    EXPECT_NEAR(b0.worldX, 0.5 * 50 * 0.6, 2e-3) << "half way from its own place";
    EXPECT_NEAR(b0.worldY, 0.5 * 50 * 0.8, 2e-3);
    EXPECT_NEAR(WorldAngle(b0), 0.5 * std::atan2(80.0, 60.0), 1e-4);

    // Slot 0 is "track", the skeleton's single slot. The update after this must start from the
    // local values again and not from the constrained pose: b2 returns to 5 + 5 = 10.
    SkeletonPose_SetAttachment(p.pose, 0, nullptr);
    SkeletonPose_UpdateWorldTransform(p.pose);
    EXPECT_NEAR(p.Bone("b2").worldX, 10, 1e-5) << "without a path the bones keep their own pose";
    EXPECT_NEAR(p.Bone("b2").worldY, 0, 1e-5);
}

// ---- transform modes

TEST(SkeletonTransformModes, EachModeInheritsItsShareOfAScaledTurnedParent)
{
    struct Case {
        const char* mode;
        double parentScaleX;  // the parent is turned 30° and scaled (sx, 2)
    } cases[] = {
        {"normal", 2}, {"onlyTranslation", 2}, {"noRotationOrReflection", 2}, {"noScale", 2}, {"noScaleOrReflection", 2},
        {"noScale", -2}, {"noScaleOrReflection", -2},
    };
    const double r = 25, csx = 1.5, csy = 0.75, cx = 4, cy = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.parentScaleX < 0 ? " under a reflecting parent" : ""));
        char text[600];
        std::snprintf(text, sizeof text,
            R"({"bones": [{"name": "root"}, {"name": "p", "parent": "root", "x": 10, "y": 5, "rotation": 30,
              "scaleX": %g, "scaleY": 2}, {"name": "c", "parent": "p", "x": %g, "y": %g, "rotation": %g,
              "scaleX": %g, "scaleY": %g, "transform": "%s"}]})",
            c.parentScaleX, cx, cy, r, csx, csy, c.mode);
        Posed p(text);
        ASSERT_NE(p.pose, nullptr);
        // The parent's world matrix: turned 30°, scaled (sx, 2).
        double pa = std::cos(30 * DEG) * c.parentScaleX, pb = -std::sin(30 * DEG) * 2;
        // Each axis is a column: (pa, pc) for x and (pb, pd) for y. With sx = 2 they are (1.732,
        // 1) and (-1, 1.732).
        double pc = std::sin(30 * DEG) * c.parentScaleX, pd = std::cos(30 * DEG) * 2;
        double xAxis[2], yAxis[2];
        double lr = r * DEG;
        std::string mode = c.mode;
        if (mode == "normal") {
            xAxis[0] = (pa * std::cos(lr) + pb * std::sin(lr)) * csx, xAxis[1] = (pc * std::cos(lr) + pd * std::sin(lr)) * csx;
            yAxis[0] = (-pa * std::sin(lr) + pb * std::cos(lr)) * csy, yAxis[1] = (-pc * std::sin(lr) + pd * std::cos(lr)) * csy;
        } else if (mode == "onlyTranslation") {  // the bone's own matrix
            xAxis[0] = std::cos(lr) * csx, xAxis[1] = std::sin(lr) * csx;
            yAxis[0] = -std::sin(lr) * csy, yAxis[1] = std::cos(lr) * csy;
        } else if (mode == "noRotationOrReflection") {  // the parent's uniform scale 2, not its turn
            // The factor 2 is written out, so it fits only a parent scaled by 2 on both axes, as
            // in this mode's one case.
            xAxis[0] = 2 * std::cos(lr) * csx, xAxis[1] = 2 * std::sin(lr) * csx;
            yAxis[0] = -2 * std::sin(lr) * csy, yAxis[1] = 2 * std::cos(lr) * csy;
        } else {  // the parent's turn of the bone's x axis, at unit length; reflection kept by noScale
            // The bone's x axis goes through the whole parent matrix and is brought to length 1;
            // the y axis is then built at right angles to it. For sx = 2 it points at 30 + 25 =
            // 55°. For sx = -2 it points at 30 + 180 - 25 = 185°, since the mirror reverses the
            // bone's own turn.
            double dx = pa * std::cos(lr) + pb * std::sin(lr), dy = pc * std::cos(lr) + pd * std::sin(lr);
            double n = std::hypot(dx, dy);
            dx /= n, dy /= n;
            // Both modes share the x axis; the reflection only decides to which side of it the y
            // axis points.
            double flip = mode == "noScale" && c.parentScaleX < 0 ? -1 : 1;
            xAxis[0] = dx * csx, xAxis[1] = dy * csx;
            yAxis[0] = -dy * flip * csy, yAxis[1] = dx * flip * csy;
        }
        const SkeletonBone& b = p.Bone("c");
        EXPECT_NEAR(b.a, xAxis[0], 1e-5);
        EXPECT_NEAR(b.c, xAxis[1], 1e-5);
        EXPECT_NEAR(b.b, yAxis[0], 1e-5);
        EXPECT_NEAR(b.d, yAxis[1], 1e-5);
        EXPECT_NEAR(b.worldX, 10 + pa * cx + pb * cy, 1e-4) << "every mode inherits the position";
        EXPECT_NEAR(b.worldY, 5 + pc * cx + pd * cy, 1e-4);
    }
}

// Reading must fail as a whole and leave a message in the caller's buffer. The exact text is
// compared, so rewording the message breaks this test.
TEST(SkeletonTransformModes, AnUnknownModeIsRefused)
{
    const std::string text = R"({"bones": [{"name": "root"}, {"name": "c", "parent": "root", "transform": "sideways"}]})";
    char error[256];
    EXPECT_EQ(SkeletonData_Read(text.data(), int64_t(text.size()), nullptr, error), nullptr);
    EXPECT_STREQ(error, "Unknown transform mode: sideways");
}

// ---- order, timelines and mixing

TEST(SkeletonConstraintOrder, ConstraintsApplyInTheirOrderAndTheirKeysSetTheirMixes)
{
    // The ik turns "t" to face the goal (90°); the transform copies t's world rotation to "a".
    for (int transformOrder : {0, 2}) {
        // The ik has order 1, so 0 puts the transform before it and 2 after it, while the JSON
        // lists them the same way in both runs.
        SCOPED_TRACE(transformOrder);
        char text[900];
        std::snprintf(text, sizeof text,
            R"({"bones": [{"name": "root"}, {"name": "t", "parent": "root", "length": 10},
              {"name": "goal", "parent": "root", "y": 30}, {"name": "a", "parent": "root", "rotation": 10}],
              "ik": [{"name": "aim", "order": 1, "bones": ["t"], "target": "goal"}],
              "transform": [{"name": "copy", "order": %d, "bones": ["a"], "target": "t", "translateMix": 0,
                             "scaleMix": 0, "shearMix": 0}],
              "animations": {"fade": {"ik": {"aim": [{"time": 0, "mix": 0}, {"time": 1, "mix": 1}]},
                                      "transform": {"copy": [{"time": 0, "rotateMix": 1}, {"time": 1, "rotateMix": 0}]}}}})",
            transformOrder);
        Posed p(text);
        ASSERT_NE(p.pose, nullptr);
        EXPECT_NEAR(WorldAngle(p.Bone("t")), 90 * DEG, 1e-5);
        EXPECT_NEAR(WorldAngle(p.Bone("a")), transformOrder == 0 ? 0 : 90 * DEG, 1e-5)
            << "a transform before the ik copies t unturned";

        // At 0.25 the ik mix is 0.25 and the rotate mix 0.75. "t" then stands at 22.5°, and "a" at
        // 10 + 12.5 × 0.75 = 19.375° when copied after the ik, or at 10 - 7.5 = 2.5° when copied
        // before it. The world update that follows runs the constraints with these mixes.
        SkeletonAnimation_Apply(p.data, &p.data->animations[0], p.pose, 0.25f, false, 1.0f);
        SkeletonPose_UpdateWorldTransform(p.pose);
        EXPECT_NEAR(WorldAngle(p.Bone("t")), 0.25 * 90 * DEG, 1e-5) << "the keyed ik mix";
        double copied = transformOrder == 0 ? 0 : 0.25 * 90;
        EXPECT_NEAR(WorldAngle(p.Bone("a")), (10 + (copied - 10) * 0.75) * DEG, 1e-5) << "the keyed rotate mix";

        // The animation left the mixes at 0.25 and 0.75. This call has to reset them along with
        // the bones, or "t" would stay at 22.5°.
        SkeletonPose_SetBonesToSetup(p.pose);
        SkeletonPose_UpdateWorldTransform(p.pose);
        EXPECT_NEAR(WorldAngle(p.Bone("t")), 90 * DEG, 1e-5) << "the setup pose restores the setup mixes";
    }
}

// Collects the fired events as "name@track". Record is static to fit the listener's plain function
// pointer and finds its log through the state's rendererObject, which must therefore point to an
// EventLog before the first event is raised.
struct EventLog {
    std::vector<std::string> names;
    static void Record(SkeletonAnimState* state, int32_t, int32_t track, const SkeletonEvent* event)
    {
        static_cast<EventLog*>(state->rendererObject)->names.push_back(std::string(event->data->name) + "@"
                                                                     + std::to_string(track));
    }
};

TEST(SkeletonMixEvents, TheOutgoingAnimationsKeysFireWhileItIsMixedOut)
{
    Posed p(R"({"bones": [{"name": "root"}], "events": {"step": {}, "land": {}},
        "animations": {"walk": {"events": [{"time": 0.5, "name": "step"}, {"time": 0.9, "name": "step"}]},
                       "jump": {"events": [{"time": 0.1, "name": "land"}],
                                "bones": {"root": {"rotate": [{"time": 0}, {"time": 1}]}}}}})");
    ASSERT_NE(p.pose, nullptr);
    SkeletonAnimState* state = SkeletonAnimState_Create(p.data);
    EventLog log;
    state->listener = EventLog::Record;
    state->rendererObject = &log;
    int32_t walk = SkeletonData_FindAnimation(p.data, "walk"), jump = SkeletonData_FindAnimation(p.data, "jump");
    SkeletonAnimState_SetMix(state, walk, jump, 0.3f);
    SkeletonAnimState_SetAnimation(state, 1, walk, true);
    // Walk stands at 0.4 here, short of its key at 0.5, so nothing has been logged before the
    // switch.
    SkeletonAnimState_Update(state, 0.4f);
    SkeletonAnimState_Apply(state, p.pose);
    SkeletonAnimState_SetAnimation(state, 1, jump, true);
    // Both animations advance by 0.2, walk from 0.4 to 0.6 and jump from 0 to 0.2, and the
    // outgoing one's event is expected first.
    SkeletonAnimState_Update(state, 0.2f);
    SkeletonAnimState_Apply(state, p.pose);
    EXPECT_EQ(log.names, (std::vector<std::string>{"step@1", "land@1"})) << "walk passes 0.5 as jump passes 0.1";
    log.names.clear();
    SkeletonAnimState_Update(state, 0.2f);  // the mix is over at 0.3: walk's key at 0.9 no longer fires
    SkeletonAnimState_Apply(state, p.pose);
    EXPECT_TRUE(log.names.empty());
    // The state goes before the data it was made from, which p frees at the end of the test.
    SkeletonAnimState_Free(state);
}

}  // namespace
