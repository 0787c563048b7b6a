// The object oGame: its event handlers.
#include "game/product_config.h"
#include "game/scripts/save_scripts.h"

// Create calls this once every default is in place and before it checks any loaded value.
GAME_FUNCTION(qsl_Script_scr_loadgame);
GAME_FUNCTION(qsl_Script_pelmo_murmel_create);

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oGame_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

namespace {

void SetReal(CInstance* self, const VariableNameEntry& variable, double x)
{
    Game_SetSelfReal(self, variable, x);
}

// For the values kept as globals, which other objects read without going through oGame.
void SetGlobalReal(const VariableNameEntry& variable, double x)
{
    GameValue value(x);
    Game_SetGlobal(variable, &value.v);
}

// An ability's level, cooldown counter and cooldown length (the game speed times its factor).
void SetAbility(CInstance* self, const RValue* speed, const VariableNameEntry& level, const VariableNameEntry& counter,
                const VariableNameEntry& length, double factor, bool whole)
{
    // The length is in steps: at a speed of 60, a factor of 0.4 gives 24 and a factor of 8 gives
    // 480. `whole` selects the integer multiplication and cuts the factor to an integer, so it
    // suits only whole factors such as 1, 7 and 8; 0.45 would become 0.
    SetReal(self, level, 0);
    SetReal(self, counter, 0);
    GameValue value;
    if (whole)
        RValue_MulInt(value.Out(), speed, int32_t(factor));
    else
        RValue_MulReal(value.Out(), speed, factor);
    Game_SetSelf(self, length, &value.v);
}

} // namespace

