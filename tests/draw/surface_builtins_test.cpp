// Surface builtins and screen capture through the builtin table: size checks and their messages, freeing
// and targets, pixels read back, drawing and copying, and PNG files read back with libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/rvalue.h"
#include "gpu/batch.h"
#include "draw/surface_builtins.h"
#include "gpu/gl_api.h"
#include "gpu/texture_page.h"
#include "gpu/graphics.h"
#include "graphics_builtin_fixture.h"
#include "os/load_save.h"
#include "gpu/camera.h"
#include "support/temp_dir.h"
#include "support/texel_colours.h"

namespace {


class SurfaceBuiltinsTest : public GraphicsBuiltinTest {
protected:
    void SetUp() override
    {
        GraphicsBuiltinTest::SetUp();
        // White at full alpha leaves drawn pixels untinted, so the tests can compare exact colours
        // whatever was set before them.
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(1.0f);
    }
    void TearDown() override
    {
        // Targets are popped first because a surface still on the stack counts as in use. This
        // also cleans up after a test that stopped between setting and resetting a target.
        while (g_Surfaces.depth > 0)
            Surface_ResetTarget();
        Surface_FreeAll();
        // The request is a global that the resize test leaves pending; it would otherwise carry
        // over into the next test.
        g_AppSurfaceRequests.resizePending = false;
        GraphicsBuiltinTest::TearDown();
    }
    // A new surface cleared to the colour (0xAABBGGRR).
    int32_t Filled(int32_t w, int32_t h, uint32_t colour)
    {
        int32_t id = int32_t(Get("surface_create", {V_Real(w), V_Real(h)}));
        EXPECT_EQ(Get("surface_set_target", {V_Real(id)}), 1);
        // Splits the packed colour into the two arguments: 0x7F00FF00 becomes colour 0x00FF00 and
        // alpha 127 / 255. A round trip through the surface must give the same byte again.
        Call("draw_clear_alpha", {V_Real(colour & 0xFFFFFF), V_Real((colour >> 24) / 255.0)});
        EXPECT_EQ(Get("surface_reset_target"), 1);
        return id;
    }
    uint32_t Pixel(int32_t id, int32_t x, int32_t y)
    {
        // The builtin returns a double, which holds every 32-bit value exactly, so no bits are
        // lost in the cast.
        return uint32_t(Get("surface_getpixel_ext", {V_Real(id), V_Real(x), V_Real(y)}));
    }
};

} // namespace

