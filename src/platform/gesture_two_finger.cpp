// Two-finger gestures: pinches follow the distance between two touches, rotations the turn of the
// line between them.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "core/numbers.h"
#include "data/ds_native.h"
#include "gpu/camera.h"
#include "platform/gesture_internal.h"

// Detects and follows pinches and rotations between pairs of tracked touches. The two detectors
// walk the pairs of touches that have not ended, skip those already taken, and start a gesture
// when the movement history fits. The gesture object then keeps only the touch ids and looks the
// touches up again on its updates. Its first update with both touches live captures instances at
// the midpoint and queues the start event, later ones queue changes, and the loss of either touch
// queues the end. A pinch and a rotation may run on the same pair at once.
constexpr float GESTURE_PI = 3.14159265358979f;
// Degrees in one radian: multiplying turns radians into degrees, dividing turns the settings'
// degrees into radians.
constexpr float GESTURE_DEGREES = 57.295776f;

// A turn between two angles, taken the short way round.
static float Gesture_Turn(float from, float to)
{
    // Both angles lie between 0 and 2π, so one correction is enough. From 6.2 to 0.1 the plain
    // difference is -6.1, which becomes about 0.18, a small step across the zero angle.
    float delta = to - from;
    if (delta > GESTURE_PI)
        delta -= 2.0f * GESTURE_PI;
    else if (delta < -GESTURE_PI)
        delta += 2.0f * GESTURE_PI;
    return delta;
}

// The angle of the line from a to b in inches (0 … 2π, from the y axis), or false when they coincide.
static bool Gesture_LineAngle(const GestureSample& a, const GestureSample& b, float* angle)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    float length = std::sqrt(dx * dx + dy * dy);
    // The angle is left untouched on failure, so callers must not rely on it then.
    if (length <= 0.0f)
        return false;
    float ny = dy / length;
    // Rounding can push the quotient slightly past 1, for which acos would return NaN.
    ny = ny > 1.0f ? 1.0f : ny < -1.0f ? -1.0f : ny;
    *angle = std::acos(ny);
    // acos only covers 0 to π and cannot tell left from right. A line along +x gives π/2; one
    // along -x gives the same from acos and is mirrored to 3π/2.
    if (dx < 0.0f)
        *angle = 2.0f * GESTURE_PI - *angle;
    return true;
}

// Shared base of pinch and rotation. It holds touch ids instead of pointers, because a touch can
// disappear while the gesture still has its end event to send.
class CTwoFingerGesture : public CGesture {
public:
    CTwoFingerGesture(int32_t first, int32_t second) : touch1(first), touch2(second) {}
    bool UsesDevice(int32_t device) const override
    {
        const GestureTouch* a = Gesture_FindTouch(touch1);
        const GestureTouch* b = Gesture_FindTouch(touch2);
        return (a && a->device == device) || (b && b->device == device);
    }
    bool UsesTouchId(int32_t touch) const override { return touch == touch1 || touch == touch2; }
    int32_t TouchCount() const override { return 2; }

