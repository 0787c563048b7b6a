// The instance whose draw runs now: the layer drawing sets it around an instance's Draw event, and box and
// collision tests of a skeleton set it around the pose, whose update and animation events run on it.
#pragma once

class CInstance;

// Null outside those.
extern CInstance* g_DrawingInstance;
