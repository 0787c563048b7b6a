// Base64 text coding: padding, partial groups, stops at the first character outside the alphabet, the NUL.
#include "core/digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Encoded(const std::string& bytes)
{
    char out[64];
    std::memset(out, '#', sizeof out);
    Base64_Encode(bytes.data(), static_cast<int32_t>(bytes.size()), out);
    return out;
}

} // namespace

TEST(Base64, EncodePadsTheLastGroup)
{
    EXPECT_EQ(Encoded(""), "");
    EXPECT_EQ(Encoded("\x01\x02"), "AQI=");
    EXPECT_EQ(Encoded("a"), "YQ==");
    EXPECT_EQ(Encoded("ab"), "YWI=");
    EXPECT_EQ(Encoded("abc"), "YWJj");
    EXPECT_EQ(Encoded(std::string("{ }\0", 4)), "eyB9AA==");
    EXPECT_EQ(Encoded("\xff\xfe\xfd"), "//79");
}

TEST(Base64, DecodeStopsAndTerminates)
{
    struct Case {
        const char* text;
        int32_t capacity;
        bool terminate;
        std::string bytes; // what was written, the NUL not counted
        bool nul;          // a NUL follows the bytes
    };
    const Case cases[] = {
        {"YWI=", 8, true, "ab", true},           // four characters with one "=": 2 bytes
        {"YWJj", 8, true, "abc", true},
        {"YW Jj", 8, true, "a", true},           // a blank stops the text, leaving the partial group "YW"
        {"", 2, true, "", true},                 // nothing, and the NUL
        {"YWJj", 3, false, "abc", false},        // exactly the capacity
        {"YWJj", 3, true, "abc", false},         // full groups fill the capacity; no room left for the NUL
        {"YWJj", 4, true, "abc", false},         // the last byte of the capacity never takes the NUL
        {"YWJj", 5, true, "abc", true},
        {"AQI=", 8, false, "\x01\x02", false},
        {"YWI", 2, true, "a", false},            // a partial group leaves the last byte for the NUL
        {"Y", 8, true, "", true},                // a last group of one character gives nothing
        {"YWJjZA==", 2, false, "ab", false},     // never past the capacity
    };
    for (const Case& c : cases) {
        uint8_t out[16];
        std::memset(out, '#', sizeof out);
        int32_t n = Base64_Decode(c.text, c.capacity, out, c.terminate);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), c.bytes) << c.text;
        EXPECT_EQ(out[n] == '\0', c.nul) << c.text << " capacity " << c.capacity;
        EXPECT_EQ(out[c.capacity], '#') << c.text << ": nothing past the capacity";
    }
}

TEST(Base64, DecodedLengthCountsTheLastGroupsValidCharacters)
{
    const struct {
        const char* text;
        int32_t length;
    } rows[] = {
        {"", 0}, {"AQI=", 2}, {"YQ==", 1}, {"YWJj", 3}, {"YWJjZA==", 4}, {"YWJjZGU", 5}, {"YW Jj", 3}, {"Y", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Base64_DecodedLength(row.text), row.length) << row.text;
}
