// Gamepad mapping strings: one line of the game-controller mapping format, parsed into a record of
// 21 bindings and printed back.
#pragma once
#include <cstdint>

enum GamepadMappingSlot : int32_t {
    GAMEPAD_SLOT_A, GAMEPAD_SLOT_B, GAMEPAD_SLOT_X, GAMEPAD_SLOT_Y,
    GAMEPAD_SLOT_LEFTSHOULDER, GAMEPAD_SLOT_RIGHTSHOULDER, GAMEPAD_SLOT_LEFTTRIGGER, GAMEPAD_SLOT_RIGHTTRIGGER,
    GAMEPAD_SLOT_GUIDE, GAMEPAD_SLOT_START, GAMEPAD_SLOT_LEFTSTICK, GAMEPAD_SLOT_RIGHTSTICK,
    GAMEPAD_SLOT_DPUP, GAMEPAD_SLOT_DPDOWN, GAMEPAD_SLOT_DPLEFT, GAMEPAD_SLOT_DPRIGHT,
    GAMEPAD_SLOT_LEFTX, GAMEPAD_SLOT_LEFTY, GAMEPAD_SLOT_RIGHTX, GAMEPAD_SLOT_RIGHTY,
    GAMEPAD_SLOT_BACK,
    GAMEPAD_SLOT_COUNT
};

enum GamepadBindingKind : int32_t {
    GAMEPAD_BIND_NONE = 0,
    GAMEPAD_BIND_AXIS = 1,
    GAMEPAD_BIND_BUTTON = 2,
    GAMEPAD_BIND_HAT = 3,
};

// Modifier flags of a binding: "+" and "-" half axes, "~" inverted axis.
enum : int32_t {
    GAMEPAD_MOD_POSITIVE = 1,
    GAMEPAD_MOD_NEGATIVE = 2,
    GAMEPAD_MOD_INVERT = 4,
};

// Platform numbers a mapping can name.
enum : int32_t {
    GAMEPAD_PLATFORM_WINDOWS = 0,
    GAMEPAD_PLATFORM_MACOSX = 1,
    GAMEPAD_PLATFORM_ANDROID = 4,
    GAMEPAD_PLATFORM_LINUX = 6,
};

struct GamepadBinding {
    int32_t kind;       // GamepadBindingKind
    int32_t index;      // -1 when none
    int32_t hatMask;    // -1 when none
    int32_t modifiers;  // GAMEPAD_MOD_* bits
};

struct GamepadMapping {
    GamepadMapping* next;  // the following record of the database
    char* guid;
    char* name;
    int32_t platform;
    uint8_t inDatabase;    // clear: the record belongs to the gamepad holding it
    GamepadBinding bindings[GAMEPAD_SLOT_COUNT];
};


// A new record (memory manager, not in the database) from one mapping line, or null when the text
// lacks two commas. Unparseable values are logged and leave their slot as it was.
GamepadMapping* GamepadMapping_Parse(const char* text);
// The binding a value such as "b3", "h0.4", "-a2" or "a3~" names, applied over `binding`; false (and
// the log line) when the value names no kind.
bool GamepadMapping_ParseBinding(const char* value, GamepadBinding* binding);
// The record's text: GUID, name, platform, then every bound slot in slot order, each with a trailing
// comma; the modifiers are not printed. A new memory-manager block.
char* GamepadMapping_ToText(const GamepadMapping* mapping);
void GamepadMapping_Free(GamepadMapping* mapping);
