// The built game in its dialogue playground room, with builtins, arrays and speakers made the way
// the dialogue tests need them.
#pragma once
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "instance/instance.h"
#include "instance/instance_id_map.h"
#include "core/rvalue.h"
#include "runner/room_switch.h"
#include "script/builtin_table.h"
#include "script/code_variable.h"
#include "support/builtin_calls.h"
#include "support/gc_test_roots.h"

constexpr int32_t OBJ_EMOTE = 62;
constexpr int32_t OBJ_PLAIN = 37; // enemy_spawn: an object without behaviour, the tests' speaker
constexpr int32_t ROOM_DIALOGUE_DEMO = 6;

// Frees the values of a list on scope exit.
class DialogueTest : public CaseGame {
protected:
    // Every case of a suite plays on one started game (CaseGame) unless its fixture passes false.
    explicit DialogueTest(bool sharedStart = true) : CaseGame(sharedStart) {}
    void SetUp() override
    {
        m_game.UseBuiltGame(VANTREL_BUILT_GAME_ASSETS);
        if (UsesWindow())
            m_game.UseWindow();
        ASSERT_TRUE(StartGame()) << m_game.Output();
        SwitchRoom(ROOM_DIALOGUE_DEMO);
        if (KeepDemoPair())
            return;
        for (int32_t object : {60, 61})
            while (CInstance* demo = GameHarness::FirstInstanceOf(object))
                Call("instance_destroy", {}, demo);
        m_game.Step();
    }
    virtual bool KeepDemoPair() const { return false; }
    // The game's own window, whose frames WindowPixels reads back.
    virtual bool UsesWindow() const { return false; }

    // A builtin by name, self the given instance (the global object by default); release the result.
    RValue Call(const char* name, std::vector<RValue> arguments, CInstance* self = nullptr)
    {
        return Builtin_Call(name, std::move(arguments), self ? self : reinterpret_cast<CInstance*>(g_GlobalObject));
    }
    double CallReal(const char* name, std::vector<RValue> arguments, CInstance* self = nullptr)
    {
        RValue r = Call(name, std::move(arguments), self);
        return NumberOf(r);
    }
    // A number, or the id of an instance value; releases the value.
    static double NumberOf(RValue r)
    {
        uint32_t kind = RValue_Kind(&r);
        if (kind == VALUE_OBJECT) {
            CInstance* instance = CInstance_From(r.obj);
            RValue_Release(&r);
            return instance ? instance->i_id : NAN;
        }
        double x = kind == VALUE_REAL || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64
                       ? RValue_ToReal(&r)
                       : NAN;
        RValue_Release(&r);
        return x;
    }
    // Kept for the rest of the case: a list of them is built before any call takes it.
    RValue Arr(std::vector<RValue> values) { return Keep(Call("@@NewQSLArray@@", std::move(values))); }
    RValue Texts(std::vector<const char*> texts)
    {
        std::vector<RValue> values;
        for (const char* t : texts)
            values.push_back(Text(t));
        return Arr(std::move(values));
    }
    RValue Reals(std::vector<double> numbers)
    {
        std::vector<RValue> values;
        for (double n : numbers)
            values.push_back(Real(n));
        return Arr(std::move(values));
    }

    // A speaker instance on "Instances" with the four profile variables.
    CInstance* MakeSpeaker(double x, double y, const char* name, double portrait, double voice = 21, double font = 3)
    {
        double id = CallReal("instance_create_layer", {Real(x), Real(y), Text("Instances"), Real(OBJ_PLAIN)});
        if (std::isnan(id)) {
            m_game.BeginCapture();
            std::string made = Take(Call("instance_create_layer", {Real(x), Real(y), Text("Instances"), Real(OBJ_PLAIN)}));
            ADD_FAILURE() << made << " " << m_game.EndCapture();
            return nullptr;
        }
        CInstance* speaker = InstanceIdMap_Find(int32_t(id));
        Set(speaker, "myName", Text(name));
        Set(speaker, "myPortrait", Real(portrait));
        Set(speaker, "myVoice", Real(voice));
        Set(speaker, "myFont", Real(font));
        return speaker;
    }
    void Set(CInstance* instance, const char* name, RValue value)
    {
        Take(Call("variable_instance_set", {Real(instance->i_id), Text(name), value}));
    }

    CInstance* Box() const { return GameHarness::FirstInstanceOf(OBJ_TEXTBOX); }
    double BoxReal(const char* name) const { return m_game.InstanceReal(Box(), name); }
    std::string BoxValue(const char* name) const { return Take(m_game.InstanceVariable(Box(), name)); }
    // Element i of a box array, described.
    std::string BoxElement(const char* name, int32_t i) const
    {
        RValue whole = m_game.InstanceVariable(Box(), name);
        std::string text = "no array";
        if (RValue_Kind(&whole) == VALUE_ARRAY && whole.arr && i < whole.arr->m_length)
            text = Describe(&whole.arr->m_items[i]);
        RValue_Release(&whole);
        return text;
    }
    // A value described, arrays with their elements: [1, 0.5].
    static std::string Describe(const RValue* v)
    {
        if (RValue_Kind(v) == VALUE_OBJECT && CInstance_From(v->obj))
            return "#" + std::to_string(CInstance_From(v->obj)->i_id);
        if (RValue_Kind(v) != VALUE_ARRAY || !v->arr)
            return GameHarness_Describe(v);
        std::string out = "[";
        for (int32_t i = 0; i < v->arr->m_length; i++)
            out += (i ? ", " : "") + Describe(&v->arr->m_items[i]);
        return out + "]";
    }
    double Var(CInstance* instance, const char* name) const { return NumberOf(m_game.InstanceVariable(instance, name)); }
    std::string Deep(const char* name, CInstance* instance = nullptr) const
    {
        RValue whole = m_game.InstanceVariable(instance ? instance : Box(), name);
        std::string text = Describe(&whole);
        RValue_Release(&whole);
        return text;
    }

    // Opens a conversation with the speaker as caller; the result described.
    std::string Open(CInstance* caller, std::vector<RValue> arguments)
    {
        return Take(m_game.CallScript("create_dialogue", std::move(arguments), caller));
    }

    // Runs steps that press the keys, one frame per entry (an empty entry presses nothing).
    void Press(const std::vector<std::vector<int32_t>>& frames) { m_game.Press(frames); }

};
#endif
