// Surfaces: ids, drawing into one and showing it, the surface stack with its saved state, resizing in use
// and copying a region that leaves the surface.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "camera_support.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/image.h"
#include "gpu/render_target.h"
#include "gpu/texture_page.h"
#include "gpu/camera.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"
#include "support/texel_colours.h"

namespace {


// Gives each test a window, full alpha and a plain colour program, and afterwards unwinds whatever
// the test left on the surface stack. Tests may therefore end with targets still set.
class SurfaceTest : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        Draw_SetAlpha(1.0f);
        m_program = GLFixture_ColourProgram(false);
    }
    void TearDown() override
    {
        // Cleared before the pops below, because a pop to the window while the flag is set would
        // set up the GUI.
        g_DrawingGUI = false;
        // Each reset lowers the depth by one, so the loop ends at the window. It runs before
        // Surface_FreeAll, since the entries refer to surfaces by id.
        while (g_Surfaces.depth > 0)
            Surface_ResetTarget();
        GLFixture_DeleteProgram(m_program);
        Surface_FreeAll();
    }
    // Draws a filled rectangle as two triangles that share the diagonal from (x0, y0) to (x1, y1),
    // six vertices in all, into the current target.
    void Quad(float x0, float y0, float x1, float y1, uint32_t colour)
    {
        const float xy[] = {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1};
        GLFixture_DrawTriangles(m_program, xy, 6, colour);
    }
    // Returns x, y, width and height as one array, so a test can compare the whole viewport at
    // once.
    static std::array<int32_t, 4> Viewport()
    {
        return {g_Graphics.userViewport[0], g_Graphics.userViewport[1], g_Graphics.userViewport[2],
            g_Graphics.userViewport[3]};
    }
    uint32_t m_program = 0;
};

} // namespace

TEST_F(SurfaceTest, IdsCountUpAndAreNeverReused)
{
    // An id of -1 asks for a new surface; a valid id would re-create that one.
    int32_t first = Surface_Create(64, 64, -1);
    ASSERT_GE(first, 0);
    int32_t second = Surface_Create(64, 64, -1);
    EXPECT_EQ(second, first + 1);
    Surface_Free(first, false);
    EXPECT_FALSE(Surface_Exists(first));
    // The freed id is not handed out again, so an old id kept by a script cannot end up naming a
    // different surface.
    EXPECT_EQ(Surface_Create(64, 64, -1), second + 1);
    EXPECT_EQ(Surface_GetWidth(second), 64);
    EXPECT_EQ(Surface_GetWidth(first), -1);
    // A re-create that fails removes the surface.
    EXPECT_EQ(Surface_Create(1 << 20, 4, second), -1);
    EXPECT_FALSE(Surface_Exists(second));
}

// The extended form passes its format kind to the page; dropping a texture leaves the
// targets and frees the page but keeps the record as it was.
TEST_F(SurfaceTest, TheExtendedFormAndDroppingATexture)
{
    // Each kind is paired with the texture format its page must report. Kind 4 gives the same
    // format as the plain create below.
    struct Case {
        int32_t kind, format;
    } cases[] = {{1, 12}, {2, 13}, {4, GLTEX_FORMAT_RGBA8}};
    for (const Case& c : cases) {
        int32_t id = Surface_CreateExt(16, 8, -1, c.kind);
        ASSERT_GE(id, 0) << c.kind;
        GLTexture* texture = Texture_GetGLTexture(Surface_GetTexture(id));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->format, c.format) << c.kind;
        EXPECT_EQ(Surface_GetWidth(id), 16);
    }
    EXPECT_EQ(Texture_GetGLTexture(Surface_GetTexture(Surface_Create(4, 4, -1)))->format, GLTEX_FORMAT_RGBA8);

    int32_t id = Surface_Create(32, 32, -1);
    int32_t page = Surface_GetTexture(id);
    // The surface is made the target first, so that the drop has to take it out of use as well as
    // free its page.
    ASSERT_TRUE(Surface_SetTarget(0, id));
    CSurface* record = Surface_DropTexture(id);
    // The returned record is still the one in the table: the surface keeps its id after losing its
    // texture.
    ASSERT_EQ(record, Surface_Get(id));
    EXPECT_EQ(Surface_GetTarget(), -1) << "no longer drawn into";
    EXPECT_FALSE(Texture_Exists(page));
    EXPECT_EQ(record->texturePage, page) << "the index stays";
    EXPECT_EQ(record->width, 32);
    EXPECT_EQ(Surface_DropTexture(id + 100), nullptr);
}

