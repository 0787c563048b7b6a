// The dialogue box on the built game: opening a conversation from page arrays, the box's set-up and
// layout, page preparation and line wrapping, typing, turning pages, choices, line scripts and emotes.
#include "game_numbers.h"
#include "dialogue_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

#include <cmath>

#include "script/code_variable.h"
#include "instance/variable_access.h"
#include "support/script_values.h"

namespace {

// A conversation starts through these two global names, so the check is on the kind alone: each
// must resolve to a method object. Global hands over a value that the loop releases before it
// reads the next name.
TEST_F(DialogueTest, TheInitialisersBindBothScriptsToTheGlobalScope)
{
    for (const char* name : {"create_dialogue", "script_execute_alt"}) {
        RValue method = m_game.Global(name);
        EXPECT_EQ(RValue_Kind(&method), VALUE_OBJECT) << name;
        RValue_Release(&method);
    }
}

// Three pages are given with -1 as the speaker argument, so the calling instance becomes the
// speaker of all three. The profile is stored once for each page: one portrait 32 on the speaker
// turns into [32, 32, 32] on the box.
TEST_F(DialogueTest, NineArgumentsOpenABoxOnTextThatCopiesTheSpeakerProfile)
{
    // No voice or font is passed here, and the box still shows 21 and 3 for them further down, so
    // those two expectations depend on the defaults of MakeSpeaker.
    CInstance* s = MakeSpeaker(140, 260, "Vera", 32);
    std::string box = Open(s, {Texts({"one", "two", "three"}), Real(-1), Real(0), Real(0), Real(0), Real(0), Real(0),
                               Real(0), Real(0)});
    ASSERT_NE(Box(), nullptr);
    // Open answers a description of the script's result: "struct" when a box was opened,
    // "undefined" when the call was refused. The other tests use the same two words to tell the
    // cases apart.
    EXPECT_EQ(box, "struct") << box;
    EXPECT_EQ(Var(s, "myTextbox"), Box()->i_id);
    EXPECT_EQ(Box()->i_x, 140);
    EXPECT_EQ(Box()->i_y, 260);
    RValue layer = Call("layer_get_name", {Real(Box()->i_layer)});
    EXPECT_EQ(Take(layer), "\"Text\"");
    // The nine arguments stop before the tenth, which holds the emotes, so this array is made up
    // of defaults, one -1 for each page.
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
    // With an animated portrait this variable is an array with one entry per page. The plain -1
    // shows that no page has written an entry.
    EXPECT_EQ(BoxValue("portrait_talk_n"), "-1");
    EXPECT_EQ(BoxValue("portrait_idle_s"), "-1");
    // The cell of font 3 is its "M".
    Call("draw_set_font", {Real(3)});
    // string_width and string_height measure in the font selected at that moment, so font 3 has to
    // be set first. Otherwise the expected cell would come from whatever font was drawn last.
    EXPECT_EQ(BoxReal("charSize"), CallReal("string_width", {Text("M")}));
    EXPECT_EQ(BoxReal("stringHeight"), CallReal("string_height", {Text("M")}));
    // A cell below one pixel would break the line wrapping, which divides by it. The division
    // error test further down shows that case.
    EXPECT_GE(BoxReal("charSize"), 1);
}

// The optional arrays are merged page by page. An entry the merge cannot use, a short array or an
// argument that is no array falls back to the default of that page, and entries beyond the page
// count are dropped.
TEST_F(DialogueTest, OptionalArraysMergeWithTheirDefaults)
{
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    auto open = [&](std::vector<RValue> arguments) {
        Open(s, std::move(arguments));
        ASSERT_NE(Box(), nullptr);
    };
    auto three = [&]() { return Texts({"a", "b", "c"}); };
    // These are the values for three pages without options. A type of 0 is a text page, a nextline
    // of 0 goes on to the following page, and the speed pair [1, 0.5] types half a character per
    // frame from the start.
    const std::vector<std::pair<const char*, const char*>> defaults = {
        {"effects", "[[1, 0], [1, 0], [1, 0]]"}, {"text_speed", "[[1, 0.5], [1, 0.5], [1, 0.5]]"},
        {"text_col", "[[1, 0], [1, 0], [1, 0]]"}, {"type", "[0, 0, 0]"}, {"nextline", "[0, 0, 0]"},
        {"executeScript", "[0, 0, 0]"}, {"emotion", "[0, 0, 0]"}, {"emotes", "[-1, -1, -1]"}};
    auto check = [&](const std::vector<std::pair<const char*, const char*>>& expected, const char* what) {
        for (const auto& [name, value] : expected)
            EXPECT_EQ(Deep(name), value) << what << ": " << name;
        // The box has to be gone before the next opening, because create_dialogue refuses to open
        // while one exists. The step lets the destruction finish.
        Call("instance_destroy", {}, Box());
        m_game.Step();
    };

    open({three(), Real(-1)});
    check(defaults, "two arguments");
    // The same number is put in all eight optional places, so -1, -2 and 0 are each shown to mean
    // "not given" for each option.
    for (double skip : {-1.0, -2.0, 0.0}) {
        open({three(), Real(-1), Real(skip), Real(skip), Real(skip), Real(skip), Real(skip), Real(skip), Real(skip),
              Real(skip)});
        check(defaults, "non-array optional arguments");
    }
    // Ten arguments have a meaning, so this call passes one more than that. Empty arrays merge
    // like absent ones, and the surplus argument changes nothing.
    open({three(), Real(-1), Reals({}), Reals({}), Reals({}), Reals({}), Reals({}), Reals({}), Reals({}), Reals({}),
          Reals({})});
    check(defaults, "eleven arguments");

    RValue pair = Reals({4, 2});
    // Four entries for three pages: the leading 0 is no pair and becomes [1, 0.5], [1, 2] and [1,
    // 3] keep their places, and [1, 4] is dropped because there is no fourth page.
    RValue speeds = Arr({Real(0), Reals({1, 2}), Reals({1, 3}), Reals({1, 4})});
    RValue emotes = Reals({3, 0, -1});
    RValue entry = Arr({Real(5)});
    RValue scripts = Arr({Real(-1), entry});
    RValue_Release(&entry);
    std::string speedsBefore = Describe(&speeds), scriptsBefore = Describe(&scripts);
    RValue copy1, copy2, copy3, copy4;
    // Copies go into the call while the originals stay here, so that the same arrays can be
    // described again afterwards. A merge that wrote its defaults into the caller's array would
    // show up in that comparison.
    RValue_InitCopy(&copy1, &pair);
    RValue_InitCopy(&copy2, &speeds);
    RValue_InitCopy(&copy3, &scripts);
    RValue_InitCopy(&copy4, &emotes);
    open({three(), Real(-1), Arr({copy1}), copy2, Reals({0, 1}), Reals({2, 0, -1, 7}), copy3, Real(0), Reals({0, 5}),
          copy4});
    // The replaced values differ by option: the -1 in the scripts becomes 0, the 0 in the emotes
    // becomes -1, while the -1 in nextline is a real target and is kept. The 7 behind it is cut
    // off as a fourth entry.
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
    // The variable gets a known value first, so that a refused opening which still wrote to its
    // caller would be noticed. Both refusals below must leave the -4 in place.
    Set(t, "myTextbox", Real(-4));
    EXPECT_EQ(Open(t, {Texts({}), Real(-1)}), "undefined");
    EXPECT_EQ(Box(), nullptr);
    EXPECT_EQ(Var(t, "myTextbox"), -4);

    Open(s, {Texts({"first page here", "b"}), Real(-1)});
    CInstance* box = Box();
    ASSERT_NE(box, nullptr);
    // Three frames of typing give the first box a count that differs from its start. A second
    // opening that restarted or prepared the page again would reset it, so the equal count proves
    // the box was left alone.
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
    // The id may or may not still lead to an instance once the box has removed itself, so the
    // lookup is allowed to fail. If it succeeds, NaN stands for a variable that was not set.
    if (refused) {
        EXPECT_TRUE(std::isnan(m_game.InstanceReal(refused, "scale")));
    }
}

// Fewer than two arguments: the box is made, then the read of a missing argument raises the array error.
TEST_F(DialogueTest, TooFewArgumentsRaiseTheArrayReadError)
{
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    struct Case {
        int32_t count;
        const char* message;
    } const cases[] = {
        {0, "trying to index variable that is not an array"},
        {1, "index out of bounds request 1 maximum size is 1"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> arguments;
        if (c.count == 1)
            arguments.push_back(Texts({"alone"}));
        EXPECT_EQ(Raised([&] { Take(m_game.CallScript("create_dialogue", arguments, s)); }), c.message) << c.count;
        EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_TEXTBOX), 1) << c.count << ": made before the read";
        // The raised error leaves the new box behind. Without this clean-up the second case would
        // find a box and be refused before it reached the read that should fail.
        while (CInstance* box = Box())
            Call("instance_destroy", {}, box);
        m_game.Step();
    }
}

