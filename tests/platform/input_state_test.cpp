// The input state: keysyms, key edges across steps, the keyboard string, the mouse tables and the
// keyboard and mouse builtins that read them.
#include <X11/keysym.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "input_fixture.h"
#include "platform/platform_setup.h"
#include "platform/window.h"
#include "runner/game_header.h"
#include "script/code_unit.h"

namespace {

using KeyboardStateTest = InputTest;
using KeyboardStringTest = InputTest;
using MouseStateTest = InputTest;
using InputBuiltinsTest = InputTest;
using InputHooksTest = InputTest;

// Every row of the keysym translation, and a few keysyms outside it.
TEST_F(KeyboardStateTest, KeysymsTranslateByTheTable)
{
    // ch is the character delivered with the event, 0 when the key has none, and code is the key
    // number expected from the pair. Both inputs matter: the keypad rows give digits a character
    // and navigation keys none, yet both end at the same code, such as 96 for XK_KP_0 and
    // XK_KP_Insert.
    struct Row {
        uint32_t keysym;
        int32_t ch;
        int32_t code;
    };
    const Row rows[] = {
        {0x20, ' ', 32}, {0x23, '#', 222}, {0x27, '\'', 192}, {0x2c, ',', 188}, {0x2d, '-', 189},
        {0x2e, '.', 190}, {0x2f, '/', 191}, {0x3b, ';', 186}, {0x3d, '=', 187}, {0x5b, '[', 219},
        {0x5c, '\\', 220}, {0x5d, ']', 221}, {0x60, '`', 223}, {0x12, 0, 93},
        {XK_BackSpace, 8, 8}, {XK_Tab, 9, 9}, {XK_Return, 13, 13}, {XK_Pause, 0, 19}, {XK_Escape, 27, 27},
        {XK_Home, 0, 36}, {XK_Left, 0, 37}, {XK_Up, 0, 38}, {XK_Right, 0, 39}, {XK_Down, 0, 40},
        {XK_Prior, 0, 33}, {XK_Next, 0, 34}, {XK_End, 0, 35}, {XK_Insert, 0, 45}, {XK_Delete, 127, 46},
        {XK_Menu, 0, 93}, {XK_Caps_Lock, 0, 20}, {XK_Shift_L, 0, 160}, {XK_Shift_R, 0, 161},
        {XK_Control_L, 0, 162}, {XK_Control_R, 0, 163}, {XK_Alt_L, 0, 164}, {XK_Alt_R, 0, 165},
        {XK_ISO_Level3_Shift, 0, 165}, {XK_Super_L, 0, 91}, {XK_Super_R, 0, 92},
        {XK_F1, 0, 112}, {XK_F2, 0, 113}, {XK_F3, 0, 114}, {XK_F4, 0, 115}, {XK_F5, 0, 116},
        {XK_F6, 0, 117}, {XK_F7, 0, 118}, {XK_F8, 0, 119}, {XK_F9, 0, 120}, {XK_F10, 0, 121},
        {XK_F11, 0, 128}, {XK_F12, 0, 129},
        {XK_KP_0, '0', 96}, {XK_KP_Insert, 0, 96}, {XK_KP_1, '1', 97}, {XK_KP_End, 0, 97},
        {XK_KP_2, '2', 98}, {XK_KP_Down, 0, 98}, {XK_KP_3, '3', 99}, {XK_KP_Next, 0, 99},
        {XK_KP_4, '4', 100}, {XK_KP_Left, 0, 100}, {XK_KP_5, '5', 101}, {XK_KP_Begin, 0, 101},
        {XK_KP_6, '6', 102}, {XK_KP_Right, 0, 102}, {XK_KP_7, '7', 103}, {XK_KP_Home, 0, 103},
        {XK_KP_8, '8', 104}, {XK_KP_Up, 0, 104}, {XK_KP_9, '9', 105}, {XK_KP_Prior, 0, 105},
        {XK_KP_Multiply, '*', 106}, {XK_KP_Add, '+', 107}, {XK_KP_Subtract, '-', 109},
        {XK_KP_Decimal, '.', 110}, {XK_KP_Delete, 0, 110}, {XK_KP_Divide, '/', 111},
        // Outside the table: the character's upper case.
        {XK_a, 'a', 65}, {XK_Z, 'Z', 90}, {XK_5, '5', 53}, {XK_F13, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IO_TranslateKeysym(row.keysym, row.ch), row.code) << std::hex << row.keysym;
        // This skips the F13 row, whose code 0 stands for no key and so leaves no last key or
        // pressed edge to look for. Backspace, code 8, is the lowest row that goes on.
        if (row.code < 8)
            continue;
        // Press and release both come before the update, so no key stays held into the next row,
        // while the pressed edge still shows in that one step. For the modifiers the last key is
        // the sided code, 160 for left Shift, not the generic 16.
        Press(row.keysym, row.ch);
        Release(row.keysym, row.ch);
        IO_Update();
        EXPECT_EQ(IO_GetLastKey(), row.code) << std::hex << row.keysym;
        EXPECT_EQ(Call("keyboard_check_pressed", {double(row.code)}), 1) << std::hex << row.keysym;
    }
}

TEST_F(KeyboardStateTest, CodesOutsideTheTablesAreDroppedAndTheMapRedirects)
{
    // é arrives as the byte 0xE9, negative as a signed char: no key.
    Press(XK_eacute, -23);
    IO_Update();
    // Code 1 asks whether any key is down, so a 0 here covers the whole table and not just one
    // suspect entry.
    EXPECT_EQ(Call("keyboard_check", {1}), 0);
    EXPECT_EQ(IO_GetLastKey(), 0);

    // A mapping outside 0..255 drops the key as well.
    Call("keyboard_set_map", {65, 300});
    Press(XK_a, 'a');
    IO_Update();
    EXPECT_EQ(Call("keyboard_check", {1}), 0);
    Release(XK_a, 'a');

    Call("keyboard_set_map", {65, 66});
    EXPECT_EQ(Call("keyboard_get_map", {65}), 66);
    // A code outside the map is handed back as it came, without a table lookup.
    EXPECT_EQ(Call("keyboard_get_map", {400}), 400);
    // With 65 mapped to 66, pressing a must show up as 66 in the held table and as the current
    // key, and 65 must stay up. The map works when the event arrives, before anything is stored.
    Press(XK_a, 'a');
    IO_Update();
    EXPECT_EQ(Call("keyboard_check", {66}), 1);
    EXPECT_EQ(Call("keyboard_check", {65}), 0);
    EXPECT_EQ(IO_GetKey(), 66);
    // The release has to come while the map still stands, so that it lets go of 66. After the
    // unset it would be taken as 65, and the last check, that 66 is up, would find it still held.
    Release(XK_a, 'a');
    Call("keyboard_unset_map");
    EXPECT_EQ(Call("keyboard_get_map", {65}), 65);
    Press(XK_a, 'a');
    IO_Update();
    EXPECT_EQ(Call("keyboard_check", {65}), 1);
    EXPECT_EQ(Call("keyboard_check", {66}), 0);
}

// Pressed and released are edges that IO_Update hands to one step and then drops, while the held
// state lasts until the release event.
TEST_F(KeyboardStateTest, EdgesLastOneStep)
{
    // A tap that begins and ends between two updates must not be lost: the key is no longer held
    // at the roll-over, yet both edges are reported in the same step.
    Press(XK_a, 'a');
    Release(XK_a, 'a');
    IO_Update();
    EXPECT_EQ(Call("keyboard_check", {65}), 0);
    EXPECT_EQ(Call("keyboard_check_pressed", {65}), 1);
    EXPECT_EQ(Call("keyboard_check_released", {65}), 1);
    IO_Update();
    EXPECT_EQ(Call("keyboard_check_pressed", {65}), 0);
    EXPECT_EQ(Call("keyboard_check_released", {65}), 0);

    // Held: pressed only in its first step, and repeated presses while held are no new edge.
    Press(XK_b, 'b');
    IO_Update();
    EXPECT_EQ(Call("keyboard_check_pressed", {66}), 1);
    Press(XK_b, 'b');
    IO_Update();
    EXPECT_EQ(Call("keyboard_check", {66}), 1);
    EXPECT_EQ(Call("keyboard_check_pressed", {66}), 0);
}

// The current key follows what is held, the last key what was pressed most recently. With a then b
// down the current key is 66. Letting go of b brings it back to 65 while the last key stays 66,
// and with nothing held it becomes 0.
TEST_F(KeyboardStateTest, CurrentKeyFallsBackToTheEarlierHeldKey)
{
    Press(XK_a, 'a');
    Press(XK_b, 'b');
    IO_Update();
    EXPECT_EQ(IO_GetKey(), 66);
    Release(XK_b, 'b');
    IO_Update();
    EXPECT_EQ(IO_GetKey(), 65);
    EXPECT_EQ(IO_GetLastKey(), 66);
    Release(XK_a, 'a');
    IO_Update();
    EXPECT_EQ(IO_GetKey(), 0);
}

// An event for a sided modifier drives two entries: left Shift sets 160 and also 16, and held,
// pressed and released must agree for both. The held check after the release uses "or", so that
// either entry left behind fails it.
TEST_F(KeyboardStateTest, ModifiersShowTheirGenericKey)
{
    struct Case {
        uint32_t keysym;
        int32_t side;
        int32_t generic;
    };
    for (const Case& c : {Case{XK_Shift_L, 160, 16}, Case{XK_Control_R, 163, 17}, Case{XK_Alt_L, 164, 18}}) {
        Press(c.keysym);
        IO_Update();
        EXPECT_TRUE(IO_KeyDown(c.side) && IO_KeyDown(c.generic)) << c.side;
        EXPECT_TRUE(IO_KeyPressed(c.side) && IO_KeyPressed(c.generic)) << c.side;
        Release(c.keysym);
        IO_Update();
        EXPECT_FALSE(IO_KeyDown(c.side) || IO_KeyDown(c.generic)) << c.side;
        EXPECT_TRUE(IO_KeyReleased(c.side) && IO_KeyReleased(c.generic)) << c.side;
    }
}

TEST_F(KeyboardStateTest, NoKeyAnyKeyAndOutOfRangeCodes)
{
    struct Case {
        double key;
        double idle;
        double holdingA;
    };
    // Each row holds the code, the answer with nothing held and the answer while a is held. Code 0
    // means no key and gives 1 then 0; code 1 means any key and gives 0 then 1. Codes -5 and 300
    // lie outside the table and answer 0 both times, and 66 is valid but not the key being held.
    const Case cases[] = {{0, 1, 0}, {1, 0, 1}, {-5, 0, 0}, {300, 0, 0}, {65, 0, 1}, {66, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Call("keyboard_check", {c.key}), c.idle) << c.key;
        EXPECT_EQ(Call("keyboard_check_direct", {c.key}), c.idle) << c.key;
    }
    Press(XK_a, 'a');
    IO_Update();
    for (const Case& c : cases) {
        EXPECT_EQ(Call("keyboard_check", {c.key}), c.holdingA) << c.key;
        EXPECT_EQ(Call("keyboard_check_direct", {c.key}), c.holdingA) << c.key;
        EXPECT_EQ(Keyboard_Check(static_cast<int>(c.key)), c.holdingA != 0) << c.key;
    }
}

// The last key is changed in the frame at once, but the current key is cleared in the live copy
// and reaches the frame at the next IO_Update. It becomes 0 although a was not released.
TEST_F(KeyboardStateTest, SettingLastKeyClearsTheCurrentKeyNextStep)
{
    Press(XK_a, 'a');
    IO_Update();
    ASSERT_EQ(IO_GetKey(), 65);
    IO_SetLastKey(70);
    EXPECT_EQ(IO_GetLastKey(), 70);
    EXPECT_EQ(IO_GetKey(), 65); // the frame copy stays until the next step
    IO_Update();
    EXPECT_EQ(IO_GetKey(), 0);
    EXPECT_EQ(IO_GetLastKey(), 70);
}

TEST_F(KeyboardStringTest, RestartsAfter1023Characters)
{
    // The letters cycle so that the last one differs from the first: i = 1022 gives 1022 % 26 = 8,
    // an i. The next character then has to leave "i!", which shows that the restart keeps the
    // final character and not the opening a.
    for (int i = 0; i < 1023; i++)
        IO_CharInput(0, 'a' + i % 26);
    IO_Update();
    std::string full = IO_GetKeyboardString();
    ASSERT_EQ(full.size(), 1023u);
    char last = full.back();
    IO_CharInput(0, '!');
    IO_Update();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1, last) + "!");
    EXPECT_EQ(IO_GetLastChar(), '!');
}

