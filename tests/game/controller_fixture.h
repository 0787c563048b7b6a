// The play room of the built game with its own controller running: the room entered from a fresh
// save area, the progress state set by name before or after the room starts, input from playback
// records and chosen builtins logged.
#pragma once
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include <cmath>
#include <cstdio>
#include <limits>

#include "built_game_fixture.h"
#include "instance/instance_ops.h"
#include "support/builtin_calls.h"
#include "support/gc_test_roots.h"

constexpr int32_t OBJ_SHIP_C = 18, OBJ_ENEMY_C = 30, OBJ_SPAWN = 37, OBJ_MENU_C = 42, OBJ_SHOP_C = 41,
                  OBJ_TEXTBOX_C = 56, OBJ_CLICKY = 20, OBJ_AUTO_BULLET_C = 22, OBJ_TURRET_L_C = 32,
                  OBJ_TURRET_R_C = 34, OBJ_TURRET_BULLET_L_C = 23, OBJ_TURRET_BULLET_R_C = 24;
constexpr int32_t KEY_Q = 81;

class PlayController : public BuiltGameTest {
public:
    // The cases of a suite play on one started game (CaseGame).
    PlayController() : BuiltGameTest(true) {}
    void SetUp() override
    {
        ASSERT_TRUE(Start()) << m_game.Output();
        GameHarness::RecordNativeCalls();
    }

    // Goes to the play room; its controller has run Create when this returns.
    void EnterPlayRoom()
    {
        Builtin("room_goto", {Real(7)});
        m_game.Step();
        ASSERT_EQ(Room(), 7);
        m_controller = GameHarness::FirstInstanceOf(OBJ_CONTROLLER);
        ASSERT_NE(m_controller, nullptr);
        m_console = GameHarness::FirstInstanceOf(OBJ_CONSOLE);
        ASSERT_NE(m_console, nullptr);
        for (int32_t object : {OBJ_MENU_C, OBJ_SHOP_C})
            for (CInstance* instance : GameHarness::InstancesOf(object))
                Set(instance, "pause", 0);
        for (CInstance* menu : GameHarness::InstancesOf(OBJ_MENU_C))
            Set(menu, "times_to_rewind", 10);
    }

    // Variables by the game's name, or the builtin's.
    int32_t Id(const char* name)
    {
        int32_t id = m_game.VariableId(name);
        return id >= 0 ? id : Variable_BuiltIn_Find(name);
    }
    double Get(CInstance* instance, const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        RValue value = Undefined();
        Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(instance), Id(name), index, &value, false, false);
        double x = RValue_Kind(&value) == VALUE_REAL   ? value.real
                   : RValue_Kind(&value) == VALUE_BOOL ? double(value.v64 != 0)
                                                      : std::numeric_limits<double>::quiet_NaN();
        RValue_Release(&value);
        return x;
    }
    std::string Describe(CInstance* instance, const char* name, int32_t index = ARRAY_INDEX_NONE)
    {
        RValue value = Undefined();
        Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(instance), Id(name), index, &value, false, false);
        return Take(value);
    }
    void Set(CInstance* instance, const char* name, double x, int32_t index = ARRAY_INDEX_NONE)
    {
        RValue value = Real(x);
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(instance), Id(name), index, &value);
    }
    void SetText(CInstance* instance, const char* name, const char* text)
    {
        RValue value = Text(text);
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(instance), Id(name), ARRAY_INDEX_NONE, &value);
        RValue_Release(&value);
    }
    double G(const char* name) { return Get(Game(), name); }
    void SetG(const char* name, double x) { Set(Game(), name, x); }
    double C(const char* name) { return Get(m_controller, name); }
    void SetC(const char* name, double x) { Set(m_controller, name, x); }

    // A builtin called with `self` as the current instance; the result described.
    std::string CallOn(CInstance* self, const char* name, std::vector<RValue> arguments = {})
    {
        return Take(Builtin_Call(name, std::move(arguments), self));
    }
    // A one-page conversation on screen, opened as the game opens one.
    void OpenBox()
    {
        double id = double(m_controller->i_id);
        CallOn(m_controller, "variable_instance_set", {Real(id), Text("myName"), Text("Ops")});
        CallOn(m_controller, "variable_instance_set", {Real(id), Text("myPortrait"), Real(32)});
        CallOn(m_controller, "variable_instance_set", {Real(id), Text("myVoice"), Real(21)});
        CallOn(m_controller, "variable_instance_set", {Real(id), Text("myFont"), Real(3)});
        RValue pages = Builtin_Call("array_create", {Real(1), Text(".")}, m_controller);
        Take(m_game.CallScript("create_dialogue", {pages, Real(-1)}, m_controller));
        ASSERT_EQ(Count(OBJ_TEXTBOX_C), 1);
    }

    // A post by the message-log protocol, as any poster makes it.
    void Post(const char* text, double time)
    {
        SetText(m_console, "log", text);
        Set(m_console, "logcount", Get(m_console, "logcount") + 1);
        Set(m_console, "logtimer", Get(m_console, "logtimer") + time);
    }
    std::string Line(int32_t row) { return Describe(m_console, "logA", row); }

    CInstance* Make(int32_t object, double x = 0, double y = 0, int32_t depth = 0)
    {
        return Run_InstanceCreateDepth(object, depth, nullptr, float(x), float(y));
    }
    void DestroyAll(int32_t object)
    {
        for (CInstance* instance : GameHarness::InstancesOf(object))
            Run_InstanceDestroy(instance);
    }
    int Count(int32_t object) { return GameHarness::InstanceCountOf(object); }

    // One step with this frame's input; an empty frame is no key at all.
    void Input(const GamePlaybackFrame& frame)
    {
        m_game.PlayBack({frame});
        m_game.Step();
    }
    static GamePlaybackFrame Keys(std::vector<int32_t> down, std::vector<int32_t> pressed = {},
                                  std::vector<int32_t> released = {})
    {
        GamePlaybackFrame frame;
        frame.keysDown = std::move(down);
        frame.keysPressed = std::move(pressed);
        frame.keysReleased = std::move(released);
        return frame;
    }
    static GamePlaybackFrame Click()
    {
        GamePlaybackFrame frame;
        frame.mouseDown[0] = frame.mousePressed[0] = true;
        frame.mouseButton = frame.mouseLastButton = 1;
        return frame;
    }

    // The wrapped builtins' calls, "name(arg, ...)", optionally of one name only.
    static std::vector<std::string> Log(const char* only = nullptr)
    {
        std::vector<std::string> lines;
        for (const GameHarnessCall& call : GameHarness::Calls()) {
            if (only && call.name != only)
                continue;
            std::string line = call.name + "(";
            for (size_t i = 0; i < call.arguments.size(); i++)
                line += (i ? ", " : "") + call.arguments[i];
            lines.push_back(line + ")");
        }
        return lines;
    }
    // The native presence calls' arguments.
    static std::vector<std::vector<std::string>> NativeCalls()
    {
        std::vector<std::vector<std::string>> calls;
        for (const GameHarnessCall& call : GameHarness::Calls())
            if (call.name == "extension_stubfunc_real")
                calls.push_back(call.arguments);
        return calls;
    }
    static std::string Number(double x)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", x);
        return text;
    }

    CInstance* m_controller = nullptr;
    CInstance* m_console = nullptr;
};

#endif
