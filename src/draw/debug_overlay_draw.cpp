// Drawing the debug overlay: its font's text, rectangles, the timing bars with the rate line, the
// version panel with its menu, the audio views, and the drawing state set up around them.
#include "draw/debug_overlay.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/audio_debug.h"
#include "core/run_state.h"
#include "format/game_header.h"
#include "gpu/batch.h"
#include "gpu/graphics.h"
#include "gpu/texture_page.h"
#include "instance/object_table.h"
#include "platform/window.h"
#include "script/profiler.h"

// The first and last characters the overlay font draws.
constexpr float OVERLAY_TEXT_Z = 0.7f;
constexpr float OVERLAY_BAR_Z = 0.5f;
constexpr float OVERLAY_LINE_Z = 0.4f;
constexpr uint32_t OVERLAY_WHITE = 0xFFFFFFFFu;
constexpr uint32_t OVERLAY_BLACK = 0xFF000000u;
// Black with an alpha byte of 0xC0, 192 of 255 or about three quarters, so the frame still shows
// through the panel.
constexpr uint32_t OVERLAY_PANEL_COLOUR = 0xC0000000u;

// The drawing state DebugOverlay_BeginDraw saved.
static struct {
    // Entry i holds the value of the state named by OVERLAY_SAVED_STATES[i]. There is a single
    // copy, so a BeginDraw must be closed by its EndDraw before the next one.
    uint32_t renderStates[4];
    Matrix world, view, projection;
} s_overlaySaved;
// The loops in BeginDraw and EndDraw run to a fixed 4, so a state added here needs both loops and
// the renderStates array enlarged with it.
static const int32_t OVERLAY_SAVED_STATES[4] = {RS_ZENABLE, RS_CULLMODE, RS_FOGENABLE, RS_LIGHTING};

// Column widths are measured in the overlay font as runs of the letter M, and the size is read
// anew on each call, so the audio views follow a change of font or back buffer.
static AudioDebugMetrics DebugOverlay_AudioMetrics()
{
    AudioDebugMetrics m;
    m.w3 = float(DebugOverlay_TextWidth("MMM", 3));
    m.w5 = float(DebugOverlay_TextWidth("MMMMM", 5));
    m.w8 = float(DebugOverlay_TextWidth("MMMMMMMM", 8));
    m.lineHeight = float(g_DebugOverlay.lineHeight);
    m.windowWidth = float(g_Graphics.backBufferWidth);
    m.windowHeight = float(g_Graphics.backBufferHeight);
    return m;
}

// An outline of 0 selects the plain form. The text goes through "%s" so that a percent sign in it
// is printed and not taken as a format.
static void DebugOverlay_AudioText(float x, float y, const char* text, uint32_t colour, uint32_t outline)
{
    if (outline != 0)
        DebugOverlay_DrawText(outline, colour, x, y, "%s", text);
    else
        DebugOverlay_DrawTextAt(colour, x, y, "%s", text);
}

static void DebugOverlay_AudioRect(float x, float y, float width, float height, uint32_t colour)
{
    DebugOverlay_FillRect(colour, x, y, width, height);
}

// Static because its address is handed to the audio code, which calls back through it when it
// draws.
static const AudioDebugOverlay AUDIO_OVERLAY = {DebugOverlay_AudioMetrics, DebugOverlay_AudioText,
    DebugOverlay_AudioRect};

// Stops at the terminator or after n characters, whichever comes first. A tab counts here with its
// glyph's width, while DebugOverlay_Emit jumps to a tab stop, so the two can differ for text with
// tabs.
int32_t DebugOverlay_TextWidth(const char* text, int32_t n)
{
    int32_t width = 0;
    // The cast to unsigned char keeps codes above 127 from becoming negative indexes where char is
    // signed.
    for (int32_t i = 0; i < n && text[i] != '\0'; i++)
        width += g_DebugOverlay.glyphs[static_cast<unsigned char>(text[i])].width;
    return width;
}

// Writes exactly six vertices, so v must have room for them: top left, top right, bottom right,
// then bottom right, bottom left, top left. The two shared corners are repeated because a triangle
// list has no indexes.
static void DebugOverlay_Quad(BatchVertex* v, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
    float v1, uint32_t colour, float z)
{
    v[0] = BatchVertex{u0, v0, colour, x0, y0, z};
    v[1] = BatchVertex{u1, v0, colour, x1, y0, z};
    v[2] = BatchVertex{u1, v1, colour, x1, y1, z};
    v[3] = BatchVertex{u1, v1, colour, x1, y1, z};
    v[4] = BatchVertex{u0, v1, colour, x0, y1, z};
    v[5] = BatchVertex{u0, v0, colour, x0, y0, z};
}

