// Touch gestures: the per-pass update the mouse pass runs first, which turns the touches of devices
// 0-9 into tap, drag, flick, pinch and rotate Gesture events.
#pragma once
#include <cstdint>

// Process-wide gesture settings; times in microseconds, distances in inches, angles in degrees.
struct GestureSettings {
    int64_t dragTime;
    float dragDistance;
    float flickSpeed;
    int64_t doubleTapTime;
    float doubleTapDistance;
    float pinchDistance;
    float pinchAngleTowards;
    float pinchAngleAway;
    float oppositeAngle;
    int64_t rotateTime;
    float rotateAngle;
    bool tapCount;
};

extern GestureSettings g_GestureSettings;

// Sub-events of the Gesture event type; the global form of each is the number plus 64.
enum GestureEvent : int32_t {
    GESTURE_TAP = 0,
    GESTURE_DOUBLE_TAP = 1,
    GESTURE_DRAG_START = 2,
    GESTURE_DRAGGING = 3,
    GESTURE_DRAG_END = 4,
    GESTURE_FLICK = 5,
    GESTURE_PINCH_START = 6,
    GESTURE_PINCH_IN = 7,
    GESTURE_PINCH_OUT = 8,
    GESTURE_PINCH_END = 9,
    GESTURE_ROTATE_START = 10,
    GESTURE_ROTATING = 11,
    GESTURE_ROTATE_END = 12,
    GESTURE_GLOBAL = 64,
};

void Gesture_Update();
// Registers the gesture builtins; the interaction family calls it last, for the newer format only.
void Gesture_RegisterFunctions();