TEST_F(SurfaceTest, RedDrawnIntoTheTopHalfShowsUprightWhereTheSurfaceIsDrawn)
{
    int32_t id = Surface_Create(32, 32, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    // Blue fills all 32 rows, then red covers rows 0 to 15, so an upside-down surface would show
    // blue on top.
    Quad(0, 0, 32, 32, BLUE);
    Quad(0, 0, 32, 16, RED);
    ASSERT_TRUE(Surface_ResetTarget());
    Surface_Draw(id, 10, 10);
    // The surface draw waits in the batch, so it has to be flushed before pixels are read back.
    Graphics_Flush();
    // Drawn at (10, 10), the surface covers 10 to 41 both ways. Its red rows 0 to 15 land on 10 to
    // 25, and the blue ones start at 26.
    for (auto [x, y] : {std::pair{10, 10}, {41, 10}, {25, 25}})
        EXPECT_EQ(GLFixture_Pixel(x, y), RED) << x << "," << y;
    for (auto [x, y] : {std::pair{10, 26}, {41, 41}})
        EXPECT_EQ(GLFixture_Pixel(x, y), BLUE) << x << "," << y;
    // One pixel outside two opposite corners, the window is still black.
    EXPECT_EQ(GLFixture_Pixel(9, 9), 0xFF000000u);
    EXPECT_EQ(GLFixture_Pixel(42, 42), 0xFF000000u);
}

TEST_F(SurfaceTest, SeventeenEntriesFitAndPopBackToTheFirstViewportAndView)
{
    // The values differ from the surfaces' own, so the final checks can tell a restored state from
    // one left by a surface.
    Graphics_SetViewport(5, 6, 300, 200);
    Graphics_SetViewArea(7, 8, 300, 200, 0);
    // The two sizes let the viewport width, 16 or 24, tell which surface is the target.
    int32_t a = Surface_Create(16, 16, -1), b = Surface_Create(24, 24, -1);
    // Even steps take a and odd ones b, so no set repeats the target already in place. The last
    // step, 16, is even, which is why a is the target afterwards.
    for (int i = 0; i < SURFACE_STACK_SIZE; i++)
        ASSERT_TRUE(Surface_SetTarget(0, i % 2 ? b : a)) << i;
    EXPECT_EQ(Raised([&] { Surface_SetTarget(0, a); }),
        "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    // The refused set changes neither the depth nor the target.
    EXPECT_EQ(g_Surfaces.depth, SURFACE_STACK_SIZE);
    EXPECT_EQ(Surface_GetTarget(), a);
    // Popping entry i brings back the target set at step i - 1: the first pop has i = 16 and
    // returns to step 15, which is b with width 24. The pop to the window is made after the loop.
    for (int i = SURFACE_STACK_SIZE - 1; i > 0; i--) {
        ASSERT_TRUE(Surface_ResetTarget());
        EXPECT_EQ(Surface_GetTarget(), (i - 1) % 2 ? b : a) << i;
        EXPECT_EQ(Viewport()[2], (i - 1) % 2 ? 24 : 16) << i;
    }
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Surface_GetTarget(), -1);
    EXPECT_EQ(Viewport(), (std::array<int32_t, 4>{5, 6, 300, 200}));
    const float area[5] = {7, 8, 300, 200, 0};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(g_Transform.viewArea[i], area[i]) << i;
    EXPECT_EQ(g_Transform.flipSign, 1.0f);
    EXPECT_EQ(Raised([] { Surface_ResetTarget(); }),
        "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
}

TEST_F(SurfaceTest, OtherSlotsPushNothingAndASlotZeroPopRestoresThem)
{
    int32_t a = Surface_Create(16, 16, -1), b = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, a));
    // A slot other than 0 changes its target inside the entry that slot 0 pushed, so the depth
    // stays 1.
    ASSERT_TRUE(Surface_SetTarget(2, b));
    EXPECT_EQ(g_Surfaces.depth, 1);
    EXPECT_EQ(Surface_GetTargetExt(2), b);
    // The entry holds the targets from before the slot 0 set, when slot 2 was empty. Restoring
    // that -1 is what takes b out again.
    EXPECT_EQ(g_Surfaces.stack[0].savedTargets[2], -1);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Surface_GetTargetExt(2), -1);
    // Slot numbers past the last read as having no target, and setting one is refused.
    EXPECT_EQ(Surface_GetTargetExt(7), -1);
    EXPECT_FALSE(Surface_SetTarget(4, a));

    // Setting the target already in place pushes an entry and pops it without GPU work.
    ASSERT_TRUE(Surface_SetTarget(0, a));
    int32_t top = g_RenderTargets.top;
    ASSERT_TRUE(Surface_SetTarget(0, a));
    EXPECT_EQ(g_Surfaces.depth, 2);
    EXPECT_EQ(g_RenderTargets.top, top);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Surface_GetTarget(), a);
    EXPECT_EQ(g_RenderTargets.top, top);
}

