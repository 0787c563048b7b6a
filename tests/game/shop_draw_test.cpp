// The shop's Draw through the call log of the draw rows: the list, the detail block with its status
// line, the key hints and the cursor, and the draw state it leaves behind.
#ifdef VANTREL_BUILT_GAME_ASSETS
#include "shop_fixture.h"

#include <algorithm>

namespace {

// Checks what the shop draws by comparing logged drawing calls with expected runs of text lines.
// The fixture wraps the drawing builtins so that their calls reach the log, and small builders
// compose the expected run in drawing order from list, details, hints and cursor. A test then
// either steps the whole game, which works out the selected row's details before drawing, or sets
// those details by hand and runs the Draw event alone. Matching allows no gap, so an expected run
// also proves that nothing else was logged between its parts.
class ShopDraw : public ShopRoom {
protected:
    void SetUp() override
    {
        ShopRoom::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the set-up would carry on with a half-prepared room.
        if (HasFatalFailure())
            return;
        // The same six names are filtered in DrawLog; a builtin missing from either list would
        // never show up in a comparison.
        for (const char* name : {"draw_text", "draw_sprite", "draw_set_colour", "draw_set_font", "draw_set_halign",
                                 "draw_set_valign"})
            GameHarness::WrapBuiltin(name);
        GameHarness::Calls().clear();
    }

