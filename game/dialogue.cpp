// The dialogue engine's shared helpers: instance tests, destruction and line-script entries.
#include "game/dialogue.h"

bool Dialogue_Exists(CInstance* self, CInstance* other, const RValue* target)
{
    GameValue exists;
    Game_Call(self, other, exists, g_fn_instance_exists, {target});
    return Game_True(&exists.v);
}

int32_t Dialogue_InstanceNumber(CInstance* self, CInstance* other, int32_t object)
{
    GameValue index(static_cast<double>(object)), count;
    Game_Call(self, other, count, g_fn_instance_number, {&index.v});
    return RValue_ToInt32(&count.v);
}

void Dialogue_Destroy(CInstance* self, CInstance* other, const RValue* target)
{
    Game_With(self, other, target, [](CInstance* s, CInstance* o) {
        Game_CallDrop(s, o, g_fn_instance_destroy);
        return true;
    });
}

double Dialogue_SelfReal(CInstance* self, const VariableNameEntry& variable)
{
    GameValue value;
    Game_GetSelf(self, variable, value);
    uint32_t kind = RValue_Kind(&value.v);
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL
               ? RValue_ToReal(&value.v)
               : 0;
}

void Dialogue_RunEntry(CInstance* self, CInstance* other, const RValue* entry)
{
    if (!Dialogue_IsArray(entry))
        return;
    GameValue length, count, zero(0.0), one(1.0), arguments, script, dropped;
    Game_Call(self, other, length, g_fn_array_length_1d, {entry});
    count.SetReal(RValue_ToReal(&length.v) - 1);
    Game_Call(self, other, arguments, g_fn_array_create, {&count.v, &zero.v});
    Game_CallDrop(self, other, g_fn_array_copy, {&arguments.v, &zero.v, entry, &one.v, &count.v});
    Dialogue_Element(entry, 0, script);
    RValue* pass[2] = {&script.v, &arguments.v};
    qsl_Script_script_execute_alt(self, other, dropped.v, 2, pass);
}
