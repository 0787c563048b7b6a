// Keyboard and mouse state as the input events leave it for the step.
#pragma once
#include <cstdint>

constexpr int INPUT_KEY_COUNT = 256;
constexpr int INPUT_MOUSE_BUTTONS = 5;
constexpr int INPUT_KEYBOARD_STRING_SIZE = 1024;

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
    int32_t mouseX;
    int32_t mouseY;
    // The typed characters, newest last; the oldest drop out when it is full.
    char keyboardString[INPUT_KEYBOARD_STRING_SIZE];
    int32_t keyboardStringLength;
};

extern InputState g_Input;

// Clears all keyboard, mouse and input state.
void IO_Clear();
// The key index of an X key symbol: letters as their capitals, Latin-1 symbols as themselves, the
// function-key page by its low byte.
int32_t IO_KeyIndex(uint32_t keySymbol);
void IO_KeyDown(uint32_t keySymbol, int32_t character);
void IO_KeyUp(uint32_t keySymbol, int32_t character);
// Appends a printable character to the keyboard string.
void IO_AddChar(int32_t character);
// Runner buttons 1 left, 2 right, 3 middle; 4 and 5 are the wheel, counted up and down.
void IO_MouseDown(int32_t button);
void IO_MouseUp(int32_t button);
void IO_SetMousePosition(int32_t x, int32_t y);
