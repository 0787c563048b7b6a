// The vertices of draw_path.
#pragma once

class CPath;

// The line strip of draw_path in the draw colour and alpha at the drawing depth: offset by (x, y) when
// absolute, else moved so that its start lies at (x, y).
void Path_BuildDrawVertices(const CPath* path, bool absolute, float x, float y);
