// The compiled code of the test game: every event, room creation code and the game-end code is a
// function here that appends "<step> <self id> <object>:<event>" to the file named by VANTREL_TESTGAME_LOG.
// Like real compiled code it acts only through builtins by function index and variables by id.
//
// Objects: 0 ctrl (persistent), 1 A, 2 B (child of A, no events), 3 C. Room 0 holds ctrl, A and B,
// room 1 one A. ctrl counts the steps in its Begin Step, goes to room 1 in step 4 and ends the game
// in the Step of step 7. A's Create sets alarm 0 to 3; in step 1 A's Step (with an A as self) makes a C,
// which steps out of the room in its own Step.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "core/rvalue.h"
#include "script/builtin_call.h"
#include "script/link_record.h"
#include "instance/variable_access.h"
#include "support/testgame_layout.h"

namespace {

VariableNameEntry s_varId{"id", -1};
VariableNameEntry s_varObjectIndex{"object_index", -1};
VariableNameEntry s_varAlarm{"alarm", -1};
VariableNameEntry s_varX{"x", -1};
VariableNameEntry* s_variableNames[] = {&s_varId, &s_varObjectIndex, &s_varAlarm, &s_varX, nullptr};

FunctionRefEntry s_fnRoomGoto{"room_goto", 0};
FunctionRefEntry s_fnGameEnd{"game_end", 0};
FunctionRefEntry s_fnInstanceCreateDepth{"instance_create_depth", 0};
FunctionRefEntry* s_functionRefs[] = {&s_fnRoomGoto, &s_fnGameEnd, &s_fnInstanceCreateDepth, nullptr};

StackTraceFrame* s_stackTraceHead;
int s_step; // the game's step, counted by ctrl's Begin Step

RValue Real(double x)
{
    RValue v{};
    v.kind = VALUE_REAL;
    v.real = x;
    return v;
}

double ReadSelf(CInstance* self, const VariableNameEntry& variable, int32_t index = ARRAY_INDEX_NONE)
{
    RValue value{};
    value.kind = VALUE_UNDEFINED;
    if (!self || !Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(self), variable.id, index, &value, false, false))
        return -1;
    double x = RValue_ToReal(&value);
    RValue_Release(&value);
    return x;
}

void WriteSelf(CInstance* self, const VariableNameEntry& variable, int32_t index, double x)
{
    RValue value = Real(x);
    Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(self), variable.id, index, &value);
}

void Call(CInstance* self, CInstance* other, const FunctionRefEntry& function, std::initializer_list<double> values)
{
    RValue arguments[4];
    RValue* pointers[4];
    int argc = 0;
    for (double x : values) {
        arguments[argc] = Real(x);
        pointers[argc] = &arguments[argc];
        argc++;
    }
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    CallBuiltinByIndex(self, other, result, argc, function.index, pointers);
    RValue_Release(&result);
}

void Log(CInstance* self, const char* what)
{
    const char* path = std::getenv(TESTGAME_LOG_VARIABLE);
    FILE* file = path ? std::fopen(path, "a") : nullptr;
    if (!file)
        return;
    std::fprintf(file, "%d %d %s\n", s_step, int(ReadSelf(self, s_varId)), what);
    std::fclose(file);
}

#define LOGGING_FUNCTION(function, text)                                                     \
    void function(CInstance* self, CInstance*, RValue&, int, RValue**) { Log(self, text); }

LOGGING_FUNCTION(CtrlCreate, "ctrl:Create")
LOGGING_FUNCTION(CtrlGameStart, "ctrl:GameStart")
LOGGING_FUNCTION(CtrlRoomStart, "ctrl:RoomStart")
LOGGING_FUNCTION(CtrlRoomEnd, "ctrl:RoomEnd")
LOGGING_FUNCTION(CtrlGameEnd, "ctrl:GameEnd")
LOGGING_FUNCTION(CtrlEndStep, "ctrl:EndStep")
LOGGING_FUNCTION(CtrlDraw, "ctrl:Draw")
LOGGING_FUNCTION(AAlarm0, "A:Alarm0")
LOGGING_FUNCTION(ABeginStep, "A:BeginStep")
LOGGING_FUNCTION(AEndStep, "A:EndStep")
LOGGING_FUNCTION(ADraw, "A:Draw")
LOGGING_FUNCTION(AOutside, "A:Outside")
LOGGING_FUNCTION(CCreate, "C:Create")
LOGGING_FUNCTION(CBeginStep, "C:BeginStep")
LOGGING_FUNCTION(CEndStep, "C:EndStep")
LOGGING_FUNCTION(CDraw, "C:Draw")
LOGGING_FUNCTION(COutside, "C:Outside")
LOGGING_FUNCTION(Room0Creation, "room0:Creation")
LOGGING_FUNCTION(Room1Creation, "room1:Creation")
LOGGING_FUNCTION(GameEndCode, "game:End")

