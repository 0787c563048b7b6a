// The shop's step, first half: the confirm keys buy the selected row as the previous step described it,
// close the shop on the exit row and open owned notes or the manual again.
#include "game/objects/key_codes.h"
#include "game/objects/shop.h"

GAME_FUNCTION(qsl_Script_increment_stat);

namespace {

void CloseShop()
{
    Game_SetObjectReal(OBJECT_oShop, g_var_pause, 0);
}

void Raise(const VariableNameEntry& variable)
{
    Shop_SetGame(variable, Shop_Game(variable) + 1);
}

void CallStory(CInstance* self, CInstance* other, const char* id)
{
    GameValue text(id);
    Game_CallDrop(self, other, g_fn_script_call_script, {&text.v});
}

// Every controller works out the cooldown lengths again from the upgrades.
void RecomputeCooldowns(CInstance* self, CInstance* other)
{
    GameValue controllers{double(OBJECT_oController)};
    Game_With(self, other, &controllers.v, [](CInstance* controller, CInstance* shop) {
        Game_CallReal(controller, shop, g_fn_event_user, {0});
        return true;
    });
}

struct StoryItem {
    VariableNameEntry* counter;
    const char* conversation;
};
// Rows 8 to 13: each raises its counter, closes the shop and opens its conversation.
const StoryItem kStoryItems[] = {
    {&g_var_vure_notes, "notes"},
    {&g_var_dizorezi_navigator_manual, "manual"},
    {&g_var_dizorezi_navigator_pt1, "g_rank"},
    {&g_var_dizorezi_navigator_pt2, "a_rank"},
    {&g_var_dizorezi_navigator_pt3, "t_rank"},
    {&g_var_dizorezi_navigator_pt4, "o_rank"},
};
struct BookItem {
    const char* stat;
    VariableNameEntry* copies;
};
const BookItem kBookItems[] = {
    {"g", &g_var_training_manual},
    {"a", &g_var_courage_book},
    {"t", &g_var_healing_book},
    {"o", &g_var_optimism_book},
};

void Effect(CInstance* self, CInstance* other, int32_t row)
{
    if (row == SHOP_ROW_SHIP_TUNING || row == SHOP_ROW_IMPROVE_ROF) {
        Raise(row == SHOP_ROW_SHIP_TUNING ? g_var_auto_fire_rof : g_var_improve_rof);
        RecomputeCooldowns(self, other);
    } else if (row == SHOP_ROW_DAMAGE_BOOSTER) {
        Raise(g_var_damage_booster);
    } else if (row == SHOP_ROW_SIM_CARD) {
        GameValue x(513.0), y(605.0), layer("Instances"), phone{double(OBJECT_oPhone)}, created;
        Game_Call(self, other, created, g_fn_instance_create_layer, {&x.v, &y.v, &layer.v, &phone.v});
        Raise(g_var_cellphone);
        Shop_PlaySound(self, other, SHOP_SOUND_CLOSE, 3);
        CloseShop();
    } else if (row >= SHOP_ROW_FIRST_BOOK && row <= SHOP_ROW_LAST_BOOK) {
        const BookItem& book = kBookItems[row - SHOP_ROW_FIRST_BOOK];
        GameValue letter(book.stat);
        Game_CallScriptDrop(self, other, qsl_Script_increment_stat, {&letter.v});
        Raise(*book.copies);
    } else if (row >= SHOP_ROW_NOTES && row <= SHOP_ROW_LAST_PART) {
        const StoryItem& item = kStoryItems[row - SHOP_ROW_NOTES];
        Shop_PlaySound(self, other, SHOP_SOUND_CLOSE, 3);
        Raise(*item.counter);
        CloseShop();
        CallStory(self, other, item.conversation);
    }
}

// The price leaves the shop points and joins the spent total; rows other than the books and the
// notes and manual are logged as bought under the label the list shows now.
void Bookkeeping(CInstance* self, CInstance* other, int32_t row)
{
    double cost = Game_GetSelfReal(self, g_var_item_cost);
    if (!Shop_Is(cost, SHOP_NO_PRICE)) {
        Shop_SetGame(g_var_sp, Shop_Game(g_var_sp) - cost);
        Shop_SetGame(g_var_total_sp_spent, Shop_Game(g_var_total_sp_spent) + cost);
    }
    if (row >= SHOP_ROW_FIRST_BOOK && row <= SHOP_ROW_MANUAL)
        return;
    GameValue label, start("Bought "), end("."), joined, line;
    Shop_LabelText(self, other, row, label);
    RValue_Add(joined.Out(), &start.v, &label.v);
    RValue_Add(line.Out(), &joined.v, &end.v);
    Game_PostLog(&line.v);
}

// The notes or the manual, bought and read before, are opened again.
bool ReadAgain(int32_t row)
{
    if (row == SHOP_ROW_NOTES)
        return Shop_Compare(Shop_Game(g_var_vure_notes), 1) > 0;
    if (row == SHOP_ROW_MANUAL)
        return Shop_Compare(Shop_Game(g_var_dizorezi_navigator_manual), 1) > 0;
    return false;
}

} // namespace

void Shop_Confirm(CInstance* self, CInstance* other)
{
    double confirm = Game_CallReal(self, other, g_fn_max,
                                   {Game_CallReal(self, other, g_fn_keyboard_check_released, {KEY_ENTER}),
                                    Game_CallReal(self, other, g_fn_keyboard_check_released, {KEY_SPACE}), 0});
    if (!Shop_Is(confirm, 1))
        return;
    Shop_PlaySound(self, other, SHOP_SOUND_CONFIRM, 5);
    double mpos = Game_GetSelfReal(self, g_var_mpos);
    int32_t row = Shop_Row(mpos);
    GameValue buyable;
    Game_GetSelf(self, g_var_item_can_be_bought, buyable);
    if (Game_True(&buyable.v)) {
        Shop_PlaySound(self, other, SHOP_SOUND_PURCHASE, 3);
        Effect(self, other, row);
        Bookkeeping(self, other, row);
    } else if (row == SHOP_ROW_EXIT) {
        Shop_PlaySound(self, other, SHOP_SOUND_CLOSE, 3);
        CloseShop();
    } else if (!ReadAgain(row)) {
        Shop_PlaySound(self, other, SHOP_SOUND_REFUSED, 3);
    }
    // Tested afresh: a first purchase of the notes or the manual, whose conversation has already
    // counted a reading, opens it a second time in this same step.
    if (ReadAgain(row)) {
        CloseShop();
        CallStory(self, other, row == SHOP_ROW_NOTES ? "notes" : "manual");
    }
}
