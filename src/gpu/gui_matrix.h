// The GUI space: the matrix from raw window points to GUI coordinates, the GUI size and the
// application surface's rectangle in the window.
#pragma once
#include <cstdint>

// 16 floats, column-major.
const float* Graphics_GUIMatrix();
// −1 each when the GUI takes the window's size.
void Graphics_GUISize(int32_t* width, int32_t* height);
// The letterboxed application-surface rectangle in the window.
void Graphics_GetAppSurfaceRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
