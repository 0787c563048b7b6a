// The debug overlay: its timers and the measured rate, the panel's clicks and tap sequences, the text
// of its font on the pending vertices, and what each flag draws, read back from the window.
#include <gtest/gtest.h>
#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw/debug_overlay.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "os/timing.h"
#include "platform/input_state.h"
#include "platform/window.h"
#include "runner/game_header.h"
#include "runner/run_state.h"
#include "support/gl_fixture.h"

namespace {

class DebugOverlayTimers : public ::testing::Test {
protected:
    void TearDown() override
    {
        Timing_SetClockOffset(0);
        g_DebugOverlayFlags = 0;
        g_DebugOverlay.started = false;
    }
};

TEST_F(DebugOverlayTimers, FrameOpensTotalAndKeepsAtMost1024Timers)
{
    g_DebugOverlay.started = false;
    DebugOverlay_PushTimer(0xFF00FF00u, "early"); // begins the frame first
    ASSERT_EQ(g_DebugOverlay.timerCount, 2);
    EXPECT_STREQ(g_DebugOverlay.timers[0].label, "Total");
    EXPECT_EQ(g_DebugOverlay.timers[0].colour, 0xFF000080u);
    EXPECT_STREQ(g_DebugOverlay.timers[1].label, "early");

    DebugOverlay_BeginFrame();
    ASSERT_EQ(g_DebugOverlay.timerCount, 1) << "a frame starts with Total alone";
    for (int i = 1; i < DEBUG_OVERLAY_MAX_TIMERS; i++)
        DebugOverlay_PushTimer(uint32_t(i), "nested");
    EXPECT_EQ(g_DebugOverlay.timerCount, DEBUG_OVERLAY_MAX_TIMERS);
    DebugOverlay_PushTimer(0xFFFFFFFFu, "the 1,025th");
    DebugOverlay_PushTimer(0xFFFFFFFFu, "the 1,026th");
    EXPECT_EQ(g_DebugOverlay.timerCount, DEBUG_OVERLAY_MAX_TIMERS) << "not recorded";
    EXPECT_EQ(g_DebugOverlay.timers[DEBUG_OVERLAY_MAX_TIMERS - 1].end, 0);
    // The pops of the ignored pushes close nothing; the next pops close the timers they pair with.
    DebugOverlay_PopTimer();
    DebugOverlay_PopTimer();
    EXPECT_EQ(g_DebugOverlay.timers[DEBUG_OVERLAY_MAX_TIMERS - 1].end, 0);
    EXPECT_EQ(g_DebugOverlay.openCount, DEBUG_OVERLAY_MAX_TIMERS);
    DebugOverlay_PopTimer();
    EXPECT_NE(g_DebugOverlay.timers[DEBUG_OVERLAY_MAX_TIMERS - 1].end, 0) << "the innermost recorded one";
    EXPECT_EQ(g_DebugOverlay.timers[DEBUG_OVERLAY_MAX_TIMERS - 2].end, 0);
    EXPECT_EQ(g_DebugOverlay.openCount, DEBUG_OVERLAY_MAX_TIMERS - 1);
    // A new frame starts with nothing ignored, even when the last one ended inside an ignored push.
    DebugOverlay_PushTimer(0xFFFFFFFFu, "left open");
    DebugOverlay_BeginFrame();
    DebugOverlay_PushTimer(1u, "inner");
    DebugOverlay_PopTimer();
    EXPECT_NE(g_DebugOverlay.timers[1].end, 0);
}

TEST_F(DebugOverlayTimers, EndFrameStoresTheRateAndCountsTheFrame)
{
    g_DebugOverlayFlags = 0;
    uint32_t frames = g_DebugOverlay.frameCounter;
    DebugOverlay_BeginFrame();
    Timing_SetClockOffset(20000);
    DebugOverlay_EndFrame();
    EXPECT_EQ(g_DebugOverlay.frameCounter, frames + 1);
    EXPECT_GT(g_FpsReal, 45.0);
    EXPECT_LE(g_FpsReal, 50.0);
    EXPECT_EQ(g_FpsReal, double(g_DebugOverlay.rate));
    EXPECT_FALSE(g_DebugOverlay.started);
    float first = g_DebugOverlay.rate;

    // A frame measured as taking no time (here: less than none) counts as one microsecond.
    DebugOverlay_BeginFrame();
    g_DebugOverlay.timers[0].start += 5000000;
    DebugOverlay_EndFrame();
    EXPECT_EQ(g_FpsReal, 1000000.0);
    EXPECT_EQ(g_DebugOverlay.previousRate, first) << "the rate line shows the frame before";

    // No frame begun: nothing measured, nothing counted.
    DebugOverlay_EndFrame();
    EXPECT_EQ(g_DebugOverlay.frameCounter, frames + 2);
}

// Clicks of mouse button 1 on device 0, in window pixels of a 1280 x 960 device over a 640 x 480 back
// buffer.
class DebugOverlayInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = {g_DeviceWidth, g_DeviceHeight, g_Graphics.backBufferWidth, g_Graphics.backBufferHeight};
        g_DeviceWidth = 1280;
        g_DeviceHeight = 960;
        g_Graphics.backBufferWidth = 640;
        g_Graphics.backBufferHeight = 480;
        g_DebugOverlay.panelStep = 0;
        g_DebugOverlay.menuStep = 0;
        IO_Clear();
    }
    void TearDown() override
    {
        g_DeviceWidth = m_saved[0];
        g_DeviceHeight = m_saved[1];
        g_Graphics.backBufferWidth = m_saved[2];
        g_Graphics.backBufferHeight = m_saved[3];
        g_DebugOverlayFlags = 0;
        IO_Clear();
    }
    // A release at back-buffer pixel (x, y).
    static void Click(int x, int y)
    {
        g_Input.mouseX = x * 2;
        g_Input.mouseY = y * 2;
        g_Input.frame.mouseReleased[0][0] = 1;
        DebugOverlay_HandleInput();
        g_Input.frame.mouseReleased[0][0] = 0;
    }
    std::vector<int32_t> m_saved;
};

