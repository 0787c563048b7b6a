// The input state: window events on the live copy, the roll-over into the frame copy, and the
// accessors everything else reads the frame copy through.
#include "platform/input_state.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "core/console.h"
#include "core/text.h"
#include "platform/gamepad.h"
#include "platform/input_record.h"
#include "platform/platform_setup.h"
#include "platform/virtual_keys.h"
#include "script/code_unit.h"

// The key map starts as the identity and double clicks are on, before IO_Init too.
static InputModule IO_FreshModule()
{
    InputModule module{};
    for (int32_t k = 0; k < IO_KEY_COUNT; k++)
        module.keyMap[k] = k;
    module.doubleClick = 1;
    return module;
}

// Window events change live and the accessors read frame; IO_StartFrame carries one into the
// other. After the first roll-over, a setter that writes frame alone lasts only until the next
// one, which is why lasting changes go to both. live covers mouse device 0 alone.
InputModule g_Input = IO_FreshModule();

static bool IO_ValidKey(int32_t key)
{
    return key >= 0 && key < IO_KEY_COUNT;
}

static bool IO_ValidDevice(int32_t device)
{
    return device >= 0 && device < IO_MOUSE_DEVICES;
}

static bool IO_ValidButton(int32_t button)
{
    return button >= 1 && button <= IO_MOUSE_BUTTONS;
}

// Also puts the key map and double-click flag back to their starting values. The keyboard, mouse
// device 0 and the touches are cleared before a recording or playback file opens.
void IO_Init()
{
    std::memset(g_Input.touches, 0, sizeof g_Input.touches);
    IO_Clear();
    IO_ResetKeyMap();
    g_Input.doubleClick = 1;
    IO_OpenRecording();
    VirtualKeys_Init();
}

void IO_End()
{
    Gamepad_Shutdown();
    IO_CloseRecording();
    VirtualKeys_End();
}

// The live copy must be emptied too, or a later roll-over could bring the old text back; the
// length goes with it because IO_CharInput writes at that index.
void IO_ClearKeyboardString()
{
    std::memset(g_Input.frame.keyboardString, 0, sizeof g_Input.frame.keyboardString);
    std::memset(g_Input.live.keyboardString, 0, sizeof g_Input.live.keyboardString);
    g_Input.keyboardStringLength = 0;
}

void IO_ClearKeyboard()
{
    IOInputState& f = g_Input.frame;
    IOLiveState& l = g_Input.live;
    f.lastChar = l.lastChar = 0;
    f.lastKey = l.lastKey = 0;
    f.currentKey = l.currentKey = l.previousKey = 0;
    std::memset(f.keyDown, 0, sizeof f.keyDown);
    std::memset(f.keyReleased, 0, sizeof f.keyReleased);
    std::memset(f.keyPressed, 0, sizeof f.keyPressed);
    std::memset(l.keyDown, 0, sizeof l.keyDown);
    std::memset(l.keyReleased, 0, sizeof l.keyReleased);
    std::memset(l.keyPressed, 0, sizeof l.keyPressed);
}

// Mouse devices other than 0 and the key map keep their state.
void IO_Clear()
{
    IO_ClearKeyboardString();
    IO_ClearKeyboard();
    IO_ClearMouseDevice(0);
}

// Translation of X keysyms that are not their own character's upper case.
struct KeysymCode {
    uint32_t keysym;
    int32_t code;
};