    // Both touches, or false when either has ended or is gone.
    bool Touches(const GestureTouch** a, const GestureTouch** b) const
    {
        *a = Gesture_FindTouch(touch1);
        *b = Gesture_FindTouch(touch2);
        // The pointers are written even when the result is false, and may then be null.
        return *a && *b && !(*a)->ended && !(*b)->ended;
    }
    void Midpoint(const GestureTouch& a, const GestureTouch& b, float* x, float* y) const
    {
        *x = (float(GestureTouch_Latest(a).rawX) + float(GestureTouch_Latest(b).rawX)) / 2.0f;
        *y = (float(GestureTouch_Latest(a).rawY) + float(GestureTouch_Latest(b).rawY)) / 2.0f;
    }
    // The map's shared head: gesture, both touches' devices and their positions.
    int32_t MapEntries(DsMapEntryInit* entries, const char* const* centreNames, float centreX, float centreY) const
    {
        // An ended touch that is still tracked supplies its last position; one that is gone gives
        // device -1 and window position 0, 0, so the end event has the same keys as the others.
        const GestureTouch* touches[2] = {Gesture_FindTouch(touch1), Gesture_FindTouch(touch2)};
        int32_t n = 0;
        entries[n++] = {"gesture", double(id), nullptr};
        entries[n++] = {"touch1", touches[0] ? double(touches[0]->device) : -1.0, nullptr};
        entries[n++] = {"touch2", touches[1] ? double(touches[1]->device) : -1.0, nullptr};
        static const char* const NAMES[2][6] = {
            {"posX1", "posY1", "rawposX1", "rawposY1", "guiposX1", "guiposY1"},
            {"posX2", "posY2", "rawposX2", "rawposY2", "guiposX2", "guiposY2"},
        };
        for (int32_t t = 0; t < 2; t++) {
            float rawX = 0, rawY = 0;
            if (touches[t]) {
                rawX = float(GestureTouch_Latest(*touches[t]).rawX);
                rawY = float(GestureTouch_Latest(*touches[t]).rawY);
            }
            float roomX, roomY, guiX, guiY;
            // A float can lie outside the int32_t range, where a plain cast would be undefined,
            // hence the clamped conversion.
            Gesture_WindowToRoom(view, Float_ToInt32Clamped(rawX), Float_ToInt32Clamped(rawY), &roomX, &roomY);
            Gesture_WindowToGui(rawX, rawY, &guiX, &guiY);
            const double values[6] = {roomX, roomY, rawX, rawY, guiX, guiY};
            for (int32_t v = 0; v < 6; v++)
                entries[n++] = {NAMES[t][v], values[v], nullptr};
        }
        float roomX, roomY, guiX, guiY;
        Gesture_WindowToRoom(view, Float_ToInt32Clamped(centreX), Float_ToInt32Clamped(centreY), &roomX, &roomY);
        Gesture_WindowToGui(centreX, centreY, &guiX, &guiY);
        // The caller names the centre entries: a pinch passes its midpoint and a rotation its
        // pivot, with the values in this same order.
        const double values[6] = {roomX, roomY, centreX, centreY, guiX, guiY};
        for (int32_t v = 0; v < 6; v++)
            entries[n++] = {centreNames[v], values[v], nullptr};
        return n;
    }

    int32_t touch1, touch2;
    int32_t view = -1;
};

// Reports the changing distance between two touches as scale factors, one against the last
// reported distance and one against the distance at the start.
class CGesturePinch : public CTwoFingerGesture {
public:
    CGesturePinch(int32_t first, int32_t second) : CTwoFingerGesture(first, second) { kind = GESTURE_KIND_PINCH; }

    int32_t Map(float relative, float absolute) const
    {
        // MapEntries fills 21 entries: 3 for the gesture and devices, 6 for each touch and 6 for
        // the centre. The two scales make 23, so a new entry needs a larger array.
        DsMapEntryInit entries[23];
        float cx = centreX, cy = centreY;
        const GestureTouch *a, *b;
        // The midpoint follows the fingers while both are down. After one is lost, the map falls
        // back to the midpoint stored at the start.
        if (Touches(&a, &b))
            Midpoint(*a, *b, &cx, &cy);
        static const char* const NAMES[6] = {"midpointX",    "midpointY",    "rawmidpointX",
                                             "rawmidpointY", "guimidpointX", "guimidpointY"};
        int32_t n = MapEntries(entries, NAMES, cx, cy);
        entries[n++] = {"relativescale", relative, nullptr};
        entries[n++] = {"absolutescale", absolute, nullptr};
        return CreateDsMap(n, entries);
    }

    static float Distance(const GestureTouch& a, const GestureTouch& b)
    {
        const GestureSample &p = GestureTouch_Latest(a), &q = GestureTouch_Latest(b);
        float dx = q.x - p.x, dy = q.y - p.y;
        return std::sqrt(dx * dx + dy * dy);
    }

