// Gamepad objects: one per device slot, each with the button, axis and hat values of this step and the
// last, a threshold, a dead zone, a description, a GUID text and a mapping; and the gamepad table.
#pragma once
#include <cstdint>

#include "core/rvalue.h"

struct GamepadMapping;

enum : int32_t {
    GAMEPAD_SLOTS = 32,
    GAMEPAD_DESCRIPTION_SIZE = 512,
};

struct GamepadOption {
    char* name;
    RValue value;
    bool used;
};

struct CGamepad {
    uint8_t connected;
    int32_t buttonCount;
    int32_t axisCount;
    int32_t hatCount;
    float* buttonsPrevious;
    float* buttons;
    float* axes;
    float* axesPrevious;
    int32_t* hats;
    int32_t* hatsPrevious;
    GamepadMapping* mapping;
    char* guid;
    float buttonThreshold;
    float axisDeadZone;
    float vibrationLeft;
    float vibrationRight;
    char description[GAMEPAD_DESCRIPTION_SIZE];
    GamepadOption* options;
    int32_t optionCount;

    // Posts "gamepad discovered" or "gamepad lost" when the flag changes; losing the pad clears every
    // value, current and previous, so no released edge follows.
    void SetConnected(bool flag);
    // Rolls current into previous, then takes the given arrays (null keeps that kind's current values).
    void SetValues(const float* newButtons, const float* newAxes, const int32_t* newHats);
    void Resize(int32_t newButtons, int32_t newAxes, int32_t newHats);
    void SetDescription(const char* text);
    // Keeps the GUID text and takes the database's mapping for it (none when it has none).
    void AssignMappingByGuid(const uint8_t guid[16]);
    // Drops a mapping the pad owns (one not in the database) and takes this one.
    void ReplaceMapping(GamepadMapping* with);
    GamepadOption* FindOption(const char* name);
    void Destroy();
};

extern int32_t g_GamepadCount;
extern CGamepad** g_Gamepads;

// Logs the attempt and resizes the table; new entries are null.
void Gamepad_SetCount(int32_t count);
// A new object with that many buttons and axes, zero-filled, threshold 0.5.
CGamepad* Gamepad_Create(int32_t buttons, int32_t axes);
// The pad at that index, or null.
CGamepad* Gamepad_At(int32_t index);
// The index of the pad in the table, -1 when absent.
int32_t Gamepad_IndexOf(const CGamepad* pad);
// Posts "gamepad lost" for every connected pad.
void Gamepad_PostLostEvents();

// Reading a pad by button or axis code (the gp_* constants or raw numbers with the axis bits); a bad
// index or code reads 0.
bool Gamepad_ButtonHeld(int32_t pad, int32_t code);
bool Gamepad_ButtonPressed(int32_t pad, int32_t code);
bool Gamepad_ButtonReleased(int32_t pad, int32_t code);
float Gamepad_ButtonValue(int32_t pad, int32_t code);
float Gamepad_AxisValue(int32_t pad, int32_t code);

// The evdev devices behind the pads (gamepad_device.cpp).
void Gamepad_InitDevices();
void Gamepad_UpdateDevices();
// Destroys every gamepad object and closes every device; the count becomes 0.
void Gamepad_Shutdown();