// Searched from the top, and the first match wins. Several keysyms may share a code: 0xffb0 and
// 0xff9e both give 96. Left and right modifiers get separate codes from 160 to 165, which
// IO_MergeModifiers later joins.
static const KeysymCode g_KeysymCodes[] = {
    {0x20, 32}, {0x23, 222}, {0x27, 192}, {0x2c, 188}, {0x2d, 189}, {0x2e, 190}, {0x2f, 191},
    {0x3b, 186}, {0x3d, 187}, {0x5b, 219}, {0x5c, 220}, {0x5d, 221}, {0x60, 223}, {0x12, 93},
    {0xff08, 8}, {0xff09, 9}, {0xff0d, 13}, {0xff13, 19}, {0xff1b, 27}, {0xff50, 36},
    {0xff51, 37}, {0xff52, 38}, {0xff53, 39}, {0xff54, 40}, {0xff55, 33}, {0xff56, 34},
    {0xff57, 35}, {0xff63, 45}, {0xffff, 46}, {0xff67, 93}, {0xffe5, 20},
    {0xffe1, 160}, {0xffe2, 161}, {0xffe3, 162}, {0xffe4, 163}, {0xffe9, 164}, {0xffea, 165},
    {0xfe03, 165}, {0xffeb, 91}, {0xffec, 92},
    {0xffbe, 112}, {0xffbf, 113}, {0xffc0, 114}, {0xffc1, 115}, {0xffc2, 116}, {0xffc3, 117},
    {0xffc4, 118}, {0xffc5, 119}, {0xffc6, 120}, {0xffc7, 121}, {0xffc8, 128}, {0xffc9, 129},
    {0xffb0, 96}, {0xff9e, 96}, {0xffb1, 97}, {0xff9c, 97}, {0xffb2, 98}, {0xff99, 98},
    {0xffb3, 99}, {0xff9b, 99}, {0xffb4, 100}, {0xff96, 100}, {0xffb5, 101}, {0xff9d, 101},
    {0xffb6, 102}, {0xff98, 102}, {0xffb7, 103}, {0xff95, 103}, {0xffb8, 104}, {0xff97, 104},
    {0xffb9, 105}, {0xff9a, 105}, {0xffaa, 106}, {0xffab, 107}, {0xffad, 109}, {0xffae, 110},
    {0xff9f, 110}, {0xffaf, 111},
};

int32_t IO_TranslateKeysym(uint32_t keysym, int32_t ch)
{
    for (const KeysymCode& row : g_KeysymCodes)
        if (row.keysym == keysym)
            return row.code;
    // A negative byte (beyond ASCII) stays negative, so the event is dropped.
    if (ch < 0 || ch > 255)
        return ch;
    // toupper accepts only unsigned char values and EOF, which the range test guarantees.
    // Character 97 becomes 65, so an ASCII letter has the same code with or without Shift.
    return std::toupper(ch);
}

// The key map applied, or -1 when the code or its mapping is outside 0..255.
static int32_t IO_MappedKey(int32_t key)
{
    if (!IO_ValidKey(key))
        return -1;
    // Mapped one step, not followed further: with 65 to 66 and 66 to 67, key 65 gives 66.
    // IO_SetKeyMap stores any target, so the result is checked again.
    int32_t mapped = g_Input.keyMap[key];
    return IO_ValidKey(mapped) ? mapped : -1;
}

static void IO_LiveKeyDown(int32_t key)
{
    IOLiveState& l = g_Input.live;
    // previousKey remembers the key that was current before this one. A repeat of the same key
    // must not overwrite it.
    if (l.currentKey != key)
        l.previousKey = l.currentKey;
    l.lastKey = key;
    l.currentKey = key;
    // Repeated down events of a held key raise no second pressed edge.
    if (!l.keyDown[key])
        l.keyPressed[key] = 1;
    l.keyDown[key] = 1;
}

static void IO_LiveKeyUp(int32_t key)
{
    IOLiveState& l = g_Input.live;
    if (l.currentKey == key) {
        int32_t previous = l.previousKey;
        // Falls back to the earlier key if it is still held: 65 down, 66 down, 66 up makes 65
        // current again. Only one step is remembered, so previousKey is then cleared.
        l.currentKey = previous != key && IO_ValidKey(previous) && l.keyDown[previous] ? previous : 0;
        l.previousKey = 0;
    }
    // The pressed edge stays: a key pressed and released between two steps shows both edges.
    l.keyDown[key] = 0;
    l.keyReleased[key] = 1;
}

void IO_KeyDownEvent(uint32_t keysym, int32_t, int32_t ch)
{
    int32_t key = IO_MappedKey(IO_TranslateKeysym(keysym, ch));
    if (key >= 0)
        IO_LiveKeyDown(key);
}

void IO_KeyUpEvent(uint32_t keysym, int32_t, int32_t ch)
{
    int32_t key = IO_MappedKey(IO_TranslateKeysym(keysym, ch));
    if (key >= 0)
        IO_LiveKeyUp(key);
}

// For callers that already have a key code: the keysym translation is skipped, but the key map
// still applies.
void IO_KeyDownDirect(int32_t key)
{
    key = IO_MappedKey(key);
    if (key >= 0)
        IO_LiveKeyDown(key);
}

