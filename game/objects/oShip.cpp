// The object oShip: the player's ship in the play room. It fires the manual shot on the chosen
// input, serves the controller's autofire and grenade requests, keeps the laser charge present while
// the laser is owned and draws the experience line of the HUD.
#include "game/objects/ship_launch.h"

namespace {

bool PressedAt(CInstance* self, CInstance* other, const FunctionRefEntry& check, double input)
{
    return Game_CallReal(self, other, check, {input}) != 0;
}

bool Exists(CInstance* self, CInstance* other, int32_t object)
{
    return Game_CallReal(self, other, g_fn_instance_exists, {double(object)}) != 0;
}

bool MouseOver(CInstance* self, CInstance* other, int32_t object)
{
    return Game_CallReal(self, other, g_fn_position_meeting,
                         {Game_GetSelfReal(self, g_var_mouse_x), Game_GetSelfReal(self, g_var_mouse_y), double(object)}) != 0;
}

bool RequestRaised(CInstance* self, const VariableNameEntry& flag)
{
    return Ship_Compare(Game_GetSelfReal(self, flag), 1) == 0;
}

// The chosen input went down, no menu, shop or conversation is open and a mouse click is not on a
// HUD icon or an ability button.
bool ManualShotWanted(CInstance* self, CInstance* other)
{
    GameValue key, space(32.0);
    Game_GetGlobal(g_var_manual_key, key);
    bool keyboard = Game_Equal(&key.v, &space.v);
    bool pressed = keyboard ? PressedAt(self, other, g_fn_keyboard_check_pressed, 32)
                            : PressedAt(self, other, g_fn_mouse_check_button_pressed, 1);
    if (!pressed)
        return false;
    if (Ship_Compare(Game_GetObjectReal(OBJECT_oShop, g_var_pause), 0) != 0 ||
        Ship_Compare(Game_GetObjectReal(OBJECT_oMenu, g_var_pause), 0) != 0 || Exists(self, other, OBJECT_obj_textbox))
        return false;
    if (keyboard)
        return true;
    return !MouseOver(self, other, OBJECT_oShopIcon) && !MouseOver(self, other, OBJECT_oOptionsIcon) &&
           !MouseOver(self, other, OBJECT_oButton_Parent);
}

void DrawLabel(CInstance* self, CInstance* other, double x, double y, const RValue* text)
{
    GameValue at(x), down(y);
    Game_CallDrop(self, other, g_fn_draw_text, {&at.v, &down.v, text});
}

// string(a) + between + string(b) + after.
void JoinPair(CInstance* self, CInstance* other, GameValue& out, double a, const char* between, double b, const char* after)
{
    GameValue first(a), second(b), firstText, secondText, joined;
    Game_Call(self, other, firstText, g_fn_string, {&first.v});
    Game_Call(self, other, secondText, g_fn_string, {&second.v});
    RValue_Add(out.Out(), &firstText.v, Game_StaticText(between));
    RValue_Add(joined.Out(), &out.v, &secondText.v);
    RValue_Add(out.Out(), &joined.v, Game_StaticText(after));
}

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oShip_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oShip_Create_0)
{
    GAME_FRAME();
    Game_SetObjectReal(OBJECT_oShip, g_var_auto_f, 0);
    Game_SetObjectReal(OBJECT_oShip, g_var_grenade, 0);
}

// Manual shot, autofire, grenade, laser charge: so a step's projectiles come in that order.
GAME_FUNCTION(qsl_Object_oShip_Step_0)
{
    GAME_FRAME();
    if (ManualShotWanted(self, other)) {
        Game_SetObjectReal(OBJECT_oGame, g_var_manual_shot_count, Game_GetObjectReal(OBJECT_oGame, g_var_manual_shot_count) + 1);
        Ship_Launch(self, other, OBJECT_oBullet, true);
    }
    // Requests are served whatever is open: whether they are raised is the controller's matter.
    if (RequestRaised(self, g_var_auto_f))
        Game_CallReal(self, other, g_fn_event_user, {0});
    if (RequestRaised(self, g_var_grenade))
        Game_CallReal(self, other, g_fn_event_user, {1});
    bool owned = Ship_Compare(Game_GetObjectReal(OBJECT_oGame, g_var_laser_beam), 1) >= 0;
    bool charging = Exists(self, other, OBJECT_oLaser_Charge);
    if (owned && !charging)
        Game_CallReal(self, other, g_fn_instance_create_depth,
                      {518, 384, Game_GetObjectReal(OBJECT_oShip, g_var_depth) - 1, OBJECT_oLaser_Charge});
    else if (charging && !owned)
        Game_CallReal(self, other, g_fn_instance_destroy, {OBJECT_oLaser_Charge});
}

// User event 0: one autofire shot, no sound.
GAME_FUNCTION(qsl_Object_oShip_Other_10)
{
    GAME_FRAME();
    Ship_Launch(self, other, OBJECT_oAutoBullet, false);
    Game_SetSelfReal(self, g_var_auto_f, 0);
}

// User event 1: one grenade from the same point.
GAME_FUNCTION(qsl_Object_oShip_Other_11)
{
    GAME_FRAME();
    Ship_Launch(self, other, OBJECT_oGrenade, false);
    Game_SetSelfReal(self, g_var_grenade, 0);
}

// The experience line: the label in the colour in force, the numbers red; millions from a need of
// one thousand million on.
GAME_FUNCTION(qsl_Object_oShip_Draw_64)
{
    GAME_FRAME();
    if (Ship_Compare(Game_GetObjectReal(OBJECT_oMenu, g_var_times_to_rewind), 0) <= 0)
        return;
    Game_CallReal(self, other, g_fn_draw_set_font, {2});
    DrawLabel(self, other, 16, 315, Game_StaticText("XP: "));
    Game_CallReal(self, other, g_fn_draw_set_colour, {255});
    double xp = Game_GetObjectReal(OBJECT_oGame, g_var_p_xp);
    double needed = Game_GetObjectReal(OBJECT_oGame, g_var_p_max_xp);
    // The line is held with the two figures it shows, so a steady experience line makes no new text.
    static GameShownTexts s_lines;
    GameValue shownXp(xp), shownNeeded(needed), scratch;
    DrawLabel(self, other, 54, 315, Game_ShownText(s_lines, {&shownXp.v, &shownNeeded.v}, scratch, [&](GameValue& line) {
        if (Ship_Compare(needed, 1000000000) < 0)
            JoinPair(self, other, line, xp, " / ", needed, "");
        else
            JoinPair(self, other, line, xp / 100000 / 10, "M / ", needed / 100000 / 10, "M");
    }));
    Game_CallReal(self, other, g_fn_draw_set_colour, {-1});
    Game_CallReal(self, other, g_fn_draw_set_font, {-1});
}
