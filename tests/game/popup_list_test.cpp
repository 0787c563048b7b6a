// The damage and experience lists: one struct per number, made with `new Popup`, its Render shared
// through the prototype, rising and fading by room speed, removed in its last fading call without
// costing the next number its turn, and kept alive by the list alone.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include "combat_fixture.h"
#include "core/memory_manager.h"
#include "core/object_base.h"

namespace {


class PopupList : public Combat {
protected:
    // A damage list over an enemy spawn point at (518, 130), or an experience list beside a ship.
    CInstance* MakeDamageList()
    {
        Create(OBJ_ENEMY_SPAWN, 518, 130);
        return Create(OBJ_DAMAGE_LIST, 0, 0);
    }
    CInstance* MakeXpList()
    {
        Create(OBJ_SHIP, 518, 700);
        return Create(OBJ_XP_LIST, 0, 0);
    }
    RValue List(CInstance* manager) { return m_game.InstanceVariable(manager, "popupList"); }
    int Size(CInstance* manager)
    {
        return int(std::atof(CallWith("ds_list_size", {List(manager)}).c_str()));
    }
    // The struct at position i (a counted copy; release it).
    RValue At(CInstance* manager, int i) { return CallValue("ds_list_find_value", {List(manager), Real(i)}); }
    double Field(const RValue& popup, const char* name) { return GetAt(reinterpret_cast<CInstance*>(popup.obj), name, ARRAY_INDEX_NONE); }
    void Show(CInstance* manager, double value, const char* global)
    {
        m_game.SetGlobal(global, Real(value));
        PerformEvent_Instance(manager, manager, EVENT_OTHER, USER_EVENT_0);
    }
    // One Draw of the manager; the draw_text_colour calls it made, as (x, y, text, alpha).
    struct Drawn {
        double x, y;
        std::string text;
        double alpha;
    };
    std::vector<Drawn> Draw(CInstance* manager)
    {
        GameHarness::Calls().clear();
        PerformEvent_Instance(manager, manager, EVENT_DRAW, 0);
        std::vector<Drawn> drawn;
        for (const GameHarnessCall& call : GameHarness::Calls())
            if (call.name == "draw_text_colour" && call.arguments.size() == 8)
                drawn.push_back({std::atof(call.arguments[0].c_str()), std::atof(call.arguments[1].c_str()),
                                 call.arguments[2], std::atof(call.arguments[7].c_str())});
        return drawn;
    }
    void SetRoomSpeed(double speed) { Set(m_gameState, "room_speed", speed); }
};

TEST_F(PopupList, AHitAddsOneRoundedNumberWithItsClassAndSharedRender)
{
    CInstance* manager = MakeDamageList();
    EXPECT_EQ(Get(manager, "x"), 548);
    EXPECT_EQ(Get(manager, "y"), 150);
    Call("random_set_seed", {99});
    struct Case {
        double lastdmg, shown;
    };
    const Case cases[] = {{-70, -70}, {-70.5, -70}, {-71.5, -72}};
    for (const Case& c : cases)
        Show(manager, c.lastdmg, "lastdmg");
    ASSERT_EQ(Size(manager), 3);
    ZyObjectBase* prototype = nullptr;
    for (int i = 0; i < 3; i++) {
        RValue popup = At(manager, i);
        ASSERT_EQ(RValue_Kind(&popup), VALUE_OBJECT);
        EXPECT_STREQ(popup.obj->m_className, "qsl_Script_Popup_qsl_Object_oDMG_POP_V2_Create_0");
        EXPECT_EQ(Field(popup, "Value"), cases[i].shown);
        double offset = Field(popup, "Offset_h");
        EXPECT_TRUE(offset >= -8 && offset <= 8 && offset == std::floor(offset)) << offset;
        EXPECT_EQ(Field(popup, "Alpha"), 1);
        EXPECT_EQ(Field(popup, "Tick"), 0);
        // Render is no field of its own: it is found through the one prototype all numbers share.
        EXPECT_EQ(popup.obj->FindSlot(Id("Render")), nullptr);
        ASSERT_NE(popup.obj->m_prototype, nullptr);
        if (prototype) {
            EXPECT_EQ(popup.obj->m_prototype, prototype);
        }
        prototype = popup.obj->m_prototype;
        RValue_Release(&popup);
    }
}

// At room speed 60 a number rises 1.5 px in each of 30 renders, fades through 0.8 … 0.2 and leaves the
// list in its 35th render, still drawn that once; at 45 it rises for 23 renders.
TEST_F(PopupList, ADamageNumberRisesFadesAndLeavesByRoomSpeed)
{
    GameHarness::WrapBuiltin("draw_text_colour");
    for (double speed : {60.0, 45.0}) {
        SCOPED_TRACE(speed);
        SetRoomSpeed(speed);
        CInstance* manager = MakeDamageList();
        Show(manager, -70, "lastdmg");
        RValue popup = At(manager, 0);
        double offsetH = Field(popup, "Offset_h");
        RValue_Release(&popup);
        int rising = int(std::ceil(speed / 2));
        std::vector<double> alphas;
        int renders = 0;
        double top = 0;
        while (Size(manager) == 1 && renders < 200) {
            std::vector<Drawn> drawn = Draw(manager);
            ASSERT_EQ(drawn.size(), 1u);
            renders++;
            EXPECT_EQ(drawn[0].text, "\"-70\"");
            EXPECT_EQ(drawn[0].x, 548 + offsetH);
            if (renders <= rising)
                EXPECT_EQ(drawn[0].y, 150 - 1.5 * renders);
            else
                alphas.push_back(drawn[0].alpha);
            top = drawn[0].y;
        }
        EXPECT_EQ(renders, rising + 5);
        EXPECT_EQ(top, 150 - 1.5 * rising);
        ASSERT_EQ(alphas.size(), 5u);
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(alphas[size_t(k)], 0.8 - 0.2 * k, 1e-12);
        EXPECT_NEAR(alphas[4], 0, 1e-12);
        Run_InstanceDestroy(manager);
    }
}

TEST_F(PopupList, TheDrawLeavesItsAlignmentAndFont)
{
    for (const char* row : {"draw_set_halign", "draw_set_valign", "draw_set_font"})
        GameHarness::WrapBuiltin(row);
    struct Case {
        bool damage;
        const char* font;
    };
    for (Case c : {Case{true, "-1"}, Case{false, "5"}}) {
        CInstance* manager = c.damage ? MakeDamageList() : MakeXpList();
        GameHarness::Calls().clear();
        PerformEvent_Instance(manager, manager, EVENT_DRAW, 0);
        std::vector<std::string> tail;
        for (const GameHarnessCall& call : GameHarness::Calls())
            tail.push_back(call.name + " " + (call.arguments.empty() ? "" : call.arguments[0]));
        ASSERT_GE(tail.size(), 3u);
        std::vector<std::string> expected = {"draw_set_font 5", "draw_set_halign 2", "draw_set_valign 0"};
        if (c.damage)
            expected.push_back("draw_set_font -1");
        EXPECT_EQ(tail, expected) << "an empty list still leaves right/top";
        Run_InstanceDestroy(manager);
    }
}

TEST_F(PopupList, ExperienceNumbersStandBesideTheShip)
{
    GameHarness::WrapBuiltin("draw_text_colour");
    SetRoomSpeed(25);
    CInstance* manager = MakeXpList();
    EXPECT_EQ(Get(manager, "x"), 553);
    EXPECT_EQ(Get(manager, "y"), 690);
    Show(manager, 25, "lastxp");
    Show(manager, 12.5, "lastxp");
    std::vector<Drawn> first = Draw(manager);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].text, "\"+25 XP\"");
    EXPECT_EQ(first[1].text, "\"+12.50 XP\"");
    RValue popup = At(manager, 0);
    double offsetH = Field(popup, "Offset_h");
    RValue_Release(&popup);
    EXPECT_TRUE(offsetH >= -2 && offsetH <= 2);
    int renders = 1;
    double lastY = first[0].y;
    std::vector<double> alphas;
    while (Size(manager) == 2 && renders < 100) {
        std::vector<Drawn> drawn = Draw(manager);
        renders++;
        if (renders <= 13)
            EXPECT_EQ(drawn[0].y, 690 - 2 * renders);
        else
            alphas.push_back(drawn[0].alpha);
        lastY = drawn[0].y;
    }
    EXPECT_EQ(renders, 13 + 10) << "13 rising renders at speed 25, removed in the 10th fade";
    EXPECT_EQ(lastY, 690 - 26);
    ASSERT_EQ(alphas.size(), 10u);
    EXPECT_NEAR(alphas[0], 0.9, 1e-12);
    EXPECT_NEAR(alphas[9], 0, 1e-12);
}

