// The drawing of the virtual keys over the frame.
#pragma once

// Draws the shown keys as white rectangles over the frame, in the debug overlay's screen space.
void VirtualKey_Draw();
