// The damage and experience lists: one struct per number, made with `new Popup`, its Render shared
// through the prototype, rising and fading by room speed, removed in its last fading call without
// costing the next number its turn, showing the text of its value as it is at each draw, and kept
// alive by the list alone.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "game_numbers.h"
#include "combat_fixture.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "draw/text_layout.h"
#include "game/game_code.h"

namespace {

// draw_text_colour as registered, with the alignment of each call noted before it draws.
BuiltinFunction s_drawTextColour = nullptr;
std::vector<std::pair<int32_t, int32_t>> s_alignments;
void DrawTextColourNotingAlignment(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    s_alignments.push_back({Text_GetHAlign(), Text_GetVAlign()});
    s_drawTextColour(result, self, other, argc, args);
}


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
    // The struct at position i itself; the list holds it.
    CInstance* NumberAt(CInstance* manager, int i)
    {
        RValue popup = At(manager, i);
        EXPECT_EQ(RValue_Kind(&popup), VALUE_OBJECT);
        CInstance* number = reinterpret_cast<CInstance*>(popup.obj);
        RValue_Release(&popup);
        return number;
    }
    // Sets a field as a script would; the value is released.
    void SetField(CInstance* number, const char* name, RValue value)
    {
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(number), Id(name), ARRAY_INDEX_NONE, &value);
        RValue_Release(&value);
    }
    RValue FieldValue(CInstance* number, const char* name)
    {
        RValue value = Undefined();
        Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(number), Id(name), ARRAY_INDEX_NONE, &value, false, false);
        return value;
    }
    // What a number of this value shows, as the harness logs the text: string(value) between the
    // kind's prefix and suffix.
    std::string Shows(const RValue& value, bool damage)
    {
        RValue copy = Undefined();
        RValue_InitCopy(&copy, &value);
        RValue text = CallValue("string", {copy});
        std::string middle = RValue_Kind(&text) == VALUE_STRING && text.str ? text.str->text : "?";
        RValue_Release(&text);
        return damage ? "\"" + middle + "\"" : "\"+" + middle + " XP\"";
    }
    // Alignment noted by every draw_text_colour from now until the case ends.
    void NoteAlignments()
    {
        int32_t index = -1;
        ASSERT_TRUE(Code_Function_Find("draw_text_colour", &index));
        s_drawTextColour = g_BuiltinFunctions.rows[index].function;
        s_alignments.clear();
        Code_Function_Replace("draw_text_colour", DrawTextColourNotingAlignment);
    }
    void TearDown() override
    {
        if (s_drawTextColour)
            Code_Function_Replace("draw_text_colour", s_drawTextColour);
        s_drawTextColour = nullptr;
        Combat::TearDown();
    }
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

// A number shows the text of its Value as it is at each draw: a changed number, a text, undefined, a
// value its text is not held for (an array) and a value it showed before.
TEST_F(PopupList, ANumberShowsItsValueAsItIsAtEachDraw)
{
    GameHarness::WrapBuiltin("draw_text_colour");
    SetRoomSpeed(1e9);
    for (bool damage : {true, false}) {
        SCOPED_TRACE(damage ? "damage" : "experience");
        CInstance* manager = damage ? MakeDamageList() : MakeXpList();
        Show(manager, 12, damage ? "lastdmg" : "lastxp");
        CInstance* number = NumberAt(manager, 0);
        std::vector<Drawn> drawn = Draw(manager);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].text, damage ? "\"12\"" : "\"+12 XP\"");
        std::vector<RValue> values = {Real(-7.5), Real(12), Text("hit"), Undefined(), Real(-0.0), Real(0),
                                      CallValue("@@NewQSLArray@@", {Real(1), Real(2)}), Real(3e15), Real(12)};
        for (RValue& value : values) {
            std::string expected = Shows(value, damage);
            SetField(number, "Value", value);
            drawn = Draw(manager);
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn[0].text, expected);
            RValue now = FieldValue(number, "Value");
            EXPECT_EQ(Shows(now, damage), expected) << "the struct holds the value it was given";
            RValue_Release(&now);
        }
        Run_InstanceDestroy(manager);
    }
}