// One pass of a text at (x, y); the pen's advance.
static float DebugOverlay_Emit(uint32_t colour, float x, float y, const char* text)
{
    int32_t length = int32_t(std::strlen(text));
    if (length == 0)
        return 0;
    // Room is taken for six vertices per character before it is known how many characters are
    // visible. For "a b" that is 18, of which 12 are used and 6 given back at the end.
    auto* v = static_cast<BatchVertex*>(
        Graphics_AllocVerts(PR_TRIANGLELIST, g_DebugOverlay.fontTexture, VERTEX_LAYOUT_TEXTURED, 6 * length));
    if (v == nullptr)
        return 0;
    int32_t used = 0;
    float pen = x;
    for (int32_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            // Tab stops count from x = 0 of the screen, not from the start of the text: a pen at
            // 70 moves to 128, and one already at 64 stays there, so a second tab in a row adds
            // nothing.
            pen = std::ceil(pen / 64.0f) * 64.0f;
            continue;
        }
        const DebugOverlayGlyph& g = g_DebugOverlay.glyphs[c];
        if (c != ' ' && c <= DEBUG_OVERLAY_FONT_LAST) {
            // Glyph positions are in texels of a 256 x 128 font texture and are divided down to
            // the 0 to 1 range: u = 64 with width 8 spans 0.25 to 0.28125.
            DebugOverlay_Quad(v + used, pen, y, pen + float(g.width), y + float(g.height), float(g.u) / 256.0f,
                float(g.v) / 128.0f, float(g.u + g.width) / 256.0f, float(g.v + g.height) / 128.0f, colour, OVERLAY_TEXT_Z);
            used += 6;
        }
        pen += float(g.width);
    }
    Graphics_ReleaseVerts(6 * length - used);
    return pen - x;
}

// Formats into the overlay's text buffer, cut to fit.
static void DebugOverlay_Format(char* text, const char* format, va_list args)
{
    // The size is fixed here, so each caller's array must hold DEBUG_OVERLAY_TEXT_SIZE characters.
    // Longer text is cut and still terminated.
    std::vsnprintf(text, DEBUG_OVERLAY_TEXT_SIZE, format, args);
}

