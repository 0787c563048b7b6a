// The object oEpilogue: opens the "epilogue" conversation and saves the game once each time no
// dialogue box is left; a box that appears again re-arms the save.
#include "game/game_code.h"

GAME_FUNCTION(qsl_Script_scr_savegame);

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oEpilogue_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oEpilogue_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_epilogue_saved, 0);
    GameValue id("epilogue");
    Game_CallDrop(self, other, g_fn_script_call_script, {&id.v});
}

// Saving once per phase without a box, not every step: a save rewrites the save, checksum and scores.
GAME_FUNCTION(qsl_Object_oEpilogue_Step_0)
{
    GAME_FRAME();
    GameValue saved;
    Game_GetSelf(self, g_var_epilogue_saved, saved);
    if (Game_InstanceExists(self, other, OBJECT_obj_textbox)) {
        Game_SetSelfReal(self, g_var_epilogue_saved, 0);
        return;
    }
    if (Game_True(&saved.v))
        return;
    Game_SetSelfReal(self, g_var_epilogue_saved, 1);
    Game_CallScriptDrop(self, other, qsl_Script_scr_savegame);
}
