// Evdev gamepad devices: the 32 slots behind "/dev/input/event0" … "event31", their probe, their event
// reading and the conversion of raw values into the gamepad objects.
#pragma once
#include <cstdint>

struct CGamepad;

enum : int32_t {
    GAMEPAD_KEY_CODES = 0x2FF,
    GAMEPAD_ABS_CODES = 64,
    GAMEPAD_HAT_PAIRS = 4,
};

struct GamepadAxisCorrection {
    int32_t used;
    int32_t coef0;
    int32_t coef1;
    int64_t coef2; // 2^28 / range, wide so extreme ranges neither overflow nor wrap
    int64_t range; // the live travel; ranges past 2^28 scale by it directly, as coef2 would read 0
};

struct GamepadDevice {
    int32_t fd; // -1 while the slot is free
    char path[32];
    struct GamepadMapping* mapping;
    uint8_t guid[16];
    char name[128];
    int32_t buttonCount;
    int32_t axisCount;
    int32_t hatCount;
    int32_t ballCount;
    int16_t keyMap[GAMEPAD_KEY_CODES];  // raw button of each key code, -1 none
    int16_t axisMap[GAMEPAD_ABS_CODES]; // raw axis of each absolute code, -1 none
    int8_t hatMap[GAMEPAD_HAT_PAIRS];   // raw hat of each hat code pair, -1 none
    GamepadAxisCorrection correction[GAMEPAD_ABS_CODES];
    int32_t hatState[GAMEPAD_HAT_PAIRS][2];
    int32_t* balls;
    uint8_t axesRead;
    uint8_t* buttons;
    int16_t* axes;
    int32_t* hats;
};

// The slot behind gamepad k, or null out of range.
GamepadDevice* GamepadDevice_At(int32_t slot);
// Probes an open device into the slot; false (the descriptor closed, the slot left free) when it is
// not a gamepad.
bool GamepadDevice_Probe(int32_t slot, CGamepad* pad);
// Opens "/dev/input/event<slot>" and probes it.
bool GamepadDevice_Open(int32_t slot);
void GamepadDevice_ReadEvents(int32_t slot);
// The corrected value of a raw axis reading, clamped to -32768 … 32767.
int32_t GamepadDevice_Correct(const GamepadAxisCorrection& correction, int32_t value);
// Builds the correction of an axis from its range and flat.
GamepadAxisCorrection GamepadDevice_Calibrate(int32_t minimum, int32_t maximum, int32_t flat);
void Gamepad_ApplyRaw(CGamepad* pad, int32_t slot);
void Gamepad_ApplyMapping(CGamepad* pad, int32_t slot);
