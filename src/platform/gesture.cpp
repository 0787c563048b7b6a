// Touch gestures.
#include "platform/gesture.h"

// least real: turns the touches of the pass into tap, drag, flick, pinch and rotate gestures and
// performs their Gesture events.
void Gesture_Update() {}

// least real: registers the gesture builtins (gesture_drag_time and the rest of their family).
void Gesture_RegisterFunctions() {}
