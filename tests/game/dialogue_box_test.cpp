// The dialogue box on the built game: opening a conversation from page arrays, the box's set-up and
// layout, page preparation and line wrapping, typing, turning pages, choices, line scripts and emotes.
#include "dialogue_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

#include <cmath>

#include "script/globals.h"

namespace {

TEST_F(DialogueTest, TheInitialisersBindBothScriptsToTheGlobalScope)
{
    for (const char* name : {"create_dialogue", "script_execute_alt"}) {
        RValue method = m_game.Global(name);
        EXPECT_EQ(RValue_Kind(&method), VALUE_OBJECT) << name;
        RValue_Release(&method);
    }
}

TEST_F(DialogueTest, NineArgumentsOpenABoxOnTextThatCopiesTheSpeakerProfile)
{
    CInstance* s = MakeSpeaker(140, 260, "Vera", 32);
    std::string box = Open(s, {Texts({"one", "two", "three"}), Real(-1), Real(0), Real(0), Real(0), Real(0), Real(0),
                               Real(0), Real(0)});
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(box, "struct") << box;
    EXPECT_EQ(Var(s, "myTextbox"), Box()->i_id);
    EXPECT_EQ(Box()->i_x, 140);
    EXPECT_EQ(Box()->i_y, 260);
    RValue layer = Call("layer_get_name", {Real(Box()->i_layer)});
    EXPECT_EQ(Take(layer), "\"Text\"");
    EXPECT_EQ(Deep("emotes"), "[-1, -1, -1]");
    std::string me = std::to_string(s->i_id);
    EXPECT_EQ(Deep("speaker"), "[" + me + ", " + me + ", " + me + "]");
    EXPECT_EQ(Deep("name"), "[\"Vera\", \"Vera\", \"Vera\"]");
    EXPECT_EQ(Deep("portrait"), "[32, 32, 32]");
    EXPECT_EQ(Deep("voice"), "[21, 21, 21]");
    EXPECT_EQ(Deep("font"), "[3, 3, 3]");
    EXPECT_EQ(BoxValue("text_NE"), "\"one\"");
    // No talking or idle portrait: -1 everywhere, and no frame count or speed written for them.
    EXPECT_EQ(Deep("portrait_talk"), "[-1, -1, -1]");
    EXPECT_EQ(Deep("portrait_idle_y"), "[-1, -1, -1]");
    EXPECT_EQ(BoxValue("portrait_talk_n"), "-1");
    EXPECT_EQ(BoxValue("portrait_idle_s"), "-1");
    // The cell of font 3 is its "M".
    Call("draw_set_font", {Real(3)});
    EXPECT_EQ(BoxReal("charSize"), CallReal("string_width", {Text("M")}));
    EXPECT_EQ(BoxReal("stringHeight"), CallReal("string_height", {Text("M")}));
    EXPECT_GE(BoxReal("charSize"), 1);
}

TEST_F(DialogueTest, OptionalArraysMergeWithTheirDefaults)
{
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    auto open = [&](std::vector<RValue> arguments) {
        Open(s, std::move(arguments));
        ASSERT_NE(Box(), nullptr);
    };
    auto three = [&]() { return Texts({"a", "b", "c"}); };
    const std::vector<std::pair<const char*, const char*>> defaults = {
        {"effects", "[[1, 0], [1, 0], [1, 0]]"}, {"text_speed", "[[1, 0.5], [1, 0.5], [1, 0.5]]"},
        {"text_col", "[[1, 0], [1, 0], [1, 0]]"}, {"type", "[0, 0, 0]"}, {"nextline", "[0, 0, 0]"},
        {"executeScript", "[0, 0, 0]"}, {"emotion", "[0, 0, 0]"}, {"emotes", "[-1, -1, -1]"}};
    auto check = [&](const std::vector<std::pair<const char*, const char*>>& expected, const char* what) {
        for (const auto& [name, value] : expected)
            EXPECT_EQ(Deep(name), value) << what << ": " << name;
        Call("instance_destroy", {}, Box());
        m_game.Step();
    };

    open({three(), Real(-1)});
    check(defaults, "two arguments");
    for (double skip : {-1.0, -2.0, 0.0}) {
        open({three(), Real(-1), Real(skip), Real(skip), Real(skip), Real(skip), Real(skip), Real(skip), Real(skip),
              Real(skip)});
        check(defaults, "non-array optional arguments");
    }
    open({three(), Real(-1), Reals({}), Reals({}), Reals({}), Reals({}), Reals({}), Reals({}), Reals({}), Reals({}),
          Reals({})});
    check(defaults, "eleven arguments");

    RValue pair = Reals({4, 2});
    RValue speeds = Arr({Real(0), Reals({1, 2}), Reals({1, 3}), Reals({1, 4})});
    RValue emotes = Reals({3, 0, -1});
    RValue entry = Arr({Real(5)});
    RValue scripts = Arr({Real(-1), entry});
    RValue_Release(&entry);
    std::string speedsBefore = Describe(&speeds), scriptsBefore = Describe(&scripts);
    RValue copy1, copy2, copy3, copy4;
    RValue_InitCopy(&copy1, &pair);
    RValue_InitCopy(&copy2, &speeds);
    RValue_InitCopy(&copy3, &scripts);
    RValue_InitCopy(&copy4, &emotes);
    open({three(), Real(-1), Arr({copy1}), copy2, Reals({0, 1}), Reals({2, 0, -1, 7}), copy3, Real(0), Reals({0, 5}),
          copy4});
    check({{"effects", "[[4, 2], [1, 0], [1, 0]]"},
           {"text_speed", "[[1, 0.5], [1, 2], [1, 3]]"},
           {"type", "[0, 1, 0]"},
           {"nextline", "[2, 0, -1]"},
           {"executeScript", "[0, [5], 0]"},
           {"emotion", "[0, 5, 0]"},
           {"emotes", "[3, -1, -1]"}},
          "given arrays");
    EXPECT_EQ(Describe(&speeds), speedsBefore) << "the caller's arrays stay as they were";
    EXPECT_EQ(Describe(&scripts), scriptsBefore);
    EXPECT_EQ(Describe(&emotes), "[3, 0, -1]");
    for (RValue* v : {&pair, &speeds, &emotes, &scripts})
        RValue_Release(v);
}

TEST_F(DialogueTest, ASecondOpeningAndAnEmptyConversationOpenNothing)
{
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    CInstance* t = MakeSpeaker(0, 0, "None", -1);
    Set(t, "myTextbox", Real(-4));
    EXPECT_EQ(Open(t, {Texts({}), Real(-1)}), "undefined");
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(Var(t, "myTextbox"), -4);

    Open(s, {Texts({"first page here", "b"}), Real(-1)});
    CInstance* box = Box();
    ASSERT_NE(box, nullptr);
    m_game.Step(3);
    double count = BoxReal("charCount");
    EXPECT_EQ(Open(t, {Texts({"other"}), Real(-1)}), "undefined");
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_TEXTBOX), 1);
    EXPECT_EQ(Box(), box);
    EXPECT_EQ(BoxReal("charCount"), count);
    EXPECT_EQ(BoxValue("text_NE"), "\"first page here\"");
    EXPECT_EQ(Var(t, "myTextbox"), -4);

    // A box made directly while one exists removes itself in its Create and sets nothing.
    double made = CallReal("instance_create_layer", {Real(0), Real(0), Text("Text"), Real(OBJ_TEXTBOX)});
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_TEXTBOX), 1);
    CInstance* refused = InstanceIdMap_Find(int32_t(made));
    if (refused)
        EXPECT_TRUE(std::isnan(m_game.InstanceReal(refused, "scale")));
}