TEST_F(DebugOverlayInput, CloseAndTheMenuRowsChangeTheirFlags)
{
    struct Case {
        const char* name;
        uint32_t before;
        int x, y;
        uint32_t after;
    };
    const Case cases[] = {
        {"CLOSE hides panel and menu", 0x1 | 0x8 | 0x2, 600, 88, 0x2},
        {"CLOSE edges are outside", 0x1 | 0x8, 560, 88, 0x1 | 0x8},
        {"FPS row toggles the bars", 0x1 | 0x8 | 0x2, 20, 18, 0x1 | 0x8},
        {"FPS row again", 0x1 | 0x8, 20, 18, 0x1 | 0x8 | 0x2},
        {"AUDIO row toggles the audio view", 0x1 | 0x8, 20, 38, 0x1 | 0x8 | 0x10},
        {"rows need the menu", 0x1, 20, 18, 0x1},
    };
    for (const Case& c : cases) {
        g_DebugOverlayFlags = c.before;
        Click(c.x, c.y);
        EXPECT_EQ(g_DebugOverlayFlags, c.after) << c.name;
    }
    // A released button without a device size is not mapped at all.
    g_DeviceWidth = 0;
    g_DebugOverlayFlags = 0x1 | 0x8;
    Click(600, 88);
    EXPECT_EQ(g_DebugOverlayFlags, 0x1u | 0x8u);
    // Nothing without a release.
    g_DeviceWidth = 1280;
    g_Input.mouseX = 1200;
    g_Input.mouseY = 176;
    DebugOverlay_HandleInput();
    EXPECT_EQ(g_DebugOverlayFlags, 0x1u | 0x8u);
}

