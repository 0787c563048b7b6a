// The audio debug overlay: a live table of the mixer's sources, handed to the debug overlay as rows.
#pragma once
#include <cstdint>

#include "mixer/al_api.h"

struct AudioDebugItem {
    bool box;            // a filled rectangle, else a text
    float x, y, width, height;
    uint32_t colour;
    uint32_t outline;    // texts only; 0 draws none
    char text[128];
};

// The overlay's unit widths of "MMM", "MMMMM" and "MMMMMMMM", its line height and the window's size.
struct AudioDebugMetrics {
    float w3, w5, w8, lineHeight;
    float windowWidth = 1024.0f;
    float windowHeight = 768.0f;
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
// The chosen sync group's view as items (Audio_SyncGroupDebug chooses it), the strip timed against `now`
// (microseconds of the monotonic clock); the number written.
int32_t AudioDebug_BuildSyncGroup(const AudioDebugMetrics& metrics, AudioDebugItem* items, int32_t capacity, int64_t now);
// Draws the chosen sync group's view; the debug overlay pass calls it while its flag 0x20 is set.
void Audio_DrawSyncGroupDebug();
