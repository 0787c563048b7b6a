// The script file draw_text_shadow: its scripts and its initialiser.
#include "game/game_code.h"

// Draws a text with a one-pixel-style drop shadow: the text in the shadow colour moved by `offset`
// right and down, then the text itself. The caller keeps both colours in _shadow_colour and
// _text_colour; the font and the text colour stay set.
GAME_FUNCTION(qsl_Script_draw_text_shadow)
{
    GAME_FRAME();
    const RValue* x = Game_Arg(argc, args, 0);
    const RValue* y = Game_Arg(argc, args, 1);
    const RValue* text = Game_Arg(argc, args, 2);
    const RValue* font = Game_Arg(argc, args, 3);
    const RValue* offset = Game_Arg(argc, args, 4);
    Game_SetSelf(self, g_var__shadow_colour, Game_Arg(argc, args, 5));
    Game_SetSelf(self, g_var__text_colour, Game_Arg(argc, args, 6));

    GameValue done, shown, colour;
    Game_Call(self, other, done, g_fn_draw_set_font, {font});
    Game_GetSelf(self, g_var__shadow_colour, colour);
    Game_Call(self, other, done, g_fn_draw_set_colour, {&colour.v});
    GameValue shadowX, shadowY;
    RValue_Add(shadowX.Out(), x, offset);
    RValue_Add(shadowY.Out(), y, offset);
    Game_Call(self, other, shown, g_fn_string, {text});
    Game_Call(self, other, done, g_fn_draw_text, {&shadowX.v, &shadowY.v, &shown.v});
    Game_GetSelf(self, g_var__text_colour, colour);
    Game_Call(self, other, done, g_fn_draw_set_colour, {&colour.v});
    Game_Call(self, other, shown, g_fn_string, {text});
    Game_Call(self, other, done, g_fn_draw_text, {x, y, &shown.v});
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_draw_text_shadow)
{
    GAME_FRAME();
    Game_BindScript(g_var_draw_text_shadow, qsl_Script_draw_text_shadow);
}
