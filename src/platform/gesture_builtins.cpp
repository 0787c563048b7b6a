// The gesture setting builtins.
#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "platform/gesture.h"
#include "script/builtin_table.h"

// Lets scripts read and change the process-wide gesture settings. A setter converts its one
// argument and stores it in g_GestureSettings, and the matching getter turns the stored field back
// into a real result. Nothing is cached here, so the gesture classes, which read the same struct
// when they make a test, use a new value from their next update on, even for a gesture already
// under way. GESTURE_ROWS ties the functions to their script names, and Gesture_RegisterFunctions
// adds them from that table.
#define GESTURE_BUILTIN(name) \
    static void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, int, [[maybe_unused]] RValue* args)

// A script's number of seconds may be anything: beyond the limit it is held there, NaN gives 0. The
// limit leaves room for the clock's time either side of it.
static int64_t Microseconds(double seconds)
{
    // Casting a double outside the int64_t range is undefined, so the value has to be clamped
    // before the cast. For example, 1e15 seconds would be 1e21 microseconds and is stored as
    // 9.0e18.
    constexpr double LIMIT = 9.0e18;
    double us = seconds * 1000000.0;
    // NaN is the one value unequal to itself. It would fail both limit tests below and reach the
    // cast, so it is caught first.
    if (us != us)
        return 0;
    if (us >= LIMIT)
        return int64_t(LIMIT);
    if (us <= -LIMIT)
        return -int64_t(LIMIT);
    // The cast drops any fraction of a microsecond: 0.25 seconds gives 250000, while 0.0000019
    // seconds gives 1.
    return int64_t(us);
}

static GestureSettings& S() { return g_GestureSettings; }

// Scripts pass seconds but the field holds microseconds, the unit of the update times it is
// compared with.
GESTURE_BUILTIN(F_GestureDragTime) { S().dragTime = Microseconds(ZyGetReal(args, 0)); }
// The division is done in double, so a stored 250000 comes back as 0.25 and not as 0.
GESTURE_BUILTIN(F_GestureGetDragTime) { BuiltinResult_Real(result, double(S().dragTime) / 1000000.0); }
// Distances, speeds and angles are kept in the unit the script passes, so unlike the times they
// need no conversion.
GESTURE_BUILTIN(F_GestureDragDistance) { S().dragDistance = ZyGetFloat(args, 0); }
GESTURE_BUILTIN(F_GestureGetDragDistance) { BuiltinResult_Real(result, S().dragDistance); }
GESTURE_BUILTIN(F_GestureFlickSpeed) { S().flickSpeed = ZyGetFloat(args, 0); }
GESTURE_BUILTIN(F_GestureGetFlickSpeed) { BuiltinResult_Real(result, S().flickSpeed); }
GESTURE_BUILTIN(F_GestureDoubleTapTime) { S().doubleTapTime = Microseconds(ZyGetReal(args, 0)); }
GESTURE_BUILTIN(F_GestureGetDoubleTapTime) { BuiltinResult_Real(result, double(S().doubleTapTime) / 1000000.0); }
GESTURE_BUILTIN(F_GestureDoubleTapDistance) { S().doubleTapDistance = ZyGetFloat(args, 0); }
GESTURE_BUILTIN(F_GestureGetDoubleTapDistance) { BuiltinResult_Real(result, S().doubleTapDistance); }
GESTURE_BUILTIN(F_GesturePinchDistance) { S().pinchDistance = ZyGetFloat(args, 0); }
GESTURE_BUILTIN(F_GestureGetPinchDistance) { BuiltinResult_Real(result, S().pinchDistance); }
GESTURE_BUILTIN(F_GesturePinchAngleTowards) { S().pinchAngleTowards = ZyGetFloat(args, 0); }
GESTURE_BUILTIN(F_GestureGetPinchAngleTowards) { BuiltinResult_Real(result, S().pinchAngleTowards); }
GESTURE_BUILTIN(F_GesturePinchAngleAway) { S().pinchAngleAway = ZyGetFloat(args, 0); }
GESTURE_BUILTIN(F_GestureGetPinchAngleAway) { BuiltinResult_Real(result, S().pinchAngleAway); }
GESTURE_BUILTIN(F_GestureRotateTime) { S().rotateTime = Microseconds(ZyGetReal(args, 0)); }
GESTURE_BUILTIN(F_GestureGetRotateTime) { BuiltinResult_Real(result, double(S().rotateTime) / 1000000.0); }
GESTURE_BUILTIN(F_GestureRotateAngle) { S().rotateAngle = ZyGetFloat(args, 0); }
GESTURE_BUILTIN(F_GestureGetRotateAngle) { BuiltinResult_Real(result, S().rotateAngle); }
GESTURE_BUILTIN(F_GestureTapCount) { S().tapCount = ZyGetBool(args, 0); }
GESTURE_BUILTIN(F_GestureGetTapCount) { BuiltinResult_Real(result, S().tapCount ? 1.0 : 0.0); }

struct GestureRow {
    const char* name;
    BuiltinFunction function;
    int argumentCount;
};

// The argument counts must match the functions: a setter reads argument 0 and so is listed with 1,
// a getter reads none.
static const GestureRow GESTURE_ROWS[] = {
    {"gesture_drag_time", F_GestureDragTime, 1},
    {"gesture_get_drag_time", F_GestureGetDragTime, 0},
    {"gesture_drag_distance", F_GestureDragDistance, 1},
    {"gesture_get_drag_distance", F_GestureGetDragDistance, 0},
    {"gesture_flick_speed", F_GestureFlickSpeed, 1},
    {"gesture_get_flick_speed", F_GestureGetFlickSpeed, 0},
    {"gesture_double_tap_time", F_GestureDoubleTapTime, 1},
    {"gesture_get_double_tap_time", F_GestureGetDoubleTapTime, 0},
    {"gesture_double_tap_distance", F_GestureDoubleTapDistance, 1},
    {"gesture_get_double_tap_distance", F_GestureGetDoubleTapDistance, 0},
    {"gesture_pinch_distance", F_GesturePinchDistance, 1},
    {"gesture_get_pinch_distance", F_GestureGetPinchDistance, 0},
    {"gesture_pinch_angle_towards", F_GesturePinchAngleTowards, 1},
    {"gesture_get_pinch_angle_towards", F_GestureGetPinchAngleTowards, 0},
    {"gesture_pinch_angle_away", F_GesturePinchAngleAway, 1},
    {"gesture_get_pinch_angle_away", F_GestureGetPinchAngleAway, 0},
    {"gesture_rotate_time", F_GestureRotateTime, 1},
    {"gesture_get_rotate_time", F_GestureGetRotateTime, 0},
    {"gesture_rotate_angle", F_GestureRotateAngle, 1},
    {"gesture_get_rotate_angle", F_GestureGetRotateAngle, 0},
    {"gesture_tap_count", F_GestureTapCount, 1},
    {"gesture_get_tap_count", F_GestureGetTapCount, 0},
};

void Gesture_RegisterFunctions()
{
    for (const GestureRow& row : GESTURE_ROWS)
        Code_Function_Add(row.name, row.function, row.argumentCount, false);
}
