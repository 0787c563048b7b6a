// The controller's Draw GUI event: the main HUD.
#include "game/game_targets.h"

// least real: oController's Draw 64 handler draws the main HUD panels from the controller's and oGame's variables
GAME_FUNCTION(qsl_Object_oController_Draw_64)
{
    GAME_FRAME();
}
