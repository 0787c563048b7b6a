// The ability buttons' shared Create, Step and Draw GUI over a member row.
#include "game/objects/ability_button.h"

#include "game/scripts/save_scripts.h"

#include <cstring>

namespace {

constexpr double BUY_KEY = 66, SELL_KEY = 82, MB_LEFT = 1, MB_RIGHT = 2;
constexpr double LOG_STEPS = 120, LOWER_PRICE_RANK = 4, PRICE_STEP = 0.2;
constexpr double AFFORDABLE_COLOUR = 2606733, SHORT_COLOUR = 255, TOOLTIP_COLOUR = 0;
constexpr double HUD_FONT = 2, TOOLTIP_SPRITE = 94;
// The price and the level end this far inside the right edge of the button's sprite.
constexpr double TEXT_INSET = 4;

bool Held(CInstance* self, CInstance* other, const FunctionRefEntry& check, double input)
{
    return Game_CallReal(self, other, check, {input}) != 0;
}

double Level(const AbilityButton& button)
{
    return Game_GetObjectReal(OBJECT_oGame, *button.level);
}

void AddToGame(const VariableNameEntry& variable, double amount)
{
    Game_SetObjectReal(OBJECT_oGame, variable, Game_GetObjectReal(OBJECT_oGame, variable) + amount);
}

// text + string(x).
void Join(CInstance* self, CInstance* other, GameValue& out, const char* text, double x, const char* after = "")
{
    GameValue number(x), digits, joined;
    Game_Call(self, other, digits, g_fn_string, {&number.v});
    RValue_Add(joined.Out(), Game_StaticText(text), &digits.v);
    RValue_Add(out.Out(), &joined.v, Game_StaticText(after));
}

// The same text as shown by one place of the Draw GUI, held for x by that place's texts.
const RValue* ShownJoin(CInstance* self, CInstance* other, GameShownTexts& texts, GameValue& scratch, const char* text,
                        double x, const char* after)
{
    GameValue number(x);
    return Game_ShownText(texts, {&number.v}, scratch,
                          [&](GameValue& out) { Join(self, other, out, text, x, after); });
}

void SetFrame(CInstance* self, double frame)
{
    Game_SetSelfReal(self, g_var_image_index, frame);
}

// The confirm sound, then the purchase sound.
void PlaySounds(CInstance* self, CInstance* other)
{
    Game_CallReal(self, other, g_fn_audio_play_sound, {8, 5, 0});
    Game_CallReal(self, other, g_fn_audio_play_sound, {14, 3, 0});
}

// The message followed by the level, in the log for 120 steps.
void Post(CInstance* self, CInstance* other, const char* message, double level)
{
    GameValue text;
    Join(self, other, text, message, level);
    Game_PostLogFor(&text.v, LOG_STEPS);
}

void Purchase(CInstance* self, CInstance* other, const AbilityButton& button)
{
    double price = Game_GetSelfReal(self, g_var_total_cost);
    PlaySounds(self, other);
    AddToGame(g_var_ap, -price);
    AddToGame(g_var_total_ap_spent, price);
    AddToGame(*button.level, 1);
    Post(self, other, button.bought, Level(button));
    SetFrame(self, 1);
    Game_CallScriptDrop(self, other, qsl_Script_check_achievement);
}

void Sale(CInstance* self, CInstance* other, const AbilityButton& button)
{
    PlaySounds(self, other);
    AddToGame(g_var_ap, Game_GetSelfReal(self, g_var_total_refund_cost));
    AddToGame(*button.level, -1);
    Post(self, other, button.sold, Level(button));
    SetFrame(self, 1);
}

void DrawText(CInstance* self, CInstance* other, double x, double y, const RValue* text)
{
    GameValue at(x), down(y);
    Game_CallDrop(self, other, g_fn_draw_text, {&at.v, &down.v, text});
}

// Widths of the texts the buttons drew lately: measuring lays the text out anew each time, and the
// buttons draw the same few texts every frame. A text too long to keep is measured each time.
struct MeasuredText {
    char text[48];
    double width;
};
MeasuredText s_measured[16];
int32_t s_nextMeasured;

double MeasuredWidth(CInstance* self, CInstance* other, const RValue* text)
{
    const char* shown = RValue_Kind(text) == VALUE_STRING && text->str && text->str->text ? text->str->text : nullptr;
    if (shown) {
        for (const MeasuredText& kept : s_measured)
            if (kept.text[0] && std::strcmp(kept.text, shown) == 0)
                return kept.width;
    }
    GameValue measured;
    Game_Call(self, other, measured, g_fn_string_width, {text});
    double width = RValue_ToReal(&measured.v);
    if (shown && std::strlen(shown) < sizeof s_measured[0].text) {
        MeasuredText& kept = s_measured[s_nextMeasured];
        s_nextMeasured = (s_nextMeasured + 1) % 16;
        std::strcpy(kept.text, shown);
        kept.width = width;
    }
    return width;
}

// A text that would run past `right` is drawn smaller, from the same corner, so that it ends there.
void DrawTextWithin(CInstance* self, CInstance* other, double x, double y, const RValue* text, double right)
{
    double width = MeasuredWidth(self, other, text);
    if (Game_CompareReal(x + width, right) <= 0) {
        DrawText(self, other, x, y, text);
        return;
    }
    double scale = (right - x) / width;
    GameValue at(x), down(y), across(scale), up(scale), angle(0.0);
    // Glyphs shrunk without filtering lose whole rows and columns (a T loses its bar).
    double filtered = Game_CallReal(self, other, g_fn_gpu_get_texfilter);
    Game_CallReal(self, other, g_fn_gpu_set_texfilter, {1});
    Game_CallDrop(self, other, g_fn_draw_text_transformed, {&at.v, &down.v, text, &across.v, &up.v, &angle.v});
    Game_CallReal(self, other, g_fn_gpu_set_texfilter, {filtered});
}

} // namespace

