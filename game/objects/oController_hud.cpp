// The controller's Draw GUI handler: the main HUD. Each frame it reads the player's progress, the
// controller's own level and F. BOOST state, the enemy and the open flags of the shop and the menu, and
// draws one panel after the other with immediate draw calls. Between frames it keeps only the texts it
// showed, each with the values it was made from, so that a steady HUD makes no new text.
#include <cmath>

#include "game/game_targets.h"

namespace {

constexpr double WHITE = 16777215, BLACK = 0, GREY = 8421504, RED = 255, GREEN = 32768;
constexpr double CENTRE = 1, LEFT = -1;

// One draw call's context: the controller instance and the other instance of the event.
struct Hud {
    CInstance* self;
    CInstance* other;
};

void SetFont(const Hud& hud, double font)
{
    Game_CallReal(hud.self, hud.other, g_fn_draw_set_font, {font});
}

void SetAlign(const Hud& hud, double align)
{
    Game_CallReal(hud.self, hud.other, g_fn_draw_set_halign, {align});
}

void SetColour(const Hud& hud, double colour)
{
    Game_CallReal(hud.self, hud.other, g_fn_draw_set_colour, {colour});
}

void Text(const Hud& hud, double x, double y, const RValue* text)
{
    GameValue at(x), down(y);
    Game_CallDrop(hud.self, hud.other, g_fn_draw_text, {&at.v, &down.v, text});
}

void Text(const Hud& hud, double x, double y, const char* text)
{
    Text(hud, x, y, Game_StaticText(text));
}

void Sprite(const Hud& hud, double sprite, double x, double y)
{
    Game_CallReal(hud.self, hud.other, g_fn_draw_sprite, {sprite, 0, x, y});
}

// value / cap x 100 by the runtime's operators; a quotient that is not a number (0 / 0) is 0, so
// such a bar shows its background only. An infinite one is left to the bar's clamps.
double Amount(const RValue* value, const RValue* cap)
{
    GameValue quotient;
    RValue_Div(quotient.Out(), value, cap);
    GameValue hundred(100.0);
    RValue_MulAssign(&quotient.v, &hundred.v);
    double amount = RValue_Kind(&quotient.v) == VALUE_REAL ? quotient.v.real : RValue_ToReal(&quotient.v);
    return std::isnan(amount) ? 0 : amount;
}

// A bar filling from the left over its background, without border.
void Bar(const Hud& hud, double x1, double y1, double x2, double y2, double amount, double back, double from,
         double to)
{
    Game_CallReal(hud.self, hud.other, g_fn_draw_healthbar, {x1, y1, x2, y2, amount, back, from, to, -1, 1, -1});
}

// text += piece, where a piece that is not a string becomes one through `string`.
void Append(const Hud& hud, GameValue& text, const RValue* piece)
{
    if (RValue_Kind(piece) == VALUE_STRING) {
        RValue_AddAssign(&text.v, piece);
        return;
    }
    GameValue converted;
    Game_Call(hud.self, hud.other, converted, g_fn_string, {piece});
    RValue_AddAssign(&text.v, &converted.v);
}

void Append(const Hud& hud, GameValue& text, const char* piece)
{
    Append(hud, text, Game_StaticText(piece));
}

// A line that starts with a literal.
void Start(GameValue& text, const char* head)
{
    text.Set(Game_StaticText(head));
}

// `round` of a number, as a value.
void Round(const Hud& hud, GameValue& out, double x)
{
    GameValue value(x);
    Game_Call(hud.self, hud.other, out, g_fn_round, {&value.v});
}

// The thousands form without its "K": round(v / 100) / 10 as `string` writes it ("1", "1.20").
void AppendThousands(const Hud& hud, GameValue& text, const RValue* value)
{
    GameValue hundreds;
    Round(hud, hundreds, RValue_ToReal(value) / 100);
    GameValue thousands(RValue_ToReal(&hundreds.v) / 10);
    Append(hud, text, &thousands.v);
}

// A number of points: as it is below 1000, in thousands form with its "K" from 1000 on.
void AppendPoints(const Hud& hud, GameValue& text, const RValue* points)
{
    if (RValue_GreaterEqualInt(points, 1000)) {
        AppendThousands(hud, text, points);
        Append(hud, text, "K");
    } else {
        Append(hud, text, points);
    }
}

void Read(GameValue& out, int32_t object, const VariableNameEntry& variable)
{
    Game_GetObject(object, variable, out);
}

// The enemy-level selector, attack power, the current enemy with its bar, the manual damage, the
// rewind level and the attack-key hint, in the centre column.
void DrawCombatPanel(const Hud& hud)
{
    SetAlign(hud, CENTRE);
    static GameShownTexts s_levelLines, s_powerLines, s_titles, s_points, s_manualLines, s_rewindLines;
    GameValue level, scratch;
    Game_GetGlobal(g_var_enemylvl, level);
    Text(hud, 518, 20, Game_ShownText(s_levelLines, {&level.v}, scratch, [&](GameValue& line) {
        Start(line, "<- Q | Current Level: ");
        Append(hud, line, &level.v);
        Append(hud, line, " | E -> ");
    }));

    GameValue damage;
    Read(damage, OBJECT_oGame, g_var_c_dmg);
    Text(hud, 518, 470, Game_ShownText(s_powerLines, {&damage.v}, scratch, [&](GameValue& power) {
        Start(power, "ATK POWER: ");
        Append(hud, power, &damage.v);
        Append(hud, power, " DMG");
    }));
    SetAlign(hud, LEFT);

    if (Game_InstanceExists(hud.self, hud.other, OBJECT_oEnemy)) {
        GameValue shown, name;
        Game_GetSelf(hud.self, g_var_em_lvl_text, shown);
        Read(name, OBJECT_oEnemy, g_var_name);
        Text(hud, 464, 60, Game_ShownText(s_titles, {&shown.v, &name.v}, scratch, [&](GameValue& title) {
            Start(title, "Lv. ");
            Append(hud, title, &shown.v);
            Append(hud, title, " ");
            Append(hud, title, &name.v);
        }));
        Sprite(hud, 6, 462, 78);

        GameValue hp, maxHp;
        Read(hp, OBJECT_oEnemy, g_var_hp);
        Read(maxHp, OBJECT_oEnemy, g_var_max_hp);
        Text(hud, 574, 82, Game_ShownText(s_points, {&hp.v, &maxHp.v}, scratch, [&](GameValue& points) {
            Start(points, "");
            if (RValue_LessInt(&maxHp.v, 100000)) {
                GameValue rounded;
                Round(hud, rounded, RValue_ToReal(&hp.v));
                Append(hud, points, &rounded.v);
                Append(hud, points, " / ");
                Append(hud, points, &maxHp.v);
            } else {
                AppendThousands(hud, points, &hp.v);
                Append(hud, points, "K / ");
                AppendThousands(hud, points, &maxHp.v);
                Append(hud, points, "K");
            }
        }));

        GameValue zero(0.0), left;
        Game_Call(hud.self, hud.other, left, g_fn_max, {&hp.v, &zero.v});
        Bar(hud, 464, 80, 564, 95, Amount(&left.v, &maxHp.v), GREY, RED, GREEN);
    }

    SetAlign(hud, CENTRE);
    GameValue manualDamage;
    Game_GetSelf(hud.self, g_var_m_dmg, manualDamage);
    Text(hud, 518, 500, Game_ShownText(s_manualLines, {&manualDamage.v}, scratch, [&](GameValue& manual) {
        Start(manual, "M. DAMAGE: ");
        Append(hud, manual, &manualDamage.v);
        Append(hud, manual, " DMG");
    }));

    GameValue ascension;
    Read(ascension, OBJECT_oGame, g_var_ascend_lvl);
    if (RValue_GreaterInt(&ascension.v, 0)) {
        Text(hud, 518, 745, Game_ShownText(s_rewindLines, {&ascension.v}, scratch, [&](GameValue& rewind) {
            GameValue boost;
            Start(rewind, "REWIND LVL. ");
            Append(hud, rewind, &ascension.v);
            Append(hud, rewind, " (");
            Round(hud, boost, 1 + RValue_ToReal(&ascension.v) / 100);
            Append(hud, rewind, &boost.v);
            Append(hud, rewind, "x XP BOOST)");
        }));
    }

    GameValue key;
    Game_GetGlobal(g_var_manual_key, key);
    Text(hud, 518, 530, RValue_EqualsInt(&key.v, 32) ? "<Spacebar> to Attack" : "<Left Mouse Button> to Attack");
    SetAlign(hud, LEFT);
}

// The player's level, ability and shop points, and the experience bar, in the left column.
void DrawPlayerPanel(const Hud& hud)
{
    GameValue level, ap, sp;
    Read(level, OBJECT_oGame, g_var_p_lvl);
    Read(ap, OBJECT_oGame, g_var_ap);
    Read(sp, OBJECT_oGame, g_var_sp);

    // Once the three shop upgrades are complete, shop points have nothing left to buy.
    GameValue autoFire, rateOfFire, booster;
    Read(autoFire, OBJECT_oGame, g_var_auto_fire_rof);
    Read(rateOfFire, OBJECT_oGame, g_var_improve_rof);
    Read(booster, OBJECT_oGame, g_var_damage_booster);
    bool shopDone = RValue_EqualsInt(&autoFire.v, 2) && RValue_EqualsInt(&rateOfFire.v, 2)
                    && RValue_EqualsInt(&booster.v, 5);
    static GameShownTexts s_lines;
    GameValue scratch, done(shopDone ? 1.0 : 0.0);
    Text(hud, 140, 292, Game_ShownText(s_lines, {&level.v, &ap.v, &sp.v, &done.v}, scratch, [&](GameValue& line) {
        Start(line, "PLv. ");
        Append(hud, line, &level.v);
        Append(hud, line, " | AP: ");
        AppendPoints(hud, line, &ap.v);
        if (!shopDone) {
            Append(hud, line, " | SP: ");
            AppendPoints(hud, line, &sp.v);
        }
    }));

    GameValue xp, needed;
    Read(xp, OBJECT_oGame, g_var_p_xp);
    Read(needed, OBJECT_oGame, g_var_p_max_xp);
    Bar(hud, 48, 310, 260, 330, Amount(&xp.v, &needed.v), BLACK, WHITE, WHITE);
}

// A clock or date number: its text, after a "0" when it is 9 or less and zeroPad asks for one.
void AppendCalendar(const Hud& hud, GameValue& text, const RValue* number, bool zeroPad)
{
    if (zeroPad && RValue_LessEqualInt(number, 9))
        Append(hud, text, "0");
    Append(hud, text, number);
}

// The version label, the status label, the clock and the date; it leaves font 2, left and white.
void DrawStatusBlock(const Hud& hud, const RValue* shopPause)
{
    SetColour(hud, BLACK);
    SetFont(hud, 1);
    Text(hud, 98, 90, "V1.07");
    SetFont(hud, 2);
    SetAlign(hud, CENTRE);

    const char* status = "=ACTIVE=";
    GameValue menuPause;
    if (RValue_EqualsInt(shopPause, 1)) {
        status = "=SHOPPING=";
    } else {
        Read(menuPause, OBJECT_oMenu, g_var_pause);
        if (RValue_EqualsInt(&menuPause.v, 1))
            status = "=OPTIONS=";
        else if (Game_InstanceExists(hud.self, hud.other, OBJECT_obj_textbox))
            status = "=IN CALL=";
    }
    Text(hud, 142, 160, status);
    SetAlign(hud, LEFT);

    static GameShownTexts s_clocks, s_dates;
    GameValue hour, minute, second, scratch;
    Game_GetSelf(hud.self, g_var_current_hour, hour);
    Game_GetSelf(hud.self, g_var_current_minute, minute);
    Game_GetSelf(hud.self, g_var_current_second, second);
    Text(hud, 145, 105, Game_ShownText(s_clocks, {&hour.v, &minute.v, &second.v}, scratch, [&](GameValue& clock) {
        Start(clock, "");
        AppendCalendar(hud, clock, &hour.v, true);
        Append(hud, clock, ":");
        AppendCalendar(hud, clock, &minute.v, true);
        Append(hud, clock, ".");
        AppendCalendar(hud, clock, &second.v, true);
    }));

    SetFont(hud, 3);
    GameValue order, day, month, year;
    Game_GetGlobal(g_var_day_month, order);
    bool monthFirst = RValue_EqualsInt(&order.v, 0);
    Game_GetSelf(hud.self, g_var_current_day, day);
    Game_GetSelf(hud.self, g_var_current_month, month);
    Game_GetSelf(hud.self, g_var_current_year, year);
    const RValue* leading = monthFirst ? &month.v : &day.v;
    const RValue* middle = monthFirst ? &day.v : &month.v;
    Text(hud, 87, 130, Game_ShownText(s_dates, {leading, middle, &year.v}, scratch, [&](GameValue& date) {
        Start(date, "");
        AppendCalendar(hud, date, leading, false);
        Append(hud, date, "/");
        AppendCalendar(hud, date, middle, false);
        Append(hud, date, "/");
        AppendCalendar(hud, date, &year.v, false);
    }));
    SetFont(hud, 2);
    SetColour(hud, -1);
}

// One slot of the cooldown strip: the ability's level, icon and its counter and length on oGame.
struct CooldownSlot {
    const VariableNameEntry* level;
    double sprite, x, y;
    const VariableNameEntry* counter;
    const VariableNameEntry* length;
};

// Eight icons with their cooldown bars in two rows of four; an ability not owned leaves its slot empty.
void DrawCooldownStrip(const Hud& hud)
{
    const CooldownSlot slots[] = {
        {&g_var_autofire, 87, 45, 370, &g_var_autofire_c, &g_var_autofire_c_m},
        {&g_var_turret_l, 88, 95, 370, &g_var_turret_c, &g_var_turret_c_m},
        {&g_var_turret_r, 90, 145, 370, &g_var_turret_c, &g_var_turret_c_m},
        {&g_var_support_strike, 91, 195, 370, &g_var_support_strike_c, &g_var_support_strike_c_m},
        {&g_var_grenade_launcher, 125, 45, 430, &g_var_grenade_c, &g_var_grenade_c_m},
        {&g_var_conjured_sword, 124, 95, 430, &g_var_conjured_sword_c, &g_var_conjured_sword_c_m},
        {&g_var_laser_beam, 11, 145, 430, &g_var_laser_c, &g_var_laser_c_m},
        {&g_var_blackhole_launcher, 105, 195, 430, &g_var_blackhole_c, &g_var_blackhole_c_m},
    };
    for (const CooldownSlot& slot : slots) {
        GameValue level;
        Read(level, OBJECT_oGame, *slot.level);
        if (!RValue_GreaterInt(&level.v, 0))
            continue;
        Sprite(hud, slot.sprite, slot.x, slot.y);
        GameValue counter, length;
        Read(counter, OBJECT_oGame, *slot.counter);
        Read(length, OBJECT_oGame, *slot.length);
        Bar(hud, slot.x + 1, slot.y + 32, slot.x + 31, slot.y + 43, Amount(&counter.v, &length.v), BLACK, WHITE,
            WHITE);
    }
}

// One companion stat row: label, bar and rank.
struct StatRow {
    const char* label;
    double y;
    const VariableNameEntry* value;
    const VariableNameEntry* cap;
    const VariableNameEntry* rank;
};

// The F. BOOST gauge: active, ready or charging, the first that applies.
void DrawBoostGauge(const Hud& hud)
{
    GameValue active, ready;
    Game_GetSelf(hud.self, g_var_f_boost_a, active);
    Game_GetSelf(hud.self, g_var_f_boost_r, ready);
    const char* text;
    double amount, from, to;
    if (RValue_EqualsInt(&active.v, 1)) {
        GameValue left, full;
        Game_GetSelf(hud.self, g_var_f_boost_duration, left);
        Game_GetSelf(hud.self, g_var_f_boost_duration_max, full);
        text = "MASH THE ATK KEY!";
        amount = Amount(&left.v, &full.v);
        from = RED;
        to = RED;
    } else if (RValue_EqualsInt(&ready.v, 1)) {
        GameValue sweep, sweepLength;
        Game_GetSelf(hud.self, g_var_f_boost, sweep);
        Game_GetSelf(hud.self, g_var_f_boost_max, sweepLength);
        text = "TIME THE F.BOOST!";
        amount = Amount(&sweep.v, &sweepLength.v);
        from = WHITE;
        to = RED;
    } else {
        GameValue charged, speed, needed;
        Game_GetSelf(hud.self, g_var_f_boost_timer, charged);
        Game_GetSelf(hud.self, g_var_room_speed, speed);
        GameValue hundred(100.0);
        RValue_Mul(needed.Out(), &speed.v, &hundred.v);
        text = "F.BOOST CHARGING";
        amount = Amount(&charged.v, &needed.v);
        from = GREY;
        to = WHITE;
    }
    Text(hud, 151, 687, text);
    Bar(hud, 40, 704, 265, 724, amount, BLACK, from, to);
}

// The four companion stats, the link rank, the F. BOOST gauge from rank 5 and the rank bonus.
void DrawCompanionPanel(const Hud& hud, const RValue* rank)
{
    const StatRow rows[] = {
        {"G:", 524, &g_var_grounding, &g_var_grounding_max, &g_var_g_rank},
        {"A:", 554, &g_var_adamant, &g_var_adamant_max, &g_var_a_rank},
        {"T:", 584, &g_var_therapeutic, &g_var_therapeutic_max, &g_var_t_rank},
        {"O:", 614, &g_var_optimistic, &g_var_optimistic_max, &g_var_o_rank},
    };
    SetAlign(hud, LEFT);
    static GameShownTexts s_ranks, s_links, s_bonuses;
    GameValue scratch;
    for (const StatRow& row : rows) {
        Text(hud, 16, row.y, row.label);
        GameValue value, cap, statRank;
        Read(value, OBJECT_oGame, *row.value);
        Read(cap, OBJECT_oGame, *row.cap);
        Bar(hud, 48, row.y - 4, 260, row.y + 16, Amount(&value.v, &cap.v), BLACK, WHITE, WHITE);
        Read(statRank, OBJECT_oGame, *row.rank);
        Text(hud, 270, row.y, Game_ShownText(s_ranks, {&statRank.v}, scratch, [&](GameValue& rankText) {
            Start(rankText, "");
            Append(hud, rankText, &statRank.v);
        }));
    }
    SetAlign(hud, CENTRE);
    Text(hud, 212, 652, Game_ShownText(s_links, {rank}, scratch, [&](GameValue& link) {
        Start(link, "RANK ");
        Append(hud, link, rank);
    }));

    if (RValue_GreaterEqualInt(rank, 5))
        DrawBoostGauge(hud);

    GameValue therapy;
    Read(therapy, OBJECT_oGame, g_var_t_rank);
    if (RValue_LessInt(&therapy.v, 5)) {
        GameValue level;
        Read(level, OBJECT_oGame, g_var_p_lvl);
        Text(hud, 151, 742, Game_ShownText(s_bonuses, {&level.v}, scratch, [&](GameValue& bonus) {
            Start(bonus, "R. Bonus: ");
            Append(hud, bonus, &level.v);
            Append(hud, bonus, " AP");
        }));
    } else {
        Text(hud, 151, 742, "R. Bonus: COMPLETE");
    }
}

} // namespace