// A second text event, made from a plain instance without its events, keeps every box from opening;
// one alone does not. Each holds a live instance as its box, so neither leaves in the steps between.
TEST_F(DialogueTest, TwoTextEventsKeepAnyBoxFromOpening)
{
    constexpr int32_t OBJ_TEXTEVENT = 58;
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    CInstance* event = InstanceIdMap_Find(
        int32_t(CallReal("instance_create_layer", {Real(0), Real(0), Text("Instances"), Real(OBJ_TEXTEVENT)})));
    ASSERT_NE(event, nullptr);
    // The first half is the control: with a single text event the same call opens a box, so the
    // refusal below comes from the second event and not from the set-up.
    Set(event, "myTextbox", Real(s->i_id));
    EXPECT_NE(Open(s, {Texts({"one event"}), Real(-1)}), "undefined");
    ASSERT_NE(Box(), nullptr);
    Call("instance_destroy", {}, Box());
    m_game.Step();

    CInstance* plain = MakeSpeaker(0, 0, "None", -1);
    // The variable is set before the change of object, so that the instance already holds a live
    // box in its first step as a text event. The 0 in instance_change keeps the Create and Destroy
    // events from running.
    Set(plain, "myTextbox", Real(s->i_id));
    Call("instance_change", {Real(OBJ_TEXTEVENT), Real(0)}, plain);
    m_game.Step();
    ASSERT_EQ(GameHarness::InstanceCountOf(OBJ_TEXTEVENT), 2);
    // The box the call made removed itself in its Create: the caller still holds it, and it is answered.
    Set(s, "myTextbox", Real(-4));
    // The script is called directly because its numeric answer is needed. Unlike the refusal while
    // a box exists, which answers undefined, this one answers the id of a box that is already
    // gone, so an answer alone does not prove that a conversation is open.
    double opened = NumberOf(m_game.CallScript("create_dialogue", {Texts({"two events"}), Real(-1)}, s));
    EXPECT_EQ(Box(), nullptr);
    EXPECT_GE(opened, 0) << "the new box's id";
    EXPECT_EQ(Var(s, "myTextbox"), opened);
    EXPECT_EQ(CallReal("instance_exists", {Real(opened)}), 0);
    double made = CallReal("instance_create_layer", {Real(0), Real(0), Text("Text"), Real(OBJ_TEXTBOX)});
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_TEXTBOX), 0);
    if (CInstance* refused = InstanceIdMap_Find(int32_t(made))) {
        EXPECT_TRUE(std::isnan(m_game.InstanceReal(refused, "scale"))) << "nothing set";
    }
}

TEST_F(DialogueTest, AnAnimatedTalkingPortraitGivesItsFramesAndSpeedPerStep)
{
    CInstance* s = MakeSpeaker(0, 0, "Vera", 32);
    Set(s, "myPortraitTalk", Real(41));
    // Just the x offset is set, so the y offset must come out as -1 by itself. The two are read
    // independently of each other.
    Set(s, "myPortraitTalk_x", Real(26));
    Open(s, {Texts({"a", "b"}), Real(-1)});
    EXPECT_EQ(Deep("portrait_talk"), "[41, 41]");
    EXPECT_EQ(Deep("portrait_talk_x"), "[26, 26]");
    EXPECT_EQ(Deep("portrait_talk_y"), "[-1, -1]");
    double frames = CallReal("sprite_get_number", {Real(41)});
    // The sprite's speed is divided by the room speed to get image frames per step: a speed of 30
    // in a room of 60 steps a second would give 0.5.
    double perStep = CallReal("sprite_get_speed", {Real(41)}) / m_game.InstanceReal(Box(), "room_speed");
    RValue f = Real(frames), p = Real(perStep);
    EXPECT_EQ(BoxElement("portrait_talk_n", 1), GameHarness_Describe(&f));
    EXPECT_EQ(BoxElement("portrait_talk_s", 0), GameHarness_Describe(&p));
    // Without this check the comparison above would also pass for a sprite that does not move,
    // where both sides are 0.
    EXPECT_GT(perStep, 0);
}