bool AbilityButton_MouseOver(CInstance* self, CInstance* other)
{
    return Game_CallReal(self, other, g_fn_position_meeting,
                         {Game_GetSelfReal(self, g_var_mouse_x), Game_GetSelfReal(self, g_var_mouse_y),
                          Game_GetSelfReal(self, g_var_id)}) != 0;
}

namespace {

// Above the flat tier a level costs a fifth of the base more per level, the base lower from the
// companion rank on.
double Formula(CInstance* self, CInstance* other, const AbilityButton& button, double level)
{
    // The rank compared as the value it is: an undefined rank is not at least 4 and raises nothing.
    GameValue rank, threshold(LOWER_PRICE_RANK);
    Game_GetObject(OBJECT_oGame, g_var_vure_rank, rank);
    bool lower = CompiledCode_Compare(&rank.v, &threshold.v) >= 0;
    double base = lower ? button.lowBase : button.fullBase;
    return Game_CallReal(self, other, g_fn_round, {base * (1 + level * PRICE_STEP)});
}

} // namespace

double AbilityButton_Price(CInstance* self, CInstance* other, const AbilityButton& button, double level)
{
    if (Game_CompareReal(level, button.flatTop) <= 0)
        return button.flatPrice;
    return Formula(self, other, button, level);
}

// Above the flat tier selling level n gives back the formula's price of level n - 1 even where that
// level lies in the flat tier, so the first level above the tier pays back more than its flat price.
double AbilityButton_Refund(CInstance* self, CInstance* other, const AbilityButton& button, double level)
{
    if (Game_CompareReal(level, button.flatTop) <= 0)
        return button.flatPrice;
    return Formula(self, other, button, level - 1);
}

void AbilityButton_Create(CInstance* self, const AbilityButton& button)
{
    Game_SetSelfReal(self, g_var_image_index, 0);
    Game_SetSelfReal(self, g_var_image_speed, 0);
    Game_SetSelfReal(self, g_var_can_buy, 0);
    Game_SetSelfReal(self, g_var_total_cost, button.startPrice);
    Game_SetSelfReal(self, g_var_total_refund_cost, button.startPrice);
}

