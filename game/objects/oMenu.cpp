// The object oMenu: the pause and options menu of the play screen. D or the options icon opens it,
// D, Escape, Resume or the last REWIND confirmation closes it; while it is open its step moves the
// selection, keeps the live labels and the description, changes the volumes with Left and Right and
// hands a confirmed item to scr_optionsmenu, and its draw shows the column over the panel.
#include <algorithm>

#include "game/objects/key_codes.h"
#include "game/objects/menu_panel.h"

// Works around the instance variable pause: Close clears it, the step does its menu work at 1 and
// the draw tests it again for itself. Create builds the array of labels, whose entries are
// addressed by fixed item numbers, and mpos holds the selected number that the movement, the
// description, the volume keys and the marker share. An open step moves the selection first, then
// confirms, then refreshes labels and description, and handles the volume keys last, so the
// confirmation acts after the move. Volumes and switches are globals, while the two confirmation
// counters belong to the menu and are refilled to 10 by its alarms.
GAME_FUNCTION(qsl_Script_scr_optionsmenu);

namespace {

// Sizes both text tables and the loops in Create and RefreshDescription. The argument list of
// Game_NewArray in Create and the item numbers in RefreshLabels, RefreshDescription and VolumeKeys
// are written out by hand, so a new or moved item has to be changed there too.
constexpr int MENU_ITEMS = 11;
constexpr double SOUND_SELECT = 13, SOUND_CONFIRM = 8, STEP_SOUND_PRIORITY = 5;
// The same group numbers that oMusic loads and sets the gain of; the two files have to agree, or a
// volume key would change the wrong group.
constexpr double GROUP_SOUND_EFFECTS = 1, GROUP_MUSIC = 2;
constexpr double FONT_MENU = 2, SPRITE_MARKER = 49;

// RefreshLabels replaces entries 1 to 6 and 8 in every open step, so these texts last for them
// only until then; entries 0, 7, 9 and 10 are not touched by it.
const char* const s_createLabels[MENU_ITEMS] = {
    "Resume Game (can press D)", "Music Volume: 0.50",     "Audio Volume: 0.50", "Manual DMG Pops: ON",
    "?!?!?!: ?!?!?!",            "Show Month/Day/Year",    "Toggle Autosaves: ON", "Save Game (Manual)",
    "Delete Save Data (5)",      "Restart Game",           "Exit Game",
};

// Item 4's entry depends on the rank, so it is given apart.
const char* const s_descriptions[MENU_ITEMS] = {
    "Resume the game.\n Can also press D/ESC to close the menu.",
    "Adjust the music volume in increments of 0.10. \nIt goes in order of 0.00-1.00 and loops around.\nCan also press "
    "Left/Right keys to change volume.",
    "Adjust the SFX volume in increments of 0.10. \nIt goes in order of 0.00-1.00 and loops around.\nCan also press "
    "Left/Right keys to change volume.",
    "Toggles whatever to use the spacebar or the \nleft mouse button for your manual shot.",
    nullptr,
    "Swap the Date on the top left to either show\n Month/Day/Year or Day/Month/Year.",
    "Toggles autosaves on and off.\nWhen on, the game autosaves every single minute.",
    "Save manually.",
    "Delete your save for good.\nYou have to press confirm multiple times before \ndoing so.",
    "Restarts the game - this will save your game too.\nMay help refreshing performance issues.",
    "Close the game - this will also save your game.\n NOTE: Game progression will not happen while the game \nis "
    "closed.",
};
// The "ten times" in the text goes with the 10 that Create and Alarm 1 put into times_to_rewind;
// change them together.
constexpr const char* REWIND_DESCRIPTION =
    "Reset the adventure from the beginning, and update \nyour current REWIND Lvl. Must select \nten times.";
constexpr const char* LOCKED_DESCRIPTION = "LOCKED.";

// Compares through the runtime's equality instead of C++ ==, so a value with a tiny rounding
// residue still matches its whole number.
bool Equals(const RValue* value, double x)
{
    GameValue number(x);
    return Game_Equal(value, &number.v);
}

bool SelfEquals(CInstance* self, const VariableNameEntry& variable, double x)
{
    GameValue value;
    Game_GetSelf(self, variable, value);
    return Equals(&value.v, x);
}

bool GlobalEquals(const VariableNameEntry& variable, double x)
{
    GameValue value;
    Game_GetGlobal(variable, value);
    return Equals(&value.v, x);
}

bool ObjectEquals(int32_t object, const VariableNameEntry& variable, double x)
{
    GameValue value;
    Game_GetObject(object, variable, value);
    return Equals(&value.v, x);
}

// A NaN answer is the one value that differs from itself, and it becomes 0 here; otherwise it
// could pass through std::max into the move and end up in mpos.
double Check(CInstance* self, CInstance* other, const FunctionRefEntry& check, double key)
{
    double pressed = Game_CallReal(self, other, check, {key});
    return pressed == pressed ? pressed : 0;
}

// Decides both the label and the description of item 4, so the two unlock together at rank 10.
bool RewindUnlocked()
{
    return ObjectEquals(OBJECT_oGame, g_var_vure_rank, 10);
}

// The keys act only while no conversation is on screen and the shop is closed.
bool KeysMayAct(CInstance* self, CInstance* other)
{
    // An open conversation settles the answer before the shop's pause is read.
    if (Game_InstanceExists(self, other, OBJECT_obj_textbox))
        return false;
    return ObjectEquals(OBJECT_oShop, g_var_pause, 0);
}

// Acts on the menu instance it is given, which inside Game_With is the menu and not the caller.
// The selection and both counters stay as they are; visible is cleared by the next step, while the
// draw already stops on pause.
void Close(CInstance* menu, CInstance* other)
{
    Menu_PlaySound(menu, other, MENU_SOUND_CLOSE, MENU_SOUND_PRIORITY);
    Game_SetSelfReal(menu, g_var_pause, 0);
}

// Measured from the live array and not from MENU_ITEMS, so the wrapping of the selection and the
// drawn rows follow the array's real length.
double MenuLength(CInstance* self, CInstance* other)
{
    GameValue menu;
    Game_GetSelf(self, g_var_menu, menu);
    GameValue length;
    Game_Call(self, other, length, g_fn_array_length_1d, {&menu.v});
    return RValue_ToReal(&length.v);
}

// prefix + string(value) + suffix.
void Joined(CInstance* self, CInstance* other, GameValue& out, const char* prefix, const RValue* value,
            const char* suffix = "")
{
    GameValue text, head(prefix), tail(suffix), partial;
    // The value becomes text first, so both additions join text to text: a count of 10 between
    // "REWIND (" and ")" gives "REWIND (10)".
    Game_Call(self, other, text, g_fn_string, {value});
    RValue_Add(partial.Out(), &head.v, &text.v);
    RValue_Add(out.Out(), &partial.v, &tail.v);
}

void SetLabel(CInstance* self, int32_t item, const RValue* text)
{
    Game_SetSelfAt(self, g_var_menu, item, text);
}

void SetLabel(CInstance* self, int32_t item, const char* text)
{
    GameValue value(text);
    SetLabel(self, item, &value.v);
}

// Runs after the confirmation, so a switch changed there is read in the same step. It runs before
// VolumeKeys, so a volume changed with Left or Right reaches its label in the next open step.
void RefreshLabels(CInstance* self, CInstance* other)
{
    GameValue music, effects, label;
    Game_GetGlobal(g_var_music_volume, music);
    Joined(self, other, label, "Music Volume: ", &music.v);
    SetLabel(self, 1, &label.v);
    Game_GetGlobal(g_var_audio_volume, effects);
    Joined(self, other, label, "Audio Volume: ", &effects.v);
    SetLabel(self, 2, &label.v);
    // 32 is the key code of the spacebar; any other value is shown as the left mouse button.
    SetLabel(self, 3, GlobalEquals(g_var_manual_key, 32) ? "Manual Shot Key: Spacebar" : "Manual Shot Key: LMB");
    if (RewindUnlocked()) {
        GameValue left;
        Game_GetObject(OBJECT_oMenu, g_var_times_to_rewind, left);
        Joined(self, other, label, "REWIND (", &left.v, ")");
        SetLabel(self, 4, &label.v);
    } else {
        SetLabel(self, 4, "?!?!?!: ?!?!?!");
    }
    SetLabel(self, 5, GlobalEquals(g_var_day_month, 0) ? "Show Day/Month/Year" : "Show Month/Day/Year");
    SetLabel(self, 6, GlobalEquals(g_var_auto_saves, 1) ? "Toggle Autosaves: ON" : "Toggle Autosaves: OFF");
    GameValue deletes;
    Game_GetObject(OBJECT_oMenu, g_var_times_to_delete, deletes);
    Joined(self, other, label, "Delete Save Data (", &deletes.v, ")");
    SetLabel(self, 8, &label.v);
}

// Looks for the item whose number equals mpos and stops at the first match; when none matches, the
// previous description stays.
void RefreshDescription(CInstance* self)
{
    GameValue position;
    Game_GetSelf(self, g_var_mpos, position);
    for (int item = 0; item < MENU_ITEMS; item++) {
        if (!Equals(&position.v, item))
            continue;
        const char* text = s_descriptions[item];
        // The table holds a null pointer for item 4, so the text must be chosen here before a
        // GameValue is made from it.
        if (item == 4)
            text = RewindUnlocked() ? REWIND_DESCRIPTION : LOCKED_DESCRIPTION;
        GameValue description(text);
        Game_SetSelf(self, g_var_option_description, &description.v);
        return;
    }
}

// Left lowers and wraps below 0 to 1, Right raises and wraps above 1 to 0; Left wins over Right.
void VolumeKeys(CInstance* self, CInstance* other)
{
    // Items 1 and 2 are the two volume rows; on any other row the keys are not even read.
    bool music = SelfEquals(self, g_var_mpos, 1);
    if (!music && !SelfEquals(self, g_var_mpos, 2))
        return;
    const VariableNameEntry& volume = music ? g_var_music_volume : g_var_audio_volume;
    double group = music ? GROUP_MUSIC : GROUP_SOUND_EFFECTS;
    bool left = Check(self, other, g_fn_keyboard_check_pressed, KEY_LEFT) > 0.5;
    if (!left && !(Check(self, other, g_fn_keyboard_check_pressed, KEY_RIGHT) > 0.5))
        return;
    GameValue value;
    Game_GetGlobal(volume, value);
    // One step is 0.1 either way, so Left turns 0.5 into 0.4. The sum is stored before the bounds
    // are tested and overwritten below if it went past one.
    RValue_AddAssignReal(&value.v, left ? -0.1 : 0.1);
    Game_SetGlobal(volume, &value.v);
    Menu_PlaySound(self, other, SOUND_CONFIRM, STEP_SOUND_PRIORITY);
    GameValue bound(left ? 0.0 : 1.0);
    int order = CompiledCode_Compare(&value.v, &bound.v);
    // Only a step beyond the bound wraps, so 0 and 1 themselves can be selected: Right goes from
    // 0.9 to 1, and the next press makes 1.1 and stores 0; Left from 0 makes -0.1 and stores 1.
    if (left ? order < 0 : order > 0)
        Game_SetGlobalReal(volume, left ? 1 : 0);
    GameValue groupValue(group), now, zero(0.0);
    // Read back from the global because after a wrap the local value still holds the figure out of
    // range, such as 1.1, which must not become the gain.
    Game_GetGlobal(volume, now);
    Game_CallDrop(self, other, g_fn_audio_group_set_gain, {&groupValue.v, &now.v, &zero.v});
}

// Passes the value through string before drawing, so numbers and texts can both be given.
void DrawAt(CInstance* self, CInstance* other, double x, double y, const RValue* value)
{
    GameValue across(x), down(y), text;
    Game_Call(self, other, text, g_fn_string, {value});
    Game_CallDrop(self, other, g_fn_draw_text, {&across.v, &down.v, &text.v});
}

void DrawAt(CInstance* self, CInstance* other, double x, double y, const char* text)
{
    GameValue value(text);
    DrawAt(self, other, x, y, &value.v);
}

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oMenu_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// Closed and hidden, the labels as they read before the first open step, both counters full.
GAME_FUNCTION(qsl_Object_oMenu_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_pause, 0);
    GameValue labels[MENU_ITEMS];
    // These pointers refer into labels, which therefore has to outlive the Game_NewArray call that
    // reads through them.
    const RValue* values[MENU_ITEMS];
    for (int item = 0; item < MENU_ITEMS; item++) {
        labels[item].SetText(s_createLabels[item]);
        values[item] = &labels[item].v;
    }
    GameValue menu;
    Game_NewArray(self, other, menu,
                  {values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7], values[8],
                   values[9], values[10]});
    Game_SetSelf(self, g_var_menu, &menu.v);
    GameValue empty("");
    Game_SetSelf(self, g_var_option_description, &empty.v);
    Game_SetSelfReal(self, g_var_times_to_delete, 10);
    Game_SetSelfReal(self, g_var_times_to_rewind, 10);
    // The row distance, which the draw also adds to the column's left edge and uses to place the
    // marker.
    Game_SetSelfReal(self, g_var_space, 48);
    Game_SetSelfReal(self, g_var_mpos, 0);
    Game_SetSelfReal(self, g_var_visible, 0);
    Game_SetSelfReal(self, g_var_exit_unsaved, 0);
}

