// The debug overlay: the measured frame rate (fps_real), the panel's clicks, and the drawing of timing
// bars, the rate line, the version panel with its menu and the audio views.
#pragma once
#include <cstdint>

#include "gpu/graphics.h"

// Closes "Total", stores the rate, counts the frame, handles the panel's clicks and draws what the
// flags ask for.
void DebugOverlay_EndFrame();
// The clicks of the panel and its tap sequences, from the frame's input.
void DebugOverlay_HandleInput();
// Draws what the flags ask for into the batch; DebugOverlay_EndFrame calls it between BeginDraw and EndDraw.
void DebugOverlay_DrawContent();
// Set up, and restore, the drawing state of the overlay and of the virtual keys.
void DebugOverlay_BeginDraw();
void DebugOverlay_EndDraw();

// Text in the overlay font: a tab moves the pen to the next multiple of 64, a space or a code above
// 136 only advances it. The outline form draws at the four diagonal neighbours in the outline colour
// first and answers the width + 2.
int32_t DebugOverlay_DrawText(uint32_t outline, uint32_t colour, float x, float y, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void DebugOverlay_DrawTextCentred(uint32_t colour, float y, float width, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DebugOverlay_DrawTextAt(uint32_t colour, float x, float y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DebugOverlay_FillRect(uint32_t colour, float x, float y, float width, float height);
// The summed glyph widths of at most n characters.
int32_t DebugOverlay_TextWidth(const char* text, int32_t n);
