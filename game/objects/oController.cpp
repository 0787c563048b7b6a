// The object oController: it sets up and runs the play room. Its step is eleven sections in a fixed
// order; its user event 0 derives the ability cooldown lengths. The HUD it draws lives in
// oController_hud.cpp.
#include <cmath>
#include <string>

#include "game/game_targets.h"
#include "game/objects/key_codes.h"
#include "game/scripts/save_scripts.h"

GAME_FUNCTION(qsl_Script_call_script);
GAME_FUNCTION(qsl_Script_pelmo_murmel_set_details);
GAME_FUNCTION(qsl_Script_pelmo_murmel_set_state);
GAME_FUNCTION(qsl_Script_pelmo_murmel_set_large_image);

namespace {

constexpr double SOUND_BOOST_GRANTED = 16, SOUND_BOOST_FAILED = 17;
constexpr double LOG_TIME = 240, BOOST_LOG_TIME = 360;
constexpr double SPAWN_X = 518, SPAWN_Y = 130;

// The runtime's ordering of two numbers under its epsilon; -2 when either is no number, which every
// test below treats as false.
int Order(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return -2;
    return Game_CompareReal(a, b);
}
bool Eq(double a, double b) { return Order(a, b) == 0; }
bool Gt(double a, double b) { return Order(a, b) == 1; }
bool Lt(double a, double b) { return Order(a, b) == -1; }
bool Ge(double a, double b) { int o = Order(a, b); return o == 0 || o == 1; }
bool Le(double a, double b) { int o = Order(a, b); return o == 0 || o == -1; }

double Game(const VariableNameEntry& variable) { return Game_GetObjectReal(OBJECT_oGame, variable); }
void SetGame(const VariableNameEntry& variable, double x) { Game_SetObjectReal(OBJECT_oGame, variable, x); }
bool Owned(const VariableNameEntry& level) { return Gt(Game(level), 0); }

// oGame's companion rank against a number by the value comparison itself: an undefined rank is
// neither below, equal to nor above any number and raises nothing; a text raises as that comparison does.
int ValueOrder(const GameValue& value, double x)
{
    RValue number = Game_Number(x);
    return CompiledCode_Compare(&value.v, &number);
}
bool AtLeast(const GameValue& value, double x) { int o = ValueOrder(value, x); return o == 0 || o == 1; }
void CompanionRank(GameValue& rank) { Game_GetObject(OBJECT_oGame, g_var_vure_rank, rank); }
bool RankAtLeast(double x)
{
    GameValue rank;
    CompanionRank(rank);
    return AtLeast(rank, x);
}
bool RankBelow(double x)
{
    GameValue rank;
    CompanionRank(rank);
    return ValueOrder(rank, x) == -1;
}

double RoomSpeed(CInstance* self) { return Game_GetSelfReal(self, g_var_room_speed); }

double Round(CInstance* self, double x) { return Game_CallReal(self, self, g_fn_round, {x}); }

bool Called(CInstance* self, const FunctionRefEntry& function, std::initializer_list<double> arguments)
{
    double answer = Game_CallReal(self, self, function, arguments);
    return !std::isnan(answer) && answer > 0.5;
}

// A line onto the message log with its display time.
void PostLog(const char* text, double time)
{
    GameValue line(text);
    Game_SetObject(OBJECT_Console, g_var_log, &line.v);
    GameValue count, timer;
    Game_GetObject(OBJECT_Console, g_var_logcount, count);
    RValue_AddAssignReal(&count.v, 1);
    Game_SetObject(OBJECT_Console, g_var_logcount, &count.v);
    Game_GetObject(OBJECT_Console, g_var_logtimer, timer);
    RValue_AddAssignReal(&timer.v, time);
    Game_SetObject(OBJECT_Console, g_var_logtimer, &timer.v);
}

// `string` of a value, as a held text.
void Text(CInstance* self, const RValue* value, GameValue& out)
{
    Game_Call(self, self, out, g_fn_string, {value});
}
void TextOfReal(CInstance* self, double x, GameValue& out)
{
    GameValue value(x);
    Text(self, &value.v, out);
}
std::string Joined(std::initializer_list<const char*> parts)
{
    std::string text;
    for (const char* part : parts)
        text += part ? part : "";
    return text;
}

// One step of a held key that moves the enemy level by `change`: the press moves it, the hold repeats
// after ten steps and then every second step, the release ends the hold.
void LevelKey(CInstance* self, double key, double change)
{
    if (Called(self, g_fn_keyboard_check_pressed, {key})) {
        Game_SetGlobalReal(g_var_enemylvl, Game_GetGlobalReal(g_var_enemylvl) + change);
        Game_SetSelfReal(self, g_var_hold, 1);
        Game_SetSelfReal(self, g_var_holdTimer, 10);
    } else if (Called(self, g_fn_keyboard_check, {key})) {
        if (Eq(Game_GetSelfReal(self, g_var_hold), 1)) {
            double timer = Game_GetSelfReal(self, g_var_holdTimer) - 1;
            Game_SetSelfReal(self, g_var_holdTimer, timer);
            if (Le(timer, 0)) {
                Game_SetGlobalReal(g_var_enemylvl, Game_GetGlobalReal(g_var_enemylvl) + change);
                Game_SetSelfReal(self, g_var_holdTimer, 2);
            }
        }
    } else if (Called(self, g_fn_keyboard_check_released, {key})) {
        Game_SetSelfReal(self, g_var_hold, 0);
    }
}

// Section 1: Q lowers the enemy level down to 1, E raises it up to the player level.
void StepLevelKeys(CInstance* self)
{
    if (Gt(Game_GetGlobalReal(g_var_enemylvl), 1))
        LevelKey(self, KEY_Q, -1);
    if (Lt(Game_GetGlobalReal(g_var_enemylvl), Game(g_var_p_lvl)))
        LevelKey(self, KEY_E, +1);
}

// Section 2: the enemy in play shows its level; without one a new enemy takes the spawn point.
void StepEnemyPresence(CInstance* self)
{
    if (Game_InstanceExists(self, self, OBJECT_oEnemy)) {
        static GameShownTexts s_levels;
        GameValue level, scratch;
        Game_GetObject(OBJECT_oEnemy, g_var_lvl, level);
        const RValue* text =
            Game_ShownText(s_levels, {&level.v}, scratch, [&](GameValue& out) { Text(self, &level.v, out); });
        Game_SetSelf(self, g_var_em_lvl_text, text);
        return;
    }
    Game_CallReal(self, self, g_fn_instance_create_depth,
                  {SPAWN_X, SPAWN_Y, Game_GetSelfReal(self, g_var_depth), double(OBJECT_oEnemy)});
    GameValue level;
    Game_GetGlobal(g_var_enemylvl, level);
    Game_SetSelf(self, g_var_em_lvl_text, &level.v);
}

// The experience threshold's growth from level L: L × (L + 1) XOR L / 10, each cut to a 64-bit integer.
// The product is taken in doubles and every cut is the runtime's, so an edited level of NaN, an
// infinity or beyond 2^63 gives a defined value.
double ThresholdIncrease(double level)
{
    int64_t next = Number_TruncInt64(level + 1);
    int64_t product = Number_TruncInt64(level * double(next));
    int64_t tenth = Number_TruncInt64(level / 10);
    return double(product ^ tenth);
}

// Section 3: at most one level a step while the experience has reached its threshold.
void StepLevelUp(CInstance* self)
{
    if (!Ge(Game(g_var_p_xp), Game(g_var_p_max_xp)))
        return;
    Game_CallReal(self, self, g_fn_instance_create_depth,
                  {Game_GetObjectReal(OBJECT_oShip, g_var_x) + 30, Game_GetObjectReal(OBJECT_oShip, g_var_y) + 10,
                   Game_GetObjectReal(OBJECT_oShip, g_var_depth) - 1, double(OBJECT_oLVL_POP)});
    SetGame(g_var_p_xp, Game(g_var_p_xp) - Game(g_var_p_max_xp));
    double level = Game(g_var_p_lvl);
    SetGame(g_var_p_max_xp, Game(g_var_p_max_xp) + ThresholdIncrease(level));
    SetGame(g_var_p_lvl, level + 1);
    double points = 1 + Game(g_var_t_rank);
    SetGame(g_var_ap, Game(g_var_ap) + points);
    SetGame(g_var_sp, Game(g_var_sp) + 1);
    if (Eq(Game_GetGlobalReal(g_var_auto_level), 1))
        Game_SetGlobalReal(g_var_enemylvl, Game(g_var_p_lvl));
    GameValue pointsText;
    TextOfReal(self, points, pointsText);
    PostLog(Joined({"LVL UP! +", Game_Text(&pointsText.v), " AP / +1 SP."}).c_str(), LOG_TIME);
}

// An ability's damage per second of cooldown: the term over its length / 60. An ability not owned adds
// exactly 0 and divides by nothing.
double PerLength(double term, const VariableNameEntry& length) { return term / (Game(length) / 60); }

// Section 4: the attack power on oGame, each term written as it is added, and the manual shot's damage.
void StepDamageFigures(CInstance* self)
{
    double bonus = Game(g_var_g_rank) * 2 / 100;
    double damage = 0;
    if (Owned(g_var_autofire)) {
        double a = Game(g_var_autofire);
        double shot = 2 * a + Round(self, a * bonus);
        if (RankAtLeast(2))
            shot = shot * 0.5 + (a + Round(self, a * bonus));
        damage = PerLength(shot, g_var_autofire_c_m);
    }
    SetGame(g_var_c_dmg, damage);
    bool strongTurrets = RankAtLeast(3);
    const VariableNameEntry* turrets[][2] = {{&g_var_turret_l, &g_var_turret_l_dmg},
                                             {&g_var_turret_r, &g_var_turret_r_dmg}};
    for (auto& turret : turrets) {
        if (!Owned(*turret[0]))
            continue;
        double t = Game(*turret[1]) * Game(*turret[0]);
        double shot = strongTurrets ? t + t * 0.25 + Round(self, t * bonus) : t + Round(self, t * bonus);
        damage += PerLength(shot, g_var_turret_c_m);
        SetGame(g_var_c_dmg, damage);
    }
    if (Owned(g_var_support_strike)) {
        double s = Game(g_var_support_strike);
        damage += PerLength((32 * s + Round(self, s * bonus)) * 1.67, g_var_support_strike_c_m);
        SetGame(g_var_c_dmg, damage);
    }
    if (Owned(g_var_conjured_sword)) {
        double w = Game(g_var_conjured_sword);
        damage += PerLength((26 * w + Round(self, w * bonus)) * 12, g_var_conjured_sword_c_m);
        SetGame(g_var_c_dmg, damage);
    }
    if (Owned(g_var_grenade_launcher)) {
        double n = Game(g_var_grenade_launcher);
        damage += PerLength(85 * n + Round(self, n * bonus), g_var_grenade_c_m);
        SetGame(g_var_c_dmg, damage);
    }
    if (Owned(g_var_laser_beam)) {
        double l = Game(g_var_laser_beam);
        damage += 2 * PerLength((16 * l + Round(self, l * bonus)) * 126, g_var_laser_c_m);
        SetGame(g_var_c_dmg, damage);
    }
    if (Owned(g_var_blackhole_launcher)) {
        double b = Game(g_var_blackhole_launcher);
        damage += 2 * PerLength((35 * b + Round(self, b * bonus)) * 75, g_var_blackhole_c_m);
        SetGame(g_var_c_dmg, damage);
    }

    double base = Game(g_var_p_dmg);
    double booster = Game(g_var_damage_booster) / 100;
    auto manual = [&] { return base + Round(self, base * bonus) + booster * Game(g_var_c_dmg); };
    double m = manual();
    if (Eq(Game_GetSelfReal(self, g_var_f_boost_a), 1)) {
        SetGame(g_var_c_dmg, Game(g_var_c_dmg) + 50 * (m + Round(self, m)));
        double again = manual();
        Game_SetSelfReal(self, g_var_m_dmg, 50 * (again + Round(self, again)));
    } else {
        SetGame(g_var_c_dmg, Game(g_var_c_dmg) + m);
        Game_SetSelfReal(self, g_var_m_dmg, manual());
    }
}

// One cooldown tick: the counter grows by 1 and, on reaching its length, starts again and fires.
bool Tick(const VariableNameEntry& counter, const VariableNameEntry& length)
{
    double count = Game(counter) + 1;
    SetGame(counter, count);
    if (!Ge(count, Game(length)))
        return false;
    SetGame(counter, 0);
    return true;
}

void EnsureTurret(CInstance* self, int32_t object, const VariableNameEntry& level, double offset)
{
    if (Game_InstanceExists(self, self, object) || !Owned(level))
        return;
    GameValue x(Game_GetObjectReal(OBJECT_oShip, g_var_x) + offset), y(816.0), layer("Instances"),
        kind{double(object)}, made;
    Game_Call(self, self, made, g_fn_instance_create_layer, {&x.v, &y.v, &layer.v, &kind.v});
}

void CreateAtDepth(CInstance* self, double x, double y, double depth, int32_t object)
{
    Game_CallReal(self, self, g_fn_instance_create_depth, {x, y, depth, double(object)});
}

// With each ship as the current instance, one instance of `object` made at (x, y, depth).
void CreatePerShip(CInstance* self, double x, double y, double depth, int32_t object)
{
    GameValue ships{double(OBJECT_oShip)};
    Game_With(self, self, &ships.v, [&](CInstance* ship, CInstance*) {
        CreateAtDepth(ship, x, y, depth, object);
        return true;
    });
}

// Section 5: every owned ability's cooldown ticks and a finished one fires.
void StepAbilities(CInstance* self)
{
    if (Owned(g_var_autofire) && Tick(g_var_autofire_c, g_var_autofire_c_m))
        Game_SetObjectReal(OBJECT_oShip, g_var_auto_f, 1);
    EnsureTurret(self, OBJECT_oTurret_L, g_var_turret_l, -70);
    EnsureTurret(self, OBJECT_oTurret_R, g_var_turret_r, +70);
    bool left = Owned(g_var_turret_l), right = Owned(g_var_turret_r);
    if ((left || right) && Tick(g_var_turret_c, g_var_turret_c_m)) {
        if (left)
            Game_SetObjectReal(OBJECT_oTurret_L, g_var_fire, 1);
        if (right)
            Game_SetObjectReal(OBJECT_oTurret_R, g_var_fire, 1);
    }
    // The support-strike explosion reads this draw for its bonus.
    Game_SetSelfReal(self, g_var_random_chance, Game_CallReal(self, self, g_fn_irandom_range, {0, 1}));
    if (Owned(g_var_support_strike) && Tick(g_var_support_strike_c, g_var_support_strike_c_m))
        CreateAtDepth(self, Game_GetObjectReal(OBJECT_oEnemy, g_var_x), Game_GetObjectReal(OBJECT_oEnemy, g_var_y),
                      Game_GetObjectReal(OBJECT_oEnemy, g_var_depth) + 1, OBJECT_oSupportStrike);
    if (Owned(g_var_grenade_launcher) && Tick(g_var_grenade_c, g_var_grenade_c_m))
        Game_SetObjectReal(OBJECT_oShip, g_var_grenade, 1);
    if (Owned(g_var_conjured_sword) && Tick(g_var_conjured_sword_c, g_var_conjured_sword_c_m))
        CreateAtDepth(self, 0, 100, Game_GetObjectReal(OBJECT_oEnemy, g_var_depth) + 100, OBJECT_obj_starslash);
    if (Owned(g_var_laser_beam) && Tick(g_var_laser_c, g_var_laser_c_m))
        CreatePerShip(self, 518, 384, Game_GetObjectReal(OBJECT_oEnemy, g_var_depth) - 1, OBJECT_oLaser);
    if (Owned(g_var_blackhole_launcher) && Tick(g_var_blackhole_c, g_var_blackhole_c_m))
        CreatePerShip(self, Game_GetObjectReal(OBJECT_oEnemy, g_var_x), Game_GetObjectReal(OBJECT_oEnemy, g_var_y),
                      Game_GetObjectReal(OBJECT_oEnemy, g_var_depth) + 80, OBJECT_oBlackHole);
}

bool BoostPressed(CInstance* self)
{
    double key = Game_GetGlobalReal(g_var_manual_key);
    if (Eq(key, KEY_SPACE))
        return Called(self, g_fn_keyboard_check_pressed, {KEY_SPACE});
    if (Eq(key, 1))
        return Called(self, g_fn_mouse_check_button_pressed, {1});
    return false;
}

void PlaySound(CInstance* self, double sound)
{
    Game_CallReal(self, self, g_fn_audio_play_sound, {sound, 3, 0});
}

// Section 6: from rank 5 on, the boost charges, then its timing window runs until a press is judged,
// and a granted boost lasts five seconds.
void StepBoost(CInstance* self)
{
    if (RankBelow(5))
        return;
    bool ready = Eq(Game_GetSelfReal(self, g_var_f_boost_r), 1);
    bool active = Eq(Game_GetSelfReal(self, g_var_f_boost_a), 1);
    if (!ready && !active) {
        double timer = Game_GetSelfReal(self, g_var_f_boost_timer) + 1;
        Game_SetSelfReal(self, g_var_f_boost_timer, timer);
        if (Ge(timer, RoomSpeed(self) * 100)) {
            Game_SetSelfReal(self, g_var_f_boost_r, 1);
            PostLog("F. BOOST READY! Time it well!", BOOST_LOG_TIME);
        }
        return;
    }
    if (ready && Eq(Game_GetObjectReal(OBJECT_oMenu, g_var_pause), 0) &&
        !Game_InstanceExists(self, self, OBJECT_obj_textbox) && Eq(Game_GetObjectReal(OBJECT_oShop, g_var_pause), 0)) {
        double cursor = Game_GetSelfReal(self, g_var_f_boost) + 1;
        double end = Game_GetSelfReal(self, g_var_f_boost_max);
        if (Ge(cursor, end))
            cursor = 0;
        Game_SetSelfReal(self, g_var_f_boost, cursor);
        if (!BoostPressed(self))
            return;
        if (Le(cursor, end) && Ge(cursor, end - 10)) {
            Game_SetSelfReal(self, g_var_f_boost_a, 1);
            Game_SetSelfReal(self, g_var_f_boost_r, 0);
            Game_SetSelfReal(self, g_var_f_boost_duration, RoomSpeed(self) * 5);
            Game_SetSelfReal(self, g_var_f_boost_timer, 0);
            PlaySound(self, SOUND_BOOST_GRANTED);
            SetGame(g_var_f_boost_count, Game(g_var_f_boost_count) + 1);
            PostLog("F. BOOST Granted! Bonus M. DMG!", BOOST_LOG_TIME);
        } else {
            Game_SetSelfReal(self, g_var_f_boost_r, 0);
            Game_SetSelfReal(self, g_var_f_boost_timer, 0);
            Game_SetSelfReal(self, g_var_f_boost, 0);
            PlaySound(self, SOUND_BOOST_FAILED);
            PostLog("F. BOOST Failed! Too bad!", BOOST_LOG_TIME);
        }
        return;
    }
    if (active) {
        double left = Game_GetSelfReal(self, g_var_f_boost_duration) - 1;
        Game_SetSelfReal(self, g_var_f_boost_duration, left);
        if (Le(left, 0)) {
            Game_SetSelfReal(self, g_var_f_boost_a, 0);
            Game_SetSelfReal(self, g_var_f_boost, 0);
            PostLog("F. BOOST Ended!", BOOST_LOG_TIME);
        }
    }
}

// Section 7: with Steam running, a trusted save turns the Steam features on; the achievements are
// asked for every step.
void StepSteam(CInstance* self)
{
    if (!Called(self, g_fn_steam_initialised, {}))
        return;
    if (Eq(Game_GetGlobalReal(g_var_SaveValid), 1)) {
        Game_SetGlobalReal(g_var_SaveValid, 1);
        Game_SetGlobalReal(g_var_steam_api, 1);
    } else {
        Game_SetGlobalReal(g_var_SaveValid, 0);
    }
    Game_CallScriptDrop(self, self, qsl_Script_check_achievement);
}

void ScreenshotName(CInstance* self, GameValue& name)
{
    GameValue number;
    TextOfReal(self, Game_GetGlobalReal(g_var_scrn_num), number);
    name.SetText(Joined({"QOR_", Game_Text(&number.v), ".png"}).c_str());
}

// Section 8: a screenshot Steam asks for goes to the next QOR_<n>.png that does not exist yet, so that
// the screenshots of earlier runs keep their files, and is handed over with the window's size.
void StepScreenshot(CInstance* self)
{
    if (!Called(self, g_fn_steam_is_screenshot_requested, {}))
        return;
    GameValue name, exists;
    for (;;) {
        ScreenshotName(self, name);
        Game_Call(self, self, exists, g_fn_file_exists, {&name.v});
        if (!Game_True(&exists.v))
            break;
        Game_SetGlobalReal(g_var_scrn_num, Game_GetGlobalReal(g_var_scrn_num) + 1);
    }
    GameValue saved, width, height, sent;
    Game_Call(self, self, saved, g_fn_screen_save, {&name.v});
    Game_Call(self, self, width, g_fn_window_get_width);
    Game_Call(self, self, height, g_fn_window_get_height);
    Game_Call(self, self, sent, g_fn_steam_send_screenshot, {&name.v, &width.v, &height.v});
    Game_SetGlobalReal(g_var_scrn_num, Game_GetGlobalReal(g_var_scrn_num) + 1);
}

// Section 9: while autosaves are on, a save once a minute, announced by what the save did.
void StepAutosave(CInstance* self)
{
    if (!Eq(Game_GetGlobalReal(g_var_auto_saves), 1))
        return;
    double left = Game_GetSelfReal(self, g_var_countdown_to_autosave) - 1;
    Game_SetSelfReal(self, g_var_countdown_to_autosave, left);
    if (!Le(left, 0))
        return;
    Game_SetSelfReal(self, g_var_countdown_to_autosave, RoomSpeed(self) * 60);
    std::string before = Save_PendingLine(self, self);
    GameValue saved;
    Game_CallScript(self, self, saved, qsl_Script_scr_savegame);
    GameValue one(1.0);
    if (Game_Equal(&saved.v, &one.v))
        Save_PostNotice(self, self, before, true, "The game has autosaved.", LOG_TIME);
    else
        Save_PostNotice(self, self, before, false, "Autosave failed: " + Save_FailureCause() + ".", LOG_TIME);
}

// Section 10: the player's progress as rich presence, sent every step. Its texts are held with the
// figures they were made from, so a step whose figures stay the same makes no new text.
void StepPresence(CInstance* self)
{
    static GameShownTexts s_details, s_states, s_tooltips;
    GameValue level, ascended, scratch;
    Game_GetObject(OBJECT_oGame, g_var_p_lvl, level);
    Game_GetObject(OBJECT_oGame, g_var_ascend_lvl, ascended);
    const RValue* details = Game_ShownText(s_details, {&level.v, &ascended.v}, scratch, [&](GameValue& out) {
        GameValue levelText;
        Text(self, &level.v, levelText);
        if (Gt(RValue_ToReal(&ascended.v), 0)) {
            GameValue ascendedText;
            Text(self, &ascended.v, ascendedText);
            out.SetText(
                Joined({"P.Lvl ", Game_Text(&levelText.v), " | Rewind Lvl ", Game_Text(&ascendedText.v)}).c_str());
        } else {
            out.SetText(Joined({"P.Lvl ", Game_Text(&levelText.v)}).c_str());
        }
    });
    Game_CallScriptDrop(self, self, qsl_Script_pelmo_murmel_set_details, {details});

    GameValue xp, maxXp;
    Game_GetObject(OBJECT_oGame, g_var_p_xp, xp);
    Game_GetObject(OBJECT_oGame, g_var_p_max_xp, maxXp);
    const RValue* state = Game_ShownText(s_states, {&xp.v, &maxXp.v}, scratch, [&](GameValue& out) {
        GameValue xpText, maxText;
        Text(self, &xp.v, xpText);
        Text(self, &maxXp.v, maxText);
        out.SetText(Joined({"XP: ", Game_Text(&xpText.v), " / ", Game_Text(&maxText.v)}).c_str());
    });
    Game_CallScriptDrop(self, self, qsl_Script_pelmo_murmel_set_state, {state});

    GameValue rank;
    Game_GetObject(OBJECT_oGame, g_var_vure_rank, rank);
    // A rank that is no number (undefined, a text) compares false both ways: the last choice.
    uint32_t kind = RValue_Kind(&rank.v);
    bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
    double r = number ? RValue_ToReal(&rank.v) : std::nan("");
    const RValue* key = Game_StaticText("discord_nokato");
    const RValue* tooltip;
    if (Ge(r, 1) && Lt(r, 10)) {
        key = Game_StaticText("discord");
        tooltip = Game_ShownText(s_tooltips, {&rank.v}, scratch, [&](GameValue& out) {
            GameValue rankText;
            Text(self, &rank.v, rankText);
            out.SetText(Joined({"VURE S. LINK: RANK ", Game_Text(&rankText.v)}).c_str());
        });
    } else if (Lt(r, 1)) {
        tooltip = Game_StaticText("...");
    } else {
        tooltip = Game_StaticText("Q/O/R - COMPLETE");
    }
    Game_CallScriptDrop(self, self, qsl_Script_pelmo_murmel_set_large_image, {key, tooltip});
}

// Section 11: the play time is what the loaded save held plus the time of this launch.
void StepPlayTime(CInstance* self)
{
    SetGame(g_var_game_playtime,
            Game_GetSelfReal(self, g_var_playtime_before) + Game_CallReal(self, self, g_fn_get_timer, {}));
}

// R(f): the base cooldown room_speed × f less a fifteenth of it, rounded, per Optimism rank. The
// multiplier is the double just above 1/15 that the lengths have always been reckoned with.
double RankReduced(CInstance* self, double speed, double rank, double factor)
{
    const double fifteenth = 0.0666666666666667;
    double base = speed * factor;
    return base - rank * Round(self, base * fifteenth);
}

double RateFactor(double upgrade, double first, double second, double base)
{
    if (Eq(upgrade, 1))
        return first;
    if (Eq(upgrade, 2))
        return second;
    return base;
}

void Floor(const VariableNameEntry& length, double least)
{
    if (Lt(Game(length), least))
        SetGame(length, least);
}

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oController_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// Sets up play: the enemy level, the boost, the dps alarm, the cooldown lengths, the spawn point, the
// autosave countdown, and the phone with the conversation that opens play.
GAME_FUNCTION(qsl_Object_oController_Create_0)
{
    GAME_FRAME();
    GameValue placeholder("test");
    Game_SetSelf(self, g_var_em_lvl_text, &placeholder.v);
    GameValue level;
    Game_GetObject(OBJECT_oGame, g_var_p_lvl, level);
    Game_SetGlobal(g_var_enemylvl, &level.v);
    double speed = RoomSpeed(self);
    Game_SetSelfReal(self, g_var_f_boost, 0);
    Game_SetSelfReal(self, g_var_f_boost_max, 120);
    Game_SetSelfReal(self, g_var_f_boost_duration, speed * 5);
    Game_SetSelfReal(self, g_var_f_boost_duration_max, speed * 5);
    Game_SetSelfReal(self, g_var_f_boost_timer, 0);
    Game_SetSelfReal(self, g_var_f_boost_a, 0);
    Game_SetSelfReal(self, g_var_f_boost_r, 0);
    Game_SetSelfReal(self, g_var_m_dmg, 0);
    Game_CallReal(self, other, g_fn_alarm_set, {0, 60});
    Game_CallReal(self, other, g_fn_event_user, {0});
    Game_CallReal(self, other, g_fn_instance_create_depth,
                  {SPAWN_X, SPAWN_Y, Game_GetSelfReal(self, g_var_depth), double(OBJECT_enemy_spawn)});
    Game_SetSelfReal(self, g_var_countdown_to_autosave, RoomSpeed(self) * 60);

    if (Eq(Game(g_var_cellphone), 1) && !Game_InstanceExists(self, other, OBJECT_oPhone)) {
        GameValue x(513.0), y(605.0), layer("Instances"), phone{double(OBJECT_oPhone)}, made;
        Game_Call(self, other, made, g_fn_instance_create_layer, {&x.v, &y.v, &layer.v, &phone.v});
        if (Eq(Game_GetGlobalReal(g_var_demo), 1)) {
            GameValue conversation("demo_unlock");
            Game_CallScriptDrop(self, other, qsl_Script_call_script, {&conversation.v});
            SetGame(g_var_ap, Game(g_var_ap) + 500);
            Game_SetGlobalReal(g_var_demo, 0);
            Game_CallScriptDrop(self, other, qsl_Script_scr_savegame);
        } else if (RankAtLeast(1)) {
            GameValue conversation("wakeup");
            Game_CallScriptDrop(self, other, qsl_Script_call_script, {&conversation.v});
        }
    }
    Game_SetSelfReal(self, g_var_hold, 0);
    Game_SetSelfReal(self, g_var_holdTimer, 0);
    Game_SetGlobalReal(g_var_scrn_num, 0);
    // The play time carries on from what the save held rather than restarting with each launch.
    Game_SetSelfReal(self, g_var_playtime_before,
                     Game(g_var_game_playtime) - Game_CallReal(self, other, g_fn_get_timer, {}));
}

// Once a second the damage-per-second figure is divided by the room speed.
GAME_FUNCTION(qsl_Object_oController_Alarm_0)
{
    GAME_FRAME();
    Game_SetGlobalReal(g_var_dps, Game_GetGlobalReal(g_var_dps) / RoomSpeed(self));
    Game_CallReal(self, other, g_fn_alarm_set, {0, 60});
}

// The play room's step: its eleven sections in order, each to its end before the next.
GAME_FUNCTION(qsl_Object_oController_Step_0)
{
    GAME_FRAME();
    StepLevelKeys(self);
    StepEnemyPresence(self);
    StepLevelUp(self);
    StepDamageFigures(self);
    StepAbilities(self);
    StepBoost(self);
    StepSteam(self);
    StepScreenshot(self);
    StepAutosave(self);
    StepPresence(self);
    StepPlayTime(self);
}

// The cooldown lengths of the seven timed abilities, derived afresh from the rate upgrades, the
// Optimism rank and the companion rank. Lengths that divide the attack power never fall below one
// step, so an edited rank cannot make them 0 or negative.
GAME_FUNCTION(qsl_Object_oController_Other_10)
{
    GAME_FRAME();
    double speed = RoomSpeed(self);
    double autofireUpgrade = Game(g_var_auto_fire_rof);
    double rank = Game(g_var_o_rank);
    SetGame(g_var_autofire_c_m, RankReduced(self, speed, rank, RateFactor(autofireUpgrade, 0.2, 0.1, 0.4)));
    SetGame(g_var_turret_c_m, RankReduced(self, speed, rank, RateFactor(Game(g_var_improve_rof), 0.3, 0.2, 0.5)));
    GameValue companion;
    CompanionRank(companion);
    double laser = RankReduced(self, speed, rank, 8);
    SetGame(g_var_laser_c_m, AtLeast(companion, 8) ? laser - laser * 0.2 : laser);
    double hole = RankReduced(self, speed, rank, 7);
    SetGame(g_var_blackhole_c_m, AtLeast(companion, 9) ? hole - hole * 0.2 : hole);
    SetGame(g_var_support_strike_c_m, RankReduced(self, speed, rank, 0.6));
    SetGame(g_var_conjured_sword_c_m, RankReduced(self, speed, rank, 1));
    SetGame(g_var_grenade_c_m, RankReduced(self, speed, rank, 0.45));
    Floor(g_var_autofire_c_m, 3);
    Floor(g_var_turret_c_m, 6);
    Floor(g_var_support_strike_c_m, 24);
    Floor(g_var_grenade_c_m, 18);
    Floor(g_var_laser_c_m, 1);
    Floor(g_var_blackhole_c_m, 1);
    Floor(g_var_conjured_sword_c_m, 1);
}

// The right arrow has no effect on the controller.
GAME_FUNCTION(qsl_Object_oController_KeyPress_39)
{
    GAME_FRAME();
}
