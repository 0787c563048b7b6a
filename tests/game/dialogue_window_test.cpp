// The dialogue box as the player sees it, read back from the game's window over the black dialogue
// playground with the screen effect off: the box, portrait, frame, name plate, marker and prompts where
// the layout puts them; the options in their colours; long pages inside the box; and a box opened as a
// room starts, before any frame has drawn, laid out as any other.
#include "game_numbers.h"
#include "dialogue_fixture.h"
#ifdef VANTREL_BUILT_GAME_ASSETS

#include <algorithm>
#include <functional>

#include "runner/room_switch.h"

namespace {

constexpr int32_t OBJ_SCREEN = 64;

struct Area {
    int32_t x, y, w, h;
};

// Colours as the window holds them (0xAABBGGRR), compared without alpha.
uint32_t Rgb(uint32_t p)
{
    return p & 0xFFFFFFu;
}
bool Black(uint32_t p)
{
    return Rgb(p) == 0;
}

// The cases play on one started game, restarted between them through the game's own restart.
class DialogueWindow : public DialogueTest {
protected:
    bool UsesWindow() const override { return true; }
    void SetUp() override
    {
        DialogueTest::SetUp();
        if (HasFatalFailure())
            return;
        CInstance* screen = GameHarness::FirstInstanceOf(OBJ_SCREEN);
        ASSERT_NE(screen, nullptr);
        Set(screen, "crt_shader_enabled", Real(0));
        m_game.Step();
    }

