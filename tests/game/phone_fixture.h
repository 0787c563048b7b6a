// The play room with a new chat phone where the controller puts it, its step driven by playback
// input: can_call and oGame's progress set by variable id, the phone's sounds read from the call log.
#pragma once
#ifdef VANTREL_BUILT_GAME_ASSETS
#include <algorithm>

#include "call_script_fixture.h"
#include "game/scripts/conversation.h"

constexpr double PHONE_X = 513, PHONE_Y = 605;
constexpr double SPRITE_RINGING = 46, SPRITE_IDLE = 45, SPRITE_TALKING = 43;

class PhoneTest : public CallScriptTest {
protected:
    using CallScriptTest::CallScriptTest;
    void SetUp() override
    {
        CallScriptTest::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* name : {"finish", "dialogue_part", "knows_vodi", "vure_talk", "p_lvl", "a_rank", "o_rank",
                                 "t_rank", "courage_book", "training_manual", "healing_book", "optimism_book",
                                 "vure_notes", "dizorezi_navigator_manual", "dizorezi_navigator_pt1",
                                 "dizorezi_navigator_pt2", "dizorezi_navigator_pt3", "dizorezi_navigator_pt4"})
            SetProgress(name, 0);
        SetCanCall(0);
        GameHarness::Calls().clear();
    }

    void SetCanCall(double x) { m_game.SetGlobal("can_call", Real(x)); }
    double CanCall() { return m_game.GlobalReal("can_call"); }
    double Sprite() { return Get(m_phone, "sprite_index"); }
    double Timer() { return Get(m_phone, "auto_timer"); }

    // The phone's sounds (pick-up and ring; a box's voice and the shop's keys are left out) played
    // since the last clear, "sound, priority, loop" each.
    std::vector<std::string> PhoneSounds() { return SoundsOf({"7", "15"}); }
    std::vector<std::string> PickUps() { return SoundsOf({"7"}); }
    std::vector<std::string> SoundsOf(std::vector<std::string> ids)
    {
        std::vector<std::string> sounds;
        for (const GameHarnessCall& call : GameHarness::Calls())
            if (call.name == "audio_play_sound" && !call.arguments.empty() &&
                std::find(ids.begin(), ids.end(), call.arguments[0]) != ids.end()) {
                std::string line;
                for (size_t i = 0; i < call.arguments.size(); i++)
                    line += (i ? ", " : "") + call.arguments[i];
                sounds.push_back(line);
            }
        return sounds;
    }
    // The create_dialogue arguments the record makes with the phone as self, described as the
    // recorder describes the arguments passed.
    std::vector<std::string> RecordArguments(const Conversation& record)
    {
        GameValue arguments[9];
        int32_t count = Conversation_Arguments(m_phone, m_phone, record, arguments);
        std::vector<std::string> described;
        for (int32_t a = 0; a < count; a++)
            described.push_back(Deep(&arguments[a].v));
        return described;
    }

    static std::string PickUpSound() { return "7, 3, 0"; }
    static std::string RingSound() { return "15, 3, 0"; }

    static GamePlaybackFrame At(double x, double y)
    {
        GamePlaybackFrame frame;
        frame.mouseX = int32_t(x);
        frame.mouseY = int32_t(y);
        return frame;
    }
    static GamePlaybackFrame W()
    {
        GamePlaybackFrame frame = At(0, 0);
        frame.keysDown = frame.keysPressed = {87};
        return frame;
    }
    static GamePlaybackFrame WHeld()
    {
        GamePlaybackFrame frame = At(0, 0);
        frame.keysDown = {87};
        return frame;
    }
    // A press of the button (0 left, 1 right) at the point.
    static GamePlaybackFrame ClickAt(double x, double y, int button = 0)
    {
        GamePlaybackFrame frame = At(x, y);
        frame.mouseDown[button] = frame.mousePressed[button] = true;
        frame.mouseButton = frame.mouseLastButton = button + 1;
        return frame;
    }
    static GamePlaybackFrame Nothing() { return At(0, 0); }
};

#endif
