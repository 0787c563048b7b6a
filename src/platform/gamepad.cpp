// Gamepad objects and the gamepad table.
#include "platform/gamepad.h"
#include "platform/platform_setup.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "data/async_post.h"
#include "data/ds_native.h"
#include "platform/gamepad_database.h"
#include "platform/gamepad_mapping.h"

// Keeps the table of gamepads, their current and previous readings, and the queries on them.
// SetValues moves the current readings to the previous ones before storing new ones, and the
// pressed and released queries compare the two against the pad's threshold. Connection changes are
// posted as system events carrying the pad's table index, so a pad should be in the table before
// its state changes. Queries for a missing pad or an unknown code answer false or 0.
int32_t g_GamepadCount;
CGamepad** g_Gamepads;

template <typename T>
static T* Gamepad_Array(int32_t count)
{
    // A count of zero still asks for room for one element.
    size_t size = count > 0 ? size_t(count) * sizeof(T) : sizeof(T);
    return static_cast<T*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
}

// A pair of arrays resized to count, every value cleared.
template <typename T>
static void Gamepad_ResizePair(T** a, T** b, int32_t count)
{
    size_t size = count > 0 ? size_t(count) * sizeof(T) : sizeof(T);
    *a = static_cast<T*>(MemoryManager::ReAlloc(*a, size, __FILE__, __LINE__, false));
    *b = static_cast<T*>(MemoryManager::ReAlloc(*b, size, __FILE__, __LINE__, false));
    std::memset(*a, 0, size);
    std::memset(*b, 0, size);
}

// Makes a pad without hats; Resize can add them later. The pad is not entered in g_Gamepads here.
CGamepad* Gamepad_Create(int32_t buttons, int32_t axes)
{
    CGamepad* pad = static_cast<CGamepad*>(MemoryManager::Alloc(sizeof(CGamepad), __FILE__, __LINE__, true));
    pad->buttonCount = buttons;
    pad->axisCount = axes;
    pad->buttonsPrevious = Gamepad_Array<float>(buttons);
    pad->buttons = Gamepad_Array<float>(buttons);
    pad->axes = Gamepad_Array<float>(axes);
    pad->axesPrevious = Gamepad_Array<float>(axes);
    pad->hats = Gamepad_Array<int32_t>(0);
    pad->hatsPrevious = Gamepad_Array<int32_t>(0);
    // A button counts as held from half its travel, until another threshold is set.
    pad->buttonThreshold = 0.5f;
    return pad;
}

void Gamepad_SetCount(int32_t count)
{
    g_pLogConsole->Output("Attempting to set gamepadcount to %d\n", count);
    if (count < 0 || count == g_GamepadCount)
        return;
    if (count == 0) {
        // Frees only the table of pointers, not the pads they lead to.
        MemoryManager::Free(g_Gamepads);
        g_Gamepads = nullptr;
    } else {
        g_Gamepads = static_cast<CGamepad**>(
            MemoryManager::ReAlloc(g_Gamepads, size_t(count) * sizeof(CGamepad*), __FILE__, __LINE__, false));
        // New slots must be null, because the lookups and event loops take any other value for a
        // pad. Growing from 2 to 4 clears slots 2 and 3; shrinking clears none.
        for (int32_t i = g_GamepadCount; i < count; i++)
            g_Gamepads[i] = nullptr;
    }
    g_GamepadCount = count;
}

CGamepad* Gamepad_At(int32_t index)
{
    // Null both for an index outside the table and for an empty slot.
    return index >= 0 && index < g_GamepadCount ? g_Gamepads[index] : nullptr;
}

int32_t Gamepad_IndexOf(const CGamepad* pad)
{
    for (int32_t i = 0; i < g_GamepadCount; i++)
        if (g_Gamepads[i] == pad)
            return i;
    return -1;
}

