// One-finger gestures: undecided presses, taps, double taps and drags with their flicks.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "data/ds_native.h"
#include "gpu/camera.h"
#include "platform/gesture_internal.h"
#include "platform/input_state.h"

// Follows one finger on a device and turns its press into tap, double tap, drag and flick events.
// An undecided press becomes a drag when it is held too long or moves too far, and a tap when it
// is released first; a tap can in turn lead to a double tap or a drag. Each change of gesture
// starts a new object with Gesture_Start, while the old one sets its state to -1 to mark itself
// finished. Updates begin with TrackPosition, because the tests and event maps that follow use the
// positions it stores. Instances are captured before an event is queued, since Queue copies the
// captured ids.
class CSingleFingerGesture : public CGesture {
public:
    // The start and the current point are separate because a tap is created on release: it keeps
    // where the press began while its current point is where the finger was last held.
    CSingleFingerGesture(int32_t device, int32_t startX, int32_t startY, int32_t x, int32_t y)
        : device(device)
    {
        start[0] = startX, start[1] = startY;
        current[0] = previous[0] = x;
        current[1] = previous[1] = y;
    }
    bool UsesDevice(int32_t d) const override { return d == device; }
    // One-finger gestures are bound to a device and not to a touch id, so they never stop a pinch
    // or rotation from starting on the same finger.
    bool UsesTouchId(int32_t) const override { return false; }
    int32_t TouchCount() const override { return 1; }

    bool Down() const { return IO_MouseDown(1, device); }

    void TrackPosition(int64_t now)
    {
        // Once the finger is up, the last held position and the last step stay as they were.
        // Release handling depends on this: taps are placed at that position and a drag's flick
        // speed comes from that step.
        if (!Down())
            return;
        previous[0] = current[0], previous[1] = current[1];
        current[0] = IO_GetRawMouseX(device);
        current[1] = IO_GetRawMouseY(device);
        // Positions come from devices and playback files: the difference of two extremes needs 33 bits.
        diff[0] = int64_t(current[0]) - previous[0];
        diff[1] = int64_t(current[1]) - previous[1];
        if (lastUpdateTime < now)
            speed = Gesture_Inches(float(diff[0]), float(diff[1])) / (float(now - lastUpdateTime) / 1e6f);
        // The view is looked up once and then kept, so a finger that crosses into another view
        // still has its points converted through the one it was first tracked in.
        if (!viewFound) {
            view = View_FindAtWindowPos(current[0], current[1]);
            viewFound = true;
        }
    }

    // Measures only the step between the last two held updates; DistanceFromStart gives the offset
    // from the press. At 96 pixels per inch a step of 24 pixels is 0.25 inches.
    float StepMovement() const { return Gesture_Inches(float(diff[0]), float(diff[1])); }
    float DistanceFromStart() const
    {
        return Gesture_Inches(float(int64_t(current[0]) - start[0]), float(int64_t(current[1]) - start[1]));
    }

    // The map of an event at (x, y), previous point (px, py).
    int32_t BuildEventMap(int32_t x, int32_t y, int32_t px, int32_t py, int64_t)
    {
        float roomX, roomY, prevRoomX, prevRoomY, startRoomX, startRoomY;
        // The current, previous and start points go through the same view, so the differences
        // built from them below are in one coordinate system.
        Gesture_WindowToRoom(view, x, y, &roomX, &roomY);
        Gesture_WindowToRoom(view, px, py, &prevRoomX, &prevRoomY);
        Gesture_WindowToRoom(view, start[0], start[1], &startRoomX, &startRoomY);
        float guiX, guiY, prevGuiX, prevGuiY, startGuiX, startGuiY;
        Gesture_WindowToGui(float(x), float(y), &guiX, &guiY);
        Gesture_WindowToGui(float(px), float(py), &prevGuiX, &prevGuiY);
        Gesture_WindowToGui(float(start[0]), float(start[1]), &startGuiX, &startGuiY);
        const DsMapEntryInit entries[] = {
            {"gesture", double(id), nullptr},
            {"touch", double(device), nullptr},
            {"posX", roomX, nullptr},
            {"posY", roomY, nullptr},
            {"rawposX", double(x), nullptr},
            {"rawposY", double(y), nullptr},
            {"guiposX", guiX, nullptr},
            {"guiposY", guiY, nullptr},
            {"diffX", roomX - prevRoomX, nullptr},
            {"diffY", roomY - prevRoomY, nullptr},
            {"rawdiffX", double(x) - double(px), nullptr},
            {"rawdiffY", double(y) - double(py), nullptr},
            {"guidiffX", guiX - prevGuiX, nullptr},
            {"guidiffY", guiY - prevGuiY, nullptr},
            {"rawstartposX", double(start[0]), nullptr},
            {"rawstartposY", double(start[1]), nullptr},
            {"guistartposX", startGuiX, nullptr},
            {"guistartposY", startGuiY, nullptr},
            {"viewstartposX", startRoomX, nullptr},
            {"viewstartposY", startRoomY, nullptr},
        };
        return CreateDsMap(int(sizeof entries / sizeof entries[0]), entries);
    }

