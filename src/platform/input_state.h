// Keyboard and mouse state as the input events leave it for the step.
#pragma once
#include <cstdint>

constexpr int INPUT_KEY_COUNT = 256;
constexpr int INPUT_MOUSE_BUTTONS = 5;

struct InputState {
    bool keyDown[INPUT_KEY_COUNT];
    bool keyPressed[INPUT_KEY_COUNT];
    bool keyReleased[INPUT_KEY_COUNT];
    bool mouseDown[INPUT_MOUSE_BUTTONS];
    bool mousePressed[INPUT_MOUSE_BUTTONS];
    bool mouseReleased[INPUT_MOUSE_BUTTONS];
    int32_t lastKey;
    int32_t lastChar;
    int32_t wheelUp;
    int32_t wheelDown;
};

extern InputState g_Input;

// Clears all keyboard, mouse and input state.
void IO_Clear();
