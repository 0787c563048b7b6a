// The keyboard and mouse event passes of the step.
#include "platform/input_passes.h"

#include "core/run_state.h"
#include "platform/window.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "platform/gesture.h"
#include "platform/input_state.h"
#include "platform/platform_setup.h"
#include "script/event.h"
#include "script/profiler.h"

// Turns the step's input state into instance events. HandleKeyboard and HandleMouse poll the IO_
// queries and pass event numbers to two performers built on Input_ForEachInstance: one reaches
// every eligible instance, the other just those under the pass's mouse position. Each pass takes
// its own value of g_EventStamp, which tells instances that were there before it from those
// stamped later. Mouse_Pass must set the mouse position before any cursor test runs.
bool g_WindowVisible = true;

// Per-button numbers are a base plus the button minus one, with the bases three apart: button 2 is
// held as 1 and 51, pressed as 5 and 54, released as 8 and 57.
enum MouseEvent : int32_t {
    MOUSE_NO_BUTTON = 3,
    MOUSE_PRESSED = 4,
    MOUSE_RELEASED = 7,
    MOUSE_ENTER = 10,
    MOUSE_LEAVE = 11,
    MOUSE_GLOBAL_PRESS = 12,
    MOUSE_GLOBAL_RELEASE = 13,
    MOUSE_GLOBAL_BUTTON = 50,
    MOUSE_GLOBAL_PRESSED = 53,
    MOUSE_GLOBAL_RELEASED = 56,
    MOUSE_WHEEL_UP = 60,
    MOUSE_WHEEL_DOWN = 61,
};

// The pass's room mouse position.
static float g_PassMouseX, g_PassMouseY;

// An instance stamped from g_EventStamp after the pass took its value has a greater stamp, so it
// is left for a later pass.
static bool Input_Eligible(const CInstance* instance, int64_t stamp)
{
    return instance && CInstance_IsLive(instance) && instance->m_creationStamp <= stamp;
}

// The common performing loop: each instance of each object of the list, the successor read first, the
// list's length read again after each object so objects added meanwhile are visited.
template <typename Act>
static void Input_ForEachInstance(int32_t type, int32_t sub, int64_t stamp, Act act)
{
    if (type < 0 || type >= EVENT_LIST_TYPES || sub < 0 || sub >= EVENT_LIST_NUMBERS)
        return;
    const EventObjectCell& cell = Object_EventObjectList[type][sub];
    for (int32_t k = 0; k < cell.count; k++) {
        CObject* object = Object_Data(cell.objects[k]);
        if (!object)
            continue;
        for (CObjectInstanceNode* node = object->m_instances.first; node;) {
            CObjectInstanceNode* next = node->next;
            if (Input_Eligible(node->instance, stamp))
                act(node->instance);
            node = next;
        }
    }
}

void Input_PerformForAll(int32_t type, int32_t sub)
{
    int64_t stamp = g_EventStamp++;
    Input_ForEachInstance(type, sub, stamp, [&](CInstance* instance) {
        PerformEvent_Instance(instance, instance, type, sub);
    });
}

void Mouse_PerformUnderCursor(int32_t sub)
{
    int64_t stamp = g_EventStamp++;
    Input_ForEachInstance(EVENT_MOUSE, sub, stamp, [&](CInstance* instance) {
        if (instance->CollisionPoint(true, g_PassMouseX, g_PassMouseY))
            PerformEvent_Instance(instance, instance, EVENT_MOUSE, sub);
    });
}

// Works in two phases, first all the looks and then the events, so code run by an event can't
// change what the looks found.
void Mouse_EnterLeave()
{
    int64_t look = g_EventStamp++;
    auto lookAt = [&](CInstance* instance) {
        if (instance->m_creationStamp >= look)
            return; // already looked at through the other list
        instance->m_creationStamp = look;
        int32_t now = instance->CollisionPoint(true, g_PassMouseX, g_PassMouseY) ? 1 : 2;
        int32_t old = instance->m_mouseOver & 3;
        // The low two bits hold the new state, 1 inside or 2 outside, and the next two the bits
        // that changed. From 2 to 1 gives 13, which passes the Enter mask 5; from 1 to 2 gives 14,
        // which passes the Leave mask 10; no change leaves 1 or 2, which pass neither.
        instance->m_mouseOver = static_cast<uint16_t>(now + 4 * (old ^ now));
    };
    // The look's own stamp is the bound: the instance's stamp must still be below it.
    Input_ForEachInstance(EVENT_MOUSE, MOUSE_ENTER, look, lookAt);
    Input_ForEachInstance(EVENT_MOUSE, MOUSE_LEAVE, look, lookAt);

    // A fresh stamp is above look, so the instances just restamped are eligible again.
    int64_t enter = g_EventStamp++;
    Input_ForEachInstance(EVENT_MOUSE, MOUSE_ENTER, enter, [&](CInstance* instance) {
        if ((instance->m_mouseOver & 5) == 5)
            PerformEvent_Instance(instance, instance, EVENT_MOUSE, MOUSE_ENTER);
    });
    int64_t leave = g_EventStamp++;
    Input_ForEachInstance(EVENT_MOUSE, MOUSE_LEAVE, leave, [&](CInstance* instance) {
        if ((instance->m_mouseOver & 10) == 10)
            PerformEvent_Instance(instance, instance, EVENT_MOUSE, MOUSE_LEAVE);
    });
}

