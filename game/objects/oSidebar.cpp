// The object oSidebar: a picture beside the play area that follows the player's progress. It has no
// drawing of its own; the instance's default drawing shows the sprite its step chooses.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oSidebar_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// The picture by the bond with the companion, then by whether any ability has been unlocked yet.
GAME_FUNCTION(qsl_Object_oSidebar_Step_0)
{
    GAME_FRAME();
    GameValue rank;
    Game_GetObject(OBJECT_oGame, g_var_vure_rank, rank);
    if (RValue_GreaterEqualInt(&rank.v, 5)) {
        Game_SetSelfReal(self, g_var_sprite_index, 116);
        return;
    }
    Game_GetObject(OBJECT_oGame, g_var_vure_rank, rank);
    if (RValue_GreaterEqualInt(&rank.v, 1)) {
        Game_SetSelfReal(self, g_var_sprite_index, 120);
        return;
    }
    const VariableNameEntry* abilities[] = {&g_var_autofire,       &g_var_turret_l,        &g_var_turret_r,
                                            &g_var_support_strike, &g_var_grenade_launcher, &g_var_conjured_sword,
                                            &g_var_laser_beam,     &g_var_blackhole_launcher};
    for (const VariableNameEntry* ability : abilities) {
        GameValue level;
        Game_GetObject(OBJECT_oGame, *ability, level);
        if (RValue_GreaterEqualInt(&level.v, 1)) {
            Game_SetSelfReal(self, g_var_sprite_index, 60);
            return;
        }
    }
    Game_SetSelfReal(self, g_var_sprite_index, 111);
}
