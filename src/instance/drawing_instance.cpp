/*
 * Holds the storage for one global pointer, which starts out null.
 */
#include "instance/drawing_instance.h"

CInstance* g_DrawingInstance = nullptr;
