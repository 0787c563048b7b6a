// The script file check_achievement: the platform achievements and the companion rank.
#include "game/scripts/save_scripts.h"

namespace {

constexpr int32_t ACHIEVEMENT_COUNT = 19;
constexpr double RANK_SOUND = 4, RANK_SOUND_PRIORITY = 3;

struct Achievement {
    VariableNameEntry* variable;
    int32_t least;
    VariableNameEntry* orElse; // a second variable that qualifies on its own (row 1's right turret)
};

const Achievement s_achievements[ACHIEVEMENT_COUNT] = {
    {&g_var_autofire, 1, nullptr},         {&g_var_turret_l, 1, &g_var_turret_r},
    {&g_var_support_strike, 1, nullptr},   {&g_var_grenade_launcher, 1, nullptr},
    {&g_var_conjured_sword, 1, nullptr},   {&g_var_laser_beam, 1, nullptr},
    {&g_var_blackhole_launcher, 1, nullptr}, {&g_var_vure_rank, 1, nullptr},
    {&g_var_vure_rank, 2, nullptr},        {&g_var_vure_rank, 3, nullptr},
    {&g_var_vure_rank, 4, nullptr},        {&g_var_vure_rank, 5, nullptr},
    {&g_var_vure_rank, 6, nullptr},        {&g_var_vure_rank, 7, nullptr},
    {&g_var_vure_rank, 8, nullptr},        {&g_var_vure_rank, 9, nullptr},
    {&g_var_finish, 1, nullptr},           {&g_var_p_lvl, 5000, nullptr},
    {&g_var_faux_real, 1, nullptr},
};

bool Reaches(const VariableNameEntry& variable, int32_t least)
{
    GameValue value;
    Game_GetObject(OBJECT_oGame, variable, value);
    return RValue_GreaterEqualInt(&value.v, least);
}

bool SteamRunning()
{
    GameValue api;
    Game_GetGlobal(g_var_steam_api, api);
    return Game_True(&api.v);
}

} // namespace

// Unlocks every achievement whose condition holds and that this run has not unlocked yet. An entry is
// flagged only when the platform took the unlock, so a check made before the user's statistics arrive
// leaves the achievement to a later check.
GAME_FUNCTION(qsl_Script_check_achievement)
{
    GAME_FRAME();
    GameValue api, one(1.0);
    Game_GetGlobal(g_var_steam_api, api);
    if (!Game_Equal(&api.v, &one.v))
        return;
    for (int32_t n = 0; n < ACHIEVEMENT_COUNT; n++) {
        const Achievement& row = s_achievements[n];
        bool holds = Reaches(*row.variable, row.least) || (row.orElse && Reaches(*row.orElse, row.least));
        if (!holds)
            continue;
        GameValue flags;
        Game_GetGlobal(g_var_achievement_buff, flags);
        GameValue flag(RValue_IndexArray(&flags.v, n));
        if (RValue_ToReal(&flag.v) != 0)
            continue;
        GameValue number{double(n)}, digits, prefix("achievement"), name, unlocked, taken;
        Game_Call(self, other, digits, g_fn_string, {&number.v});
        RValue_Add(name.Out(), &prefix.v, &digits.v);
        Game_Call(self, other, unlocked, g_fn_steam_get_achievement, {&name.v});
        if (Game_True(&unlocked.v))
            continue;
        Game_Call(self, other, taken, g_fn_steam_set_achievement, {&name.v});
        if (Game_Equal(&taken.v, &one.v))
            Game_SetGlobalAt(g_var_achievement_buff, n, &one.v);
    }
}

// Raises the companion rank by one: message, sound, achievements, the ability-point grant at rank 4,
// and from rank 10 on the finished flag and a save.
GAME_FUNCTION(qsl_Script_vure_rank_up)
{
    GAME_FRAME();
    GameValue rank;
    Game_GetObject(OBJECT_oGame, g_var_vure_rank, rank);
    RValue_AddAssignInt(&rank.v, 1);
    Game_SetObject(OBJECT_oGame, g_var_vure_rank, &rank.v);
    if (Game_InstanceExists(self, other, OBJECT_Console)) {
        GameValue prefix("RNK UP! You are now RANK "), number, stop("."), head, message;
        Game_Call(self, other, number, g_fn_string, {&rank.v});
        RValue_Add(head.Out(), &prefix.v, &number.v);
        RValue_Add(message.Out(), &head.v, &stop.v);
        Game_PostLog(&message.v);
    }
    GameValue sound(RANK_SOUND), priority(RANK_SOUND_PRIORITY), loop(0.0);
    Game_CallDrop(self, other, g_fn_audio_play_sound, {&sound.v, &priority.v, &loop.v});
    if (SteamRunning())
        Game_CallScriptDrop(self, other, qsl_Script_check_achievement);

    Game_GetObject(OBJECT_oGame, g_var_vure_rank, rank);
    if (RValue_EqualsInt(&rank.v, 4)) {
        Game_CollectLevelAsAp(self);
    } else if (RValue_GreaterEqualInt(&rank.v, 10)) {
        Game_SetObjectReal(OBJECT_oGame, g_var_finish, 1);
        if (SteamRunning())
            Game_CallScriptDrop(self, other, qsl_Script_check_achievement);
        Game_CallScriptDrop(self, other, qsl_Script_scr_savegame);
    }
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_check_achievement)
{
    GAME_FRAME();
    Game_BindScript(g_var_check_achievement, qsl_Script_check_achievement);
    Game_BindScript(g_var_vure_rank_up, qsl_Script_vure_rank_up);
}