// 180 steps without a further deletion confirmation: the count starts over.
GAME_FUNCTION(qsl_Object_oMenu_Alarm_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_times_to_delete, 10);
}

// 180 steps without a further REWIND confirmation: the count starts over.
GAME_FUNCTION(qsl_Object_oMenu_Alarm_1)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_times_to_rewind, 10);
}

// Escape closes an open menu and never opens one.
GAME_FUNCTION(qsl_Object_oMenu_KeyPress_27)
{
    GAME_FRAME();
    if (!KeysMayAct(self, other))
        return;
    // The test and the closing run on the menu instances themselves, with the instance of this
    // event handed in as the caller.
    GameValue menus{double(OBJECT_oMenu)};
    Game_With(self, other, &menus.v, [](CInstance* menu, CInstance* caller) {
        GameValue pause;
        Game_GetSelf(menu, g_var_pause, pause);
        if (Game_True(&pause.v))
            Close(menu, caller);
        return true;
    });
}

// D opens or closes the menu, but not at all once the REWIND count has run out.
GAME_FUNCTION(qsl_Object_oMenu_KeyPress_68)
{
    GAME_FRAME();
    if (!KeysMayAct(self, other))
        return;
    GameValue left, zero(0.0);
    Game_GetObject(OBJECT_oMenu, g_var_times_to_rewind, left);
    // The count is read before any menu is touched, so at 0 or below the key neither opens nor
    // closes.
    if (CompiledCode_Compare(&left.v, &zero.v) <= 0)
        return;
    GameValue menus{double(OBJECT_oMenu)};
    Game_With(self, other, &menus.v, [](CInstance* menu, CInstance* caller) {
        GameValue pause;
        Game_GetSelf(menu, g_var_pause, pause);
        if (Game_True(&pause.v))
            Close(menu, caller);
        else
            Menu_OpenWithPanel(menu, caller, MENU_PANEL_SPRITE_OPTIONS);
        return true;
    });
}

