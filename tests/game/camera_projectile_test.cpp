// The camera shake's decay and bounds, and the lifetimes of the shots, black holes and explosions.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "combat_fixture.h"

namespace {

// Plays the camera and the projectiles step by step on the started combat game and checks them
// through variables read by name. The camera cases write a shake size, let ShakenSteps follow it
// down to zero and compare the number of steps with the decay. The projectile cases create
// instances and step them past their end, checking when the instance count drops.
class Camera : public Combat {
protected:
    void SetUp() override
    {
        Combat::SetUp();
        m_camera = GameHarness::FirstInstanceOf(OBJ_CAMERA);
        ASSERT_NE(m_camera, nullptr) << "the start room places the one camera";
        // The cases share one started game, so seeding here gives each case the same run of random
        // numbers whichever case ran before it.
        Call("random_set_seed", {777});
    }
    double ViewCamera() { return GetAt(m_camera, "view_camera", 0); }

    // Steps until the shake is over; checks every shaken step's offsets against the size before its
    // decay and the view against camx/camy in single precision. Returns the shaken steps.
    int ShakenSteps(double write, double origin = 0)
    {
        Set(m_camera, "shake", write);
        int shaken = 0;
        for (int step = 0; step < 200; step++) {
            // Read before the step, which draws its offsets from this size and then decays it.
            double size = Get(m_camera, "shake");
            if (size == 0)
                break;
            m_game.Step();
            shaken++;
            double camx = Get(m_camera, "camx"), camy = Get(m_camera, "camy");
            // A negative size turns the bounds round: -10 gives low -10 and high 10, the same
            // range as 10.
            double low = std::min(-size, size), high = std::max(-size, size);
            EXPECT_TRUE(camx - origin >= low && camx - origin < high) << camx << " at size " << size;
            EXPECT_TRUE(camy - origin >= low && camy - origin < high) << camy << " at size " << size;
            double cam = ViewCamera();
            if (cam >= 0) {
                EXPECT_EQ(Call("camera_get_view_x", {cam}), double(float(camx)));
                EXPECT_EQ(Call("camera_get_view_y", {cam}), double(float(camy)));
            }
            double decayed = size * 0.9;
            // Sizes that decay below 0.24999 must become 0: 0.27 goes to 0.243 and stops. -10 goes
            // to -9, which is below the limit too, hence its single step.
            EXPECT_EQ(Get(m_camera, "shake"), decayed < 0.25 - 1e-5 ? 0 : decayed);
        }
        return shaken;
    }

    CInstance* m_camera = nullptr;
};

TEST_F(Camera, AShakeDecaysByATenthAndStopsBelowAQuarterPixel)
{
    ASSERT_GE(ViewCamera(), 0) << "view 0 has a camera";
    // 30 * 0.9^45 is about 0.262 and 30 * 0.9^46 about 0.236, so the 46th step zeroes the size.
    EXPECT_EQ(ShakenSteps(30), 46);
    // The last shaken step still leaves its offset behind; one more step with the size at 0 brings
    // the view back to the origin.
    m_game.Step();
    EXPECT_EQ(Get(m_camera, "camx"), 0);
    EXPECT_EQ(Call("camera_get_view_x", {ViewCamera()}), 0);
    EXPECT_EQ(Call("camera_get_view_y", {ViewCamera()}), 0);
    EXPECT_EQ(ShakenSteps(5), 29);
    EXPECT_EQ(ShakenSteps(0.27), 1);
    EXPECT_EQ(ShakenSteps(-10), 1) << "a negative size shakes once over [-10, 10)";
}

TEST_F(Camera, WithoutACameraOnViewZeroTheOffsetsStartFromMinusOne)
{
    SetAt(m_camera, "view_camera", 0, -1);
    ASSERT_EQ(ViewCamera(), -1);
    // With view_camera at -1 ShakenSteps skips the view comparison and checks only the offsets,
    // here around -1.
    EXPECT_EQ(ShakenSteps(3, -1), 24);
    Set(m_camera, "shake", 1);
    m_game.BeginCapture();
    m_game.Step();
    std::string output = m_game.EndCapture();
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    EXPECT_GE(Get(m_camera, "camx"), -2);
    EXPECT_LT(Get(m_camera, "camx"), 0);
}

using Projectile = Combat;

// A shot flies up from x 100 and ends once, in the first outside check after its box has wholly
// passed the top edge.
TEST_F(Projectile, AShotThatMissesEndsOnceItIsWhollyOutside)
{
    for (int32_t object : {OBJ_BULLET, OBJ_AUTO_BULLET, OBJ_GRENADE}) {
        SCOPED_TRACE(object);
        CInstance* shot = Create(object, 100, 200);
        Set(shot, "speed", 14);
        Set(shot, "direction", 90);
        int steps = 0;
        double lastBottom = 0;
        while (GameHarness::InstanceCountOf(object) == 1 && steps < 100) {
            // Taken before the step, since the shot may be gone after it; the value left at the
            // end is from just before the last step.
            lastBottom = Get(shot, "bbox_bottom");
            m_game.Step();
            steps++;
        }
        ASSERT_EQ(GameHarness::InstanceCountOf(object), 0);
        EXPECT_GE(lastBottom, 0) << "it was not yet wholly outside a step earlier";
    }
}

TEST_F(Projectile, BlackHolesTurnAndLastAHundredStepsEachOnItsOwnAlarm)
{
    CInstance* first = Create(OBJ_BLACK_HOLE, 518, 130);
    m_game.Step(10);
    CInstance* second = Create(OBJ_BLACK_HOLE, 518, 130);
    EXPECT_EQ(Get(first, "image_angle"), 100);
    m_game.Step(89);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_BLACK_HOLE), 2);
    m_game.Step();
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_BLACK_HOLE), 1) << "the first ends 100 steps after its creation";
    EXPECT_EQ(GameHarness::FirstInstanceOf(OBJ_BLACK_HOLE), second);
    // Ninety steps at 10 degrees each; the angle is not wrapped at 360.
    EXPECT_EQ(Get(second, "image_angle"), 900);
    m_game.Step(10);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_BLACK_HOLE), 0);
}

TEST_F(Projectile, AnExplosionEndsAtItsAnimationEnd)
{
    CInstance* explosion = Create(OBJ_EXPLOSION, 518, 130);
    double frames = Get(explosion, "image_number");
    ASSERT_GT(frames, 1);
    double lastFrame = 0;
    int steps = 0;
    while (GameHarness::InstanceCountOf(OBJ_EXPLOSION) == 1 && steps < 1000) {
        lastFrame = Get(explosion, "image_index");
        m_game.Step();
        steps++;
    }
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_EXPLOSION), 0);
    EXPECT_GE(lastFrame, frames - 1) << "every frame was shown once before the end";
    EXPECT_GE(steps, int(frames)) << "not before the animation has run";
}

} // namespace
#endif