void IO_KeyUpDirect(int32_t key)
{
    key = IO_MappedKey(key);
    if (key >= 0)
        IO_LiveKeyUp(key);
}

// The typed character into the live keyboard string. A byte beyond ASCII arrives negative; its
// code point is its Latin-1 value, which is what the X lookup gave.
void IO_CharInput(uint32_t, int32_t ch)
{
    if (ch < 0 && ch >= -128)
        ch &= 0xFF;
    IOLiveState& l = g_Input.live;
    int32_t& length = g_Input.keyboardStringLength;
    uint8_t low = static_cast<uint8_t>(ch);
    if (low != 0)
        l.lastChar = ch;
    // A full string starts over with just its last character, and the new one is added after it.
    // Stopping early keeps an entry free for the ending 0.
    if (length >= IO_STRING_MAX - 1) {
        l.keyboardString[0] = l.keyboardString[length - 1];
        length = 1;
    }
    // 8 is backspace, which does nothing on an empty string. Other control codes below 32 add
    // nothing to the text.
    if (low == 8) {
        if ((l.keyboardString[0] & 0xFF) != 0 && length > 0)
            length--;
    } else if (low >= 32) {
        l.keyboardString[length] = ch;
        length++;
    }
    l.keyboardString[length] = 0;
}

void IO_MouseButtonDown(int32_t button)
{
    IOLiveState& l = g_Input.live;
    // X reports wheel steps as buttons 4 and 5. They set a flag that IO_StartFrame clears, so no
    // release is needed, and they leave mouseLastButton unchanged.
    if (button == 4) {
        l.wheelUp = 1;
        return;
    }
    if (button == 5) {
        l.wheelDown = 1;
        return;
    }
    if (!IO_ValidButton(button))
        return;
    l.mouseLastButton = button;
    l.mouseButton = button;
    if (!l.mouseDown[button - 1])
        l.mousePressed[button - 1] = 1;
    l.mouseDown[button - 1] = 1;
}

void IO_MouseButtonUp(int32_t button)
{
    if (!IO_ValidButton(button))
        return;
    IOLiveState& l = g_Input.live;
    // mouseLastButton is kept: it names the last button pressed even after the release.
    l.mouseButton = 0;
    // As for keys, a click between two steps keeps its pressed edge.
    l.mouseDown[button - 1] = 0;
    l.mouseReleased[button - 1] = 1;
}

// Window motion in the middle of a step goes unseen until IO_StartFrame copies this position out.
void IO_SetLiveMousePosition(int32_t x, int32_t y)
{
    g_Input.live.mouseX = x;
    g_Input.live.mouseY = y;
}

// Left and right modifier keys also show as their generic key.
static void IO_MergeModifiers()
{
    static const int32_t modifiers[3][3] = {{16, 160, 161}, {17, 162, 163}, {18, 164, 165}};
    IOLiveState& l = g_Input.live;
    for (const auto& m : modifiers) {
        int32_t generic = IO_MappedKey(m[0]);
        int32_t left = IO_MappedKey(m[1]);
        int32_t right = IO_MappedKey(m[2]);
        if (generic < 0 || left < 0 || right < 0)
            continue;
        // Assigned rather than added, so the generic key follows its two sides alone. With both
        // held, letting go of one gives a released edge while the generic key stays down.
        l.keyPressed[generic] = l.keyPressed[left] | l.keyPressed[right];
        l.keyReleased[generic] = l.keyReleased[left] | l.keyReleased[right];
        l.keyDown[generic] = l.keyDown[left] | l.keyDown[right];
    }
}