TEST_F(KeyboardStringTest, BackspaceAndControlBytes)
{
    // Backspace on an empty string must leave the length at 0 and not take it below.
    IO_CharInput(0, 8);
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(g_Input.keyboardStringLength, 0);
    // Backspace takes away y, and 27 adds nothing to the text but still counts as the last
    // character. That leaves "x" with a last character of 27.
    IO_CharInput(0, 'x');
    IO_CharInput(0, 'y');
    IO_CharInput(0, 8);
    IO_CharInput(0, 27);
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "x");
    EXPECT_EQ(IO_GetLastChar(), 27);
    IO_CharInput(0, 0); // no character at all: the last char stays
    IO_Update();
    EXPECT_EQ(IO_GetLastChar(), 27);
}

TEST_F(KeyboardStringTest, AssignmentKeepsTheFirst1024Characters)
{
    std::string text;
    for (int i = 0; i < 2000; i++)
        text += static_cast<char>('a' + i % 26);
    IO_SetKeyboardString(text.c_str());
    // Read before any update, so the assignment must have reached the frame copy directly. It may
    // hold 1024 characters, one more than typing reaches before its restart.
    EXPECT_EQ(std::string(IO_GetKeyboardString()), text.substr(0, 1024));
    EXPECT_EQ(g_Input.keyboardStringLength, 1024);
    // The live string took it too: typing goes on from there after the restart rule.
    IO_Update();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), text.substr(0, 1024));
    // A null pointer is accepted and empties the string.
    IO_SetKeyboardString(nullptr);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
}