    // The pixels of an area of the last frame that pass the test.
    static int Count(const Area& a, const std::function<bool(uint32_t)>& test)
    {
        std::vector<uint32_t> pixels = GameHarness::WindowPixels(a.x, a.y, a.w, a.h);
        return int(std::count_if(pixels.begin(), pixels.end(), test));
    }
    static int Lit(const Area& a)
    {
        return Count(a, [](uint32_t p) { return !Black(p); });
    }
    static int Of(const Area& a, uint32_t colour)
    {
        return Count(a, [colour](uint32_t p) { return Rgb(p) == colour; });
    }
    // The columns of the leftmost and rightmost pixel of an area that pass the test; (-1, -1) for none.
    static std::pair<int32_t, int32_t> Span(const Area& a, const std::function<bool(uint32_t)>& test)
    {
        std::vector<uint32_t> pixels = GameHarness::WindowPixels(a.x, a.y, a.w, a.h);
        int32_t left = -1, right = -1;
        for (int32_t y = 0; y < a.h; y++)
            for (int32_t x = 0; x < a.w; x++)
                if (test(pixels[size_t(y) * size_t(a.w) + size_t(x)])) {
                    left = left < 0 ? a.x + x : std::min(left, a.x + x);
                    right = std::max(right, a.x + x);
                }
        return {left, right};
    }
    // An opaque sprite's place: its four edges lit all along, and inside no more unlit pixels than the
    // black letters on it take.
    static bool Covers(const Area& a)
    {
        return Lit({a.x, a.y, a.w, 1}) == a.w && Lit({a.x, a.y + a.h - 1, a.w, 1}) == a.w && Lit({a.x, a.y, 1, a.h}) == a.h &&
               Lit({a.x + a.w - 1, a.y, 1, a.h}) == a.h && Lit(a) > a.w * a.h * 99 / 100;
    }
    int32_t At(const char* name) { return int32_t(BoxReal(name)); }
    // The box sprite's place at three times its size.
    Area BoxArea() { return {At("pos_x") - 32, At("pos_y") - 568, At("boxWidth"), At("boxHeight")}; }
    Area PortraitArea() { return {At("pos_x") - At("portraitWidth") - 32, At("pos_y") - 568, At("portraitWidth"), At("portraitWidth")}; }
    Area PlateArea() { return {At("name_box_x") - 56, At("name_box_y") - 307, 48 * 3, 16 * 3}; }
};

constexpr uint32_t ORANGE = 4235519, YELLOW = 65535, RED = 255;

TEST_F(DialogueWindow, AFinishedPageShowsTheBoxPortraitPlateNameMarkerAndPrompts)
{
    CInstance* s = MakeSpeaker(0, 0, "Vera", 32);
    Set(s, "myPortraitIdle", Real(41));
    // Slow typing: the page is still being typed for the first frames.
    Open(s, {Texts({"Hello there"}), Real(-1), Real(0), Arr({Reals({1, 0.1})})});
    ASSERT_NE(Box(), nullptr);
    m_game.Step(2);
    ASSERT_LT(BoxReal("charCount"), BoxReal("str_len"));
    const Area box = BoxArea(), portrait = PortraitArea(), plate = PlateArea();
    const Area marker{920, 170, 16, 16};
    const Area idle{At("pos_x") - At("portraitWidth"), At("pos_y"), 16 * 3, 16 * 3};
    std::vector<uint32_t> markerTyping = GameHarness::WindowPixels(marker.x, marker.y, marker.w, marker.h);
    EXPECT_EQ(Lit(idle), 0) << "no idle portrait while the page types";

    Press({{KEY_SPACE}});
    m_game.Step();
    ASSERT_GE(BoxReal("charCount"), BoxReal("str_len"));

    // The box at three times its sprite's size, nothing of it beyond.
    EXPECT_EQ(box.w, 768);
    EXPECT_EQ(box.h, 192);
    EXPECT_TRUE(Covers(box)) << "the box covers its whole place";
    EXPECT_EQ(Lit({box.x + box.w, box.y, 24, box.h}), 0) << "right of the box";
    EXPECT_EQ(Lit({box.x + 300, box.y + box.h, 100, 6}), 0) << "below the box";
    // The portrait inside its frame, and the frame over it.
    EXPECT_EQ(portrait.x, 0);
    EXPECT_EQ(Lit(portrait), portrait.w * portrait.h);
    // The plate with the name in its colour, centred on the name's reference.
    EXPECT_EQ(Lit(plate), plate.w * plate.h);
    auto [nameLeft, nameRight] = Span(plate, [](uint32_t p) { return Rgb(p) == ORANGE; });
    ASSERT_GE(nameLeft, 0) << "the name in the name colour";
    EXPECT_NEAR((nameLeft + nameRight) / 2.0, BoxReal("name_box_text_x") - 56, 3);
    EXPECT_GT(nameRight - nameLeft, 20) << "four letters";
    // The text in black in the cells from the box's first one; nothing after its last letter.
    const int32_t textX = At("pos_x") + At("x_buffer") - 28, textY = At("pos_y") + At("y_buffer") - 544;
    const int32_t cell = At("charSize"), line = At("stringHeight");
    EXPECT_GT(Of({textX, textY, 11 * cell, line}, 0), 20) << "\"Hello there\"";
    EXPECT_EQ(Of({textX + 11 * cell + 2, textY, 20 * cell, line}, 0), 0);
    EXPECT_EQ(Of({textX, textY + line + 2, 40 * cell, line}, 0), 0) << "one line only";
    // The finished marker at its fixed place, and the idle portrait now the page is done.
    EXPECT_NE(GameHarness::WindowPixels(marker.x, marker.y, marker.w, marker.h), markerTyping);
    EXPECT_GT(Lit(idle), 0);
    // Both prompts centred on x = 600, the first line above the second.
    Call("draw_set_font", {Real(2)});
    for (const auto& [y, prompt] : {std::pair<int32_t, const char*>{200, "Space key to confirm/continue."},
                                    {220, "W/S keys to select choices."}}) {
        auto [left, right] = Span({plate.x + plate.w + 4, y, 2 * (600 - plate.x - plate.w - 4), 18},
                                  [](uint32_t p) { return !Black(p); });
        ASSERT_GE(left, 0) << prompt;
        double width = CallReal("string_width", {Text(prompt)});
        EXPECT_NEAR((left + right) / 2.0, 600, 3) << prompt;
        EXPECT_NEAR(right - left, width, 6) << prompt;
    }

    // Another expression shows another frame of the portrait sheet.
    std::vector<uint32_t> first = GameHarness::WindowPixels(portrait.x, portrait.y, portrait.w, portrait.h);
    Call("instance_destroy", {}, Box());
    m_game.Step();
    Open(s, {Texts({"Hello there"}), Real(-1), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Reals({5})});
    m_game.Step();
    EXPECT_NE(GameHarness::WindowPixels(portrait.x, portrait.y, portrait.w, portrait.h), first);
    EXPECT_EQ(Lit(portrait), portrait.w * portrait.h);
}

TEST_F(DialogueWindow, NoPortraitDrawsNoPortraitNorFrameAndNoNameDrawsNoPlate)
{
    struct Case {
        const char* name;
        double portrait;
        bool portraitShown, plateShown;
    };
    const Case cases[] = {{"None", -1, false, false}, {"", 32, true, false}, {"Vera", -1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.portrait));
        CInstance* s = MakeSpeaker(0, 0, c.name, c.portrait);
        Open(s, {Texts({"Hi"}), Real(-1)});
        ASSERT_NE(Box(), nullptr);
        m_game.Step(3);
        const Area box = BoxArea();
        EXPECT_TRUE(Covers(box));
        // Left of the box only the portrait may draw; below it only the plate (and the prompts further right).
        const Area left{0, 0, box.x, 192};
        EXPECT_EQ(Lit(left) > 0, c.portraitShown);
        if (!c.portraitShown) {
            EXPECT_EQ(box.x, 240) << "the box moves to make room";
        }
        const Area plate = PlateArea();
        EXPECT_EQ(Lit(plate), c.plateShown ? plate.w * plate.h : 0);
        Call("instance_destroy", {}, Box());
        Call("instance_destroy", {}, s);
        m_game.Step();
    }
}