TEST_F(DialogueTest, CreateSetsTheBoxUpAndLaysItOutFromTheGuiAndSpriteSizes)
{
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    Open(s, {Texts({"x"}), Real(-1)});
    ASSERT_NE(Box(), nullptr);
    // These values do not depend on the sizes of sprites or window. The last four, page, choice,
    // chosen and pause, also show that opening the conversation leaves the box on page 0 with
    // nothing chosen and no rest running.
    const std::pair<const char*, double> fixed[] = {
        {"interact_key", 32}, {"up_key", 87}, {"down_key", 83}, {"scale", 3}, {"x_buffer", 30}, {"y_buffer", 21},
        {"dialogue_box", 31}, {"portrait_frame", 35}, {"name_box", 36}, {"finished_effect", 41}, {"emote_sprite", 37},
        {"choice_snd_effect", 13}, {"select_snd_effect", 8}, {"priority_snd_effect", 5}, {"name_font", 3},
        {"open_mouth_frame", 1}, {"default_col", 0}, {"choice_col", 4235519}, {"select_col", 65535},
        {"name_col", 4235519}, {"amplitude", 4}, {"freq", 2}, {"page", 0}, {"choice", 0}, {"chosen", 0},
        {"pause", 0}};
    for (const auto& [name, value] : fixed)
        EXPECT_EQ(BoxReal(name), value) << name;
    // The expected layout is computed from the sizes the running game reports, so the test holds
    // for another window size or a redrawn sprite as long as the formulas stay the same. The
    // factor 3 is the box's scale.
    double W = CallReal("display_get_gui_width", {}), H = CallReal("display_get_gui_height", {});
    double w = CallReal("sprite_get_width", {Real(31)}), h = CallReal("sprite_get_height", {Real(31)});
    double p = CallReal("sprite_get_width", {Real(35)}), n = CallReal("sprite_get_width", {Real(36)});
    EXPECT_EQ(BoxReal("boxWidth"), 3 * w);
    EXPECT_EQ(BoxReal("boxHeight"), 3 * h);
    EXPECT_EQ(BoxReal("gb_diff"), W - 3 * w);
    EXPECT_EQ(BoxReal("pos_y"), H - 3 * h - 8);
    // The name box is placed from the first value of pos_x, which includes half the scaled
    // portrait frame. The page set-up moves pos_x afterwards but not the name box, which is why
    // the name box and the last check use different x values.
    double posX = (W - 3 * w) / 2 + 3 * p / 2;
    EXPECT_EQ(BoxReal("name_box_x"), posX + 24);
    EXPECT_EQ(BoxReal("name_box_y"), H - 3 * h - 8 - 69);
    EXPECT_EQ(BoxReal("name_box_text_x"), posX + 24 + 3 * n / 2);
    EXPECT_EQ(BoxReal("name_box_text_y"), H - 3 * h - 8 - 69 + 21);
    EXPECT_EQ(BoxReal("finishede_num"), CallReal("sprite_get_number", {Real(41)}));
    // The divisor is the room speed of 60 steps a second, which makes this a count of image frames
    // per step, as for the portraits.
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
    // A break is the 1-based index of the character that starts a new line: at 11 cells "world"
    // starts at 7 and "bar" at 17. A line has to stay below the cell count, so the seven
    // characters of "one two" break at 7 cells but not at 8. No break at all is -1, not an empty
    // array. A word longer than the line breaks before its own first letter, at 1, and the second
    // of two spaces starts the next line, at 6.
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
        // Both margins are added on top of the wanted cells, because the text area is the box
        // width without them. This leaves room for exactly the number of cells in the table.
        Set(box, "boxWidth", Real(c.cells * cell + 2 * margin));
        Set(box, "text", Texts({c.text.c_str()}));
        // Event type 2 is the alarm, so this runs Alarm 0, the page preparation. It reads the text
        // and width set just above, which lets one box serve all the cases without opening a new
        // conversation.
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
    // The value is half the length of the page's effect array, as the array holds pairs: two
    // numbers give 1. It is not rounded, so the five numbers of the second page give 2.5 below.
    EXPECT_EQ(BoxReal("effects_al"), 1);
    // With a portrait the box is moved by half the portrait's width. A page without one uses a
    // fixed 144 instead, as the layout test checks.
    EXPECT_EQ(BoxReal("pos_x"), BoxReal("gb_diff") / 2 + BoxReal("portraitWidth") / 2);
    // The counters must first leave 0, otherwise the reset checked below would pass without
    // anything having been reset.
    m_game.Step(4);
    EXPECT_GT(BoxReal("charCount"), 0);
    Set(Box(), "page", Real(1));
    Set(Box(), "t", Real(0));
    Take(Call("event_perform", {Real(2), Real(0)}, Box()));
    for (const char* counter : {"charCount", "finishede_count", "portrait_talk_c", "portrait_idle_c", "text_speed_c", "audio_c"})
        EXPECT_EQ(BoxReal(counter), 0) << counter;
    EXPECT_EQ(BoxReal("effects_al"), 2.5);
    EXPECT_EQ(Deep("effects_p"), "[1, 3, 2, 0, 5]");
    // A choice page has options in place of a text, so the prepared text and its length stay those
    // of the page before: "first page" with its 10 characters.
    EXPECT_EQ(BoxValue("text_NE"), "\"first page\"");
    EXPECT_EQ(BoxReal("str_len"), 10);
}

// Wrapping and drawing both count in cells as wide as "M". A character of another width would
// overlap its neighbour or leave a gap, and lines would break in the wrong place.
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

// The calls of one builtin in the log, each as its arguments joined by commas.
std::vector<std::string> CallsOf(const char* name)
{
    // The log is read but not cleared, so callers clear it before the step they want to look at.
    // The arguments are already descriptions, with text in quotes: a call with 7 and x becomes
    // 7,"x".
    std::vector<std::string> out;
    for (const GameHarnessCall& call : GameHarness::Calls()) {
        if (call.name != name)
            continue;
        std::string line;
        for (size_t i = 0; i < call.arguments.size(); i++)
            line += (i ? "," : "") + call.arguments[i];
        out.push_back(line);
    }
    return out;
}


TEST_F(DialogueTest, TheTypewriterAdvancesByItsSpeedScheduleOncePerDrawnFrame)
{
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    struct Case {
        std::vector<double> speeds;
        std::vector<double> counts; // after frames 1, 2, ...
    };
    // A schedule is made of pairs, a character and the speed from there on. With {1, 1, 3, 0.25}
    // the count lands on 3 and goes on to 3.25. With {0, 2, 5, 1} it runs 2, 4, 6 and jumps over
    // 5, so the second speed does not take effect. The first pair counts from the beginning even
    // when it names character 1, and the count stops at the text's length, 10.
    const Case cases[] = {
        {{1, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10}},
        {{1, 0.5}, {0.5, 1, 1.5, 2}},
        {{0, 2, 5, 1}, {2, 4, 6, 8}},
        {{1, 1, 3, 0.25}, {1, 2, 3, 3.25, 3.5}},
    };
    for (const Case& c : cases) {
        Open(s, {Texts({"abcdefghij"}), Real(-1), Real(0), Arr({Reals(c.speeds)})});
        ASSERT_NE(Box(), nullptr);
        for (size_t f = 0; f < c.counts.size(); f++) {
            m_game.Step();
            EXPECT_DOUBLE_EQ(BoxReal("charCount"), c.counts[f]) << "speeds " << c.speeds[1] << " frame " << f + 1;
        }
        Call("instance_destroy", {}, Box());
        m_game.Step();
    }
}

TEST_F(DialogueTest, PunctuationRestsUntilAlarmOneAndSpacesDoNot)
{
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    // The mark is the third character, so at one character per frame it is reached in step 3. A
    // comma and a full stop rest 10 steps, a question mark and an exclamation mark 20.
    for (const auto& [text, rest] : {std::pair<const char*, int>{"ab,cd", 10}, {"ab.cd", 10}, {"ab?cd", 20}, {"ab!cd", 20}}) {
        Open(s, {Texts({text}), Real(-1), Real(0), Arr({Reals({1, 1})})});
        m_game.Step(3);
        EXPECT_EQ(BoxReal("charCount"), 3) << text;
        EXPECT_EQ(BoxReal("pause"), 1) << text;
        // The checks stand on both sides of the boundary: one step before the end the count is
        // still 3, and in the very next step it is 5.
        m_game.Step(rest - 1);
        EXPECT_EQ(BoxReal("charCount"), 3) << text << ": the count stands";
        m_game.Step();
        EXPECT_EQ(BoxReal("pause"), 0) << text;
        EXPECT_EQ(BoxReal("charCount"), 5) << text << ": Alarm 1 adds one, the frame types one";
        Call("instance_destroy", {}, Box());
        m_game.Step();
    }
    // The space is the second character and would already have stopped the count at 2. Reaching 3
    // on time shows that it causes no rest.
    Open(s, {Texts({"a b c"}), Real(-1), Real(0), Arr({Reals({1, 1})})});
    m_game.Step(3);
    EXPECT_EQ(BoxReal("charCount"), 3);
    EXPECT_EQ(BoxReal("pause"), 0);
}

