// What the eight ability buttons share: one design over a table of members. A button buys levels of
// one automatic ability on oGame with ability points, sells them back once the game is finished,
// prices the next level and draws its name, price, level and tooltip on the GUI layer.
#pragma once
#include "game/game_targets.h"

struct AbilityButton {
    int32_t object;                    // the button's own object; its first instance anchors the tooltip
    const VariableNameEntry* level;    // the ability's level on oGame
    const VariableNameEntry* revealer; // another level that lifts the question marks too, or null
    double hotkey;                     // bought with the mouse elsewhere
    double startPrice;                 // price and refund until the first price block
    double flatTop;                    // the highest level of the flat tier
    double flatPrice;
    double lowBase;                    // base from the lower companion rank on
    double fullBase;
    const char* bought;                // followed by the new level
    const char* sold;
    const char* label;
    const char* mystery;               // shown instead of the label while the ability is unknown; null: never
    double labelOffset;
    double panelOffset;                // the tooltip panel's y from the anchor; its text 12 px below
    const char* describeOwned;
    const char* describeUnowned;
    bool resetsFont;
};

// Price of level n's purchase, and the refund for selling level n: above the flat tier, the price
// of level n - 1 by the formula.
double AbilityButton_Price(CInstance* self, CInstance* other, const AbilityButton& button, double level);
double AbilityButton_Refund(CInstance* self, CInstance* other, const AbilityButton& button, double level);

void AbilityButton_Create(CInstance* self, const AbilityButton& button);
void AbilityButton_Step(CInstance* self, CInstance* other, const AbilityButton& button);
void AbilityButton_DrawGui(CInstance* self, CInstance* other, const AbilityButton& button);

// Whether the mouse, in room coordinates, lies inside self's collision mask.
bool AbilityButton_MouseOver(CInstance* self, CInstance* other);
