// draw_highscore on a real window's batch: the ten names at x1 and the scores right-aligned at x2, the
// rows (y2 - y1) / 10 pixels apart, in the current font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_state.h"
#include "draw/draw_setup.h"
#include "gpu/batch.h"
#include "draw/font.h"
#include "gpu/texture_page.h"
#include "runner/high_score.h"
#include "runner/high_score_builtins.h"
#include "support/builtin_calls.h"
#include "support/gl_fixture.h"
#include "support/script_values.h"
#include "support/text_font_fixture.h"

namespace {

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
    Graphics_Flush();
    Builtin_CallFunction(F_DrawHighscore, {V_Real(0), V_Real(0), V_Real(200), V_Real(95)});
    const auto* v = reinterpret_cast<const BatchVertex*>(g_Batch.memory);
    std::vector<BatchVertex> drawn(v, v + g_Batch.count);
    Graphics_ResetBatch();

    std::vector<std::pair<std::string, std::string>> rows = {{"ann", "12345"}, {"bo", "7"}};
    while (rows.size() < 10)
        rows.push_back({"<nobody>", "0"});
    size_t at = 0;
    for (size_t place = 0; place < rows.size(); place++) {
        const float y = 9.0f * float(place) - 1;
        const auto& [name, score] = rows[place];
        ASSERT_LE(at + 6 * (name.size() + score.size()), drawn.size()) << place;
        EXPECT_FLOAT_EQ(drawn[at].x, -1) << "name of place " << place + 1;
        EXPECT_FLOAT_EQ(drawn[at].y, y) << "name of place " << place + 1;
        at += 6 * name.size();
        EXPECT_FLOAT_EQ(drawn[at].x, 200 - 10.0f * float(score.size()) - 1) << "score of place " << place + 1;
        EXPECT_FLOAT_EQ(drawn[at].y, y) << "score of place " << place + 1;
        at += 6 * score.size();
    }
    EXPECT_EQ(at, drawn.size());
}

} // namespace
