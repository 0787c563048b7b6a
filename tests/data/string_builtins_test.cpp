// String builtins: searching and counting by characters, cutting and building text, case, faults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "data/math_builtins.h"
#include "math_call.h"

using namespace mathtest;

namespace {

// Runs the string builtins through shared call helpers and compares the answers with expected
// ones. Tables of rows drive searching and cutting, with the argument count chosen from the row,
// while formatting, character codes, errors and the direct C++ forms are checked call by call.
// Positions passed to or returned by the builtins count from one; the direct forms that take or
// return an index into characters count from zero. Errors are seen in two ways: Raised yields the
// message, and a CatchingScope lets the call return a fallback value with g_ErrorFlag set.
struct PosCase {
    BuiltinFunction f;
    const char* name;
    const char* sub;
    const char* str;
    double start; // NAN: two-argument form
    double expected;
};

} // namespace

TEST(StringSearch, PositionsCountCharactersFromOne)
{
    const double two = NAN;
    // Matches may overlap, so "aa" occurs 3 times in "aaaa", and an empty search text counts one
    // more than the characters, 5 + 1 = 6 for "héllo". A forward search begins after its start:
    // "a" in "aaa" from 1 gives 2. A backward search from 3 in "abcb" misses the match at 4 and
    // gives 2, while a start of 99 still finds 4.
    const PosCase cases[] = {
        {F_StringPosBuiltin, "string_pos", "", "abc", two, 0},
        {F_StringPosExt, "string_pos_ext", "", "abc", 1, 2},
        {F_StringPosExt, "string_pos_ext", "", "abc", 3, 0},
        {F_StringLastPos, "string_last_pos", "", "abc", two, 3},
        {F_StringPosExt, "string_pos_ext", "a", "aaa", 1, 2},
        {F_StringPosExt, "string_pos_ext", "a", "aaa", -1, 0},
        {F_StringLastPosExt, "string_last_pos_ext", "b", "abcb", 3, 2},
        {F_StringLastPosExt, "string_last_pos_ext", "b", "abcb", 99, 4},
        {F_StringLastPosExt, "string_last_pos_ext", "b", "abcb", 0, 0},
        {F_StringLastPosExt, "string_last_pos_ext", "b", "abcb", -1, 0},
        {F_StringPosBuiltin, "string_pos", "lo", "héllo", two, 4},
        {F_StringPosBuiltin, "string_pos", "é", "héllo", two, 2},
        {F_StringPosBuiltin, "string_pos", "x", "héllo", two, 0},
        {F_StringPosBuiltin, "string_pos", "loo", "héllo", two, 0},
        {F_StringLastPos, "string_last_pos", "l", "héllo", two, 4},
        {F_StringLastPos, "string_last_pos", "l", "", two, 0},
        {F_StringPosExt, "string_pos_ext", "l", "héllo", 3, 4},
        {F_StringCount, "string_count", "aa", "aaaa", two, 3},
        {F_StringCount, "string_count", "", "héllo", two, 6},
        {F_StringCount, "string_count", "é", "éaé", two, 2},
        {F_StringCount, "string_count", "a", "", two, 0},
        {F_StringLength, "string_length", "héllo", nullptr, two, 5},
        {F_StringByteLength, "string_byte_length", "héllo", nullptr, two, 6},
        {F_Ord, "ord", "€x", nullptr, two, 0x20AC},
        {F_Ord, "ord", "", nullptr, two, 0},
    };
    for (const PosCase& c : cases) {
        double got;
        // A null str selects the one-argument call. NAN is the only double unequal to itself, so
        // the start != start test picks the two-argument form, and any other start goes in as a
        // third argument.
        if (!c.str)
            got = Real(c.f, {S(c.sub)});
        else if (c.start != c.start)
            got = Real(c.f, {S(c.sub), S(c.str)});
        else
            got = Real(c.f, {S(c.sub), S(c.str), Num(c.start)});
        EXPECT_EQ(got, c.expected) << c.name << "('" << c.sub << "', '" << (c.str ? c.str : "") << "', " << c.start
                                   << ")";
    }
}

