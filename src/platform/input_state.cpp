// Keyboard and mouse state.
#include "platform/input_state.h"

#include <cstring>

InputState g_Input;

void IO_Clear()
{
    g_Input = InputState{};
}

int32_t IO_KeyIndex(uint32_t keySymbol)
{
    if (keySymbol >= 'a' && keySymbol <= 'z')
        return static_cast<int32_t>(keySymbol - 'a' + 'A');
    return static_cast<int32_t>(keySymbol & 0xFF);
}

void IO_KeyDown(uint32_t keySymbol, int32_t character)
{
    int32_t key = IO_KeyIndex(keySymbol);
    if (!g_Input.keyDown[key])
        g_Input.keyPressed[key] = true;
    g_Input.keyDown[key] = true;
    g_Input.lastKey = key;
    if (character != 0)
        g_Input.lastChar = character;
}

void IO_KeyUp(uint32_t keySymbol, int32_t character)
{
    (void)character;
    int32_t key = IO_KeyIndex(keySymbol);
    if (g_Input.keyDown[key])
        g_Input.keyReleased[key] = true;
    g_Input.keyDown[key] = false;
}

void IO_AddChar(int32_t character)
{
    if (character < 32 || character > 255 || character == 127)
        return;
    if (g_Input.keyboardStringLength == INPUT_KEYBOARD_STRING_SIZE - 1) {
        std::memmove(g_Input.keyboardString, g_Input.keyboardString + 1, INPUT_KEYBOARD_STRING_SIZE - 2);
        g_Input.keyboardStringLength--;
    }
    g_Input.keyboardString[g_Input.keyboardStringLength++] = static_cast<char>(character);
    g_Input.keyboardString[g_Input.keyboardStringLength] = '\0';
}

void IO_MouseDown(int32_t button)
{
    if (button == 4) {
        g_Input.wheelUp++;
        return;
    }
    if (button == 5) {
        g_Input.wheelDown++;
        return;
    }
    if (button < 1 || button > 3)
        return;
    if (!g_Input.mouseDown[button - 1])
        g_Input.mousePressed[button - 1] = true;
    g_Input.mouseDown[button - 1] = true;
}

void IO_MouseUp(int32_t button)
{
    if (button < 1 || button > 3)
        return;
    if (g_Input.mouseDown[button - 1])
        g_Input.mouseReleased[button - 1] = true;
    g_Input.mouseDown[button - 1] = false;
}

void IO_SetMousePosition(int32_t x, int32_t y)
{
    g_Input.mouseX = x;
    g_Input.mouseY = y;
}
