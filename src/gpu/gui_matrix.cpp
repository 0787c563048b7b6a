// The GUI space, and raw window points mapped into it.
#include "gpu/gui_matrix.h"

GUISettings g_GUISettings = {-1, -1, false, GUI_OFFSET_UNSET, GUI_OFFSET_UNSET, 1.0f, 1.0f};
Matrix g_GUIInverse = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

void Display_RawToGUI(float x, float y, float* guiX, float* guiY)
{
    const float* m = g_GUIInverse.m;
    *guiX = m[0] * x + m[4] * y + m[12];
    *guiY = m[1] * x + m[5] * y + m[13];
}