GAME_FUNCTION(qsl_Object_oController_Draw_64)
{
    GAME_FRAME();
    const Hud hud{self, other};
    SetFont(hud, 2);
    // During the rewind the screen belongs to its sequence.
    GameValue rewindsLeft;
    Read(rewindsLeft, OBJECT_oMenu, g_var_times_to_rewind);
    if (!RValue_GreaterInt(&rewindsLeft.v, 0))
        return;

    GameValue shopPause;
    Read(shopPause, OBJECT_oShop, g_var_pause);
    if (RValue_EqualsInt(&shopPause.v, 0)) {
        GameValue menuPause;
        Read(menuPause, OBJECT_oMenu, g_var_pause);
        if (RValue_EqualsInt(&menuPause.v, 0))
            DrawCombatPanel(hud);
    }
    SetAlign(hud, CENTRE);
    DrawPlayerPanel(hud);
    DrawStatusBlock(hud, &shopPause.v);
    DrawCooldownStrip(hud);

    GameValue rank;
    Read(rank, OBJECT_oGame, g_var_vure_rank);
    if (RValue_GreaterEqualInt(&rank.v, 1)) {
        DrawCompanionPanel(hud, &rank.v);
        SetAlign(hud, LEFT);
        SetFont(hud, -1);
    }
}
