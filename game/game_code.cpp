// The helpers of game code: arguments, calls through reference entries, variables through name entries.
#include "game/game_code.h"

const RValue* Game_Undefined()
{
    static const RValue s_undefined = {{0}, 0, VALUE_UNDEFINED};
    return &s_undefined;
}

void Game_Call(CInstance* self, CInstance* other, GameValue& out, const FunctionRefEntry& function,
               std::initializer_list<const RValue*> arguments)
{
    RValue* pointers[16];
    int argc = 0;
    for (const RValue* argument : arguments)
        if (argc < 16)
            pointers[argc++] = const_cast<RValue*>(argument);
    CallBuiltinByIndex(self, other, *out.Out(), argc, function.index, pointers);
}

void Game_CallDrop(CInstance* self, CInstance* other, const FunctionRefEntry& function,
                   std::initializer_list<const RValue*> arguments)
{
    GameValue dropped;
    Game_Call(self, other, dropped, function, arguments);
}

void Game_NewArray(CInstance* self, CInstance* other, GameValue& out, std::initializer_list<const RValue*> values)
{
    Game_Call(self, other, out, g_fn_new_array, values);
}

void Game_GetSelf(CInstance* self, const VariableNameEntry& variable, GameValue& out)
{
    RValue* value = out.Out();
    if (!Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(self), variable.id, ARRAY_INDEX_NONE, value, false,
                                false))
        value->kind = VALUE_UNSET;
}

void Game_SetSelf(CInstance* self, const VariableNameEntry& variable, const RValue* value)
{
    Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(self), variable.id, ARRAY_INDEX_NONE, value);
}

void Game_SetSelfAt(CInstance* self, const VariableNameEntry& variable, int32_t index, const RValue* value)
{
    Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(self), variable.id, index, value);
}

void Game_SetSelfReal(CInstance* self, const VariableNameEntry& variable, double x)
{
    GameValue value(x);
    Game_SetSelf(self, variable, &value.v);
}

void Game_GetGlobal(const VariableNameEntry& variable, GameValue& out)
{
    RValue* value = out.Out();
    if (!Variable_Global_Get(variable.id, ARRAY_INDEX_NONE, value, false, false))
        value->kind = VALUE_UNSET;
}

void Game_SetGlobal(const VariableNameEntry& variable, const RValue* value)
{
    Variable_Global_Set(variable.id, ARRAY_INDEX_NONE, value);
}

void Game_BindScript(const VariableNameEntry& variable, CompiledFunction script)
{
    GameValue method;
    RValue_InitMethod(method.Out(), script, CompiledCode_GlobalSelf());
    Game_SetGlobal(variable, &method.v);
}