TEST(StringSearch, DirectFormIsZeroBasedAndAgreesWithTheBuiltin)
{
    const char* pairs[][2] = {{"", "abc"}, {"a", ""}, {"b", "abc"}, {"lo", "héllo"}, {"z", "abc"}, {"é", "é"}};
    for (const auto& p : pairs) {
        // The builtin answers 0 for no match, so subtracting one turns both kinds of answer into
        // the direct form: 4 becomes 3 for "lo" in "héllo", and 0 becomes -1 for "z" in "abc".
        double builtin = Real(F_StringPosBuiltin, {S(p[0]), S(p[1])});
        EXPECT_EQ(F_StringPos(p[0], p[1]), int32_t(builtin) - 1) << p[0] << " in " << p[1];
    }
    // Fixed numbers as well, because the loop above would still pass if both forms were wrong in
    // the same way.
    EXPECT_EQ(F_StringPos("", "abc"), -1);
    EXPECT_EQ(F_StringPos("lo", "héllo"), 3);
    // The indices run past both ends of the three bytes, so the two forms must also agree on how
    // they clamp. StringCut.NumbersCharactersAndBytes pins the clamped values themselves.
    for (int index : {-3, 0, 1, 2, 3, 10}) {
        double builtin = Real(F_StringByteAtBuiltin, {S("abc"), Num(index)});
        EXPECT_EQ(F_StringByteAt("abc", index), int32_t(builtin)) << index;
    }
}

namespace {

// The initializer lists do not own their elements. The backing arrays live as long as the table
// they initialize, so a row copied out of the table must not outlive it.
struct CutCase {
    BuiltinFunction f;
    const char* name;
    std::initializer_list<const char*> texts; // text arguments first
    std::initializer_list<double> numbers;    // then numbers
    const char* expected;
};

// Joins the texts and numbers into one argument list, then selects a call by its length, because a
// braced argument list has its length fixed in the source. {"abc"} with {2, 99} becomes the three
// arguments "abc", 2, 99.
std::string CallCut(const CutCase& c)
{
    // Text arguments are the leading ones except for string_insert-like calls, which list both first.
    std::vector<RValue> values;
    for (const char* t : c.texts)
        values.push_back(S(t));
    for (double x : c.numbers)
        values.push_back(Num(x));
    RValue list[6];
    for (size_t i = 0; i < values.size(); i++)
        list[i] = values[i];
    switch (values.size()) {
    case 1: return Text(c.f, {list[0]}, c.name);
    case 2: return Text(c.f, {list[0], list[1]}, c.name);
    // Stands for exactly three arguments. A row with four would silently lose its last one, and an
    // empty row would pass three unset values, so a longer call needs its own case.
    default: return Text(c.f, {list[0], list[1], list[2]}, c.name);
    }
}

} // namespace

