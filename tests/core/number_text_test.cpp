/*
 * Checks how doubles become decimal text, both as the shortest text that reads back to the same
 * value and with a given number of significant digits. Most tests go through Format, which calls
 * Dtoa_Format and also watches for writes past the stated size. The last two take the stages
 * apart: Dtoa_Digits yields a digit string and a decimal point position, and Dtoa_Layout turns
 * such a pair into text. Tables fix the exact spellings, while the random tests use the C
 * library's strtod and snprintf as the reference.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

// Lets a null result be compared as a string like the others; no number is written this way.
static const char* const kNull = "<null>";

// Formats into a buffer with guard bytes after size; any write past size fails the test.
static std::string Format(double x, int digits = 0, int size = 256)
{
    // The size argument must stay within these 1100 bytes; the bytes from size up to the end are
    // the guard.
    char buffer[1100];
    std::memset(buffer, 0x5A, sizeof buffer);
    char* end = Dtoa_Format(buffer, &x, digits, size);
    for (int i = size; i < static_cast<int>(sizeof buffer); i++)
        if (buffer[i] != 0x5A) {
            ADD_FAILURE() << "byte " << i << " written past a buffer of " << size << " for " << x;
            break;
        }
    // Tested after the guard loop, so a call that gives up is also checked for writes past size.
    if (end == nullptr)
        return kNull;
    // The returned pointer marks the terminating NUL, so end - buffer is the text's length.
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(end - buffer, static_cast<long>(std::strlen(buffer)));
    return buffer;
}

TEST(NumberText, ShortestForms)
{
    // With k significant digits and the point after digit n, plain notation holds for n from -5 to
    // k + 20. 1e21 has k = 1 and n = 22, above 21, so it takes an exponent; 1.5e21 has k = 2, and
    // 22 is just allowed. 1e-6 has n = -5 and stays plain, 1e-7 has n = -6 and does not.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the literal itself is already
    // ...992.
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {123456, "123456"},
        {1.5, "1.5"},
        {-2.5, "-2.5"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.5e21, "1500000000000000000000"},  // 22 integer digits: n = k + 20 stays plain
        {1.25e21, "1250000000000000000000"},
        {1e22, "1e+22"},
        {1.25e23, "1.25e+23"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {1.25e-7, "1.25e-7"},
        {0.00000123, "0.00000123"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {-DBL_MAX, "-1.7976931348623157e+308"},
        {9007199254740993.0, "9007199254740992"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {0.0, "0"},
        {-0.0, "-0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.x), c.text) << "value " << c.x;
}

TEST(NumberText, SignificantDigitForms)
{
    EXPECT_EQ(Format(1.0 / 3, 5), "0.33333");
    // The digits are cut to "123" but the point stays after the sixth place, so zeros fill the
    // gap.
    EXPECT_EQ(Format(123456, 3), "123000");
    EXPECT_EQ(Format(123456, 2), "120000");
    EXPECT_EQ(Format(0.5, 20), "0.5");  // trailing zeros are dropped
    EXPECT_EQ(Format(999999, 2), "1000000");  // rounding carries into a new digit
    EXPECT_EQ(Format(-1e-10, 3), "-1e-10");
    // Beyond 17 digits the text shows the double's exact value, not the literal: ...1231257 rounds
    // to ...123126 at 30 digits.
    EXPECT_EQ(Format(0.1, 30), "0.100000000000000005551115123126");
}

TEST(NumberText, BufferTooSmallGivesNullAndWritesNothingPastIt)
{
    // The entry check: max(digits, 0) + 10 bytes.
    EXPECT_EQ(Format(1.5, 0, 9), kNull);
    // "1.5" needs just 4 bytes, yet 9 are refused and 10 accepted. Negative digits count as 0, and
    // 5 digits raise the limit to 15. "Infinity" would fit exactly in 9 bytes and is refused all
    // the same.
    EXPECT_EQ(Format(1.5, 0, 10), "1.5");
    EXPECT_EQ(Format(1.5, -3, 9), kNull);
    EXPECT_EQ(Format(1.0 / 3, 5, 14), kNull);
    EXPECT_EQ(Format(1.0 / 3, 5, 15), "0.33333");
    EXPECT_EQ(Format(std::numeric_limits<double>::infinity(), 0, 9), kNull);

    // Texts longer than the entry check: exactly the text and its NUL must fit.
    const struct {
        double x;
        const char* text;
    } longTexts[] = {
        {-1.5e21, "-1500000000000000000000"},
        {1e20, "100000000000000000000"},
        {-1.7976931348623157e308, "-1.7976931348623157e+308"},
        {1.2345678901234567e-6, "0.0000012345678901234567"},
        {-1.2345678901234566e-7, "-1.2345678901234566e-7"},
    };
    for (const auto& c : longTexts) {
        // 1e20 prints 21 characters, so 22 bytes succeed and 21 fail. A size of 10 passes the
        // entry check for these values, so the null there must come from a later check.
        int need = static_cast<int>(std::strlen(c.text)) + 1;
        EXPECT_EQ(Format(c.x, 0, need), c.text);
        EXPECT_EQ(Format(c.x, 0, need - 1), kNull) << c.text;
        EXPECT_EQ(Format(c.x, 0, 10), kNull) << c.text;
    }
}

static double RandomFiniteDouble(std::mt19937_64& rng)
{
    // Draws bit patterns rather than values, so tiny, huge, subnormal and negative numbers all
    // turn up. Infinities, NaN and both zeros are drawn again; a zero would have no significant
    // digits to count.
    for (;;) {
        double x;
        uint64_t bits = rng();
        std::memcpy(&x, &bits, sizeof x);
        if (std::isfinite(x) && x != 0)
            return x;
    }
}

TEST(NumberText, ShortestTextReadsBackAndNoShorterTextDoes)
{
    std::mt19937_64 rng(20240611);
    for (int i = 0; i < 100000; i++) {
        double x = RandomFiniteDouble(rng);
        std::string text = Format(x);
        ASSERT_NE(text, kNull);
        double back = std::strtod(text.c_str(), nullptr);
        // Compares bytes, so the value read back must match in every bit, sign included.
        ASSERT_EQ(std::memcmp(&back, &x, sizeof x), 0) << text;

        // Significant digits of the text: without sign, point, exponent, leading and padding zeros.
        std::string digits;
        for (char c : text) {
            if (c == 'e')
                break;
            // A zero counts only after a nonzero digit: "0.00120" would collect "120", and the
            // loop below then drops the last zero.
            if (c >= '0' && c <= '9' && (c != '0' || !digits.empty()))
                digits.push_back(c);
        }
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        int k = static_cast<int>(digits.size());
        // One digit cannot be shortened, and k - 2 would be a negative precision, which printf
        // ignores.
        if (k < 2)
            continue;
        char shorter[64];
        // "%.*e" prints one digit before the point, so precision k - 2 gives k - 1 digits: for k =
        // 17, the 16-digit text nearest to x. It must read back as another number.
        std::snprintf(shorter, sizeof shorter, "%.*e", k - 2, x);
        ASSERT_NE(std::strtod(shorter, nullptr), x) << text << " also as " << shorter;
    }
}

TEST(NumberText, SignificantDigitsMatchCorrectlyRoundedPrintf)
{
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; i++) {
        double x = RandomFiniteDouble(rng);
        // Gives 1 to 25 digits, so requests beyond the 17 that identify any double are covered
        // too.
        int digits = 1 + static_cast<int>(rng() % 25);
        std::string text = Format(x, digits);
        ASSERT_NE(text, kNull);
        char reference[64];
        std::snprintf(reference, sizeof reference, "%.*e", digits - 1, x);
        // Both must be the same number: printf's digits, trailing zeros aside.
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), std::strtod(reference, nullptr)) << text << " vs " << reference;
    }
}

TEST(NumberText, LayoutPlacesThePointOrTheExponent)
{
    // decpt counts the digits before the point: "12345" with 3 gives 123.45, and with 0 gives
    // 0.12345. The printed exponent is decpt - 1, as one digit goes before the point: 22 gives
    // e+21 and -99 gives e-100.
    const struct {
        const char* digits;
        int decpt;
        bool negative;
        const char* text;
    } cases[] = {
        {"5", -5, false, "0.000005"},
        {"5", -6, false, "5e-7"},
        {"5", 21, false, "500000000000000000000"},
        {"5", 22, false, "5e+21"},
        {"12345", 3, true, "-123.45"},
        {"12345", 5, false, "12345"},
        {"12345", 0, false, "0.12345"},
        {"7", 1, false, "7"},
        {"123", -99, false, "1.23e-100"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        int k = static_cast<int>(std::strlen(c.digits));
        char* end = Dtoa_Layout(buffer, c.digits, k, c.decpt, c.negative, sizeof buffer);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(std::string(buffer, end), c.text);
    }
}

TEST(NumberText, DigitsOfSignificandAndBinaryExponent)
{
    // The value is significand * 2^exponent, so {3, -1} is 1.5: digits "15", point after the
    // first. Mode 0 asks for the shortest digits and mode 2 for at most ndigits. The smallest
    // subnormal is "5" in mode 0 but "494" to three digits.
    const struct {
        uint64_t significand;
        int exponent;
        int mode, ndigits;
        const char* digits;
        int decpt;
    } cases[] = {
        {1, -1074, 0, 0, "5", -323},  // smallest subnormal
        {(uint64_t{1} << 53) - 1, 971, 0, 0, "17976931348623157", 309},  // largest double
        {3, -1, 0, 0, "15", 1},
        {1, 0, 2, 5, "1", 1},  // exact digits drop their trailing zeros
        {1, -1074, 2, 3, "494", -323},
        {5, 0, 2, 1, "5", 1},
        {25, -1, 2, 1, "1", 2},  // 12.5 to one digit: nearest is 10
        {0x1999999999999AULL, -56, 2, 17, "10000000000000001", 0},  // 0.1 to 17 digits
    };
    for (const auto& c : cases) {
        char work[DTOA_DIGITS_SIZE];
        // k starts at -1, which no string length equals, so a count left unwritten fails the
        // check.
        int k = -1, decpt = 0;
        const char* digits = Dtoa_Digits(c.significand, c.exponent, c.mode, c.ndigits, work, &k, &decpt);
        EXPECT_STREQ(digits, c.digits) << c.significand << "p" << c.exponent;
        EXPECT_EQ(k, static_cast<int>(std::strlen(c.digits)));
        EXPECT_EQ(decpt, c.decpt) << c.significand << "p" << c.exponent;
    }
}
