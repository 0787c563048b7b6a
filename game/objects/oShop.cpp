// The object oShop: the shop's list of fifteen rows, opened and closed with A and Escape, its step
// (confirm, cursor, details of the selected row, labels) and its drawing.
#include "game/objects/key_codes.h"
#include "game/objects/shop.h"

namespace {

// Keys and assets of the shop.
constexpr double SPRITE_PANEL = 47, SPRITE_CURSOR = 49, FONT_SHOP = 2;
constexpr double PANEL_X = 288, PANEL_Y = 0;
constexpr double COLOUR_BLACK = 0, COLOUR_RED = 255, COLOUR_GREEN = 32768, COLOUR_WHITE = -1;

bool MenuClosed()
{
    return Shop_Is(Game_GetObjectReal(OBJECT_oMenu, g_var_pause), 0);
}

// Closes the shop self is if it is open; answers whether it was.
bool CloseIfOpen(CInstance* shop, CInstance* other)
{
    GameValue pause;
    Game_GetSelf(shop, g_var_pause, pause);
    if (!Game_True(&pause.v))
        return false;
    Shop_PlaySound(shop, other, SHOP_SOUND_CLOSE, 3);
    Game_SetSelfReal(shop, g_var_pause, 0);
    return true;
}

double LabelCount(CInstance* self, CInstance* other)
{
    GameValue labels, length;
    Game_GetSelf(self, g_var_shop, labels);
    Game_Call(self, other, length, g_fn_array_length_1d, {&labels.v});
    return RValue_ToReal(&length.v);
}

bool KeyPressed(CInstance* self, CInstance* other, double key)
{
    return Game_CallReal(self, other, g_fn_keyboard_check_pressed, {key}) > 0.5;
}

// Up/W and Down/S move the cursor one row each, wrapping at both ends; any of them plays the cursor
// sound once, also when Up and Down cancel out.
void MoveCursor(CInstance* self, CInstance* other)
{
    double up = Game_CallReal(self, other, g_fn_max,
                              {double(KeyPressed(self, other, KEY_UP)), double(KeyPressed(self, other, KEY_W)), 0});
    double down = Game_CallReal(self, other, g_fn_max,
                                {double(KeyPressed(self, other, KEY_DOWN)), double(KeyPressed(self, other, KEY_S)), 0});
    double d = down - up;
    if (!Shop_Is(d, 0)) {
        double mpos = Game_GetSelfReal(self, g_var_mpos) + d;
        double last = LabelCount(self, other) - 1;
        if (Shop_Compare(mpos, 0) < 0)
            mpos = last;
        if (Shop_Compare(mpos, last) > 0)
            mpos = 0;
        Game_SetSelfReal(self, g_var_mpos, mpos);
    }
    if (Shop_Is(up, 1) || Shop_Is(down, 1))
        Shop_PlaySound(self, other, SHOP_SOUND_CURSOR, 5);
}

void DrawShown(CInstance* self, CInstance* other, double x, double y, const RValue* text)
{
    GameValue at(x), down(y), shown;
    Game_Call(self, other, shown, g_fn_string, {text});
    Game_CallDrop(self, other, g_fn_draw_text, {&at.v, &down.v, &shown.v});
}

void DrawTextLiteral(CInstance* self, CInstance* other, double x, double y, const char* text)
{
    GameValue value(text);
    DrawShown(self, other, x, y, &value.v);
}

// The status line of the detail block: the first rule that holds picks its colour and text.
void DrawStatus(CInstance* self, CInstance* other, int32_t row)
{
    GameValue buyable, complete;
    Game_GetSelf(self, g_var_item_can_be_bought, buyable);
    Game_GetSelf(self, g_var_item_all_bought, complete);
    double colour = COLOUR_RED;
    const char* text = "Not enough SP.";
    if (Game_True(&buyable.v)) {
        colour = COLOUR_GREEN;
        text = "Available to purchase.";
    } else if (Shop_Is(Game_GetSelfReal(self, g_var_item_cost), SHOP_NO_PRICE)) {
        text = "Locked.";
    } else if (Game_True(&complete.v) && (row == SHOP_ROW_NOTES || row == SHOP_ROW_MANUAL)) {
        colour = COLOUR_GREEN;
        text = "Already owned.";
    } else if (Game_True(&complete.v)) {
        text = "Locked. Already owned.";
    } else if (row == SHOP_ROW_DAMAGE_BOOSTER && Shop_Is(Shop_Game(g_var_damage_booster), 4)) {
        text = "Locked...for now.";
    }
    Game_CallReal(self, other, g_fn_draw_set_colour, {colour});
    DrawTextLiteral(self, other, 620, 266, text);
    Game_CallReal(self, other, g_fn_draw_set_colour, {COLOUR_BLACK});
}

// The selected row's title, icon, description, price and status, centred on x 620.
void DrawDetails(CInstance* self, CInstance* other, int32_t row)
{
    GameValue title;
    Shop_LabelText(self, other, row, title);
    DrawShown(self, other, 620, 56, &title.v);
    Game_CallReal(self, other, g_fn_draw_sprite, {Game_GetSelfReal(self, g_var_item_icon), 0, 620, 106});
    GameValue description;
    Game_GetSelf(self, g_var_item_description, description);
    DrawShown(self, other, 620, 186, &description.v);
    GameValue cost;
    Game_GetSelf(self, g_var_item_cost, cost);
    GameValue none(SHOP_NO_PRICE);
    if (!Game_Equal(&cost.v, &none.v)) {
        GameValue costText, start("Cost: "), end(" SP"), joined, line;
        Game_Call(self, other, costText, g_fn_string, {&cost.v});
        RValue_Add(joined.Out(), &start.v, &costText.v);
        RValue_Add(line.Out(), &joined.v, &end.v);
        DrawShown(self, other, 620, 246, &line.v);
    }
    DrawStatus(self, other, row);
}

} // namespace

