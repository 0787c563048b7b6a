// The object indices the game's code names directly: their places in the game data.
#pragma once
#include <cstdint>

// Callers pass these numbers to the runtime to say which object they mean, as in
// Game_GetObjectReal(OBJECT_oGame, ...), so each must equal the object's position in the loaded
// game data. A shifted position would make the same code address another object. Gaps in the
// numbering are positions that have no constant here.
constexpr int32_t OBJECT_oEnemy_start = 1;
constexpr int32_t OBJECT_oShip_start = 3;
constexpr int32_t OBJECT_oXP_POP_V2 = 10;
constexpr int32_t OBJECT_oEpilogue = 12;
constexpr int32_t OBJECT_uiHitbox = 13;
constexpr int32_t OBJECT_oLVL_POP = 14;
constexpr int32_t OBJECT_oDMG_POP_V2 = 15;
// The ability buttons keep their points and levels on this object.
constexpr int32_t OBJECT_oGame = 16;
constexpr int32_t OBJECT_oController = 17;
constexpr int32_t OBJECT_oShip = 18;
constexpr int32_t OBJECT_oBullet = 21;
constexpr int32_t OBJECT_oAutoBullet = 22;
constexpr int32_t OBJECT_oTurretBullet_L = 23;
constexpr int32_t OBJECT_oTurretBullet_R = 24;
constexpr int32_t OBJECT_oSupportStrike = 25;
constexpr int32_t OBJECT_oGrenade = 26;
constexpr int32_t OBJECT_obj_starslash = 27;
constexpr int32_t OBJECT_oLaser = 28;
constexpr int32_t OBJECT_oBlackHole = 29;
constexpr int32_t OBJECT_oEnemy = 30;
constexpr int32_t OBJECT_oTurret_L = 32;
constexpr int32_t OBJECT_oCamera = 33;
constexpr int32_t OBJECT_oTurret_R = 34;
constexpr int32_t OBJECT_oSupportStrike_Explosion = 36;
constexpr int32_t OBJECT_enemy_spawn = 37;
constexpr int32_t OBJECT_oShop = 41;
// Console and the ability buttons read times_to_rewind here and draw only while it is above 0.
constexpr int32_t OBJECT_oMenu = 42;
constexpr int32_t OBJECT_oShopIcon = 43;
constexpr int32_t OBJECT_oOptionsIcon = 44;
constexpr int32_t OBJECT_oButton_Parent = 46;
constexpr int32_t OBJECT_oN_NK = 49;
constexpr int32_t OBJECT_obj_textbox = 56;
constexpr int32_t OBJECT_oN = 57;
constexpr int32_t OBJECT_obj_textevent = 58;
constexpr int32_t OBJECT_par_speaker = 59;
constexpr int32_t OBJECT_obj_examplechar = 60;
constexpr int32_t OBJECT_obj_player = 61;
constexpr int32_t OBJECT_obj_emote = 62;
constexpr int32_t OBJECT_obj_tandrel = 63;
constexpr int32_t OBJECT_oExplosion = 65;
constexpr int32_t OBJECT_Console = 66;
constexpr int32_t OBJECT_oMusic = 67;
constexpr int32_t OBJECT_oLaser_Charge = 70;
// Stands outside the numeric order. Menu_OpenWithPanel converts it to double, both to create the
// panel and to reach every existing one.
constexpr int32_t OBJECT_oShop_BG = 45;
