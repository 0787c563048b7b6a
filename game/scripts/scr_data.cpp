// The script file scr_data: saving, loading, rewinding and deleting the main game's save.
#include <string>

#include "game/scripts/save_scripts.h"

namespace {

constexpr double UPLOAD_LEVEL_CAP = 500000;

bool IsOne(const RValue* v)
{
    GameValue one(1.0);
    return Game_Equal(v, &one.v);
}

bool MainFileExists(CInstance* self, CInstance* other, const char* name)
{
    GameValue file(name), exists;
    Game_Call(self, other, exists, g_fn_file_exists, {&file.v});
    return IsOne(&exists.v);
}

void DebugMessage(CInstance* self, CInstance* other, const RValue* text)
{
    Game_CallDrop(self, other, g_fn_show_debug_message, {text});
}

void LogSaveValid(CInstance* self, CInstance* other)
{
    GameValue valid, text, prefix("SAVEVALID: "), line;
    Game_GetGlobal(g_var_SaveValid, valid);
    Game_Call(self, other, text, g_fn_string, {&valid.v});
    RValue_Add(line.Out(), &prefix.v, &text.v);
    DebugMessage(self, other, &line.v);
}

// The three leaderboards; the level is the larger of the player and ascended levels.
void UploadScores(CInstance* self, CInstance* other)
{
    GameValue level, ascended, kills, runs;
    Game_GetObject(OBJECT_oGame, g_var_p_lvl, level);
    Game_GetObject(OBJECT_oGame, g_var_ascend_lvl, ascended);
    Game_GetObject(OBJECT_oGame, g_var_enemies_defeated, kills);
    Game_GetObject(OBJECT_oGame, g_var_current_run_number, runs);
    const RValue* best = RValue_Compare(&level.v, &ascended.v, false, Math_Epsilon) == -1 ? &ascended.v : &level.v;
    GameValue board1("playerlevel"), board2("enemykills"), board3("playthroughs");
    Game_CallDrop(self, other, g_fn_steam_upload_score, {&board1.v, best});
    Game_CallDrop(self, other, g_fn_steam_upload_score, {&board2.v, &kills.v});
    Game_CallDrop(self, other, g_fn_steam_upload_score, {&board3.v, &runs.v});
}

bool AtMostCap(const RValue* v)
{
    GameValue cap(UPLOAD_LEVEL_CAP);
    int order = RValue_Compare(v, &cap.v, false, Math_Epsilon);
    return order == 0 || order == -1;
}

// The start values of a new run, in the order the rewind sets them; `speed` is the game speed.
struct StartValue {
    VariableNameEntry* variable;
    bool global;
    double value;
    double speedFactor; // non-zero: the value is the game speed times this
};

const StartValue s_rewindValues[] = {
    {&g_var_p_lvl, false, 1, 0},
    {&g_var_p_dmg, false, 1, 0},
    {&g_var_p_xp, false, 0, 0},
    {&g_var_p_max_xp, false, 5, 0},
    {&g_var_sp, false, 0, 0},
    {&g_var_ap, false, 0, 0},
    {&g_var_c_dmg, false, 0, 0},
    {&g_var_finish, false, 0, 0},
    {&g_var_grounding, false, 0, 0},
    {&g_var_grounding_max, false, 20, 0},
    {&g_var_g_rank, false, 0, 0},
    {&g_var_adamant, false, 0, 0},
    {&g_var_adamant_max, false, 20, 0},
    {&g_var_a_rank, false, 0, 0},
    {&g_var_therapeutic, false, 0, 0},
    {&g_var_therapeutic_max, false, 20, 0},
    {&g_var_t_rank, false, 0, 0},
    {&g_var_optimistic, false, 0, 0},
    {&g_var_optimistic_max, false, 20, 0},
    {&g_var_o_rank, false, 0, 0},
    {&g_var_vure_rank, false, 0, 0},
    {&g_var_can_call, true, 0, 0},
    {&g_var_vure_talk, false, 0, 0},
    {&g_var_lastdmg, true, 0, 0},
    {&g_var_lastxp, true, 0, 0},
    {&g_var_dps, true, 0, 0},
    {&g_var_autofire, false, 0, 0},
    {&g_var_autofire_c, false, 0, 0},
    {&g_var_autofire_c_m, false, 0, 0.4},
    {&g_var_turret_l, false, 0, 0},
    {&g_var_turret_r, false, 0, 0},
    {&g_var_turret_l_dmg, false, 12, 0},
    {&g_var_turret_r_dmg, false, 12, 0},
    {&g_var_turret_c, false, 0, 0},
    {&g_var_turret_c_m, false, 0, 0.5},
    {&g_var_support_strike, false, 0, 0},
    {&g_var_support_strike_c, false, 0, 0},
    {&g_var_support_strike_c_m, false, 0, 0.6},
    {&g_var_conjured_sword, false, 0, 0},
    {&g_var_conjured_sword_c, false, 0, 0},
    {&g_var_conjured_sword_c_m, false, 0, 1},
    {&g_var_grenade_launcher, false, 0, 0},
    {&g_var_grenade_c, false, 0, 0},
    {&g_var_grenade_c_m, false, 0, 0.45},
    {&g_var_laser_beam, false, 0, 0},
    {&g_var_laser_c, false, 0, 0},
    {&g_var_laser_c_m, false, 0, 4},
    {&g_var_blackhole_launcher, false, 0, 0},
    {&g_var_blackhole_c, false, 0, 0},
    {&g_var_blackhole_c_m, false, 0, 3.5},
    {&g_var_improve_rof, false, 0, 0},
    {&g_var_auto_fire_rof, false, 0, 0},
    {&g_var_improve_bullet_speed, false, 0, 0},
    {&g_var_damage_booster, false, 0, 0},
    {&g_var_cellphone, false, 0, 0},
    {&g_var_training_manual, false, 0, 0},
    {&g_var_courage_book, false, 0, 0},
    {&g_var_healing_book, false, 0, 0},
    {&g_var_optimism_book, false, 0, 0},
    {&g_var_vure_notes, false, 0, 0},
    {&g_var_dizorezi_navigator_manual, false, 0, 0},
    {&g_var_dizorezi_navigator_pt1, false, 0, 0},
    {&g_var_dizorezi_navigator_pt2, false, 0, 0},
    {&g_var_dizorezi_navigator_pt3, false, 0, 0},
    {&g_var_dizorezi_navigator_pt4, false, 0, 0},
    {&g_var_last_level_before_t_rank, false, 0, 0},
    {&g_var_knows_vodi, false, 0, 0},
    {&g_var_dialogue_part, false, 0, 0},
    {&g_var_faux_real, false, 0, 0},
    {&g_var_demo, true, 0, 0},
};

} // namespace