TEST_F(DialogueTest, VoiceBlipsComeEveryOtherCharacterAndOnVowelsWithATalkingPortrait)
{
    GameHarness::WrapBuiltin("audio_play_sound");
    GameHarness::WrapBuiltin("draw_sprite_ext");
    CInstance* s = MakeSpeaker(0, 0, "None", -1, 21);
    auto blipFrames = [&](const char* text, int frames) {
        std::vector<int> at;
        Open(s, {Texts({text}), Real(-1), Real(0), Arr({Reals({1, 1})})});
        for (int f = 1; f <= frames; f++) {
            // The log is emptied before each step, so a call found in it belongs to exactly this
            // frame. At one character per frame the frame number is also the number of the
            // character.
            GameHarness::Calls().clear();
            m_game.Step();
            for (const std::string& call : CallsOf("audio_play_sound")) {
                // The three values are the sound, its priority and the loop flag: the speaker's
                // voice 21 at priority 1, played once.
                EXPECT_EQ(call, "21,1,0");
                at.push_back(f);
            }
        }
        Call("instance_destroy", {}, Box());
        m_game.Step();
        return at;
    };
    EXPECT_EQ(blipFrames("abcdefgh", 8), (std::vector<int>{1, 3, 5, 7}));
    // Character 3 would be the next to sound, but it is a space. The blip waits for character 4
    // and the count of two starts again from there, giving 4, 6, 8 rather than 5 and 7.
    EXPECT_EQ(blipFrames("ab defgh", 8), (std::vector<int>{1, 4, 6, 8}));

    Set(s, "myPortraitTalk", Real(41));
    Open(s, {Texts({"aaaa"}), Real(-1), Real(0), Arr({Reals({1, 1})})});
    std::vector<int> at;
    for (int f = 1; f <= 4; f++) {
        GameHarness::Calls().clear();
        m_game.Step();
        if (!CallsOf("audio_play_sound").empty())
            at.push_back(f);
        int talking = 0;
        // Sprite 41 is the talking portrait and image 1 its open mouth, the open_mouth_frame set
        // in Create. The mouth must stay open through the frames without a blip as well.
        for (const std::string& call : CallsOf("draw_sprite_ext"))
            if (call.rfind("41,1,", 0) == 0)
                talking++;
        EXPECT_EQ(talking, 1) << "frame " << f << ": the open mouth";
    }
    // Being a vowel is not enough to sound: of four vowels in a row the first and the fourth do,
    // with two silent ones between them.
    EXPECT_EQ(at, (std::vector<int>{1, 4}));
}

TEST_F(DialogueTest, TheRenderPutsEveryShownCharacterInItsCellWithItsColourAndEffect)
{
    GameHarness::WrapBuiltin("draw_text_color");
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    // Effects are pairs of first character and code: 1 to 3 have code 2, 4 has code 0, 5 has code
    // 8 and 6 has code 2.5. The colour pair turns the text to 255 from character 3 on. A speed of
    // 10 shows all six characters in the first frame.
    Open(s, {Texts({"abcdef", "xy"}), Real(-1), Arr({Reals({1, 2, 4, 0, 5, 8, 6, 2.5})}), Arr({Reals({1, 10})}), Real(0),
             Real(0), Real(0), Arr({Reals({3, 255})})});
    ASSERT_NE(Box(), nullptr);
    Set(Box(), "breakpoints", Real(-1));
    GameHarness::Calls().clear();
    m_game.Step();
    std::vector<std::string> calls = CallsOf("draw_text_color");
    ASSERT_EQ(calls.size(), 4u) << "characters 5 and 6 (codes 8 and 2.5) are not drawn";
    double x0 = BoxReal("pos_x") + BoxReal("x_buffer") - 28, y0 = BoxReal("pos_y") + BoxReal("y_buffer") - 544;
    double cell = BoxReal("charSize"), t = BoxReal("t");
    EXPECT_EQ(t, 1);
    // Code 2 moves its letters together, since the character's number is not part of the sine. At
    // t = 1 that is sin(6 degrees) * 4, about 0.42, for characters 1 to 3.
    double bob = std::sin(t * M_PI * 2 / 60) * 4;
    const char* letters[] = {"a", "b", "c", "d"};
    for (int c = 0; c < 4; c++) {
        char expected[256];
        double colour = c < 2 ? 0 : 255;
        double y = c < 3 ? y0 + bob : y0;
        RValue xs = Real(x0 + c * cell), ys = Real(y), cs = Real(colour);
        std::snprintf(expected, sizeof expected, "%s,%s,\"%s\",%s,%s,%s,%s,1", GameHarness_Describe(&xs).c_str(),
                      GameHarness_Describe(&ys).c_str(), letters[c], GameHarness_Describe(&cs).c_str(),
                      GameHarness_Describe(&cs).c_str(), GameHarness_Describe(&cs).c_str(),
                      GameHarness_Describe(&cs).c_str());
        EXPECT_EQ(calls[size_t(c)], expected) << "character " << c + 1;
    }
    // A break starts the next line in column 0; t keeps counting on the next page.
    m_game.Step(2);
    EXPECT_EQ(BoxReal("t"), 3);
    // With a break at 3, "c" starts the second row in column 0 and "d" follows in column 1. The
    // check uses "d" because its code 0 adds no movement to the row's height.
    Set(Box(), "breakpoints", Reals({3}));
    GameHarness::Calls().clear();
    m_game.Step();
    calls = CallsOf("draw_text_color");
    ASSERT_EQ(calls.size(), 4u);
    RValue line1 = Real(x0 + cell), row1 = Real(y0 + BoxReal("stringHeight"));
    EXPECT_EQ(calls[3].substr(0, calls[3].find(",\"")),
              GameHarness_Describe(&line1) + "," + GameHarness_Describe(&row1));
}

// Rainbow letters take the colours make_colour_hsv gives their hues, t + i on top and t + i + 34
// (code 3) or + 45 (code 4, which also waves) below, frame after frame: with t whole, with t between
// whole numbers, back at a t drawn before, and 512 further on, far past the hue's end.
TEST_F(DialogueTest, RainbowLettersTakeTheColoursOfTheirHuesEveryFrame)
{
    GameHarness::WrapBuiltin("draw_text_color");
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    // The first three letters have code 3 and the last three code 4. Six characters per frame
    // finish the text in one step, so the frames compared later do not depend on typing.
    Open(s, {Texts({"abcdef"}), Real(-1), Arr({Reals({1, 3, 4, 4})}), Arr({Reals({1, 6})})});
    ASSERT_NE(Box(), nullptr);
    Set(Box(), "breakpoints", Real(-1));
    m_game.Step();
    ASSERT_EQ(BoxReal("charCount"), BoxReal("str_len")) << "the whole page is typed";
    double x0 = BoxReal("pos_x") + BoxReal("x_buffer") - 28, y0 = BoxReal("pos_y") + BoxReal("y_buffer") - 544;
    double cell = BoxReal("charSize");
    auto described = [](double x) {
        RValue v = Real(x);
        return GameHarness_Describe(&v);
    };
    for (double t : {5.0, 6.0, 7.5, 5.0, 517.0}) {
        SCOPED_TRACE(t);
        Set(Box(), "t", Real(t - 1)); // the render counts the frame first
        GameHarness::Calls().clear();
        m_game.Step();
        ASSERT_EQ(BoxReal("t"), t);
        std::vector<std::string> calls = CallsOf("draw_text_color");
        ASSERT_EQ(calls.size(), 6u);
        const char* letters[] = {"a", "b", "c", "d", "e", "f"};
        for (int c = 0; c < 6; c++) {
            double i = c + 1;
            bool wave = c >= 3;
            // The hues come from the same builtin the game uses, so the test fixes the hue but not
            // the colour it turns into. At t = 5 letter 1 has hue 6 on top and 40 below, letter 4
            // has 9 and 54.
            std::string upper = described(CallReal("make_colour_hsv", {Real(t + i), Real(255), Real(255)}));
            std::string lower = described(CallReal("make_colour_hsv", {Real(t + i + (wave ? 45 : 34)), Real(255), Real(255)}));
            // Here the letter's number is part of the sine, so the letters move one after another
            // instead of together. At t = 5 the fourth letter is moved by sin(54 degrees) * 4,
            // about 3.24.
            double y = wave ? y0 + std::sin((t + i) * M_PI * 2 / 60) * 4 : y0;
            std::string expected = described(x0 + c * cell) + "," + described(y) + ",\"" + letters[c] + "\"," + upper + ","
                                   + upper + "," + lower + "," + lower + ",1";
            EXPECT_EQ(calls[size_t(c)], expected) << "character " << c + 1;
        }
    }
}

