// The helpers of game code: arguments, calls through reference entries, variables through name entries.
#include "game/game_code.h"

const RValue* Game_Undefined()
{
    static const RValue s_undefined = {{0}, 0, VALUE_UNDEFINED};
    return &s_undefined;
}

namespace {
// The argument pointers of a call, at most 16.
struct CallArguments {
    RValue* pointers[16];
    int argc = 0;
    explicit CallArguments(std::initializer_list<const RValue*> arguments)
    {
        for (const RValue* argument : arguments)
            if (argc < 16)
                pointers[argc++] = const_cast<RValue*>(argument);
    }
};
} // namespace

void Game_Call(CInstance* self, CInstance* other, GameValue& out, const FunctionRefEntry& function,
               std::initializer_list<const RValue*> arguments)
{
    CallArguments call(arguments);
    CallBuiltinByIndex(self, other, *out.Out(), call.argc, function.index, call.pointers);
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

void Game_GetObject(int32_t object, const VariableNameEntry& variable, GameValue& out)
{
    RValue* value = out.Out();
    if (!Variable_GetFromTarget(object, variable.id, ARRAY_INDEX_NONE, value, false, false))
        value->kind = VALUE_UNDEFINED;
}

void Game_SetObject(int32_t object, const VariableNameEntry& variable, const RValue* value)
{
    Variable_SetOnTargetChecked(object, variable.id, ARRAY_INDEX_NONE, value);
}

void Game_SetObjectReal(int32_t object, const VariableNameEntry& variable, double x)
{
    GameValue value(x);
    Game_SetObject(object, variable, &value.v);
}

void Game_SetGlobalAt(const VariableNameEntry& variable, int32_t index, const RValue* value)
{
    Variable_Global_Set(variable.id, index, value);
}

bool Game_InstanceExists(CInstance* self, CInstance* other, int32_t object)
{
    GameValue target(static_cast<double>(object)), exists;
    Game_Call(self, other, exists, g_fn_instance_exists, {&target.v});
    return Game_True(&exists.v);
}

void Game_PostLog(const RValue* text)
{
    Game_PostLogFor(text, 240);
}

void Game_PostLogFor(const RValue* text, double steps)
{
    Game_SetObject(OBJECT_Console, g_var_log, text);
    GameValue count, timer;
    Game_GetObject(OBJECT_Console, g_var_logcount, count);
    RValue_AddAssignReal(&count.v, 1);
    Game_SetObject(OBJECT_Console, g_var_logcount, &count.v);
    Game_GetObject(OBJECT_Console, g_var_logtimer, timer);
    RValue_AddAssignReal(&timer.v, steps);
    Game_SetObject(OBJECT_Console, g_var_logtimer, &timer.v);
}

void Game_CollectLevelAsAp(CInstance* self)
{
    GameValue level, points, collected;
    Game_GetObject(OBJECT_oGame, g_var_p_lvl, level);
    Game_SetSelf(self, g_var_sp_collect, &level.v);
    Game_GetSelf(self, g_var_sp_collect, collected);
    Game_GetObject(OBJECT_oGame, g_var_ap, points);
    RValue_AddAssign(&points.v, &collected.v);
    Game_SetObject(OBJECT_oGame, g_var_ap, &points.v);
    Game_SetSelfReal(self, g_var_sp_collect, 0);
}

void Game_CallScript(CInstance* self, CInstance* other, GameValue& out, CompiledFunction script,
                     std::initializer_list<const RValue*> arguments)
{
    CallArguments call(arguments);
    script(self, other, *out.Out(), call.argc, call.pointers);
}

void Game_CallScriptDrop(CInstance* self, CInstance* other, CompiledFunction script,
                         std::initializer_list<const RValue*> arguments)
{
    GameValue dropped;
    Game_CallScript(self, other, dropped, script, arguments);
}