// Returns early unless pause is 1, so a closed menu takes no movement, confirmation or volume
// keys. The order below matters: the selection must be settled before the confirmation and the
// description use it.
GAME_FUNCTION(qsl_Object_oMenu_Step_0)
{
    GAME_FRAME();
    if (!SelfEquals(self, g_var_pause, 1)) {
        // Only 0 hides the menu; a pause value other than 0 and 1 ends the step with visible left
        // as it was.
        if (SelfEquals(self, g_var_pause, 0))
            Game_SetSelfReal(self, g_var_visible, 0);
        return;
    }
    // The runtime runs the Draw event for visible instances only, while the step runs regardless,
    // so the step can bring the hidden menu back.
    Game_SetSelfReal(self, g_var_visible, 1);

    double up = Check(self, other, g_fn_keyboard_check_pressed, KEY_UP);
    double w = Check(self, other, g_fn_keyboard_check_pressed, KEY_W);
    double down = Check(self, other, g_fn_keyboard_check_pressed, KEY_DOWN);
    double s = Check(self, other, g_fn_keyboard_check_pressed, KEY_S);
    // Each direction counts once however many of its keys are pressed: Up with W gives -1, Down
    // with S gives 1, and Up with Down cancels to 0.
    double move = -std::max(std::max(up, w), 0.0) + std::max(std::max(down, s), 0.0);
    if (move != 0) {
        GameValue position;
        Game_GetSelf(self, g_var_mpos, position);
        RValue_AddAssignReal(&position.v, move);
        Game_SetSelf(self, g_var_mpos, &position.v);
        GameValue zero(0.0);
        // Moving up from item 0 stores -1, which becomes the last index, 10 for eleven entries.
        if (CompiledCode_Compare(&position.v, &zero.v) < 0)
            Game_SetSelfReal(self, g_var_mpos, MenuLength(self, other) - 1);
        // Read again because the wrap above may have replaced the stored position while the local
        // copy still holds -1. Moving down from 10 gives 11, which is above 10 and becomes 0.
        Game_GetSelf(self, g_var_mpos, position);
        GameValue last(MenuLength(self, other) - 1);
        if (CompiledCode_Compare(&position.v, &last.v) > 0)
            Game_SetSelfReal(self, g_var_mpos, 0);
    }
    // Tests the keys and not the move, so opposite keys pressed together still sound although the
    // selection stays.
    if (up > 0.5 || down > 0.5 || w > 0.5 || s > 0.5)
        Menu_PlaySound(self, other, SOUND_SELECT, STEP_SOUND_PRIORITY);

    // Confirms on release, so holding a key does not repeat the action, and Enter and Space
    // released in the same step count as one confirmation.
    double released = std::max(std::max(Check(self, other, g_fn_keyboard_check_released, KEY_ENTER),
                                         Check(self, other, g_fn_keyboard_check_released, KEY_SPACE)),
                               0.0);
    if (Game_CompareReal(released, 1) == 0) {
        Menu_PlaySound(self, other, SOUND_CONFIRM, STEP_SOUND_PRIORITY);
        // No item number is passed; the selection is in mpos, already moved and wrapped by this
        // step. The calls below follow without another look at pause, even if the script changed
        // it.
        Game_CallScriptDrop(self, other, qsl_Script_scr_optionsmenu);
    }

    RefreshLabels(self, other);
    RefreshDescription(self);
    VolumeKeys(self, other);
}