TEST_F(DialogueTest, AnAnimatedTalkingPortraitGivesItsFramesAndSpeedPerStep)
{
    CInstance* s = MakeSpeaker(0, 0, "Vera", 32);
    Set(s, "myPortraitTalk", Real(41));
    Set(s, "myPortraitTalk_x", Real(26));
    Open(s, {Texts({"a", "b"}), Real(-1)});
    EXPECT_EQ(Deep("portrait_talk"), "[41, 41]");
    EXPECT_EQ(Deep("portrait_talk_x"), "[26, 26]");
    EXPECT_EQ(Deep("portrait_talk_y"), "[-1, -1]");
    double frames = CallReal("sprite_get_number", {Real(41)});
    double perStep = CallReal("sprite_get_speed", {Real(41)}) / m_game.InstanceReal(Box(), "room_speed");
    RValue f = Real(frames), p = Real(perStep);
    EXPECT_EQ(BoxElement("portrait_talk_n", 1), GameHarness_Describe(&f));
    EXPECT_EQ(BoxElement("portrait_talk_s", 0), GameHarness_Describe(&p));
    EXPECT_GT(perStep, 0);
}

TEST_F(DialogueTest, CreateSetsTheBoxUpAndLaysItOutFromTheGuiAndSpriteSizes)
{
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    Open(s, {Texts({"x"}), Real(-1)});
    ASSERT_NE(Box(), nullptr);
    const std::pair<const char*, double> fixed[] = {
        {"interact_key", 32}, {"up_key", 87}, {"down_key", 83}, {"scale", 3}, {"x_buffer", 30}, {"y_buffer", 21},
        {"dialogue_box", 31}, {"portrait_frame", 35}, {"name_box", 36}, {"finished_effect", 41}, {"emote_sprite", 37},
        {"choice_snd_effect", 13}, {"select_snd_effect", 8}, {"priority_snd_effect", 5}, {"name_font", 3},
        {"open_mouth_frame", 1}, {"default_col", 0}, {"choice_col", 4235519}, {"select_col", 65535},
        {"name_col", 4235519}, {"amplitude", 4}, {"freq", 2}, {"page", 0}, {"choice", 0}, {"chosen", 0},
        {"pause", 0}};
    for (const auto& [name, value] : fixed)
        EXPECT_EQ(BoxReal(name), value) << name;
    double W = CallReal("display_get_gui_width", {}), H = CallReal("display_get_gui_height", {});
    double w = CallReal("sprite_get_width", {Real(31)}), h = CallReal("sprite_get_height", {Real(31)});
    double p = CallReal("sprite_get_width", {Real(35)}), n = CallReal("sprite_get_width", {Real(36)});
    EXPECT_EQ(BoxReal("boxWidth"), 3 * w);
    EXPECT_EQ(BoxReal("boxHeight"), 3 * h);
    EXPECT_EQ(BoxReal("gb_diff"), W - 3 * w);
    EXPECT_EQ(BoxReal("pos_y"), H - 3 * h - 8);
    double posX = (W - 3 * w) / 2 + 3 * p / 2;
    EXPECT_EQ(BoxReal("name_box_x"), posX + 24);
    EXPECT_EQ(BoxReal("name_box_y"), H - 3 * h - 8 - 69);
    EXPECT_EQ(BoxReal("name_box_text_x"), posX + 24 + 3 * n / 2);
    EXPECT_EQ(BoxReal("name_box_text_y"), H - 3 * h - 8 - 69 + 21);
    EXPECT_EQ(BoxReal("finishede_num"), CallReal("sprite_get_number", {Real(41)}));
    EXPECT_EQ(BoxReal("finishede_spd"), CallReal("sprite_get_speed", {Real(41)}) / 60);
    // The page without a portrait moves the box: gb_diff / 2 + 144.
    EXPECT_EQ(BoxReal("pos_x"), (W - 3 * w) / 2 + 144);
}