// Writes the whole progress and its VALID companion as a pair and, once both are in place, uploads
// the scores. Returns 1 when the pair was written, else 0 with the old pair untouched.
GAME_FUNCTION(qsl_Script_scr_savegame)
{
    GAME_FRAME();
    GameValue text;
    Save_BuildText(self, other, "", SAVE_KEYS_MAIN, text);
    std::string cause;
    if (!Save_WritePair(self, other, SAVE_MAIN_FILE, &text.v, &cause)) {
        Save_ReportFailure(self, other, cause);
        Game_Return(result, 0.0);
        return;
    }
    GameValue valid, one(1.0);
    Game_GetGlobal(g_var_SaveValid, valid);
    bool trusted = IsOne(&valid.v);
    Game_SetGlobal(g_var_SaveValid, &one.v);
    if (trusted) {
        GameValue level, ascended;
        Game_GetObject(OBJECT_oGame, g_var_p_lvl, level);
        Game_GetObject(OBJECT_oGame, g_var_ascend_lvl, ascended);
        if (AtMostCap(&level.v) || AtMostCap(&ascended.v))
            UploadScores(self, other);
    } else {
        UploadScores(self, other);
    }
    Game_Return(result, 1.0);
}

// Reads every value the save holds into the run, then checks its companion: one that does not fit the
// file, or is stamped INVALID, leaves the values loaded and only marks the save untrusted. A file that
// cannot be read at all is named on the console and left in place for the next save to move aside.
// Without a save area there is nothing to read, and the player is told that nothing will be kept.
GAME_FUNCTION(qsl_Script_scr_loadgame)
{
    GAME_FRAME();
    if (Save_AreaMissing(self)) {
        Save_TellNoArea(self, other);
        return;
    }
    Save_SettleLeftover(self, other, SAVE_MAIN_FILE);
    GameValue save(SAVE_MAIN_FILE), content, companion;
    int32_t buffer = -1;
    SaveFileState state = Save_ReadFile(self, other, &save.v, false, &buffer, content);
    if (state == SAVE_FILE_ABSENT)
        return;
    if (state != SAVE_FILE_READ) {
        // Left for the first save to move aside; the game goes on from the start.
        Save_TellNotLoaded(self, other, SAVE_MAIN_FILE, state);
        return;
    }
    Save_ReadKeys(self, other, Game_Text(&content.v), SAVE_KEYS_MAIN);
    Save_CompanionName(self, other, &save.v, companion);
    if (MainFileExists(self, other, Game_Text(&companion.v))) {
        GameValue id{double(buffer)}, verdict;
        Game_CallScript(self, other, verdict, qsl_Script_SaveHashVerify, {&id.v, &save.v});
        Game_SetGlobal(g_var_SaveValid, &verdict.v);
    } else {
        GameValue isFolder;
        Game_Call(self, other, isFolder, g_fn_directory_exists, {&companion.v});
        if (Game_True(&isFolder.v)) {
            // A folder where the companion belongs is a check the save did not pass; the restamp moves it aside.
            GameValue zero(0.0);
            Game_SetGlobal(g_var_SaveValid, &zero.v);
            Game_CallScriptDrop(self, other, qsl_Script_SaveHashCreate, {&save.v, &zero.v});
        }
    }
    Save_DeleteBuffer(self, other, buffer);
    LogSaveValid(self, other);
}