static void Gamepad_PostEvent(const CGamepad* pad, bool discovered)
{
    // Each entry is a key, a number and a string, with 0.0 or null in the place not used. A pad
    // that is not in the table is reported with index -1.
    int32_t map = CreateDsMap(2, "event_type", 0.0, discovered ? "gamepad discovered" : "gamepad lost",
                              "pad_index", double(Gamepad_IndexOf(pad)), static_cast<const char*>(nullptr));
    Async_PostEventWithMap(map, ASYNC_EVENT_SYSTEM);
}

void CGamepad::SetConnected(bool flag)
{
    // Reporting the same state again posts nothing and clears nothing.
    bool changed = (connected != 0) != flag;
    connected = flag ? 1 : 0;
    if (!changed)
        return;
    Gamepad_PostEvent(this, flag);
    if (flag)
        return;
    // A lost pad must not keep its buttons down. Current and previous readings are both cleared,
    // so no press or release is seen afterwards either.
    std::memset(buttons, 0, size_t(buttonCount) * sizeof(float));
    std::memset(buttonsPrevious, 0, size_t(buttonCount) * sizeof(float));
    std::memset(axes, 0, size_t(axisCount) * sizeof(float));
    std::memset(axesPrevious, 0, size_t(axisCount) * sizeof(float));
    std::memset(hats, 0, size_t(hatCount) * sizeof(int32_t));
    std::memset(hatsPrevious, 0, size_t(hatCount) * sizeof(int32_t));
    for (int32_t i = 0; i < optionCount; i++)
        if (options[i].used) {
            RValue_Release(&options[i].value);
            // The option keeps its name and stays in use; only its value goes. Marking it
            // undefined keeps Destroy from releasing the old value again.
            options[i].value.kind = VALUE_UNDEFINED;
        }
}

void CGamepad::SetValues(const float* newButtons, const float* newAxes, const int32_t* newHats)
{
    // The old readings must be saved before the new ones overwrite them. Call this once per poll:
    // a second call with the same readings makes both sets equal and loses the press or release. A
    // null array leaves that kind's current readings as they were.
    std::memcpy(buttonsPrevious, buttons, size_t(buttonCount) * sizeof(float));
    std::memcpy(axesPrevious, axes, size_t(axisCount) * sizeof(float));
    std::memcpy(hatsPrevious, hats, size_t(hatCount) * sizeof(int32_t));
    if (newButtons)
        std::memcpy(buttons, newButtons, size_t(buttonCount) * sizeof(float));
    if (newAxes)
        std::memcpy(axes, newAxes, size_t(axisCount) * sizeof(float));
    if (newHats)
        std::memcpy(hats, newHats, size_t(hatCount) * sizeof(int32_t));
}

void CGamepad::Resize(int32_t newButtons, int32_t newAxes, int32_t newHats)
{
    // Both arrays of a kind change size together, since SetValues copies one into the other using
    // a single count. A kind whose count stays the same keeps its readings.
    if (newButtons != buttonCount) {
        Gamepad_ResizePair(&buttonsPrevious, &buttons, newButtons);
        buttonCount = newButtons;
    }
    if (newAxes != axisCount) {
        Gamepad_ResizePair(&axes, &axesPrevious, newAxes);
        axisCount = newAxes;
    }
    if (newHats != hatCount) {
        Gamepad_ResizePair(&hats, &hatsPrevious, newHats);
        hatCount = newHats;
    }
}

void CGamepad::SetDescription(const char* text)
{
    if (!text || std::strncmp(text, description, sizeof description) == 0)
        return;
    // Room for the terminator: a long name is cut rather than left unterminated.
    std::strncpy(description, text, sizeof description - 1);
    description[sizeof description - 1] = '\0';
}

void CGamepad::ReplaceMapping(GamepadMapping* with)
{
    // A mapping outside the database belongs to the pad and is freed when replaced; one in the
    // database is left alone. Setting the same mapping again must not free it.
    if (mapping && !mapping->inDatabase && mapping != with)
        GamepadMapping_Free(mapping);
    mapping = with;
}