    int32_t device;
    // Stays -1 for a gesture created after the finger was lifted, until the finger is down again;
    // Gesture_WindowToRoom then uses the view under the point.
    int32_t view = -1;
    bool viewFound = false;
    int32_t current[2] = {0, 0};
    int32_t previous[2] = {0, 0};
    int32_t start[2] = {0, 0};
    int64_t diff[2] = {0, 0};
    float speed = 0.0f;
    int32_t tapCount = 0;
    // When the current state was entered; the tap states measure their time limits from here and
    // not from startTime.
    int64_t stateTime = 0;
};

// A drag announces itself on its first update (state 0), reports movement while held (state 1),
// and on release queues the end, with a flick if the finger was fast enough.
class CGestureDrag : public CSingleFingerGesture {
public:
    // The current point begins at the press point, so if the finger is still down at the first
    // update, the start event's difference covers the whole way moved since the press.
    CGestureDrag(int32_t device, int32_t x, int32_t y) : CSingleFingerGesture(device, x, y, x, y)
    {
        kind = GESTURE_KIND_DRAG;
    }

    void Update(int64_t now) override
    {
        TrackPosition(now);
        if (state == 0) {
            // The receivers of all four events are chosen at the press point, so an instance keeps
            // getting the drag after the finger has left it.
            for (int32_t sub : {GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK})
                Capture(sub, start[0], start[1], view);
            Queue(GESTURE_DRAG_START, BuildEventMap(current[0], current[1], previous[0], previous[1], now));
            state = 1;
            return;
        }
        if (Down()) {
            // A finger that rests sends no events, but the drag stays active.
            if (diff[0] != 0 || diff[1] != 0)
                Queue(GESTURE_DRAGGING, BuildEventMap(current[0], current[1], previous[0], previous[1], now));
            return;
        }
        // A release in the same microsecond as the last update has no measurable speed.
        double seconds = double(now - lastUpdateTime) / 1e6;
        double vx = 0.0, vy = 0.0;
        // The last held step is divided by the time since the last update. A step of 30 pixels and
        // 15625 microseconds give 1920 pixels per second, or 20 inches per second at 96 pixels per
        // inch. A finger that rested before lifting has a step of 0 and does not flick.
        if (seconds > 0.0) {
            vx = std::trunc(diff[0] / seconds);
            vy = std::trunc(diff[1] / seconds);
        }
        bool flick = Gesture_Inches(float(vx), float(vy)) > g_GestureSettings.flickSpeed;
        int32_t map = BuildEventMap(current[0], current[1], previous[0], previous[1], now);
        DsMap_TryAddReal(map, "isflick", flick ? 1.0 : 0.0);
        Queue(GESTURE_DRAG_END, map);
        if (flick) {
            // Adds the instances under the release point to those captured at the press. This
            // comes after the drag end is queued, so that event goes only to the earlier ones.
            Capture(GESTURE_FLICK, current[0], current[1], view);
            Queue(GESTURE_FLICK, BuildEventMap(current[0], current[1], previous[0], previous[1], now));
        }
        state = -1;
    }
};

class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap(int32_t device, int32_t startX, int32_t startY, int32_t x, int32_t y)
        : CSingleFingerGesture(device, startX, startY, x, y)
    {
        kind = GESTURE_KIND_TAP;
    }

    void QueueTap(int32_t x, int32_t y, int32_t count, int64_t now)
    {
        Capture(GESTURE_TAP, x, y, view);
        int32_t map = BuildEventMap(x, y, previous[0], previous[1], now);
        DsMap_TryAddReal(map, "tapcount", double(count));
        Queue(GESTURE_TAP, map);
    }

    void Update(int64_t now) override;
};

