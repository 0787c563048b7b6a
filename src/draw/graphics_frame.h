// The end of a frame's scene, which draws the debug overlay over it.
#pragma once
#include <cstdint>

// Closes the frame: the overlay's timers and drawing, then the batch flushed; nothing outside a scene.
void Graphics_EndFrame();
// Ends the scene (0 when the back end is not ready) and, when asked and no change to a room waits
// (the window's present flag), presents it, timing the present.
int32_t Graphics_EndScene(bool present);
// Begins, ends and presents a frame in one go.
bool Graphics_FrameNow();
