// Line breaking (CR/LF pairs, '#' of older game files, wrapping at spaces, words that cannot be split,
// widths that fit nothing) and the two measures.
#include <string>
#include <vector>

#include "core/run_state.h"
#include "draw/draw_setup.h"
#include "draw/text_draw.h"
#include "draw/text_layout.h"
#include "support/text_font_fixture.h"

namespace {

std::string Utf8Of(const uint32_t* line)
{
    std::string out;
    for (; *line != 0; line++)
        out += *line < 128 ? char(*line) : '?';
    return out;
}

std::vector<std::string> Break(const std::string& text, int32_t width, std::string* console = nullptr)
{
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    TextLines lines = {};
    testing::internal::CaptureStdout();
    Text_BreakLines(copy.data(), width, &lines);
    const std::string printed = testing::internal::GetCapturedStdout();
    if (console != nullptr)
        *console = printed;
    std::vector<std::string> out;
    for (int32_t i = 0; i < lines.count; i++)
        out.push_back(Utf8Of(lines.lines[i]));
    TextLines_Clear(&lines);
    return out;
}

using Lines = std::vector<std::string>;

} // namespace

TEST_F(TextFontTest, BreaksLines)
{
    struct Case {
        const char* text;
        int32_t width;
        bool newer;
        Lines lines;
    };
    const Case cases[] = {
        {"a\r\nb", -1, true, {"a", "b"}},
        {"a\n\rb", -1, true, {"a", "b"}},
        {"a\nb", -1, true, {"a", "b"}},
        {"a\r\rb", -1, true, {"a", "", "b"}},
        {"a\n\nb", -1, true, {"a", "", "b"}},
        {"a\r\n\nb", -1, true, {"a", "b"}}, // a third break right after a pair is absorbed too
        {"a\r\nb", 100, true, {"a", "b"}},
        {"a\n\rb", 100, true, {"a", "b"}},
        {"a#b", -1, false, {"a", "b"}},
        {"a\\#b", -1, false, {"a#b"}},
        {"a#b", -1, true, {"a#b"}},
        {"a b", 30, true, {"a b"}},
        {"a b", 29, true, {"a", "b"}},
        {"abc", 25, true, {"abc"}},       // a word is never split
        {"hello   world", 95, true, {"hello", "world"}},
        {"a\tb c", 35, true, {"a\tb", "c"}}, // a tab is no break point
        {"   ", -1, true, {"   "}},
        {"   ", 100, true, {"   "}},     // spaces only: one untrimmed line
        {" abc", 0, true, {" abc"}},
        {"", -1, true, {}},
        // More lines, and more characters, than a short text keeps without allocating.
        {"1\n2\n3\n4\n5\n6\n7\n8\n9", -1, true, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\nb", -1, true,
         {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "b"}},
        {"aa aa aa aa aa aa aa aa aa", 55, true, {"aa aa", "aa aa", "aa aa", "aa aa", "aa"}},
    };
    for (const Case& c : cases) {
        GameData_NewFormat = c.newer;
        EXPECT_EQ(Break(c.text, c.width), c.lines) << "\"" << c.text << "\" at " << c.width;
    }
    GameData_NewFormat = false;
}

// A record starts with whatever its inline buffer held (the layout clears no more than it reads): laid
// out again and again, longest first, it holds each text's lines alone.
TEST_F(TextFontTest, ARecordLaidOutAgainHoldsOnlyItsNewText)
{
    TextLines lines;
    for (uint32_t& code : lines.inlineCodes)
        code = 'x';
    for (uint32_t*& line : lines.inlineLines)
        line = lines.inlineCodes;
    struct Case {
        const char* text;
        int32_t width;
        Lines lines;
    };
    const Case cases[] = {
        {"abcdefgh ijklmnop qrstuv", 95, {"abcdefgh", "ijklmnop", "qrstuv"}},
        {"ab", -1, {"ab"}},
        {"a b", 15, {"a", "b"}},
        {"", -1, {}},
        {"a", 100, {"a"}},
        {"a\n", -1, {"a"}},
    };
    for (const Case& c : cases) {
        std::vector<char> copy(c.text, c.text + std::char_traits<char>::length(c.text) + 1);
        Text_BreakLines(copy.data(), c.width, &lines);
        Lines got;
        for (int32_t i = 0; i < lines.count; i++)
            got.push_back(Utf8Of(lines.lines[i]));
        EXPECT_EQ(got, c.lines) << "\"" << c.text << "\" at " << c.width;
    }
    TextLines_Clear(&lines);
}

TEST_F(TextFontTest, WidthZeroFitsNothing)
{
    std::string console;
    EXPECT_EQ(Break("abc", 0, &console), Lines{});
    EXPECT_EQ(console, "string \"abc\" with width 0 - unable to fit\ncallstack - \n");
}

TEST_F(TextFontTest, Measures)
{
    GameData_NewFormat = true;
    EXPECT_EQ(Text_Width("ab\nabcd", -1, -1), 40);
    EXPECT_EQ(Text_Width("", -1, -1), 0);
    EXPECT_EQ(Text_Height("one", -1, -1), 12);
    EXPECT_EQ(Text_Height("a\nb\nc", -1, -1), 36);
    EXPECT_EQ(Text_Height("a\nb\nc", 20, -1), 52);
    EXPECT_EQ(Text_Height("", 20, -1), 0);
    // The caller's text is left alone: measuring works on a copy.
    char text[] = "a#b";
    GameData_NewFormat = false;
    EXPECT_EQ(Text_Height(text, -1, -1), 24);
    EXPECT_STREQ(text, "a#b");
    GameData_NewFormat = false;
}

TEST_F(TextFontTest, StateKeepsOnlyValidValues)
{
    Text_SetHAlign(2);
    EXPECT_EQ(Text_GetHAlign(), 2);
    Text_SetHAlign(5);
    EXPECT_EQ(Text_GetHAlign(), 0);
    Text_SetVAlign(-1);
    EXPECT_EQ(Text_GetVAlign(), 0);
    Text_SetFont(0);
    EXPECT_EQ(Text_GetFont(), 0);
    Text_SetFont(3);
    EXPECT_EQ(Text_GetFont(), -1);
    const uint32_t codes[] = {'a', 'b', 0};
    EXPECT_EQ(Font_CodePointCount(codes), 2);
}

TEST(TextMissingGlyphs, NoFallbackMeansNoAdvance)
{
    TextFont_Install(TextFont_Make(10, false));
    CFontQM* font = Font_Data(0);
    const uint32_t text[] = {'a', 0x20AC, 'b', 0};
    EXPECT_EQ(font->TextWidth(text), 20);
    EXPECT_EQ(font->GetGlyph(0x25AF), nullptr);
    Font_Init();
    TextFont_Install(TextFont_Make(10, true));
    EXPECT_EQ(Font_Data(0)->TextWidth(text), 30);
    Font_Init();
    Text_Reset();
    g_TextState.active = nullptr;
}
