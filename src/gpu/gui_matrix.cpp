// The GUI space.
#include "gpu/gui_matrix.h"

#include "gpu/graphics.h"

// least real: the matrix that display_set_gui_size and display_set_gui_maximise build from the
// GUI size, its offset and the application surface's placement.
const float* Graphics_GUIMatrix()
{
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return identity;
}

// least real: the size display_set_gui_size stored.
void Graphics_GUISize(int32_t* width, int32_t* height)
{
    *width = -1;
    *height = -1;
}

// least real: the application surface letterboxed into the window by its aspect ratio.
void Graphics_GetAppSurfaceRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    *left = 0;
    *top = 0;
    *right = g_Graphics.width;
    *bottom = g_Graphics.height;
}