// More numbers of different values than the texts held for them: each draw shows every number's own
// text, whichever texts the store gave up meanwhile, and again after every value has changed.
TEST_F(PopupList, ManyValuesEachShowTheirOwnTextFrameAfterFrame)
{
    GameHarness::WrapBuiltin("draw_text_colour");
    SetRoomSpeed(1e9);
    constexpr int kNumbers = 300;
    CInstance* manager = MakeDamageList();
    for (int k = 0; k < kNumbers; k++)
        Show(manager, -(1000 + k), "lastdmg");
    for (int frame = 0; frame < 4; frame++) {
        if (frame == 2)
            for (int k = 0; k < kNumbers; k++)
                SetField(NumberAt(manager, k), "Value", Real(5000 + 7 * k));
        std::vector<Drawn> drawn = Draw(manager);
        ASSERT_EQ(drawn.size(), size_t(kNumbers)) << "frame " << frame;
        for (int k = 0; k < kNumbers; k++)
            ASSERT_EQ(drawn[size_t(k)].text, "\"" + std::to_string(frame < 2 ? -(1000 + k) : 5000 + 7 * k) + "\"")
                << "frame " << frame << ", number " << k;
    }
}

// The texts held for the numbers' values are counted as held, and one given up for another is freed:
// however many values come and go, what the memory manager holds beyond them stays level.
TEST_F(PopupList, TheHeldTextsAreCountedAndFreedWhenGivenUp)
{
    SetRoomSpeed(1e9);
    constexpr int kNumbers = 300;
    CInstance* manager = MakeDamageList();
    for (int k = 0; k < kNumbers; k++)
        Show(manager, k, "lastdmg");
    std::vector<CInstance*> numbers;
    for (int k = 0; k < kNumbers; k++)
        numbers.push_back(NumberAt(manager, k));
    PerformEvent_Instance(manager, manager, EVENT_DRAW, 0); // the batch and the store take their size
    GameHeldMemory heldBefore = Game_HeldTextMemory();
    MemoryStats before = MemoryManager::GetStats();
    int64_t grown = 0;
    for (int round = 1; round <= 4; round++) {
        for (int k = 0; k < kNumbers; k++) {
            RValue value = Real(round * 1000 + k);
            Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(numbers[size_t(k)]), Id("Value"), ARRAY_INDEX_NONE, &value);
        }
        PerformEvent_Instance(manager, manager, EVENT_DRAW, 0);
        GameHeldMemory held = Game_HeldTextMemory();
        MemoryStats now = MemoryManager::GetStats();
        EXPECT_EQ(now.blockCount - held.blocks, before.blockCount - heldBefore.blocks) << "round " << round;
        EXPECT_EQ(now.bytesInUse - held.bytes, before.bytesInUse - heldBefore.bytes) << "round " << round;
        grown = held.blocks - heldBefore.blocks;
    }
    EXPECT_GE(grown, 0);
    EXPECT_LE(grown, int64_t(GameValueTexts::SETS * GameValueTexts::WAYS)) << "the store keeps a bounded number";
}

