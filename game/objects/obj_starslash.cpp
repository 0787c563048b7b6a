// The object obj_starslash: the Conjured Sword's slash. It sweeps right 25 pixels a step through the
// enemy (whose collision takes the damage) and ends once it has left the room.
#include "game/game_targets.h"

namespace {

// A large red explosion effect at x and up to 20 pixels off y.
void Burst(CInstance* self, CInstance* other)
{
    double offset = Game_CallReal(self, other, g_fn_irandom_range, {-20, 20});
    Game_CallReal(self, other, g_fn_effect_create_above,
                  {0, Game_GetSelfReal(self, g_var_x), Game_GetSelfReal(self, g_var_y) - offset, 2, 255});
}

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_starslash_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_obj_starslash_Step_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_x, Game_GetSelfReal(self, g_var_x) + 25);
}

// Outside the room: the only way a slash ends.
GAME_FUNCTION(qsl_Object_obj_starslash_Other_0)
{
    GAME_FRAME();
    Game_CallDrop(self, other, g_fn_instance_destroy);
}

// Nothing arms the four alarms; each would show bursts and none ends the slash.
GAME_FUNCTION(qsl_Object_obj_starslash_Alarm_0)
{
    GAME_FRAME();
    Burst(self, other);
}

GAME_FUNCTION(qsl_Object_obj_starslash_Alarm_1)
{
    GAME_FRAME();
    Burst(self, other);
}

GAME_FUNCTION(qsl_Object_obj_starslash_Alarm_2)
{
    GAME_FRAME();
    Burst(self, other);
}

// The sound is the slash's own `snd_destroy`, which nothing sets: whoever arms this alarm gives it one.
GAME_FUNCTION(qsl_Object_obj_starslash_Alarm_3)
{
    GAME_FRAME();
    Burst(self, other);
    GameValue sound, priority(3.0), loop(0.0);
    Game_GetSelf(self, g_var_snd_destroy, sound);
    Game_CallDrop(self, other, g_fn_audio_play_sound, {&sound.v, &priority.v, &loop.v});
    Burst(self, other);
}