int32_t DebugOverlay_DrawText(uint32_t outline, uint32_t colour, float x, float y, const char* format, ...)
{
    char text[DEBUG_OVERLAY_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    DebugOverlay_Format(text, format, args);
    va_end(args);
    // The outline passes must come before the text itself: with depth testing off, whatever is
    // drawn later covers what is already there.
    DebugOverlay_Emit(outline, x - 1, y - 1, text);
    DebugOverlay_Emit(outline, x + 1, y - 1, text);
    DebugOverlay_Emit(outline, x - 1, y + 1, text);
    DebugOverlay_Emit(outline, x + 1, y + 1, text);
    // The 2 stands for the outline's one pixel on either side, so a text 40 wide answers 42 and an
    // empty one 2.
    return int32_t(DebugOverlay_Emit(colour, x, y, text)) + 2;
}

void DebugOverlay_DrawTextCentred(uint32_t colour, float y, float width, const char* format, ...)
{
    char text[DEBUG_OVERLAY_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    DebugOverlay_Format(text, format, args);
    va_end(args);
    float textWidth = float(DebugOverlay_TextWidth(text, DEBUG_OVERLAY_TEXT_SIZE));
    // Centres between x = 0 and width: with width 640 and text 101 wide the pen starts at (641 -
    // 101) / 2 = 270. Text wider than the screen starts at a negative x.
    DebugOverlay_Emit(colour, (width + 1 - textWidth) * 0.5f, y, text);
}

void DebugOverlay_DrawTextAt(uint32_t colour, float x, float y, const char* format, ...)
{
    char text[DEBUG_OVERLAY_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    DebugOverlay_Format(text, format, args);
    va_end(args);
    DebugOverlay_Emit(colour, x, y, text);
}

void DebugOverlay_FillRect(uint32_t colour, float x, float y, float width, float height)
{
    auto* v = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_LAYOUT_TEXTURED, 6));
    if (v != nullptr)
        DebugOverlay_Quad(v, x, y, x + width, y + height, 0, 0, 0, 0, colour, OVERLAY_BAR_Z);
}

// A quad per timer across the frame's span, five white quarter lines, and the rate line.
static void DebugOverlay_DrawBars(float bw)
{
    const DebugOverlayState& s = g_DebugOverlay;
    int64_t frameStart = s.frameStart;
    // Timer 0 is the frame's total, and DebugOverlay_EndFrame sets its end before any drawing, so
    // it is valid here.
    int64_t frameEnd = s.timers[0].end;
    auto* v = static_cast<BatchVertex*>(
        Graphics_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_LAYOUT_TEXTURED, 6 * s.timerCount));
    if (v != nullptr) {
        for (int32_t i = 0; i < s.timerCount; i++) {
            const DebugOverlayTimer& t = s.timers[i];
            int64_t end = t.end != 0 ? t.end : frameEnd; // left open: it lasted to the frame's end
            // The subtraction is done in 64-bit integers before the conversion, since a float
            // could not tell two large clock values close together apart. A span of
            // DEBUG_OVERLAY_BAR_SCALE fills the width; a longer one runs past the right edge.
            float x0 = float(t.start - frameStart) / DEBUG_OVERLAY_BAR_SCALE * bw;
            float x1 = float(end - frameStart) / DEBUG_OVERLAY_BAR_SCALE * bw;
            DebugOverlay_Quad(v + 6 * i, x0, 10, x1, 20, 0, 0, 0, 0, t.colour, OVERLAY_BAR_Z);
        }
    }
    // Whole pixels: a width of 1366 gives 341, with lines at 0, 341, 682, 1023 and 1364.
    int32_t q = int32_t(bw) / 4;
    auto* line = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_LINELIST, nullptr, VERTEX_LAYOUT_TEXTURED, 10));
    if (line != nullptr) {
        for (int32_t i = 0; i < 5; i++) {
            line[2 * i] = BatchVertex{0, 0, OVERLAY_WHITE, float(q * i), 8, OVERLAY_LINE_Z};
            line[2 * i + 1] = BatchVertex{0, 0, OVERLAY_WHITE, float(q * i), 20, OVERLAY_LINE_Z};
        }
    }
    // EndFrame has already moved the last rate to previousRate, so this shows the frame before the
    // one just measured, cut to a whole number.
    DebugOverlay_DrawText(OVERLAY_BLACK, OVERLAY_WHITE, 0, 0, "%dfps\t\t(%d)(%d)", int32_t(s.previousRate), s.textureChanges,
        s.flushes);
}

static void DebugOverlay_DrawPanel(float bw)
{
    // The strip needs its corners in zigzag order: bottom left, top left, bottom right, top right.
    // It covers the full width and the top 100 pixels.
    auto* v = static_cast<BatchVertex*>(Graphics_AllocVerts(PR_TRIANGLESTRIP, nullptr, VERTEX_LAYOUT_TEXTURED, 4));
    if (v != nullptr) {
        v[0] = BatchVertex{0, 0, OVERLAY_PANEL_COLOUR, 0, 100, OVERLAY_BAR_Z};
        v[1] = BatchVertex{0, 0, OVERLAY_PANEL_COLOUR, 0, 0, OVERLAY_BAR_Z};
        v[2] = BatchVertex{0, 0, OVERLAY_PANEL_COLOUR, bw, 100, OVERLAY_BAR_Z};
        v[3] = BatchVertex{0, 0, OVERLAY_PANEL_COLOUR, bw, 0, OVERLAY_BAR_Z};
    }
    DebugOverlay_DrawTextCentred(OVERLAY_WHITE, 40, bw, "Ombi Games Runner v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908",
        Object_SpriteMarker != 0 ? '*' : ' ');
    if (g_GameHeader.loaded)
        DebugOverlay_DrawTextCentred(OVERLAY_WHITE, 54, bw, "Game : %s v%d.%d",
            g_GameHeader.gameName != nullptr ? g_GameHeader.gameName : "", g_GameVersionMajor, g_GameVersionMinor);
    // DebugOverlay_HandleInput tests clicks against this label's place, x from bw - 80 to bw - 16
    // and y from 81 to 95, so the two must be moved together.
    DebugOverlay_DrawText(OVERLAY_BLACK, OVERLAY_WHITE, bw - 80, 80, "CLOSE");
    if (g_DebugOverlayFlags & OVERLAY_MENU) {
        // The labels show the present state, and a click on one flips it. Their rows at y 10 and
        // 30 match the click ranges 11 to 25 and 31 to 45 in DebugOverlay_HandleInput.
        DebugOverlay_DrawText(OVERLAY_BLACK, OVERLAY_WHITE, 10, 10, (g_DebugOverlayFlags & OVERLAY_BARS) ? "FPS : ON" : "FPS : OFF");
        DebugOverlay_DrawText(OVERLAY_BLACK, OVERLAY_WHITE, 10, 30,
            (g_DebugOverlayFlags & OVERLAY_AUDIO) ? "AUDIO : ON" : "AUDIO : OFF");
    }
}

