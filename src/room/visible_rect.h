// The part of the room a drawing pass covers, as the tile drawers and the room drawing share it.
#pragma once
#include <cstdint>

// Left, top, right, bottom in room coordinates.
struct VisibleRect {
    int32_t left, top, right, bottom;
};

// The visible rectangle the transform state holds now.
VisibleRect Room_CurrentVisibleRect();