// Sets the whole progress state to a new run's values, loads the save over it, connects to the
// achievements, starts rich presence and repairs three loaded values.
GAME_FUNCTION(qsl_Object_oGame_Create_0)
{
    // The order carries the logic: defaults first, then the load, then what depends on loaded
    // values. A default set after the load would wipe out the player's progress, while a variable
    // the load does not write keeps the value given here.
    GAME_FRAME();
    const VariableNameEntry* firstTable[] = {
        &g_var_p_lvl,        &g_var_p_dmg,           &g_var_p_xp,      &g_var_p_max_xp,   &g_var_sp,
        &g_var_ap,           &g_var_c_dmg,           &g_var_finish,    &g_var_ascend_lvl, &g_var_grounding,
        &g_var_grounding_max, &g_var_g_rank,         &g_var_adamant,   &g_var_adamant_max, &g_var_a_rank,
        &g_var_therapeutic,  &g_var_therapeutic_max, &g_var_t_rank,    &g_var_optimistic, &g_var_optimistic_max,
        &g_var_o_rank,       &g_var_vure_rank,       &g_var_dialogue_part, &g_var_knows_vodi, &g_var_faux_real,
        &g_var_vure_talk,
    };
    for (const VariableNameEntry* variable : firstTable) {
        // The table holds addresses, so a variable is recognised by comparing pointers. Whatever
        // is not named in the branches below starts at 0; a new entry with another start needs its
        // own branch.
        double start = 0;
        if (variable == &g_var_p_lvl || variable == &g_var_p_dmg)
            start = 1;
        else if (variable == &g_var_p_max_xp)
            start = 5;
        else if (variable == &g_var_grounding_max || variable == &g_var_adamant_max ||
                 variable == &g_var_therapeutic_max || variable == &g_var_optimistic_max)
            start = 20;
        SetReal(self, *variable, start);
    }
    SetGlobalReal(g_var_can_call, 0);

    GameValue speed;
    // Read once, so all cooldown lengths below come from the same speed and do not follow a later
    // change of it.
    Game_GetSelf(self, g_var_room_speed, speed);
    SetAbility(self, &speed.v, g_var_autofire, g_var_autofire_c, g_var_autofire_c_m, 0.4, false);
    // The turrets do not go through SetAbility because two levels share one counter and one
    // length, half the speed: 30 steps at a speed of 60.
    SetReal(self, g_var_turret_l, 0);
    SetReal(self, g_var_turret_r, 0);
    SetReal(self, g_var_turret_l_dmg, 12);
    SetReal(self, g_var_turret_r_dmg, 12);
    SetReal(self, g_var_turret_c, 0);
    GameValue turretLength;
    RValue_MulReal(turretLength.Out(), &speed.v, 0.5);
    Game_SetSelf(self, g_var_turret_c_m, &turretLength.v);
    SetAbility(self, &speed.v, g_var_support_strike, g_var_support_strike_c, g_var_support_strike_c_m, 0.6, false);
    // `zero` and `one` serve as constants down to the end of this event and must keep their
    // values. The range includes both ends, so the draw gives 0 or 1.
    GameValue zero(0.0), one(1.0), coin;
    Game_Call(self, other, coin, g_fn_irandom_range, {&zero.v, &one.v});
    Game_SetSelf(self, g_var_random_chance, &coin.v);
    SetAbility(self, &speed.v, g_var_conjured_sword, g_var_conjured_sword_c, g_var_conjured_sword_c_m, 1, true);
    SetAbility(self, &speed.v, g_var_grenade_launcher, g_var_grenade_c, g_var_grenade_c_m, 0.45, false);
    // oEnemy takes this amount off a new enemy's hit points, so 0 lets the first one start with
    // all of them.
    SetGlobalReal(g_var_grenade_overflow_dmg, 0);
    SetAbility(self, &speed.v, g_var_laser_beam, g_var_laser_c, g_var_laser_c_m, 8, true);
    SetAbility(self, &speed.v, g_var_blackhole_launcher, g_var_blackhole_c, g_var_blackhole_c_m, 7, true);

    // All start at 0. For `damage_booster` that means no extra damage, since oEnemy uses it as a
    // percentage of `c_dmg`.
    const VariableNameEntry* shop[] = {
        &g_var_auto_fire_rof,   &g_var_improve_rof,          &g_var_damage_booster,     &g_var_cellphone,
        &g_var_training_manual, &g_var_courage_book,         &g_var_healing_book,       &g_var_optimism_book,
        &g_var_vure_notes,      &g_var_dizorezi_navigator_manual, &g_var_dizorezi_navigator_pt1,
        &g_var_dizorezi_navigator_pt2, &g_var_dizorezi_navigator_pt3, &g_var_dizorezi_navigator_pt4,
        &g_var_improve_bullet_speed,
    };
    for (const VariableNameEntry* variable : shop)
        SetReal(self, *variable, 0);

    SetGlobalReal(g_var_lastdmg, 0);
    SetGlobalReal(g_var_lastxp, 0);
    SetGlobalReal(g_var_dps, 0);
    SetReal(self, g_var_game_playtime, 0);
    SetGlobalReal(g_var_can_click, 0);
    // Several of these are the figures the results screen prints.
    const VariableNameEntry* counters[] = {&g_var_last_level_before_t_rank, &g_var_total_ap_spent,
                                           &g_var_total_sp_spent, &g_var_manual_shot_count, &g_var_f_boost_count,
                                           &g_var_current_run_number, &g_var_enemies_defeated};
    for (const VariableNameEntry* variable : counters)
        SetReal(self, *variable, 0);
    SetGlobalReal(g_var_demo, 0);

    // Player settings also get their defaults before the load, so that loaded ones can replace
    // them.
    SetGlobalReal(g_var_audio_volume, 0.5);
    SetGlobalReal(g_var_music_volume, 0.5);
    SetGlobalReal(g_var_manual_key, 32);
    SetGlobalReal(g_var_day_month, 0);
    SetGlobalReal(g_var_auto_saves, 1);
    SetGlobalReal(g_var_auto_level, 1);
    SetGlobalReal(g_var_steam_api, 0);

    // Nineteen flags, each written as 0 through the global itself. The array has to be in place
    // before check_achievement runs below.
    GameValue count(19.0), flags, length;
    Game_Call(self, other, flags, g_fn_array_create, {&count.v});
    Game_SetGlobal(g_var_achievement_buff, &flags.v);
    Game_GetGlobal(g_var_achievement_buff, flags);
    Game_Call(self, other, length, g_fn_array_length, {&flags.v});
    for (int32_t i = 0; i < RValue_ToInt32(&length.v); i++)
        Game_SetGlobalAt(g_var_achievement_buff, i, &zero.v);

    // Everything above may be overwritten here, and everything below works on the result.
    Game_CallScriptDrop(self, other, qsl_Script_scr_loadgame);

    GameValue steam;
    // `steam_api` stays as it is unless Steam reports that it is initialised. The achievements are
    // checked after the load, so they meet the loaded progress rather than the defaults.
    Game_Call(self, other, steam, g_fn_steam_initialised);
    if (Game_True(&steam.v)) {
        SetGlobalReal(g_var_steam_api, 1);
        Game_CallScriptDrop(self, other, qsl_Script_check_achievement);
    }

    // Runs whether or not Steam was initialised.
    GameValue application(PRODUCT_PRESENCE_APPLICATION_ID), store(PRODUCT_STORE_APPLICATION_ID);
    Game_CallScriptDrop(self, other, qsl_Script_pelmo_murmel_create, {&application.v, &store.v});

    // Only 32 and 1 are accepted as the fire button, 1 being what oEnemy_start stores for the
    // mouse. Any other loaded value, 13 for example, goes back to 32.
    GameValue key, space(32.0);
    Game_GetGlobal(g_var_manual_key, key);
    if (!Game_Equal(&key.v, &space.v) && !Game_Equal(&key.v, &one.v))
        Game_SetGlobal(g_var_manual_key, &space.v);

    // A `finish` of 1 stands only together with a `vure_rank` of 10: with rank 7 it returns to 0.
    // Other values of `finish` are left alone.
    GameValue finished, rank, ten(10.0);
    Game_GetObject(OBJECT_oGame, g_var_finish, finished);
    Game_GetObject(OBJECT_oGame, g_var_vure_rank, rank);
    if (Game_Equal(&finished.v, &one.v) && !Game_Equal(&rank.v, &ten.v))
        Game_SetObject(OBJECT_oGame, g_var_finish, &zero.v);

    // Caps the base damage of a manual shot at its starting value: a loaded 40 becomes 1, while 1
    // or less stays. oEnemy builds the bullet's rank bonus on this number too, so a higher one
    // would count twice.
    GameValue damage;
    Game_GetObject(OBJECT_oGame, g_var_p_dmg, damage);
    if (CompiledCode_Compare(&damage.v, &one.v) > 0)
        Game_SetObject(OBJECT_oGame, g_var_p_dmg, &one.v);
}