// Starts a new run: keeps the highest level as the ascended level and the run counters, resets the
// rest, writes that state with a VALID companion and restarts the game.
GAME_FUNCTION(qsl_Script_scr_rewind_game)
{
    GAME_FRAME();
    // Keys of the old file that the rewind does not write stay; a file that is no save gives none.
    GameValue base, save(SAVE_MAIN_FILE);
    int32_t buffer = -1;
    Save_ReadFile(self, other, &save.v, false, &buffer, base);
    Save_DeleteBuffer(self, other, buffer);

    GameValue level, ascended;
    Game_GetObject(OBJECT_oGame, g_var_p_lvl, level);
    Game_GetObject(OBJECT_oGame, g_var_ascend_lvl, ascended);
    if (RValue_Compare(&ascended.v, &level.v, false, Math_Epsilon) == -1)
        Game_SetObject(OBJECT_oGame, g_var_ascend_lvl, &level.v);

    GameValue speed;
    Game_GetSelf(self, g_var_room_speed, speed);
    for (const StartValue& start : s_rewindValues) {
        GameValue value(start.value);
        if (start.speedFactor != 0)
            RValue_MulReal(value.Out(), &speed.v, start.speedFactor);
        if (start.global)
            Game_SetGlobal(*start.variable, &value.v);
        else
            Game_SetObject(OBJECT_oGame, *start.variable, &value.v);
    }

    GameValue text;
    Save_BuildText(self, other, Game_Text(&base.v), SAVE_KEYS_REWIND, text);
    std::string cause;
    if (!Save_WritePair(self, other, SAVE_MAIN_FILE, &text.v, &cause))
        Save_ReportFailure(self, other, cause);
    Game_CallDrop(self, other, g_fn_game_restart);
}

// Removes the save and its companion, whichever exist.
GAME_FUNCTION(qsl_Script_scr_delete_game)
{
    GAME_FRAME();
    GameValue save(SAVE_MAIN_FILE), companion, temporary, suffix(".tmp");
    Save_CompanionName(self, other, &save.v, companion);
    RValue_Add(temporary.Out(), &companion.v, &suffix.v);
    for (const RValue* name : {&save.v, &companion.v, &temporary.v})
        if (MainFileExists(self, other, Game_Text(name)))
            Game_CallDrop(self, other, g_fn_file_delete, {name});
    GameValue one(1.0);
    Game_SetGlobal(g_var_SaveValid, &one.v);
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_scr_data)
{
    GAME_FRAME();
    Game_BindScript(g_var_scr_savegame, qsl_Script_scr_savegame);
    Game_BindScript(g_var_scr_loadgame, qsl_Script_scr_loadgame);
    Game_BindScript(g_var_scr_rewind_game, qsl_Script_scr_rewind_game);
    Game_BindScript(g_var_scr_delete_game, qsl_Script_scr_delete_game);
}
