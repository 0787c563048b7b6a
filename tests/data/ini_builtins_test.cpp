// The ini builtins: reals as "%f" text, defaults, closing and switching files, and the errors with no
// ini open.
#include "file_area_fixture.h"

namespace {

using IniBuiltins = FileArea;

TEST_F(IniBuiltins, RealsAreStoredAsFixedTextAndReadBack)
{
    FCall("ini_open_from_string", {V_String("[s]\nbad=abc\n")});
    // "%f" writes six decimals, so 1 is stored as "1.000000", and the string read shows that
    // stored text.
    FCall("ini_write_real", {V_String("s"), V_String("k"), V_Real(1)});
    EXPECT_EQ(FText("ini_read_string", {V_String("s"), V_String("k"), V_String("")}), "1.000000");
    EXPECT_EQ(FReal("ini_read_real", {V_String("s"), V_String("k"), V_Real(0)}), 1);
    // The default may be of another kind; it comes back as text, 5 as "5".
    EXPECT_EQ(FText("ini_read_string", {V_String("s"), V_String("missing"), V_Real(5)}), "5");
    // The key is there but its text is no number, so the result is 0. The default is used when the
    // key is missing, as in the next call.
    EXPECT_EQ(FReal("ini_read_real", {V_String("s"), V_String("bad"), V_Real(7)}), 0);
    EXPECT_EQ(FReal("ini_read_real", {V_String("s"), V_String("none"), V_Real(7)}), 7);
    // As "%f" text, 1e300 has 301 digits, a point and six decimals, 308 characters in all. It must
    // be stored whole to read back equal.
    FCall("ini_write_real", {V_String("s"), V_String("huge"), V_Real(1e300)});
    EXPECT_EQ(FReal("ini_read_real", {V_String("s"), V_String("huge"), V_Real(0)}), 1e300);
    EXPECT_EQ(FReal("ini_key_exists", {V_String("s"), V_String("k")}), 1);
    FCall("ini_key_delete", {V_String("s"), V_String("k")});
    EXPECT_EQ(FReal("ini_key_exists", {V_String("s"), V_String("k")}), 0);
    FCall("ini_section_delete", {V_String("s")});
    EXPECT_EQ(FReal("ini_section_exists", {V_String("s")}), 0);
    FCall("ini_close");
}

TEST_F(IniBuiltins, CloseWithNoneOpenAndSwitchingWritesTheFirst)
{
    // Closing with nothing open gives an empty text and raises no error, and doing it twice
    // changes nothing.
    EXPECT_EQ(FText("ini_close"), "");
    EXPECT_EQ(FText("ini_close"), "");
    FCall("ini_open", {V_String("first.ini")});
    FCall("ini_write_string", {V_String("a"), V_String("b"), V_String("c")});
    FCall("ini_open", {V_String("")}); // an empty name keeps the open ini
    EXPECT_EQ(FText("ini_read_string", {V_String("a"), V_String("b"), V_String("")}), "c");
    EXPECT_FALSE(SaveHas("first.ini"));
    // Opening another ini closes the one in use first, and that close writes the pending key to
    // first.ini. Up to here the key was held in memory.
    FCall("ini_open", {V_String("second.ini")});
    EXPECT_NE(Saved("first.ini").find("b=\"c\""), std::string::npos) << Saved("first.ini");
    // second.ini has no file and got no keys, so its text is empty.
    std::string text = FText("ini_close");
    EXPECT_EQ(text, "");
}

TEST_F(IniBuiltins, ValuesWithQuotesSurviveTheFile)
{
    // One value for each case: double quotes alone, a JSON text, both kinds of quote, and a single
    // quote alone.
    const char* values[] = {"say \"hi\"", "{\"name\":\"Ann\",\"n\":2}", "it's \"x\"", "it's"};
    FCall("ini_open", {V_String("quotes.ini")});
    for (size_t i = 0; i < std::size(values); i++)
        FCall("ini_write_string", {V_String("s"), V_String(("k" + std::to_string(i)).c_str()), V_String(values[i])});
    FCall("ini_close");
    // Opening the file again makes the values come from the text on disk and not from the lists in
    // memory.
    FCall("ini_open", {V_String("quotes.ini")});
    for (size_t i = 0; i < std::size(values); i++)
        EXPECT_EQ(FText("ini_read_string", {V_String("s"), V_String(("k" + std::to_string(i)).c_str()), V_String("")}),
            values[i]);
    FCall("ini_close");
    // A file another program wrote reads as before: a double-quoted value ends at its next quote.
    PutSave("other.ini", "[s]\r\nk=\"say \"hi\"\"\r\nj=say \"hi\" ;c\r\n");
    FCall("ini_open", {V_String("other.ini")});
    // The value of k ends at the quote before "hi", which leaves "say " with its blank. The value
    // of j does not start with a quote, so its inner quotes stay, and the comment goes together
    // with the blank before it.
    EXPECT_EQ(FText("ini_read_string", {V_String("s"), V_String("k"), V_String("")}), "say ");
    EXPECT_EQ(FText("ini_read_string", {V_String("s"), V_String("j"), V_String("")}), "say \"hi\"");
    FCall("ini_close");
}

TEST_F(IniBuiltins, NothingOpenRaisesByKind)
{
    // An ini left open by an earlier test would keep the errors from coming. The returned text
    // belongs to the caller and is freed.
    MemoryManager::Free(Ini_Close());
    const std::string read = "Trying to read from undefined INI file";
    const std::string write = "Trying to write to undefined INI file";
    const std::string change = "Trying to change undefined INI file";
    EXPECT_EQ(FRaised("ini_read_string", {V_String("s"), V_String("k"), V_String("")}), read);
    EXPECT_EQ(FRaised("ini_read_real", {V_String("s"), V_String("k"), V_Real(0)}), read);
    EXPECT_EQ(FRaised("ini_key_exists", {V_String("s"), V_String("k")}), read);
    EXPECT_EQ(FRaised("ini_section_exists", {V_String("s")}), read);
    EXPECT_EQ(FRaised("ini_write_string", {V_String("s"), V_String("k"), V_String("v")}), write);
    EXPECT_EQ(FRaised("ini_write_real", {V_String("s"), V_String("k"), V_Real(1)}), write);
    EXPECT_EQ(FRaised("ini_key_delete", {V_String("s"), V_String("k")}), change);
    EXPECT_EQ(FRaised("ini_section_delete", {V_String("s")}), change);
    // With the error caught, the read still has to return something, and that is the default it
    // was given.
    CatchingScope catching;
    EXPECT_EQ(FReal("ini_read_real", {V_String("s"), V_String("k"), V_Real(4)}), 4);
}

TEST(IniText, CommaReals)
{
    // A comma and a point both count as the decimal mark; an empty or null text gives 0.
    EXPECT_EQ(Text_ToRealComma("1,5"), 1.5);
    EXPECT_EQ(Text_ToRealComma("-2.25"), -2.25);
    EXPECT_EQ(Text_ToRealComma(""), 0);
    EXPECT_EQ(Text_ToRealComma(nullptr), 0);
    // 63 characters are converted as strtod would do it, while 64 give 0 and not a number cut
    // short.
    EXPECT_EQ(Text_ToRealComma(std::string(63, '1').c_str()), std::strtod(std::string(63, '1').c_str(), nullptr));
    EXPECT_EQ(Text_ToRealComma(std::string(64, '1').c_str()), 0);
}

} // namespace
