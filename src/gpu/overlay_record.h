// The debug overlay's record, which the graphics code sets up and fills while a frame is drawn (its stack
// of named, coloured timers, the texture changes, the glyph table and the font texture) and the overlay
// reads to draw it.
#pragma once
#include <cstdint>

struct GLTexture;

constexpr int32_t DEBUG_OVERLAY_MAX_TIMERS = 1024;
// The span of the bars across the whole back-buffer width: one frame at 15 frames a second.
constexpr float DEBUG_OVERLAY_BAR_SCALE = 66666.664f;
constexpr uint32_t DEBUG_OVERLAY_TOTAL_COLOUR = 0xFF000080u;
// The characters of the overlay font's sheet.
constexpr int32_t DEBUG_OVERLAY_FONT_FIRST = 32;
constexpr int32_t DEBUG_OVERLAY_FONT_LAST = 136;
// The text buffer of every formatted overlay text.
constexpr int32_t DEBUG_OVERLAY_TEXT_SIZE = 2048;

// The overlay flags (g_DebugOverlayFlags).
enum : uint32_t {
    OVERLAY_PANEL = 0x1,
    OVERLAY_BARS = 0x2,
    OVERLAY_MENU = 0x8,
    OVERLAY_AUDIO = 0x10,
    OVERLAY_SYNC_GROUP = 0x20,
};

struct DebugOverlayTimer {
    int64_t start; // microseconds of Timing_Time
    int64_t end;   // 0 while open
    uint32_t colour; // 0xAABBGGRR
    const char* label;
};

// The overlay font's glyph of a character: its rectangle on the 256 x 128 sheet.
struct DebugOverlayGlyph {
    uint8_t u, v, width, height;
};

struct DebugOverlayState {
    DebugOverlayTimer timers[DEBUG_OVERLAY_MAX_TIMERS];
    int32_t timerCount;
    int32_t open[DEBUG_OVERLAY_MAX_TIMERS]; // the stack of open timers, innermost last
    int32_t openCount;
    int32_t ignoredOpen; // pushes past the record limit not yet popped: their pops close nothing
    bool started;
    int64_t frameStart;
    float rate;          // frames a second of the last measured frame: fps_real
    float previousRate;  // the one before, shown on the rate line
    uint32_t frameCounter; // frames ended; the glyph cache stamps its cells with it
    int32_t textureChanges; // counted by the texture code during the frame
    int32_t flushes;        // batches drawn in the frame
    int32_t lineHeight;
    GLTexture* fontTexture;
    DebugOverlayGlyph glyphs[256];
    int32_t panelStep; // the tap sequences' positions
    int32_t menuStep;
};

extern DebugOverlayState g_DebugOverlay;

// At graphics start-up: no frame begun, no timers, the glyph table, and the font texture when the
// back end runs (made once).
void DebugOverlay_Init();
// Frees the font texture.
void OverlayRecord_FreeTexture();
// Clears the timers and opens "Total".
void DebugOverlay_BeginFrame();
// Opens a timer (beginning the frame when none has begun); ignored once 1,024 exist in the frame.
void DebugOverlay_PushTimer(uint32_t colour, const char* label);
// Closes the innermost open timer; the pop of a push that was ignored closes nothing.
void DebugOverlay_PopTimer();
