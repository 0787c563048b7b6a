// A game window of a chosen size on the X server with the graphics back end started on it: pixel
// reads of the window and of framebuffers, and small flat-colour programs that draw into several
// outputs at once, past the batch.
#pragma once
#include <cstdint>

// The game window of this size, made through CreateDesktopWindow or the one of that size already open
// (also after the start-up forgot it), with the back end started on it afresh. False without a
// display or a context.
bool GLFixture_Window(int32_t width, int32_t height);
// GLFixture_Window with the window cleared to opaque black.
bool GLFixture_Open(int32_t width, int32_t height);
// Stops the back end and destroys the window.
void GLFixture_Close();
// The window pixel at (x, y), y counted from the top, as 0xAABBGGRR.
uint32_t GLFixture_Pixel(int32_t x, int32_t y);
// The pixel of a framebuffer at (x, row), row counted in GL order from the bottom; the current
// framebuffer stays bound for drawing.
uint32_t GLFixture_FramebufferPixel(int32_t framebuffer, int32_t x, int32_t row);
// A program drawing a flat colour through the back end's world × view × projection matrix; with two
// outputs it writes its first colour to draw buffer 0 and its second to draw buffer 1.
uint32_t GLFixture_ColourProgram(bool twoOutputs);
// Triangles of (x, y) room points drawn with the program, colours 0xAABBGGRR; sends the pending render
// state first, as a batch would.
void GLFixture_DrawTriangles(uint32_t program, const float* xy, int32_t vertexCount, uint32_t colour,
    uint32_t secondColour = 0);
void GLFixture_DeleteProgram(uint32_t program);

#include <gtest/gtest.h>

#include "gpu/graphics.h"
#include "gpu/texture_page.h"

// Each case gets a 640 × 480 window with the back end started afresh and the window cleared to opaque
// black. The window stays open until the process ends: Mesa's own leaks can be named only while its
// driver is still loaded.
class GLWindowTest : public ::testing::Test {
protected:
    static constexpr int32_t WIDTH = 640;
    static constexpr int32_t HEIGHT = 480;
    void SetUp() override { ASSERT_TRUE(GLFixture_Open(WIDTH, HEIGHT)) << "needs an X server with GLX"; }
    // The white page goes with the table, so suites after this one start with no pages.
    static void TearDownTestSuite()
    {
        Graphics_Shutdown();
        Texture_FreeAll();
    }
};
