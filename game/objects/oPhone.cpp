// The object oPhone: the chat phone. Every unpaused step it answers the player's call input with a
// conversation, works out whether the companion's rank call is due and rings while it is. It is also
// the companion's speaker profile, which every page by speaker 19 shows.
#include "game/objects/key_codes.h"
#include "game/objects/phone.h"
#include "game/objects/oPhone_rank_calls.h"

#include "game/game_targets.h"

namespace {

constexpr double SPRITE_RINGING = 46, SPRITE_IDLE = 45, SPRITE_TALKING = 43;
constexpr double SOUND_PICK_UP = 7, SOUND_RING = 15, SOUND_PRIORITY = 3;
constexpr double MOUSE_LEFT = 1;
constexpr double RING_INTERVAL = 1800;
// Ranks the availability rules know: 0 to 10, where 10 never has a call due.
constexpr int32_t RANKS_WITH_RULES = 11;

// A builtin's answer taken as a condition (the same test as Game_True for a number, bool or undefined).
bool CallTrue(CInstance* self, CInstance* other, const FunctionRefEntry& function, std::initializer_list<double> arguments)
{
    return Game_CallReal(self, other, function, arguments) > 0.5;
}

bool WPressed(CInstance* self, CInstance* other)
{
    return CallTrue(self, other, g_fn_keyboard_check_pressed, {KEY_W});
}

// W pressed, or the left button pressed with the mouse on the phone itself.
bool AnswerInput(CInstance* self, CInstance* other)
{
    if (WPressed(self, other))
        return true;
    GameValue mouseX, mouseY, id;
    Game_GetSelf(self, g_var_mouse_x, mouseX);
    Game_GetSelf(self, g_var_mouse_y, mouseY);
    Game_GetSelf(self, g_var_id, id);
    GameValue meeting;
    Game_Call(self, other, meeting, g_fn_position_meeting, {&mouseX.v, &mouseY.v, &id.v});
    return Game_True(&meeting.v) && CallTrue(self, other, g_fn_mouse_check_button_pressed, {MOUSE_LEFT});
}

bool BoxOpen(CInstance* self, CInstance* other)
{
    return Game_InstanceExists(self, other, OBJECT_obj_textbox);
}

// The pick-up sound, unless a conversation is already on screen.
void PickUp(CInstance* self, CInstance* other)
{
    if (!BoxOpen(self, other))
        Game_CallReal(self, other, g_fn_audio_play_sound, {SOUND_PICK_UP, SOUND_PRIORITY, 0});
}

// The case of a switch over whole numbers from 0 that the value matches, or -1; numbers compare with
// the runtime's tolerance.
int32_t CaseOf(const RValue* value, int32_t cases)
{
    for (int32_t c = 0; c < cases; c++) {
        GameValue number(static_cast<double>(c));
        if (Game_Equal(value, &number.v))
            return c;
    }
    return -1;
}

int32_t RankCase(int32_t cases)
{
    GameValue rank;
    Game_GetObject(OBJECT_oGame, g_var_vure_rank, rank);
    return CaseOf(&rank.v, cases);
}

bool GameVariableIs(const VariableNameEntry& variable, double number)
{
    GameValue value, bound(number);
    Game_GetObject(OBJECT_oGame, variable, value);
    return Game_Equal(&value.v, &bound.v);
}

bool GameVariableAtLeast(const VariableNameEntry& variable, double bound)
{
    GameValue value, limit(bound);
    Game_GetObject(OBJECT_oGame, variable, value);
    return CompiledCode_Compare(&value.v, &limit.v) >= 0;
}

bool AnyAtLeast(std::initializer_list<const VariableNameEntry*> variables, double bound)
{
    for (const VariableNameEntry* variable : variables)
        if (GameVariableAtLeast(*variable, bound))
            return true;
    return false;
}

bool AllAtLeast(std::initializer_list<const VariableNameEntry*> variables, double bound)
{
    for (const VariableNameEntry* variable : variables)
        if (!GameVariableAtLeast(*variable, bound))
            return false;
    return true;
}

// The eight ability levels added up.
bool AbilityLevelsAtLeast(double bound)
{
    const VariableNameEntry* abilities[] = {&g_var_autofire,        &g_var_turret_l,       &g_var_turret_r,
                                            &g_var_support_strike,  &g_var_grenade_launcher,
                                            &g_var_conjured_sword,  &g_var_laser_beam,     &g_var_blackhole_launcher};
    GameValue sum;
    Game_GetObject(OBJECT_oGame, *abilities[0], sum);
    for (int32_t a = 1; a < 8; a++) {
        GameValue level;
        Game_GetObject(OBJECT_oGame, *abilities[a], level);
        RValue_AddAssign(&sum.v, &level.v);
    }
    GameValue limit(bound);
    return CompiledCode_Compare(&sum.v, &limit.v) >= 0;
}

// Whether the rank's call is due; the rank is a case of the rules.
bool CallDue(int32_t rank)
{
    switch (rank) {
    case 0:
        return true;
    case 1:
        return AnyAtLeast({&g_var_courage_book, &g_var_training_manual, &g_var_healing_book, &g_var_optimism_book}, 1);
    case 2:
        return GameVariableAtLeast(g_var_g_rank, 2);
    case 3:
        return GameVariableAtLeast(g_var_p_lvl, 75) && AnyAtLeast({&g_var_a_rank, &g_var_o_rank}, 2);
    case 4:
        return GameVariableAtLeast(g_var_p_lvl, 150) && GameVariableAtLeast(g_var_t_rank, 2);
    case 5:
        return GameVariableAtLeast(g_var_vure_talk, 6) &&
               AnyAtLeast({&g_var_t_rank, &g_var_o_rank, &g_var_g_rank, &g_var_a_rank}, 3);
    case 6:
        return AbilityLevelsAtLeast(40) && GameVariableAtLeast(g_var_vure_notes, 1);
    case 7:
        return GameVariableAtLeast(g_var_p_lvl, 500) &&
               AllAtLeast({&g_var_t_rank, &g_var_o_rank, &g_var_g_rank, &g_var_a_rank}, 3);
    case 8:
        return GameVariableAtLeast(g_var_dizorezi_navigator_manual, 1);
    case 9:
        return GameVariableIs(g_var_dizorezi_navigator_pt1, 1) && GameVariableIs(g_var_dizorezi_navigator_pt2, 1) &&
               GameVariableIs(g_var_dizorezi_navigator_pt3, 1) && GameVariableIs(g_var_dizorezi_navigator_pt4, 1);
    default:
        return false;
    }
}

// can_call for the current rank; a rank the rules do not know leaves it as it is.
void UpdateAvailability()
{
    int32_t rank = RankCase(RANKS_WITH_RULES);
    if (rank >= 0)
        Game_SetGlobalReal(g_var_can_call, CallDue(rank) ? 1 : 0);
}

// While a call is due the countdown runs; when it has run out and no conversation is on screen the
// phone rings and starts again.
void RingTimer(CInstance* self, CInstance* other)
{
    GameValue canCall, one(1.0);
    Game_GetGlobal(g_var_can_call, canCall);
    if (!Game_Equal(&canCall.v, &one.v))
        return;
    GameValue timer;
    Game_GetSelf(self, g_var_auto_timer, timer);
    RValue_AddAssignReal(&timer.v, -1);
    Game_SetSelf(self, g_var_auto_timer, &timer.v);
    GameValue zero(0.0);
    if (CompiledCode_Compare(&timer.v, &zero.v) <= 0 && !BoxOpen(self, other)) {
        Game_CallReal(self, other, g_fn_audio_play_sound, {SOUND_RING, SOUND_PRIORITY, 0});
        Game_SetSelfReal(self, g_var_auto_timer, RING_INTERVAL);
    }
}

bool Paused()
{
    GameValue pause, zero(0.0);
    Game_GetObject(OBJECT_oShop, g_var_pause, pause);
    if (!Game_Equal(&pause.v, &zero.v))
        return true;
    Game_GetObject(OBJECT_oMenu, g_var_pause, pause);
    return !Game_Equal(&pause.v, &zero.v);
}

// The due call answered: the rank's call opens and the chats of the rank start over; a rank without a
// call opens nothing and leaves the chats as they are.
void AnswerRankCall(CInstance* self, CInstance* other)
{
    PickUp(self, other);
    int32_t rank = RankCase(PHONE_RANKS);
    if (rank >= 0)
        PhoneCall_Rank(self, rank);
}

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oPhone_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// The companion's speaker profile, which the phone's pages show, and the ring countdown at rest.
GAME_FUNCTION(qsl_Object_oPhone_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_auto_timer, 0);
    Game_SetSelfReal(self, g_var_myPortrait, 32);
    Game_SetSelfReal(self, g_var_myVoice, 2);
    GameValue name("Vure");
    Game_SetSelf(self, g_var_myName, &name.v);
    Game_SetSelfReal(self, g_var_myFont, 3);
    Game_SetSelfReal(self, g_var_myTextCol, 0);
    Game_SetSelfReal(self, g_var_myPortraitTalk, -1);
    Game_SetSelfReal(self, g_var_myPortraitTalk_x, 26);
    Game_SetSelfReal(self, g_var_myPortraitTalk_y, 44);
    Game_SetSelfReal(self, g_var_myPortraitIdle, -1);
}

