// Drawing the running room once per frame.
#pragma once

// least real: the full drawing clears the views, draws the backgrounds, tiles and layers, and runs the
// Draw GUI events; this one only performs Draw on the visible live instances.
void DrawRoom();
