// The platform-service builtins' argument routines: the count-and-kind check, and 64-bit arguments and results.
#include "net/builtin_arguments.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/rvalue.h"
#include "support/script_values.h"

namespace {

// Checks how builtins validate and read their arguments. The first test feeds lists of values to
// Builtin_CheckArgumentKinds and compares both its result and the error text it raises; the second
// stores 64-bit values and reads them back through Builtin_GetInt64.
TEST(BuiltinArguments, CountIsCheckedFirstThenEachKindInOrder)
{
    struct Case {
        int count;
        // Kept apart from count because the first case has no arguments at all.
        std::vector<uint32_t> kinds;  // of the arguments given
        bool accepted;
        const char* raised;
    };
    const Case cases[] = {
        {0, {}, true, "<none>"},
        {2, {VALUE_STRING, VALUE_REAL}, true, "<none>"},
        {1, {VALUE_STRING}, false, "Illegal argument count"},
        {3, {VALUE_STRING, VALUE_REAL, VALUE_REAL}, false, "Illegal argument count"},
        // A wrong count is reported even when the kinds given would match.
        {1, {VALUE_REAL}, false, "Illegal argument count"},
        {2, {VALUE_REAL, VALUE_REAL}, false, "Illegal argument type"},
        {2, {VALUE_STRING, VALUE_STRING}, false, "Illegal argument type"},
        {2, {VALUE_STRING, VALUE_INT64}, false, "Illegal argument type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " arguments, " + c.raised);
        std::vector<RValue> args;
        for (uint32_t kind : c.kinds)
            args.push_back(kind == VALUE_STRING ? V_String("name") : kind == VALUE_INT64 ? V_Int64(5)
                                                                                         : V_Real(1));
        // Starts false, so a check that raises before returning counts as a refusal.
        bool accepted = false;
        std::string raised = Raised([&] {
            // The empty case expects no arguments; every other case is held against the same
            // signature, a string followed by a real.
            accepted = c.count == 0 ? Builtin_CheckArgumentKinds(0, args.data(), 0)
                                    : Builtin_CheckArgumentKinds(c.count, args.data(), 2, unsigned(VALUE_STRING),
                                                                 unsigned(VALUE_REAL));
        });
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(accepted, c.accepted);
        // The check does not use up its arguments, so the strings made above are released here.
        for (RValue& v : args)
            RValue_Release(&v);
    }
}

TEST(BuiltinArguments, Int64ArgumentsAndResults)
{
    // Includes a value too wide for 32 bits and both ends of the range, where a detour through a
    // narrower type or a double would show.
    const int64_t values[] = {0, -1, int64_t(1) << 40, INT64_MIN, INT64_MAX};
    for (int64_t n : values) {
        SCOPED_TRACE(n);
        // The old content is not released: a real's bits are simply replaced.
        RValue value = V_Real(2.5);
        RValue_InitInt64(&value, n);
        EXPECT_EQ(RValue_Kind(&value), uint32_t(VALUE_INT64));
        EXPECT_EQ(value.v64, n);
        EXPECT_EQ(Builtin_GetInt64(&value, 0), n);
    }
    RValue args[2] = {V_Real(7), V_Real(-3.75)};
    EXPECT_EQ(Builtin_GetInt64(args, 0), 7);
    // A real is cut towards zero: -3.75 gives -3, where rounding down would give -4.
    EXPECT_EQ(Builtin_GetInt64(args, 1), -3);
}

}  // namespace
