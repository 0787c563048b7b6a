// Touch gestures: the per-pass update the mouse pass runs first.
#pragma once

void Gesture_Update();
// Registers the gesture builtins; the interaction family calls it last, for the newer format only.
void Gesture_RegisterFunctions();
