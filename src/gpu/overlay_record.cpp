// The debug overlay's record: the frame's stack of timers, the glyph table and the font texture.
#include "gpu/graphics.h"

#include <cstring>

#include "gpu/texture_page.h"
#include "os/timing.h"

// Records a frame's timed spans as an append-only array of timers plus a stack of indexes into it.
// A push appends a timer and stacks its index; a pop takes the top index and writes that timer's
// end, so the array keeps the order of opening while spans nest. All of it lives in
// g_DebugOverlay, and the first push after start-up begins a frame by itself.
DebugOverlayState g_DebugOverlay;

void DebugOverlay_BeginFrame()
{
    DebugOverlayState& s = g_DebugOverlay;
    s.timerCount = 0;
    s.openCount = 0;
    s.ignoredOpen = 0;
    s.textureChanges = 0;
    s.started = true;
    s.frameStart = Timing_Time();
    // Needs `started` already set: otherwise the push would begin the frame again and recurse
    // without end.
    DebugOverlay_PushTimer(DEBUG_OVERLAY_TOTAL_COLOUR, "Total");
}

void DebugOverlay_PushTimer(uint32_t colour, const char* label)
{
    DebugOverlayState& s = g_DebugOverlay;
    if (!s.started)
        DebugOverlay_BeginFrame();
    // Pops do not lower timerCount, so closed timers count towards the limit too. openCount never
    // exceeds timerCount, so this check also bounds the open stack.
    if (s.timerCount >= DEBUG_OVERLAY_MAX_TIMERS) {
        s.ignoredOpen++;  // its pop must close nothing, not an open timer of an outer push
        return;
    }
    int32_t index = s.timerCount++;
    s.timers[index] = DebugOverlayTimer{Timing_Time(), 0, colour, label};
    s.open[s.openCount++] = index;
}

void DebugOverlay_PopTimer()
{
    DebugOverlayState& s = g_DebugOverlay;
    // Once one push is ignored, every later push of the frame is too, so ignored pushes are the
    // innermost and their pops come first.
    if (s.ignoredOpen > 0)
        s.ignoredOpen--;
    else if (s.openCount > 0)
        s.timers[s.open[--s.openCount]].end = Timing_Time();
}

void DebugOverlay_Init()
{
    DebugOverlayState& s = g_DebugOverlay;
    s.timerCount = 0;
    s.openCount = 0;
    s.ignoredOpen = 0;
    s.started = false;
    // Characters outside the sheet's range keep a glyph of zero size.
    std::memset(s.glyphs, 0, sizeof s.glyphs);
    int32_t tallest = 0;
    for (int32_t c = DEBUG_OVERLAY_FONT_FIRST; c <= DEBUG_OVERLAY_FONT_LAST; c++) {
        const uint8_t* box = g_DebugSheetGlyphs[c - DEBUG_OVERLAY_FONT_FIRST];
        s.glyphs[c] = DebugOverlayGlyph{box[0], box[1], box[2], box[3]};
        if (box[3] > tallest)
            tallest = box[3];
    }
    s.lineHeight = tallest + 2;
    if (s.fontTexture == nullptr && g_Graphics.ready)
        s.fontTexture = EmbeddedImage_CreateTexture(EMBEDDED_SHEET_IMAGE);
}

void OverlayRecord_FreeTexture()
{
    if (g_DebugOverlay.fontTexture != nullptr)
        GLTexture_Destroy(g_DebugOverlay.fontTexture);
    g_DebugOverlay.fontTexture = nullptr;
}
