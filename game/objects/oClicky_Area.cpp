// The object oClicky_Area: its event handlers.
#include "game/game_targets.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oClicky_Area_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// Keeps can_click: 1 while the mouse rests on this area and neither a menu, the shop nor a dialogue
// covers play, else 0.
GAME_FUNCTION(qsl_Object_oClicky_Area_Step_0)
{
    GAME_FRAME();
    GameValue pause, one(1.0);
    Game_GetObject(OBJECT_oShop, g_var_pause, pause);
    bool covered = Game_Equal(&pause.v, &one.v);
    if (!covered) {
        Game_GetObject(OBJECT_oMenu, g_var_pause, pause);
        covered = Game_Equal(&pause.v, &one.v);
    }
    if (covered || Game_InstanceExists(self, other, OBJECT_obj_textbox)) {
        Game_SetGlobalReal(g_var_can_click, 0);
        return;
    }
    GameValue mouseX, mouseY, me, meeting;
    Game_GetSelf(self, g_var_mouse_x, mouseX);
    Game_GetSelf(self, g_var_mouse_y, mouseY);
    Game_GetSelf(self, g_var_id, me);
    Game_Call(self, other, meeting, g_fn_position_meeting, {&mouseX.v, &mouseY.v, &me.v});
    Game_SetGlobalReal(g_var_can_click, Game_True(&meeting.v) ? 1 : 0);
}