    void Update(int64_t) override
    {
        const GestureTouch *a, *b;
        bool live = Touches(&a, &b);
        if (state == 0 && live) {
            Midpoint(*a, *b, &centreX, &centreY);
            // Receivers of all pinch events are chosen once, at the first midpoint, and stay the
            // same however the fingers move.
            for (int32_t sub : {GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_START, GESTURE_PINCH_END})
                Capture(sub, Float_ToInt32Clamped(centreX), Float_ToInt32Clamped(centreY), -1);
            startDistance = lastDistance = Distance(*a, *b);
            // Must be set before Map runs, which converts the positions through this view.
            view = View_FindAtWindowPos(Float_ToInt32Clamped(centreX), Float_ToInt32Clamped(centreY));
            Queue(GESTURE_PINCH_START, Map(1.0f, 1.0f));
            state = 1;
            return;
        }
        if (!live) {
            Queue(GESTURE_PINCH_END, Map(1.0f, 1.0f));
            state = -1;
            return;
        }
        auto moved = [](const GestureTouch& t) {
            const GestureSample &l = GestureTouch_Latest(t), &p = GestureTouch_Previous(t);
            return l.rawX != p.rawX || l.rawY != p.rawY;
        };
        // If neither touch changed between its last two samples there is nothing to report.
        if (!moved(*a) && !moved(*b))
            return;
        float d = Distance(*a, *b);
        if (lastDistance <= 0.0f)
            return;
        // With a start distance of 2.0, a last one of 2.5 and 3.0 now, the relative scale is 1.2
        // and the absolute scale 1.5, and a pinch out is queued.
        float relative = d / lastDistance;
        lastDistance = d;
        float absolute = startDistance > 0.0f ? d / startDistance : 1.0f;
        // A relative scale of exactly 1, as when both fingers move in parallel, queues nothing.
        if (relative > 1.0f)
            Queue(GESTURE_PINCH_OUT, Map(relative, absolute));
        else if (relative < 1.0f)
            Queue(GESTURE_PINCH_IN, Map(relative, absolute));
    }

    float centreX = 0, centreY = 0;
    float startDistance = 0, lastDistance = 0;
};

// Reports the turning of the line between two touches around a pivot that stays where the midpoint
// was at the start.
class CGestureRotate : public CTwoFingerGesture {
public:
    CGestureRotate(int32_t first, int32_t second) : CTwoFingerGesture(first, second) { kind = GESTURE_KIND_ROTATE; }

    int32_t Map(float relative) const
    {
        DsMapEntryInit entries[23];
        static const char* const NAMES[6] = {"pivotX", "pivotY", "rawpivotX", "rawpivotY", "guipivotX", "guipivotY"};
        int32_t n = MapEntries(entries, NAMES, pivotX, pivotY);
        // Angles are kept in radians inside the class and become degrees only here.
        entries[n++] = {"relativeangle", relative * GESTURE_DEGREES, nullptr};
        entries[n++] = {"absoluteangle", total * GESTURE_DEGREES, nullptr};
        return CreateDsMap(n, entries);
    }

    void Update(int64_t) override
    {
        const GestureTouch *a, *b;
        bool live = Touches(&a, &b);
        if (state == 0 && live) {
            Midpoint(*a, *b, &pivotX, &pivotY);
            for (int32_t sub : {GESTURE_ROTATING, GESTURE_ROTATE_START, GESTURE_ROTATE_END})
                Capture(sub, Float_ToInt32Clamped(pivotX), Float_ToInt32Clamped(pivotY), -1);
            Gesture_LineAngle(GestureTouch_Latest(*a), GestureTouch_Latest(*b), &lastAngle);
            total = 0.0f;
            view = View_FindAtWindowPos(Float_ToInt32Clamped(pivotX), Float_ToInt32Clamped(pivotY));
            Queue(GESTURE_ROTATE_START, Map(0.0f));
            state = 1;
            return;
        }
        if (!live) {
            Queue(GESTURE_ROTATE_END, Map(0.0f));
            state = -1;
            return;
        }
        float angle;
        // When the touches coincide the line has no direction. lastAngle is kept, so the next
        // usable angle still accounts for the turn made meanwhile.
        if (!Gesture_LineAngle(GestureTouch_Latest(*a), GestureTouch_Latest(*b), &angle) || angle == lastAngle)
            return;
        float delta = Gesture_Turn(lastAngle, angle);
        // Adding up the signed short turns lets the total pass a full circle: five quarter turns
        // one way give 450 degrees, although the line angle itself wraps.
        total += delta;
        lastAngle = angle;
        Queue(GESTURE_ROTATING, Map(delta));
    }

