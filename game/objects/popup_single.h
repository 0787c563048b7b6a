// What the single pop-ups share: one text that rises a pixel a step, drifts right and fades by its
// own amount each end step, drawn white in the pop-up font 12 pixels above the instance.
#pragma once
#include "game/game_targets.h"

inline void SinglePopup_EndStep(CInstance* self, CInstance* other, double fade)
{
    Game_SetSelfReal(self, g_var_alpha, Game_GetSelfReal(self, g_var_alpha) - fade);
    Game_SetSelfReal(self, g_var_x, Game_GetSelfReal(self, g_var_x) + 0.05);
    Game_SetSelfReal(self, g_var_y, Game_GetSelfReal(self, g_var_y) - 1);
    // The residue of repeated subtraction counts as 0 under the runtime's comparison.
    GameValue alpha, zero(0.0);
    Game_GetSelf(self, g_var_alpha, alpha);
    if (CompiledCode_Compare(&alpha.v, &zero.v) <= 0)
        Game_CallDrop(self, other, g_fn_instance_destroy);
}

// Draws `prefix` string(damage) `suffix`.
inline void SinglePopup_Draw(CInstance* self, CInstance* other, const char* prefix, const char* suffix)
{
    Game_CallReal(self, other, g_fn_draw_set_font, {5});
    GameValue damage, text, joined, start(prefix), end(suffix);
    Game_GetSelf(self, g_var_damage, damage);
    Game_Call(self, other, text, g_fn_string, {&damage.v});
    RValue_Add(joined.Out(), &start.v, &text.v);
    RValue_Add(text.Out(), &joined.v, &end.v);
    GameValue x(Game_GetSelfReal(self, g_var_x)), y(Game_GetSelfReal(self, g_var_y) - 12), white(16777215.0);
    GameValue alpha;
    Game_GetSelf(self, g_var_alpha, alpha);
    Game_CallDrop(self, other, g_fn_draw_text_color, {&x.v, &y.v, &text.v, &white.v, &white.v, &white.v, &white.v, &alpha.v});
    Game_CallReal(self, other, g_fn_draw_set_font, {-1});
}
