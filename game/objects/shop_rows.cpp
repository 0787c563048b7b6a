// The shop's step, second half: the selected row's price, icon, description and flags, and the labels
// of the list, both worked out afresh from the progress every step the shop is open.
#include "game/objects/shop.h"

namespace {

// Turns the progress kept on oGame into what the shop shows and what a later confirm acts on.
// Shop_RowDetails maps the cursor to a row and picks a builder for that kind of row, which writes
// the shop's item_ fields; Shop_RowLabels fills the label list without regard to the cursor.
// Inside a builder the order matters: the price goes in before Affordable reads it back, and the
// description is set before anything is appended to it. Shop_Confirm takes item_can_be_bought and
// item_cost from these fields, so both have to describe the same row.
constexpr double ICON_LOCKED = 81;

void SetCost(CInstance* self, double cost)
{
    Game_SetSelfReal(self, g_var_item_cost, cost);
}
void SetIcon(CInstance* self, double icon)
{
    Game_SetSelfReal(self, g_var_item_icon, icon);
}
void SetDescription(CInstance* self, const char* text)
{
    GameValue value(text);
    Game_SetSelf(self, g_var_item_description, &value.v);
}
// Reads the stored description back and writes the longer text in its place. A builder must
// therefore set a fresh description first in the same pass, or the text would grow with every
// step.
void AppendValue(CInstance* self, const RValue* text)
{
    GameValue description, joined;
    Game_GetSelf(self, g_var_item_description, description);
    RValue_Add(joined.Out(), &description.v, text);
    Game_SetSelf(self, g_var_item_description, &joined.v);
}
void Append(CInstance* self, const char* text)
{
    GameValue value(text);
    AppendValue(self, &value.v);
}
// Appends before + string(x) + after.
void AppendNumber(CInstance* self, CInstance* other, const char* before, double x, const char* after)
{
    GameValue number(x), text, start(before), end(after), joined;
    Game_Call(self, other, text, g_fn_string, {&number.v});
    RValue_Add(joined.Out(), &start.v, &text.v);
    RValue_Add(text.Out(), &joined.v, &end.v);
    AppendValue(self, &text.v);
}
void SetBuyable(CInstance* self, bool buyable)
{
    Game_SetSelfReal(self, g_var_item_can_be_bought, buyable ? 1 : 0);
}
void SetComplete(CInstance* self, bool complete)
{
    Game_SetSelfReal(self, g_var_item_all_bought, complete ? 1 : 0);
}
// Replaces the price a builder wrote earlier with -1, which Affordable accepts even at 0 points.
// The builders that lock a row therefore test the unlock condition again before they mark it
// buyable.
void Lock(CInstance* self)
{
    SetIcon(self, ICON_LOCKED);
    SetCost(self, SHOP_NO_PRICE);
    SetDescription(self, "???");
}
// The shop points cover the price just written.
bool Affordable(CInstance* self)
{
    // Reads item_cost back from the instance, so it is valid only after SetCost and a possible
    // Lock. Equality is enough: 5 points cover a price of 5.
    return Shop_Compare(Shop_Game(g_var_sp), Game_GetSelfReal(self, g_var_item_cost)) >= 0;
}
bool AtLeast(double a, double b)
{
    return Shop_Compare(a, b) >= 0;
}

// Rows 0 and 1: two ranks each; row 1 at its top rank is priced 3.
void UpgradeRow(CInstance* self, int32_t row)
{
    bool tuning = row == SHOP_ROW_SHIP_TUNING;
    double level = Shop_Game(tuning ? g_var_auto_fire_rof : g_var_improve_rof);
    SetDescription(self, tuning ? "Improves ROF of auto-fire." : "Improves ROF of turrets.");
    // Just the levels 0 and 1 have a rank left to sell; every other value falls to the top-rank
    // branch.
    if (Shop_Is(level, 0) || Shop_Is(level, 1)) {
        bool first = Shop_Is(level, 0);
        // Tuning gives 83 then 84, turrets 85 then 86; the top rank keeps the second icon.
        SetIcon(self, (tuning ? 83 : 85) + (first ? 0 : 1));
        SetCost(self, tuning ? (first ? 3 : 5) : (first ? 4 : 6));
        Append(self, first ? "\nRank I of II." : "\nRank II of II.");
        SetBuyable(self, Affordable(self));
        SetComplete(self, false);
    } else {
        SetIcon(self, tuning ? 84 : 86);
        SetCost(self, tuning ? 5 : 3);
        Append(self, "\nMAX RANK.");
        SetBuyable(self, false);
        SetComplete(self, true);
    }
}

// Row 2: five ranks, the fifth only after the story is finished; the description shows the damage of
// a manual shot with the next rank.
void DamageBoosterRow(CInstance* self, CInstance* other)
{
    static const char* const kRanks[] = {"\nRank I of V.", "\nRank II of V.", "\nRank III of V.", "\nRank IV of V.",
                                         "\nRank V of V."};
    double level = Shop_Game(g_var_damage_booster);
    // The price grows by 9 per owned rank: 9 at level 0, 45 at level 4.
    SetCost(self, 9 + 9 * level);
    SetDescription(self, "Improves manual shot DMG.");
    double damage = Shop_Game(g_var_p_dmg);
    // Each g_rank adds 2 percent, rounded apart from the rest: damage 40 at rank 3 gives 40 * 0.06
    // = 2.4, which counts as 2.
    double grounded = Game_CallReal(self, other, g_fn_round, {damage * (Shop_Game(g_var_g_rank) * 2 / 100)});
    // The booster's share is not rounded: level 2 with c_dmg 50 adds 2 / 100 * 50 = 1.
    AppendNumber(self, other, "\nYou do ", damage + grounded + level / 100 * Shop_Game(g_var_c_dmg), " DMG.");
    // Stays -1 when the level matches none of 0 to 4, as at level 5, and that selects the top-rank
    // branch. It also keeps kRanks from being indexed out of range.
    int32_t rank = -1;
    for (int32_t k = 0; k < 5; k++)
        if (Shop_Is(level, k))
            rank = k;
    if (rank < 0) {
        SetIcon(self, 80);
        Append(self, "\nMAX RANK.");
        SetBuyable(self, false);
        SetComplete(self, true);
        return;
    }
    SetIcon(self, 76 + rank);
    Append(self, kRanks[rank]);
    bool buyable = Affordable(self) && (rank < 4 || Shop_Is(Shop_Game(g_var_finish), 1));
    SetBuyable(self, buyable);
    SetComplete(self, false);
}

// Row 3: the phone's SIM card from level 10; once owned it reads as bought.
void SimCardRow(CInstance* self)
{
    SetCost(self, 5);
    bool reached = AtLeast(Shop_Game(g_var_p_lvl), 10);
    if (reached) {
        SetIcon(self, 82);
        SetDescription(self, "Call to other worlds.");
    } else {
        Lock(self);
    }
    SetComplete(self, false);
    bool owned = Shop_Is(Shop_Game(g_var_cellphone), 1);
    // The level is tested again because a locked row's price of -1 would pass Affordable.
    if (Affordable(self) && !owned && AtLeast(Shop_Game(g_var_p_lvl), 10)) {
        SetBuyable(self, true);
        return;
    }
    if (owned) {
        Append(self, "\nAlready bought.");
        SetComplete(self, true);
    }
    SetBuyable(self, false);
}

struct Book {
    VariableNameEntry* rank;
    VariableNameEntry* copies;
    double icon;
    const char* description;
};
// Indexed by row minus SHOP_ROW_FIRST_BOOK, so row 4 takes the first entry and row 7 the last. The
// order must match kBookItems in shop_purchase.cpp and SHOP_BOOK_LABELS, or the shop would
// describe one book and sell another.
const Book kBooks[] = {
    {&g_var_g_rank, &g_var_training_manual, 71, "Become more grounded."},
    {&g_var_a_rank, &g_var_courage_book, 73, "Stand up for yourself."},
    {&g_var_t_rank, &g_var_healing_book, 74, "Practice your therapeutics."},
    {&g_var_o_rank, &g_var_optimism_book, 72, "Become more optimistic."},
};

// Rows 4 to 7: a book from companion rank 1 on, buyable until its stat is at the top rank.
void BookRow(CInstance* self, CInstance* other, const Book& book)
{
    SetCost(self, 5);
    bool unlocked = AtLeast(Shop_Game(g_var_vure_rank), 1);
    if (unlocked) {
        SetIcon(self, book.icon);
        SetDescription(self, book.description);
        AppendNumber(self, other, "\nHave bought ", Shop_Game(*book.copies), " copies.");
    } else {
        Lock(self);
    }
    double rank = Shop_Game(*book.rank);
    // At stat rank 4 the book can still be bought; at 5 this turns false and the completeness
    // below turns true.
    SetBuyable(self, Affordable(self) && AtLeast(Shop_Game(g_var_vure_rank), 1) && Shop_Compare(rank, 5) < 0);
    SetComplete(self, Shop_Is(rank, 5));
}

// Rows 8 and 9: the notes and the manual, bought once and read again afterwards.
void StoryRow(CInstance* self, int32_t row)
{
    bool notes = row == SHOP_ROW_NOTES;
    // The same ranks, 6 and 8, reveal the names of these rows in Shop_RowLabels.
    double unlockRank = notes ? 6 : 8;
    double count = Shop_Game(notes ? g_var_vure_notes : g_var_dizorezi_navigator_manual);
    SetCost(self, notes ? 7 : 8);
    if (AtLeast(Shop_Game(g_var_vure_rank), unlockRank)) {
        SetIcon(self, notes ? 75 : 127);
        SetDescription(self, notes ? "Read through Vure's notes." : "Learn how to build a UV.");
    } else {
        Lock(self);
    }
    SetComplete(self, false);
    // A purchase raises the counter in Shop_Confirm, so the next pass fails the test for 0 and the
    // row can't be sold twice.
    if (Affordable(self) && Shop_Is(count, 0) && AtLeast(Shop_Game(g_var_vure_rank), unlockRank)) {
        SetBuyable(self, true);
        return;
    }
    if (AtLeast(count, 1)) {
        Append(self, "\nCan read again.");
        SetComplete(self, true);
    }
    SetBuyable(self, false);
}

struct DevicePart {
    VariableNameEntry* made;
    VariableNameEntry* rank;
    double icon;
    const char* needed;
    const char* reached;
};
// Indexed by row minus SHOP_ROW_FIRST_PART, in the order of the last four entries of kStoryItems,
// which raise the same counters on purchase.
const DevicePart kParts[] = {
    {&g_var_dizorezi_navigator_pt1, &g_var_g_rank, 40, "#1. Requires MAX Grounding.", "#1. You have MAX Grounding."},
    {&g_var_dizorezi_navigator_pt2, &g_var_a_rank, 38, "#2. Requires MAX Adamance.", "#2. You have MAX Adamance."},
    {&g_var_dizorezi_navigator_pt3, &g_var_t_rank, 89, "#3. Requires MAX\n Therapeutics.",
     "#3. You have MAX\n Therapeutics."},
    {&g_var_dizorezi_navigator_pt4, &g_var_o_rank, 21, "#4. Requires MAX Optimism.", "#4. You have MAX Optimism."},
};

// Rows 10 to 13: a part of the navigation device, made without a price once the manual is owned and
// its stat is at the top rank.
void DevicePartRow(CInstance* self, const DevicePart& part)
{
    // With this price Affordable holds from 0 points up, and Bookkeeping takes nothing from the
    // points. The real conditions are the manual, the stat rank and the part not being made yet.
    SetCost(self, SHOP_NO_PRICE);
    bool manual = AtLeast(Shop_Game(g_var_dizorezi_navigator_manual), 1);
    double rank = Shop_Game(*part.rank);
    if (manual) {
        SetIcon(self, part.icon);
        SetDescription(self, Shop_Compare(rank, 5) < 0 ? part.needed : part.reached);
    } else {
        Lock(self);
    }
    SetComplete(self, false);
    bool made = Shop_Is(Shop_Game(*part.made), 1);
    if (Affordable(self) && !made && manual && AtLeast(rank, 5)) {
        SetBuyable(self, true);
        return;
    }
    if (made) {
        Append(self, "\nAlready made.");
        SetComplete(self, true);
    }
    SetBuyable(self, false);
}

// The index is the level already owned, so level 0 shows the first rank, the next one to buy.
const char* const kBoosterLabels[] = {"DMG BOOSTER I", "DMG BOOSTER II", "DMG BOOSTER III", "DMG BOOSTER IV"};

} // namespace