    static std::string TextAt(double x, double y, const std::string& text)
    {
        return "draw_text(" + Number(x) + ", " + Number(y) + ", \"" + text + "\")";
    }
    // The open list in black, font 2, left and middle aligned, then centre alignment.
    static std::vector<std::string> List(const std::vector<std::string>& labels)
    {
        std::vector<std::string> calls = {"draw_set_halign(0)", "draw_set_valign(1)", "draw_set_colour(0)",
                                          "draw_set_font(2)"};
        // Rows are 40 apart from y 56, so row 14 lies at 56 + 560 = 616.
        for (size_t i = 0; i < labels.size(); i++)
            calls.push_back(TextAt(330, 56 + 40.0 * i, labels[i]));
        calls.push_back("draw_set_halign(1)");
        return calls;
    }
    static std::vector<std::string> Hints()
    {
        // The order is the drawing order: the lower line at y 740 comes before the one at 720.
        return {TextAt(510, 740, "Spacebar/Enter to Confirm"), TextAt(510, 720, "W/S/Up/Down Keys to Select Up/Down")};
    }
    // The cursor in white and the alignments reset, drawn whenever the event runs.
    static std::vector<std::string> Cursor(double mpos)
    {
        return {"draw_set_halign(0)", "draw_set_colour(-1)", "draw_sprite(49, 0, 308, " + Number(46 + 40 * mpos) + ")",
                "draw_set_halign(-1)", "draw_set_valign(-1)"};
    }
    static std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
    {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }
    // Whether the calls hold the sequence without a gap.
    static bool Holds(const std::vector<std::string>& calls, const std::vector<std::string>& sequence)
    {
        // Calls before and after the run are ignored, since a whole step also logs what other
        // instances draw.
        return std::search(calls.begin(), calls.end(), sequence.begin(), sequence.end()) != calls.end();
    }
    static std::string Lines(const std::vector<std::string>& calls)
    {
        std::string text;
        for (const std::string& call : calls)
            text += call + "\n";
        return text;
    }
    std::vector<std::string> DrawLog()
    {
        // Other logged calls, such as sounds, are dropped here, so "without a gap" means without
        // another of these six calls between.
        return LogOf({"draw_text", "draw_sprite", "draw_set_colour", "draw_set_font", "draw_set_halign",
                      "draw_set_valign"});
    }
    // The shop's Draw alone, on the details as set.
    std::vector<std::string> DrawOnce()
    {
        GameHarness::Calls().clear();
        // No step runs here, so the details set by hand are not worked out anew before they are
        // drawn.
        PerformEvent_Instance(m_shop, m_shop, EVENT_DRAW, 0);
        return DrawLog();
    }
};

std::vector<std::string> NewGameList()
{
    std::vector<std::string> labels = {"SHIP TUNING I", "IMPROVE ROF I", "DMG BOOSTER I"};
    // Rows 3 to 13 are eleven placeholders; with three named rows before and the exit after, the
    // list has 15 rows and the exit is row 14.
    for (int row = 3; row <= 13; row++)
        labels.push_back("?!?!?!?");
    labels.push_back("EXIT (can also press A/ESC)");
    return labels;
}

TEST_F(ShopDraw, TheOpenShopDrawsItsListDetailsHintsAndCursor)
{
    // Exactly the price of the first row, 3 SP, which is enough for the green line.
    Progress({{"sp", 3}});
    Set(m_shop, "pause", 1);
    m_game.Step();
    std::vector<std::string> expected =
        Join({List(NewGameList()),
              {TextAt(620, 56, "SHIP TUNING I"), "draw_sprite(83, 0, 620, 106)",
               TextAt(620, 186, "Improves ROF of auto-fire.\nRank I of II."), TextAt(620, 246, "Cost: 3 SP"),
               "draw_set_colour(32768)", TextAt(620, 266, "Available to purchase."), "draw_set_colour(0)"},
              Hints(), Cursor(0)});
    EXPECT_TRUE(Holds(DrawLog(), expected)) << Lines(DrawLog());
}

TEST_F(ShopDraw, TheExitRowHasNoDetailBlock)
{
    OpenAt(14);
    // OpenAt has already drawn one frame; clearing leaves only the next step's calls to compare.
    GameHarness::Calls().clear();
    m_game.Step();
    // The hints must follow the list directly, so any detail call between them would fail the
    // match.
    std::vector<std::string> expected = Join({List(NewGameList()), Hints(), Cursor(14)});
    EXPECT_TRUE(Holds(DrawLog(), expected)) << Lines(DrawLog());
}

// In the step that closes the shop it is still visible, and only the cursor is drawn.
TEST_F(ShopDraw, TheClosingFrameDrawsOnlyTheCursor)
{
    OpenAt(14);
    GameHarness::Calls().clear();
    Input(Release({KEY_ENTER}));
    ASSERT_EQ(Get(m_shop, "pause"), 0);
    std::vector<std::string> calls = DrawLog();
    EXPECT_TRUE(Holds(calls, Cursor(14))) << Lines(calls);
    // The first label stands for the whole list: it is absent once the pause is 0 when Draw runs.
    EXPECT_FALSE(Holds(calls, {TextAt(330, 56, "SHIP TUNING I")})) << Lines(calls);
    GameHarness::Calls().clear();
    m_game.Step();
    // 606 is the cursor's y on row 14, 46 + 40 * 14. As the cursor is drawn whenever the event
    // runs, its absence shows that Draw did not run.
    EXPECT_FALSE(Holds(DrawLog(), {"draw_sprite(49, 0, 308, 606)"})) << "hidden from the next step on";
}

// The status line by its rules in order, the price line unless the price is -1.
TEST_F(ShopDraw, TheStatusLineFollowsItsRulesInOrder)
{
    struct Case {
        const char* what;
        int32_t row;
        double cost, buyable, complete, booster;
        // Kept as text because it is spliced into the expected call; 32768 is green and 255 red.
        const char* colour;
        const char* status;
    };
    // Neighbouring cases fix the precedence. Row 1 at 3 SP is available while buyable even if
    // complete, and "Locked. Already owned." once not buyable. Row 12 is complete but has price
    // -1, so it reads "Locked." The "for now" line needs both row 2 and booster 4: row 0 at 4 and
    // row 2 at 3 both fall through to "Not enough SP."
    const Case cases[] = {
        {"buyable", 0, 25, 1, 0, 0, "32768", "Available to purchase."},
        {"buyable without a price", 10, -1, 1, 0, 0, "32768", "Available to purchase."},
        {"buyable and complete", 1, 3, 1, 1, 0, "32768", "Available to purchase."},
        {"locked", 3, -1, 0, 0, 0, "255", "Locked."},
        {"a made part", 12, -1, 0, 1, 0, "255", "Locked."},
        {"notes owned", 8, 7, 0, 1, 0, "32768", "Already owned."},
        {"manual owned", 9, 8, 0, 1, 0, "32768", "Already owned."},
        {"complete", 1, 3, 0, 1, 0, "255", "Locked. Already owned."},
        {"booster V before the end", 2, 45, 0, 0, 4, "255", "Locked...for now."},
        {"another row at booster 4", 0, 5, 0, 0, 4, "255", "Not enough SP."},
        {"booster IV", 2, 36, 0, 0, 3, "255", "Not enough SP."},
    };
    // Every field the cases vary is set again on each pass, so no case depends on the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(m_gameState, "damage_booster", c.booster);
        Set(m_shop, "pause", 1);
        Set(m_shop, "mpos", c.row);
        Set(m_shop, "item_icon", 72);
        Set(m_shop, "item_cost", c.cost);
        Set(m_shop, "item_can_be_bought", c.buyable);
        Set(m_shop, "item_all_bought", c.complete);
        RValue description = ::Text("About\nit.");
        Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(m_shop), Id("item_description"), ARRAY_INDEX_NONE,
                             &description);
        RValue_Release(&description);
        // A row Create left at 0 is drawn as the text "0".
        std::string title = Label(m_shop, c.row);
        // Label returns strings already in quotes and numbers bare, so the first character tells
        // them apart.
        if (title[0] != '"')
            title = Quoted(title.c_str());
        // The title already carries its quotes, so it is joined in directly; TextAt would add a
        // second pair. The leading alignment call is the one that ends the list.
        std::vector<std::string> block = {"draw_set_halign(1)", "draw_text(620, 56, " + title + ")",
                                          "draw_sprite(72, 0, 620, 106)", TextAt(620, 186, "About\nit.")};
        // With price -1 the status colour must come straight after the description, so a stray
        // price line would break the match.
        if (c.cost != -1)
            block.push_back(TextAt(620, 246, "Cost: " + Number(c.cost) + " SP"));
        for (const std::string& call : {std::string("draw_set_colour(") + c.colour + ")", TextAt(620, 266, c.status),
                                        std::string("draw_set_colour(0)")})
            block.push_back(call);
        // Ending on the first hint shows that nothing is drawn between the return to black and the
        // hints.
        block.push_back(Hints()[0]);
        std::vector<std::string> calls = DrawOnce();
        EXPECT_TRUE(Holds(calls, block)) << Lines(calls);
    }
}

} // namespace

#endif