TEST(StringCut, CopiesDeletesInsertsAndReplacesByCharacters)
{
    // Replacement resumes after the piece it replaced, so "aaa" with "aa" to "b" gives "ba", and
    // an empty search text changes nothing. The bytes C0 80 decode to zero and end a copied text,
    // whereas C0 81 yields the character 1. string_set_byte_at keeps the low byte, 0x17A becoming
    // 0x7A or "z", and writing 0 cuts the text there. A hash after a backslash stays as it is,
    // backslash included.
    const CutCase cases[] = {
        {F_StringCopy, "string_copy", {"héllo"}, {0, 3}, "hél"},
        {F_StringCopy, "string_copy", {"abc"}, {2, -5}, ""},
        {F_StringCopy, "string_copy", {"abc"}, {9, 2}, ""},
        {F_StringCopy, "string_copy", {"abc"}, {2, 99}, "bc"},
        {F_StringCopy, "string_copy", {"a\xC0\x80z"}, {1, 3}, "a"},
        {F_StringCharAt, "string_char_at", {"abc"}, {0}, "a"},
        {F_StringCharAt, "string_char_at", {"abc"}, {4}, ""},
        {F_StringCharAt, "string_char_at", {"hé"}, {2}, "é"},
        {F_StringCharAt, "string_char_at", {"a\xC0\x81"}, {2}, "\x01"},
        {F_StringDelete, "string_delete", {"abcdef"}, {3, 100}, "ab"},
        {F_StringDelete, "string_delete", {"abc"}, {0, 1}, "abc"},
        {F_StringDelete, "string_delete", {"héllo"}, {2, 2}, "hlo"},
        {F_StringDelete, "string_delete", {"abc"}, {4, 1}, "abc"},
        {F_StringInsert, "string_insert", {"X", "abc"}, {0}, "Xabc"},
        {F_StringInsert, "string_insert", {"X", "abc"}, {1}, "Xabc"},
        {F_StringInsert, "string_insert", {"X", "abc"}, {3}, "abXc"},
        {F_StringInsert, "string_insert", {"X", "abc"}, {10}, "abcX"},
        {F_StringInsert, "string_insert", {"é", "hllo"}, {2}, "héllo"},
        {F_StringReplaceAll, "string_replace_all", {"aaa", "aa", "b"}, {}, "ba"},
        {F_StringReplace, "string_replace", {"abab", "b", ""}, {}, "aab"},
        {F_StringReplaceAll, "string_replace_all", {"abab", "b", "xyz"}, {}, "axyzaxyz"},
        {F_StringReplaceAll, "string_replace_all", {"abc", "", "x"}, {}, "abc"},
        {F_StringReplaceAll, "string_replace_all", {"héhé", "é", "e"}, {}, "hehe"},
        {F_StringReplace, "string_replace", {"aXbXc", "X", "--"}, {}, "a--bXc"},
        {F_StringHashToNewline, "string_hash_to_newline", {"a#b\\#c"}, {}, "a\r\nb\\#c"},
        {F_StringHashToNewline, "string_hash_to_newline", {""}, {}, ""},
        {F_StringHashToNewline, "string_hash_to_newline", {"##"}, {}, "\r\n\r\n"},
        {F_StringLetters, "string_letters", {"a1-Bé9z"}, {}, "aBz"},
        {F_StringDigits, "string_digits", {"a1-Bé9z"}, {}, "19"},
        {F_StringLettersDigits, "string_lettersdigits", {"a1-Bé9z"}, {}, "a1B9z"},
        {F_StringRepeat, "string_repeat", {"ab"}, {3}, "ababab"},
        {F_StringRepeat, "string_repeat", {"ab"}, {0}, ""},
        {F_StringRepeat, "string_repeat", {"ab"}, {-2}, ""},
        {F_StringSetByteAt, "string_set_byte_at", {"abc"}, {2, 0x17A}, "azc"},
        {F_StringSetByteAt, "string_set_byte_at", {"abc"}, {2, 0}, "a"},
        {F_StringFormat, "string_format", {"keep me"}, {}, "keep me"},
    };
    // The failure label dereferences the first text, so a row needs at least one text argument.
    for (const CutCase& c : cases)
        EXPECT_EQ(CallCut(c), c.expected) << c.name << " " << *c.texts.begin();
}

#if VANTREL_CHECKED_HEAP
// Text shown a letter at a time asks for one letter every frame: an ASCII letter, or the empty text past
// the end, is a shared record and costs no block; any other character still gets a record of its own.
TEST(StringCut, CharAtOfAnAsciiLetterAsksForNoBlock)
{
    const struct {
        double at;
        const char* expected;
        bool shared;
    } cases[] = {{1, "H", true}, {3, "!", true}, {9, "", true}, {0, "H", true}, {2, "\xC3\xA9", false}};
    // Built before any counting starts, so its own storage is not charged to a case.
    RValue text = S("H\xC3\xA9!");
    for (const auto& c : cases) {
        // The count covers the whole call expression, so Copy and Num must ask for no block
        // either. The second reading comes before V_Text and the comparisons, which keeps their
        // requests out of the difference.
        int64_t before = MemoryManager::ThreadRequestCount();
        RValue letter = Call(F_StringCharAt, {Copy(text), Num(c.at)}, "string_char_at");
        int64_t asked = MemoryManager::ThreadRequestCount() - before;
        EXPECT_EQ(V_Text(letter), c.expected) << c.at;
        EXPECT_EQ(asked == 0, c.shared) << c.at << ": " << asked << " blocks";
        RValue_Release(&letter);
    }
    RValue_Release(&text);
}
#endif

