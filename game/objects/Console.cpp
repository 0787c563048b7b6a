// The object Console: its event handlers.
#include "game/game_targets.h"

GAME_FUNCTION(qsl_Script_draw_text_shadow);

namespace {

// Entry `row` of the shown lines.
void GetLine(CInstance* self, int32_t row, GameValue& out)
{
    RValue* value = out.Out();
    if (!Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(self), g_var_logA.id, row, value, false, false))
        value->kind = VALUE_UNSET;
}

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_Console_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// An empty log of ten shown lines.
GAME_FUNCTION(qsl_Object_Console_Create_0)
{
    GAME_FRAME();
    GameValue empty("");
    Game_SetSelfReal(self, g_var_logcount, 0);
    Game_SetSelfReal(self, g_var_logtimer, 0);
    Game_SetSelf(self, g_var_log, &empty.v);
    Game_SetSelfReal(self, g_var_max_logs, 10);
    for (int32_t i = 9; i >= 0; i--)
        Game_SetSelfAt(self, g_var_logA, i, &empty.v);
}

// Takes up the line posted since the last step, then counts the shared timer down; the step that finds
// it at 0 clears the whole log.
GAME_FUNCTION(qsl_Object_Console_Step_0)
{
    GAME_FRAME();
    GameValue posted;
    const RValue* empty = Game_StaticText("");
    Game_GetSelf(self, g_var_log, posted);
    if (!Game_Equal(&posted.v, empty)) {
        GameValue older;
        for (int32_t i = 9; i >= 1; i--) {
            GetLine(self, i - 1, older);
            Game_SetSelfAt(self, g_var_logA, i, &older.v);
        }
        Game_SetSelfAt(self, g_var_logA, 0, &posted.v);
        Game_SetSelf(self, g_var_log, empty);
    }
    GameValue timer, zero(0.0);
    Game_GetSelf(self, g_var_logtimer, timer);
    int order = CompiledCode_Compare(&timer.v, &zero.v);
    if (order == 1) {
        Game_SetSelfReal(self, g_var_visible, 1);
        RValue_AddAssignReal(&timer.v, -1);
        Game_SetSelf(self, g_var_logtimer, &timer.v);
    } else if (order == 0) {
        Game_SetSelfReal(self, g_var_visible, 0);
        for (int32_t i = 9; i >= 0; i--)
            Game_SetSelfAt(self, g_var_logA, i, empty);
        Game_SetSelfReal(self, g_var_logcount, 0);
        Game_SetSelfReal(self, g_var_logtimer, 0);
    }
}

namespace {

void DrawLine(CInstance* self, CInstance* other, int32_t row)
{
    GameValue text;
    GetLine(self, row, text);
    GameValue x(880.0), y(210.0 - 20.0 * row), font(2.0), offset(1.0), shadow(0.0), colour(2606733.0);
    Game_CallScriptDrop(self, other, qsl_Script_draw_text_shadow,
                        {&x.v, &y.v, &text.v, &font.v, &offset.v, &shadow.v, &colour.v});
}

} // namespace

// The lines on screen, newest lowest at y 210, older ones stacked upwards; nothing while a rewind is
// being confirmed to its end.
GAME_FUNCTION(qsl_Object_Console_Draw_64)
{
    GAME_FRAME();
    GameValue rewind, zero(0.0);
    Game_GetObject(OBJECT_oMenu, g_var_times_to_rewind, rewind);
    if (CompiledCode_Compare(&rewind.v, &zero.v) != 1)
        return;
    Game_CallReal(self, other, g_fn_draw_set_halign, {1});
    Game_CallReal(self, other, g_fn_draw_set_valign, {0});
    Game_CallReal(self, other, g_fn_draw_set_font, {2});
    Game_CallReal(self, other, g_fn_draw_set_colour, {16777215});
    for (int32_t row = 9; row >= 1; row--) {
        GameValue count, at{double(row)};
        Game_GetSelf(self, g_var_logcount, count);
        if (CompiledCode_Compare(&count.v, &at.v) == 1)
            DrawLine(self, other, row);
    }
    DrawLine(self, other, 0);
    Game_CallReal(self, other, g_fn_draw_set_halign, {-1});
    Game_CallReal(self, other, g_fn_draw_set_valign, {-1});
    Game_CallReal(self, other, g_fn_draw_set_font, {-1});
    Game_CallReal(self, other, g_fn_draw_set_colour, {-1});
}
