// What the two player ships share: the launch of a projectile and the runtime's comparison.
#pragma once
#include "game/game_targets.h"

// The runtime's comparison: numbers within its epsilon are equal.
inline int Ship_Compare(double a, double b)
{
    GameValue left(a), right(b);
    return CompiledCode_Compare(&left.v, &right.v);
}

// A projectile of `object` 18 pixels above the launching ship and 10 depth units in front of it,
// flying straight up at 14 + 3 x the bullet-speed upgrade; the manual shot plays its sound from it.
inline void Ship_Launch(CInstance* self, CInstance* other, int32_t object, bool withSound)
{
    GameValue x(Game_GetSelfReal(self, g_var_x)), y(Game_GetSelfReal(self, g_var_y) - 18);
    GameValue depth(Game_GetSelfReal(self, g_var_depth) - 10), kind{double(object)}, created;
    Game_Call(self, other, created, g_fn_instance_create_depth, {&x.v, &y.v, &depth.v, &kind.v});
    Game_With(self, other, &created.v, [withSound](CInstance* shot, CInstance* launcher) {
        if (withSound)
            Game_CallReal(shot, launcher, g_fn_audio_play_sound, {9, 3, 0});
        Game_SetSelfReal(shot, g_var_speed, 14 + 3 * Game_GetObjectReal(OBJECT_oGame, g_var_improve_bullet_speed));
        Game_SetSelfReal(shot, g_var_direction, 90);
        return true;
    });
}