void IO_StartFrame()
{
    IOInputState& f = g_Input.frame;
    IOLiveState& l = g_Input.live;
    // First call only: values already placed in the frame copy are taken into live, or the copying
    // below would overwrite them. The mouse position is not among them and comes from live.
    if (!g_Input.rolledOver) {
        g_Input.rolledOver = true;
        l.lastChar = f.lastChar;
        std::memcpy(l.keyboardString, f.keyboardString, sizeof l.keyboardString);
        l.lastKey = f.lastKey;
        l.currentKey = f.currentKey;
        std::memcpy(l.keyDown, f.keyDown, sizeof l.keyDown);
        std::memcpy(l.keyReleased, f.keyReleased, sizeof l.keyReleased);
        std::memcpy(l.keyPressed, f.keyPressed, sizeof l.keyPressed);
        l.mouseLastButton = f.mouseLastButton[0];
        l.mouseButton = f.mouseButton[0];
        std::memcpy(l.mouseDown, f.mouseDown[0], sizeof l.mouseDown);
        std::memcpy(l.mouseReleased, f.mouseReleased[0], sizeof l.mouseReleased);
        std::memcpy(l.mousePressed, f.mousePressed[0], sizeof l.mousePressed);
        l.wheelUp = f.wheelUp[0];
        l.wheelDown = f.wheelDown[0];
    }
    g_Input.mouseX = g_Input.rawMouseX[0] = l.mouseX;
    g_Input.mouseY = g_Input.rawMouseY[0] = l.mouseY;
    // Has to come before the copies below, so the generic codes reach the frame in the same step.
    IO_MergeModifiers();

    f.lastChar = l.lastChar;
    std::memcpy(f.keyboardString, l.keyboardString, sizeof f.keyboardString);
    f.lastKey = l.lastKey;
    f.currentKey = l.currentKey;
    std::memcpy(f.keyDown, l.keyDown, sizeof f.keyDown);
    for (int32_t k = 0; k < IO_KEY_COUNT; k++) {
        // Edges are added to those already in the frame, while held states are copied.
        // IO_UpdateWithoutRecording clears the frame's edges before it calls this, so there each
        // edge shows for one step.
        f.keyPressed[k] |= l.keyPressed[k];
        f.keyReleased[k] |= l.keyReleased[k];
    }
    f.mouseLastButton[0] = l.mouseLastButton;
    f.mouseButton[0] = l.mouseButton;
    std::memcpy(f.mouseDown[0], l.mouseDown, sizeof l.mouseDown);
    f.wheelUp[0] = l.wheelUp;
    f.wheelDown[0] = l.wheelDown;
    for (int32_t b = 0; b < IO_MOUSE_BUTTONS; b++) {
        f.mousePressed[0][b] |= l.mousePressed[b];
        f.mouseReleased[0][b] |= l.mouseReleased[b];
    }

    std::memset(l.keyPressed, 0, sizeof l.keyPressed);
    std::memset(l.keyReleased, 0, sizeof l.keyReleased);
    std::memset(l.mousePressed, 0, sizeof l.mousePressed);
    std::memset(l.mouseReleased, 0, sizeof l.mouseReleased);
    l.wheelUp = l.wheelDown = 0;
}

void IO_UpdateWithoutRecording()
{
    IOInputState& f = g_Input.frame;
    g_Input.frameCounter++;
    // Edges last one step, so all devices lose them before new input arrives. Held states stay,
    // and are what remains when playback runs out of records.
    std::memset(f.keyReleased, 0, sizeof f.keyReleased);
    std::memset(f.keyPressed, 0, sizeof f.keyPressed);
    std::memset(f.mouseReleased, 0, sizeof f.mouseReleased);
    std::memset(f.mousePressed, 0, sizeof f.mousePressed);
    std::memset(f.wheelUp, 0, sizeof f.wheelUp);
    std::memset(f.wheelDown, 0, sizeof f.wheelDown);
    // A record replaces the whole frame copy, so the live events, gamepads and virtual keys are
    // not taken in here during playback.
    if (IO_IsPlayback()) {
        IO_ReadFrameRecord();
    } else {
        // Runs first because it overwrites the frame's key states; anything the two later updates
        // put there would be lost the other way round.
        IO_StartFrame();
        Gamepad_UpdateDevices();
        VirtualKey_Update();
    }
}

void IO_Update()
{
    IO_UpdateWithoutRecording();
    if (IO_IsRecording())
        IO_WriteFrameRecord();
}

int32_t IO_GetLastChar()
{
    return g_Input.frame.lastChar;
}

void IO_SetLastChar(int32_t c)
{
    g_Input.frame.lastChar = c;
    g_Input.live.lastChar = c;
}

// The text is built in one shared buffer, so what the returned pointer shows changes with the next
// call.
const char* IO_GetKeyboardString()
{
    const int32_t* codes = g_Input.frame.keyboardString;
    int32_t count = 0; // the code points before the first 0 entry
    while (count < IO_STRING_MAX && codes[count] != 0)
        count++;
    char* out = g_Input.keyboardText;
    for (int32_t i = 0; i < count; i++)
        Utf8_Encode(&out, static_cast<uint32_t>(codes[i]));
    *out = '\0';
    return g_Input.keyboardText;
}