void DebugOverlay_DrawContent()
{
    // The callbacks must be in place before the audio views below draw through them.
    AudioDebug_SetOverlay(&AUDIO_OVERLAY);
    float bw = float(g_Graphics.backBufferWidth);
    uint32_t flags = g_DebugOverlayFlags;
    // At least one timer is needed, because the bars take the frame's end from timer 0.
    if ((flags & OVERLAY_BARS) && !g_ProfilerActive && g_DebugOverlay.timerCount > 0)
        DebugOverlay_DrawBars(bw);
    if (flags & OVERLAY_PANEL)
        DebugOverlay_DrawPanel(bw);
    if (flags & OVERLAY_AUDIO)
        Audio_DebugDraw();
    if (flags & OVERLAY_SYNC_GROUP)
        Audio_DrawSyncGroupDebug();
}

void DebugOverlay_BeginDraw()
{
    // Saving comes before the first change, or EndDraw would put back the overlay's own settings.
    GPUState_Push();
    for (int32_t i = 0; i < 4; i++)
        s_overlaySaved.renderStates[i] = GPUState_GetRenderState(OVERLAY_SAVED_STATES[i]);
    GPUState_SetRenderState(RS_CULLMODE, 0);
    GPUState_SetRenderState(RS_ZENABLE, 0);
    GPUState_SetRenderState(RS_LIGHTING, 0);
    GPUState_SetRenderState(RS_FOGENABLE, 0);
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 1);
    Graphics_GetMatrix(MATRIX_WORLD, &s_overlaySaved.world);
    Graphics_GetMatrix(MATRIX_VIEW, &s_overlaySaved.view);
    Graphics_GetMatrix(MATRIX_PROJECTION, &s_overlaySaved.projection);
    float w = float(g_DeviceWidth), h = float(g_DeviceHeight);
    Matrix world, view, projection;
    Matrix_Identity(&world);
    // Moves the middle of the device to the origin, so pixel coordinates can be used directly. At
    // 1280 x 720, x = 0 lands near -640, the left edge, and y = 0 near -360.
    Matrix_BuildTranslation(&view, -float(g_DeviceWidth / 2) - 1.0f / w, -float(g_DeviceHeight / 2) + 1.0f / h,
        16000.0f);
    // The negative height turns the y axis over, so y = 0 is the top of the screen and y grows
    // downwards.
    Matrix_BuildOrtho(&projection, w, -h, 1.0f, 32000.0f);
    Graphics_SetMatrix(MATRIX_WORLD, &world);
    Graphics_SetMatrix(MATRIX_VIEW, &view);
    Graphics_SetMatrix(MATRIX_PROJECTION, &projection);
}

void DebugOverlay_EndDraw()
{
    // The batch must be drawn while the overlay's states and matrices still hold; flushed later,
    // its quads would be drawn with the game's.
    Graphics_Flush();
    for (int32_t i = 0; i < 4; i++)
        GPUState_SetRenderState(OVERLAY_SAVED_STATES[i], s_overlaySaved.renderStates[i]);
    // Blending is not among the four saved states, so it is set outright.
    GPUState_SetRenderState(RS_ALPHABLENDENABLE, 1);
    Graphics_SetMatrix(MATRIX_WORLD, &s_overlaySaved.world);
    Graphics_SetMatrix(MATRIX_VIEW, &s_overlaySaved.view);
    Graphics_SetMatrix(MATRIX_PROJECTION, &s_overlaySaved.projection);
    GPUState_Pop();
}