// Only an open menu draws; the alignment and colour are reset either way, the font stays.
GAME_FUNCTION(qsl_Object_oMenu_Draw_0)
{
    GAME_FRAME();
    Game_CallReal(self, other, g_fn_draw_set_halign, {0});
    // Vertical alignment 1 is the middle, so the y of each text below is the middle of its lines
    // and not their top.
    Game_CallReal(self, other, g_fn_draw_set_valign, {1});
    Game_CallReal(self, other, g_fn_draw_set_colour, {0});
    Game_CallReal(self, other, g_fn_draw_set_font, {FONT_MENU});
    if (SelfEquals(self, g_var_pause, 1)) {
        double space = Game_GetSelfReal(self, g_var_space);
        // With a space of 48 the column stands at x 408 and its rows run from y 216 for item 0 to
        // 696 for item 10.
        for (int32_t item = 0; item < MenuLength(self, other); item++) {
            GameValue label;
            Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(self), g_var_menu.id, item, label.Out(), false, false);
            DrawAt(self, other, 360 + space, 216 + item * space, &label.v);
        }
        // Centred from here on, so the description and the two key hints are spread evenly around
        // x 510; the labels above needed left alignment.
        Game_CallReal(self, other, g_fn_draw_set_halign, {1});
        GameValue description;
        Game_GetSelf(self, g_var_option_description, description);
        DrawAt(self, other, 510, 140, &description.v);
        // The marker uses the same row distance as the labels and stays 10 above the row's y: 206
        // for item 0 and 686 for item 10. A change to the row origin has to be made in both
        // places.
        Game_CallReal(self, other, g_fn_draw_sprite,
                      {SPRITE_MARKER, 0, 386, 214 + Game_GetSelfReal(self, g_var_mpos) * space - 8});
        DrawAt(self, other, 510, 740, "Spacebar/Enter to Confirm");
        DrawAt(self, other, 510, 720, "W/S/Up/Down Keys to Select Up/Down");
    }
    Game_CallReal(self, other, g_fn_draw_set_halign, {-1});
    Game_CallReal(self, other, g_fn_draw_set_colour, {-1});
    Game_CallReal(self, other, g_fn_draw_set_valign, {-1});
}
