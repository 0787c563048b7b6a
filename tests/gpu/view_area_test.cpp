// The room view area: visible rectangles, where room points land in the window and in a surface,
// rotation, world translation, the 2-D depth and the world stack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "support/texel_colours.h"
#include "core/run_state.h"
#include "gpu/texture_page.h"
#include "gpu/graphics.h"
#include "gpu/render_target.h"
#include "support/gl_fixture.h"

namespace {

// Draws small quads at room coordinates and reads pixels back to check how the view area, world
// transform and 3D mode place them in the window or a surface. Other tests skip drawing and read
// the visible rectangles, transformed points, depth or world matrix directly. All of it is shared
// graphics state, so a test first sets the view area, world or mode it relies on. TearDown
// switches off the 3D and camera modes for the tests that follow.
class ViewArea : public GLWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because creating a shader program needs the GL context.
        GLWindowTest::SetUp();
        m_program = GLFixture_ColourProgram(false);
    }
    void TearDown() override
    {
        GLFixture_DeleteProgram(m_program);
        GameData_NewFormat = false;
        Graphics_Set3DMode(false);
    }
    // Two triangles sharing the diagonal from (x0, y0) to (x1, y1), six vertices in room units, so
    // the current view and world decide which pixels they cover.
    void Quad(float x0, float y0, float x1, float y1, uint32_t colour)
    {
        const float xy[] = {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1};
        GLFixture_DrawTriangles(m_program, xy, 6, colour);
    }
    uint32_t m_program = 0;
};


TEST_F(ViewArea, WindowAreaShowsRoomPointsWithYGrowingDownwards)
{
    Graphics_SetViewArea(0, 0, 640, 480, 0);
    int32_t r[4];
    Graphics_VisibleRect(r);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 640);
    EXPECT_EQ(r[3], 480);
    // One room unit equals one pixel here, so this covers exactly the top-left pixel. Its
    // neighbour and the bottom-left corner must stay black, which rules out a stretched or
    // upside-down picture.
    Quad(0, 0, 1, 1, WHITE);
    Quad(638, 478, 640, 480, 0xFF0000FFu);
    EXPECT_EQ(GLFixture_Pixel(0, 0), WHITE);
    EXPECT_EQ(GLFixture_Pixel(1, 0), BLACK);
    EXPECT_EQ(GLFixture_Pixel(0, 479), BLACK);
    EXPECT_EQ(GLFixture_Pixel(639, 479), 0xFF0000FFu);
}

TEST_F(ViewArea, InASurfaceTheFirstGLRowHoldsTheRoomTop)
{
    GLTexture* surface = GLTexture_Create(64, 32, 1, GLTEX_CREATE_TARGET, 6);
    ASSERT_NE(surface, nullptr);
    // The push keeps the window's target so that the pop can bring it back, and the pop comes
    // before the surface is destroyed so that it is no longer being drawn to.
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_SetTexture(0, surface));
    // The viewport has to cover the surface's 64 by 32 pixels for one room unit to fill one texel.
    Graphics_SetViewport(0, 0, 64, 32);
    Graphics_SetViewArea(0, 0, 64, 32, 0);
    Quad(0, 0, 64, 1, WHITE);
    // Rows are counted in GL order here, so row 0 is the first in memory and must hold the strip
    // drawn at room y 0..1.
    EXPECT_EQ(GLFixture_FramebufferPixel(surface->framebuffer, 10, 0), WHITE);
    EXPECT_EQ(GLFixture_FramebufferPixel(surface->framebuffer, 10, 31), 0u);
    EXPECT_TRUE(RenderTarget_Pop());
    GLTexture_Destroy(surface);
}

TEST_F(ViewArea, AQuarterTurnSwapsTheExtentsAroundTheSameCentre)
{
    // The 640 by 480 area is centred on (320, 240). Turned, it spans 480 by 640 about that point,
    // so x runs 80..560 and y runs -80..560. The tolerance of 1 covers rounding after the
    // rotation.
    Graphics_SetViewArea(0, 0, 640, 480, 90);
    EXPECT_TRUE(Graphics_ViewRotated());
    int32_t r[4];
    Graphics_VisibleRect(r);
    EXPECT_NEAR(r[2] - r[0], 480, 1);
    EXPECT_NEAR(r[3] - r[1], 640, 1);
    EXPECT_NEAR((r[0] + r[2]) / 2.0, 320, 1);
    EXPECT_NEAR((r[1] + r[3]) / 2.0, 240, 1);
    // The top-left room corner of the turned view now shows at the window's bottom-left.
    Quad(80, -80, 82, -78, WHITE);
    EXPECT_EQ(GLFixture_Pixel(0, 479), WHITE);
}

