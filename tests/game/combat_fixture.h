// A started built game with the combat's objects at hand: the game-state object with the variables
// a hit or a defeat reads, a controller, instances made and variables set by name, builtins by name.
#pragma once
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "instance/instance.h"
#include "instance/event_lists.h"
#include "instance/instance_ops.h"
#include "script/builtin_table.h"
#include "script/builtin_variable.h"
#include "script/event.h"
#include "instance/perform_event.h"
#include "support/builtin_calls.h"
#include "support/gc_test_roots.h"
#include "instance/variable_access.h"

constexpr int32_t OBJ_BULLET = 21, OBJ_AUTO_BULLET = 22, OBJ_SUPPORT_STRIKE = 25, OBJ_GRENADE = 26, OBJ_STARSLASH = 27,
                  OBJ_LASER = 28, OBJ_BLACK_HOLE = 29, OBJ_ENEMY = 30, OBJ_TURRET_BULLET_L = 23,
                  OBJ_TURRET_BULLET_R = 24, OBJ_ENEMY_START = 1, OBJ_SHIP_START = 3, OBJ_STRIKE_EXPLOSION = 36,
                  OBJ_EXPLOSION = 65, OBJ_SHIP = 18, OBJ_ENEMY_SPAWN = 37, OBJ_XP_LIST = 10, OBJ_DAMAGE_LIST = 15;

// The oGame variables a hit or a defeat reads, all zero unless a case sets them.
const char* const kGameVariables[] = {"p_dmg",       "g_rank",           "damage_booster", "c_dmg",
                                      "vure_rank",   "autofire",         "turret_l",       "turret_r",
                                      "turret_l_dmg", "turret_r_dmg",    "grenade_launcher", "support_strike",
                                      "laser_beam",  "blackhole_launcher", "conjured_sword", "p_xp",
                                      "a_rank",      "ascend_lvl",       "enemies_defeated"};

class Combat : public CaseGame {
protected:
    // Every case of a suite plays on one started game (CaseGame) unless its fixture passes false.
    explicit Combat(bool sharedStart = true) : CaseGame(sharedStart) {}
    void SetUp() override
    {
        m_game.UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
        if (m_useWindow)
            m_game.UseWindow();
        ASSERT_TRUE(StartGame()) << m_game.Output();
        m_gameState = GameHarness::FirstInstanceOf(OBJ_GAME);
        ASSERT_NE(m_gameState, nullptr);
        for (const char* name : kGameVariables)
            Set(m_gameState, name, 0);
        m_controller = Create(OBJ_CONTROLLER, 0, 0);
        // Its HUD needs the menu and the shop of the play room, which this room lacks: it draws nothing.
        Set(m_controller, "visible", 0);
        Set(m_controller, "f_boost_a", 0);
        KeepControllerStepOut();
        for (const char* name : {"lastdmg", "lastxp", "grenade_overflow_dmg"})
            m_game.SetGlobal(name, Real(0));
        m_game.SetGlobal("enemylvl", Real(1));
        // One damage list shows the hits (the controller placed the spawn point it stands by).
        if (GameHarness::InstanceCountOf(OBJ_DAMAGE_LIST) == 0)
            Create(OBJ_DAMAGE_LIST, 0, 0);
    }

    // Set by a fixture's constructor: its frames are drawn into the game's window (WindowPixel).
    bool m_useWindow = false;
    // The combat cases set the controller's variables by hand: its step (which spawns enemies, levels up,
    // recomputes the damage figures and fires the abilities) and its dps alarm stay out of their frames.
    // The next start rebuilds the event lists.
    void KeepControllerStepOut()
    {
        EventObjectCell& cell = Object_EventObjectList[EVENT_STEP][0];
        int32_t kept = 0;
        for (int32_t i = 0; i < cell.count; i++)
            if (cell.objects[i] != OBJ_CONTROLLER)
                cell.objects[kept++] = cell.objects[i];
        cell.count = kept;
        for (CInstance* controller : GameHarness::InstancesOf(OBJ_CONTROLLER))
            SetAt(controller, "alarm", 0, -1);
    }

