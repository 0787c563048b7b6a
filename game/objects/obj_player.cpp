// The object obj_player: the walking demonstration character "Green", moved by the arrow keys, that
// stands still while a dialogue is open and talks to itself on Space.
#include "game/dialogue.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_player_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// Its speed, empty page variables and its profile. Its talking and idle sprites are none, so a box it
// speaks in never meets an unassigned portrait.
GAME_FUNCTION(qsl_Object_obj_player_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_spd, 2);
    GameValue dropped;
    qsl_Script_reset_dialogue_defaults(self, other, dropped.v, 0, nullptr);
    GameValue name("Green");
    Game_SetSelf(self, g_var_myName, &name.v);
    Game_SetSelfReal(self, g_var_myPortrait, 32);
    Game_SetSelfReal(self, g_var_myVoice, 2);
    Game_SetSelfReal(self, g_var_myFont, 3);
    Game_SetSelfReal(self, g_var_myPortraitTalk_x, 26);
    Game_SetSelfReal(self, g_var_myPortraitTalk_y, 44);
    Game_SetSelfReal(self, g_var_myPortraitTalk, -1);
    Game_SetSelfReal(self, g_var_myPortraitIdle, -1);
}

// Walks 2 pixels a step in any of eight directions; opposite keys cancel; nothing while a box exists.
GAME_FUNCTION(qsl_Object_obj_player_Step_0)
{
    GAME_FRAME();
    if (Dialogue_ExistsReal(self, other, OBJECT_obj_textbox))
        return;
    struct Input {
        const VariableNameEntry* variable;
        double key;
    };
    const Input inputs[] = {{&g_var_input_left, 37}, {&g_var_input_right, 39}, {&g_var_input_up, 38}, {&g_var_input_down, 40}};
    double held[4];
    for (int i = 0; i < 4; i++) {
        GameValue key(inputs[i].key), down;
        Game_Call(self, other, down, g_fn_keyboard_check, {&key.v});
        held[i] = Game_True(&down.v) ? 1 : 0;
        Game_SetSelfReal(self, *inputs[i].variable, held[i]);
    }
    Game_SetSelfReal(self, g_var_moveX, 0);
    Game_SetSelfReal(self, g_var_moveY, 0);
    double h = held[1] - held[0], v = held[3] - held[2];
    GameValue x, y;
    Game_GetSelf(self, g_var_x, x);
    Game_GetSelf(self, g_var_y, y);
    if (h != 0 || v != 0) {
        GameValue tx(RValue_ToReal(&x.v) + h), ty(RValue_ToReal(&y.v) + v), direction, speed, moveX, moveY;
        Game_Call(self, other, direction, g_fn_point_direction, {&x.v, &y.v, &tx.v, &ty.v});
        Game_GetSelf(self, g_var_spd, speed);
        Game_Call(self, other, moveX, g_fn_lengthdir_x, {&speed.v, &direction.v});
        Game_Call(self, other, moveY, g_fn_lengthdir_y, {&speed.v, &direction.v});
        Game_SetSelf(self, g_var_moveX, &moveX.v);
        Game_SetSelf(self, g_var_moveY, &moveY.v);
    }
    GameValue moveX, moveY, nx, ny;
    Game_GetSelf(self, g_var_moveX, moveX);
    Game_GetSelf(self, g_var_moveY, moveY);
    RValue_Add(nx.Out(), &x.v, &moveX.v);
    RValue_Add(ny.Out(), &y.v, &moveY.v);
    Game_SetSelf(self, g_var_x, &nx.v);
    Game_SetSelf(self, g_var_y, &ny.v);
}

// Draws itself and nothing else.
GAME_FUNCTION(qsl_Object_obj_player_Draw_0)
{
    GAME_FRAME();
    Game_CallDrop(self, other, g_fn_draw_self);
}

// Space with no box open: a one-page monologue the player speaks itself.
GAME_FUNCTION(qsl_Object_obj_player_KeyPress_32)
{
    GAME_FRAME();
    GameValue text("Just me again, talking to the empty field."), speaker(-1.0), dropped;
    RValue* pass[2] = {&text.v, &speaker.v};
    qsl_Script_create_dialogue(self, other, dropped.v, 2, pass);
}