TEST_F(DialogueTest, PressesRevealTurnJumpAndEndTheConversation)
{
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    // 0 -> 3 -> 4 -> 1 -> 2, which ends it; page 5 is never shown.
    Open(s, {Texts({"page zero", "page one", "page two", "page three", "page four", "page five"}), Real(-1), Real(0),
             Real(0), Real(0), Reals({3, 0, -1, 0, 1, 0})});
    // A target above 0 is a page number, 0 means the following page and -1 ends the conversation.
    // So page 0 jumps to 3, page 3 goes on to 4, page 4 jumps back to 1, page 1 goes on to 2, and
    // page 2 ends it.
    std::vector<double> shown{BoxReal("page")};
    m_game.Step(2);
    EXPECT_LT(BoxReal("charCount"), BoxReal("str_len"));
    Press({{KEY_SPACE}});
    EXPECT_EQ(BoxReal("charCount"), BoxReal("str_len")) << "the first press shows the whole page";
    EXPECT_EQ(BoxReal("page"), 0);
    // The limit of six turns stops the test if the targets ever led round in a circle. Space and
    // Enter take turns, so both keys are shown to turn a page.
    for (int turn = 0; turn < 6 && Box(); turn++) {
        Press({{turn % 2 ? KEY_ENTER : KEY_SPACE}});
        if (!Box())
            break;
        shown.push_back(BoxReal("page"));
        // The new page is still being typed, and a press during typing merely shows the rest of
        // it. This press uses that up, so that the next one in the loop turns the page.
        Press({{KEY_SPACE}, {}});
    }
    EXPECT_EQ(shown, (std::vector<double>{0, 3, 4, 1, 2}));
    EXPECT_EQ(Box(), nullptr);
}

TEST_F(DialogueTest, TheLastPageRunsItsScriptAndEndsWhateverItsTarget)
{
    int32_t probe = GameHarness::AddLoggedRow("dialogue_probe");
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    // An entry is the id of a script followed by its arguments, so the probe must be called with 7
    // and "x".
    RValue entry = Arr({Real(probe), Real(7), Text("x")});
    // The target 0 would mean the following page, but there is none after the last, so the
    // conversation ends there. The speed of 10 completes the page in one step, which leaves a
    // single press to turn it.
    Open(s, {Texts({"end"}), Real(-1), Real(0), Arr({Reals({1, 10})}), Real(0), Reals({0}), Arr({entry})});
    m_game.Step();
    GameHarness::Calls().clear();
    Press({{KEY_SPACE}});
    EXPECT_EQ(CallsOf("dialogue_probe"), (std::vector<std::string>{"7,\"x\""}));
    EXPECT_EQ(Box(), nullptr);
}

TEST_F(DialogueTest, ChoicesMoveWrapConfirmAndResolveAfterTenSteps)
{
    GameHarness::WrapBuiltin("audio_play_sound");
    int32_t probe = GameHarness::AddLoggedRow("dialogue_probe");
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    RValue options = Texts({"red", "green", "blue"});
    RValue scripts = Arr({Arr({Real(probe), Text("red")}), Arr({Real(probe), Text("green")}), Arr({Real(probe), Text("blue")})});
    // On a choice page, marked by type 1, the target and the script are arrays with one entry per
    // option: red goes to page 2, green to page 3 and blue ends the conversation.
    Open(s, {Arr({options, Text("p1"), Text("p2"), Text("p3")}), Real(-1), Real(0), Real(0), Reals({1, 0, 0, 0}),
             Arr({Reals({2, 3, -1})}), Arr({scripts})});
    ASSERT_NE(Box(), nullptr);
    struct Move {
        std::vector<int32_t> keys;
        double choice;
        size_t sounds;
    };
    // Starting at 0, up wraps to 2 and down wraps back to 0. Two opposite keys in one step cancel
    // out and make no sound. The last move leaves the cursor on 1 for the confirm below.
    const Move moves[] = {{{KEY_W}, 2, 1},        {{KEY_DOWN}, 0, 1},         {{KEY_UP}, 2, 1}, {{KEY_S}, 0, 1},
                          {{KEY_W, KEY_S}, 0, 0}, {{KEY_UP, KEY_DOWN}, 0, 0}, {{KEY_S}, 1, 1}};
    for (const Move& m : moves) {
        GameHarness::Calls().clear();
        Press({m.keys});
        EXPECT_EQ(BoxReal("choice"), m.choice);
        EXPECT_EQ(CallsOf("audio_play_sound"), std::vector<std::string>(m.sounds, "13,5,0"));
    }
    // Confirm and Down together: the option below is the one resolved.
    GameHarness::Calls().clear();
    // The confirm sound comes first and the cursor still moves in the same step, from 1 to 2. What
    // counts is where the cursor stands when the choice is resolved, not where it stood at the
    // press.
    Press({{KEY_SPACE, KEY_DOWN}});
    EXPECT_EQ(BoxReal("chosen"), 1);
    EXPECT_EQ(BoxReal("choice"), 2);
    EXPECT_EQ(CallsOf("audio_play_sound"), (std::vector<std::string>{"8,5,0", "13,5,0"}));
    GameHarness::Calls().clear();
    // The list covers nine steps, two with keys and seven without. The tenth step after the
    // confirm follows separately, so the test sees both the last step of waiting and the one that
    // resolves.
    Press({{KEY_W}, {KEY_SPACE}, {}, {}, {}, {}, {}, {}, {}});
    EXPECT_EQ(BoxReal("choice"), 2) << "keys are ignored while the choice waits";
    EXPECT_TRUE(CallsOf("audio_play_sound").empty());
    EXPECT_TRUE(CallsOf("dialogue_probe").empty());
    m_game.Step();
    EXPECT_EQ(CallsOf("dialogue_probe"), (std::vector<std::string>{"\"blue\""}));
    EXPECT_EQ(Box(), nullptr) << "option 2 goes to -1";

    // Option 0 of the same page goes to page 2 with the cursor reset.
    Open(s, {Arr({options, Text("p1"), Text("p2"), Text("p3")}), Real(-1), Real(0), Real(0), Reals({1, 0, 0, 0}),
             Arr({Reals({2, 3, -1})}), Arr({scripts})});
    // The option array is used for a second conversation here, which is why options and scripts
    // are released at the end of the test and not after the first one.
    Press({{KEY_ENTER}});
    m_game.Step(10);
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(BoxReal("page"), 2);
    EXPECT_EQ(BoxReal("chosen"), 0);
    EXPECT_EQ(BoxReal("choice"), 0);
    EXPECT_EQ(BoxValue("text_NE"), "\"p2\"");
    RValue_Release(&options);
    RValue_Release(&scripts);
}