TEST(StringCut, NumbersCharactersAndBytes)
{
    // The second argument is the width before the point, so the field is 4 + 1 + 2 = 7 wide and
    // "3.14" gets three spaces.
    EXPECT_EQ(Text(F_StringFormat, {Num(3.14159), Num(4), Num(2)}), "   3.14");
    // A tie rounds to the even digit, so 2.5 gives "2", and with no decimals the point is dropped.
    EXPECT_EQ(Text(F_StringFormat, {Num(2.5), Num(0), Num(0)}), "2");
    EXPECT_EQ(Text(F_StringFormat, {Num(1), Num(3), Num(2)}), "  1.00");
    // The sign takes up one place of the field, which leaves a single space.
    EXPECT_EQ(Text(F_StringFormat, {Num(-7), Num(3), Num(0)}), " -7");
    // The width is a minimum: five digits in a field of two are kept whole.
    EXPECT_EQ(Text(F_StringFormat, {Num(12345.6), Num(2), Num(1)}), "12345.6");
    EXPECT_EQ(Text(F_StringHashToNewline, {Num(12)}), "12");

    EXPECT_EQ(Text(F_Chr, {Num(0x20AC)}), "\xE2\x82\xAC");
    EXPECT_EQ(Text(F_Chr, {Num(-1)}), "\x7F");
    EXPECT_EQ(Text(F_Chr, {Num(0)}), "");
    EXPECT_EQ(Text(F_Chr, {Num(0xE9)}), "é");
    EXPECT_EQ(Text(F_Chr, {Num(0x1F600)}), "\xF0\x9F\x98\x80");
    // Only the low byte counts: 0x141 leaves 0x41, "A", and 256 leaves zero, which ends the text
    // at once.
    EXPECT_EQ(Text(F_AnsiChar, {Num(0x141)}), "A");
    EXPECT_EQ(Text(F_AnsiChar, {Num(256)}), "");

    // Past the end string_ord_at answers -1, while string_byte_at below clamps to the nearest
    // byte: 10 reads "c" (99) and -3 reads "a" (97). Only an empty text gives 0 there.
    EXPECT_EQ(Real(F_StringOrdAt, {S("abc"), Num(4)}), -1);
    EXPECT_EQ(Real(F_StringOrdAt, {S(""), Num(1)}), -1);
    EXPECT_EQ(Real(F_StringOrdAt, {S("hé"), Num(2)}), 0xE9);
    EXPECT_EQ(Real(F_StringByteAtBuiltin, {S("abc"), Num(10)}), 99);
    EXPECT_EQ(Real(F_StringByteAtBuiltin, {S("abc"), Num(-3)}), 97);
    EXPECT_EQ(Real(F_StringByteAtBuiltin, {S(""), Num(1)}), 0);
    // Counts bytes, not characters: é is C3 A9, and position 2 is its second byte.
    EXPECT_EQ(Real(F_StringByteAtBuiltin, {S("é"), Num(2)}), 0xA9);
}

TEST(StringCut, ErrorsAndTheirCaughtResults)
{
    // Valid positions in "abc" are 1 to 3. Position 4, the terminator, and position 0 are both
    // refused rather than clamped.
    EXPECT_EQ(Raised([] { RValue r = Call(F_StringSetByteAt, {S("abc"), Num(4), Num(65)}); RValue_Release(&r); }),
              "string_set_byte_at : index beyond end of string");
    EXPECT_EQ(Raised([] { RValue r = Call(F_StringSetByteAt, {S("abc"), Num(0), Num(65)}); RValue_Release(&r); }),
              "string_set_byte_at : index beyond end of string");
    {
        // When the error is caught, the text comes back unchanged and the flag is the only sign of
        // failure.
        CatchingScope catching;
        EXPECT_EQ(Text(F_StringSetByteAt, {S("abc"), Num(4), Num(65)}), "abc");
        EXPECT_TRUE(g_ErrorFlag);
    }
    // An array where text is wanted names the builtin, the argument and the kind.
    EXPECT_EQ(Raised([] {
                  RValue array = V_Kind(VALUE_ARRAY);
                  array.arr = RefDynamicArrayOfRValue::Create();
                  RValue r = Call(F_StringLength, {array}, "string_length");
                  RValue_Release(&r);
              }),
              "string_length argument 1 incorrect type (array) expecting a String (ZyGS)");
    {
        CatchingScope catching;
        EXPECT_EQ(Real(F_StringLength, {V_Kind(VALUE_UNDEFINED)}), 0);
    }
}

