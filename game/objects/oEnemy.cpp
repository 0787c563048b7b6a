// The object oEnemy: the target of the play room. Its nine collision events take each weapon's
// damage, its Step pays out experience once its hit points are gone, and its user events bring up
// the damage and experience numbers.
#include <cmath>

#include "game/game_targets.h"

namespace {

// bonus(a) = round(a × ((g_rank × 2) / 100)), in this order: every Grounding rank adds 2 % of a.
double RankBonus(CInstance* self, CInstance* other, double amount)
{
    double gRank = Game_GetObjectReal(OBJECT_oGame, g_var_g_rank);
    return Game_CallReal(self, other, g_fn_round, {amount * ((gRank * 2) / 100)});
}

void DestroyOther(CInstance* self, CInstance* other)
{
    GameValue id;
    Game_GetSelf(other, g_var_id, id);
    Game_CallDrop(self, other, g_fn_instance_destroy, {&id.v});
}

// hp falls by the damage, lastdmg shows it negated.
void TakeDamage(CInstance* self, double damage)
{
    Game_SetSelfReal(self, g_var_hp, Game_GetSelfReal(self, g_var_hp) - damage);
    Game_SetGlobalReal(g_var_lastdmg, -damage);
}

void ShowHit(CInstance* self, CInstance* other)
{
    Game_CallReal(self, other, g_fn_event_user, {0});
}

// Every instance of a pop-up list adds a number, the enemy being its other.
void PerformOnEach(CInstance* self, CInstance* other, int32_t object)
{
    GameValue target{double(object)};
    Game_With(self, other, &target.v, [](CInstance* listSelf, CInstance* listOther) {
        Game_CallReal(listSelf, listOther, g_fn_event_user, {0});
        return true;
    });
}

// The level a new enemy takes: enemylvl, with anything below 1 or not a number counting as 1 (an
// edited save's p_lvl would otherwise give an enemy without hit points, dying every step).
double SpawnLevel()
{
    GameValue level;
    Game_GetGlobal(g_var_enemylvl, level);
    uint32_t kind = RValue_Kind(&level.v);
    if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL)
        return 1;
    double x = RValue_ToReal(&level.v);
    return std::isnan(x) || Game_CompareReal(x, 1) < 0 ? 1 : x;
}

struct EnemyKind {
    int32_t sprite;
    const char* name;
};
const EnemyKind kKinds[15] = {
    {5, "Rogue Ship"},      {7, "Rogue Data"},     {9, "Rogue Destroyer"}, {10, "Strange Craft"},
    {12, "Strange Mech"},   {13, "Strange Carrier"}, {15, "Corrupted Foe"}, {16, "Corrupted Pet"},
    {17, "Corrupted AI"},   {18, "Battle Ship"},   {19, "Battle S-Tank"},  {20, "Battle M.Drive"},
    {22, "Scout Fort"},     {23, "Scout Rusher"},  {24, "Scout Pilot"},
};

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oEnemy_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oEnemy_Create_0)
{
    GAME_FRAME();
    double level = SpawnLevel();
    Game_SetSelfReal(self, g_var_lvl, level);
    Game_SetSelfReal(self, g_var_hp, level * 15);
    Game_SetSelfReal(self, g_var_max_hp, level * 15);
    double type = Game_CallReal(self, other, g_fn_irandom_range, {1, 15});
    Game_SetSelfReal(self, g_var_type, type);
    GameValue empty("");
    Game_SetSelf(self, g_var_name, &empty.v);
    // A grenade's damage beyond the last enemy's hit points comes off this one; max_hp stays full.
    double overflow = Game_GetGlobalReal(g_var_grenade_overflow_dmg);
    if (Game_CompareReal(overflow, 0) != 0) {
        Game_SetSelfReal(self, g_var_hp, Game_GetSelfReal(self, g_var_hp) - overflow);
        Game_SetGlobalReal(g_var_grenade_overflow_dmg, 0);
    }
    int32_t row = int32_t(type) - 1;
    if (row >= 0 && row < 15 && double(row + 1) == type) {
        Game_SetSelfReal(self, g_var_sprite_index, kKinds[row].sprite);
        GameValue name(kKinds[row].name);
        Game_SetSelf(self, g_var_name, &name.v);
    }
}

