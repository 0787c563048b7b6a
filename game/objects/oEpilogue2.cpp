// The object oEpilogue2: opens the "post-results" conversation; once no dialogue box is left it saves
// the game and starts it over.
#include "game/game_code.h"

GAME_FUNCTION(qsl_Script_scr_savegame);

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oEpilogue2_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oEpilogue2_Create_0)
{
    GAME_FRAME();
    GameValue id("post-results");
    Game_CallDrop(self, other, g_fn_script_call_script, {&id.v});
}

// The restart takes effect at the end of the frame, so this saves once.
GAME_FUNCTION(qsl_Object_oEpilogue2_Step_0)
{
    GAME_FRAME();
    if (Game_InstanceExists(self, other, OBJECT_obj_textbox))
        return;
    Game_CallScriptDrop(self, other, qsl_Script_scr_savegame);
    Game_CallDrop(self, other, g_fn_game_restart);
}