// Cells of the 10 x 10 grid as back-buffer points at their centres.
void Tap(int column, int row)
{
    g_Input.mouseX = (column * 64 + 32) * 2;
    g_Input.mouseY = (row * 48 + 24) * 2;
    g_Input.frame.mouseReleased[0][0] = 1;
    DebugOverlay_HandleInput();
    g_Input.frame.mouseReleased[0][0] = 0;
}

TEST_F(DebugOverlayInput, TapSequencesOpenThePanelInSevenCellsAndTheMenuInEight)
{
    const int panel[7][2] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}, {9, 0}, {9, 9}};
    const int menu[8][2] = {{0, 0}, {9, 0}, {0, 0}, {9, 0}, {0, 9}, {9, 9}, {0, 9}, {9, 9}};
    g_DebugOverlayFlags = 0x2;
    for (int i = 0; i < 6; i++)
        Tap(panel[i][0], panel[i][1]);
    EXPECT_EQ(g_DebugOverlayFlags, 0x2u) << "six cells are not enough";
    Tap(5, 5); // a wrong cell starts again
    Tap(panel[6][0], panel[6][1]);
    EXPECT_EQ(g_DebugOverlayFlags, 0x2u);
    for (int i = 0; i < 7; i++)
        Tap(panel[i][0] == 9 ? 8 : 1, panel[i][1] == 9 ? 8 : 1); // one cell off is within the tolerance
    EXPECT_EQ(g_DebugOverlayFlags, 0x3u) << "the panel opens";

    for (int i = 0; i < 7; i++)
        Tap(menu[i][0], menu[i][1]);
    EXPECT_EQ(g_DebugOverlayFlags, 0x3u);
    Tap(menu[7][0], menu[7][1]);
    EXPECT_EQ(g_DebugOverlayFlags, 0xBu) << "the menu opens with the eighth";
}

class DebugOverlayDrawing : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        DebugOverlay_Init();
        ASSERT_NE(g_DebugOverlay.fontTexture, nullptr);
        Graphics_Flush();
    }
    void TearDown() override
    {
        Graphics_ResetBatch();
        g_DebugOverlayFlags = 0;
        Timing_SetClockOffset(0);
        g_DebugOverlay.started = false;
    }
    static const BatchVertex* Pending(int32_t from) { return reinterpret_cast<const BatchVertex*>(g_Batch.memory) + from; }
};

TEST_F(DebugOverlayDrawing, TextAdvancesByGlyphAndGivesBackWhatItDidNotDraw)
{
    const DebugOverlayGlyph& a = g_DebugOverlay.glyphs[int('A')];
    ASSERT_GT(a.width, 0);
    struct Case {
        const char* text;
        float x;
        int32_t quads;
        float lastX; // x of the last quad's left edge
    };
    const Case cases[] = {
        {"A", 10, 1, 10},
        {"\tA", 10, 1, 64},     // a tab from 10 moves the pen to 64
        {"\tA", 64, 1, 64},     // already on a multiple: it stays
        {"\t\tA", 70, 1, 128}, // the second tab finds the pen on a multiple
        {" A", 10, 1, float(10 + g_DebugOverlay.glyphs[int(' ')].width)},
        {"\x89\xff" "A", 10, 1, 10}, // codes above 136 draw nothing and have no width here
        {"AA", 10, 2, float(10 + a.width)},
    };
    for (const Case& c : cases) {
        Graphics_ResetBatch();
        DebugOverlay_DrawTextAt(0xFF00FF00u, c.x, 5, "%s", c.text);
        ASSERT_EQ(g_Batch.count, 6 * c.quads) << c.text << ": only the drawn quads stay reserved";
        const BatchVertex* last = Pending(6 * (c.quads - 1));
        EXPECT_EQ(last[0].x, c.lastX) << c.text;
        EXPECT_EQ(last[0].y, 5.0f);
        EXPECT_EQ(last[2].x, c.lastX + a.width);
        EXPECT_EQ(last[2].y, 5.0f + a.height);
        EXPECT_EQ(last[0].colour, 0xFF00FF00u);
        EXPECT_EQ(last[0].z, 0.7f);
        EXPECT_EQ(last[0].u, a.u / 256.0f);
        EXPECT_EQ(last[2].v, (a.v + a.height) / 128.0f);
    }
    EXPECT_EQ(g_Batch.texture, g_DebugOverlay.fontTexture);
}