void HandleKeyboard()
{
    bool anyDown = false, anyPressed = false, anyReleased = false;
    // Starts at 8, as numbers 0 and 1 carry the no-key and any-key events after the loop.
    for (int32_t k = 8; k < IO_KEY_COUNT; k++) {
        bool pressed = IO_KeyPressed(k);
        // A key pressed and released between two steps is no longer down, but its pressed edge
        // still earns it a Keyboard event.
        if (IO_KeyDown(k) || pressed) {
            Input_PerformForAll(EVENT_KEYBOARD, k);
            anyDown = true;
            if (pressed) {
                Input_PerformForAll(EVENT_KEYPRESS, k);
                anyPressed = true;
            }
        }
        if (IO_KeyReleased(k)) {
            Input_PerformForAll(EVENT_KEYRELEASE, k);
            anyReleased = true;
        }
    }
    Input_PerformForAll(EVENT_KEYBOARD, anyDown ? 1 : 0);
    Input_PerformForAll(EVENT_KEYPRESS, anyPressed ? 1 : 0);
    Input_PerformForAll(EVENT_KEYRELEASE, anyReleased ? 1 : 0);
}

static void Mouse_HeldButtons()
{
    bool any = false;
    for (int32_t b = 1; b <= IO_MOUSE_BUTTONS; b++) {
        if (IO_MouseDown(b, 0) || IO_MousePressed(b, 0)) {
            Mouse_PerformUnderCursor(b - 1);
            Input_PerformForAll(EVENT_MOUSE, MOUSE_GLOBAL_BUTTON + b - 1);
            any = true;
        }
    }
    if (!any)
        Mouse_PerformUnderCursor(MOUSE_NO_BUTTON);
}

static void Mouse_Pass()
{
    Gesture_Update();
    // Read once, so every cursor test of the pass uses the same point even if an event moves a
    // view.
    g_PassMouseX = static_cast<float>(Views_DeviceMouseX(0));
    g_PassMouseY = static_cast<float>(Views_DeviceMouseY(0));
    // The held events run once either way: before the pressed events when GameData_NewFormat is
    // clear, after them when it is set.
    if (!GameData_NewFormat)
        Mouse_HeldButtons();
    for (int32_t b = 1; b <= IO_MOUSE_BUTTONS; b++) {
        if (!IO_MousePressed(b, 0))
            continue;
        Mouse_PerformUnderCursor(MOUSE_PRESSED + b - 1);
        Input_PerformForAll(EVENT_MOUSE, MOUSE_GLOBAL_PRESS);
        Input_PerformForAll(EVENT_MOUSE, MOUSE_GLOBAL_PRESSED + b - 1);
    }
    if (GameData_NewFormat)
        Mouse_HeldButtons();
    for (int32_t b = 1; b <= IO_MOUSE_BUTTONS; b++) {
        if (!IO_MouseReleased(b, 0))
            continue;
        Mouse_PerformUnderCursor(MOUSE_RELEASED + b - 1);
        Input_PerformForAll(EVENT_MOUSE, MOUSE_GLOBAL_RELEASE);
        Input_PerformForAll(EVENT_MOUSE, MOUSE_GLOBAL_RELEASED + b - 1);
    }
    Mouse_EnterLeave();
    if (IO_WheelUp(0))
        Input_PerformForAll(EVENT_MOUSE, MOUSE_WHEEL_UP);
    if (IO_WheelDown(0))
        Input_PerformForAll(EVENT_MOUSE, MOUSE_WHEEL_DOWN);
}

void HandleMouse()
{
    if (!g_WindowVisible)
        return;
    // Tested once, so Profiler_Start and Profiler_End stay paired even if an event switches the
    // profiler during the pass.
    if (!g_ProfilerActive) {
        Mouse_Pass();
        return;
    }
    Profiler_Start(PROFILER_KIND_SECTION, PROFILER_SECTION_HANDLE_MOUSE);
    Mouse_Pass();
    Profiler_End();
}