// Each option runs its own entry of the page's scripts: one that is no array runs nothing, a missing one
// is the array read error. A choice page without options still resolves its confirm, to the first target.
TEST_F(DialogueTest, OptionsRunTheirOwnEntriesAndAChoicePageWithoutOptionsStillResolves)
{
    int32_t probe = GameHarness::AddLoggedRow("dialogue_probe");
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    // Three options, two script entries, the second not an array: options 1 and 2 run nothing, and
    // option 2's missing entry is read (on a last page no later event hides the error).
    RValue options = Texts({"a", "b", "c"});
    RValue scripts = Arr({Arr({Real(probe), Text("a")}), Real(0)});
    struct Case {
        double option;
        bool last;
        size_t probes;
        bool raises;
    } const cases[] = {
        {0, false, 1, false}, {1, false, 0, false}, {2, false, 0, false},
        {0, true, 1, false},  {1, true, 0, false},  {2, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << (c.last ? " on a last page" : ""));
        if (c.last)
            Open(s, {Arr({options}), Real(-1), Real(0), Real(0), Reals({1}), Arr({Reals({5, 5, 5})}), Arr({scripts})});
        else
            Open(s, {Arr({options, Text("next")}), Real(-1), Real(0), Real(0), Reals({1, 0}), Arr({Reals({0, 0, 0})}),
                     Arr({scripts})});
        // The cursor is placed directly instead of by key presses, so the moving and its sounds
        // stay out of this test.
        Set(Box(), "choice", Real(c.option));
        GameHarness::Calls().clear();
        Press({{KEY_SPACE}});
        m_game.Step(9);
        ASSERT_NE(Box(), nullptr) << "alarm 2 fires in the tenth step";
        bool raised = false;
        {
            CatchingScope catching;
            // Alarm 2 is run by hand one step before it would fire, inside a scope that catches
            // errors, so that the array error can be observed here. The flag is copied while the
            // scope is still open.
            Call("event_perform", {Real(2), Real(2)}, Box());
            raised = g_ErrorFlag;
        }
        EXPECT_EQ(raised, c.raises);
        EXPECT_EQ(CallsOf("dialogue_probe").size(), c.probes);
        if (c.last) {
            m_game.Step();
            EXPECT_EQ(Box(), nullptr);
            continue;
        }
        ASSERT_NE(Box(), nullptr);
        EXPECT_EQ(BoxReal("page"), 1);
        Call("instance_destroy", {}, Box());
        m_game.Step();
    }
    // A choice page without options: the confirm waits its ten steps and goes to the first target.
    Open(s, {Arr({Texts({}), Text("next"), Text("third")}), Real(-1), Real(0), Real(0), Reals({1, 0, 0}),
             Arr({Reals({2}), Real(0), Real(0)})});
    m_game.Step();
    Press({{KEY_SPACE}});
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(BoxReal("chosen"), 1);
    EXPECT_EQ(BoxReal("choice"), 0);
    m_game.Step(10);
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(BoxReal("page"), 2);
    EXPECT_EQ(BoxValue("text_NE"), "\"third\"");
    Call("instance_destroy", {}, Box());
    m_game.Step();
    RValue_Release(&options);
    RValue_Release(&scripts);
}

