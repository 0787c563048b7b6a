// The object oSupportStrike_Explosion: plays its animation once and on frames 1 and 3 (also 0, 2 and
// 4 at a companion rank of 6 or more) tries an extra hit that lands when the controller's draw is 1.
#include "game/objects/ship_launch.h"

namespace {

// The variable's value compared as it is: an undefined value is neither equal to nor at least any
// number, and raises nothing.
bool Equals(int32_t object, const VariableNameEntry& variable, double x)
{
    GameValue value, number(x);
    Game_GetObject(object, variable, value);
    return CompiledCode_Equal(&value.v, &number.v);
}

bool AtLeast(int32_t object, const VariableNameEntry& variable, double x)
{
    GameValue value, number(x);
    Game_GetObject(object, variable, value);
    return CompiledCode_Compare(&value.v, &number.v) >= 0;
}

bool OnFrame(double frame, std::initializer_list<double> frames)
{
    for (double f : frames)
        if (Ship_Compare(frame, f) == 0)
            return true;
    return false;
}

// Half the main hit's damage per level, the rank bonus rounded as level x g_rank x 2 / 100; no
// number is shown and lastdmg stays as it was.
void TryExtraHit(CInstance* self, CInstance* other)
{
    if (!Equals(OBJECT_oController, g_var_random_chance, 1) ||
        Game_CallReal(self, other, g_fn_instance_exists, {OBJECT_oEnemy}) == 0)
        return;
    double level = Game_GetObjectReal(OBJECT_oGame, g_var_support_strike);
    double bonus = Game_CallReal(self, other, g_fn_round, {level * Game_GetObjectReal(OBJECT_oGame, g_var_g_rank) * 2 / 100});
    Game_SetObjectReal(OBJECT_oEnemy, g_var_hp, Game_GetObjectReal(OBJECT_oEnemy, g_var_hp) - (16 * level + bonus));
}

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oSupportStrike_Explosion_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oSupportStrike_Explosion_Create_0)
{
    GAME_FRAME();
}

GAME_FUNCTION(qsl_Object_oSupportStrike_Explosion_Step_0)
{
    GAME_FRAME();
    double frame = Game_GetSelfReal(self, g_var_image_index);
    if (AtLeast(OBJECT_oGame, g_var_vure_rank, 6) && OnFrame(frame, {0, 2, 4}))
        TryExtraHit(self, other);
    if (OnFrame(frame, {1, 3}))
        TryExtraHit(self, other);
}

// Animation end: the explosion is over.
GAME_FUNCTION(qsl_Object_oSupportStrike_Explosion_Other_7)
{
    GAME_FRAME();
    GameValue id;
    Game_GetSelf(self, g_var_id, id);
    Game_CallDrop(self, other, g_fn_instance_destroy, {&id.v});
}
