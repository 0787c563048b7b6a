// Texts read as numbers and bools, and the reporting conversions.
#include "core/string_parse.h"

#include <gtest/gtest.h>

#include "support/script_values.h"

namespace {

TEST(StringParse, LeadingNumbersCount)
{
    // The preset -1 shows that a failed parse leaves the output untouched.
    int32_t i = -1;
    EXPECT_TRUE(TryParseInt32("  42xyz", &i));
    EXPECT_EQ(i, 42);
    i = -1;
    EXPECT_FALSE(TryParseInt32("xyz", &i));
    EXPECT_EQ(i, -1);
    // The value 4294967297 is 2^32 + 1. It does not fit, but that is no failure: the low 32 bits
    // are kept, which gives 1.
    EXPECT_TRUE(TryParseInt32("4294967297", &i));
    EXPECT_EQ(i, 1);
    EXPECT_FALSE(TryParseInt32(nullptr, &i));
    int64_t l = 0;
    EXPECT_TRUE(TryParseInt64("-9000000000000 rest", &l));
    EXPECT_EQ(l, -9000000000000);
    double d = 0;
    EXPECT_TRUE(TryParseReal(" 2.5e1x", &d));
    EXPECT_EQ(d, 25.0);
    EXPECT_FALSE(TryParseReal("", &d));
    bool b = false;
    // Numeric text is read as a real, so 0.6 is true and is not cut to 0 first.
    EXPECT_TRUE(TryParseBool("0.6", &b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(TryParseBool("FaLsE", &b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(TryParseBool("yes", &b));
}

TEST(StringParse, ReportingConversions)
{
    bool failed = true;
    EXPECT_TRUE(StringToBool("TRUE", true, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(Raised([&] { StringToBool("yes", true, &failed); }), "unable to convert string \"yes\" to bool");
    EXPECT_TRUE(failed);
    // With the second argument false the failure raises nothing and shows only in the flag and the
    // false result.
    EXPECT_EQ(Raised([&] { EXPECT_FALSE(StringToBool("yes", false, &failed)); }), "<none>");
    EXPECT_EQ(Raised([&] { StringToReal("z", true, &failed); }), "unable to convert string \"z\" to float");
    EXPECT_EQ(Raised([&] { StringToInt64("z", true, &failed); }), "unable to convert string \"z\" to int64");
    EXPECT_EQ(StringToInt64("77", true, &failed), 77);
    EXPECT_FALSE(failed);
    // Within this scope a raised error lets the call return, so its fallback result of 0.0 and
    // g_ErrorFlag can be checked.
    CatchingScope catching;
    EXPECT_EQ(StringToReal("z", true, &failed), 0.0);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(g_ErrorFlag);
}

} // namespace
