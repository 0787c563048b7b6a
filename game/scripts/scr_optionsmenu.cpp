// The script file scr_optionsmenu: the action of the options menu's confirmed item, run with the menu
// instance as self. Settings changes and confirmations are reported in the message log; a save that
// could not be written is reported with its cause and stops the restart or the end that would lose the
// play; once Exit has told of a failed save, the next Exit leaves even if the save fails again.
#include <string>

#include "game/game_targets.h"
#include "game/scripts/save_scripts.h"

GAME_FUNCTION(qsl_Script_scr_delete_game);

namespace {

constexpr double SOUND_CLOSE = 10, SOUND_PRIORITY = 3, CONFIRM_WINDOW = 180;
constexpr double REWIND_SEQUENCE = 1, REWIND_X = 518, REWIND_Y = 416;

bool Equals(const RValue* value, double x)
{
    GameValue number(x);
    return Game_Equal(value, &number.v);
}

bool GlobalEquals(const VariableNameEntry& variable, double x)
{
    GameValue value;
    Game_GetGlobal(variable, value);
    return Equals(&value.v, x);
}

void Post(const char* text)
{
    GameValue value(text);
    Game_PostLog(&value.v);
}

void PlayClose(CInstance* self, CInstance* other)
{
    Game_CallReal(self, other, g_fn_audio_play_sound, {SOUND_CLOSE, SOUND_PRIORITY, 0});
}

// +0.1, above 1 back to 0, applied to the group at once.
void StepVolume(CInstance* self, CInstance* other, const VariableNameEntry& volume, double group)
{
    GameValue value, one(1.0);
    Game_GetGlobal(volume, value);
    RValue_AddAssignReal(&value.v, 0.1);
    Game_SetGlobal(volume, &value.v);
    if (CompiledCode_Compare(&value.v, &one.v) > 0)
        Game_SetGlobalReal(volume, 0);
    GameValue groupValue(group), now, zero(0.0);
    Game_GetGlobal(volume, now);
    Game_CallDrop(self, other, g_fn_audio_group_set_gain, {&groupValue.v, &now.v, &zero.v});
}

// Flips a two-valued global: at `first` it posts `toSecond` and takes `second`, at anything else it
// posts `toFirst` and takes `first`.
void Toggle(const VariableNameEntry& variable, double first, const char* toSecond, double second, const char* toFirst)
{
    if (GlobalEquals(variable, first)) {
        Post(toSecond);
        Game_SetGlobalReal(variable, second);
    } else {
        Post(toFirst);
        Game_SetGlobalReal(variable, first);
    }
}

// One confirmation of a counted item: the menu's count down by one, the count posted, the window
// re-armed. True when the count has now reached 0.
bool CountDown(CInstance* self, CInstance* other, const VariableNameEntry& counter, const char* notice, double alarm)
{
    GameValue left;
    Game_GetObject(OBJECT_oMenu, counter, left);
    RValue_AddAssignReal(&left.v, -1);
    Game_SetObject(OBJECT_oMenu, counter, &left.v);
    GameValue now, text, tail(notice), message;
    Game_GetObject(OBJECT_oMenu, counter, now);
    Game_Call(self, other, text, g_fn_string, {&now.v});
    RValue_Add(message.Out(), &text.v, &tail.v);
    Game_PostLog(&message.v);
    Game_CallReal(self, other, g_fn_alarm_set, {alarm, CONFIRM_WINDOW});
    return Equals(&now.v, 0);
}

// Saves; `notice` (when given) is posted after a good save, and a failed one is told with its cause
// followed by `afterFailure`.
bool Save(CInstance* self, CInstance* other, const char* notice, const char* afterFailure)
{
    std::string before = Save_PendingLine(self, other);
    GameValue saved;
    Game_CallScript(self, other, saved, qsl_Script_scr_savegame);
    bool done = Equals(&saved.v, 1);
    if (!done) {
        Save_PostNotice(self, other, before, false, "Save failed: " + Save_FailureCause() + "." + afterFailure, 240);
        return false;
    }
    Game_SetSelfReal(self, g_var_exit_unsaved, 0);
    if (notice)
        Save_PostNotice(self, other, before, true, notice, 240);
    return true;
}

} // namespace

GAME_FUNCTION(qsl_Script_scr_optionsmenu)
{
    GAME_FRAME();
    GameValue position;
    Game_GetSelf(self, g_var_mpos, position);
    int item = -1;
    for (int k = 0; k <= 10 && item < 0; k++)
        if (Equals(&position.v, k))
            item = k;
    switch (item) {
    case 0:
        PlayClose(self, other);
        Game_SetObjectReal(OBJECT_oMenu, g_var_pause, 0);
        break;
    case 1:
        StepVolume(self, other, g_var_music_volume, 2);
        break;
    case 2:
        StepVolume(self, other, g_var_audio_volume, 1);
        break;
    case 3:
        Toggle(g_var_manual_key, 1, "M. Shot key is now Spacebar.", 32, "M. Shot key is now LMB.");
        break;
    case 4: {
        GameValue rank, left, zero(0.0);
        Game_GetObject(OBJECT_oGame, g_var_vure_rank, rank);
        if (!Equals(&rank.v, 10))
            break;
        Game_GetObject(OBJECT_oMenu, g_var_times_to_rewind, left);
        if (CompiledCode_Compare(&left.v, &zero.v) <= 0)
            break;
        if (!CountDown(self, other, g_var_times_to_rewind, " confirms left til REWIND.", 1))
            break;
        GameValue layer("Text"), x(REWIND_X), y(REWIND_Y), sequence(REWIND_SEQUENCE);
        Game_CallDrop(self, other, g_fn_layer_sequence_create, {&layer.v, &x.v, &y.v, &sequence.v});
        Game_SetObjectReal(OBJECT_oMenu, g_var_pause, 0);
        PlayClose(self, other);
        break;
    }
    case 5:
        Toggle(g_var_day_month, 0, "Date now display as DD/MM/YY.", 1, "Date now display as MM/DD/YY.");
        break;
    case 6:
        Toggle(g_var_auto_saves, 1, "Autosaves are now turned off.", 0, "Autosaves are now turned on.");
        break;
    case 7:
        Save(self, other, "Your game has been saved.", "");
        break;
    case 8:
        if (!CountDown(self, other, g_var_times_to_delete, " confirms left til deletion.", 0))
            break;
        Post("Goodbye.");
        Game_CallScriptDrop(self, other, qsl_Script_scr_delete_game);
        Game_CallDrop(self, other, g_fn_game_restart);
        break;
    case 9:
        if (Save(self, other, nullptr, ""))
            Game_CallDrop(self, other, g_fn_game_restart);
        break;
    case 10: {
        // A save that cannot be written never keeps the player in the game: once told, Exit leaves all
        // the same (it still tries to save, in case the trouble has passed).
        GameValue toldValue;
        Game_GetSelf(self, g_var_exit_unsaved, toldValue);
        bool told = Equals(&toldValue.v, 1);
        if (!Save(self, other, nullptr, told ? "" : " Choose Exit Game again to leave without saving.") && !told) {
            Game_SetSelfReal(self, g_var_exit_unsaved, 1);
            break;
        }
        Game_CallDrop(self, other, g_fn_game_end);
        break;
    }
    default:
        break;
    }
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_scr_optionsmenu)
{
    GAME_FRAME();
    Game_BindScript(g_var_scr_optionsmenu, qsl_Script_scr_optionsmenu);
}
