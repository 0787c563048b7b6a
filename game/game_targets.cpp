/*
 * Moves plain doubles in and out of runtime values, so that callers can reckon without handling
 * GameValue themselves. Reads and builtin results end in RValue_ToReal unless a shortcut returns
 * the number directly. Game_ScriptIdOf instead searches the function table, whose ids
 * LinkRecord_ResetEntries sets at load.
 */
#include "game/game_targets.h"

#include "game/game_function_table.h"

#include <limits>

double Game_GetObjectReal(int32_t object, const VariableNameEntry& variable)
{
    GameValue value;
    Game_GetObject(object, variable, value);
    return RValue_ToReal(&value.v);
}

double Game_GetSelfReal(CInstance* self, const VariableNameEntry& variable)
{
    // A number, the usual answer, holds nothing to root or release.
    RValue read = {{0}, 0, VALUE_UNDEFINED};
    Game_ReadSelf(self, variable, &read);
    if (read.kind == VALUE_REAL)
        return read.real;
    GameValue value;
    // Whatever is not a plain real goes into a GameValue before the conversion, so that it is held
    // and released properly.
    value.v = read;
    return RValue_ToReal(&value.v);
}

double Game_GetGlobalReal(const VariableNameEntry& variable)
{
    GameValue value;
    Game_GetGlobal(variable, value);
    return RValue_ToReal(&value.v);
}

void Game_SetGlobalReal(const VariableNameEntry& variable, double x)
{
    GameValue value(x);
    Game_SetGlobal(variable, &value.v);
}

double Game_CallReal(CInstance* self, CInstance* other, const FunctionRefEntry& function,
                     std::initializer_list<double> arguments)
{
    RValue values[12];
    RValue* args[12];
    int argc = 0;
    for (double x : arguments) {
        // Both arrays hold 12 entries, so a thirteenth argument and those after it are dropped.
        if (argc == 12)
            break;
        values[argc].v64 = 0;
        values[argc].flags = 0;
        values[argc].kind = VALUE_REAL;
        values[argc].real = x;
        // args points into values, so both arrays must live until the call returns.
        args[argc] = &values[argc];
        argc++;
    }
    RValue answer = {{0}, 0, VALUE_UNDEFINED};
    CallBuiltinByIndex(self, other, answer, argc, function.index, args);
    // A number, the usual answer, holds nothing to root or release.
    if (answer.kind == VALUE_REAL)
        return answer.real;
    // Builtins without a result answer undefined, which is no number rather than an error here.
    if (RValue_Kind(&answer) == VALUE_UNDEFINED)
        return std::numeric_limits<double>::quiet_NaN();
    GameValue out;
    out.v = answer;
    return RValue_ToReal(&out.v);
}

int32_t Game_ScriptIdOf(CompiledFunction function)
{
    // Entries without a scriptEntry take no id: with two scripts before it, a script gets 100002
    // however many other functions lie between.
    for (int32_t i = 0; i < g_GameFunctionCount; i++)
        if (g_GameFunctions[i].function == function && g_GameFunctions[i].scriptEntry)
            return g_GameFunctions[i].scriptEntry->id;
    // Also the answer for a function that is in the table but has no scriptEntry.
    return -1;
}
