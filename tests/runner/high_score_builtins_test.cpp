// The high-score rows of the interaction family: their registration and the builtins' answers for places
// inside and outside the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input_state.h"
#include "runner/game_header.h"
#include "runner/high_score.h"
#include "runner/high_score_builtins.h"
#include "script/builtin_table.h"
#include "support/builtin_calls.h"
#include "support/script_values.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

RValue CallForResult(Builtin f, std::vector<RValue> args)
{
    return Builtin_CallFunction(f, std::move(args));
}

// The text is copied out before the result is released. An answer that is not a string turns into
// a marker that equals no expected name, so a wrong kind fails the comparison.
std::string NameAt(double place)
{
    RValue v = CallForResult(F_HighscoreName, {V_Real(place)});
    std::string text = RValue_Kind(&v) == VALUE_STRING ? V_Text(v) : "<not a string>";
    RValue_Release(&v);
    return text;
}

TEST(HighScoreBuiltins, PlacesOutsideTheTableGiveZeroAndTheEmptyText)
{
    CallForResult(F_HighscoreClear, {});
    RValue added = CallForResult(F_HighscoreAdd, {V_String("ada"), V_Real(12.7)});
    EXPECT_TRUE(Builtin_Unwritten(added)) << "no result";
    // The score is cut to a whole number, not rounded: 12.7 reads back as 12.
    EXPECT_EQ(CallForResult(F_HighscoreValue, {V_Real(1)}).real, 12);
    EXPECT_EQ(NameAt(1), "ada");
    EXPECT_EQ(NameAt(2), "<nobody>");
    // Places run from 1 to 10, so 0 and 11 are the nearest values outside at either end. An
    // unfilled place inside gives "<nobody>", a place outside the empty text.
    for (double place : {0.0, 11.0, -3.0}) {
        EXPECT_EQ(CallForResult(F_HighscoreValue, {V_Real(place)}).real, 0) << place;
        EXPECT_EQ(NameAt(place), "") << place;
    }
    CallForResult(F_HighscoreClear, {});
    EXPECT_EQ(NameAt(1), "<nobody>");
    EXPECT_EQ(CallForResult(F_HighscoreValue, {V_Real(1)}).real, 0);
}

} // namespace
