// The numbers of the game's objects, rooms and sounds, of event kinds and of keys that several cases name.
#pragma once
#include <cstdint>

// The game's objects (their places in the game data).
constexpr int32_t OBJ_END = 2;
constexpr int32_t OBJ_EPILOGUE = 12;
constexpr int32_t OBJ_LVL_POP = 14;
constexpr int32_t OBJ_GAME = 16;
constexpr int32_t OBJ_CONTROLLER = 17;
constexpr int32_t OBJ_PHONE = 19;
constexpr int32_t OBJ_CAMERA = 33;
constexpr int32_t OBJ_SHOP = 41;
constexpr int32_t OBJ_MENU = 42;
constexpr int32_t OBJ_NOTICE = 49;
constexpr int32_t OBJ_TEXTBOX = 56;
constexpr int32_t OBJ_BOX = 56;
constexpr int32_t OBJ_NARRATOR = 57;
constexpr int32_t OBJ_CRT = 64;
constexpr int32_t OBJ_CONSOLE = 66;
constexpr int32_t OBJ_MUSIC = 67;

// Its rooms.
constexpr int32_t ROOM_CUTSCENE = 0;
constexpr int32_t ROOM_RESULTS = 1;
constexpr int32_t ROOM_EPILOGUE = 2;
constexpr int32_t ROOM_POST_RESULTS = 4;

// Its sounds.
constexpr int32_t SOUND_ENDING = 11;

// The user event the cases raise and the draw pass of the interface (event kinds are script/event.h's).
constexpr int32_t USER_EVENT_0 = 10;
constexpr int32_t DRAW_GUI = 64;

// Virtual key codes.
constexpr int32_t KEY_ENTER = 13;
constexpr int32_t KEY_ESCAPE = 27;
constexpr int32_t KEY_SPACE = 32;
constexpr int32_t KEY_LEFT = 37;
constexpr int32_t KEY_UP = 38;
constexpr int32_t KEY_RIGHT = 39;
constexpr int32_t KEY_DOWN = 40;
constexpr int32_t KEY_D = 68;
constexpr int32_t KEY_E = 69;
constexpr int32_t KEY_S = 83;
constexpr int32_t KEY_W = 87;