void IO_SetKeyboardString(const char* text)
{
    int32_t* codes = g_Input.frame.keyboardString;
    int32_t count = text ? Utf8_Length(text) : 0;
    // Cut by code points before decoding. The ending 0 may land at index IO_STRING_MAX, so the
    // array needs one entry more than that.
    if (count > IO_STRING_MAX)
        count = IO_STRING_MAX;
    for (int32_t i = 0; i < count; i++)
        codes[i] = static_cast<int32_t>(Utf8_Decode(&text));
    codes[count] = 0;
    // Typing continues from here; at the full length the next character makes IO_CharInput start
    // over.
    g_Input.keyboardStringLength = count;
    std::memcpy(g_Input.live.keyboardString, codes, sizeof g_Input.live.keyboardString);
}

int32_t IO_GetLastKey()
{
    return g_Input.frame.lastKey;
}

void IO_SetLastKey(int32_t key)
{
    g_Input.frame.lastKey = key;
    g_Input.live.lastKey = key;
    g_Input.live.currentKey = 0;
}

int32_t IO_GetKey()
{
    return g_Input.frame.currentKey;
}

void IO_SetKey(int32_t key)
{
    if (IO_ValidKey(key))
        g_Input.frame.currentKey = key;
}

bool IO_KeyDown(int32_t key)
{
    return IO_ValidKey(key) && g_Input.frame.keyDown[key] != 0;
}

bool IO_KeyPressed(int32_t key)
{
    return IO_ValidKey(key) && g_Input.frame.keyPressed[key] != 0;
}

bool IO_KeyReleased(int32_t key)
{
    return IO_ValidKey(key) && g_Input.frame.keyReleased[key] != 0;
}

// Clears held state and edges in both copies. As the key then counts as up, its next down event,
// even a repeat, raises a new pressed edge.
void IO_ClearKey(int32_t key)
{
    if (!IO_ValidKey(key))
        return;
    g_Input.frame.keyDown[key] = g_Input.frame.keyReleased[key] = g_Input.frame.keyPressed[key] = 0;
    g_Input.live.keyDown[key] = g_Input.live.keyReleased[key] = g_Input.live.keyPressed[key] = 0;
}

int32_t IO_GetMouseLastButton(int32_t device)
{
    return IO_ValidDevice(device) ? g_Input.frame.mouseLastButton[device] : 0;
}

int32_t IO_GetMouseButton(int32_t device)
{
    return IO_ValidDevice(device) ? g_Input.frame.mouseButton[device] : 0;
}

// Zero is not a valid button, so this cannot reset the value; IO_ClearMouseDevice does that.
void IO_SetMouseLastButton(int32_t button, int32_t device)
{
    if (IO_ValidButton(button) && IO_ValidDevice(device))
        g_Input.frame.mouseLastButton[device] = button;
}

void IO_SetMouseButton(int32_t button, int32_t device)
{
    if (IO_ValidButton(button) && IO_ValidDevice(device))
        g_Input.frame.mouseButton[device] = button;
}

bool IO_MouseDown(int32_t button, int32_t device)
{
    return IO_ValidButton(button) && IO_ValidDevice(device) && g_Input.frame.mouseDown[device][button - 1];
}

bool IO_MousePressed(int32_t button, int32_t device)
{
    return IO_ValidButton(button) && IO_ValidDevice(device) && g_Input.frame.mousePressed[device][button - 1];
}

bool IO_MouseReleased(int32_t button, int32_t device)
{
    return IO_ValidButton(button) && IO_ValidDevice(device) && g_Input.frame.mouseReleased[device][button - 1];
}

bool IO_WheelUp(int32_t device)
{
    return IO_ValidDevice(device) && g_Input.frame.wheelUp[device];
}

bool IO_WheelDown(int32_t device)
{
    return IO_ValidDevice(device) && g_Input.frame.wheelDown[device];
}

void IO_ClearMouseButton(int32_t button, int32_t device)
{
    if (!IO_ValidButton(button) || !IO_ValidDevice(device))
        return;
    IOInputState& f = g_Input.frame;
    f.mouseDown[device][button - 1] = f.mouseReleased[device][button - 1] = f.mousePressed[device][button - 1] = 0;
    // Only device 0 has a live copy; if that were left alone, the cleared state could return at a
    // roll-over.
    if (device == 0) {
        IOLiveState& l = g_Input.live;
        l.mouseDown[button - 1] = l.mouseReleased[button - 1] = l.mousePressed[button - 1] = 0;
    }
}