    float pivotX = 0, pivotY = 0;
    float lastAngle = 0, total = 0;
};

// Whether a new two-finger gesture of that kind may start on the pair: none of that kind uses both,
// and no two-finger gesture uses just one of them.
static bool Gesture_PairFree(const GestureTouch& a, const GestureTouch& b, int32_t kind)
{
    // With a pinch on touches 1 and 2, a rotation on the same pair is allowed, a second pinch on
    // it is not, and the pair 1 and 3 is refused for both kinds.
    for (int32_t i = 0; i < Gesture_ActiveCount(); i++) {
        const CGesture* g = Gesture_ActiveAt(i);
        bool usesA = g->UsesTouchId(a.id), usesB = g->UsesTouchId(b.id);
        if (usesA && usesB && g->kind == kind)
            return false;
        if (g->TouchCount() == 2 && usesA != usesB)
            return false;
    }
    return true;
}

template <typename Test>
static void Gesture_ForEachPair(Test test)
{
    // Each pair comes up once, with the earlier touch first. The test may start a gesture, and
    // later pairs in the same walk already see it as active, so one finger does not end up in two
    // different pairs.
    for (int32_t i = 0; i < Gesture_TouchCount(); i++)
        for (int32_t j = i + 1; j < Gesture_TouchCount(); j++) {
            const GestureTouch* a = Gesture_TouchAt(i);
            const GestureTouch* b = Gesture_TouchAt(j);
            if (!a->ended && !b->ended)
                test(*a, *b);
        }
}

// Decides from the movement of both touches since they began. The pair must have moved far enough,
// roughly along the line between them, and in opposite directions if both moved.
static bool Gesture_PinchStarts(const GestureTouch& a, const GestureTouch& b)
{
    const GestureSample &la = GestureTouch_Latest(a), &lb = GestureTouch_Latest(b);
    float ux = la.x - a.first.x, uy = la.y - a.first.y;
    float tx = lb.x - b.first.x, ty = lb.y - b.first.y;
    float u = std::sqrt(ux * ux + uy * uy), t = std::sqrt(tx * tx + ty * ty);
    const GestureSettings& s = g_GestureSettings;
    // One finger moving beyond the pinch distance is enough; the other may rest.
    if (u <= s.pinchDistance && t <= s.pinchDistance)
        return false;
    float wx = lb.x - la.x, wy = lb.y - la.y;
    float w = std::sqrt(wx * wx + wy * wy);
    if (w > 0.0f)
        wx /= w, wy /= w;
    else
        wx = wy = 0.0f;
    // Comparing cosines avoids computing angles. At a limit of 45 degrees the cosine is about
    // 0.707: movement 30 degrees off the line has 0.866 and passes, 60 degrees off has 0.5 and
    // fails.
    float cT = std::cos(s.pinchAngleTowards / GESTURE_DEGREES);
    float cA = std::cos(s.pinchAngleAway / GESTURE_DEGREES);
    float cO = std::cos(s.oppositeAngle / GESTURE_DEGREES);
    float I = 0.0f, F = 0.0f;
    // The sign is turned because the line runs from a to b: a positive value means b moves towards
    // a, just as a positive F below means a moves towards b.
    if (t >= 0.001f)
        I = -((tx / t) * wx + (ty / t) * wy);
    if (u >= 0.001f)
        F = (ux / u) * wx + (uy / u) * wy;
    // A finger that moved less than 0.001 inches has no usable direction, so the other one decides
    // alone.
    if (t < 0.001f || u < 0.001f) {
        if (t >= 0.001f)
            return I > cT || I < -cA;
        return F > cT || F < -cA;
    }
    // The cosine between the two movements. With an opposite angle of 45 it must be below about
    // -0.707, so the movements differ by more than 135 degrees. After that, one finger moving
    // along the line is enough.
    float opposite = (ux / u) * (tx / t) + (uy / u) * (ty / t);
    return opposite < -cO && (I > cT || I < -cA || F > cT || F < -cA);
}