TEST_F(DialogueTest, LinesBreakWhereTheNextWordNoLongerFitsTheCells)
{
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    Open(s, {Texts({"x"}), Real(-1)});
    CInstance* box = Box();
    ASSERT_NE(box, nullptr);
    double cell = BoxReal("charSize"), margin = BoxReal("x_buffer");
    struct Case {
        int cells;
        std::string text;
        const char* breaks;
    };
    const Case cases[] = {
        {11, "Hello world foo bar", "[7, 17]"},
        {13, "Hello world foo bar", "[13]"},
        {10, "aaaaaaaaaa", "[1]"},
        {10, "aaaaaaaaa", "-1"},
        {10, "aaaaaaaaaaaaaaa bb", "[1, 16]"},
        {10, std::string(30, 'a'), "[1, 30]"},
        {6, "aaaa  bbbb cc", "[6, 12]"},
        {7, "one two", "[5]"},
        {8, "one two", "-1"},
        {8, "", "-1"},
    };
    for (const Case& c : cases) {
        Set(box, "boxWidth", Real(c.cells * cell + 2 * margin));
        Set(box, "text", Texts({c.text.c_str()}));
        Take(Call("event_perform", {Real(2), Real(0)}, box));
        EXPECT_EQ(Deep("breakpoints"), c.breaks) << c.cells << " cells: \"" << c.text << "\"";
        EXPECT_EQ(BoxReal("str_len"), double(c.text.size()));
    }
}

TEST_F(DialogueTest, EveryPageResetsItsCountersAndAChoicePageKeepsThePreviousText)
{
    CInstance* s = MakeSpeaker(0, 0, "None", 32);
    RValue options = Texts({"yes", "no"});
    Open(s, {Arr({Text("first page"), options}), Real(-1), Arr({Reals({1, 0}), Reals({1, 3, 2, 0, 5})}), Real(0),
             Reals({0, 1}), Arr({Real(0), Reals({0, 0})})});
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(BoxReal("effects_al"), 1);
    EXPECT_EQ(BoxReal("pos_x"), BoxReal("gb_diff") / 2 + BoxReal("portraitWidth") / 2);
    m_game.Step(4);
    EXPECT_GT(BoxReal("charCount"), 0);
    Set(Box(), "page", Real(1));
    Set(Box(), "t", Real(0));
    Take(Call("event_perform", {Real(2), Real(0)}, Box()));
    for (const char* counter : {"charCount", "finishede_count", "portrait_talk_c", "portrait_idle_c", "text_speed_c", "audio_c"})
        EXPECT_EQ(BoxReal(counter), 0) << counter;
    EXPECT_EQ(BoxReal("effects_al"), 2.5);
    EXPECT_EQ(Deep("effects_p"), "[1, 3, 2, 0, 5]");
    EXPECT_EQ(BoxValue("text_NE"), "\"first page\"");
    EXPECT_EQ(BoxReal("str_len"), 10);
}

TEST_F(DialogueTest, EveryPrintableCharacterOfTheDialogueFontIsOneCellWide)
{
    Call("draw_set_font", {Real(3)});
    double cell = CallReal("string_width", {Text("M")});
    ASSERT_GE(cell, 1);
    for (char c = 32; c < 127; c++) {
        char text[2] = {c, 0};
        EXPECT_EQ(CallReal("string_width", {Text(text)}), cell) << "'" << c << "'";
    }
}

} // namespace
#endif