// When a number leaves during the pass, the one after it still moves and is drawn in that pass.
TEST_F(PopupList, ANumberLeavingDoesNotCostTheNextItsTurn)
{
    GameHarness::WrapBuiltin("draw_text_colour");
    SetRoomSpeed(60);
    for (bool damage : {true, false}) {
        SCOPED_TRACE(damage ? "damage" : "experience");
        CInstance* manager = damage ? MakeDamageList() : MakeXpList();
        const char* global = damage ? "lastdmg" : "lastxp";
        Show(manager, 1, global);
        int lifetime = damage ? 35 : 40;
        for (int i = 0; i < lifetime - 1; i++)
            Draw(manager);
        Show(manager, 2, global);
        std::vector<Drawn> drawn = Draw(manager); // the first leaves in this pass
        EXPECT_EQ(drawn.size(), 2u);
        EXPECT_EQ(Size(manager), 1);
        RValue second = At(manager, 0);
        EXPECT_EQ(Field(second, "Tick"), 1) << "the second advanced in the same pass";
        RValue_Release(&second);
        Run_InstanceDestroy(manager);
    }
}

// The list holds its numbers through every collection until they leave it; the manager's Clean Up
// destroys the list.
TEST_F(PopupList, TheListAloneKeepsItsNumbersAndGoesWithItsManager)
{
    SetRoomSpeed(60);
    CInstance* manager = MakeDamageList();
    Show(manager, -5, "lastdmg");
    RValue keep = CallValue("ds_list_create", {});
    RValue popup = At(manager, 0);
    RValue weak = CallValue("weak_ref_create", {popup});
    CallWith("ds_list_add", {keep, weak});
    for (int i = 0; i < 34; i++) {
        CallWith("gc_collect", {});
        Draw(manager);
        ASSERT_EQ(CallWith("weak_ref_alive", {CallValue("ds_list_find_value", {keep, Real(0)})}), "bool:1") << i;
    }
    EXPECT_EQ(Size(manager), 1);
    Draw(manager);
    EXPECT_EQ(Size(manager), 0);

    RValue list = List(manager);
    PerformEvent_Instance(manager, manager, EVENT_CLEANUP, 0);
    EXPECT_EQ(CallWith("ds_exists", {list, Real(2)}), "0") << "Clean Up destroyed the list";
}