TEST_F(ViewArea, WorldTranslationMovesTheWorldVisibleRectangleBack)
{
    Graphics_SetViewArea(0, 0, 640, 480, 0);
    Graphics_WorldTranslation(100, 0, 0);
    int32_t r[4];
    Graphics_WorldVisibleRect(r);
    // The rectangle is the view's own one less the translation: 0 - 100 = -100 on the left and 640
    // - 100 = 540 on the right.
    EXPECT_EQ(r[0], -100);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 540);
    EXPECT_EQ(r[3], 480);
    // The drawing moves the other way.
    Quad(0, 0, 1, 1, WHITE);
    EXPECT_EQ(GLFixture_Pixel(100, 0), WHITE);
    EXPECT_EQ(GLFixture_Pixel(0, 0), BLACK);
}

// The added transform applies after the world already set, where the plain forms replace it.
TEST_F(ViewArea, WorldAddAppliesTheNewTransformAfterTheWorld)
{
    // The numbers tell the two orders apart. Scaling by 2 and then adding (10, 20) takes (1, 1) to
    // (12, 22), where the reverse would give (22, 42). Rotating after the translation turns the
    // full 11 units, not just the 1. The axis (0, 0, 2) gives the same result as rotation z, so
    // its length does not matter.
    struct Case {
        const char* name;
        std::function<void()> start, add;
        float point[3], expected[3];
    } cases[] = {
        {"translation", [] { Graphics_WorldScaling(2, 2, 1); }, [] { Graphics_WorldAddTranslation(10, 20, 0); },
            {1, 1, 0}, {12, 22, 0}},
        {"scaling", [] { Graphics_WorldTranslation(10, 0, 0); }, [] { Graphics_WorldAddScaling(2, 3, 1); },
            {1, 1, 0}, {22, 3, 0}},
        {"rotation x", [] { Graphics_WorldTranslation(0, 10, 0); }, [] { Graphics_WorldAddRotationX(90); },
            {0, 1, 0}, {0, 0, -11}},
        {"rotation y", [] { Graphics_WorldTranslation(10, 0, 0); }, [] { Graphics_WorldAddRotationY(90); },
            {1, 0, 0}, {0, 0, 11}},
        {"rotation z", [] { Graphics_WorldTranslation(10, 0, 0); }, [] { Graphics_WorldAddRotationZ(90); },
            {1, 0, 0}, {0, -11, 0}},
        {"axis rotation", [] { Graphics_WorldTranslation(10, 0, 0); },
            [] { Graphics_WorldAddRotationAxis(0, 0, 2, 90); }, {1, 0, 0}, {0, -11, 0}},
    };
    for (const Case& c : cases) {
        c.start();
        c.add();
        // The point is transformed in place, so copies are passed and the case keeps its input.
        float x = c.point[0], y = c.point[1], z = c.point[2];
        Graphics_WorldTransformPoint(&x, &y, &z);
        EXPECT_NEAR(x, c.expected[0], 1e-4f) << c.name;
        EXPECT_NEAR(y, c.expected[1], 1e-4f) << c.name;
        EXPECT_NEAR(z, c.expected[2], 1e-4f) << c.name;
    }

    // Each add marks the world rectangle, which follows the accumulated world.
    Graphics_SetViewArea(0, 0, 640, 480, 0);
    // The last case left a translated and rotated world behind, which would spoil the rectangle
    // checks.
    Graphics_WorldIdentity();
    int32_t r[4];
    // Reading the rectangle before the first add gives it a value for the identity world, so a
    // missing mark would show up as a stale 0 below.
    Graphics_WorldVisibleRect(r);
    Graphics_WorldAddTranslation(100, 0, 0);
    Graphics_WorldVisibleRect(r);
    EXPECT_EQ(r[0], -100);
    Graphics_WorldAddTranslation(100, 0, 0);
    Graphics_WorldVisibleRect(r);
    // The two translations add up to 200, so the edges are 0 - 200 and 640 - 200.
    EXPECT_EQ(r[0], -200);
    EXPECT_EQ(r[2], 440);
    Graphics_WorldIdentity();
}

