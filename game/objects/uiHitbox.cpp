// The object uiHitbox: an area of the HUD that shows a tooltip box with its text beside the pointer
// while the pointer rests on it. The room's creation code gives each its tag and text; the tag decides
// from which bond with the companion on the tooltip is shown.
#include "game/game_code.h"

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_uiHitbox_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_uiHitbox_Create_0)
{
    GAME_FRAME();
    GameValue empty("");
    Game_SetSelf(self, g_var_tag, &empty.v);
    Game_SetSelf(self, g_var_txt_description, &empty.v);
    Game_SetSelfReal(self, g_var_can_show, 1);
}

namespace {
// Whether self's tag is exactly this text.
bool TagIs(const RValue* tag, const char* text)
{
    return Game_Equal(tag, Game_StaticText(text));
}

// can_show = 1 while oGame's vure_rank is at least the threshold, else 0.
void ShowFromRank(CInstance* self, int32_t threshold)
{
    GameValue rank;
    Game_GetObject(OBJECT_oGame, g_var_vure_rank, rank);
    Game_SetSelfReal(self, g_var_can_show, RValue_GreaterEqualInt(&rank.v, threshold) ? 1 : 0);
}
} // namespace

// The companion's stats, the bond and the refund bonus show from rank 1, the friendship boost from 5;
// the other areas keep the 1 of their Create.
GAME_FUNCTION(qsl_Object_uiHitbox_Step_0)
{
    GAME_FRAME();
    GameValue tag;
    Game_GetSelf(self, g_var_tag, tag);
    for (const char* ruled : {"g", "a", "t", "o", "srank", "rbonus"}) {
        if (TagIs(&tag.v, ruled)) {
            ShowFromRank(self, 1);
            break;
        }
    }
    if (TagIs(&tag.v, "fboost"))
        ShowFromRank(self, 5);
}

// The box 224 right of and 96 above the pointer, the text in black over it; the text keeps whatever
// alignment is current. Afterwards the default font and white.
GAME_FUNCTION(qsl_Object_uiHitbox_Draw_64)
{
    GAME_FRAME();
    GameValue mouseX, mouseY, id, met;
    Game_GetSelf(self, g_var_mouse_x, mouseX);
    Game_GetSelf(self, g_var_mouse_y, mouseY);
    Game_GetSelf(self, g_var_id, id);
    Game_Call(self, other, met, g_fn_position_meeting, {&mouseX.v, &mouseY.v, &id.v});
    if (!Game_True(&met.v))
        return;
    GameValue canShow;
    Game_GetSelf(self, g_var_can_show, canShow);
    if (!RValue_EqualsInt(&canShow.v, 1))
        return;
    GameValue font(2.0), black(0.0);
    Game_CallDrop(self, other, g_fn_draw_set_font, {&font.v});
    Game_CallDrop(self, other, g_fn_draw_set_colour, {&black.v});
    GameValue box(94.0), frame(0.0), boxX, boxY;
    RValue_AddReal(boxX.Out(), &mouseX.v, 224);
    RValue_SubReal(boxY.Out(), &mouseY.v, 96);
    Game_CallDrop(self, other, g_fn_draw_sprite, {&box.v, &frame.v, &boxX.v, &boxY.v});
    GameValue text, textX, textY;
    Game_GetSelf(self, g_var_txt_description, text);
    RValue_AddReal(textX.Out(), &mouseX.v, 8);
    RValue_SubReal(textY.Out(), &mouseY.v, 84);
    Game_CallDrop(self, other, g_fn_draw_text, {&textX.v, &textY.v, &text.v});
    GameValue none(-1.0);
    Game_CallDrop(self, other, g_fn_draw_set_font, {&none.v});
    Game_CallDrop(self, other, g_fn_draw_set_colour, {&none.v});
}