// Nothing at all while the shop or the pause menu is open. Otherwise the call input first, read
// against the previous step's can_call: a due call opens the rank's call, else the hub, or after the
// ending the call nobody answers (W only). Then can_call for this rank, then the ring.
GAME_FUNCTION(qsl_Object_oPhone_Step_0)
{
    GAME_FRAME();
    if (Paused())
        return;
    GameValue canCall, one(1.0);
    Game_GetGlobal(g_var_can_call, canCall);
    if (Game_Equal(&canCall.v, &one.v) && GameVariableIs(g_var_finish, 0)) {
        Game_SetSelfReal(self, g_var_sprite_index, SPRITE_RINGING);
        if (AnswerInput(self, other)) {
            AnswerRankCall(self, other);
            Game_SetSelfReal(self, g_var_sprite_index, SPRITE_IDLE);
        }
    } else {
        Game_SetSelfReal(self, g_var_sprite_index, BoxOpen(self, other) ? SPRITE_TALKING : SPRITE_IDLE);
        if (GameVariableIs(g_var_finish, 0)) {
            if (AnswerInput(self, other)) {
                PickUp(self, other);
                int32_t rank = RankCase(PHONE_RANKS);
                if (rank >= 0)
                    Phone_OpenHubCall(self, other, rank);
            }
        } else if (WPressed(self, other)) {
            PickUp(self, other);
            Phone_OpenUnansweredCall(self, other);
        }
    }
    UpdateAvailability();
    RingTimer(self, other);
}
