// The input state: a live copy that window events write at any time, and a frame copy, rolled over
// from it once per step, that every reader of the step uses.
#pragma once
#include <cstdint>

constexpr int32_t IO_KEY_COUNT = 256;
constexpr int32_t IO_MOUSE_DEVICES = 10;
constexpr int32_t IO_MOUSE_BUTTONS = 3;   // 1 left, 2 right, 3 middle, stored at 0..2
constexpr int32_t IO_STRING_ENTRIES = 1025; // code points, ended by a 0 entry
constexpr int32_t IO_STRING_MAX = 1024;
constexpr int32_t IO_TOUCH_COUNT = 128;

// The frame copy; its fields in this order are also a recorded frame's.
struct IOInputState {
    int32_t lastChar;
    int32_t keyboardString[IO_STRING_ENTRIES];
    int32_t lastKey;
    int32_t currentKey;
    uint8_t keyDown[IO_KEY_COUNT];
    uint8_t keyReleased[IO_KEY_COUNT];
    uint8_t keyPressed[IO_KEY_COUNT];
    int32_t mouseLastButton[IO_MOUSE_DEVICES];
    int32_t mouseButton[IO_MOUSE_DEVICES];
    uint8_t mouseDown[IO_MOUSE_DEVICES][IO_MOUSE_BUTTONS];
    uint8_t mouseReleased[IO_MOUSE_DEVICES][IO_MOUSE_BUTTONS];
    uint8_t mousePressed[IO_MOUSE_DEVICES][IO_MOUSE_BUTTONS];
    uint8_t wheelUp[IO_MOUSE_DEVICES];
    uint8_t wheelDown[IO_MOUSE_DEVICES];
};

// What the window events write; the mouse is device 0's.
struct IOLiveState {
    int32_t lastChar;
    int32_t keyboardString[IO_STRING_ENTRIES];
    int32_t lastKey;
    int32_t currentKey;
    int32_t previousKey; // current again when the current key goes up while this one is held
    uint8_t keyDown[IO_KEY_COUNT];
    uint8_t keyReleased[IO_KEY_COUNT];
    uint8_t keyPressed[IO_KEY_COUNT];
    int32_t mouseLastButton;
    int32_t mouseButton;
    uint8_t mouseDown[IO_MOUSE_BUTTONS];
    uint8_t mouseReleased[IO_MOUSE_BUTTONS];
    uint8_t mousePressed[IO_MOUSE_BUTTONS];
    uint8_t wheelUp;
    uint8_t wheelDown;
    int32_t mouseX; // window pixels
    int32_t mouseY;
};

// A touch of the screen; a negative state marks one not yet consumed by the virtual keys.
struct IOTouch {
    int32_t state;
    int32_t x;
    int32_t y;
    int32_t reserved[2];
};

struct InputModule {
    IOInputState frame;
    IOLiveState live;
    int32_t keyboardStringLength; // shared by both copies
    int32_t keyMap[IO_KEY_COUNT];
    int32_t mouseX; // window mouse position of the frame
    int32_t mouseY;
    int32_t rawMouseX[12]; // per device, devices 0..9 used
    int32_t rawMouseY[12];
    int32_t frameCounter;
    uint8_t reserved[8]; // only playback writes them
    IOTouch touches[IO_TOUCH_COUNT];
    int32_t clickOnTap;
    uint8_t doubleClick;
    bool rolledOver; // the first roll-over has filled the live copy from the frame copy
    char keyboardText[IO_STRING_MAX * 4 + 1];
};

extern InputModule g_Input;

// The frame counter, the cleared edges, then playback or the roll-over, the gamepads and the virtual keys.
void IO_UpdateWithoutRecording();
// The roll-over of the live copy into the frame copy.
void IO_StartFrame();
void IO_Clear();

// Window events, on the live copy. ch is the first byte of the X lookup as a signed 8-bit value.
int32_t IO_TranslateKeysym(uint32_t keysym, int32_t ch);
void IO_KeyDownEvent(uint32_t keysym, int32_t ignored, int32_t ch);
void IO_KeyUpEvent(uint32_t keysym, int32_t ignored, int32_t ch);
void IO_CharInput(uint32_t keysym, int32_t ch);
// Engine buttons 1 left, 2 right, 3 middle, 4 wheel up, 5 wheel down.
void IO_MouseButtonDown(int32_t button);
void IO_MouseButtonUp(int32_t button);
void IO_SetLiveMousePosition(int32_t x, int32_t y);
// As the key events with an engine key code (still through the key map).
void IO_KeyDownDirect(int32_t key);
void IO_KeyUpDirect(int32_t key);

// Accessors of the frame copy: out-of-range arguments read 0 and writes are ignored.
int32_t IO_GetLastChar();
void IO_SetLastChar(int32_t c);
// The keyboard string as UTF-8, in a buffer of this module valid until the next call.
const char* IO_GetKeyboardString();
void IO_SetKeyboardString(const char* text);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
int32_t IO_GetKey();
void IO_SetKey(int32_t key);
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
void IO_ClearKey(int32_t key);
int32_t IO_GetMouseLastButton(int32_t device);
int32_t IO_GetMouseButton(int32_t device);
void IO_SetMouseLastButton(int32_t button, int32_t device);
void IO_SetMouseButton(int32_t button, int32_t device);
bool IO_MouseDown(int32_t button, int32_t device);
bool IO_MousePressed(int32_t button, int32_t device);
bool IO_MouseReleased(int32_t button, int32_t device);
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);
void IO_ClearMouseButton(int32_t button, int32_t device);
void IO_ClearMouseDevice(int32_t device);
void IO_ClearKeyboardString();
void IO_ClearKeyboard();
// The key map: every key code from the window, the direct key events and the modifier merge passes it.
int32_t IO_MapKey(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t to);
void IO_ResetKeyMap();
// A gamepad constant (gp_face1 .. gp_padr, gp_axislh .. gp_axisrv) as the device layout numbers it: the
// triggers and the pad's directions are axes read as buttons; any other value comes back unchanged.
int32_t IO_TranslateGamepadButton(int32_t code);
int32_t IO_TranslateGamepadAxis(int32_t code);
// Reads one 8-byte record from fd into record; true only when all 8 bytes came.
bool IO_ReadRecord8(int fd, void* record);
// Debug hooks: the first switches running game code off or on and logs which; the second sets
// g_IODebugFlag when its first argument is 0 and its second is not.
void IO_DebugToggleCodeRun();
void IO_DebugSetFlag(int32_t first, int32_t second);
extern bool g_IODebugFlag;

// The raw window position of a device (0..9), 0 outside.
int32_t IO_GetRawMouseX(int32_t device);
int32_t IO_GetRawMouseY(int32_t device);

// keyboard_check's test: 0 no key down, 1 any key down, 2..255 that key down, others false.
bool Keyboard_Check(int key);
bool Keyboard_CheckPressed(int key);
bool Keyboard_CheckReleased(int key);
// The mouse-button tests of a device: -1 any of the three, 0 none of them, 1..3 that button, others 0.
bool Mouse_CheckButton(int button, int device);
bool Mouse_CheckButtonPressed(int button, int device);
bool Mouse_CheckButtonReleased(int button, int device);
