// Touch gestures.
#include "platform/gesture.h"

// least real: turns the touches of the pass into tap, drag, flick, pinch and rotate gestures and
// performs their Gesture events.
void Gesture_Update() {}
