// The object oEnemy_start: the opening room's enemy. Manual shots take its 15 hit points; its defeat
// pays 2 experience, may make the mouse the fire button, shakes the camera and opens the play room.
#include "game/game_targets.h"

namespace {

// out = a + b, the runtime's addition (texts join).
void Add(GameValue& out, const RValue* a, const RValue* b)
{
    RValue_Add(out.Out(), a, b);
}

// "<string(a)><between><string(b)>" and the like: the texts and values joined in order.
void Join(CInstance* self, CInstance* other, GameValue& out, std::initializer_list<const RValue*> parts)
{
    GameValue text("");
    for (const RValue* part : parts) {
        GameValue piece, joined;
        if (RValue_Kind(part) == VALUE_STRING)
            piece.Set(part);
        else
            Game_Call(self, other, piece, g_fn_string, {part});
        Add(joined, &text.v, &piece.v);
        text.Set(&joined.v);
    }
    out.Set(&text.v);
}

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oEnemy_start_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

GAME_FUNCTION(qsl_Object_oEnemy_start_Create_0)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_lvl, 1);
    Game_SetSelfReal(self, g_var_hp, 15);
    Game_SetSelfReal(self, g_var_max_hp, Game_GetSelfReal(self, g_var_hp));
    Game_SetSelfReal(self, g_var_em_lvl_text, 1);
}

GAME_FUNCTION(qsl_Object_oEnemy_start_Collision_oBullet)
{
    GAME_FRAME();
    GameValue bullet;
    Game_GetSelf(other, g_var_id, bullet);
    Game_CallDrop(self, other, g_fn_instance_destroy, {&bullet.v});
    double pDmg = Game_GetObjectReal(OBJECT_oGame, g_var_p_dmg);
    double gRank = Game_GetObjectReal(OBJECT_oGame, g_var_g_rank);
    double damage = pDmg + Game_CallReal(self, other, g_fn_round, {pDmg * ((gRank * 2) / 100)});
    Game_SetSelfReal(self, g_var_hp, Game_GetSelfReal(self, g_var_hp) - damage);
    Game_SetGlobalReal(g_var_lastdmg, -damage);
    GameValue lists{double(OBJECT_oDMG_POP_V2)};
    Game_With(self, other, &lists.v, [](CInstance* listSelf, CInstance* listOther) {
        Game_CallReal(listSelf, listOther, g_fn_event_user, {0});
        return true;
    });
}

// The defeat, once, in the step after the killing hit.
GAME_FUNCTION(qsl_Object_oEnemy_start_Step_0)
{
    GAME_FRAME();
    if (Game_CompareReal(Game_GetSelfReal(self, g_var_hp), 0) > 0)
        return;
    // A first-time player who fired with the mouse keeps the mouse as the fire button.
    GameValue saveName("qor_save.sav");
    GameValue saved;
    Game_Call(self, other, saved, g_fn_file_exists, {&saveName.v});
    if (!Game_True(&saved.v) && Game_CompareReal(Game_GetObjectReal(OBJECT_oShip_start, g_var_lmb_count), 7) >= 0)
        Game_SetGlobalReal(g_var_manual_key, 1);
    double lvl = Game_GetObjectReal(OBJECT_oEnemy_start, g_var_lvl);
    double aRank = Game_GetObjectReal(OBJECT_oGame, g_var_a_rank);
    double base = lvl * double(Number_TruncInt64(lvl + 1));
    double gain = base + Game_CallReal(self, other, g_fn_round, {(aRank / 50) * base});
    Game_SetObjectReal(OBJECT_oGame, g_var_p_xp, Game_GetObjectReal(OBJECT_oGame, g_var_p_xp) + gain);
    Game_CallReal(self, other, g_fn_instance_create_depth,
                  {Game_GetSelfReal(self, g_var_x), Game_GetSelfReal(self, g_var_y),
                   Game_GetObjectReal(OBJECT_oEnemy_start, g_var_depth), OBJECT_oExplosion});
    Game_CallReal(self, other, g_fn_audio_play_sound, {0, 3, 0});
    Game_CallReal(self, other, g_fn_room_goto, {7});
    Game_SetObjectReal(OBJECT_oCamera, g_var_shake, 30);
    Game_CallDrop(self, other, g_fn_instance_destroy);
}

GAME_FUNCTION(qsl_Object_oEnemy_start_Draw_64)
{
    GAME_FRAME();
    Game_CallReal(self, other, g_fn_draw_set_font, {2});
    GameValue level, prefix("Lv. "), suffix(" ???");
    Game_GetSelf(self, g_var_em_lvl_text, level);
    GameValue levelText;
    Join(self, other, levelText, {&prefix.v, &level.v, &suffix.v});
    GameValue at464(464.0), at60(60.0);
    Game_CallDrop(self, other, g_fn_draw_text, {&at464.v, &at60.v, &levelText.v});
    GameValue hp, maxHp, slash(" / ");
    Game_GetObject(OBJECT_oEnemy_start, g_var_hp, hp);
    Game_GetObject(OBJECT_oEnemy_start, g_var_max_hp, maxHp);
    GameValue hpText;
    Join(self, other, hpText, {&hp.v, &slash.v, &maxHp.v});
    GameValue at574(574.0), at82(82.0);
    Game_CallDrop(self, other, g_fn_draw_text, {&at574.v, &at82.v, &hpText.v});
    double amount = RValue_ToReal(&hp.v) / RValue_ToReal(&maxHp.v) * 100;
    Game_CallReal(self, other, g_fn_draw_healthbar, {464, 80, 564, 95, amount, 8421504, 255, 32768, -1, 1, -1});
}
