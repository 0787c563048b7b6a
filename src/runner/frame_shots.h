// Pictures of chosen frames, for tests of the real executable: VANTREL_FRAME_SHOTS, read at start-up,
// holds "STEP:FILE" entries separated by commas. After the drawing of each named step (counted from 0,
// the main loop's first) the window is read back and written to FILE as a PNG, before the frame is
// shown. Without the variable nothing is read back.
#pragma once
#include <cstdint>

constexpr int32_t FRAME_SHOTS_MAX = 16;
constexpr int32_t FRAME_SHOTS_PATH_SIZE = 1024;

struct FrameShot {
    int64_t step;
    char path[FRAME_SHOTS_PATH_SIZE];
};

// The entries of the text, at most `capacity`; an entry without a step of digits, a ':' and a path that
// fits is skipped. Returns how many were kept.
int32_t FrameShots_Parse(const char* text, FrameShot* shots, int32_t capacity);
void FrameShots_ReadSwitch();
// Counts a step whose drawing is done and writes its picture when one is asked for it.
void FrameShots_AfterStep();
