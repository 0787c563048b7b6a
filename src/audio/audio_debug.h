// The audio debug overlay: a live table of the mixer's sources, handed to the debug overlay as rows.
#pragma once
#include <cstdint>

#include "audio/mixer/al_api.h"

struct AudioDebugItem {
    bool box;            // a filled rectangle, else a text
    float x, y, width, height;
    uint32_t colour;
    uint32_t outline;    // texts only; 0 draws none
    char text[48];
};

// The overlay's unit widths of "MMM", "MMMMM" and "MMMMMMMM", and its line height.
struct AudioDebugMetrics {
    float w3, w5, w8, lineHeight;
};

// What the debug overlay offers to draw with.
struct AudioDebugOverlay {
    AudioDebugMetrics (*metrics)();
    void (*drawText)(float x, float y, const char* text, uint32_t colour, uint32_t outline);
    void (*fillRect)(float x, float y, float width, float height, uint32_t colour);
};

// The rows for the current context, at most `capacity` items; the number written. Nothing without a context.
int32_t AudioDebug_Build(const AudioDebugMetrics& metrics, AudioDebugItem* items, int32_t capacity);
// The overlay registers itself; null removes it.
void AudioDebug_SetOverlay(const AudioDebugOverlay* overlay);
// Draws the rows through the registered overlay; the debug overlay pass calls it while its flag 0x10 is set.
void Audio_DebugDraw();