TEST_F(DebugOverlayDrawing, OutlinedTextDrawsFiveTimesAndLongTextsAreCut)
{
    Graphics_ResetBatch();
    int32_t width = DebugOverlay_DrawText(0xFF000000u, 0xFFFFFFFFu, 20, 30, "%s", "AB");
    EXPECT_EQ(width, DebugOverlay_TextWidth("AB", 2) + 2);
    ASSERT_EQ(g_Batch.count, 5 * 12);
    const float corners[5][2] = {{19, 29}, {21, 29}, {19, 31}, {21, 31}, {20, 30}};
    for (int pass = 0; pass < 5; pass++) {
        const BatchVertex* v = Pending(12 * pass);
        EXPECT_EQ(v->x, corners[pass][0]) << pass;
        EXPECT_EQ(v->y, corners[pass][1]) << pass;
        EXPECT_EQ(v->colour, pass < 4 ? 0xFF000000u : 0xFFFFFFFFu) << pass;
    }

    // The formatted text stops at 2,047 characters.
    Graphics_ResetBatch();
    std::string huge(5000, 'A');
    DebugOverlay_DrawTextAt(0xFFFFFFFFu, 0, 0, "%s", huge.c_str());
    EXPECT_EQ(g_Batch.count, 6 * (DEBUG_OVERLAY_TEXT_SIZE - 1));
}

// Everything the end of a frame draws is read back from the window cleared to white.
class DebugOverlayFrame : public DebugOverlayDrawing {
protected:
    void DrawFrame(uint32_t flags)
    {
        g_DebugOverlayFlags = flags;
        Graphics_Clear(0xFFFFFFFFu, 0, 1, 1.0f);
        Graphics_Flush();
        DebugOverlay_BeginFrame();
        // Half the bars' span: "Total" reaches the middle of the back buffer.
        Timing_SetClockOffset(int64_t(DEBUG_OVERLAY_BAR_SCALE / 2));
        DebugOverlay_EndFrame();
        Timing_SetClockOffset(0);
        Graphics_Flush();
        glFinish();
    }
};

TEST_F(DebugOverlayFrame, DefaultFlagsDrawTheBarsAndTheRateLineButNoPanel)
{
    ASSERT_EQ(g_Graphics.backBufferWidth, WIDTH);
    DrawFrame(0x2);
    EXPECT_EQ(GLFixture_Pixel(100, 15), 0xFF000080u) << "Total's bar";
    EXPECT_EQ(GLFixture_Pixel(WIDTH / 2 + 20, 15), 0xFFFFFFFFu) << "it ends in the middle";
    // The line lies on the pixel edge at x 160: the rasteriser lights one of its two sides.
    EXPECT_TRUE(GLFixture_Pixel(WIDTH / 4, 14) == 0xFFFFFFFFu || GLFixture_Pixel(WIDTH / 4 - 1, 14) == 0xFFFFFFFFu)
        << "quarter line over the bar";
    EXPECT_EQ(GLFixture_Pixel(WIDTH / 4 + 2, 14), 0xFF000080u);
    EXPECT_EQ(GLFixture_Pixel(WIDTH / 2, 60), 0xFFFFFFFFu) << "no panel";
    bool ink = false;
    for (int x = 0; x < 40 && !ink; x++)
        for (int y = 0; y < 10 && !ink; y++)
            ink = GLFixture_Pixel(x, y) == 0xFF000000u;
    EXPECT_TRUE(ink) << "the rate line's outline";
}

