// The object oEnd: the results screen. It plays its looping sound, shows a picture chosen by the run
// number and the run's statistics from oGame, fades in, lets the player leave after five seconds with
// Space or Enter, fades out and goes on to the room after the results.
#include <string>

#include "game/objects/key_codes.h"
#include "game/objects/steam_screenshot.h"

namespace {

// Object, room and sound numbers stay doubles because Game_CallReal takes its arguments as reals.
constexpr double SOUND_RESULTS = 22, ROOM_AFTER_RESULTS = 4;
constexpr double FONT_STATS = 3, FONT_PROMPT = 2;
// The change in alpha per step, used both ways: a full fade from 0 to 1 takes about 1000 steps.
// Step also uses it as the level at which the fade-out counts as finished.
constexpr double FADE = 0.001;

// Pairs a level variable of oGame with the text drawn for it. The pointer names the variable only;
// Create reads the level itself.
struct AbilityRow {
    const VariableNameEntry* level;
    const char* label;
};

// The order matters twice: an earlier row wins a tie, and Create recognises the two turrets by
// their positions 1 and 2. A row inserted above them must move those numbers too.
const AbilityRow ABILITIES[] = {
    {&g_var_autofire, "AUTOFIRE"},
    {&g_var_turret_l, "TURRET L"},
    {&g_var_turret_r, "TURRET R"},
    {&g_var_support_strike, "SUPPORT STRIKE"},
    {&g_var_grenade_launcher, "GRENADE LAUNCHER"},
    {&g_var_conjured_sword, "CONJURED SWORD"},
    {&g_var_laser_beam, "LASER BEAM"},
    {&g_var_blackhole_launcher, "B. HOLE LAUNCHER"},
};

// Pictures 1 to 4.
const double PICTURES[] = {130, 4, 128, 97};

// The text `string` makes of a value.
std::string TextOf(CInstance* self, CInstance* other, const RValue* value)
{
    // The characters are copied into the std::string while `text` still holds them. A null pointer
    // becomes an empty text, since std::string must not be built from null.
    GameValue text;
    Game_Call(self, other, text, g_fn_string, {value});
    const char* chars = Game_Text(&text.v);
    return chars ? chars : "";
}

// Reads oGame anew on each call, so the drawn figures follow its current values.
std::string GameStat(CInstance* self, CInstance* other, const VariableNameEntry& variable)
{
    GameValue value;
    Game_GetObject(OBJECT_oGame, variable, value);
    return TextOf(self, other, &value.v);
}

// The three values are named locals because the call takes their addresses, which must stay valid
// until it returns.
void DrawText(CInstance* self, CInstance* other, double x, double y, const std::string& text)
{
    GameValue at(x), row(y), line(text.c_str());
    Game_CallDrop(self, other, g_fn_draw_text, {&at.v, &row.v, &line.v});
}

// Compares by the runtime's own equality, without first forcing the variable to a real.
bool SelfIs(CInstance* self, const VariableNameEntry& variable, double x)
{
    GameValue value, wanted(x);
    Game_GetSelf(self, variable, value);
    return Game_Equal(&value.v, &wanted.v);
}

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oEnd_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// Sets up the state the other events share: `alpha` is the fade level, `can_exit` opens the way
// out and `exiting` turns the fade around. It also settles the favorite ability and the picture,
// which then stay fixed while the screen lasts.
GAME_FUNCTION(qsl_Object_oEnd_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_alpha, 0);
    Game_CallReal(self, other, g_fn_audio_play_sound, {SOUND_RESULTS, 3, 1});
    Game_SetSelfReal(self, g_var_exiting, 0);
    Game_SetSelfReal(self, g_var_can_exit, 0);
    // This text stays when no level is above 0, and Draw then shows "autofire (Lvl. 0)".
    GameValue label("autofire");
    Game_SetSelf(self, g_var_favorite_ability, &label.v);
    Game_SetSelfReal(self, g_var_favorite_ability_count, 0);

