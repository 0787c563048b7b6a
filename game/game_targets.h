// Variables through a target, as game code reads "oGame.p_xp": an object index reads its first
// instance (a runtime error when it has none) and writes every instance; numbers in and out.
#pragma once
#include "game/game_code.h"

// Object indices the game's code names (their order in the game data).
enum GameObjectIndex : int32_t {
    OBJ_oEnemy_start = 1,
    OBJ_oShip_start = 3,
    OBJ_oXP_POP_V2 = 10,
    OBJ_oLVL_POP = 14,
    OBJ_oDMG_POP_V2 = 15,
    OBJ_oGame = 16,
    OBJ_oController = 17,
    OBJ_oShip = 18,
    OBJ_oBullet = 21,
    OBJ_oAutoBullet = 22,
    OBJ_oSupportStrike = 25,
    OBJ_oGrenade = 26,
    OBJ_obj_starslash = 27,
    OBJ_oLaser = 28,
    OBJ_oBlackHole = 29,
    OBJ_oEnemy = 30,
    OBJ_oTurret_L = 32,
    OBJ_oCamera = 33,
    OBJ_oTurret_R = 34,
    OBJ_oSupportStrike_Explosion = 36,
    OBJ_enemy_spawn = 37,
    OBJ_oExplosion = 65,
    OBJ_oTurretBullet_L = 23,
    OBJ_oTurretBullet_R = 24,
    OBJ_oShop = 41,
    OBJ_oMenu = 42,
    OBJ_oShopIcon = 43,
    OBJ_oOptionsIcon = 44,
    OBJ_oButton_Parent = 46,
    OBJ_obj_textbox = 56,
    OBJ_oLaser_Charge = 70,
};

void Game_GetOn(int32_t target, const VariableNameEntry& variable, GameValue& out);
double Game_GetOnReal(int32_t target, const VariableNameEntry& variable);
void Game_SetOn(int32_t target, const VariableNameEntry& variable, const RValue* value);
void Game_SetOnReal(int32_t target, const VariableNameEntry& variable, double x);

// Numbers of self and of the global object; an unset variable reads as undefined (NaN here).
double Game_GetSelfReal(CInstance* self, const VariableNameEntry& variable);
double Game_GetGlobalReal(const VariableNameEntry& variable);
void Game_SetGlobalReal(const VariableNameEntry& variable, double x);

// A builtin called with numbers, its result as a number (NaN when it answers undefined).
double Game_CallReal(CInstance* self, CInstance* other, const FunctionRefEntry& function,
                     std::initializer_list<double> arguments = {});
