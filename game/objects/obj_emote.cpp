// The object obj_emote: a picture over a speaker that fades out after half a second (timed) or once
// the dialogue's interact key is pressed (page emote).
#include "game/dialogue.h"

namespace {
// One fading step; the emote goes once it is transparent.
void Fade(CInstance* self, CInstance* other)
{
    GameValue alpha;
    Game_GetSelf(self, g_var_image_alpha, alpha);
    GameValue step(0.1), faded;
    RValue_Sub(faded.Out(), &alpha.v, &step.v);
    Game_SetSelf(self, g_var_image_alpha, &faded.v);
    Game_GetSelf(self, g_var_image_alpha, alpha);
    GameValue zero(0.0);
    if (CompiledCode_Compare(&alpha.v, &zero.v) <= 0)
        Game_CallDrop(self, other, g_fn_instance_destroy);
}
} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_emote_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// A timed emote with no creator, still on its frame, dismissed by the dialogue box's interact key.
GAME_FUNCTION(qsl_Object_obj_emote_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_mode, 0);
    Game_SetSelfReal(self, g_var_timer, 1);
    Game_SetSelfReal(self, g_var_creator, DIALOGUE_NOONE);
    GameValue key;
    Variable_GetFromTargetChecked(OBJECT_obj_textbox, g_var_interact_key.id, ARRAY_INDEX_NONE, key.Out());
    Game_SetSelf(self, g_var_interact_key, &key.v);
    Game_SetSelfReal(self, g_var_fade, 0);
    Game_SetSelfReal(self, g_var_image_speed, 0);
}

// Counts its steps; a timed emote follows its creator and fades after half a second, a page emote
// fades from the press of its key.
GAME_FUNCTION(qsl_Object_obj_emote_Step_0)
{
    GAME_FRAME();
    double timer = Dialogue_SelfReal(self, g_var_timer) + 1;
    Game_SetSelfReal(self, g_var_timer, timer);
    GameValue mode;
    Game_GetSelf(self, g_var_mode, mode);
    if (Dialogue_Equal(&mode.v, 0)) {
        GameValue roomSpeed, half, time(timer);
        Game_GetSelf(self, g_var_room_speed, roomSpeed);
        RValue_DivReal(half.Out(), &roomSpeed.v, 2);
        if (CompiledCode_Compare(&time.v, &half.v) > 0)
            Fade(self, other);
        GameValue creator;
        Game_GetSelf(self, g_var_creator, creator);
        if (Dialogue_Exists(self, other, &creator.v)) {
            GameValue cx, cy, ch, y;
            Dialogue_GetOf(&creator.v, g_var_x, cx);
            Dialogue_GetOf(&creator.v, g_var_y, cy);
            Dialogue_GetOf(&creator.v, g_var_sprite_height, ch);
            Game_SetSelf(self, g_var_x, &cx.v);
            RValue_Sub(y.Out(), &cy.v, &ch.v);
            Game_SetSelf(self, g_var_y, &y.v);
        }
    } else if (Dialogue_Equal(&mode.v, 1)) {
        GameValue key, pressed;
        Game_GetSelf(self, g_var_interact_key, key);
        Game_Call(self, other, pressed, g_fn_keyboard_check_pressed, {&key.v});
        if (Game_True(&pressed.v))
            Game_SetSelfReal(self, g_var_fade, 1);
        GameValue fade;
        Game_GetSelf(self, g_var_fade, fade);
        if (Game_True(&fade.v))
            Fade(self, other);
    }
}
