// The GUI space: its settings and the inverse of its mapping.
#include "gpu/camera.h"

GUISettings g_GUISettings = {-1, -1, false, GUI_OFFSET_UNSET, GUI_OFFSET_UNSET, 1.0f, 1.0f};
Matrix g_GUIInverse = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