// A cursor that names no row leaves the item_ fields untouched. Shop_Confirm pairs the current
// cursor with the stored price, so this has to run between a cursor move and the next confirm, or
// one row would be bought at another's price.
void Shop_RowDetails(CInstance* self, CInstance* other)
{
    int32_t row = Shop_Row(Game_GetSelfReal(self, g_var_mpos));
    if (row == SHOP_ROW_SHIP_TUNING || row == SHOP_ROW_IMPROVE_ROF)
        UpgradeRow(self, row);
    else if (row == SHOP_ROW_DAMAGE_BOOSTER)
        DamageBoosterRow(self, other);
    else if (row == SHOP_ROW_SIM_CARD)
        SimCardRow(self);
    else if (row >= SHOP_ROW_FIRST_BOOK && row <= SHOP_ROW_LAST_BOOK)
        BookRow(self, other, kBooks[row - SHOP_ROW_FIRST_BOOK]);
    else if (row == SHOP_ROW_NOTES || row == SHOP_ROW_MANUAL)
        StoryRow(self, row);
    else if (row >= SHOP_ROW_FIRST_PART && row <= SHOP_ROW_LAST_PART)
        DevicePartRow(self, kParts[row - SHOP_ROW_FIRST_PART]);
    else if (row == SHOP_ROW_EXIT) {
        // The exit row keeps the icon, price and completeness of the row shown before.
        SetDescription(self, "");
        // Sends Shop_Confirm on to its exit branch. Left true from the row before, the confirm
        // would count as a purchase and deduct that row's old price.
        SetBuyable(self, false);
    }
}