    // The highest level wins; a tie keeps the earlier row.
    for (int row = 0; row < int(sizeof ABILITIES / sizeof ABILITIES[0]); row++) {
        GameValue level, best;
        Game_GetObject(OBJECT_oGame, *ABILITIES[row].level, level);
        Game_GetSelf(self, g_var_favorite_ability_count, best);
        // Only a result of exactly 1, meaning greater, replaces the best so far. With AUTOFIRE 3
        // and both turrets at 5, row 1 takes over with 5, and row 2 is passed over because 5 is
        // not greater than 5.
        if (CompiledCode_Compare(&level.v, &best.v) != 1)
            continue;
        Game_SetSelf(self, g_var_favorite_ability_count, &level.v);
        label.SetText(ABILITIES[row].label);
        Game_SetSelf(self, g_var_favorite_ability, &label.v);
        // Equal turret levels share one label. In the example of 3, 5 and 5, row 1 first stores
        // "TURRET L" and then replaces it with "DUAL TURRETS"; the stored level stays 5.
        if (row == 1 || row == 2) {
            GameValue left, right;
            Game_GetObject(OBJECT_oGame, g_var_turret_l, left);
            Game_GetObject(OBJECT_oGame, g_var_turret_r, right);
            if (Game_Equal(&left.v, &right.v)) {
                label.SetText("DUAL TURRETS");
                Game_SetSelf(self, g_var_favorite_ability, &label.v);
            }
        }
    }

    // The alarm counts in steps, so five seconds are the speed times 5: at a speed of 60, 300
    // steps.
    Game_CallReal(self, other, g_fn_alarm_set, {0, Game_GetSelfReal(self, g_var_room_speed) * 5});
    // Drawn on every run but used only beyond run 4.
    Game_SetSelfReal(self, g_var_art_selection, Game_CallReal(self, other, g_fn_irandom_range, {1, 4}));

    GameValue run;
    Game_GetObject(OBJECT_oGame, g_var_current_run_number, run);
    GameValue four(4.0);
    // Runs 1 to 4 have fixed pictures and later runs a random one. Run 3 shows PICTURES[2], which
    // is 128; run 7 with a pick of 2 shows PICTURES[1], which is 4.
    if (CompiledCode_Compare(&run.v, &four.v) == 1) {
        double pick = Game_GetSelfReal(self, g_var_art_selection);
        // Keeps the index within 0 to 3.
        if (pick >= 1 && pick <= 4)
            Game_SetSelfReal(self, g_var_sprite_index, PICTURES[int(pick) - 1]);
    } else {
        // At most one n can match. A run number such as 0 matches none, and the sprite stays as it
        // was.
        for (int n = 4; n >= 1; n--) {
            GameValue number(static_cast<double>(n));
            if (Game_Equal(&run.v, &number.v))
                Game_SetSelfReal(self, g_var_sprite_index, PICTURES[n - 1]);
        }
    }
}

// Set once by Create. From here on Step accepts the keys and Draw shows the prompt.
GAME_FUNCTION(qsl_Object_oEnd_Alarm_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_can_exit, 1);
}

// The fade moves before the keys are read, so a key press starts the fade-out in the following
// step. Leaving early fades out from the alpha reached so far, not from 1.
GAME_FUNCTION(qsl_Object_oEnd_Step_0)
{
    GAME_FRAME();
    GameValue alpha, fade(FADE), next;
    Game_GetSelf(self, g_var_alpha, alpha);
    if (SelfIs(self, g_var_exiting, 1)) {
        RValue_Sub(next.Out(), &alpha.v, &fade.v);
        Game_SetSelf(self, g_var_alpha, &next.v);
        // The fade-out ends at 0.001 or below instead of waiting for an exact 0, which repeated
        // subtraction of a fraction may miss. The second test lets only the results -1 and 0
        // through, so a lower result does not change the room.
        if (CompiledCode_Compare(&next.v, &fade.v) <= 0 && CompiledCode_Compare(&next.v, &fade.v) >= -1) {
            Game_CallReal(self, other, g_fn_room_goto, {ROOM_AFTER_RESULTS});
            // The next room draws at full alpha, not at the last faint step of this fade.
            Game_CallReal(self, other, g_fn_draw_set_alpha, {1});
        }
    } else {
        GameValue one(1.0);
        if (CompiledCode_Compare(&alpha.v, &one.v) == -1 && SelfIs(self, g_var_exiting, 0)) {
            RValue_Add(next.Out(), &alpha.v, &fade.v);
            Game_SetSelf(self, g_var_alpha, &next.v);
        }
    }

    SteamScreenshot_Serve(self, other);

    // A press counts only in the step where the key goes down. One made before `can_exit` is 1 is
    // lost, and the player has to press again.
    bool pressed = Game_CallReal(self, other, g_fn_keyboard_check_pressed, {KEY_SPACE}) > 0.5 ||
                   Game_CallReal(self, other, g_fn_keyboard_check_pressed, {KEY_ENTER}) > 0.5;
    if (pressed && SelfIs(self, g_var_can_exit, 1))
        Game_SetSelfReal(self, g_var_exiting, 1);

    // Read again because the fade above may have changed it. `image_alpha` carries the fade to the
    // picture, which Draw paints with draw_self.
    Game_GetSelf(self, g_var_alpha, alpha);
    Game_SetSelf(self, g_var_image_alpha, &alpha.v);
}