TEST_F(KeyboardStringTest, LatinOneByteBecomesItsCodePoint)
{
    // The signed byte -23 is 256 - 23 = 233, or 0xE9. The frame stores that code point, and the
    // getter returns it as UTF-8, which takes the two bytes C3 A9. The same event gives no key, so
    // text and key state take separate paths.
    Press(XK_eacute, -23);
    IO_Update();
    EXPECT_EQ(g_Input.frame.keyboardString[0], 0xE9);
    EXPECT_STREQ(IO_GetKeyboardString(), "\xC3\xA9");
    EXPECT_EQ(IO_GetLastChar(), 0xE9);
}

// Buttons 4 and 5 are wheel notches, not held buttons. A notch shows for one step and is cleared
// by the roll-over without a release event, and it changes neither the current nor the last
// button, even when it arrives after button 1.
TEST_F(MouseStateTest, ButtonsAndWheel)
{
    IO_MouseButtonDown(1);
    IO_MouseButtonDown(4);
    IO_Update();
    EXPECT_EQ(Call("mouse_check_button", {1}), 1);
    EXPECT_EQ(Call("mouse_check_button_pressed", {1}), 1);
    EXPECT_EQ(Call("mouse_wheel_up"), 1);
    EXPECT_EQ(Call("mouse_wheel_down"), 0);
    EXPECT_EQ(IO_GetMouseButton(0), 1);
    EXPECT_EQ(IO_GetMouseLastButton(0), 1);
    IO_MouseButtonUp(1);
    IO_MouseButtonDown(5);
    IO_Update();
    EXPECT_EQ(Call("mouse_wheel_up"), 0);
    EXPECT_EQ(Call("mouse_wheel_down"), 1);
    EXPECT_EQ(Call("mouse_check_button_released", {1}), 1);
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    EXPECT_EQ(IO_GetMouseLastButton(0), 1) << "the wheel never becomes the last button";
    IO_Update();
    EXPECT_EQ(Call("mouse_wheel_down"), 0);
}