TEST_F(DialogueWindow, TheHighlightedOptionIsInTheChoiceColourUntilConfirmedThenInTheSelectionColour)
{
    CInstance* s = MakeSpeaker(0, 0, "Vera", 32);
    Open(s, {Arr({Texts({"red", "green", "blue"}), Text("next")}), Real(-1), Real(0), Real(0), Reals({1, 0}),
             Arr({Reals({0, 0, 0})})});
    ASSERT_NE(Box(), nullptr);
    m_game.Step();
    const int32_t x = At("pos_x") + At("x_buffer") - 10, top = At("pos_y") + At("y_buffer") + 5 - 550;
    const int32_t line = At("stringHeight");
    auto row = [&](int i) { return Area{x, top + i * line, 300, line}; };
    Press({{83}}); // S: option 1
    m_game.Step();
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(Of(row(i), ORANGE) > 0, i == 1) << "row " << i;
        EXPECT_EQ(Of(row(i), 0) > 0, i != 1) << "row " << i << " in black";
        EXPECT_EQ(Of(row(i), YELLOW), 0);
    }
    Press({{KEY_SPACE}});
    m_game.Step();
    EXPECT_GT(Of(row(1), YELLOW), 0) << "confirmed";
    EXPECT_EQ(Of(row(1), ORANGE), 0);
    EXPECT_EQ(Of(row(0), YELLOW) + Of(row(2), YELLOW), 0);
}

TEST_F(DialogueWindow, ALongPageOfOrdinaryWordsStaysInsideTheBox)
{
    const char* words[] = {"the", "signal", "came", "back", "across", "a", "quiet", "line", "and", "we", "listened"};
    std::string text;
    for (size_t w = 0; text.size() < 300; w++)
        text += std::string(text.empty() ? "" : " ") + words[w % 11];
    text.resize(300);
    CInstance* s = MakeSpeaker(0, 0, "Vera", 32);
    // Red letters, which show against the black room as well as on the box.
    Open(s, {Texts({text.c_str()}), Real(-1), Real(0), Arr({Reals({1, 300})}), Real(0), Real(0), Real(0),
             Arr({Reals({1, RED})})});
    ASSERT_NE(Box(), nullptr);
    m_game.Step(2);
    ASSERT_EQ(BoxReal("charCount"), 300);
    const Area box = BoxArea();
    auto reddish = [](uint32_t p) { return (p & 0xFF) > 0x60 && ((p >> 8) & 0xFF) < 0x40 && ((p >> 16) & 0xFF) < 0x40; };
    auto [left, right] = Span(box, reddish);
    ASSERT_GE(left, 0) << "the page's letters";
    EXPECT_LT(right, box.x + box.w - At("x_buffer") / 2) << "inside the box's margin";
    EXPECT_GT(right, box.x + box.w - 2 * At("x_buffer") - 4 * At("charSize")) << "the lines fill the box";
    EXPECT_EQ(Lit({box.x + box.w, 0, 1024 - box.x - box.w, 768}), 0) << "no letter right of the box";
}

// A fresh start has drawn no frame yet: a box opened as the room begins takes the layout of one opened
// after many frames.
TEST_F(DialogueWindow, ABoxOpenedBeforeTheFirstFrameHasTheSameLayout)
{
    const char* layout[] = {"gui_width", "gui_height", "boxWidth", "boxHeight", "pos_x", "pos_y",
                            "name_box_x", "name_box_y", "name_box_text_x", "name_box_text_y", "charSize", "stringHeight"};
    CInstance* s = MakeSpeaker(0, 0, "Vera", 32);
    Open(s, {Texts({"x"}), Real(-1)});
    ASSERT_NE(Box(), nullptr);
    std::vector<double> later;
    for (const char* name : layout)
        later.push_back(BoxReal(name));
    EXPECT_EQ(later[0], 1024);
    EXPECT_EQ(later[1], 768);

    m_game.Stop();
    ASSERT_TRUE(m_game.Start()) << m_game.Output();
    SwitchRoom(ROOM_DIALOGUE_DEMO);
    s = MakeSpeaker(0, 0, "Vera", 32);
    Open(s, {Texts({"x"}), Real(-1)});
    ASSERT_NE(Box(), nullptr);
    for (size_t i = 0; i < later.size(); i++)
        EXPECT_EQ(BoxReal(layout[i]), later[i]) << layout[i];
}

} // namespace
#endif
