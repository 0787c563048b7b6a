// Keyboard and mouse state.
#include "platform/input_state.h"

#include <cstring>

#include "data/utf8.h"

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
    g_Input.currentKey = key;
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
    if (g_Input.currentKey == key)
        g_Input.currentKey = 0;
}

// Drops the oldest character.
static void IO_DropFirstChar()
{
    const char* next = g_Input.keyboardString;
    Utf8_Decode(&next);
    int32_t length = int32_t(next - g_Input.keyboardString);
    std::memmove(g_Input.keyboardString, g_Input.keyboardString + length,
        static_cast<size_t>(g_Input.keyboardStringLength - length + 1));
    g_Input.keyboardStringLength -= length;
    g_Input.keyboardStringChars--;
}

void IO_AddChar(int32_t character)
{
    if (character < 32 || character > 255 || character == 127)
        return;
    if (g_Input.keyboardStringChars >= INPUT_KEYBOARD_STRING_SIZE)
        IO_DropFirstChar();
    char* out = g_Input.keyboardString + g_Input.keyboardStringLength;
    Utf8_Encode(&out, uint32_t(character));
    g_Input.keyboardStringLength = int32_t(out - g_Input.keyboardString);
    g_Input.keyboardString[g_Input.keyboardStringLength] = '\0';
    g_Input.keyboardStringChars++;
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
    g_Input.currentButton = button;
    g_Input.lastButton = button;
}

void IO_MouseUp(int32_t button)
{
    if (button < 1 || button > 3)
        return;
    if (g_Input.mouseDown[button - 1])
        g_Input.mouseReleased[button - 1] = true;
    g_Input.mouseDown[button - 1] = false;
    if (g_Input.currentButton == button)
        g_Input.currentButton = 0;
}

void IO_SetMousePosition(int32_t x, int32_t y)
{
    g_Input.mouseX = x;
    g_Input.mouseY = y;
}

int32_t IO_GetCurrentButton(int32_t device)
{
    return device == 0 ? g_Input.currentButton : 0;
}

int32_t IO_GetLastButton(int32_t device)
{
    return device == 0 ? g_Input.lastButton : 0;
}

void IO_SetCurrentButton(int32_t device, int32_t button)
{
    if (device == 0 && button >= 1 && button <= 3)
        g_Input.currentButton = button;
}

void IO_SetLastButton(int32_t device, int32_t button)
{
    if (device == 0 && button >= 1 && button <= 3)
        g_Input.lastButton = button;
}

int32_t IO_GetCurrentKey()
{
    return g_Input.currentKey;
}

int32_t IO_GetLastKey()
{
    return g_Input.lastKey;
}

void IO_SetCurrentKey(int32_t key)
{
    if (key >= 0 && key < INPUT_KEY_COUNT)
        g_Input.currentKey = key;
}

void IO_SetLastKey(int32_t key)
{
    g_Input.lastKey = key;
}

int32_t IO_GetLastChar()
{
    return g_Input.lastChar;
}

void IO_SetLastChar(int32_t character)
{
    g_Input.lastChar = character;
}

const char* IO_GetKeyboardString()
{
    return g_Input.keyboardString;
}

void IO_SetKeyboardString(const char* text)
{
    g_Input.keyboardStringLength = 0;
    g_Input.keyboardStringChars = 0;
    g_Input.keyboardString[0] = '\0';
    if (!text)
        return;
    char* out = g_Input.keyboardString;
    while (*text && g_Input.keyboardStringChars < INPUT_KEYBOARD_STRING_SIZE) {
        Utf8_Encode(&out, Utf8_Decode(&text));
        g_Input.keyboardStringChars++;
    }
    *out = '\0';
    g_Input.keyboardStringLength = int32_t(out - g_Input.keyboardString);
}
