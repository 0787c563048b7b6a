// What the test game's file and its compiled code agree on: objects, steps and the code units in
// the order of the file's code chunk.
#pragma once

// Fixes the numbers shared by the test game's data and its compiled functions. TestGameCode is the
// common index: the names here and the function bodies in the link record are both arrays of
// TG_CODE_COUNT entries in its order. Moving or adding a code unit therefore means changing the
// enum and both arrays together.
#define TESTGAME_LOG_VARIABLE "VANTREL_TESTGAME_LOG"

constexpr int TESTGAME_ROOM_CHANGE_STEP = 4;
constexpr int TESTGAME_END_STEP = 7;

// The values are object indices, passed as numbers to builtins and compared with object_index.
enum TestGameObject { TESTGAME_OBJECT_CTRL, TESTGAME_OBJECT_A, TESTGAME_OBJECT_B, TESTGAME_OBJECT_C };

enum TestGameCode {
    TG_CTRL_CREATE, TG_CTRL_GAME_START, TG_CTRL_ROOM_START, TG_CTRL_ROOM_END, TG_CTRL_GAME_END,
    TG_CTRL_BEGIN_STEP, TG_CTRL_STEP, TG_CTRL_END_STEP, TG_CTRL_DRAW,
    TG_A_CREATE, TG_A_ALARM0, TG_A_BEGIN_STEP, TG_A_STEP, TG_A_END_STEP, TG_A_DRAW, TG_A_OUTSIDE,
    TG_C_CREATE, TG_C_BEGIN_STEP, TG_C_STEP, TG_C_END_STEP, TG_C_DRAW, TG_C_OUTSIDE,
    TG_ROOM0_CREATION, TG_ROOM1_CREATION, TG_GAME_END_CODE,
    TG_CODE_COUNT
};

// Position alone links a name to its code: TG_A_ALARM0 is 10, and entry 10 is
// "qsl_Object_A_Alarm_0".
inline constexpr const char* kTestGameCodeNames[TG_CODE_COUNT] = {
    "qsl_Object_ctrl_Create_0", "qsl_Object_ctrl_Other_2", "qsl_Object_ctrl_Other_4", "qsl_Object_ctrl_Other_5",
    "qsl_Object_ctrl_Other_3",  "qsl_Object_ctrl_Step_1",  "qsl_Object_ctrl_Step_0",  "qsl_Object_ctrl_Step_2",
    "qsl_Object_ctrl_Draw_0",   "qsl_Object_A_Create_0",   "qsl_Object_A_Alarm_0",    "qsl_Object_A_Step_1",
    "qsl_Object_A_Step_0",      "qsl_Object_A_Step_2",     "qsl_Object_A_Draw_0",     "qsl_Object_A_Other_0",
    "qsl_Object_C_Create_0",    "qsl_Object_C_Step_1",     "qsl_Object_C_Step_0",     "qsl_Object_C_Step_2",
    "qsl_Object_C_Draw_0",      "qsl_Object_C_Other_0",    "qsl_Room_room0_Create",   "qsl_Room_room1_Create",
    "qsl_GameEnd",
};
