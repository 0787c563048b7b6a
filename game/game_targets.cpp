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
    GameValue value;
    Game_GetSelf(self, variable, value);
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
        if (argc == 12)
            break;
        values[argc].v64 = 0;
        values[argc].flags = 0;
        values[argc].kind = VALUE_REAL;
        values[argc].real = x;
        args[argc] = &values[argc];
        argc++;
    }
    GameValue out;
    CallBuiltinByIndex(self, other, *out.Out(), argc, function.index, args);
    // Builtins without a result answer undefined, which is no number rather than an error here.
    if (RValue_Kind(&out.v) == VALUE_UNDEFINED)
        return std::numeric_limits<double>::quiet_NaN();
    return RValue_ToReal(&out.v);
}

int32_t Game_ScriptIdOf(CompiledFunction function)
{
    for (int32_t i = 0; i < g_GameFunctionCount; i++)
        if (g_GameFunctions[i].function == function && g_GameFunctions[i].scriptEntry)
            return g_GameFunctions[i].scriptEntry->id;
    return -1;
}