TEST_F(MouseStateTest, ButtonTestsForEveryCode)
{
    // Right held: down(2) only.
    IO_MouseButtonDown(2);
    IO_Update();
    struct Case {
        int button;
        bool down;
    };
    // Code -1 asks for any button and 0 for none; -2 and 4 match nothing. Right was pressed in
    // this same step, so held and pressed agree. Nothing was released, so the released test is
    // true for 0 alone, and on idle device 3 the same holds for the held test.
    const Case cases[] = {{-1, true}, {0, false}, {1, false}, {2, true}, {3, false}, {4, false}, {-2, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Mouse_CheckButton(c.button, 0), c.down) << c.button;
        EXPECT_EQ(Mouse_CheckButtonPressed(c.button, 0), c.down) << c.button;
        EXPECT_EQ(Mouse_CheckButtonReleased(c.button, 0), c.button == 0) << c.button;
        EXPECT_EQ(Mouse_CheckButton(c.button, 3), c.button == 0) << "device 3 holds nothing";
        EXPECT_EQ(Mouse_CheckButtonReleased(c.button, 3), c.button == 0) << c.button;
    }
    // Devices run from 0 to 9, so 10 must be refused before the tables are indexed.
    EXPECT_FALSE(Mouse_CheckButton(2, 10)) << "no device 10";
}