// The bars are measured from the frame's start as the frame noted it, not from its "Total" mark.
TEST_F(DebugOverlayFrame, BarsStartWhereTheirTimersStartedAfterTheFrameBegan)
{
    g_DebugOverlayFlags = 0x2;
    Graphics_Clear(0xFFFFFFFFu, 0, 1, 1.0f);
    Graphics_Flush();
    DebugOverlay_BeginFrame();
    // "Total" opened a quarter of the span after the frame began: its bar starts at WIDTH / 4.
    g_DebugOverlay.frameStart -= int64_t(DEBUG_OVERLAY_BAR_SCALE / 4);
    Timing_SetClockOffset(int64_t(DEBUG_OVERLAY_BAR_SCALE / 4));
    DebugOverlay_EndFrame();
    Timing_SetClockOffset(0);
    Graphics_Flush();
    glFinish();
    EXPECT_EQ(GLFixture_Pixel(WIDTH / 8, 15), 0xFFFFFFFFu) << "nothing before Total began";
    EXPECT_EQ(GLFixture_Pixel(WIDTH / 4 + 20, 15), 0xFF000080u) << "Total's bar";
    EXPECT_EQ(GLFixture_Pixel(WIDTH / 2 + 20, 15), 0xFFFFFFFFu) << "it ends in the middle";
}

TEST_F(DebugOverlayFrame, PanelDarkensTheStripAndDrawingLeavesTheStateAsItWas)
{
    Matrix before[3];
    for (int i = 0; i < 3; i++)
        Graphics_GetMatrix(i, &before[i]);
    GPUStateEntry requested = g_GPUState.requested;
    int32_t depth = g_GPUState.depth;
    DrawFrame(0x1 | 0x8);
    uint32_t strip = GLFixture_Pixel(WIDTH / 2, 95);
    EXPECT_NEAR(int(strip & 0xFF), 0x3F, 2) << std::hex << strip;
    EXPECT_EQ(strip & 0xFF, (strip >> 8) & 0xFF);
    EXPECT_EQ(GLFixture_Pixel(WIDTH / 2, 105), 0xFFFFFFFFu) << "the strip is 100 high";
    EXPECT_EQ(GLFixture_Pixel(WIDTH / 2 + 20, 15), GLFixture_Pixel(WIDTH / 2 + 20, 25)) << "no bars";
    for (int i = 0; i < 3; i++) {
        Matrix after;
        Graphics_GetMatrix(i, &after);
        EXPECT_EQ(std::memcmp(&after, &before[i], sizeof after), 0) << "matrix " << i;
    }
    EXPECT_EQ(std::memcmp(&g_GPUState.requested, &requested, sizeof requested), 0);
    EXPECT_EQ(g_GPUState.depth, depth);
}

// White text pixels over the strip: the version line, the game line only with a header, CLOSE, and the
// menu's two rows only with the menu.
TEST_F(DebugOverlayFrame, PanelTextShowsWhatItsFlagsAndTheHeaderAsk)
{
    auto whiteIn = [](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                if (GLFixture_Pixel(x, y) == 0xFFFFFFFFu)
                    return true;
        return false;
    };
    struct Case {
        uint32_t flags;
        bool header;
        bool gameLine, menu;
    };
    const Case cases[] = {{0x1, false, false, false}, {0x1, true, true, false}, {0x1 | 0x8, false, false, true}};
    for (const Case& c : cases) {
        g_GameHeader.loaded = c.header;
        DrawFrame(c.flags);
        EXPECT_TRUE(whiteIn(WIDTH / 2 - 60, 40, WIDTH / 2 + 60, 52)) << "version line";
        EXPECT_EQ(whiteIn(WIDTH / 2 - 40, 54, WIDTH / 2 + 40, 66), c.gameLine) << c.header;
        EXPECT_TRUE(whiteIn(WIDTH - 80, 80, WIDTH - 30, 92)) << "CLOSE";
        EXPECT_EQ(whiteIn(10, 10, 70, 22), c.menu) << "FPS row";
        EXPECT_EQ(whiteIn(10, 30, 80, 42), c.menu) << "AUDIO row";
    }
    g_GameHeader.loaded = false;
}

} // namespace
