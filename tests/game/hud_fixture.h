// The play room of the built game with the controller's HUD ready to draw: the progress it shows set
// to plain values, the draw builtins logged, and the controller's Draw GUI performed on its own.
#pragma once
#ifdef VANTREL_BUILT_GAME_ASSETS
#include <algorithm>

#include "ship_fixture.h"

constexpr int32_t OBJ_SIDEBAR = 35, OBJ_HITBOX = 13, EVENT_DRAW_PASS = 8;

class HudRoom : public PlayRoom {
protected:
    using PlayRoom::PlayRoom;
    void SetUp() override
    {
        PlayRoom::SetUp();
        m_hud = GameHarness::FirstInstanceOf(OBJ_CONTROLLER);
        ASSERT_NE(m_hud, nullptr);
        DestroyEvery(OBJ_ENEMY);
        DestroyEvery(OBJ_TEXTBOX);
        const std::pair<const char*, double> progress[] = {
            {"p_lvl", 5},          {"ap", 999},       {"sp", 3},          {"auto_fire_rof", 0},
            {"improve_rof", 0},    {"damage_booster", 0}, {"p_xp", 50},   {"p_max_xp", 100},
            {"c_dmg", 10},         {"ascend_lvl", 0}, {"vure_rank", 0},   {"t_rank", 0},
        };
        for (const auto& [name, value] : progress)
            Set(m_gameState, name, value);
        for (const char* name : {"autofire", "turret_l", "turret_r", "support_strike", "grenade_launcher",
                                 "conjured_sword", "laser_beam", "blackhole_launcher"})
            Set(m_gameState, name, 0);
        Set(m_hud, "em_lvl_text", 3);
        Set(m_hud, "m_dmg", 12);
        for (const char* name : {"f_boost_a", "f_boost_r", "f_boost", "f_boost_timer", "f_boost_duration"})
            Set(m_hud, name, 0);
        Set(m_hud, "f_boost_max", 60);
        Set(m_hud, "f_boost_duration_max", 300);
        m_game.SetGlobal("enemylvl", Real(3));
        m_game.SetGlobal("day_month", Real(0));
        for (const char* name : {"draw_text", "draw_healthbar", "draw_sprite", "draw_set_font", "draw_set_halign",
                                 "draw_set_colour"})
            GameHarness::WrapBuiltin(name);
        GameHarness::Calls().clear();
    }

    // One HUD pass, its calls as "name(arguments)".
    std::vector<std::string> Draw()
    {
        GameHarness::Calls().clear();
        PerformEvent_Instance(m_hud, m_hud, EVENT_DRAW_PASS, DRAW_GUI);
        return Log();
    }
    // The calls of a pass whose name is one of these.
    std::vector<std::string> DrawOnly(std::initializer_list<const char*> names)
    {
        std::vector<std::string> kept;
        for (const std::string& line : Draw())
            for (const char* name : names)
                if (line.rfind(std::string(name) + "(", 0) == 0)
                    kept.push_back(line);
        return kept;
    }
    static bool Has(const std::vector<std::string>& log, const std::string& line)
    {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    // The first draw_text line that draws at (x, y), or "".
    static std::string TextAt(const std::vector<std::string>& log, int x, int y)
    {
        std::string head = "draw_text(" + std::to_string(x) + ", " + std::to_string(y) + ", ";
        for (const std::string& line : log)
            if (line.rfind(head, 0) == 0)
                return line.substr(head.size(), line.size() - head.size() - 1);
        return "";
    }
    static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

    void SetUndefined(CInstance* instance, const char* name)
    {
        RValue value = Undefined();
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(instance), Id(name), ARRAY_INDEX_NONE, &value);
    }
    // The draw state as (font, horizontal alignment, colour) through the builtins that read it.
    std::string DrawState()
    {
        return CallWith("draw_get_font", {}) + " " + CallWith("draw_get_halign", {}) + " " +
               CallWith("draw_get_colour", {});
    }
    void SetDrawState(double font, double align, double colour)
    {
        CallWith("draw_set_font", {Real(font)});
        CallWith("draw_set_halign", {Real(align)});
        CallWith("draw_set_colour", {Real(colour)});
        GameHarness::Calls().clear();
    }
    CInstance* NewHudEnemy(double hp, double maxHp)
    {
        CInstance* enemy = Create(OBJ_ENEMY, 518, 130, 5);
        Set(enemy, "hp", hp);
        Set(enemy, "max_hp", maxHp);
        return enemy;
    }

    // A tooltip hot spot's tag, and the room's hot spot of a tag.
    std::string TagOf(CInstance* spot)
    {
        std::string tag = Describe(spot, "tag");
        return tag.size() >= 2 ? tag.substr(1, tag.size() - 2) : tag;
    }
    CInstance* Spot(const char* tag)
    {
        for (CInstance* spot : Every(OBJ_HITBOX))
            if (TagOf(spot) == tag)
                return spot;
        return nullptr;
    }

    CInstance* m_hud = nullptr;
};

#endif
