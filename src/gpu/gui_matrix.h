// The GUI space: its size and placement as display_set_gui_size and display_set_gui_maximise set them,
// and the matrix from raw window points to GUI coordinates that the GUI pass last built.
#pragma once
#include <cstdint>

#include "gpu/matrix.h"

struct GUISettings {
    int32_t width, height;       // -1: the application surface's size
    bool maximise;
    float maximiseX, maximiseY;  // GUI_OFFSET_UNSET counts as 0
    float maximiseScaleX, maximiseScaleY;
};
constexpr float GUI_OFFSET_UNSET = 2147483648.0f;

extern GUISettings g_GUISettings;
// Window pixels to GUI coordinates (row vectors: x' = m0·x + m4·y + m12, y' = m1·x + m5·y + m13).
extern Matrix g_GUIInverse;