void CGamepad::AssignMappingByGuid(const uint8_t bytes[16])
{
    // Sixteen bytes take 32 hex digits and a terminator. The buffer is made once and reused by
    // later calls.
    if (!guid)
        guid = static_cast<char*>(MemoryManager::Alloc(33, __FILE__, __LINE__, true));
    // Each write ends with a terminator that the next one overwrites, so only the last remains. A
    // byte of 10 is written as "0a".
    for (int i = 0; i < 16; i++)
        std::snprintf(guid + 2 * i, 3, "%02x", bytes[i]);
    ReplaceMapping(GamepadMapping_FindByGuid(bytes));
}

GamepadOption* CGamepad::FindOption(const char* name)
{
    // Names match without regard to case, and a null name finds nothing. The result points into
    // the pad's own option array.
    for (int32_t i = 0; name && i < optionCount; i++)
        if (options[i].used && strcasecmp(options[i].name, name) == 0)
            return &options[i];
    return nullptr;
}

void CGamepad::Destroy()
{
    MemoryManager::Free(buttonsPrevious);
    MemoryManager::Free(buttons);
    MemoryManager::Free(axes);
    MemoryManager::Free(axesPrevious);
    MemoryManager::Free(hats);
    MemoryManager::Free(hatsPrevious);
    MemoryManager::Free(guid);
    for (int32_t i = 0; i < optionCount; i++) {
        MemoryManager::Free(options[i].name);
        RValue_Release(&options[i].value);
    }
    MemoryManager::Free(options);
    // Frees a mapping the pad owns, and must come before the pad itself is freed. The table slot
    // is not cleared here, so the caller must not leave it pointing at this pad.
    ReplaceMapping(nullptr);
    MemoryManager::Free(this);
}

void Gamepad_PostDiscoveredEvents()
{
    // Announces the pads already connected, without touching their state; SetConnected would stay
    // silent for them.
    for (int32_t i = 0; i < g_GamepadCount; i++)
        if (g_Gamepads[i] && g_Gamepads[i]->connected)
            Gamepad_PostEvent(g_Gamepads[i], true);
}

void Gamepad_PostLostEvents()
{
    // Only posts the events: the pads stay marked as connected and keep their readings.
    for (int32_t i = 0; i < g_GamepadCount; i++)
        if (g_Gamepads[i] && g_Gamepads[i]->connected)
            Gamepad_PostEvent(g_Gamepads[i], false);
}

// Codes of the gp_* constants: buttons 0-15, then axes 0-3.
enum : int32_t {
    GP_FIRST_BUTTON = 32769,
    GP_LAST_BUTTON = 32784,
    GP_FIRST_AXIS = 32785,
    GP_LAST_AXIS = 32788,
    GP_AXIS_AS_BUTTON = 0x1000,
    GP_AXIS_NEGATIVE = 0x2000,
    GP_AXIS_MARK = 0x4000,
    GP_AXIS_INVERT = 0x8000,
};

static bool Gamepad_Translate(int32_t* code)
{
    // Both ranges become indices from zero: 32784 gives 15 and 32788 gives 3. Another code is left
    // unchanged and answers false, so the caller can test it for flags or use it as a plain index.
    if (*code >= GP_FIRST_BUTTON && *code <= GP_LAST_BUTTON) {
        *code -= GP_FIRST_BUTTON;
        return true;
    }
    if (*code >= GP_FIRST_AXIS && *code <= GP_LAST_AXIS) {
        *code -= GP_FIRST_AXIS;
        return true;
    }
    return false;
}

// An axis read as a button: the positive side as it is, the negative side as its size.
static float Gamepad_FilteredAxis(const CGamepad* pad, const float* values, int32_t axis, bool negative)
{
    if (axis < 0 || axis >= pad->axisCount)
        return 0.0f;
    float v = values[axis];
    float dz = pad->axisDeadZone;
    // With a dead zone of 0.2, -0.6 reads as 0.6 and -0.1 as 0.
    if (negative)
        return v < -dz ? std::fabs(v) : 0.0f;
    return v > -dz ? v : 0.0f;
}

