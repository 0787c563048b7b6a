// Touch gestures: touch tracking, the active gestures, capturing instances and performing the queued
// Gesture events.
#include "platform/gesture.h"

#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "data/ds_native.h"
#include "gpu/camera.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "os/timing.h"
#include "platform/gesture_internal.h"
#include "platform/input_passes.h"
#include "platform/input_state.h"
#include "platform/platform_hooks.h"
#include "platform/window.h"
#include "platform/platform_setup.h"
#include "script/event.h"

// Runs touch gestures once per pass through Gesture_Update, and only for the new data format. A
// pass drops the previous queue, refreshes the touch records from the mouse devices, updates the
// active gestures, performs the events they queued and deletes the finished ones. Held devices
// that no gesture uses then get an undecided gesture, and pinch and rotate detection come last.
// Gestures capture instance ids under a point, and queueing copies those ids, so an event does not
// depend on its gesture staying alive.
GestureSettings g_GestureSettings = {
    160000, 0.1f, 2.0f, 100000, 0.1f, 0.1f, 45.0f, 45.0f, 45.0f, 160000, 5.0f, true,
};

// Every device can hold one live touch and one that ended this pass.
constexpr int32_t GESTURE_TOUCH_LIMIT = 2 * IO_MOUSE_DEVICES;

// One event waiting for dispatch. The entry owns both the map and the id block until
// Gesture_FreeQueue releases them.
struct GestureQueued {
    int32_t sub;
    int32_t map;
    int32_t* ids;
    int32_t count;
};

// Only the first s_touchCount entries are in use, and tracking moves them to close gaps. Keep a
// touch's id between passes rather than its pointer.
static GestureTouch s_touches[GESTURE_TOUCH_LIMIT];
static int32_t s_touchCount;
static int32_t s_nextTouchId;
static int32_t s_nextGestureId;

static CGesture** s_active;
static int32_t s_activeCount;
static int32_t s_activeCapacity;

static GestureQueued* s_queue;
static int32_t s_queueCount;
static int32_t s_queueCapacity;

// Grows a memory-manager array to hold one more element.
template <typename T>
static void Gesture_Reserve(T** items, int32_t count, int32_t* capacity)
{
    // Capacity goes 0, 8, 16 and so on. Growing may move the array, so pointers into it do not
    // survive a call.
    if (count < *capacity)
        return;
    *capacity = *capacity ? *capacity * 2 : 8;
    *items = static_cast<T*>(MemoryManager::ReAlloc(*items, size_t(*capacity) * sizeof(T), __FILE__, __LINE__));
}

// A DPI that is zero or negative is replaced by 96, which keeps the divisions below defined; 48
// pixels then make 0.5 inches.
static double Gesture_Dpi(double dpi) { return dpi > 0.0 ? dpi : 96.0; }

float Gesture_InchesX(float pixels) { return float(pixels / Gesture_Dpi(Platform_GetDPIX())); }
float Gesture_InchesY(float pixels) { return float(pixels / Gesture_Dpi(Platform_GetDPIY())); }

float Gesture_Inches(float dx, float dy)
{
    float x = Gesture_InchesX(dx), y = Gesture_InchesY(dy);
    return std::sqrt(x * x + y * y);
}

// Sample n counts back from the newest, 0 being the newest itself. With head 2 and count 5 that is
// slot 6, wrapped by GESTURE_SAMPLES; null means the ring does not reach back that far.
const GestureSample* GestureTouch_Back(const GestureTouch& touch, int32_t n)
{
    if (n < 0 || n >= touch.count)
        return nullptr;
    return &touch.ring[(touch.head + touch.count - 1 - n) % GESTURE_SAMPLES];
}

// The touch must hold at least one sample, which tracking guarantees by adding one on creation.
const GestureSample& GestureTouch_Latest(const GestureTouch& touch) { return *GestureTouch_Back(touch, 0); }

// With a single sample the previous one is the latest, so differences between the two come out as
// zero.
const GestureSample& GestureTouch_Previous(const GestureTouch& touch)
{
    const GestureSample* previous = GestureTouch_Back(touch, 1);
    return previous ? *previous : GestureTouch_Latest(touch);
}

int32_t Gesture_TouchCount() { return s_touchCount; }

GestureTouch* Gesture_TouchAt(int32_t index) { return index >= 0 && index < s_touchCount ? &s_touches[index] : nullptr; }

GestureTouch* Gesture_FindTouch(int32_t id)
{
    for (int32_t i = 0; i < s_touchCount; i++)
        if (s_touches[i].id == id)
            return &s_touches[i];
    return nullptr;
}

