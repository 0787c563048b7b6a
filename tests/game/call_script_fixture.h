// The play room of the built game with the chat phone in it, for the story conversations: requests by
// id, oGame's progress by variable id, the opened box read back page by page, and every
// create_dialogue call recorded with its arguments as passed.
#pragma once
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include <cmath>
#include <string>
#include <vector>

#include "instance/instance_id_map.h"
#include "script/link_record.h"
#include "script/script.h"
#include "ship_fixture.h"


// One create_dialogue call as passed: per argument its description (arrays with their elements) and
// its length (-1 for an argument that is no array).
struct DialogueCall {
    std::vector<std::string> arguments;
    std::vector<int32_t> lengths;
};

class CallScriptTest : public PlayRoom {
protected:
    using PlayRoom::PlayRoom;
    void SetUp() override
    {
        PlayRoom::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(GameHarness::FirstInstanceOf(OBJ_NARRATOR), nullptr);
        ASSERT_NE(GameHarness::FirstInstanceOf(OBJ_NOTICE), nullptr);
        DestroyEvery(OBJ_TEXTBOX);
        m_phone = MakePhone();
        ASSERT_NE(m_phone, nullptr);
        RecordDialogueCalls();
    }
    void TearDown() override
    {
        StopRecording();
        PlayRoom::TearDown();
    }

    // A phone where the controller makes it: (513, 605) on "Instances".
    CInstance* MakePhone()
    {
        RValue made = CallValue("instance_create_layer", {Real(513), Real(605), Text("Instances"), Real(OBJ_PHONE)});
        CInstance* phone = RValue_Kind(&made) == VALUE_OBJECT ? CInstance_From(made.obj) : nullptr;
        if (!phone && RValue_Kind(&made) == VALUE_REAL)
            phone = InstanceIdMap_Find(int32_t(made.real));
        RValue_Release(&made);
        return phone;
    }

    // A request from the caller (the controller unless given); the result described.
    std::string Request(std::vector<RValue> arguments, CInstance* caller = nullptr)
    {
        return Take(m_game.CallScript("call_script", std::move(arguments), caller ? caller : Caller()));
    }
    std::string Request(const char* id) { return Request({Text(id)}); }
    // The play room's controller, the caller the fixture asks from.
    static CInstance* Caller() { return GameHarness::FirstInstanceOf(OBJ_CONTROLLER); }

    // oGame's variables, by their variable ids.
    void SetProgress(const char* name, double x) { Set(m_gameState, name, x); }
    std::string Progress(const char* name) { return Describe(m_gameState, name); }

    // An instance variable described, instances as "#id" and arrays with their elements.
    std::string Variable(CInstance* instance, const char* name)
    {
        RValue value = m_game.InstanceVariable(instance, name);
        std::string text = Deep(&value);
        RValue_Release(&value);
        return text;
    }

    int32_t Boxes() const { return GameHarness::InstanceCountOf(OBJ_TEXTBOX); }
    // The open box's text of a page, "" on a choice page.
    std::string TextAt(int32_t page)
    {
        RValue whole = m_game.InstanceVariable(Box(), "text");
        std::string text;
        if (RValue_Kind(&whole) == VALUE_ARRAY && page < whole.arr->m_length
            && RValue_Kind(&whole.arr->m_items[page]) == VALUE_STRING)
            text = whole.arr->m_items[page].str->text;
        RValue_Release(&whole);
        return text;
    }
    CInstance* Box() const { return GameHarness::FirstInstanceOf(OBJ_TEXTBOX); }
    // A box variable described, arrays with their elements: [1, [2, 4]].
    std::string BoxValue(const char* name)
    {
        RValue whole = m_game.InstanceVariable(Box(), name);
        std::string text = Deep(&whole);
        RValue_Release(&whole);
        return text;
    }
    // Element i of a box array described ("none" past its end or for no array).
    std::string BoxElement(const char* name, int32_t i)
    {
        RValue whole = m_game.InstanceVariable(Box(), name);
        std::string text = "none";
        if (RValue_Kind(&whole) == VALUE_ARRAY && whole.arr && i < whole.arr->m_length)
            text = Deep(&whole.arr->m_items[i]);
        RValue_Release(&whole);
        return text;
    }
    int32_t BoxLength(const char* name)
    {
        RValue whole = m_game.InstanceVariable(Box(), name);
        int32_t n = RValue_Kind(&whole) == VALUE_ARRAY && whole.arr ? whole.arr->m_length : -1;
        RValue_Release(&whole);
        return n;
    }
    static std::string Deep(const RValue* v)
    {
        if (RValue_Kind(v) == VALUE_OBJECT && CInstance_From(v->obj))
            return "#" + std::to_string(CInstance_From(v->obj)->i_id);
        if (RValue_Kind(v) != VALUE_ARRAY || !v->arr)
            return GameHarness_Describe(v);
        std::string out = "[";
        for (int32_t i = 0; i < v->arr->m_length; i++)
            out += (i ? ", " : "") + Deep(&v->arr->m_items[i]);
        return out + "]";
    }

    // The create_dialogue calls since the fixture started or the last clear.
    static std::vector<DialogueCall>& DialogueCalls()
    {
        static std::vector<DialogueCall> s_calls;
        return s_calls;
    }

    CInstance* m_phone = nullptr;

private:
    // create_dialogue's game-function entry points at a recorder that logs, then runs the script.
    static CompiledFunction& RealCreateDialogue()
    {
        static CompiledFunction s_real = nullptr;
        return s_real;
    }
    static void RecordingCreateDialogue(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args)
    {
        DialogueCall call;
        for (int i = 0; i < argc; i++) {
            call.arguments.push_back(Deep(args[i]));
            call.lengths.push_back(RValue_Kind(args[i]) == VALUE_ARRAY && args[i]->arr ? args[i]->arr->m_length : -1);
        }
        DialogueCalls().push_back(call);
        RealCreateDialogue()(self, other, result, argc, args);
    }
    static GameFunctionEntry* CreateDialogueEntry()
    {
        CScript* script = Script_Get(Script_Find("qsl_Script_create_dialogue"));
        return script ? script->m_function : nullptr;
    }
    void RecordDialogueCalls()
    {
        DialogueCalls().clear();
        GameFunctionEntry* entry = CreateDialogueEntry();
        ASSERT_NE(entry, nullptr);
        if (entry->function != RecordingCreateDialogue)
            RealCreateDialogue() = entry->function;
        entry->function = RecordingCreateDialogue;
    }
    void StopRecording()
    {
        GameFunctionEntry* entry = CreateDialogueEntry();
        if (entry && RealCreateDialogue())
            entry->function = RealCreateDialogue();
    }
};

#endif