// Death is found here only, so a killing hit pays out once in the next frame whatever else lands.
GAME_FUNCTION(qsl_Object_oEnemy_Step_0)
{
    GAME_FRAME();
    double hp = Game_GetSelfReal(self, g_var_hp);
    GameValue hpValue;
    Game_GetSelf(self, g_var_hp, hpValue);
    bool number = RValue_Kind(&hpValue.v) != VALUE_UNDEFINED;
    // A NaN left by an edited save never compares at or below 0 and would stall the fight.
    if (!number || (!std::isnan(hp) && Game_CompareReal(hp, 0) > 0))
        return;
    double aRank = Game_GetObjectReal(OBJECT_oGame, g_var_a_rank);
    double lvl = Game_GetObjectReal(OBJECT_oEnemy, g_var_lvl);
    double levelFactor = lvl * double(Number_TruncInt64(lvl + 1));
    double rankBonus = Game_CallReal(self, other, g_fn_round, {aRank / 50 * levelFactor});
    double ascension = Game_CallReal(self, other, g_fn_round, {1 + Game_GetObjectReal(OBJECT_oGame, g_var_ascend_lvl) / 100});
    double gain = Game_CallReal(self, other, g_fn_round, {levelFactor + rankBonus}) * ascension;
    Game_SetObjectReal(OBJECT_oGame, g_var_p_xp, Game_GetObjectReal(OBJECT_oGame, g_var_p_xp) + gain);
    // The number shown leaves out the ascension factor and the rounding.
    Game_SetGlobalReal(g_var_lastxp, levelFactor + rankBonus);
    Game_CallReal(self, other, g_fn_event_user, {1});
    double depth = Game_GetObjectReal(OBJECT_oEnemy, g_var_depth);
    Game_CallReal(self, other, g_fn_instance_create_depth,
                  {Game_GetSelfReal(self, g_var_x), Game_GetSelfReal(self, g_var_y), depth, OBJECT_oExplosion});
    Game_SetObjectReal(OBJECT_oGame, g_var_enemies_defeated, Game_GetObjectReal(OBJECT_oGame, g_var_enemies_defeated) + 1);
    Game_CallDrop(self, other, g_fn_instance_destroy);
}

// User event 0: every damage list shows lastdmg.
GAME_FUNCTION(qsl_Object_oEnemy_Other_10)
{
    GAME_FRAME();
    PerformOnEach(self, other, OBJECT_oDMG_POP_V2);
}

// User event 1: every experience list shows lastxp.
GAME_FUNCTION(qsl_Object_oEnemy_Other_11)
{
    GAME_FRAME();
    PerformOnEach(self, other, OBJECT_oXP_POP_V2);
}

// Nothing sets the enemy's alarm, and its body is empty.
GAME_FUNCTION(qsl_Object_oEnemy_Alarm_0)
{
    GAME_FRAME();
}

GAME_FUNCTION(qsl_Object_oEnemy_Collision_oBullet)
{
    GAME_FRAME();
    DestroyOther(self, other);
    GameValue boost, one(1.0);
    Game_GetObject(OBJECT_oController, g_var_f_boost_a, boost);
    bool boosted = Game_Equal(&boost.v, &one.v);
    double pDmg = Game_GetObjectReal(OBJECT_oGame, g_var_p_dmg);
    double base = pDmg + RankBonus(self, other, pDmg);
    double boosted_e = base + ((Game_GetObjectReal(OBJECT_oGame, g_var_damage_booster) / 100) * Game_GetObjectReal(OBJECT_oGame, g_var_c_dmg));
    // Under F. BOOST the booster part enters only rounded, on top of the plain base.
    double damage = boosted ? (base + Game_CallReal(self, other, g_fn_round, {boosted_e})) * 50 : boosted_e;
    TakeDamage(self, damage);
    ShowHit(self, other);
}