// A number whose Render is something else is rendered by that: a method bound to another number
// renders that one, a builtin runs as the method. Whatever it did to the alignment, every number the
// list's own Render draws is centred.
TEST_F(PopupList, ANumberWithAnotherRenderIsRenderedByIt)
{
    GameHarness::WrapBuiltin("draw_text_colour");
    SetRoomSpeed(1e9);
    CInstance* manager = MakeDamageList();
    for (double value : {-1, -2, -3, -4})
        Show(manager, value, "lastdmg");
    CInstance* a = NumberAt(manager, 0);
    CInstance* b = NumberAt(manager, 1);
    RValue render = FieldValue(a, "Render");
    RValue bValue = Undefined();
    bValue.obj = reinterpret_cast<ZyObjectBase*>(b);
    bValue.kind = VALUE_OBJECT;
    RValue boundToB = CallValue("method", {bValue, render});
    ASSERT_EQ(RValue_Kind(&boundToB), VALUE_OBJECT);
    SetField(a, "Render", boundToB);
    int32_t halign = -1;
    ASSERT_TRUE(Code_Function_Find("draw_set_halign", &halign));
    RValue setsAlignment = CallValue("method", {Undefined(), Real(halign)});
    ASSERT_EQ(RValue_Kind(&setsAlignment), VALUE_OBJECT);
    SetField(NumberAt(manager, 2), "Render", setsAlignment);

    NoteAlignments();
    std::vector<Drawn> drawn = Draw(manager);
    ASSERT_EQ(drawn.size(), 3u) << "b twice, the builtin's number not at all, then the last";
    EXPECT_EQ(drawn[0].text, "\"-2\"");
    EXPECT_EQ(drawn[1].text, "\"-2\"");
    EXPECT_EQ(drawn[2].text, "\"-4\"");
    EXPECT_EQ(Field(At(manager, 0), "Tick"), 0) << "a's slot rendered b";
    EXPECT_EQ(Field(At(manager, 1), "Tick"), 2);
    EXPECT_EQ(Field(At(manager, 2), "Tick"), 0);
    EXPECT_EQ(Field(At(manager, 3), "Tick"), 1);
    ASSERT_EQ(s_alignments.size(), 3u);
    for (const auto& [h, v] : s_alignments) {
        EXPECT_EQ(h, 1);
        EXPECT_EQ(v, 1);
    }
    EXPECT_EQ(Text_GetHAlign(), 2) << "the Draw still ends right and top";
    EXPECT_EQ(Text_GetVAlign(), 0);
}

// A number whose List a script pointed at another list leaves that list in its last fading render:
// the manager's list keeps it, and the number after it takes its turn in the same pass.
TEST_F(PopupList, ANumberLeavesTheListItsListNames)
{
    GameHarness::WrapBuiltin("draw_text_colour");
    SetRoomSpeed(60);
    CInstance* manager = MakeDamageList();
    Show(manager, -1, "lastdmg");
    Show(manager, -2, "lastdmg");
    CInstance* first = NumberAt(manager, 0);
    RValue other = CallValue("ds_list_create", {});
    RValue firstValue = Undefined();
    firstValue.obj = reinterpret_cast<ZyObjectBase*>(first);
    firstValue.kind = VALUE_OBJECT;
    RValue otherCopy = other;
    CallWith("ds_list_add", {otherCopy, firstValue});
    SetField(first, "List", other);
    SetField(first, "Tick", Real(40));
    SetField(first, "Alpha", Real(0.2));
    std::vector<Drawn> drawn = Draw(manager);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(CallWith("ds_list_size", {other}), "0") << "it left the list it names";
    EXPECT_EQ(Size(manager), 2);
    EXPECT_EQ(Field(At(manager, 1), "Tick"), 1) << "the next one took its turn";
    CallWith("ds_list_destroy", {other});
}

#if VANTREL_CHECKED_HEAP
// A Draw of many numbers, once their texts are made, allocates nothing beyond what drawing the same
// texts straight costs: the numbers' fields, texts, Render and the list are read without allocating.
TEST_F(PopupList, ASteadyDrawAllocatesNoMoreThanDrawingItsTextsStraight)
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
    // Once each first, so the draw batch and text buffers have their size and the texts are made.
    PerformEvent_Instance(manager, manager, EVENT_DRAW, 0);
    drawStraight();

    int64_t before = MemoryManager::ThreadRequestCount();
    PerformEvent_Instance(manager, manager, EVENT_DRAW, 0);
    int64_t byDraw = MemoryManager::ThreadRequestCount() - before;
    before = MemoryManager::ThreadRequestCount();
    drawStraight();
    int64_t byStraight = MemoryManager::ThreadRequestCount() - before;
    EXPECT_EQ(byDraw, byStraight);
    for (RValue& text : texts)
        RValue_Release(&text);
}
#endif

} // namespace
#endif
