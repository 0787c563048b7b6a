// What the left and right turrets share; they differ only in the constants their objects pass.
#pragma once
#include "game/objects/ship_launch.h"

inline void Turret_Create(CInstance* self, double angle, double homeX)
{
    Game_SetSelfReal(self, g_var_image_angle, angle);
    Game_SetSelfReal(self, g_var_xx, homeX);
    Game_SetSelfReal(self, g_var_yy, 416);
    Game_SetSelfReal(self, g_var_fire, 0);
}

// Homing, the pending shot, then the removal when the level is 0. Snapping leaves speed and
// direction as they were, so the motion after the Step still carries the turret a pixel on.
inline void Turret_Step(CInstance* self, CInstance* other, const VariableNameEntry& level)
{
    double x = Game_GetSelfReal(self, g_var_x), y = Game_GetSelfReal(self, g_var_y);
    double homeX = Game_GetSelfReal(self, g_var_xx), homeY = Game_GetSelfReal(self, g_var_yy);
    if (Ship_Compare(Game_CallReal(self, other, g_fn_point_distance, {x, y, homeX, homeY}), 2) < 0) {
        Game_SetSelfReal(self, g_var_x, homeX);
        Game_SetSelfReal(self, g_var_y, homeY);
    } else {
        Game_CallReal(self, other, g_fn_move_towards_point, {homeX, homeY, 1});
    }
    if (Ship_Compare(Game_GetSelfReal(self, g_var_fire), 1) == 0)
        Game_CallReal(self, other, g_fn_event_user, {0});
    if (Ship_Compare(Game_GetObjectReal(OBJECT_oGame, level), 0) == 0) {
        Game_CallReal(self, other, g_fn_instance_create_depth,
                      {Game_GetSelfReal(self, g_var_x), Game_GetSelfReal(self, g_var_y),
                       Game_GetSelfReal(self, g_var_depth), OBJECT_oExplosion});
        Game_CallReal(self, other, g_fn_audio_play_sound, {0, 3, 0});
        Game_CallDrop(self, other, g_fn_instance_destroy);
    }
}

// The bullet starts 10 pixels above the turret (offset sideways by dx), 10 depth units in front,
// aimed from the turret object's first instance at the enemy spawn point.
inline void Turret_Fire(CInstance* self, CInstance* other, int32_t turretObject, int32_t bulletObject, double dx)
{
    GameValue x(Game_GetSelfReal(self, g_var_x) + dx), y(Game_GetSelfReal(self, g_var_y) - 10);
    GameValue depth(Game_GetSelfReal(self, g_var_depth) - 10), kind{double(bulletObject)}, created;
    Game_Call(self, other, created, g_fn_instance_create_depth, {&x.v, &y.v, &depth.v, &kind.v});
    Game_With(self, other, &created.v, [turretObject](CInstance* bullet, CInstance* turret) {
        Game_SetSelfReal(bullet, g_var_speed, 14 + 3 * Game_GetObjectReal(OBJECT_oGame, g_var_improve_bullet_speed));
        double aim = Game_CallReal(bullet, turret, g_fn_point_direction,
                                   {Game_GetObjectReal(turretObject, g_var_x), Game_GetObjectReal(turretObject, g_var_y),
                                    Game_GetObjectReal(OBJECT_enemy_spawn, g_var_x), Game_GetObjectReal(OBJECT_enemy_spawn, g_var_y)});
        Game_SetSelfReal(bullet, g_var_direction, aim);
        return true;
    });
    Game_SetSelfReal(self, g_var_fire, 0);
}
