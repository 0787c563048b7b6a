// Numbers in and out of game variables and builtin calls, for code that reckons with numbers.
#pragma once
#include "game/game_code.h"

// A variable qualified by an object (`oGame.p_xp`) as a number.
double Game_GetObjectReal(int32_t object, const VariableNameEntry& variable);

// Numbers of self and of the global object; an unset variable reads as undefined (NaN here).
double Game_GetSelfReal(CInstance* self, const VariableNameEntry& variable);
double Game_GetGlobalReal(const VariableNameEntry& variable);
void Game_SetGlobalReal(const VariableNameEntry& variable, double x);

// The runtime's comparison of two numbers: those within its epsilon are equal.
inline int Game_CompareReal(double a, double b)
{
    RValue left = Game_Number(a), right = Game_Number(b);
    return CompiledCode_Compare(&left, &right);
}

// A builtin called with numbers, its result as a number (NaN when it answers undefined).
double Game_CallReal(CInstance* self, CInstance* other, const FunctionRefEntry& function,
                     std::initializer_list<double> arguments = {});

// The script id (100000 + its code index) of a compiled script function, or -1.
int32_t Game_ScriptIdOf(CompiledFunction function);
