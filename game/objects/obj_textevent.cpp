// The object obj_textevent: holds the pages create_textevent gives it, opens their conversation and
// goes once its box is gone.
#include "game/dialogue.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_textevent_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// Only one text event, and none while a box is open; otherwise a speaker without name or portrait.
GAME_FUNCTION(qsl_Object_obj_textevent_Create_0)
{
    GAME_FRAME();
    if (Dialogue_InstanceNumber(self, other, OBJECT_obj_textevent) > 1
        || Dialogue_InstanceNumber(self, other, OBJECT_obj_textbox) > 0) {
        Game_CallDrop(self, other, g_fn_instance_destroy);
        return;
    }
    Game_SetSelfReal(self, g_var_myVoice, 2);
    Game_SetSelfReal(self, g_var_myPortrait, -1);
    Game_SetSelfReal(self, g_var_myFont, 3);
    GameValue none("None");
    Game_SetSelf(self, g_var_myName, &none.v);
    GameValue dropped;
    qsl_Script_reset_dialogue_defaults(self, other, dropped.v, 0, nullptr);
}

// Opens the conversation of the ten page variables and keeps its box.
GAME_FUNCTION(qsl_Object_obj_textevent_Other_10)
{
    GAME_FRAME();
    GameValue box;
    Dialogue_OpenPageVariables(self, other, box);
    Game_SetSelf(self, g_var_myTextbox, &box.v);
}

// Goes in the first step after its box has.
GAME_FUNCTION(qsl_Object_obj_textevent_Step_0)
{
    GAME_FRAME();
    GameValue box;
    Game_GetSelf(self, g_var_myTextbox, box);
    if (!Dialogue_Exists(self, other, &box.v))
        Game_CallDrop(self, other, g_fn_instance_destroy);
}