// A page or option script that closes the box does not end the turn: the box, closed, still turns to
// its target and prepares that page, which selects the page's font.
TEST_F(DialogueTest, AScriptThatClosesTheBoxLeavesTheTurnToGoOnOnTheClosedBox)
{
    // instance_destroy is a builtin, so its number is looked up among the functions. Used as a
    // page script without arguments, it destroys the instance that runs it, which is the box
    // itself.
    int32_t destroy = -1;
    ASSERT_TRUE(Code_Function_Find("instance_destroy", &destroy));
    CInstance* first = MakeSpeaker(100, 200, "None", -1, 21, 3);
    // The two speakers differ in font, 3 for page 0 and 1 for page 1. Once the box is gone its
    // variables cannot be asked, so the selected font serves as the trace that page 1 was
    // prepared.
    CInstance* second = MakeSpeaker(100, 200, "None", -1, 21, 1);
    RValue speakers = Arr({Real(first->i_id), Real(second->i_id)});
    RValue entry = Arr({Real(destroy)});
    struct Case {
        const char* name;
        RValue text, types, next, scripts;
        int steps; // after the press
    };
    // A text page runs its script and turns in the step of the press, so no further steps are
    // needed. A choice page waits for its alarm, which takes ten more.
    const Case cases[] = {
        {"text page", Texts({"first", "second"}), Real(0), Real(0), Arr({entry}), 0},
        {"choice page", Arr({Texts({"a"}), Text("second")}), Reals({1, 0}), Arr({Reals({0}), Real(0)}),
         Arr({Arr({entry}), Real(0)}), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(first, {c.text, speakers, Real(0), Arr({Reals({1, 10})}), c.types, c.next, c.scripts});
        ASSERT_NE(Box(), nullptr);
        m_game.Step();
        // Font 2 belongs to neither page. Whatever page 0 selected before is overwritten, so a 1
        // found at the end must come from preparing page 1.
        Call("draw_set_font", {Real(2)});
        Press({{KEY_SPACE}});
        m_game.Step(c.steps);
        EXPECT_EQ(Box(), nullptr);
        EXPECT_EQ(CallReal("draw_get_font", {}), 1) << "page 1 was prepared on the closed box";
    }
}

// A page script runs before the target is read: one that moves the page or rewrites the targets decides
// where the turn goes.
TEST_F(DialogueTest, APageScriptThatChangesThePageOrTheTargetsDecidesTheTurn)
{
    int32_t change = m_game.ScriptId("change_variable");
    ASSERT_GE(change, 0);
    CInstance* s = MakeSpeaker(0, 0, "None", -1);
    struct Case {
        const char* variable;
        std::vector<double> value; // one element: a number
        double shown;              // -1: the box is gone
    };
    // If the script sets the page to 3, the target read is that of page 3, a 0, and the turn ends
    // on page 4. Rewriting the first target to 5 or -1 replaces the 2 given at the opening, so
    // page 2 is not reached in these cases.
    const Case cases[] = {
        {"page", {3}, 4},
        {"nextline", {5, 0, 0, 0, 0, 0}, 5},
        {"nextline", {-1, 0, 0, 0, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + " " + std::to_string(c.value[0]));
        RValue entry = Arr({Real(change), Real(OBJ_TEXTBOX), Text(c.variable),
                            c.value.size() == 1 ? Real(c.value[0]) : Reals(c.value)});
        Open(s, {Texts({"page zero", "one", "two", "three", "four", "five"}), Real(-1), Real(0), Real(0), Real(0),
                 Reals({2, 0, 0, 0, 0, 0}), Arr({entry, Real(0), Real(0), Real(0), Real(0), Real(0)})});
        ASSERT_NE(Box(), nullptr);
        // The first press completes the page that is still being typed, the second one turns it
        // and runs the script.
        Press({{KEY_SPACE}, {KEY_SPACE}});
        if (c.shown < 0) {
            EXPECT_EQ(Box(), nullptr);
            continue;
        }
        ASSERT_NE(Box(), nullptr);
        EXPECT_EQ(BoxReal("page"), c.shown);
        EXPECT_EQ(BoxValue("text_NE"), c.shown == 4 ? "\"four\"" : "\"five\"") << "the page is prepared";
        Call("instance_destroy", {}, Box());
        m_game.Step();
    }
}

TEST_F(DialogueTest, ScriptExecuteAltSpreadsUpToSixteenArguments)
{
    int32_t probe = GameHarness::AddLoggedRow("dialogue_probe");
    // The sizes cover both ends of the range. An empty array still makes one call, without
    // arguments, while 17 values make no call at all rather than one cut down to 16.
    for (int n : {0, 1, 2, 16, 17}) {
        std::vector<double> values;
        std::string expected;
        for (int i = 0; i < n; i++) {
            values.push_back(i + 1);
            expected += (i ? "," : "") + std::to_string(i + 1);
        }
        GameHarness::Calls().clear();
        EXPECT_EQ(Take(m_game.CallScript("script_execute_alt", {Real(probe), Reals(values)})), "undefined");
        std::vector<std::string> calls = CallsOf("dialogue_probe");
        if (n <= 16)
            EXPECT_EQ(calls, (std::vector<std::string>{expected})) << n;
        else
            EXPECT_TRUE(calls.empty()) << n;
    }
    GameHarness::Calls().clear();
    // The second argument must be an array. A plain number in its place, or nothing at all,
    // results in no call and no error.
    Take(m_game.CallScript("script_execute_alt", {Real(probe), Real(3)}));
    Take(m_game.CallScript("script_execute_alt", {Real(probe)}));
    EXPECT_TRUE(CallsOf("dialogue_probe").empty());
    // round gives a value back, 3 for 2.6, while the probe leaves open whether it does. The
    // undefined answer here shows that the result of the called function is dropped.
    int32_t round = -1;
    ASSERT_TRUE(Code_Function_Find("round", &round));
    EXPECT_EQ(Take(m_game.CallScript("script_execute_alt", {Real(round), Reals({2.6})})), "undefined");
    EXPECT_EQ(Raised([&] { Take(m_game.CallScript("script_execute_alt", {Real(199999), Reals({})})); }).find(
                  "Trying to execute non-existing script.") != std::string::npos,
              true);
}

TEST_F(DialogueTest, PageEmotesStandOverTheSpeakerUntilTheInteractKey)
{
    CInstance* s = MakeSpeaker(300, 400, "None", -1);
    // The emote is placed above the speaker by the height of its sprite, so the sprite has to be
    // set before the conversation opens and makes the emote.
    Call("variable_instance_set", {Real(s->i_id), Text("sprite_index"), Real(61)});
    double height = CallReal("sprite_get_height", {Real(61)});
    Open(s, {Texts({"one", "two"}), Real(-1), Real(0), Arr({Reals({1, 10})}), Real(0), Real(0), Real(0), Real(0),
             Real(0), Reals({3, 0})});
    CInstance* emote = GameHarness::FirstInstanceOf(OBJ_EMOTE);
    ASSERT_NE(emote, nullptr);
    EXPECT_EQ(emote->i_x, 300);
    // The emote stands 2 above the sprite's height. The page's emote number 3 becomes the image of
    // sprite 37, and the 0 for the second page counts as no emote.
    EXPECT_EQ(emote->i_y, 400 - height - 2);
    EXPECT_EQ(emote->i_spriteindex, 37);
    EXPECT_EQ(emote->i_imageindex, 3);
    EXPECT_EQ(Var(emote, "creator"), s->i_id);
    EXPECT_EQ(m_game.InstanceReal(emote, "mode"), 1);
    RValue layer = Call("layer_get_name", {Real(emote->i_layer)});
    EXPECT_EQ(Take(layer), "\"Text\"");
    // Enter turns the page but leaves the emote; Space, after the box is gone, fades it in ten steps.
    m_game.Step();
    Press({{KEY_ENTER}});
    EXPECT_EQ(BoxReal("page"), 1);
    m_game.Step(5);
    EXPECT_EQ(emote->i_imagealpha, 1);
    Call("instance_destroy", {}, Box());
    Press({{KEY_SPACE}});
    // The press itself was step 1 of the fading, so the loop covers steps 2 to 10. The count is
    // checked before each of them, so the emote must last until the tenth.
    for (int step = 2; step <= 10; step++) {
        EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_EMOTE), 1) << step;
        m_game.Step();
    }
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_EMOTE), 0);
}

// A page font whose "M" is under a pixel wide: the line breaks raise "Divide by zero", and with errors
// caught the page set-up ends there, before the page's emote.
TEST_F(DialogueTest, ACellUnderAPixelEndsThePageSetUpAtTheDivisionError)
{
    CInstance* s = MakeSpeaker(300, 400, "None", -1);
    Call("variable_instance_set", {Real(s->i_id), Text("sprite_index"), Real(61)});
    Open(s, {Texts({"one", "two"}), Real(-1), Real(0), Arr({Reals({1, 10})}), Real(0), Real(0), Real(0), Real(0),
             Real(0), Reals({3, 0})});
    ASSERT_NE(Box(), nullptr);
    // The opening has already made the emote of page 0. The number is taken now, so that a further
    // emote from the failed set-up would show as a difference.
    int emotes = GameHarness::InstanceCountOf(OBJ_EMOTE);
    double width = CallReal("sprite_get_width", {Real(61)});
    // A fixed-width sprite font whose separation takes the whole width back: "M" advances 0 pixels.
    double narrow = CallReal("font_add_sprite_ext", {Real(61), Text("M"), Real(0), Real(-width)});
    // Font and text are replaced on the open box, because the opening would already have failed
    // with this font. The new text then shows how far the set-up came: "three" and its length 5
    // are in place, the emote is not.
    Call("variable_instance_set", {Real(Box()->i_id), Text("font"), Reals({narrow, narrow})});
    Call("variable_instance_set", {Real(Box()->i_id), Text("text"), Texts({"three", "four"})});
    bool raised = false;
    {
        CatchingScope catching;
        Call("event_perform", {Real(2), Real(0)}, Box());
        raised = g_ErrorFlag;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(BoxReal("charSize"), 0);
    EXPECT_EQ(BoxValue("text_NE"), "\"three\"") << "set before the division";
    EXPECT_EQ(BoxReal("str_len"), 5);
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_EMOTE), emotes) << "the event ended before the emote";
}