#if VANTREL_CHECKED_HEAP
// A Draw of many numbers allocates each number's text and nothing beyond what drawing the same texts
// straight costs: the numbers' fields, their Render and the list are read without allocating.
TEST_F(PopupList, ADrawAllocatesOnlyItsNumbersTexts)
{
    constexpr int kNumbers = 50;
    SetRoomSpeed(1e9); // every number keeps rising: none leaves while it is measured
    CInstance* manager = MakeDamageList();
    std::vector<RValue> texts;
    for (int i = 0; i < kNumbers; i++) {
        Show(manager, -(10 + i), "lastdmg");
        texts.push_back(Text(std::to_string(-(10 + i)).c_str()));
    }
    auto drawStraight = [&] {
        CallWith("draw_set_font", {Real(5)});
        CallWith("draw_set_halign", {Real(1)});
        CallWith("draw_set_valign", {Real(1)});
        int32_t index = -1;
        ASSERT_TRUE(Code_Function_Find("draw_text_colour", &index));
        RValue x = Real(548), y = Real(150), white = Real(16777215), alpha = Real(1), result = Undefined();
        for (RValue& text : texts) {
            RValue* arguments[8] = {&x, &y, &text, &white, &white, &white, &white, &alpha};
            CallBuiltinByIndex(m_gameState, m_gameState, result, 8, index, arguments);
        }
        RValue_Release(&result);
    };
    // Once each first, so the draw batch and text buffers have their size.
    PerformEvent_Instance(manager, manager, EVENT_DRAW, 0);
    drawStraight();

    int64_t before = MemoryManager::ThreadRequestCount();
    PerformEvent_Instance(manager, manager, EVENT_DRAW, 0);
    int64_t byDraw = MemoryManager::ThreadRequestCount() - before;
    before = MemoryManager::ThreadRequestCount();
    drawStraight();
    int64_t byStraight = MemoryManager::ThreadRequestCount() - before;
    EXPECT_EQ(byDraw, byStraight + kNumbers) << "one text per number";
    for (RValue& text : texts)
        RValue_Release(&text);
}
#endif

} // namespace
#endif