void CtrlBeginStep(CInstance* self, CInstance* other, RValue&, int, RValue**)
{
    s_step++;
    Log(self, "ctrl:BeginStep");
    if (s_step == TESTGAME_ROOM_CHANGE_STEP)
        Call(self, other, s_fnRoomGoto, {1});
}

void CtrlStep(CInstance* self, CInstance* other, RValue&, int, RValue**)
{
    Log(self, "ctrl:Step");
    if (s_step == TESTGAME_END_STEP)
        Call(self, other, s_fnGameEnd, {});
}

void ACreate(CInstance* self, CInstance*, RValue&, int, RValue**)
{
    Log(self, "A:Create");
    WriteSelf(self, s_varAlarm, 0, 3);
}

void AStep(CInstance* self, CInstance* other, RValue&, int, RValue**)
{
    Log(self, "A:Step");
    if (s_step == 1 && ReadSelf(self, s_varObjectIndex) == double(TESTGAME_OBJECT_A))
        Call(self, other, s_fnInstanceCreateDepth, {50, 50, 0, TESTGAME_OBJECT_C});
}

void CStep(CInstance* self, CInstance*, RValue&, int, RValue**)
{
    Log(self, "C:Step");
    WriteSelf(self, s_varX, ARRAY_INDEX_NONE, -100);
}

// Indexed like the game file's code units.
CompiledFunction s_bodies[TG_CODE_COUNT] = {
    CtrlCreate, // TG_CTRL_CREATE
    CtrlGameStart, // TG_CTRL_GAME_START
    CtrlRoomStart, // TG_CTRL_ROOM_START
    CtrlRoomEnd, // TG_CTRL_ROOM_END
    CtrlGameEnd, // TG_CTRL_GAME_END
    CtrlBeginStep, // TG_CTRL_BEGIN_STEP
    CtrlStep, // TG_CTRL_STEP
    CtrlEndStep, // TG_CTRL_END_STEP
    CtrlDraw, // TG_CTRL_DRAW
    ACreate, // TG_A_CREATE
    AAlarm0, // TG_A_ALARM0
    ABeginStep, // TG_A_BEGIN_STEP
    AStep, // TG_A_STEP
    AEndStep, // TG_A_END_STEP
    ADraw, // TG_A_DRAW
    AOutside, // TG_A_OUTSIDE
    CCreate, // TG_C_CREATE
    CBeginStep, // TG_C_BEGIN_STEP
    CStep, // TG_C_STEP
    CEndStep, // TG_C_END_STEP
    CDraw, // TG_C_DRAW
    COutside, // TG_C_OUTSIDE
    Room0Creation, // TG_ROOM0_CREATION
    Room1Creation, // TG_ROOM1_CREATION
    GameEndCode, // TG_GAME_END_CODE
};
GameFunctionEntry s_functions[TG_CODE_COUNT];

} // namespace

void CompiledCodeLinkRecord_Fill(CompiledCodeLinkRecord* record)
{
    s_step = 0;
    for (VariableNameEntry** v = s_variableNames; *v; v++)
        (*v)->id = -1;
    for (FunctionRefEntry** f = s_functionRefs; *f; f++)
        (*f)->index = 0;
    record->embeddedData = nullptr;
    record->embeddedSize = 0;
    record->globalCount = 0;
    record->instanceCount = 0;
    for (int i = 0; i < TG_CODE_COUNT; i++)
        s_functions[i] = GameFunctionEntry{kTestGameCodeNames[i], s_bodies[i], nullptr};
    record->gameFunctionCount = TG_CODE_COUNT;
    record->variableNames = s_variableNames;
    record->functionRefs = s_functionRefs;
    record->gameFunctions = s_functions;
    record->stackTraceHead = &s_stackTraceHead;
}