// Starts when a second press follows a tap closely enough, and waits to see whether that press is
// released or becomes a drag.
class CGestureDoubleTap : public CGestureTap {
public:
    CGestureDoubleTap(int32_t device, int32_t startX, int32_t startY, int32_t x, int32_t y)
        : CGestureTap(device, startX, startY, x, y)
    {
        kind = GESTURE_KIND_DOUBLE_TAP;
    }

    void Update(int64_t now) override
    {
        TrackPosition(now);
        if (Down()) {
            if (now - startTime <= g_GestureSettings.dragTime && StepMovement() <= g_GestureSettings.dragDistance)
                return;
            // Without tap counting the first tap was held back for a possible double tap. As the
            // second press turned into a drag, that tap is reported now. With tap counting,
            // CGestureTap has already reported it and starts the drag itself.
            if (!g_GestureSettings.tapCount) {
                Gesture_Start(new CGestureDrag(device, start[0], start[1]), now);
                QueueTap(start[0], start[1], 1, now);
            }
            state = -1;
            return;
        }
        Capture(GESTURE_DOUBLE_TAP, current[0], current[1], view);
        Queue(GESTURE_DOUBLE_TAP, BuildEventMap(current[0], current[1], previous[0], previous[1], now));
        state = -1;
    }
};

// Without tap counting a tap is withheld until no second press can follow; with it, taps are
// reported at once with a running count.
void CGestureTap::Update(int64_t now)
{
    TrackPosition(now);
    const GestureSettings& s = g_GestureSettings;
    if (!s.tapCount) {
        // With a doubleTapTime of 250000, a tap started at 1000000 still waits at 1250000 and is
        // reported at 1250001.
        if (now - startTime > s.doubleTapTime) {
            QueueTap(current[0], current[1], 1, now);
            state = -1;
        } else if (Down()) {
            if (DistanceFromStart() < s.doubleTapDistance)
                Gesture_Start(new CGestureDoubleTap(device, current[0], current[1], current[0], current[1]), now);
            else
                QueueTap(current[0], current[1], 1, now);
            state = -1;
        }
        return;
    }
    switch (state) {
    case 0:
        tapCount = 1;
        QueueTap(current[0], current[1], 1, now);
        state = 1;
        stateTime = now;
        break;
    case 1:
        // The series ends without an event, because its taps were already reported on release.
        if (now - stateTime > s.doubleTapTime) {
            state = -1;
        } else if (Down()) {
            if (DistanceFromStart() < s.doubleTapDistance) {
                state = 2;
                stateTime = now;
                // Only the second press starts a double tap, which runs beside this object. Three
                // quick taps give tap counts 1, 2 and 3 and a single double tap.
                if (tapCount == 1)
                    Gesture_Start(new CGestureDoubleTap(device, current[0], current[1], current[0], current[1]),
                                  now);
            } else {
                state = -1;
            }
        }
        break;
    case 2:
        if (Down()) {
            if (now - stateTime > s.dragTime || StepMovement() > s.dragDistance) {
                Gesture_Start(new CGestureDrag(device, start[0], start[1]), now);
                state = -1;
            }
        } else {
            // A release in time counts as another tap and opens a new waiting period for the next
            // press.
            tapCount++;
            QueueTap(current[0], current[1], tapCount, now);
            state = 1;
            stateTime = now;
        }
        break;
    default:
        break;
    }
}

// The first stage of a press, which exists only until it can be told apart as a drag or a tap.
class CGestureUnknown : public CSingleFingerGesture {
public:
    CGestureUnknown(int32_t device, int32_t x, int32_t y) : CSingleFingerGesture(device, x, y, x, y) {}

    void Update(int64_t now) override
    {
        TrackPosition(now);
        bool down = Down();
        // Both limits must hold for the press to stay undecided; a release ends the wait at once,
        // whatever the time or movement.
        if (down && now - startTime <= g_GestureSettings.dragTime && StepMovement() <= g_GestureSettings.dragDistance)
            return;
        if (down)
            Gesture_Start(new CGestureDrag(device, start[0], start[1]), now);
        else
            Gesture_Start(new CGestureTap(device, start[0], start[1], current[0], current[1]), now);
        state = -1;
    }
};

// The object must still be passed to Gesture_Start, which sets the startTime that the drag time is
// measured from.
CGesture* Gesture_NewUndecided(int32_t device, int32_t x, int32_t y) { return new CGestureUnknown(device, x, y); }