TEST_F(SurfaceTest, ASurfaceSavedInTheStackCannotBeResized)
{
    int32_t a = Surface_Create(16, 16, -1), b = Surface_Create(16, 16, -1), c = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, a));
    // Now b is the target and a is only remembered by the second entry, which the pop will need
    // again.
    ASSERT_TRUE(Surface_SetTarget(0, b));
    EXPECT_EQ(Raised([&] { Surface_Resize(a, 32, 32); }),
        "Surface in use via surface_set_target(). It can not be resized until it has been removed from the surface "
        "stack.");
    EXPECT_EQ(Surface_GetWidth(a), 16);
    // c is neither a target nor saved in an entry, so its resize goes through.
    EXPECT_TRUE(Surface_Resize(c, 40, 20));
    EXPECT_EQ(Surface_GetWidth(c), 40);
    EXPECT_EQ(Surface_GetHeight(c), 20);
}

TEST_F(SurfaceTest, APopToTheWindowDuringTheGuiPassSetsUpTheGui)
{
    int32_t a = Surface_Create(16, 16, -1);
    // A viewport unlike the window's size, so that restoring it by mistake would show in the
    // result.
    Graphics_SetViewport(0, 0, 100, 100);
    g_DrawingGUI = true;
    ASSERT_TRUE(Surface_SetTarget(0, a));
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Viewport(), (std::array<int32_t, 4>{0, 0, WIDTH, HEIGHT})) << "the GUI set-up, not the saved viewport";
}

TEST_F(SurfaceTest, InCameraModeThePushPointsTheDefaultCameraAndThePopRestores)
{
    // The camera path depends on this global, which outlives the test, so it is switched off again
    // at the end.
    GameData_NewFormat = true;
    CameraTest_Reset();
    CCamera* fallback = CameraManager_CreateCamera();
    g_DefaultCameraId = fallback->id;
    int32_t a = Surface_Create(64, 32, -1);
    // Without an active camera the entry holds no matrices: the pop restores the area alone.
    Graphics_SetViewArea(0, 0, 640, 480, 0);
    ASSERT_TRUE(Surface_SetTarget(0, a));
    // The push made the default camera active and gave it the surface's width, 64.
    EXPECT_EQ(CameraManager_GetActiveCamera(), fallback);
    EXPECT_EQ(fallback->viewWidth, 64.0f);
    EXPECT_FALSE(g_Surfaces.stack[0].hasMatrices);
    ASSERT_TRUE(Surface_ResetTarget());
    // The pop hands the camera the restored area's width again.
    EXPECT_EQ(fallback->viewWidth, 640.0f);
    EXPECT_NEAR(g_Transform.viewArea[2], 640.0f, 1e-2f);
    GameData_NewFormat = false;
    CameraTest_Reset();
}