// Affordability, purchase, sale, prices. The frame may be set several times a step; the sale block,
// when it runs, has the last word. A purchase and a sale take the prices the previous step left.
void AbilityButton_Step(CInstance* self, CInstance* other, const AbilityButton& button)
{
    bool affordable = Game_CompareReal(Game_GetObjectReal(OBJECT_oGame, g_var_ap), Game_GetSelfReal(self, g_var_total_cost)) >= 0;
    Game_SetSelfReal(self, g_var_can_buy, affordable ? 1 : 0);

    if (affordable) {
        if (AbilityButton_MouseOver(self, other)) {
            if (!Held(self, other, g_fn_mouse_check_button, MB_RIGHT))
                SetFrame(self, 1);
            if (Held(self, other, g_fn_mouse_check_button, MB_LEFT) || Held(self, other, g_fn_keyboard_check, BUY_KEY))
                SetFrame(self, 2);
            if (Held(self, other, g_fn_mouse_check_button_released, MB_LEFT) ||
                Held(self, other, g_fn_keyboard_check_released, BUY_KEY))
                Purchase(self, other, button);
        } else if (Held(self, other, g_fn_keyboard_check, button.hotkey)) {
            SetFrame(self, 2);
        } else if (Held(self, other, g_fn_keyboard_check_released, button.hotkey)) {
            Purchase(self, other, button);
        } else {
            SetFrame(self, 0);
        }
    } else {
        SetFrame(self, 3);
    }

    bool owned = Game_CompareReal(Level(button), 0) > 0;
    if (owned && Game_CompareReal(Game_GetObjectReal(OBJECT_oGame, g_var_finish), 1) == 0) {
        if (AbilityButton_MouseOver(self, other)) {
            if (!Held(self, other, g_fn_mouse_check_button, MB_LEFT))
                SetFrame(self, 1);
            if (Held(self, other, g_fn_mouse_check_button, MB_RIGHT) || Held(self, other, g_fn_keyboard_check, SELL_KEY))
                SetFrame(self, 2);
            if (Held(self, other, g_fn_mouse_check_button_released, MB_RIGHT) ||
                Held(self, other, g_fn_keyboard_check_released, SELL_KEY))
                Sale(self, other, button);
        } else {
            SetFrame(self, 0);
        }
    }

    double level = Level(button);
    Game_SetSelfReal(self, g_var_total_cost, AbilityButton_Price(self, other, button, level));
    Game_SetSelfReal(self, g_var_total_refund_cost, AbilityButton_Refund(self, other, button, level));
}

// The name (or its question marks), the price and the level in the affordability colour, and under the
// mouse the tooltip; all only while the HUD is shown.
void AbilityButton_DrawGui(CInstance* self, CInstance* other, const AbilityButton& button)
{
    if (Game_CompareReal(Game_GetObjectReal(OBJECT_oMenu, g_var_times_to_rewind), 0) <= 0)
        return;
    F_EventInherited(self, other);
    Game_CallReal(self, other, g_fn_draw_set_font, {HUD_FONT});
    GameValue canBuy;
    Game_GetSelf(self, g_var_can_buy, canBuy);
    Game_CallReal(self, other, g_fn_draw_set_colour, {Game_True(&canBuy.v) ? AFFORDABLE_COLOUR : SHORT_COLOUR});

    double x = Game_GetSelfReal(self, g_var_x), y = Game_GetSelfReal(self, g_var_y);
    double level = Level(button), cost = Game_GetSelfReal(self, g_var_total_cost);
    bool known = !button.mystery || Game_CompareReal(level, 0) > 0 ||
                 (button.revealer && Game_CompareReal(Game_GetObjectReal(OBJECT_oGame, *button.revealer), 0) > 0) ||
                 Game_CompareReal(Game_GetObjectReal(OBJECT_oGame, g_var_ap), cost) >= 0 ||
                 Game_CompareReal(Game_GetObjectReal(OBJECT_oGame, g_var_finish), 1) == 0;
    DrawText(self, other, x + 80, y + button.labelOffset, Game_StaticText(known ? button.label : button.mystery));

    static GameShownTexts s_thousandsPrices, s_prices, s_levels;
    GameValue scratch;
    const RValue* price;
    double column = x + 180;
    if (Game_CompareReal(cost, 999) > 0) {
        column = x + 172;
        double thousands = Game_CallReal(self, other, g_fn_round, {cost}) / 100 / 10;
        price = ShownJoin(self, other, s_thousandsPrices, scratch, "COST: ", thousands, "K AP");
    } else {
        price = ShownJoin(self, other, s_prices, scratch, "COST: ", cost, " AP");
    }
    double right = x + Game_CallReal(self, other, g_fn_sprite_get_width, {Game_GetSelfReal(self, g_var_sprite_index)}) -
                   TEXT_INSET;
    DrawTextWithin(self, other, column, y + 40, price, right);
    DrawTextWithin(self, other, column, y + 10, ShownJoin(self, other, s_levels, scratch, "Lv. ", level, ""), right);

    if (AbilityButton_MouseOver(self, other)) {
        double anchorX = Game_GetObjectReal(button.object, g_var_x);
        double panelY = Game_GetObjectReal(button.object, g_var_y) + button.panelOffset;
        Game_CallReal(self, other, g_fn_draw_sprite, {TOOLTIP_SPRITE, 0, anchorX, panelY});
        Game_CallReal(self, other, g_fn_draw_set_colour, {TOOLTIP_COLOUR});
        const char* description = Game_CompareReal(level, 0) > 0 ? button.describeOwned : button.describeUnowned;
        DrawText(self, other, anchorX - 216, panelY + 12, Game_StaticText(description));
    }
    Game_CallReal(self, other, g_fn_draw_set_colour, {-1});
    if (button.resetsFont)
        Game_CallReal(self, other, g_fn_draw_set_font, {-1});
}
