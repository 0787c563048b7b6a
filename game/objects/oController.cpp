// The object oController: its event handlers.
#include "game/game_targets.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oController_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// least real: oController's Create 0 handler sets up the whole play room; for now it only places the
// enemy spawn point, whose position the damage list takes
GAME_FUNCTION(qsl_Object_oController_Create_0)
{
    GAME_FRAME();
    Game_CallReal(self, other, g_fn_instance_create_depth,
                  {518, 130, Game_GetSelfReal(self, g_var_depth), OBJECT_enemy_spawn});
}

// least real: oController's Alarm 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oController_Alarm_0)
{
    GAME_FRAME();
}

// least real: oController's Step 0 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oController_Step_0)
{
    GAME_FRAME();
}

// least real: oController's Other 10 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oController_Other_10)
{
    GAME_FRAME();
}

// least real: oController's Key Press 39 handler, as its object's behaviour gives it
GAME_FUNCTION(qsl_Object_oController_KeyPress_39)
{
    GAME_FRAME();
}