TEST_F(SurfaceTest, ARegionOutsideTheSurfaceIsZeroWhereItLeavesIt)
{
    int32_t id = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, id));
    // Columns 0 to 7 are red and 8 to 15 green, so a shift of the copy shows as a moved edge.
    Quad(0, 0, 8, 16, RED);
    Quad(8, 0, 16, 16, GREEN);
    ASSERT_TRUE(Surface_ResetTarget());

    // The message goes to standard output, so the capture is wrapped tightly around the copy.
    testing::internal::CaptureStdout();
    TBitmap* bitmap = Surface_CopyRegionToBitmap(id, -10, 0, 20, 20);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Trying to grab data from outside surface bounds: x = -10, y = 0, w = 20, h = 20\n"),
        std::string::npos);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetPixelFormat(), BITMAP_FORMAT_32);
    ASSERT_EQ(bitmap->GetWidth(), 20);
    ASSERT_EQ(bitmap->GetHeight(), 20);
    // Fetches the row's pointer and copies out one four-byte pixel; memcpy avoids reading through
    // a wrongly typed pointer.
    auto at = [&](int x, int y) {
        uint8_t* line = nullptr;
        bitmap->GetScanLine(y, &line, nullptr);
        uint32_t c;
        std::memcpy(&c, line + x * 4, 4);
        return c;
    };
    for (int y = 0; y < 20; y++) {
        for (int x = 0; x < 20; x++) {
            // Bitmap column x is surface column x - 10. Columns 0 to 9 lie left of the surface, 10
            // to 17 are red 0 to 7, and 18 and 19 are green 8 and 9. Rows 16 to 19 lie below it.
            uint32_t expected = y >= 16 || x < 10 ? 0u : x < 18 ? RED : GREEN;
            ASSERT_EQ(at(x, y), expected) << x << "," << y;
        }
    }
    // The copy belongs to the caller and has to be deleted here.
    TBitmap::Delete(bitmap);
    // Script sizes that cannot be a region give nothing.
    for (const auto& [w, h] : {std::pair{0, 5}, {-4, 5}, {1 << 30, 1 << 30}})
        EXPECT_EQ(Surface_CopyRegionToBitmap(id, 0, 0, w, h), nullptr) << w << " x " << h;
    EXPECT_EQ(Surface_CopyRegionToBitmap(id + 100, 0, 0, 4, 4), nullptr);
}

// Every set pushes a surface entry, a refused one too, so that the script's reset that follows it pops
// the entry again and nothing on the GPU.
TEST_F(SurfaceTest, ARefusedRenderTargetPushKeepsItsEntryForTheReset)
{
    int32_t a = Surface_Create(16, 16, -1);
    ASSERT_TRUE(Surface_SetTarget(0, a));
    ASSERT_TRUE(Surface_ResetTarget());
    // The render-target stack full to its last level, as deep nesting elsewhere would leave it.
    int32_t top = g_RenderTargets.top;
    g_RenderTargets.top = RENDER_TARGET_STACK_SIZE - 1;
    // The same refusal is tried twice: once where the error is raised, and once inside a catching
    // scope, where the call returns false and sets the error flag.
    for (bool catching : {false, true}) {
        SCOPED_TRACE(catching);
        const char* full =
            "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().";
        if (catching) {
            CatchingScope scope;
            // Cleared first, so that a true value afterwards comes from the call below.
            g_ErrorFlag = false;
            EXPECT_FALSE(Surface_SetTarget(0, a));
            EXPECT_TRUE(g_ErrorFlag);
        } else {
            EXPECT_EQ(Raised([&] { Surface_SetTarget(0, a); }), full);
        }
        EXPECT_EQ(g_Surfaces.depth, 1);
        // No surface became the target, although the refused set did add its entry.
        EXPECT_EQ(Surface_GetTarget(), -1);
        EXPECT_EQ(g_RenderTargets.top, RENDER_TARGET_STACK_SIZE - 1);
        EXPECT_EQ(Raised([] { EXPECT_TRUE(Surface_ResetTarget()); }), "<none>");
        EXPECT_EQ(g_Surfaces.depth, 0);
        EXPECT_EQ(g_RenderTargets.top, RENDER_TARGET_STACK_SIZE - 1);
    }
    // The real level goes back before anything else uses the render-target stack.
    g_RenderTargets.top = top;
    EXPECT_EQ(Raised([] { Surface_ResetTarget(); }),
        "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
}