void Gesture_DetectPinch(int64_t now)
{
    Gesture_ForEachPair([now](const GestureTouch& a, const GestureTouch& b) {
        // The pair test comes first, so a pinch under way is not started again on later updates.
        // The gesture gets ids, not references to the touches.
        if (Gesture_PairFree(a, b, GESTURE_KIND_PINCH) && Gesture_PinchStarts(a, b))
            Gesture_Start(new CGesturePinch(a.id, b.id), now);
    });
}

// The turn of the line between the touches over the last rotate time, followed back through both
// histories; false when the turn changes direction or the histories are too short.
static bool Gesture_RecentTurn(const GestureTouch& a, const GestureTouch& b, int64_t now, float* turn)
{
    int64_t since = now - g_GestureSettings.rotateTime;
    int32_t backA = 0, backB = 0;
    const GestureSample* sa = GestureTouch_Back(a, 0);
    const GestureSample* sb = GestureTouch_Back(b, 0);
    float angle = 0.0f;
    bool hasAngle = Gesture_LineAngle(*sa, *sb, &angle);
    float sum = 0.0f;
    // Walks back until both samples are older than the rotate time, so the turn found covers at
    // least that whole span.
    while (!(sa->time < since && sb->time < since)) {
        // The touch with the later sample steps back, keeping the two positions close in time.
        // With samples at 100 and 80 for a, and 90 and 70 for b, a goes to 80 first, then b to 70.
        bool stepA = sa->time >= sb->time;
        const GestureSample* older = stepA ? GestureTouch_Back(a, backA + 1) : GestureTouch_Back(b, backB + 1);
        if (!older)
            return false;
        if (stepA)
            sa = older, backA++;
        else
            sb = older, backB++;
        float olderAngle;
        // Touches that coincide give no angle, so this position is passed over and the next turn
        // is measured from the last usable one. The step back was already taken, so the loop still
        // advances.
        if (!Gesture_LineAngle(*sa, *sb, &olderAngle))
            continue;
        if (hasAngle) {
            // The walk goes backwards, but the turn is taken from older to newer, so the sum has
            // the sign of the real movement. Steps of 0.10 and -0.04 leave 0.06 and go on; a
            // further -0.09 would cross zero and reject the turn.
            float next = sum + Gesture_Turn(olderAngle, angle);
            if ((sum > 0.0f && next < 0.0f) || (sum < 0.0f && next > 0.0f))
                return false;
            sum = next;
        }
        angle = olderAngle;
        hasAngle = true;
    }
    *turn = sum;
    return true;
}

// A rotation starts when the recent turn exceeds the rotate angle in either direction. The history
// is walked only for pairs that are free.
void Gesture_DetectRotate(int64_t now)
{
    Gesture_ForEachPair([now](const GestureTouch& a, const GestureTouch& b) {
        float turn = 0.0f;
        if (Gesture_PairFree(a, b, GESTURE_KIND_ROTATE) && Gesture_RecentTurn(a, b, now, &turn) &&
            std::fabs(turn) > g_GestureSettings.rotateAngle / GESTURE_DEGREES)
            Gesture_Start(new CGestureRotate(a.id, b.id), now);
    });
}
