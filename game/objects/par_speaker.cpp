// The object par_speaker: the parent of speakers the player walks up to and talks with.
#include "game/dialogue.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_par_speaker_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// The interaction settings, a profile without name or portrait, and empty page variables.
GAME_FUNCTION(qsl_Object_par_speaker_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_playerobject, OBJECT_obj_player);
    Game_SetSelfReal(self, g_var_interact_key, 69);
    Game_SetSelfReal(self, g_var_detection_radius, 32);
    Game_SetSelfReal(self, g_var_myVoice, 21);
    Game_SetSelfReal(self, g_var_myPortrait, -1);
    Game_SetSelfReal(self, g_var_myFont, 3);
    GameValue none("None");
    Game_SetSelf(self, g_var_myName, &none.v);
    for (const VariableNameEntry* v : {&g_var_myPortraitTalk, &g_var_myPortraitTalk_x, &g_var_myPortraitTalk_y,
                                       &g_var_myPortraitIdle, &g_var_myPortraitIdle_x, &g_var_myPortraitIdle_y})
        Game_SetSelfReal(self, *v, -1);
    GameValue dropped;
    qsl_Script_reset_dialogue_defaults(self, other, dropped.v, 0, nullptr);
}

// With the player inside the square around the speaker, the interact key opens the speaker's
// conversation (built afresh by its user event 0); leaving the square closes it.
GAME_FUNCTION(qsl_Object_par_speaker_Step_0)
{
    GAME_FRAME();
    double r = Dialogue_SelfReal(self, g_var_detection_radius);
    GameValue player, px, py, x, y;
    Game_GetSelf(self, g_var_playerobject, player);
    Dialogue_GetOf(&player.v, g_var_x, px);
    Dialogue_GetOf(&player.v, g_var_y, py);
    Game_GetSelf(self, g_var_x, x);
    Game_GetSelf(self, g_var_y, y);
    GameValue x1(RValue_ToReal(&x.v) - r), y1(RValue_ToReal(&y.v) - r), x2(RValue_ToReal(&x.v) + r),
        y2(RValue_ToReal(&y.v) + r), inside;
    Game_Call(self, other, inside, g_fn_point_in_rectangle, {&px.v, &py.v, &x1.v, &y1.v, &x2.v, &y2.v});
    bool near = Game_True(&inside.v);
    GameValue box;
    Game_GetSelf(self, g_var_myTextbox, box);
    bool holding = !Dialogue_Equal(&box.v, DIALOGUE_NOONE);
    if (near && holding) {
        if (!Dialogue_Exists(self, other, &box.v))
            Game_SetSelfReal(self, g_var_myTextbox, DIALOGUE_NOONE);
        return;
    }
    if (near) {
        GameValue key, pressed;
        Game_GetSelf(self, g_var_interact_key, key);
        Game_Call(self, other, pressed, g_fn_keyboard_check_pressed, {&key.v});
        if (Game_True(&pressed.v) && !Dialogue_ExistsReal(self, other, OBJECT_obj_textbox)) {
            F_EventUser(self, other, 0);
            GameValue opened;
            Dialogue_OpenPageVariables(self, other, opened);
        }
        return;
    }
    if (holding) {
        Dialogue_Destroy(self, other, &box.v);
        Game_SetSelfReal(self, g_var_myTextbox, DIALOGUE_NOONE);
    }
}
