// What the dialogue engine's objects and scripts share: the scripts they call
// directly, and small helpers over page arrays and other instances' variables.
#pragma once
#include "game/game_code.h"

// The instance id that means no instance.
constexpr double DIALOGUE_NOONE = -4;

GAME_FUNCTION(qsl_Script_create_dialogue);
GAME_FUNCTION(qsl_Script_script_execute_alt);
GAME_FUNCTION(qsl_Script_reset_dialogue_defaults);
GAME_FUNCTION(qsl_Script_change_variable);

// Element i of an array value, copied into out; a value that is no array, or an index outside it,
// raises the runtime's array error.
inline void Dialogue_Element(const RValue* array, int32_t i, GameValue& out)
{
    RValue* element = RValue_IndexArray(const_cast<RValue*>(array), i);
    RValue_InitCopy(out.Out(), element);
}

// The length of an array value, 0 for anything else.
inline int32_t Dialogue_Length(const RValue* value)
{
    return RValue_Kind(value) == VALUE_ARRAY && value->arr ? value->arr->m_length : 0;
}

inline bool Dialogue_IsArray(const RValue* value)
{
    return RValue_Kind(value) == VALUE_ARRAY;
}

// holder.variable, where holder is an object index or an instance id.
inline void Dialogue_GetOf(const RValue* holder, const VariableNameEntry& variable, GameValue& out)
{
    Variable_GetFromValue(holder, variable.id, ARRAY_INDEX_NONE, out.Out());
}

// self.variable[index] read into out.
inline void Dialogue_GetSelfAt(CInstance* self, const VariableNameEntry& variable, int32_t index, GameValue& out)
{
    GameValue whole;
    Game_GetSelf(self, variable, whole);
    Dialogue_Element(&whole.v, index, out);
}

// Whether any live instance the value names exists.
bool Dialogue_Exists(CInstance* self, CInstance* other, const RValue* target);
inline bool Dialogue_ExistsReal(CInstance* self, CInstance* other, double target)
{
    GameValue value(target);
    return Dialogue_Exists(self, other, &value.v);
}
// The number of live instances of an object.
int32_t Dialogue_InstanceNumber(CInstance* self, CInstance* other, int32_t object);
// Destroys every instance the target names (a with statement around instance_destroy).
void Dialogue_Destroy(CInstance* self, CInstance* other, const RValue* target);
// A real read of self's variable (a value that is no number reads as 0).
double Dialogue_SelfReal(CInstance* self, const VariableNameEntry& variable);
// The value comparisons of game code on two values.
inline bool Dialogue_Equal(const RValue* a, double b)
{
    RValue other = Game_Number(b);
    return CompiledCode_Equal(a, &other);
}
// Runs the script of a script entry [script, argument …] through script_execute_alt, self and other
// unchanged; an entry that is no array runs nothing.
void Dialogue_RunEntry(CInstance* self, CInstance* other, const RValue* entry);

// create_dialogue with self's ten page variables (myText … myEmote), self the caller; box receives
// what it answers.
void Dialogue_OpenPageVariables(CInstance* self, CInstance* other, GameValue& box);

// A narrator's profile: the portrait given, no name plate, voice 21, font 3, no talking or idle
// portrait (the talking one placed at 26, 44).
void Dialogue_SetNarrationProfile(CInstance* self, double portrait);