void Shop_Open(CInstance* shop, CInstance* other)
{
    Shop_PlaySound(shop, other, SHOP_SOUND_OPEN, 3);
    Game_CallReal(shop, other, g_fn_instance_create_depth,
                  {PANEL_X, PANEL_Y, Game_GetSelfReal(shop, g_var_depth), OBJECT_oShop_BG});
    GameValue panels{double(OBJECT_oShop_BG)};
    Game_With(shop, other, &panels.v, [](CInstance* panel, CInstance*) {
        Game_SetSelfReal(panel, g_var_sprite_index, SPRITE_PANEL);
        Game_SetSelfReal(panel, g_var_image_xscale, 0);
        return true;
    });
    Game_SetSelfReal(shop, g_var_pause, 1);
    Game_SetSelfReal(shop, g_var_mpos, 0);
}

void Shop_LabelText(CInstance* self, CInstance* other, int32_t row, GameValue& out)
{
    GameValue label;
    if (row < 0 || !Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(self), g_var_shop.id, row, label.Out(), false, false))
        label.Clear();
    Game_Call(self, other, out, g_fn_string, {&label.v});
}

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oShop_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// The first labels of the list, from the progress; a closed, invisible shop on row 0.
GAME_FUNCTION(qsl_Object_oShop_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_pause, 0);
    Shop_SetLabel(self, SHOP_ROW_SHIP_TUNING, Shop_Is(Shop_Game(g_var_auto_fire_rof), 0) ? "SHIP TUNING I" : "SHIP TUNING II");
    Shop_SetLabel(self, SHOP_ROW_IMPROVE_ROF, Shop_Is(Shop_Game(g_var_improve_rof), 0) ? "IMPROVE ROF I" : "IMPROVE ROF II");
    Shop_SetLabel(self, SHOP_ROW_DAMAGE_BOOSTER,
                  Shop_Is(Shop_Game(g_var_improve_bullet_speed), 0) ? "FASTER BULLETS I" : "FASTER BULLETS II");
    Shop_SetLabel(self, SHOP_ROW_SIM_CARD, Shop_Compare(Shop_Game(g_var_p_lvl), 10) >= 0 ? "SIM CARD" : SHOP_LOCKED_LABEL);
    if (Shop_Is(Shop_Game(g_var_cellphone), 1)) {
        for (int32_t row = SHOP_ROW_FIRST_BOOK; row <= SHOP_ROW_LAST_PART; row++)
            Shop_SetLabel(self, row, SHOP_LOCKED_LABEL);
    } else {
        for (int32_t row = SHOP_ROW_FIRST_BOOK; row <= SHOP_ROW_LAST_BOOK; row++)
            Shop_SetLabel(self, row, SHOP_BOOK_LABELS[row - SHOP_ROW_FIRST_BOOK]);
        // One read of the rank decides the notes and the navigator rows alike.
        double rank = Shop_Game(g_var_vure_rank);
        if (Shop_Is(rank, 8))
            Shop_SetLabel(self, SHOP_ROW_NOTES, "VURE'S NOTES");
        else if (Shop_Is(rank, 9))
            for (int32_t row = SHOP_ROW_MANUAL; row <= SHOP_ROW_LAST_PART; row++)
                Shop_SetLabel(self, row, SHOP_NAVIGATOR_LABELS[row - SHOP_ROW_MANUAL]);
    }
    // Row 14 gives the array its full length; rows left unwritten hold 0.
    Shop_SetLabel(self, SHOP_ROW_EXIT, "EXIT (can also press A)");
    Game_SetSelfReal(self, g_var_item_icon, 3);
    GameValue empty("");
    Game_SetSelf(self, g_var_item_description, &empty.v);
    Game_SetSelfReal(self, g_var_item_can_be_bought, 0);
    Game_SetSelfReal(self, g_var_item_all_bought, 0);
    Game_SetSelfReal(self, g_var_item_cost, 0);
    Game_SetSelfReal(self, g_var_space, 40);
    Game_SetSelfReal(self, g_var_mpos, 0);
    Game_SetSelfReal(self, g_var_visible, 0);
}