// The picture fades through `image_alpha`, the texts through the drawing alpha set after it, both
// from the same `alpha`.
GAME_FUNCTION(qsl_Object_oEnd_Draw_64)
{
    GAME_FRAME();
    Game_CallReal(self, other, g_fn_draw_set_font, {FONT_STATS});
    Game_CallDrop(self, other, g_fn_draw_self);
    GameValue alpha;
    Game_GetSelf(self, g_var_alpha, alpha);
    Game_CallDrop(self, other, g_fn_draw_set_alpha, {&alpha.v});

    GameValue favourite, favouriteLevel;
    Game_GetSelf(self, g_var_favorite_ability, favourite);
    Game_GetSelf(self, g_var_favorite_ability_count, favouriteLevel);
    // Headings and values alternate, each text taking the height at the same index in `rows`. The
    // 14 texts, the 14 heights and the loop's limit must change together.
    const std::string lines[] = {
        "FINAL P.LVL",
        "P.LVL " + GameStat(self, other, g_var_p_lvl),
        "TOTAL AP SPENT",
        GameStat(self, other, g_var_total_ap_spent) + " AP",
        "TOTAL SP SPENT",
        GameStat(self, other, g_var_total_sp_spent) + " SP",
        "ENEMIES DEFEATED",
        GameStat(self, other, g_var_enemies_defeated) + "x",
        "MANUAL SHOT COUNT",
        GameStat(self, other, g_var_manual_shot_count) + " Time(s)",
        "FAVORITE ABILITY",
        TextOf(self, other, &favourite.v) + " (Lvl. " + TextOf(self, other, &favouriteLevel.v) + ")",
        "F. BOOST COUNT",
        GameStat(self, other, g_var_f_boost_count) + "  Time(s)",
    };
    const double rows[] = {81, 120, 171, 210, 260, 299, 350, 389, 438, 478, 528, 567, 618, 657};
    for (int i = 0; i < 14; i++)
        DrawText(self, other, 90, rows[i], lines[i]);

    // Set only after the list, so that the list keeps the earlier alignment and just the prompt
    // and the run number use this one.
    Game_CallReal(self, other, g_fn_draw_set_halign, {2});
    Game_CallReal(self, other, g_fn_draw_set_font, {FONT_PROMPT});
    // The same flag that makes Step accept the keys, so the prompt never shows while they are
    // ignored.
    if (SelfIs(self, g_var_can_exit, 1))
        DrawText(self, other, 488, 738, "=PRESS SPACEBAR TO CONTINUE=");
    DrawText(self, other, 1012, 748, "Current Run: #" + GameStat(self, other, g_var_current_run_number));
    // Font and alignment are drawing state that outlasts this event, so both are put back for
    // whatever draws next.
    Game_CallReal(self, other, g_fn_draw_set_font, {-1});
    Game_CallReal(self, other, g_fn_draw_set_halign, {-1});
    Game_CallReal(self, other, g_fn_draw_set_font, {-1});
    Game_CallReal(self, other, g_fn_draw_set_font, {-1});
}
