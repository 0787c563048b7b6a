// The high-score rows of the interaction family: their registration, the builtins' answers for places
// inside and outside the table, and draw_highscore's rows on a real window's batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../draw/text_font_fixture.h"
#include "core/run_switches.h"
#include "draw/draw_colour.h"
#include "draw/font.h"
#include "gpu/batch.h"
#include "gpu/texture_draw.h"
#include "gpu/texture_page.h"
#include "platform/interaction_builtins.h"
#include "runner/game_header.h"
#include "runner/high_score.h"
#include "runner/high_score_builtins.h"
#include "script/builtin_table.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Runs a builtin with no self or other instance. The arguments are released here after the call,
// so the caller passes fresh values and must release a returned string itself, as NameAt does.
RValue Call(Builtin f, std::vector<RValue> args)
{
    // A preset that no tested score equals. A builtin that writes no result leaves it in place,
    // which is how highscore_add is shown to return nothing.
    RValue result = V_Real(-777);
    f(result, nullptr, nullptr, int(args.size()), args.data());
    for (RValue& v : args)
        RValue_Release(&v);
    return result;
}

std::string NameAt(double place)
{
    RValue v = Call(F_HighscoreName, {V_Real(place)});
    // The kind is checked first, so a result that is no string fails the comparison instead of
    // being read as one; the text is copied out before the release.
    std::string text = RValue_Kind(&v) == VALUE_STRING ? V_Text(v) : "<not a string>";
    RValue_Release(&v);
    return text;
}

TEST(HighScoreBuiltins, RegisteredFirstInTheInteractionFamily)
{
    Code_Function_Free();
    Interaction_RegisterFunctions();
    const struct {
        const char* name;
        int32_t count;
    } rows[] = {{"highscore_clear", 0}, {"highscore_add", 2}, {"highscore_value", 1}, {"highscore_name", 1},
        {"draw_highscore", 4}, {"keyboard_get_numlock", 0}};
    // Starting at -1 on an emptied table demands index 0 for highscore_clear and no gaps after it:
    // draw_highscore lands on 4 and keyboard_get_numlock, the first row after the scores, on 5.
    int32_t previous = -1;
    for (const auto& row : rows) {
        int32_t index = -1, count = -1;
        ASSERT_TRUE(Code_Function_Find(row.name, &index)) << row.name;
        EXPECT_EQ(index, previous + 1) << row.name;
        Function_GetInfo(index, nullptr, nullptr, &count);
        EXPECT_EQ(count, row.count) << row.name;
        previous = index;
    }
    Code_Function_Free();
}

TEST(HighScoreBuiltins, PlacesOutsideTheTableGiveZeroAndTheEmptyText)
{
    Call(F_HighscoreClear, {});
    RValue added = Call(F_HighscoreAdd, {V_String("ada"), V_Real(12.7)});
    EXPECT_EQ(added.real, -777) << "no result";
    // The score loses its fraction: 12.7 reads back as 12.
    EXPECT_EQ(Call(F_HighscoreValue, {V_Real(1)}).real, 12);
    EXPECT_EQ(NameAt(1), "ada");
    EXPECT_EQ(NameAt(2), "<nobody>");
    // Places count from 1 to 10, so 0 and 11 lie just past either end. An unused place inside the
    // table, such as 2 above, still has its filler name.
    for (double place : {0.0, 11.0, -3.0}) {
        EXPECT_EQ(Call(F_HighscoreValue, {V_Real(place)}).real, 0) << place;
        EXPECT_EQ(NameAt(place), "") << place;
    }
    Call(F_HighscoreClear, {});
    EXPECT_EQ(NameAt(1), "<nobody>");
    EXPECT_EQ(Call(F_HighscoreValue, {V_Real(1)}).real, 0);
}

// A 128 × 128 white page under a sheet font of 10-pixel advances.
class DrawHighScore : public GLWindowTest {
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        std::vector<uint32_t> white(128 * 128, 0xFFFFFFFFu);
        page = Texture_CreateFromData(128, 128, reinterpret_cast<const uint8_t*>(white.data()), 128 * 128 * 4);
        ASSERT_GE(page, 0);
        entry = TexturePageEntry{0, 0, 128, 128, 0, 0, 128, 128, 128, 128, int16_t(page)};
        CFontQM* font = TextFont_Make(10);
        // The font keeps a pointer to this entry, which is why it is a fixture member and not a
        // local of SetUp.
        font->m_pageEntry = &entry;
        TextFont_Install(font);
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(1.0f);
        GameData_NewFormat = true;
        HighScore_Reset();
    }
    void TearDown() override
    {
        Graphics_ResetBatch();
        Font_Init();
        Text_Reset();
        g_TextState.active = nullptr;
        Texture_Free(page);
        GameData_NewFormat = false;
        HighScore_Reset();
    }
    int32_t page = -1;
    TexturePageEntry entry{};
};

// Names at x1, scores ending at x2, the rows (95 - 0) / 10 = 9 pixels apart; each glyph's quad starts one
// pixel left of and above its pen position.
TEST_F(DrawHighScore, TenRowsOfNamesAndRightAlignedScores)
{
    HighScore_Add("ann", 12345);
    HighScore_Add("bo", 7);
    // Empties the batch of earlier geometry, so that the vertices read below come from
    // draw_highscore alone.
    Graphics_Flush();
    Call(F_DrawHighscore, {V_Real(0), V_Real(0), V_Real(200), V_Real(95)});
    const auto* v = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
    std::vector<BatchVertex> drawn(v, v + g_Batch.count);
    Graphics_ResetBatch();

    std::vector<std::pair<std::string, std::string>> rows = {{"ann", "12345"}, {"bo", "7"}};
    while (rows.size() < 10)
        rows.push_back({"<nobody>", "0"});
    // Counts vertices, six to a glyph. The first row takes 18 for ann and 30 for 12345, whose
    // first glyph starts at 200 - 50 - 1 = 149, so bo begins at vertex 48.
    size_t at = 0;
    for (size_t place = 0; place < rows.size(); place++) {
        const float y = 9.0f * float(place) - 1;
        const auto& [name, score] = rows[place];
        // Stops before reading past the end when too few glyphs were drawn.
        ASSERT_LE(at + 6 * (name.size() + score.size()), drawn.size()) << place;
        EXPECT_FLOAT_EQ(drawn[at].x, -1) << "name of place " << place + 1;
        EXPECT_FLOAT_EQ(drawn[at].y, y) << "name of place " << place + 1;
        at += 6 * name.size();
        EXPECT_FLOAT_EQ(drawn[at].x, 200 - 10.0f * float(score.size()) - 1) << "score of place " << place + 1;
        EXPECT_FLOAT_EQ(drawn[at].y, y) << "score of place " << place + 1;
        at += 6 * score.size();
    }
    // Nothing may be drawn beyond the ten rows: 83 glyphs, 498 vertices.
    EXPECT_EQ(at, drawn.size());
}

} // namespace
