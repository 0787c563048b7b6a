// The gesture machinery shared by the one-finger and two-finger gestures: tracked touches, gesture
// objects, the capture of instances under a point and the event queue.
#pragma once
#include <cstdint>

#include "platform/gesture.h"

constexpr int32_t GESTURE_SAMPLES = 64;

struct GestureSample {
    int64_t time;
    int32_t rawX, rawY;
    float x, y;         // inches
    float speedX, speedY;
};

struct GestureTouch {
    int32_t device;
    int32_t id;
    GestureSample first;
    GestureSample ring[GESTURE_SAMPLES];
    int32_t head;  // the oldest sample
    int32_t count;
    bool ended;
    int64_t endTime;
};

// The latest sample, and the one before it (the latest again when there is only one).
const GestureSample& GestureTouch_Latest(const GestureTouch& touch);
const GestureSample& GestureTouch_Previous(const GestureTouch& touch);
// The n-th sample back from the latest (0 the latest), or null past the oldest.
const GestureSample* GestureTouch_Back(const GestureTouch& touch, int32_t n);

// The tracked touches in creation order; the one with that id, or null.
int32_t Gesture_TouchCount();
GestureTouch* Gesture_TouchAt(int32_t index);
GestureTouch* Gesture_FindTouch(int32_t id);

// Inches of a pixel difference, with the display resolution (96 when it reports none).
float Gesture_Inches(float dx, float dy);
float Gesture_InchesX(float pixels);
float Gesture_InchesY(float pixels);

enum GestureKind : int32_t {
    GESTURE_KIND_UNDECIDED = 0,
    GESTURE_KIND_TAP = 1,
    GESTURE_KIND_DOUBLE_TAP = 2,
    GESTURE_KIND_DRAG = 3,
    GESTURE_KIND_PINCH = 4,
    GESTURE_KIND_ROTATE = 5,
};

class CGesture {
public:
    static void* operator new(size_t size);
    static void operator delete(void* block);
    virtual ~CGesture();
    virtual void Update(int64_t now) = 0;
    virtual bool UsesDevice(int32_t device) const = 0;
    virtual bool UsesTouchId(int32_t id) const = 0;
    virtual int32_t TouchCount() const = 0;

    // Adds the instances under a window point that have (13, sub); the first capture replaces.
    void Capture(int32_t sub, int32_t windowX, int32_t windowY, int32_t view);
    // Queues the event with a copy of the captured ids and the map.
    void Queue(int32_t sub, int32_t map);

    int32_t id = 0;
    int32_t kind = GESTURE_KIND_UNDECIDED;
    int32_t* captured = nullptr;
    int32_t capturedCount = 0;
    int32_t capturedCapacity = 0;
    bool capturedOnce = false;
    int32_t state = 0;
    int64_t startTime = 0;
    int64_t lastUpdateTime = 0;
};

// Adds a gesture to the active list with the next id, start and last update time now.
void Gesture_Start(CGesture* gesture, int64_t now);
int32_t Gesture_ActiveCount();
CGesture* Gesture_ActiveAt(int32_t index);

// Room and GUI positions of a window point; through the view when there is one, else through the view
// under the point.
void Gesture_WindowToRoom(int32_t view, int32_t x, int32_t y, float* roomX, float* roomY);
void Gesture_WindowToGui(float x, float y, float* guiX, float* guiY);

// The one-finger gestures (gesture_single.cpp).
CGesture* Gesture_NewUndecided(int32_t device, int32_t x, int32_t y);
// Pinch and rotation detection (gesture_two_finger.cpp), at the end of every update.
void Gesture_DetectPinch(int64_t now);
void Gesture_DetectRotate(int64_t now);
