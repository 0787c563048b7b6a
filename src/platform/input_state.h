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
    int32_t currentKey;    // the key held down last, 0 once it is released
    int32_t lastKey;
    int32_t lastChar;      // character code
    int32_t currentButton; // the button held down last, 0 once it is released
    int32_t lastButton;
    int32_t wheelUp;
    int32_t wheelDown;
    int32_t mouseX;
    int32_t mouseY;
    // The typed characters in UTF-8, newest last; past INPUT_KEYBOARD_STRING_SIZE characters the
    // oldest drop out.
    char keyboardString[INPUT_KEYBOARD_STRING_SIZE * 4 + 1];
    int32_t keyboardStringLength; // bytes
    int32_t keyboardStringChars;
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

// Devices 0..9; only device 0 has a mouse on this platform, the others read 0.
int32_t IO_GetCurrentButton(int32_t device);
int32_t IO_GetLastButton(int32_t device);
// Keep only 1, 2 or 3.
void IO_SetCurrentButton(int32_t device, int32_t button);
void IO_SetLastButton(int32_t device, int32_t button);
int32_t IO_GetCurrentKey();
int32_t IO_GetLastKey();
// Keeps only 0..255.
void IO_SetCurrentKey(int32_t key);
void IO_SetLastKey(int32_t key);
int32_t IO_GetLastChar();
void IO_SetLastChar(int32_t character);
// The typed text as UTF-8.
const char* IO_GetKeyboardString();
// Keeps the first INPUT_KEYBOARD_STRING_SIZE characters of the UTF-8 text; null empties it.
void IO_SetKeyboardString(const char* text);