TEST_F(MouseStateTest, ClearsTouchTheirOwnDevices)
{
    IO_MouseButtonDown(1);
    IO_MouseButtonDown(3);
    IO_Update();
    // Device 4 is set up straight in the frame copy, where the device index comes first and button
    // 1 is at index 0. The values must outlast mouse_clear, two roll-overs and IO_Clear, and
    // mouse_check_button must still answer 0 because it looks at device 0.
    g_Input.frame.mouseDown[4][0] = 1;
    g_Input.frame.mouseButton[4] = 1;
    Call("mouse_clear", {-1});
    EXPECT_EQ(Call("mouse_check_button", {-1}), 0);
    IO_Update();
    EXPECT_EQ(Call("mouse_check_button", {-1}), 0) << "the live copy was cleared too";

    IO_MouseButtonDown(2);
    Press(XK_a, 'a');
    IO_Update();
    IO_Clear();
    EXPECT_EQ(Call("mouse_check_button", {2}), 0);
    EXPECT_EQ(Call("keyboard_check", {65}), 0);
    EXPECT_TRUE(IO_MouseDown(1, 4)) << "devices 1-9 keep their state";
    EXPECT_EQ(IO_GetMouseButton(4), 1);
    // The a key was not released, so a 0 after this roll-over shows that IO_Clear emptied the live
    // keys as well as the frame.
    IO_Update();
    EXPECT_EQ(Call("keyboard_check", {65}), 0);
}

TEST_F(InputBuiltinsTest, KeyPressActsOnTheLiveCopy)
{
    Call("keyboard_key_press", {65});
    EXPECT_EQ(Call("keyboard_check", {65}), 0) << "shows after the next roll-over";
    IO_Update();
    EXPECT_EQ(Call("keyboard_check", {65}), 1);
    // The simulated press also types: code 65 goes into the keyboard string as the character A,
    // with no shift involved.
    EXPECT_STREQ(IO_GetKeyboardString(), "A");
    // B is typed and then erased by the simulated backspace, so the string must still read "A"
    // after the update; without the erase it would be "AB".
    Call("keyboard_key_press", {66});
    Call("keyboard_key_press", {8});
    Call("keyboard_key_release", {65});
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "A");
    EXPECT_EQ(Call("keyboard_check_released", {65}), 1);
    EXPECT_EQ(Call("keyboard_check", {65}), 0);
}

