// The table of virtual keys: screen rectangles that press a key while they are touched.
#pragma once
#include <cstdint>

constexpr int32_t VIRTUAL_KEY_COUNT = 128;

enum : int16_t {
    VIRTUAL_KEY_IN_USE = 1,
    VIRTUAL_KEY_VISIBLE = 2,
};

struct VirtualKey {
    int16_t flags;
    int16_t slot;    // its own index, set when the table is made
    int32_t x, y;    // GUI coordinates
    int32_t right, bottom;
    int32_t width, height;
    int32_t touch[2];
    int32_t key;     // pressed while touched
    int32_t button;  // used instead of the key when the key is 0
};

extern VirtualKey VirtualKeyTable[VIRTUAL_KEY_COUNT];

// Every slot free, each knowing its number.
void VirtualKeys_Init();