    CInstance* Create(int32_t object, float x, float y, int32_t depth = 0)
    {
        return Run_InstanceCreateDepth(object, depth, nullptr, x, y);
    }
    // The game's own names through the link record; builtin variables it does not name by their row.
    int32_t Id(const char* name)
    {
        int32_t id = m_game.VariableId(name);
        return id >= 0 ? id : Variable_BuiltIn_Find(name);
    }
    void Set(CInstance* instance, const char* name, double x) { SetAt(instance, name, ARRAY_INDEX_NONE, x); }
    double Get(CInstance* instance, const char* name) { return GetAt(instance, name, ARRAY_INDEX_NONE); }
    // A number, NaN for anything else.
    double GetAt(CInstance* instance, const char* name, int32_t index)
    {
        RValue value = Undefined();
        Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(instance), Id(name), index, &value, false, false);
        double x = RValue_Kind(&value) == VALUE_REAL ? value.real : std::numeric_limits<double>::quiet_NaN();
        RValue_Release(&value);
        return x;
    }
    void SetAt(CInstance* instance, const char* name, int32_t index, double x)
    {
        RValue value = Real(x);
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(instance), Id(name), index, &value);
    }
    std::string Describe(CInstance* instance, const char* name) { return Take(m_game.InstanceVariable(instance, name)); }

    // One collision of a fresh projectile, as the collision pass performs it.
    void Hit(CInstance* enemy, int32_t projectileObject)
    {
        CInstance* projectile = Create(projectileObject, 518, 300);
        ASSERT_NE(projectile, nullptr);
        PerformEvent_Instance(enemy, projectile, EVENT_COLLISION, projectileObject);
    }
    // The same hit found by the step's own collision pass: a fresh projectile where its mask meets the
    // enemy's (a beam stands below its target, as the ship fires it), then one step.
    void HitInPass(CInstance* enemy, int32_t projectileObject)
    {
        // The first room's opening enemy stands on the same spot and would take a shot first.
        for (CInstance* opening : GameHarness::InstancesOf(OBJ_ENEMY_START))
            Run_InstanceDestroy(opening);
        float y = projectileObject == OBJ_LASER ? 384.0f : float(Get(enemy, "y"));
        ASSERT_NE(Create(projectileObject, float(Get(enemy, "x")), y), nullptr);
        m_game.Step();
    }
    CInstance* NewEnemy(double hp)
    {
        CInstance* enemy = Create(OBJ_ENEMY, 518, 130, 5);
        Set(enemy, "hp", hp);
        return enemy;
    }
    // Every call of a wrapped row, "name(arg, ...)".
    std::vector<std::string> Log()
    {
        std::vector<std::string> lines;
        for (const GameHarnessCall& call : GameHarness::Calls()) {
            std::string line = call.name + "(";
            for (size_t i = 0; i < call.arguments.size(); i++)
                line += (i ? ", " : "") + call.arguments[i];
            lines.push_back(line + ")");
        }
        return lines;
    }

    // The numbers the damage lists hold, over every list in the room.
    int DamageNumbers()
    {
        int n = 0;
        for (CInstance* list : m_game.InstancesOf(OBJ_DAMAGE_LIST)) {
            RValue popups = m_game.InstanceVariable(list, "popupList");
            n += int(std::atof(CallWith("ds_list_size", {popups}).c_str()));
        }
        return n;
    }

    // A builtin by name; the arguments are released. Answers the result itself (release it).
    RValue CallValue(const char* name, std::vector<RValue> arguments, CInstance* self = nullptr)
    {
        return Builtin_Call(name, std::move(arguments), self ? self : m_gameState);
    }
    // The same, the result as described.
    std::string CallWith(const char* name, std::vector<RValue> arguments)
    {
        return Take(CallValue(name, std::move(arguments)));
    }
    // The same with numbers, the result as a number (NaN when it is none).
    double Call(const char* name, std::initializer_list<double> arguments)
    {
        std::vector<RValue> values;
        for (double x : arguments)
            values.push_back(Real(x));
        std::string result = CallWith(name, std::move(values));
        char* end = nullptr;
        double x = std::strtod(result.c_str(), &end);
        return end && *end == 0 && !result.empty() ? x : std::numeric_limits<double>::quiet_NaN();
    }

    CInstance* m_gameState = nullptr;
    CInstance* m_controller = nullptr;
};

#endif