TEST_F(InputBuiltinsTest, ClearsAndInertBuiltins)
{
    Press(XK_a, 'a');
    IO_Update();
    Call("keyboard_clear", {65});
    EXPECT_EQ(Call("keyboard_check", {65}), 0);
    // The key is still physically down as far as events go. A second 0 after the roll-over shows
    // that keyboard_clear reached the live copy too, since otherwise the key would come back here.
    IO_Update();
    EXPECT_EQ(Call("keyboard_check", {65}), 0);
    Press(XK_b, 'b');
    IO_Update();
    Call("io_clear");
    EXPECT_EQ(Call("keyboard_check", {1}), 0);

    EXPECT_TRUE(Builtin_Unwritten(Value("keyboard_get_numlock"))) << "the result stays as the caller set it";
    EXPECT_TRUE(Builtin_Unwritten(Value("browser_input_capture", {1})));
    EXPECT_EQ(g_Input.doubleClick, 1);
    Call("device_mouse_dbclick_enable");
    EXPECT_EQ(g_Input.doubleClick, 1) << "no argument: nothing read";
    Call("device_mouse_dbclick_enable", {0});
    EXPECT_EQ(g_Input.doubleClick, 0);
}

TEST_F(InputBuiltinsTest, RegistrationStoresTheCaptionAndKeepsItsOrder)
{
    const char* savedName = g_GameHeader.displayName;
    g_GameHeader.displayName = "Moon Shop";
    // The table is emptied first so that the indices compared below come from these two
    // registrations alone.
    Code_Function_Free();
    Interaction_RegisterFunctions();
    Interaction_RegisterInputFunctions();
    EXPECT_STREQ(g_Window.caption, "Moon Shop");
    g_GameHeader.displayName = savedName;
    const char* const order[] = {"keyboard_get_numlock", "keyboard_set_numlock", "keyboard_key_press",
        "keyboard_key_release", "keyboard_set_map", "keyboard_get_map", "keyboard_unset_map", "keyboard_check",
        "keyboard_check_pressed", "keyboard_check_released", "keyboard_check_direct", "mouse_check_button",
        "mouse_check_button_pressed", "mouse_check_button_released", "mouse_wheel_up", "mouse_wheel_down"};
    // Starting at -1 lets index 0 pass for the first name. Each later index must be greater than
    // the one before, but gaps are allowed, so other functions may be registered in between.
    int32_t previous = -1;
    for (const char* name : order) {
        int32_t index = -1;
        EXPECT_TRUE(Code_Function_Find(name, &index)) << name;
        EXPECT_GT(index, previous) << name;
        previous = index;
    }
    Code_Function_Free();
}

TEST_F(InputBuiltinsTest, VirtualKeyboardBuiltinsOnlyForTheNewerFormat)
{
    bool saved = GameData_NewFormat;
    int32_t index = -1;
    GameData_NewFormat = false;
    // The result of io_clear does not matter here. The call is made so that the function table is
    // built under the flag's current value, which the lookups then test; the flag must therefore
    // be set before it.
    Call("io_clear");
    EXPECT_FALSE(Code_Function_Find("keyboard_virtual_show", &index));
    GameData_NewFormat = true;
    Call("io_clear");
    for (const char* name : {"keyboard_virtual_show", "keyboard_virtual_hide", "keyboard_virtual_status",
             "keyboard_virtual_height"})
        EXPECT_TRUE(Code_Function_Find(name, &index)) << name;
    EXPECT_TRUE(Builtin_Unwritten(Value("keyboard_virtual_status")));
    // Starts at -1 so that the 0 expected below can only have been written by Function_GetInfo.
    int32_t count = -1;
    Code_Function_Find("device_mouse_dbclick_enable", &index);
    Function_GetInfo(index, nullptr, nullptr, &count);
    EXPECT_EQ(count, 0);
    GameData_NewFormat = saved;
}

