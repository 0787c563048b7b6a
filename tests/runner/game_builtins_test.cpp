// The room, game and geometry builtins of the game family: room order neighbours, game_end while the
// game-end codes run, the entries that do nothing, sleep's wait and the plane-geometry tests.
#include "support/run_loop_fixture.h"

#include <cmath>
#include <limits>
#include <vector>

#include "instance/game_builtins.h"
#include "instance/lifetime_builtins.h"
#include "runner/room_request_builtins.h"
#include "support/builtin_calls.h"

namespace {

// Passes each number as a real value and returns the result whatever its kind, so callers can also
// check for undefined.
RValue Call(BuiltinFunction f, std::initializer_list<double> numbers)
{
    std::vector<RValue> args;
    for (double n : numbers)
        args.push_back(V_Real(n));
    return Builtin_CallFunction(f, std::move(args));
}

// Any result that is not a real becomes NaN. NaN equals nothing, so an EXPECT_EQ on it fails
// instead of comparing a payload of another kind.
double Real(BuiltinFunction f, std::initializer_list<double> numbers)
{
    RValue r = Call(f, numbers);
    return r.kind == VALUE_REAL ? r.real : std::nan("");
}

class GameBuiltins : public RunLoopFixture {};

TEST_F(GameBuiltins, RoomNeighboursAreMinusOneAtTheEndsAndForMissingRooms)
{
    MakeRooms(3);
    // The argument must itself name one of the three rooms. The room before 9 is -1 and not 8 or
    // the last room, and the room after -1 is -1 and not 0.
    struct Case {
        BuiltinFunction f;
        double room;
        double expected;
    } cases[] = {
        {F_RoomPrevious, 0, -1}, {F_RoomPrevious, 2, 1}, {F_RoomPrevious, 9, -1}, {F_RoomPrevious, -1, -1},
        {F_RoomNext, 2, -1},     {F_RoomNext, 0, 1},     {F_RoomNext, 9, -1},     {F_RoomNext, -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Real(c.f, {c.room}), c.expected) << c.room;
}

TEST_F(GameBuiltins, GameEndIgnoresItsCodeAndDoesNothingWhileTheEndCodesRun)
{
    // The same call is made with the flag set and then cleared, so the flag alone decides whether
    // a request is posted. The argument 3 must not show up as the pending code, where it would
    // read as a room number.
    g_GameEndRunning = true;
    Call(F_GameEndBuiltin, {3});
    EXPECT_EQ(g_PendingRoomChange, ROOM_CHANGE_NONE);
    g_GameEndRunning = false;
    Call(F_GameEndBuiltin, {3});
    EXPECT_EQ(g_PendingRoomChange, ROOM_CHANGE_GAME_END);
    // Cleared so that the restart code checked next can only come from F_GameRestart.
    g_PendingRoomChange = ROOM_CHANGE_NONE;
    F_GameRestart();
    EXPECT_EQ(g_PendingRoomChange, ROOM_CHANGE_RESTART);
}

TEST_F(GameBuiltins, CompatibilityEntriesAnswerMinusOneOrNothing)
{
    // The first three answer a real -1. The setter answers undefined instead, which Real() would
    // turn into NaN, so it is checked through Call().
    EXPECT_EQ(Real(F_TransitionDefine, {1, 2}), -1);
    EXPECT_EQ(Real(F_TransitionExists, {0}), -1);
    EXPECT_EQ(Real(F_SchedulerResolutionGet, {}), -1);
    EXPECT_TRUE(Builtin_GivesUndefined(Call(F_SchedulerResolutionSet, {1})));
}

// Milliseconds are multiplied by 1000, so 0.5 becomes 500. Zero, negative values and NaN give 0.
// 1e300 gives INT64_MAX, because converting a double outside the range of int64_t is undefined in
// C++ and the value has to be limited first.
TEST(Sleep, MillisecondsBecomeMicrosecondsAndNoWaitForNothingOrNaN)
{
    struct Case {
        double ms;
        int64_t us;
    } cases[] = {
        {5, 5000}, {0.5, 500}, {0, 0}, {-3, 0}, {std::nan(""), 0}, {-INFINITY, 0},
        {3e6, 3000000000}, // past 32 bits
        {1e300, INT64_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game_SleepMicroseconds(c.ms), c.us) << c.ms;
    // A negative time gives a wait of 0, so the builtin can be called for its undefined result
    // without holding up the test.
    RValue none = Call(F_Sleep, {-1});
    EXPECT_TRUE(Builtin_GivesUndefined(none));
}

// Point tests answer 0 or 1. Rectangle tests answer 0 for apart, 1 when the first rectangle lies
// wholly inside the second shape, and 2 for other overlaps. The order of the shapes matters: a
// rectangle that contains the other shape gets 2, not 1.
TEST(Geometry, PointsAndRectanglesAgainstRectanglesTrianglesAndCircles)
{
    struct Case {
        const char* what;
        BuiltinFunction f;
        // The tested point or rectangle comes first, then the shape. F_PointInRectangle takes the
        // corners as given, so x1 > x2 holds no point, while F_RectangleInRectangle accepts 10,
        // 10, 0, 0 as the same area as 0, 0, 10, 10.
        std::initializer_list<double> args;
        // Edges differ by function. The circle includes its radius: 3² + 4² = 25 = 5², but 3² +
        // 4.1² = 25.81 is outside. The triangle holds its first vertex but not the other two. A
        // rectangle whose corner (5, 5) lies on the long edge x + y = 10 gets 0, while one from
        // (4, 4), where the sum is 8, to (8, 8) gets 2.
        double expected;
    } cases[] = {
        {"point inside", F_PointInRectangle, {5, 5, 0, 0, 10, 10}, 1},
        {"point on the edge", F_PointInRectangle, {10, 0, 0, 0, 10, 10}, 1},
        {"x1 > x2 holds nothing", F_PointInRectangle, {5, 5, 10, 0, 0, 10}, 0},
        {"x1 > x2, on a corner", F_PointInRectangle, {10, 0, 10, 0, 0, 10}, 0},
        {"first vertex", F_PointInTriangle, {0, 0, 0, 0, 10, 0, 0, 10}, 1},
        {"second vertex", F_PointInTriangle, {10, 0, 0, 0, 10, 0, 0, 10}, 0},
        {"third vertex", F_PointInTriangle, {0, 10, 0, 0, 10, 0, 0, 10}, 0},
        {"inside", F_PointInTriangle, {2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"degenerate triangle", F_PointInTriangle, {1, 1, 0, 0, 2, 2, 4, 4}, 0},
        {"point at the radius", F_PointInCircle, {3, 4, 0, 0, 5}, 1},
        {"point past the radius", F_PointInCircle, {3, 4.1, 0, 0, 5}, 0},
        {"plus sign", F_RectangleInRectangle, {0, 4, 10, 6, 4, 0, 6, 10}, 2},
        {"shared edge", F_RectangleInRectangle, {0, 0, 10, 10, 10, 0, 20, 10}, 2},
        {"shared corner", F_RectangleInRectangle, {0, 0, 10, 10, 10, 10, 20, 20}, 2},
        {"inside", F_RectangleInRectangle, {2, 2, 4, 4, 10, 10, 0, 0}, 1},
        {"larger against smaller", F_RectangleInRectangle, {0, 0, 10, 10, 2, 2, 4, 4}, 2},
        {"apart", F_RectangleInRectangle, {0, 0, 10, 10, 11, 0, 20, 10}, 0},
        {"small circle in a large rectangle", F_RectangleInCircle, {0, 0, 100, 100, 50, 50, 5}, 2},
        {"rectangle in a circle", F_RectangleInCircle, {-1, -1, 1, 1, 0, 0, 5}, 1},
        {"circle apart", F_RectangleInCircle, {0, 0, 10, 10, 20, 20, 5}, 0},
        {"rectangle inside the triangle", F_RectangleInTriangle, {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle partly inside", F_RectangleInTriangle, {4, 4, 8, 8, 0, 0, 10, 0, 0, 10}, 2},
        {"corner touches the long edge", F_RectangleInTriangle, {5, 5, 8, 8, 0, 0, 10, 0, 0, 10}, 0},
        {"triangle inside the rectangle", F_RectangleInTriangle, {-5, -5, 20, 20, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle apart", F_RectangleInTriangle, {20, 20, 30, 30, 0, 0, 10, 0, 0, 10}, 0},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double n : c.args)
            args.push_back(V_Real(n));
        RValue result = Builtin_CallFunction(c.f, std::move(args));
        // The kind is checked first, because the real member means something only for VALUE_REAL.
        ASSERT_EQ(result.kind, VALUE_REAL) << c.what;
        EXPECT_EQ(result.real, c.expected) << c.what;
    }
}

} // namespace