static void GestureTouch_AddSample(GestureTouch* touch, int64_t now, int32_t rawX, int32_t rawY)
{
    GestureSample s = {now, rawX, rawY, Gesture_InchesX(float(rawX)), Gesture_InchesY(float(rawY)), 0.0f, 0.0f};
    if (touch->count > 0) {
        const GestureSample& last = GestureTouch_Latest(*touch);
        // Times are in microseconds, so speeds are in inches per second: 0.5 inches in 20000 gives
        // 25. The first sample, or one with no time elapsed, keeps speed 0.
        double seconds = double(now - last.time) / 1e6;
        if (seconds > 0.0) {
            s.speedX = float((s.x - last.x) / seconds);
            s.speedY = float((s.y - last.y) / seconds);
        }
    }
    // A full ring gives up its oldest sample by moving head on, and the new sample lands in the
    // slot just vacated.
    if (touch->count == GESTURE_SAMPLES) {
        touch->head = (touch->head + 1) % GESTURE_SAMPLES;
        touch->count--;
    }
    touch->ring[(touch->head + touch->count) % GESTURE_SAMPLES] = s;
    touch->count++;
}

static bool Gesture_DeviceDown(int32_t device) { return IO_MouseDown(1, device); }

static void Gesture_TrackTouches(int64_t now)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < s_touchCount; i++) {
        GestureTouch& touch = s_touches[i];
        // A touch that ended in the previous pass is dropped here. One released now is only
        // marked, so gestures can see its end during this pass.
        if (touch.ended)
            continue;
        if (Gesture_DeviceDown(touch.device)) {
            GestureTouch_AddSample(&touch, now, IO_GetRawMouseX(touch.device), IO_GetRawMouseY(touch.device));
        } else {
            touch.ended = true;
            touch.endTime = now;
        }
        if (kept != i)
            s_touches[kept] = touch;
        kept++;
    }
    s_touchCount = kept;
    for (int32_t device = 0; device < IO_MOUSE_DEVICES; device++) {
        if (!Gesture_DeviceDown(device))
            continue;
        bool tracked = false;
        for (int32_t i = 0; i < s_touchCount && !tracked; i++)
            tracked = s_touches[i].device == device && !s_touches[i].ended;
        if (tracked || s_touchCount == GESTURE_TOUCH_LIMIT)
            continue;
        GestureTouch& touch = s_touches[s_touchCount++];
        // The slot may hold an old touch, so its head, count and ended flag must be cleared before
        // the first sample is added.
        std::memset(&touch, 0, sizeof touch);
        touch.device = device;
        touch.id = s_nextTouchId++;
        GestureTouch_AddSample(&touch, now, IO_GetRawMouseX(device), IO_GetRawMouseY(device));
        // Kept apart from the ring, which overwrites the starting sample once it is full.
        touch.first = touch.ring[touch.head];
    }
}

void* CGesture::operator new(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }

void CGesture::operator delete(void* block) { MemoryManager::Free(block); }

CGesture::~CGesture() { MemoryManager::Free(captured); }

// Accepts null, so a failed id lookup can be passed straight in. Instances stamped later than the
// event are left out.
static bool Gesture_Eligible(const CInstance* instance, int64_t stamp)
{
    return instance && CInstance_IsLive(instance) && instance->m_creationStamp <= stamp;
}

void Gesture_WindowToRoom(int32_t view, int32_t x, int32_t y, float* roomX, float* roomY)
{
    int32_t rx = 0, ry = 0;
    // A negative view means no particular view, and the position is converted through the views as
    // a whole.
    if (view >= 0)
        View_WindowToRoom(view, x, y, &rx, &ry);
    else
        Views_WindowToRoom(x, y, &rx, &ry);
    *roomX = float(rx);
    *roomY = float(ry);
}

void Gesture_WindowToGui(float x, float y, float* guiX, float* guiY)
{
    *guiX = x;
    *guiY = y;
    Display_RawToGUI(x, y, guiX, guiY);
}

void CGesture::Capture(int32_t sub, int32_t windowX, int32_t windowY, int32_t view)
{
    if (sub < 0 || sub >= EVENT_LIST_NUMBERS)
        return;
    // The first capture empties the list; while capturedOnce stays set, later captures add to it.
    if (!capturedOnce) {
        capturedCount = 0;
        capturedOnce = true;
    }
    float roomX, roomY;
    Gesture_WindowToRoom(view, windowX, windowY, &roomX, &roomY);
    int64_t stamp = g_EventStamp++;
    const EventObjectCell& cell = Object_EventObjectList[EVENT_GESTURE][sub];
    for (int32_t k = 0; k < cell.count; k++) {
        CObject* object = Object_Data(cell.objects[k]);
        if (!object)
            continue;
        for (CObjectInstanceNode* node = object->m_instances.first; node; node = node->next) {
            CInstance* instance = node->instance;
            if (!Gesture_Eligible(instance, stamp) || !instance->CollisionPoint(true, roomX, roomY))
                continue;
            // An instance may already be listed from an earlier capture, and a second entry would
            // give it the same event twice.
            bool present = false;
            for (int32_t i = 0; i < capturedCount && !present; i++)
                present = captured[i] == instance->i_id;
            if (present)
                continue;
            Gesture_Reserve(&captured, capturedCount, &capturedCapacity);
            // Ids are kept instead of pointers because the instance may be gone by the time the
            // event is performed.
            captured[capturedCount++] = instance->i_id;
        }
    }
}