GAME_FUNCTION(qsl_Object_oEnemy_Collision_oAutoBullet)
{
    GAME_FRAME();
    DestroyOther(self, other);
    bool ranked = Game_CompareReal(Game_GetObjectReal(OBJECT_oGame, g_var_vure_rank), 2) >= 0;
    double level = Game_GetObjectReal(OBJECT_oGame, g_var_autofire);
    double plain = (2 * level) + RankBonus(self, other, level);
    double damage = ranked ? (plain * 0.5) + (level + RankBonus(self, other, level)) : plain;
    TakeDamage(self, damage);
    ShowHit(self, other);
}

namespace {
void TurretHit(CInstance* self, CInstance* other, const VariableNameEntry& damagePerLevel, const VariableNameEntry& level)
{
    DestroyOther(self, other);
    bool ranked = Game_CompareReal(Game_GetObjectReal(OBJECT_oGame, g_var_vure_rank), 3) >= 0;
    double t = Game_GetObjectReal(OBJECT_oGame, damagePerLevel) * Game_GetObjectReal(OBJECT_oGame, level);
    double damage = ranked ? (t + (t * 0.25)) + RankBonus(self, other, t) : t + RankBonus(self, other, t);
    TakeDamage(self, damage);
    ShowHit(self, other);
}
} // namespace

GAME_FUNCTION(qsl_Object_oEnemy_Collision_oTurretBullet_L)
{
    GAME_FRAME();
    TurretHit(self, other, g_var_turret_l_dmg, g_var_turret_l);
}

GAME_FUNCTION(qsl_Object_oEnemy_Collision_oTurretBullet_R)
{
    GAME_FRAME();
    TurretHit(self, other, g_var_turret_r_dmg, g_var_turret_r);
}

// Every support strike in flight goes with the one that hit, and one explosion takes its place.
GAME_FUNCTION(qsl_Object_oEnemy_Collision_oSupportStrike)
{
    GAME_FRAME();
    Game_CallReal(self, other, g_fn_instance_destroy, {OBJECT_oSupportStrike});
    Game_CallReal(self, other, g_fn_instance_create_depth,
                  {Game_GetObjectReal(OBJECT_oEnemy, g_var_x), Game_GetObjectReal(OBJECT_oEnemy, g_var_y),
                   Game_GetObjectReal(OBJECT_oEnemy, g_var_depth) + 1, OBJECT_oSupportStrike_Explosion});
    double level = Game_GetObjectReal(OBJECT_oGame, g_var_support_strike);
    TakeDamage(self, (level * 32) + RankBonus(self, other, level));
    ShowHit(self, other);
}

// A grenade that kills carries the damage beyond the hit points (-hp after the hit) to the next
// enemy; one that does not kill leaves the carry as it was.
GAME_FUNCTION(qsl_Object_oEnemy_Collision_oGrenade)
{
    GAME_FRAME();
    DestroyOther(self, other);
    double level = Game_GetObjectReal(OBJECT_oGame, g_var_grenade_launcher);
    TakeDamage(self, (level * 85) + RankBonus(self, other, level));
    double hpAfter = Game_GetObjectReal(OBJECT_oEnemy, g_var_hp);
    if (Game_CompareReal(hpAfter, 0) <= 0)
        Game_SetGlobalReal(g_var_grenade_overflow_dmg, -hpAfter);
    ShowHit(self, other);
}

GAME_FUNCTION(qsl_Object_oEnemy_Collision_obj_starslash)
{
    GAME_FRAME();
    double level = Game_GetObjectReal(OBJECT_oGame, g_var_conjured_sword);
    TakeDamage(self, (level * 26) + RankBonus(self, other, level));
    ShowHit(self, other);
}

GAME_FUNCTION(qsl_Object_oEnemy_Collision_oLaser)
{
    GAME_FRAME();
    double level = Game_GetObjectReal(OBJECT_oGame, g_var_laser_beam);
    TakeDamage(self, 2 * ((level * 16) + RankBonus(self, other, level)));
    ShowHit(self, other);
}

GAME_FUNCTION(qsl_Object_oEnemy_Collision_oBlackHole)
{
    GAME_FRAME();
    double level = Game_GetObjectReal(OBJECT_oGame, g_var_blackhole_launcher);
    TakeDamage(self, 2 * ((level * 35) + RankBonus(self, other, level)));
    ShowHit(self, other);
}