TEST_F(SurfaceBuiltinsTest, CreationRefusesImpossibleSizesAndMakesNothing)
{
    // A zero side has its own message; negative sides and sides above 8192 share the other. The
    // 2147483647 × 2 case has an area that does not fit in a signed 32-bit integer.
    const struct {
        double w, h;
        const char* message;
    } refused[] = {
        {0, 5, "Can't create a surface with either a width or height of 0"},
        {5, 0, "Can't create a surface with either a width or height of 0"},
        {-4, 5, "Invalid surface dimensions"},
        {5, 8193, "Invalid surface dimensions"},
        {2147483647.0, 2, "Invalid surface dimensions"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(Call("surface_create", {V_Real(r.w), V_Real(r.h)}), r.message) << r.w << " x " << r.h;
        // Each size is tried a second time with the error caught, because Call only yields the
        // message. This pass checks the value a script gets back, -1, and that no slot was used
        // up.
        CatchingScope catching;
        int32_t before = g_Surfaces.count;
        EXPECT_EQ(Get("surface_create", {V_Real(r.w), V_Real(r.h)}), -1) << r.w << " x " << r.h;
        EXPECT_EQ(g_Surfaces.count, before) << "no surface is made";
    }
    {
        CatchingScope catching;
        // The size is valid here, so the refusal comes from the function itself and not from the
        // size checks.
        EXPECT_EQ(Get("surface_create_ext", {V_Real(8), V_Real(8), V_Real(0)}), -1);
        EXPECT_TRUE(g_ErrorFlag);
    }
    EXPECT_EQ(Call("surface_create_ext", {V_Real(8), V_Real(8), V_Real(0)}), "surface_create_ext() not supported");

    int32_t id = int32_t(Get("surface_create", {V_Real(12), V_Real(7)}));
    EXPECT_EQ(Get("surface_exists", {V_Real(id)}), 1);
    EXPECT_EQ(Get("surface_get_width", {V_Real(id)}), 12);
    EXPECT_EQ(Get("surface_get_height", {V_Real(id)}), 7);
    // An index well past the surfaces made here: the size query answers -1 and the existence query
    // 0, without raising.
    EXPECT_EQ(Get("surface_get_width", {V_Real(id + 50)}), -1);
    EXPECT_EQ(Get("surface_exists", {V_Real(id + 50)}), 0);
}

TEST_F(SurfaceBuiltinsTest, ResizeChecksSidesAndTheApplicationSurfaceOnlyRecords)
{
    int32_t id = Filled(4, 4, RED);
    // 8192 is the largest side allowed; the loop below starts one above it.
    EXPECT_EQ(Get("surface_resize", {V_Real(id), V_Real(8192), V_Real(1)}), 1);
    EXPECT_EQ(Get("surface_get_width", {V_Real(id)}), 8192);
    // Zero gets the general message here, unlike in surface_create, where it has a separate one.
    for (double w : {8193.0, 0.0, -1.0})
        EXPECT_EQ(Call("surface_resize", {V_Real(id), V_Real(w), V_Real(4)}), "Invalid surface dimensions") << w;
    EXPECT_EQ(Call("surface_resize", {V_Real(id + 50), V_Real(4), V_Real(4)}), "Surface does not exist");

    int32_t app = Filled(16, 16, RED);
    // Making an ordinary surface the application surface is enough to switch surface_resize to its
    // deferred path.
    g_ApplicationSurface = app;
    EXPECT_EQ(Get("surface_resize", {V_Real(app), V_Real(40), V_Real(30)}), 1);
    // Room drawing applies the request at the start of its next frame.
    EXPECT_TRUE(g_AppSurfaceRequests.resizePending);
    EXPECT_EQ(g_AppSurfaceRequests.pendingWidth, 40);
    EXPECT_EQ(g_AppSurfaceRequests.pendingHeight, 30);
    EXPECT_EQ(Surface_Get(app)->width, 16) << "the surface itself waits for the next frame";
    // The global is put back, since its surface is freed in TearDown and a later test must not
    // find a stale index.
    g_ApplicationSurface = -1;
}

TEST_F(SurfaceBuiltinsTest, FreeingAndTargets)
{
    EXPECT_EQ(Call("surface_free", {V_Real(-1)}), "<none>");
    int32_t id = Filled(8, 8, RED);
    // Nothing is set yet, so both queries answer -1, even for a target index other than 0.
    EXPECT_EQ(Get("surface_get_target_ext", {V_Real(4)}), -1);
    EXPECT_EQ(Get("surface_get_target"), -1);
    ASSERT_TRUE(F_SurfaceSetTarget(id));
    EXPECT_EQ(Get("surface_get_target"), id);
    EXPECT_EQ(Get("surface_get_target_ext", {V_Real(0)}), id);
    // The refusal must leave the surface intact and still on the stack, which the existence check
    // and the single successful reset below confirm.
    EXPECT_EQ(Call("surface_free", {V_Real(id)}),
        "Surface in use via surface_set_target(). It can not be freed until it has been removed from the surface "
        "stack.");
    EXPECT_EQ(Get("surface_exists", {V_Real(id)}), 1);
    EXPECT_EQ(Get("surface_reset_target"), 1);
    // That reset emptied the stack, so one more has nothing to pop and raises instead of being
    // ignored.
    EXPECT_EQ(Call("surface_reset_target", {}),
        "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
    EXPECT_EQ(Call("surface_free", {V_Real(id)}), "<none>");
    EXPECT_EQ(Get("surface_exists", {V_Real(id)}), 0);

    // The switch decides whether a surface made after it gets a depth and stencil buffer.
    struct DepthCase {
        // A negative value means that the switch is not touched, so the first case sees its
        // initial state. The order matters: the last case turns it back to 0 and leaves depth
        // buffers enabled for later tests.
        double disable;
        double reads;
        bool depth;
    };
    const DepthCase depthCases[] = {{-1, 0, true}, {1, 1, false}, {0, 0, true}};
    for (const DepthCase& c : depthCases) {
        SCOPED_TRACE(c.disable);
        if (c.disable >= 0)
            Call("surface_depth_disable", {V_Real(c.disable)});
        EXPECT_EQ(Get("surface_get_depth_disable"), c.reads);
        int32_t made = int32_t(Get("surface_create", {V_Real(8), V_Real(8)}));
        const GLTexture* texture = Texture_GetGLTexture(Surface_GetTexture(made));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ((texture->flags & (GLTEX_DEPTH | GLTEX_DEPTH_STENCIL)) != 0, c.depth);
        // The flags only record what was intended; asking GL whether the renderbuffer exists shows
        // that it was really created, or really left out.
        EXPECT_EQ(texture->depthStencil > 0 && glIsRenderbuffer(GLuint(texture->depthStencil)), c.depth);
        Call("surface_free", {V_Real(made)});
    }
}

TEST_F(SurfaceBuiltinsTest, PixelsClearsAndTextures)
{
    int32_t id = Filled(8, 8, RED);
    // The plain query returns the colour without alpha, so opaque red is 255. The extended one
    // adds alpha in the top byte: 0xFF0000FF is 4278190335.
    EXPECT_EQ(Get("surface_getpixel", {V_Real(id), V_Real(3), V_Real(3)}), 255);
    EXPECT_EQ(Get("surface_getpixel_ext", {V_Real(id), V_Real(3), V_Real(3)}), 4278190335.0);
    // Coordinates one step outside, on the left and on the right of an 8-wide surface, read as 0
    // instead of raising or wrapping to another row.
    EXPECT_EQ(Pixel(id, -1, 3), 0u);
    EXPECT_EQ(Pixel(id, 8, 0), 0u);

    // A clear with alpha 0 leaves transparent pixels on a surface.
    int32_t clear = Filled(8, 8, 0x00336699u);
    // The colour bits survive although alpha is 0, so the clear writes its value as it is and
    // neither blends nor multiplies by alpha.
    EXPECT_EQ(Pixel(clear, 0, 0), 0x00336699u);

    RValue texture;
    Call("surface_get_texture", {V_Real(id)}, &texture);
    EXPECT_EQ(texture.kind, VALUE_PTR);
    // The pointer value is the texture's index cast to a pointer, not an address, so it must be
    // compared as an integer and never dereferenced.
    EXPECT_EQ(reinterpret_cast<intptr_t>(texture.ptr), intptr_t(Surface_GetTexture(id)));
    Call("surface_get_texture", {V_Real(id + 50)}, &texture);
    EXPECT_EQ(texture.kind, VALUE_PTR);
    // A missing surface does not raise here: the script gets a pointer value that holds -1.
    EXPECT_EQ(reinterpret_cast<intptr_t>(texture.ptr), -1);
}

TEST_F(SurfaceBuiltinsTest, EveryUseOfAMissingSurfaceRaises)
{
    const double missing = 77;
    const struct {
        const char* name;
        // Each entry has a full argument list for its builtin, so the error can only come from the
        // surface lookup and not from a missing argument.
        std::vector<double> args;
    } uses[] = {
        {"draw_surface", {missing, 0, 0}},
        {"draw_surface_ext", {missing, 0, 0, 1, 1, 0, 0xFFFFFF, 1}},
        {"draw_surface_stretched", {missing, 0, 0, 4, 4}},
        {"draw_surface_stretched_ext", {missing, 0, 0, 4, 4, 0xFFFFFF, 1}},
        {"draw_surface_part", {missing, 0, 0, 4, 4, 0, 0}},
        {"draw_surface_part_ext", {missing, 0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFF, 1}},
        {"draw_surface_general", {missing, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
        {"draw_surface_tiled", {missing, 0, 0}},
        {"draw_surface_tiled_ext", {missing, 0, 0, 1, 1, 0xFFFFFF, 1}},
        {"surface_getpixel", {missing, 0, 0}},
        {"surface_getpixel_ext", {missing, 0, 0}},
        {"surface_copy", {missing, 0, 0, missing}},
        {"surface_copy_part", {missing, 0, 0, missing, 0, 0, 4, 4}},
    };
    int32_t present = Filled(4, 4, RED);
    for (const auto& use : uses) {
        std::vector<RValue> args;
        for (double a : use.args)
            args.push_back(V_Real(a));
        EXPECT_EQ(Call(use.name, args), "Trying to use non-existing surface.") << use.name;
    }
    // Either side of a copy may be the missing one.
    EXPECT_EQ(Call("surface_copy", {V_Real(present), V_Real(0), V_Real(0), V_Real(missing)}),
        "Trying to use non-existing surface.");
    // The save functions take a file name as well, so they do not fit the table of plain numbers
    // and are called separately.
    EXPECT_EQ(Call("surface_save", {V_Real(missing), V_String("x.png")}), "Trying to use non-existing surface.");
    EXPECT_EQ(Call("surface_save_part", {V_Real(missing), V_String("x.png"), V_Real(0), V_Real(0), V_Real(1),
                  V_Real(1)}),
        "Trying to use non-existing surface.");
    // The refused draws must stop before they queue geometry, or a later flush would draw it.
    EXPECT_EQ(g_Batch.count, 0);
}

TEST_F(SurfaceBuiltinsTest, DrawingAndCopyingPutTheSourcePixelsWhereAsked)
{
    int32_t source = Filled(8, 8, GREEN);
    ASSERT_EQ(Get("surface_set_target", {V_Real(source)}), 1);
    Call("draw_set_colour", {V_Real(0x0000FF)});
    // Only the lower right quarter, from (4, 4) to (7, 7), becomes red. Since the image is not
    // symmetric, a flipped or shifted copy would show in the pixels below.
    Call("draw_rectangle", {V_Real(4), V_Real(4), V_Real(7), V_Real(7), V_Real(0)});
    Call("draw_set_colour", {V_Real(0xFFFFFF)});
    ASSERT_EQ(Get("surface_reset_target"), 1);
    ASSERT_EQ(Pixel(source, 4, 4), RED);
    ASSERT_EQ(Pixel(source, 3, 4), GREEN);

    int32_t dest = Filled(32, 32, BLUE);
    Call("surface_copy", {V_Real(dest), V_Real(10), V_Real(12), V_Real(source)});
    const struct {
        int32_t x, y;
        // Destination minus (10, 12) gives the source pixel: (14, 16) is source (4, 4), red, and
        // (17, 19) is source (7, 7). The blue points lie just outside the copied 8 × 8 area: x 9,
        // x 18 and y 20.
        uint32_t expected;
    } whole[] = {{10, 12, GREEN}, {14, 16, RED}, {17, 19, RED}, {13, 15, GREEN}, {18, 12, BLUE}, {9, 12, BLUE},
        {10, 20, BLUE}};
    for (const auto& p : whole)
        EXPECT_EQ(Pixel(dest, p.x, p.y), p.expected) << p.x << "," << p.y;

    // Copies just the red quarter to the corner. The blue pixels at x 4 and y 4 show that the size
    // was respected as well as the source offset.
    Call("surface_copy_part", {V_Real(dest), V_Real(0), V_Real(0), V_Real(source), V_Real(4), V_Real(4), V_Real(4),
                                  V_Real(4)});
    EXPECT_EQ(Pixel(dest, 0, 0), RED);
    EXPECT_EQ(Pixel(dest, 3, 3), RED);
    EXPECT_EQ(Pixel(dest, 4, 0), BLUE);
    EXPECT_EQ(Pixel(dest, 0, 4), BLUE);

    // Blending is off during a copy: transparent source pixels replace the destination's.
    int32_t clear = Filled(4, 4, 0x00000000u);
    // The area at (20, 0) was blue before. With blending on, a fully transparent source would have
    // left it blue.
    Call("surface_copy", {V_Real(dest), V_Real(20), V_Real(0), V_Real(clear)});
    EXPECT_EQ(Pixel(dest, 21, 1), 0u);

    // Drawn onto the window, the surface shows upright where asked.
    Call("draw_clear", {V_Real(0)});
    Call("draw_surface", {V_Real(source), V_Real(100), V_Real(50)});
    // Draws are collected in a batch, so it has to be flushed before the window's pixels are read.
    Graphics_Flush();
    EXPECT_EQ(GLFixture_Pixel(100, 50), GREEN);
    EXPECT_EQ(GLFixture_Pixel(104, 54), RED);
    EXPECT_EQ(GLFixture_Pixel(107, 57), RED);
    // The surface covers 100 to 107 and 50 to 57, so this is the first pixel past its corner and
    // must still have the black of the clear.
    EXPECT_EQ(GLFixture_Pixel(108, 58), 0xFF000000u);
}

namespace {

// The surface tests with HOME in a scratch directory and the save area under it.
class SurfaceFilesTest : public SurfaceBuiltinsTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinsTest::SetUp();
        const char* home = std::getenv("HOME");
        // Copied at once, because setenv below may invalidate the pointer that getenv returned.
        m_oldHome = home ? home : "";
        std::string scratch = m_dir.File("home");
        ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
        // The save area is resolved from HOME, so the variable is redirected before the sandbox
        // and the game name are set. Files then land in the scratch directory and not in the real
        // home.
        setenv("HOME", scratch.c_str(), 1);
        SavePrePend_Set(nullptr);
        SaveArea_SetSandbox(true);
        SaveArea_SetGameName("g");
    }
    void TearDown() override
    {
        SaveArea_SetGameName(nullptr);
        SavePrePend_Set(nullptr);
        setenv("HOME", m_oldHome.c_str(), 1);
        SurfaceBuiltinsTest::TearDown();
    }
    // Uses the engine's own path resolution, so the tests look where the builtins write without
    // repeating the directory rules.
    std::string SavePath(const char* name)
    {
        char path[2048];
        EXPECT_EQ(LoadSave_ResolveSavePath(path, sizeof path, name), 0);
        return path;
    }
    // The file's size and RGBA pixels; width 0 when there is no readable file.
    struct Image {
        uint32_t width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };
    Image Read(const char* name)
    {
        Image out;
        png_image image{};
        // The simplified libpng interface requires a zeroed structure with the version filled in
        // before the first call.
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, SavePath(name).c_str()))
            return out;
        // Chosen after the header has been read, since that call fills in the file's own format.
        // One pixel is then four bytes, which a little-endian machine reads as 0xAABBGGRR, the
        // layout of the colour constants.
        image.format = PNG_FORMAT_RGBA;
        out.pixels.resize(size_t(image.width) * image.height);
        if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
            return out;
        // The size is stored only after a complete decode, so a file with a good header but
        // damaged data also reports width 0.
        out.width = image.width;
        out.height = image.height;
        return out;
    }
    TempDir m_dir;
    std::string m_oldHome;
};

} // namespace