void IO_ClearMouseDevice(int32_t device)
{
    if (!IO_ValidDevice(device))
        return;
    IOInputState& f = g_Input.frame;
    f.mouseLastButton[device] = f.mouseButton[device] = 0;
    std::memset(f.mouseDown[device], 0, IO_MOUSE_BUTTONS);
    std::memset(f.mouseReleased[device], 0, IO_MOUSE_BUTTONS);
    std::memset(f.mousePressed[device], 0, IO_MOUSE_BUTTONS);
    f.wheelUp[device] = f.wheelDown[device] = 0;
    if (device == 0) {
        IOLiveState& l = g_Input.live;
        l.mouseLastButton = l.mouseButton = 0;
        std::memset(l.mouseDown, 0, sizeof l.mouseDown);
        std::memset(l.mouseReleased, 0, sizeof l.mouseReleased);
        std::memset(l.mousePressed, 0, sizeof l.mousePressed);
        l.wheelUp = l.wheelDown = 0;
    }
}

// Gives the target as stored, without the range check of IO_MappedKey; a key out of range comes
// back unchanged.
int32_t IO_MapKey(int32_t key)
{
    return IO_ValidKey(key) ? g_Input.keyMap[key] : key;
}

// The target is not checked here: mapping a key to -1 makes IO_MappedKey reject it, so its events
// are dropped.
void IO_SetKeyMap(int32_t key, int32_t to)
{
    if (IO_ValidKey(key))
        g_Input.keyMap[key] = to;
}

void IO_ResetKeyMap()
{
    for (int32_t k = 0; k < IO_KEY_COUNT; k++)
        g_Input.keyMap[k] = k;
}

int32_t IO_GetRawMouseX(int32_t device)
{
    return IO_ValidDevice(device) ? g_Input.rawMouseX[device] : 0;
}

int32_t IO_GetRawMouseY(int32_t device)
{
    return IO_ValidDevice(device) ? g_Input.rawMouseY[device] : 0;
}

// The device layout: buttons 0-5 face and shoulders, 6 select, 7 start, 9 and 10 the sticks; axes
// 0 and 1 the left stick, 2 the left trigger, 3 and 4 the right stick, 5 the right trigger, 6 and 7
// the pad. An axis read as a button carries 0x1000, its negative side 0x2000, a trigger 0x4000.
static const int32_t g_GamepadButtonCodes[16] = {
    0, 1, 2, 3, 4, 5, 20482, 20485, 6, 7, 9, 10, 12295, 4103, 12294, 4102,
};
static const int32_t g_GamepadAxisCodes[4] = {0, 1, 3, 4};

int32_t IO_TranslateGamepadButton(int32_t code)
{
    // Codes 32769 to 32784 index the table and others pass through. 32775 gives 20482, which is
    // 0x1000 + 0x4000 + 2, trigger axis 2 read as a button; 32781 gives 12295, the negative side
    // of axis 7.
    if (code >= 32769 && code <= 32784)
        return g_GamepadButtonCodes[code - 32769];
    return code;
}

int32_t IO_TranslateGamepadAxis(int32_t code)
{
    // Four codes onto the stick axes, skipping trigger axis 2: 32787 gives 3.
    if (code >= 32785 && code <= 32788)
        return g_GamepadAxisCodes[code - 32785];
    return code;
}

// A read broken off by a signal is tried again. An error, end of file and a short read all give
// false, so a true result means a whole 8-byte record.
bool IO_ReadRecord8(int fd, void* record)
{
    ssize_t n;
    do
        n = read(fd, record, 8);
    while (n < 0 && errno == EINTR);
    return n == 8;
}

bool g_IODebugFlag;

void IO_DebugToggleCodeRun()
{
    g_CodeRunEnabled = !g_CodeRunEnabled;
    // Chosen after the switch, so the message names the new state.
    g_pLogConsole->Output(g_CodeRunEnabled ? "VM ENABLED\n" : "VM DISABLED\n");
}

void IO_DebugSetFlag(int32_t first, int32_t second)
{
    if (first == 0 && second != 0)
        g_IODebugFlag = true;
}