TEST_F(ViewArea, In3DModeYGrowsUpwardsWithAndWithoutPerspective)
{
    for (bool perspective : {true, false}) {
        SCOPED_TRACE(perspective ? "perspective" : "orthographic");
        GLFixture_Open(WIDTH, HEIGHT);
        Graphics_Set3DMode(true);
        Graphics_SetPerspective(perspective);
        // With depth testing on, unknown depth values could reject the quads.
        GPUState_SetZEnable(false); // the window's depth buffer holds nothing known
        Graphics_SetViewArea(0, 0, 640, 480, 0);
        Quad(0, 0, 2, 2, WHITE);
        Quad(638, 478, 640, 480, 0xFF00FF00u);
        // Room (0, 0) lands at the bottom-left and (640, 480) at the top-right, the vertical
        // mirror of the 2-D test.
        EXPECT_EQ(GLFixture_Pixel(0, 479), WHITE);
        EXPECT_EQ(GLFixture_Pixel(0, 0), BLACK);
        EXPECT_EQ(GLFixture_Pixel(639, 0), 0xFF00FF00u);
        Graphics_Set3DMode(false);
    }
}

TEST_F(ViewArea, DepthIsKeptOnlyIn3DOrCameraMode)
{
    // In either mode depth is limited to -16000..16000, so 20000 is stored as 16000 and 123 passes
    // unchanged. With both off it becomes 0, and NaN gives 0 as well.
    struct Case {
        bool mode3D, cameraMode;
        float z, stored;
    };
    const Case cases[] = {{true, false, 20000, 16000}, {false, true, 20000, 16000}, {false, true, -20000, -16000},
        {false, false, 20000, 0}, {true, false, 123, 123}, {true, false, std::nanf(""), 0}};
    for (const Case& c : cases) {
        // Both flags are set for each case, so none inherits a mode from the one before.
        Graphics_Set3DMode(c.mode3D);
        GameData_NewFormat = c.cameraMode;
        Graphics_SetDepth(c.z);
        EXPECT_EQ(Graphics_GetDepth(), c.stored) << c.z << " 3d " << c.mode3D << " camera " << c.cameraMode;
    }
}

TEST_F(ViewArea, ScriptFloatsSaturateIntoTheVisibleRectangle)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Converting NaN or an out-of-range float to int is undefined in C++, so the edges must be
    // limited first. NaN becomes 0, and the bottom edge is -inf + 1e30, still -inf, hence
    // INT32_MIN.
    Graphics_SetVisibleRect(std::nanf(""), -inf, inf, 1e30f, 0);
    int32_t r[4];
    Graphics_VisibleRect(r);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], INT32_MIN);
    EXPECT_EQ(r[2], 0); // NaN + inf
    EXPECT_EQ(r[3], INT32_MIN);
    // Turned by 45 degrees, the half extent grows from 1.5e9 to about 2.12e9, which puts the right
    // and bottom edges near 3.6e9, past INT32_MAX.
    Graphics_SetVisibleRect(0, 0, 3e9f, 3e9f, 45);
    Graphics_VisibleRect(r);
    EXPECT_EQ(r[2], INT32_MAX);
    EXPECT_EQ(r[3], INT32_MAX);
}

TEST_F(ViewArea, WorldStackTopAndDiscardOnAnEmptyStackDoNothing)
{
    // A world other than identity, so that a call resetting the matrix would be noticed.
    Graphics_WorldTranslation(5, 6, 0);
    Matrix before, after;
    Graphics_GetMatrix(MATRIX_WORLD, &before);
    Graphics_WorldStackTop();
    Graphics_WorldStackDiscard();
    EXPECT_TRUE(Graphics_WorldStackIsEmpty());
    EXPECT_FALSE(Graphics_WorldStackPop());
    Graphics_GetMatrix(MATRIX_WORLD, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

    // Fills the stack to its capacity with copies of the translated world; the next push must
    // report failure.
    for (int i = 0; i < WORLD_STACK_SIZE; i++)
        EXPECT_TRUE(Graphics_WorldStackPush()) << i;
    EXPECT_FALSE(Graphics_WorldStackPush());
    // Changes the current world so that the pop has something to undo. Matching the first matrix
    // byte for byte shows that the saved world came back.
    Graphics_WorldIdentity();
    EXPECT_TRUE(Graphics_WorldStackPop());
    Graphics_GetMatrix(MATRIX_WORLD, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

} // namespace
