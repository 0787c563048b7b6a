// The shop of the play room with the progress it reads set to a new game, its keys fed through
// playback records, the story dispatcher replaced by a double that logs each request, and helpers
// that read the list's labels and the selected row's details.
#pragma once
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include "ship_fixture.h"

#include "game/function_refs.h"
#include "game/game_targets.h"
#include "script/builtin_table.h"

constexpr int32_t OBJ_SHOP_BG = 45, OBJ_SHOP_ICON = 43;
constexpr int32_t KEY_A = 65;

// What the shop reads of oGame, set as a new game has it (p_lvl and p_dmg 1, every other one 0).
const char* const kShopProgress[] = {
    "auto_fire_rof", "improve_rof",   "improve_bullet_speed", "damage_booster", "cellphone", "training_manual",
    "courage_book",  "healing_book",  "optimism_book",        "vure_notes",     "dizorezi_navigator_manual",
    "dizorezi_navigator_pt1",         "dizorezi_navigator_pt2", "dizorezi_navigator_pt3", "dizorezi_navigator_pt4",
    "vure_rank",     "g_rank",        "a_rank",               "t_rank",         "o_rank",    "sp",
    "finish",        "total_sp_spent", "c_dmg",               "grounding",      "adamant",   "therapeutic",
    "optimistic",    "ap",            "sp_collect"};

// Stands in for the story dispatcher: each request is logged as "call_script(id)" and, as the
// dispatcher does when it opens them, a showing of the notes or of the manual is counted on oGame.
// Which conversation the dispatcher picks is its own matter.
inline void ShopStoryDouble(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    GameHarnessCall call{"call_script", {}};
    for (int i = 0; i < argc; i++)
        call.arguments.push_back(GameHarness_Describe(&args[i]));
    GameHarness::Calls().push_back(call);
    const char* id = argc > 0 ? Game_Text(&args[0]) : nullptr;
    if (id && std::string(id) == "notes")
        Game_SetObjectReal(OBJECT_oGame, g_var_vure_notes, Game_GetObjectReal(OBJECT_oGame, g_var_vure_notes) + 1);
    if (id && std::string(id) == "manual")
        Game_SetObjectReal(OBJECT_oGame, g_var_dizorezi_navigator_manual,
                           Game_GetObjectReal(OBJECT_oGame, g_var_dizorezi_navigator_manual) + 1);
    RValue_Release(&result);
}

class ShopRoom : public PlayRoom {
protected:
    void SetUp() override
    {
        PlayRoom::SetUp();
        if (HasFatalFailure())
            return;
        m_shop = GameHarness::FirstInstanceOf(OBJ_SHOP);
        m_console = GameHarness::FirstInstanceOf(OBJ_CONSOLE);
        ASSERT_NE(m_console, nullptr);
        for (const char* name : kShopProgress)
            Set(m_gameState, name, 0);
        for (const char* name : {"p_lvl", "p_dmg"})
            Set(m_gameState, name, 1);
        for (const char* name : {"grounding_max", "adamant_max", "therapeutic_max", "optimistic_max"})
            Set(m_gameState, name, 20);
        Code_Function_Add("shop_test_story_dispatcher", ShopStoryDouble, -1, true);
        int32_t row = -1;
        ASSERT_TRUE(Code_Function_Find("shop_test_story_dispatcher", &row));
        g_fn_script_call_script.index = row;
        GameHarness::Calls().clear();
    }

    // The list's label of a row as the logs describe it: "\"text\"", or a number.
    std::string Label(CInstance* shop, int32_t row)
    {
        RValue value = Undefined();
        Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(shop), Id("shop"), row, &value, false, false);
        return Take(value);
    }
    std::vector<std::string> Labels(CInstance* shop)
    {
        std::vector<std::string> labels;
        for (int32_t row = 0; row < 15; row++)
            labels.push_back(Label(shop, row));
        return labels;
    }
    void SetLabel(int32_t row, const char* text)
    {
        RValue value = ::Text(text);
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(m_shop), Id("shop"), row, &value);
        RValue_Release(&value);
    }
    static std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

    // The open shop on a row, its details worked out by one step without keys.
    void OpenAt(int32_t row)
    {
        Set(m_shop, "pause", 1);
        Set(m_shop, "mpos", row);
        m_game.Step();
    }
    void Progress(std::initializer_list<std::pair<const char*, double>> values)
    {
        for (const auto& [name, x] : values)
            Set(m_gameState, name, x);
    }

    static GamePlaybackFrame Press(std::initializer_list<int32_t> keys)
    {
        GamePlaybackFrame frame;
        frame.keysDown = keys;
        frame.keysPressed = keys;
        frame.lastKey = frame.currentKey = *keys.begin();
        return frame;
    }
    static GamePlaybackFrame Release(std::initializer_list<int32_t> keys)
    {
        GamePlaybackFrame frame;
        frame.keysReleased = keys;
        return frame;
    }
    static GamePlaybackFrame Held(std::initializer_list<int32_t> keys)
    {
        GamePlaybackFrame frame;
        frame.keysDown = keys;
        return frame;
    }

    // The logged calls whose name is one of these.
    std::vector<std::string> LogOf(std::initializer_list<const char*> names)
    {
        std::vector<std::string> lines;
        for (const std::string& line : Log())
            for (const char* name : names)
                if (line.rfind(std::string(name) + "(", 0) == 0)
                    lines.push_back(line);
        return lines;
    }
    std::vector<std::string> Sounds() { return LogOf({"audio_play_sound"}); }
    static std::string Sound(int sound, int priority)
    {
        return "audio_play_sound(" + std::to_string(sound) + ", " + std::to_string(priority) + ", 0)";
    }

    double Visible(CInstance* instance)
    {
        RValue value = m_game.InstanceVariable(instance, "visible");
        double x = RValue_ToReal(&value);
        RValue_Release(&value);
        return x;
    }

    CInstance* m_shop = nullptr;
    CInstance* m_console = nullptr;
};

#endif