void Shop_RowLabels(CInstance* self)
{
    Shop_SetLabel(self, SHOP_ROW_SHIP_TUNING, Shop_Is(Shop_Game(g_var_auto_fire_rof), 0) ? "SHIP TUNING I" : "SHIP TUNING II");
    Shop_SetLabel(self, SHOP_ROW_IMPROVE_ROF, Shop_Is(Shop_Game(g_var_improve_rof), 0) ? "IMPROVE ROF I" : "IMPROVE ROF II");
    // A booster level that is no whole rank below 4 keeps the label it had.
    double booster = Shop_Game(g_var_damage_booster);
    for (int32_t k = 0; k < 4; k++)
        if (Shop_Is(booster, k))
            Shop_SetLabel(self, SHOP_ROW_DAMAGE_BOOSTER, kBoosterLabels[k]);
    // Levels 4 and up share this label, so it stays once the last rank is bought.
    if (AtLeast(booster, 4))
        Shop_SetLabel(self, SHOP_ROW_DAMAGE_BOOSTER, "DMG BOOSTER V");
    Shop_SetLabel(self, SHOP_ROW_SIM_CARD, AtLeast(Shop_Game(g_var_p_lvl), 10) ? "SIM CARD" : SHOP_LOCKED_LABEL);

    // Until the SIM card is owned, rows 4 to 13 get the locked label on each call. The branch
    // below relies on that, since it leaves rows of unreached rank as they are.
    if (!Shop_Is(Shop_Game(g_var_cellphone), 1)) {
        for (int32_t row = SHOP_ROW_FIRST_BOOK; row <= SHOP_ROW_LAST_PART; row++)
            Shop_SetLabel(self, row, SHOP_LOCKED_LABEL);
    } else {
        for (int32_t row = SHOP_ROW_FIRST_BOOK; row <= SHOP_ROW_LAST_BOOK; row++)
            Shop_SetLabel(self, row, SHOP_BOOK_LABELS[row - SHOP_ROW_FIRST_BOOK]);
        // A row whose rank is not reached keeps the label it had.
        double rank = Shop_Game(g_var_vure_rank);
        if (AtLeast(rank, 6))
            Shop_SetLabel(self, SHOP_ROW_NOTES, "VURE'S NOTES");
        if (AtLeast(rank, 8))
            Shop_SetLabel(self, SHOP_ROW_MANUAL, SHOP_NAVIGATOR_LABELS[0]);
        for (int32_t row = SHOP_ROW_FIRST_PART; row <= SHOP_ROW_LAST_PART; row++) {
            // The label array starts with the manual at row 9, so row 10 reads entry 1 and row 13
            // entry 4.
            if (AtLeast(rank, 9))
                Shop_SetLabel(self, row, SHOP_NAVIGATOR_LABELS[row - SHOP_ROW_MANUAL]);
            else if (AtLeast(rank, 8))
                Shop_SetLabel(self, row, SHOP_LOCKED_LABEL);
        }
    }
    Shop_SetLabel(self, SHOP_ROW_EXIT, "EXIT (can also press A/ESC)");
}