TEST_F(SurfaceFilesTest, SurfaceSavesKeepAlpha)
{
    int32_t id = Filled(6, 3, 0x7F00FF00u);
    Call("surface_save", {V_Real(id), V_String("whole.png")});
    Image whole = Read("whole.png");
    ASSERT_EQ(whole.width, 6u);
    ASSERT_EQ(whole.height, 3u);
    EXPECT_EQ(whole.pixels[0], 0x7F00FF00u);
    // The last of the 6 * 3 = 18 pixels. Together with the first it shows that the whole area was
    // written and that alpha 0x7F was not forced to opaque.
    EXPECT_EQ(whole.pixels[17], 0x7F00FF00u);

    // The part lies wholly inside the 6 × 3 surface, so it keeps its full 2 × 2 size.
    Call("surface_save_part", {V_Real(id), V_String("part.png"), V_Real(1), V_Real(1), V_Real(2), V_Real(2)});
    Image part = Read("part.png");
    EXPECT_EQ(part.width, 2u);
    EXPECT_EQ(part.height, 2u);
}

TEST_F(SurfaceFilesTest, ScreenSavesAreOpaqueAndClippedToTheWindow)
{
    Call("draw_clear_alpha", {V_Real(0x112233), V_Real(0)});
    Call("screen_save", {V_String("screen.png")});
    Image screen = Read("screen.png");
    ASSERT_EQ(screen.width, uint32_t(WIDTH));
    ASSERT_EQ(screen.height, uint32_t(HEIGHT));
    // The window was cleared with alpha 0, yet the file must have 0xFF: a screen capture drops the
    // window's alpha but keeps the colour.
    EXPECT_EQ(screen.pixels[0], 0xFF112233u);

    Call("draw_set_colour", {V_Real(0x0000FF)});
    // Marks window column 0 in red, so that the clipped capture below shows which column it begins
    // with.
    Call("draw_rectangle", {V_Real(0), V_Real(0), V_Real(0), V_Real(HEIGHT), V_Real(0)});
    Call("screen_save_part", {V_String("s.png"), V_Real(-10), V_Real(0), V_Real(20), V_Real(HEIGHT)});
    Image strip = Read("s.png");
    // The request covers x from -10 to 9. The ten columns left of the window are cut off, not
    // filled, so 20 shrinks to 10.
    ASSERT_EQ(strip.width, 10u);
    ASSERT_EQ(strip.height, uint32_t(HEIGHT));
    EXPECT_EQ(strip.pixels[0], RED) << "the strip starts at window x 0";
    EXPECT_EQ(strip.pixels[1], 0xFF112233u);

    // A rectangle starting exactly at WIDTH already has no column inside the window, because the
    // last one is WIDTH - 1.
    for (double x : {double(WIDTH), 700.0}) {
        Call("screen_save_part", {V_String("none.png"), V_Real(x), V_Real(0), V_Real(20), V_Real(20)});
        struct stat info;
        EXPECT_NE(stat(SavePath("none.png").c_str(), &info), 0) << "a rectangle clipped to nothing writes no file";
    }
    // The same on the left side: from -30 with width 20 the rectangle ends before x -10, so
    // nothing of it reaches the window.
    Call("screen_save_part", {V_String("none.png"), V_Real(-30), V_Real(0), V_Real(20), V_Real(20)});
    struct stat info;
    EXPECT_NE(stat(SavePath("none.png").c_str(), &info), 0);
}
