// The GUI space: the matrix from raw window points to GUI coordinates and the GUI size.
#pragma once
#include <cstdint>

// 16 floats, column-major.
const float* Graphics_GUIMatrix();
// −1 each when the GUI takes the window's size.
void Graphics_GUISize(int32_t* width, int32_t* height);