// Open: shown, then confirm on the row the last step described, cursor, details and labels. The
// whole branch runs even when the confirm closes the shop; it hides in the next step.
GAME_FUNCTION(qsl_Object_oShop_Step_0)
{
    GAME_FRAME();
    double pause = Game_GetSelfReal(self, g_var_pause);
    if (Shop_Is(pause, 1)) {
        Game_SetSelfReal(self, g_var_visible, 1);
        Shop_Confirm(self, other);
        MoveCursor(self, other);
        Shop_RowDetails(self, other);
        Shop_RowLabels(self);
    } else if (Shop_Is(pause, 0)) {
        Game_SetSelfReal(self, g_var_visible, 0);
    }
}

// The open shop: the list in black, the selected row's details centred on x 620, the key hints; the
// cursor whenever the event runs. Leaves font 2, white, left and top alignment behind.
GAME_FUNCTION(qsl_Object_oShop_Draw_0)
{
    GAME_FRAME();
    double space = Game_GetSelfReal(self, g_var_space);
    double mpos = Game_GetSelfReal(self, g_var_mpos);
    if (Shop_Is(Game_GetSelfReal(self, g_var_pause), 1)) {
        Game_CallReal(self, other, g_fn_draw_set_halign, {0});
        Game_CallReal(self, other, g_fn_draw_set_valign, {1});
        Game_CallReal(self, other, g_fn_draw_set_colour, {COLOUR_BLACK});
        Game_CallReal(self, other, g_fn_draw_set_font, {FONT_SHOP});
        double count = LabelCount(self, other);
        for (int32_t i = 0; Shop_Compare(i, count) < 0; i++) {
            GameValue label;
            Shop_LabelText(self, other, i, label);
            DrawShown(self, other, 290 + space, 56 + i * space, &label.v);
        }
        Game_CallReal(self, other, g_fn_draw_set_halign, {1});
        int32_t row = Shop_Row(mpos);
        if (!Shop_Is(mpos, SHOP_ROW_EXIT))
            DrawDetails(self, other, row);
        DrawTextLiteral(self, other, 510, 740, "Spacebar/Enter to Confirm");
        DrawTextLiteral(self, other, 510, 720, "W/S/Up/Down Keys to Select Up/Down");
    }
    Game_CallReal(self, other, g_fn_draw_set_halign, {0});
    Game_CallReal(self, other, g_fn_draw_set_colour, {COLOUR_WHITE});
    Game_CallReal(self, other, g_fn_draw_sprite, {SPRITE_CURSOR, 0, 308, mpos * space + 54 - 8});
    Game_CallReal(self, other, g_fn_draw_set_halign, {-1});
    Game_CallReal(self, other, g_fn_draw_set_valign, {-1});
}

// A opens the closed shop and closes the open one, while no conversation is on screen, the pause
// menu is closed and a rewind is not being confirmed.
GAME_FUNCTION(qsl_Object_oShop_KeyPress_65)
{
    GAME_FRAME();
    if (Game_InstanceExists(self, other, OBJECT_obj_textbox) || !MenuClosed() ||
        Shop_Compare(Game_GetObjectReal(OBJECT_oMenu, g_var_times_to_rewind), 0) <= 0)
        return;
    GameValue shops{double(OBJECT_oShop)};
    Game_With(self, other, &shops.v, [](CInstance* shop, CInstance* caller) {
        if (!CloseIfOpen(shop, caller))
            Shop_Open(shop, caller);
        return true;
    });
}

// Escape only closes, under the conversation and menu guards.
GAME_FUNCTION(qsl_Object_oShop_KeyPress_27)
{
    GAME_FRAME();
    if (Game_InstanceExists(self, other, OBJECT_obj_textbox) || !MenuClosed())
        return;
    GameValue shops{double(OBJECT_oShop)};
    Game_With(self, other, &shops.v, [](CInstance* shop, CInstance* caller) {
        CloseIfOpen(shop, caller);
        return true;
    });
}

// Left does nothing in the shop.
GAME_FUNCTION(qsl_Object_oShop_KeyPress_37)
{
    GAME_FRAME();
}
