// Touch gestures: the per-pass update the mouse pass runs first.
#pragma once

void Gesture_Update();