TEST_F(DialogueTest, TimedEmotesFollowTheirCreatorAndFadeAfterHalfASecond)
{
    CInstance* s = MakeSpeaker(300, 400, "None", -1);
    Open(s, {Texts({"hold"}), Real(-1)});
    auto make = [&]() {
        double id = CallReal("instance_create_layer", {Real(10), Real(10), Text("Instances"), Real(OBJ_EMOTE)});
        return InstanceIdMap_Find(int32_t(id));
    };
    CInstance* timed = make();
    Set(timed, "creator", Real(s->i_id));
    // At 60 steps a second the fade starts in step 30 and takes ten steps, 30 to 39. The speaker
    // moves by one in each step, and the emote must stand at the same x in the same step, not one
    // behind.
    for (int step = 1; step <= 39; step++) {
        s->i_x = 300 + step;
        m_game.Step();
        // The instance is destroyed during step 39, so its fields are not read after that step.
        if (step < 39) {
            ASSERT_TRUE(CInstance_IsLive(timed)) << step;
            EXPECT_EQ(timed->i_imagealpha < 1, step >= 30) << step;
            EXPECT_EQ(timed->i_x, 300 + step) << step;
        }
    }
    EXPECT_EQ(GameHarness::InstanceCountOf(OBJ_EMOTE), 0) << "destroyed in step 39";

    CInstance* forever = make();
    // Mode 2 neither fades nor expires. It is checked at the end, after 55 steps, when an emote of
    // the default kind would be long gone.
    Set(forever, "mode", Real(2));
    RValue thirty = Real(30);
    // room_speed is a builtin variable shared by the whole game, so writing it through one
    // instance changes it for the emotes too. At 30 steps a second, half a second is 15 steps.
    Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(s), m_game.VariableId("room_speed"), ARRAY_INDEX_NONE, &thirty);
    ASSERT_EQ(m_game.InstanceReal(s, "room_speed"), 30);
    CInstance* slow = make();
    for (int step = 1; step <= 14; step++)
        m_game.Step();
    EXPECT_EQ(slow->i_imagealpha, 1);
    m_game.Step();
    EXPECT_LT(slow->i_imagealpha, 1) << "at 30 steps a second the fade starts in the 15th step";
    m_game.Step(40);
    EXPECT_TRUE(CInstance_IsLive(forever));
    EXPECT_EQ(forever->i_imagealpha, 1);
}

// Gives a number the same text it has in the call log, so that expected arguments can be joined
// into a string and compared directly.
std::string Num(double x)
{
    RValue v = Real(x);
    return GameHarness_Describe(&v);
}

TEST_F(DialogueTest, DrawGuiDrawsTheBoxPortraitPlateMarkerAndPrompts)
{
    GameHarness::WrapBuiltin("draw_sprite_ext");
    GameHarness::WrapBuiltin("draw_sprite");
    GameHarness::WrapBuiltin("draw_text");
    GameHarness::WrapBuiltin("draw_text_color");
    GameHarness::WrapBuiltin("draw_text_ext_color");
    CInstance* s = MakeSpeaker(0, 0, "Vera", 32);
    Set(s, "myPortraitIdle", Real(41));
    // The first label is long enough to need two lines, which is what moves the options below it.
    // The short ones take one line each.
    RValue options = Texts({"a much longer option that cannot possibly fit on one line of the box at all, no way", "b", "c"});
    Open(s, {Arr({Text("ab"), options}), Real(-1), Real(0), Arr({Reals({1, 1})}), Reals({0, 1}), Arr({Real(0), Reals({0, 0, 0})}),
             Real(0), Real(0), Reals({5, 2})});
    RValue_Release(&options);
    double posX = BoxReal("pos_x"), posY = BoxReal("pos_y"), pw = BoxReal("portraitWidth");
    // Matching the beginning of a call allows a check to leave out its later arguments, such as
    // colour and transparency.
    auto has = [&](const char* name, const std::string& prefix) {
        for (const std::string& call : CallsOf(name))
            if (call.rfind(prefix, 0) == 0)
                return true;
        return false;
    };
    GameHarness::Calls().clear();
    m_game.Step();
    // The arguments are sprite, image, position, the two scales, angle, colour and transparency.
    // Image 5 of the portrait in the next check comes from the page's emotion, and the portrait is
    // drawn at scale 1 while box and frame use 3.
    EXPECT_TRUE(has("draw_sprite_ext", "31,0," + Num(posX - 32) + "," + Num(posY - 568) + ",3,3,0,16777215,1"));
    EXPECT_TRUE(has("draw_sprite_ext", "32,5," + Num(posX - pw - 32) + "," + Num(posY - 568) + ",1,1,"));
    EXPECT_TRUE(has("draw_sprite_ext", "35,0," + Num(posX - pw - 32) + "," + Num(posY - 568) + ",3,3,"));
    EXPECT_FALSE(has("draw_sprite_ext", "41,")) << "no idle portrait while typing";
    EXPECT_TRUE(has("draw_sprite_ext", "36,0," + Num(BoxReal("name_box_x") - 56) + "," + Num(BoxReal("name_box_y") - 307)));
    EXPECT_TRUE(has("draw_text_color", Num(BoxReal("name_box_text_x") - 56) + "," + Num(BoxReal("name_box_text_y") - 304)
                                           + ",\"Vera\",4235519,4235519,4235519,4235519,1"));
    EXPECT_TRUE(has("draw_text", "600,200,\"Space key to confirm/continue.\""));
    EXPECT_TRUE(has("draw_text", "600,220,\"W/S keys to select choices.\""));
    EXPECT_TRUE(CallsOf("draw_sprite").empty()) << "no marker while typing";
    GameHarness::Calls().clear();
    // The text has two characters and one is typed per frame, so it is completed in this second
    // frame. The portrait comes before the typing and the marker after it, so the idle portrait
    // follows one frame later.
    m_game.Step();
    EXPECT_TRUE(has("draw_sprite", "41,")) << "the marker once this frame's typing completes the page";
    EXPECT_FALSE(has("draw_sprite_ext", "41,")) << "the portrait was drawn before this frame's typing";
    GameHarness::Calls().clear();
    m_game.Step();
    EXPECT_TRUE(has("draw_sprite_ext", "41,")) << "the idle portrait on a finished page";
    // Searching backwards from before the last comma cuts out the final two arguments, the
    // position 920, 170. The image number in front of them is left out, as the marker is animated.
    EXPECT_EQ(CallsOf("draw_sprite")[0].substr(CallsOf("draw_sprite")[0].rfind(",", CallsOf("draw_sprite")[0].size() - 5)),
              ",920,170");
    // The choice page: the highlighted option in the choice colour, the others black; a long label
    // pushes the next ones one line down.
    Press({{KEY_SPACE}});
    ASSERT_EQ(BoxReal("page"), 1);
    GameHarness::Calls().clear();
    m_game.Step();
    std::vector<std::string> entries = CallsOf("draw_text_ext_color");
    ASSERT_EQ(entries.size(), 3u);
    double x = posX + BoxReal("x_buffer") - 10, top = BoxReal("pos_y") + BoxReal("y_buffer") + 5, h = BoxReal("stringHeight");
    // The rows follow from the label heights: the first option fills rows 0 and 1, so the second
    // starts in row 2 and the third in row 3.
    const double lines[] = {0, 2, 3};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(entries[size_t(i)].rfind(Num(x) + "," + Num(top + lines[i] * h - 550) + ",\"* ", 0), 0u) << entries[size_t(i)];
        std::string colour = i == 0 ? "4235519" : "0";
        EXPECT_NE(entries[size_t(i)].find("," + colour + "," + colour + "," + colour + "," + colour + ",1"), std::string::npos)
            << entries[size_t(i)];
    }
    EXPECT_TRUE(has("draw_sprite_ext", "41,")) << "the idle portrait shows on a choice page";
    // The drawing leaves font 2 and left alignment selected, although the dialogue text uses font
    // 3. Text drawn later without choosing its own settings gets these.
    EXPECT_EQ(CallReal("draw_get_font", {}), 2);
    EXPECT_EQ(CallReal("draw_get_halign", {}), 0);
}

} // namespace
#endif