// The gp_* constants in the device layout: face and shoulder buttons, the triggers as axes 2 and 5
// read as buttons, select and start, the sticks, and the pad's directions as the negative and positive
// sides of axes 7 and 6; every other value passes unchanged, through both.
TEST_F(InputHooksTest, GamepadConstantsTranslateToTheDeviceLayout)
{
    // Each code goes through both functions, and the two columns differ: 32775 becomes 0x5002 as a
    // button but stays 32775 as an axis, while 32787 stays itself as a button and becomes axis 3.
    // In the button values the last digit is the axis number and the leading digit tells how it is
    // read: 5 for a trigger, 3 for the negative side, 1 for the positive.
    const struct {
        int32_t code, button, axis;
    } cases[] = {
        {32769, 0, 32769}, {32770, 1, 32770}, {32771, 2, 32771}, {32772, 3, 32772},
        {32773, 4, 32773}, {32774, 5, 32774},
        {32775, 0x5002, 32775}, {32776, 0x5005, 32776},                          // triggers
        {32777, 6, 32777}, {32778, 7, 32778}, {32779, 9, 32779}, {32780, 10, 32780},
        {32781, 0x3007, 32781}, {32782, 0x1007, 32782},                          // pad up, down
        {32783, 0x3006, 32783}, {32784, 0x1006, 32784},                          // pad left, right
        {32785, 32785, 0}, {32786, 32786, 1}, {32787, 32787, 3}, {32788, 32788, 4}, // sticks
        {32768, 32768, 32768}, {32789, 32789, 32789}, {0, 0, 0}, {-1, -1, -1}, {7, 7, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IO_TranslateGamepadButton(c.code), c.button) << c.code;
        EXPECT_EQ(IO_TranslateGamepadAxis(c.code), c.axis) << c.code;
    }
}

// One 8-byte record from a descriptor: true only when all eight bytes came.
TEST_F(InputHooksTest, EightByteRecordFromADescriptor)
{
    const struct {
        const char* bytes;
        size_t length;
        bool whole;
    } cases[] = {
        {"ABCDEFGH", 8, true},
        {"ABCDEFGHIJ", 10, true}, // the rest stays for the next read
        {"ABCDE", 5, false},
        {"", 0, false},           // the writer has gone: the end of the stream
    };
    for (const auto& c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], c.bytes, c.length), static_cast<ssize_t>(c.length));
        // The write end is closed before the read so that the short and empty cases meet the end
        // of the stream; with it open, the reader would wait for bytes that do not come.
        close(fds[1]);
        char record[9] = "........";
        EXPECT_EQ(IO_ReadRecord8(fds[0], record), c.whole) << c.bytes;
        // The contents are compared only for a whole record, as nothing is promised about the
        // buffer after a short read.
        if (c.whole) {
            EXPECT_EQ(std::string(record, 8), std::string(c.bytes, 8));
        }
        close(fds[0]);
    }
    char record[8];
    EXPECT_FALSE(IO_ReadRecord8(-1, record));
}

TEST_F(InputHooksTest, DebugHooksSwitchRunningCodeAndTheirOwnFlag)
{
    // The switch is global and affects later tests, so its value is kept and put back. Each toggle
    // is captured separately to tie its message to the state it leaves.
    bool saved = g_CodeRunEnabled;
    g_CodeRunEnabled = true;
    testing::internal::CaptureStdout();
    IO_DebugToggleCodeRun();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "VM DISABLED\n");
    EXPECT_FALSE(g_CodeRunEnabled);
    testing::internal::CaptureStdout();
    IO_DebugToggleCodeRun();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "VM ENABLED\n");
    EXPECT_TRUE(g_CodeRunEnabled);
    g_CodeRunEnabled = saved;

    const struct {
        int32_t first, second;
        bool sets;
    } cases[] = {{0, 1, true}, {0, -5, true}, {0, 0, false}, {1, 1, false}, {-1, 0, false}, {2, 0, false}};
    // The flag is set when first is 0 and second is anything but 0, so (0, -5) sets it and (1, 1)
    // does not. It is reset before each case, or a true from an earlier row would hide a call that
    // set nothing.
    for (const auto& c : cases) {
        g_IODebugFlag = false;
        IO_DebugSetFlag(c.first, c.second);
        EXPECT_EQ(g_IODebugFlag, c.sets) << c.first << ", " << c.second;
    }
    g_IODebugFlag = false;
}

} // namespace