TEST(StringCut, TextEndingInsideASequenceIsNotReadPastItsEnd)
{
    // Each text is an exact-size heap block, so a read past the NUL is an ASan report.
    const char* tails[] = {"ab\xE2", "\xF0\x9F", "\xC3", "a\xE2\x82"};
    for (const char* tail : tails) {
        // The terminator is counted, so the block ends right after it with no slack to hide an
        // overrun.
        size_t n = std::strlen(tail) + 1;
        char* exact = static_cast<char*>(std::malloc(n));
        std::memcpy(exact, tail, n);
        RValue text = S(exact);
        std::free(exact);
        // Only a lower bound is checked, since the subject here is the reading and not how many
        // characters a cut sequence counts as.
        EXPECT_GE(Real(F_StringLength, {text}), 1);
        RValue t2 = S(tail);
        RValue r = Call(F_StringUpper, {t2});
        RValue_Release(&r);
        r = Call(F_StringDelete, {S(tail), Num(1), Num(1)});
        RValue_Release(&r);
        r = Call(F_StringReplaceAll, {S(tail), S("\xE2"), S("x")});
        RValue_Release(&r);
        r = Call(F_StringCopy, {S(tail), Num(1), Num(9)});
        RValue_Release(&r);
        // The search text is the full sequence E2 82 AC, so a text ending in E2 or E2 82 matches
        // its first bytes and then meets the terminator in the middle of the comparison.
        EXPECT_GE(Real(F_StringCount, {S("\xE2\x82\xAC"), S(tail)}), 0);
        EXPECT_GE(Real(F_StringLastPos, {S("\xE2\x82\xAC"), S(tail)}), 0);
    }
}

TEST(StringFaults, FormatSizesItsTextToTheField)
{
    // The size is 100000 + 1 + 2 = 100003, and the single digit before the point sits in the last
    // place of the field, index 99999.
    std::string wide = Text(F_StringFormat, {Num(1), Num(100000), Num(2)});
    EXPECT_EQ(wide.size(), 100003u);
    EXPECT_EQ(wide.substr(wide.size() - 4), "1.00");
    EXPECT_EQ(wide.find_first_not_of(' '), 99999u);
    // 1e300 has 301 digits before the point, so with the point and three decimals the text is 301
    // + 1 + 3 = 305 long although the field width is 0.
    std::string huge = Text(F_StringFormat, {Num(1e300), Num(0), Num(3)});
    EXPECT_EQ(huge.size(), 305u);
    EXPECT_EQ(huge.substr(0, 2), "10");
    // Totals and decimals are cut to a million.
    std::string capped = Text(F_StringFormat, {Num(0), Num(5000000), Num(0)});
    EXPECT_EQ(capped.size(), 1000000u);
}

TEST(StringFaults, RepeatSizesInSixtyFourBitsAndRefusesTooLongResults)
{
    std::string big = Text(F_StringRepeat, {S("xyz"), Num(1000000)});
    ASSERT_EQ(big.size(), 3000000u);
    EXPECT_EQ(big.substr(2999997), "xyz");
    // 2^31 bytes in 32 bits wraps to a small size; here it is refused.
    EXPECT_EQ(Raised([] { RValue r = Call(F_StringRepeat, {S("ab"), Num(1 << 30)}); RValue_Release(&r); }),
              "unable to repeat string: result too long");
    // Declared after the Raised check, so catching is in force only for the calls from here to the
    // end of the test.
    CatchingScope catching;
    // 4 * 2147483647 is 8589934588 bytes, which is refused too; caught, it gives the empty text.
    EXPECT_EQ(Text(F_StringRepeat, {S("abcd"), Num(0x7FFFFFFF)}), "");
    EXPECT_TRUE(g_ErrorFlag);
}

TEST(StringDirect, CopyRangeAndAppendReplaceTheBuffer)
{
    // Starts as null, which String_Append accepts as an empty buffer. Each call takes the
    // pointer's address and may replace it, so no copy of the pointer should be kept across calls.
    char* buffer = nullptr;
    String_Append(&buffer, "hé");
    String_Append(&buffer, "llo");
    EXPECT_STREQ(buffer, "héllo");
    // Start is zero-based and, like the count, in characters: 1 and 4 select "éllo", five bytes. A
    // start past the end or a negative count gives an empty text, and a count that is too large
    // stops at the end.
    String_CopyRange(&buffer, "héllo wörld", 1, 4);
    EXPECT_STREQ(buffer, "éllo");
    String_CopyRange(&buffer, "abc", 5, 2);
    EXPECT_STREQ(buffer, "");
    String_CopyRange(&buffer, "abc", 1, -1);
    EXPECT_STREQ(buffer, "");
    String_CopyRange(&buffer, "abc", 1, 99);
    EXPECT_STREQ(buffer, "bc");
    // The caller owns the final buffer and must return it to the MemoryManager.
    MemoryManager::Free(buffer);
}