// The current and previous value behind a button code.
static bool Gamepad_ButtonPair(int32_t index, int32_t code, float* current, float* previous)
{
    const CGamepad* pad = Gamepad_At(index);
    if (!pad)
        return false;
    // The flags are looked at only when the code is no gp_* constant. For example, 0x3001 is the
    // negative side of axis 1. Both readings pass through the same filter, so an axis can give
    // presses and releases like a button.
    if (!Gamepad_Translate(&code) && (code & GP_AXIS_AS_BUTTON)) {
        bool negative = (code & GP_AXIS_NEGATIVE) != 0;
        int32_t axis = code & ~(GP_AXIS_AS_BUTTON | GP_AXIS_MARK | GP_AXIS_NEGATIVE);
        *current = Gamepad_FilteredAxis(pad, pad->axes, axis, negative);
        *previous = Gamepad_FilteredAxis(pad, pad->axesPrevious, axis, negative);
        return true;
    }
    if (code < 0 || code >= pad->buttonCount)
        return false;
    *current = pad->buttons[code];
    *previous = pad->buttonsPrevious[code];
    return true;
}

// Does not check the pad, so it may be called only after Gamepad_ButtonPair has succeeded for the
// same index.
static float Gamepad_Threshold(int32_t index) { return Gamepad_At(index)->buttonThreshold; }

bool Gamepad_ButtonHeld(int32_t pad, int32_t code)
{
    float current, previous;
    return Gamepad_ButtonPair(pad, code, &current, &previous) && current >= Gamepad_Threshold(pad);
}

bool Gamepad_ButtonPressed(int32_t pad, int32_t code)
{
    float current, previous;
    if (!Gamepad_ButtonPair(pad, code, &current, &previous))
        return false;
    float threshold = Gamepad_Threshold(pad);
    // True only for the step across the threshold: at 0.5, going from 0.3 to 0.7 is a press, while
    // 0.7 to 0.8 is just held.
    return current >= threshold && previous < threshold;
}

bool Gamepad_ButtonReleased(int32_t pad, int32_t code)
{
    float current, previous;
    if (!Gamepad_ButtonPair(pad, code, &current, &previous))
        return false;
    float threshold = Gamepad_Threshold(pad);
    return current < threshold && previous >= threshold;
}

float Gamepad_ButtonValue(int32_t pad, int32_t code)
{
    float current, previous;
    // The reading itself, not compared with the threshold.
    return Gamepad_ButtonPair(pad, code, &current, &previous) ? current : 0.0f;
}

float Gamepad_AxisValue(int32_t index, int32_t code)
{
    const CGamepad* pad = Gamepad_At(index);
    if (!pad)
        return 0.0f;
    bool invert = false;
    if (!Gamepad_Translate(&code)) {
        if (code & GP_AXIS_AS_BUTTON) {
            // Here the flag works the other way round, reading a button as an axis: 0x1003 gives
            // button 3, with no dead zone applied.
            int32_t button = code & ~(GP_AXIS_AS_BUTTON | GP_AXIS_INVERT);
            return button >= 0 && button < pad->buttonCount ? pad->buttons[button] : 0.0f;
        }
        invert = (code & GP_AXIS_INVERT) != 0;
        code &= ~GP_AXIS_INVERT;
    }
    if (code < 0 || code >= pad->axisCount)
        return 0.0f;
    float v = pad->axes[code];
    float dz = pad->axisDeadZone;
    // Values inside the dead zone become 0 and the rest is stretched to start from 0 at its edge:
    // with 0.2, -0.6 becomes -(0.6 - 0.2) / 0.8 = -0.5. A dead zone of 1 or more gives the bare
    // sign, which also avoids dividing by zero.
    if (dz > 0.0f) {
        float sign = v >= 0.0f ? 1.0f : -1.0f;
        if (std::fabs(v) < dz)
            v = 0.0f;
        else if (dz >= 1.0f)
            v = sign;
        else
            v = sign * (std::fabs(v) - dz) / (1.0f - dz);
    }
    return invert ? -v : v;
}
