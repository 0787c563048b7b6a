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