// The entry takes over the map, which the caller must not destroy, and copies the ids, so later
// captures do not change events already queued.
void CGesture::Queue(int32_t sub, int32_t map)
{
    Gesture_Reserve(&s_queue, s_queueCount, &s_queueCapacity);
    GestureQueued& q = s_queue[s_queueCount++];
    q.sub = sub;
    q.map = map;
    q.count = capturedCount;
    // The spare element keeps the request above zero bytes when nothing was captured.
    q.ids = static_cast<int32_t*>(
        MemoryManager::Alloc(size_t(capturedCount + 1) * sizeof(int32_t), __FILE__, __LINE__, false));
    if (capturedCount)
        std::memcpy(q.ids, captured, size_t(capturedCount) * sizeof(int32_t));
}

// The list owns the gesture from here on: Gesture_Update deletes it once its state is -1, and
// Gesture_Shutdown deletes whatever remains.
void Gesture_Start(CGesture* gesture, int64_t now)
{
    gesture->id = s_nextGestureId++;
    gesture->startTime = gesture->lastUpdateTime = now;
    Gesture_Reserve(&s_active, s_activeCount, &s_activeCapacity);
    s_active[s_activeCount++] = gesture;
}

int32_t Gesture_ActiveCount() { return s_activeCount; }

CGesture* Gesture_ActiveAt(int32_t index) { return index >= 0 && index < s_activeCount ? s_active[index] : nullptr; }

static void Gesture_FreeQueue()
{
    for (int32_t i = 0; i < s_queueCount; i++) {
        DsMap_Destroy(s_queue[i].map);
        MemoryManager::Free(s_queue[i].ids);
    }
    s_queueCount = 0;
}

static void Gesture_Dispatch()
{
    for (int32_t i = 0; i < s_queueCount; i++) {
        const GestureQueued& q = s_queue[i];
        int64_t stamp = g_EventStamp++;
        g_EventDataMap = q.map;
        for (int32_t k = 0; k < q.count; k++) {
            // Looked up afresh for each event, since an earlier handler may have destroyed the
            // instance. HasEvent is tested too, because the ids may have been captured under a
            // different sub-event.
            CInstance* instance = InstanceIdMap_Find(q.ids[k]);
            if (Gesture_Eligible(instance, stamp) && instance->m_object &&
                instance->m_object->HasEvent(EVENT_GESTURE, q.sub))
                PerformEvent_Instance(instance, instance, EVENT_GESTURE, q.sub);
        }
        // The global variant follows the captured instances and runs even when none were captured,
        // with the same data map.
        Input_PerformForAll(EVENT_GESTURE, q.sub + GESTURE_GLOBAL);
        g_EventDataMap = -1;
    }
}

void Gesture_Update()
{
    if (!GameData_NewFormat)
        return;
    int64_t now = Timing_Time();
    Gesture_FreeQueue();
    Gesture_TrackTouches(now);

    // Gestures started during the updates wait for the next pass.
    int32_t updating = s_activeCount;
    for (int32_t i = 0; i < updating; i++) {
        s_active[i]->Update(now);
        // Set after the update, so Update can still measure the time since the previous pass. The
        // array is indexed again because an update that starts a gesture may move it.
        s_active[i]->lastUpdateTime = now;
    }
    Gesture_Dispatch();
    // Finished gestures go only after the dispatch; the rest close up in their old order.
    int32_t kept = 0;
    for (int32_t i = 0; i < s_activeCount; i++) {
        if (s_active[i]->state == -1)
            delete s_active[i];
        else
            s_active[kept++] = s_active[i];
    }
    s_activeCount = kept;

    // This follows the removal, so a device whose gesture has just finished can begin a new one in
    // the same pass.
    for (int32_t device = 0; device < IO_MOUSE_DEVICES; device++) {
        if (!Gesture_DeviceDown(device))
            continue;
        bool used = false;
        for (int32_t i = 0; i < s_activeCount && !used; i++)
            used = s_active[i]->UsesDevice(device);
        if (!used)
            Gesture_Start(Gesture_NewUndecided(device, IO_GetRawMouseX(device), IO_GetRawMouseY(device)), now);
    }
    Gesture_DetectPinch(now);
    Gesture_DetectRotate(now);
}

// Deletes unfinished gestures without performing their events. Counts and capacities return to
// zero with the pointers, so a later start allocates anew, while the id counters keep running.
void Gesture_Shutdown()
{
    Gesture_FreeQueue();
    for (int32_t i = 0; i < s_activeCount; i++)
        delete s_active[i];
    MemoryManager::Free(s_active);
    MemoryManager::Free(s_queue);
    s_active = nullptr;
    s_queue = nullptr;
    s_activeCount = s_activeCapacity = 0;
    s_queueCapacity = 0;
    s_touchCount = 0;
}
