// The play room of the built game with the player's ship, the shop and the menu open for play, input
// fed through playback records and the builtins a shot makes wrapped.
#pragma once
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include "combat_fixture.h"
#include "runner/run_state.h"

constexpr int32_t OBJ_TURRET_L = 32, OBJ_TURRET_R = 34, OBJ_LASER_CHARGE = 70;
constexpr int32_t OTHER_ANIMATION_END = 7;

class PlayRoom : public Combat {
protected:
    using Combat::Combat;
    // A conversation on screen: a one-page box opened by the controller, as the game opens one. Its one
    // character types without a voice blip, which only every second character makes.
    CInstance* OpenBox()
    {
        // Held by nothing else until the script takes it.
        RValue pages = Keep(CallValue("array_create", {Real(1), Text(".")}));
        // The caller speaks with a speaker's profile: name, portrait, voice and font.
        CInstance* caller = GameHarness::FirstInstanceOf(OBJ_CONTROLLER);
        double id = double(caller->i_id);
        CallWith("variable_instance_set", {Real(id), Text("myName"), Text("Ops")});
        CallWith("variable_instance_set", {Real(id), Text("myPortrait"), Real(32)});
        CallWith("variable_instance_set", {Real(id), Text("myVoice"), Real(21)});
        CallWith("variable_instance_set", {Real(id), Text("myFont"), Real(3)});
        Take(m_game.CallScript("create_dialogue", {pages, Real(-1)}, caller));
        return GameHarness::FirstInstanceOf(OBJ_TEXTBOX);
    }
    void SetUp() override
    {
        Combat::SetUp();
        for (const char* name : {"improve_bullet_speed", "manual_shot_count", "p_max_xp", "laser_c", "laser_c_m"})
            Set(m_gameState, name, 0);
        Call("room_goto", {7});
        m_game.Step();
        ASSERT_EQ(g_RunCommand.room, 7);
        m_ship = GameHarness::FirstInstanceOf(OBJ_SHIP);
        ASSERT_NE(m_ship, nullptr);
        ASSERT_NE(GameHarness::FirstInstanceOf(OBJ_SHOP), nullptr);
        ASSERT_NE(GameHarness::FirstInstanceOf(OBJ_MENU), nullptr);
        // The shop, the menu and the controller are set here rather than by their own Create.
        SetEvery(OBJ_SHOP, "pause", 0);
        SetEvery(OBJ_MENU, "pause", 0);
        SetEvery(OBJ_MENU, "times_to_rewind", 1);
        if (!GameHarness::FirstInstanceOf(OBJ_CONTROLLER))
            Create(OBJ_CONTROLLER, 0, 0);
        KeepControllerStepOut();
        SetEvery(OBJ_CONTROLLER, "random_chance", 0);
        SetEvery(OBJ_CONTROLLER, "f_boost_a", 0);
        // What the controller's HUD shows of its own.
        SetEvery(OBJ_CONTROLLER, "em_lvl_text", 1);
        SetEvery(OBJ_CONTROLLER, "m_dmg", 0);
        SetEvery(OBJ_CONTROLLER, "f_boost_r", 0);
        SetEvery(OBJ_CONTROLLER, "f_boost_timer", 0);
        if (!GameHarness::FirstInstanceOf(OBJ_ENEMY_SPAWN))
            Create(OBJ_ENEMY_SPAWN, 518, 130);
        m_game.SetGlobal("manual_key", Real(32));
        for (const char* name : {"instance_create_depth", "audio_play_sound"})
            GameHarness::WrapBuiltin(name);
        GameHarness::Calls().clear();
    }

    void SetEvery(int32_t object, const char* name, double x)
    {
        for (CInstance* instance : Every(object))
            Set(instance, name, x);
    }
    void DestroyEvery(int32_t object)
    {
        for (CInstance* instance : Every(object))
            Run_InstanceDestroy(instance);
    }
    static std::vector<CInstance*> Every(int32_t object) { return GameHarness::InstancesOf(object); }

    // One step with this frame's input.
    void Input(const GamePlaybackFrame& frame)
    {
        m_game.PlayBack({frame});
        m_game.Step();
    }
    static GamePlaybackFrame Space()
    {
        GamePlaybackFrame frame;
        frame.keysDown = {32};
        frame.keysPressed = {32};
        return frame;
    }
    static GamePlaybackFrame Click()
    {
        GamePlaybackFrame frame;
        frame.mouseDown[0] = frame.mousePressed[0] = true;
        frame.mouseButton = frame.mouseLastButton = 1;
        return frame;
    }

    int Count(const char* name)
    {
        int n = 0;
        for (const GameHarnessCall& call : GameHarness::Calls())
            n += call.name == name;
        return n;
    }
    static std::string Number(double x)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", x);
        return text;
    }

    CInstance* m_ship = nullptr;
};

#endif
