// What the shop's handlers share: its fifteen rows, the runtime's comparison on numbers and the parts
// of its step that live in their own files.
#pragma once
#include "game/game_targets.h"

// Rows of the list, in their fixed order; the last one closes the shop.
enum ShopRow : int32_t {
    SHOP_ROW_SHIP_TUNING = 0,
    SHOP_ROW_IMPROVE_ROF = 1,
    SHOP_ROW_DAMAGE_BOOSTER = 2,
    SHOP_ROW_SIM_CARD = 3,
    SHOP_ROW_FIRST_BOOK = 4,
    SHOP_ROW_LAST_BOOK = 7,
    SHOP_ROW_NOTES = 8,
    SHOP_ROW_MANUAL = 9,
    SHOP_ROW_FIRST_PART = 10,
    SHOP_ROW_LAST_PART = 13,
    SHOP_ROW_EXIT = 14,
    SHOP_ROW_COUNT = 15,
    SHOP_ROW_NONE = -1,
};

// Labels of the books (rows 4 to 7) and of the navigation device's manual and parts (rows 9 to 13).
inline constexpr const char* SHOP_BOOK_LABELS[] = {"TRAINING MANUAL", "STAND YOUR GROUND", "HEALTHY LIFESTYLE MAG",
                                                   "CHEERY ADVENTURE COMIC"};
inline constexpr const char* SHOP_NAVIGATOR_LABELS[] = {"DIZOREZI NAVIGATOR MANUAL", "DIZOREZI NAVIGATOR PT1",
                                                        "DIZOREZI NAVIGATOR PT2", "DIZOREZI NAVIGATOR PT3",
                                                        "DIZOREZI NAVIGATOR PT4"};
// The label of a row that is not unlocked yet.
constexpr const char* SHOP_LOCKED_LABEL = "?!?!?!?";
// The price of a row that shows none.
constexpr double SHOP_NO_PRICE = -1;

// Sounds and their priorities.
constexpr double SHOP_SOUND_CONFIRM = 8, SHOP_SOUND_CLOSE = 10, SHOP_SOUND_OPEN = 12, SHOP_SOUND_CURSOR = 13,
                 SHOP_SOUND_PURCHASE = 14, SHOP_SOUND_REFUSED = 17;

inline int Shop_Compare(double a, double b)
{
    return Game_CompareReal(a, b);
}
inline bool Shop_Is(double a, double b)
{
    return Shop_Compare(a, b) == 0;
}

// The row a cursor value names, or SHOP_ROW_NONE when it names none.
inline int32_t Shop_Row(double mpos)
{
    for (int32_t row = 0; row < SHOP_ROW_COUNT; row++)
        if (Shop_Is(mpos, row))
            return row;
    return SHOP_ROW_NONE;
}

inline double Shop_Game(const VariableNameEntry& variable)
{
    return Game_GetObjectReal(OBJECT_oGame, variable);
}
inline void Shop_SetGame(const VariableNameEntry& variable, double x)
{
    Game_SetObjectReal(OBJECT_oGame, variable, x);
}

inline void Shop_PlaySound(CInstance* self, CInstance* other, double sound, double priority)
{
    Game_CallReal(self, other, g_fn_audio_play_sound, {sound, priority, 0});
}

// Row `row` of self's `shop` labels.
inline void Shop_SetLabel(CInstance* self, int32_t row, const char* label)
{
    GameValue text(label);
    Game_SetSelfAt(self, g_var_shop, row, &text.v);
}
// The label of row `row` as `string` gives it.
void Shop_LabelText(CInstance* self, CInstance* other, int32_t row, GameValue& out);

// Opens the shop `shop`: the open sound, a new backdrop at its depth, every backdrop unrolled afresh
// with the shop's sprite, row 0 selected.
void Shop_Open(CInstance* shop, CInstance* other);
// The confirm keys: buys the selected row, closes on the exit row, opens owned notes or manual again.
void Shop_Confirm(CInstance* self, CInstance* other);
// The selected row's price, icon, description and flags, recomputed from the progress.
void Shop_RowDetails(CInstance* self, CInstance* other);
// The labels of the list as the progress unlocks and names them.
void Shop_RowLabels(CInstance* self);
