// The ds_grid builtins seen from scripts: regions, disks, cell arithmetic, statistics, shape and release mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "data/ds_direct.h"
#include "data/ds_grid.h"
#include "ds_builtin_call.h"
#include "support/ds_values.h"
#include "support/builtin_calls.h"

using namespace dstest;

namespace {

// Tests that pass false to DS_SetReleaseMode change a global setting, so TearDown puts it back to
// true, the checked form that logs, before the base fixture cleans up. Without this, a test that
// ends in the silent form would leave later tests without their expected messages.
struct DsGridBuiltins : DsTablesFixture {
    void TearDown() override
    {
        DS_SetReleaseMode(true);
        DsTablesFixture::TearDown();
    }
};

// A w x h grid of zeros.
RValue NewGrid(int w, int h)
{
    // The builtin returns the grid's index as a number; it is wrapped again so that it can be
    // passed straight on as the first argument of the other builtins.
    return R(CallReal("ds_grid_create", {R(w), R(h)}));
}

// The cells holding 1, as (x, y) pairs in scan order.
std::vector<std::pair<int, int>> Ones(const RValue& g)
{
    std::vector<std::pair<int, int>> cells;
    // The cells are read through the native grid and not through ds_grid_get, so a test of a
    // writing builtin does not depend on the reading one. The pointer is used unchecked: g must be
    // a live grid.
    CDS_Grid* grid = DsGrid_Get(static_cast<int32_t>(g.real));
    // With x outside and y inside, cells come out column by column: (1,2), (2,1), (2,2). The
    // expected lists in the disk test are compared as vectors and must be written in this same
    // order.
    for (int x = 0; x < grid->m_width; ++x) {
        for (int y = 0; y < grid->m_height; ++y) {
            const RValue* cell = grid->Cell(x, y);
            // The kind is tested first because the number field means nothing in a string cell.
            if (RValue_Kind(cell) == VALUE_REAL && cell->real == 1)
                cells.push_back({x, y});
        }
    }
    return cells;
}

// The cell as text: a number printed plainly, a string quoted, anything else its kind.
std::string CellText(const RValue& v)
{
    if (RValue_Kind(&v) == VALUE_REAL)
        return std::to_string(static_cast<int64_t>(v.real));
    if (RValue_Kind(&v) == VALUE_STRING)
        return "'" + Text(v) + "'";
    return Builtin_GivesUndefined(v) ? "undefined" : "kind " + std::to_string(RValue_Kind(&v));
}

std::string Get(const RValue& g, int x, int y)
{
    // This reads through the script builtin, so in the checked form a cell outside the grid also
    // logs a message, and the text is then "undefined".
    RValue v = Call("ds_grid_get", {g, R(x), R(y)});
    std::string text = CellText(v);
    // The result may hold a string reference. It is given back once the text has been built as a
    // separate std::string.
    RValue_Release(&v);
    return text;
}

std::string Row(const RValue& g, int y)
{
    std::string row;
    // The width is asked for on each call, so the row is shown in full after a resize as well. A
    // grid resized to width 3 gives "1,2,0".
    int w = static_cast<int>(CallReal("ds_grid_width", {g}));
    for (int x = 0; x < w; ++x)
        row += (x ? "," : "") + Get(g, x, y);
    return row;
}

void SetRow(const RValue& g, int y, std::initializer_list<double> values)
{
    // Values go to columns 0, 1, 2 and so on, so the list should have no more entries than the
    // grid is wide; a further one would fall outside and be logged instead of stored.
    int x = 0;
    for (double v : values)
        Call("ds_grid_set", {g, R(x++), R(y), R(v)});
}

using Cells = std::vector<std::pair<int, int>>;

} // namespace

TEST_F(DsGridBuiltins, RegionsClipAndTakeCornersInAnyOrder)
{
    // The count together with the first and last cell in scan order pins the rectangle down
    // without listing it: 9 cells from (1,1) to (3,3) can be told from 9 cells elsewhere.
    struct Case {
        int x1, y1, x2, y2;
        size_t cells;
        std::pair<int, int> first, last;
    };
    // Corners are ordered first, then clipped to 0..4. So -2..1 becomes 0..1 on both axes and
    // gives 4 cells, 4..9 by 0..9 leaves column 4 with 5 cells, and 7..9 misses the grid and
    // leaves none.
    const Case cases[] = {
        {3, 3, 1, 1, 9, {1, 1}, {3, 3}},
        {-2, -2, 1, 1, 4, {0, 0}, {1, 1}},
        {4, 0, 9, 9, 5, {4, 0}, {4, 4}},
        {7, 7, 9, 9, 0, {}, {}},
    };
    for (const Case& c : cases) {
        RValue g = NewGrid(5, 5);
        Call("ds_grid_set_region", {g, R(c.x1), R(c.y1), R(c.x2), R(c.y2), R(1)});
        Cells ones = Ones(g);
        // This has to be an ASSERT: front() and back() below are undefined on an empty vector, and
        // a matching nonzero count guarantees that there is something to look at.
        ASSERT_EQ(ones.size(), c.cells) << c.x1 << "," << c.y1;
        if (c.cells) {
            EXPECT_EQ(ones.front(), c.first);
            EXPECT_EQ(ones.back(), c.last);
        }
        Call("ds_grid_destroy", {g});
    }
}

TEST_F(DsGridBuiltins, DisksCoverCellsWithinTheRadius)
{
    struct Case {
        double cx, cy, r;
        Cells cells;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A cell belongs when its distance is at most the radius: (1,2) lies exactly 1 from (2,2) and
    // counts, (1,1) lies about 1.41 away and does not. A NaN anywhere selects nothing. In the last
    // case centre plus radius reaches 0 on both axes, yet (0,0) is about 1.41e300 away and stays
    // out, although the squares of both numbers overflow to infinity.
    const Case cases[] = {
        {2, 2, 1, {{1, 2}, {2, 1}, {2, 2}, {2, 3}, {3, 2}}},
        {2, 2, 0, {{2, 2}}},
        {2, 2, -1, {}},
        {nan, 2, 1, {}},
        {2, nan, 1, {}},
        {2, 2, nan, {}},
        {1e300, 2, 1, {}},
        {-1e300, -1e300, 1e300, {}},
    };
    for (const Case& c : cases) {
        // A new grid for each case keeps cells set by an earlier disk from being counted again.
        RValue g = NewGrid(5, 5);
        Call("ds_grid_set_disk", {g, R(c.cx), R(c.cy), R(c.r), R(1)});
        EXPECT_EQ(Ones(g), c.cells) << c.cx << "," << c.cy << " r " << c.r;
        Call("ds_grid_destroy", {g});
    }
    // A radius that swallows the grid covers every cell, whatever its size.
    for (double r : {1e300, inf}) {
        RValue g = NewGrid(5, 5);
        Call("ds_grid_set_disk", {g, R(2), R(2), R(r), R(1)});
        EXPECT_EQ(Ones(g).size(), 25u) << r;
        // The cells were just set to 1, so the sum counts them: 25 shows that the reading disk
        // covers the same cells as the writing one.
        EXPECT_EQ(CallReal("ds_grid_get_disk_sum", {g, R(2), R(2), R(r)}), 25) << r;
        Call("ds_grid_destroy", {g});
    }
}

TEST_F(DsGridBuiltins, CellOperations)
{
    RValue a = V_String("a"), b = V_String("b");
    // A join is never cut short, however long the texts.
    const std::string longA(800, 'x'), longB(800, 'y'), joined = "'" + longA + longB + "'";
    RValue la = V_String(longA.c_str()), lb = V_String(longB.c_str());
    struct Case {
        const char* name;
        RValue before, operand;
        const char* after;
    };
    // Adding sums two numbers and joins two strings; with mixed kinds the operand replaces the
    // cell, so "a" plus 2 is 2. Multiplying needs two numbers and otherwise leaves the cell as it
    // was.
    const Case cases[] = {
        {"ds_grid_add", R(3), R(2), "5"},
        {"ds_grid_add", a, b, "'ab'"},
        {"ds_grid_add", la, lb, joined.c_str()},
        {"ds_grid_add", a, R(2), "2"},
        {"ds_grid_add", R(2), a, "'a'"},
        {"ds_grid_multiply", a, R(2), "'a'"},
        {"ds_grid_multiply", R(3), R(4), "12"},
        {"ds_grid_multiply", R(3), a, "3"},
    };
    RValue g = NewGrid(5, 5);
    for (const Case& c : cases) {
        // The cell is set anew for each case, so no result carries over into the next one.
        Call("ds_grid_set", {g, R(1), R(1), c.before});
        Call(c.name, {g, R(1), R(1), c.operand});
        EXPECT_EQ(Get(g, 1, 1), c.after) << c.name << " " << CellText(c.before) << " " << CellText(c.operand);
    }
    // There is one release for each V_String above, after the last use. The copies of these values
    // inside cases are not released separately.
    RValue_Release(&a);
    RValue_Release(&b);
    RValue_Release(&la);
    RValue_Release(&lb);
}

TEST_F(DsGridBuiltins, OutsideCellsLogAndChangeNothing)
{
    RValue g = NewGrid(5, 5);
    RValue seven = R(7);
    struct Case {
        const char* name;
        int x, y;
        const char* access;
    };
    const Case cases[] = {
        {"ds_grid_get", -1, 0, "reading"},     {"ds_grid_get", 5, 0, "reading"},
        {"ds_grid_get", 0, 5, "reading"},      {"ds_grid_set", -1, 0, "writing"},
        {"ds_grid_set", 0, 9, "writing"},      {"ds_grid_add", 5, 5, "writing"},
        {"ds_grid_multiply", 0, -3, "writing"}, {"ds_grid_set_pre", 5, 0, "writing"},
        {"ds_grid_set_post", -1, -1, "writing"},
    };
    for (const Case& c : cases) {
        // The start value is a number, so finding undefined afterwards shows that the call itself
        // wrote the result.
        RValue result = R(-99);
        std::string raised;
        // Output is captured around the raise check, so one call yields both: the message must
        // appear in the log, and nothing may be raised.
        std::string logged = Captured([&] {
            raised = RaisedMessage([&] {
                RValue_Release(&result);
                // The same four arguments serve all the names; for ds_grid_get the seven is simply
                // one more than it needs.
                result = Call(c.name, {g, R(c.x), R(c.y), seven});
            });
        });
        EXPECT_EQ(raised, "") << c.name;
        char expected[128];
        // The grid is the first one made in this test and has index 0. The longest message here is
        // about 60 characters, well within the buffer.
        std::snprintf(expected, sizeof expected, "Grid 0, index out of bounds %s [%d,%d] - size is [5,5]\n", c.access,
                      c.x, c.y);
        EXPECT_EQ(logged, expected) << c.name;
        EXPECT_TRUE(Builtin_GivesUndefined(result)) << c.name;
    }
    // Corners are inclusive, so 0..4 covers the whole grid. It started as zeros, and a 7 stored in
    // the wrong cell would show up in the sum.
    EXPECT_EQ(CallReal("ds_grid_get_sum", {g, R(0), R(0), R(4), R(4)}), 0) << "nothing was stored";
}

TEST_F(DsGridBuiltins, SetPreGivesTheNewValueAndPostTheOld)
{
    RValue g = NewGrid(2, 2);
    Call("ds_grid_set", {g, R(1), R(0), R(3)});
    // The cell goes 3, 4, 5. Storing 4 with the post form hands back the 3 it replaces, while
    // storing 5 with the pre form hands back the 5 just written.
    EXPECT_EQ(CallReal("ds_grid_set_post", {g, R(1), R(0), R(4)}), 3);
    EXPECT_EQ(CallReal("ds_grid_set_pre", {g, R(1), R(0), R(5)}), 5);
    EXPECT_EQ(Get(g, 1, 0), "5");
}

TEST_F(DsGridBuiltins, BadIndexRaisesInEveryBuiltin)
{
    RValue g = NewGrid(2, 2);
    RValue text = V_String("");
    // The names come from the builtin table itself, so a ds_grid_ builtin added later is tested
    // too. ds_grid_create is left out because it takes sizes and no index.
    for (int32_t i = 0; i < g_BuiltinFunctions.count; ++i) {
        std::string name = g_BuiltinFunctions.rows[i].name;
        if (name.rfind("ds_grid_", 0) != 0 || name == "ds_grid_create")
            continue;
        // The live grid has index 0, so 1 is a slot without a grid and -1 lies below the valid
        // range.
        for (double index : {1.0, -1.0}) {
            // Eight arguments are enough for the longest signature, the region copies. Their
            // second argument is 0, a live grid, so here it is the destination index that is bad.
            RValue args[8] = {R(index), R(0), R(0), R(0), R(0), R(0), R(0), R(0)};
            // ds_grid_read takes a string as its second argument, so the zero there is replaced to
            // let the index be the thing that fails.
            if (name == "ds_grid_read")
                args[1] = text;
            EXPECT_EQ(Raised([&] {
                RValue result = Builtin_CallIndex(i, 8, args);
                RValue_Release(&result);
            }),
                      "Data structure with index does not exist.")
                << name << " " << index;
        }
    }
    // A bad source grid of the copies.
    for (const char* name : {"ds_grid_set_grid_region", "ds_grid_add_grid_region", "ds_grid_multiply_grid_region"})
        EXPECT_EQ(RaisedMessage([&] { Call(name, {g, R(3), R(0), R(0), R(1), R(1), R(0), R(0)}); }),
                  "Data structure with index does not exist.")
            << name;
    // Here the destination is good and the source index 3 is the bad one.
    EXPECT_EQ(RaisedMessage([&] { Call("ds_grid_copy", {g, R(3)}); }), "Data structure with index does not exist.");
    Call("ds_grid_destroy", {g});
    EXPECT_EQ(RaisedMessage([&] { Call("ds_grid_destroy", {g}); }), "Data structure with index does not exist.")
        << "a second destroy";
    RValue_Release(&text);

    // Inside this scope a raise returns to the caller, which makes the fallback result visible:
    // the width of a grid that does not exist is the number 0, not undefined.
    CatchingScope catching;
    RValue width = Call("ds_grid_width", {R(9)});
    EXPECT_EQ(RValue_Kind(&width), VALUE_REAL);
    EXPECT_EQ(width.real, 0);
}

TEST_F(DsGridBuiltins, StatisticsKeepTheFirstCellInScanOrder)
{
    RValue g = NewGrid(5, 5);
    RValue x = V_String("x");
    // Column 1 holds 5, 5, 2 from the top; a second 5 sits at (3, 0), later in scan order.
    Call("ds_grid_set", {g, R(1), R(0), R(5)});
    Call("ds_grid_set", {g, R(1), R(1), R(5)});
    Call("ds_grid_set", {g, R(1), R(2), R(2)});
    DS_SetReleaseMode(true);
    RValue max = Call("ds_grid_get_max", {g, R(1), R(0), R(1), R(2)});
    EXPECT_EQ(CellText(max), "5");
    EXPECT_EQ(CallReal("ds_grid_value_x", {g, R(0), R(0), R(4), R(4), R(5)}), 1);
    EXPECT_EQ(CallReal("ds_grid_value_y", {g, R(0), R(0), R(4), R(4), R(5)}), 0);
    // A region or disk that misses the grid has no largest value. The result is undefined, so a
    // script can tell it from a real 0.
    RValue outside = Call("ds_grid_get_max", {g, R(7), R(7), R(9), R(9)});
    EXPECT_TRUE(Builtin_GivesUndefined(outside));
    RValue disk = Call("ds_grid_get_disk_max", {g, R(8), R(8), R(1)});
    EXPECT_TRUE(Builtin_GivesUndefined(disk));

    // Ties: the first 5 in scan order (x outer, y inner) is the one whose cell is found.
    RValue g2 = NewGrid(5, 5);
    // The cell at (4,0) is written first and lies in the top row, yet (1,3) must be found, because
    // column 1 is scanned before column 4. A row by row scan would give (4,0).
    Call("ds_grid_set", {g2, R(4), R(0), R(7)});
    Call("ds_grid_set", {g2, R(1), R(3), R(7)});
    EXPECT_EQ(CallReal("ds_grid_value_x", {g2, R(0), R(0), R(4), R(4), R(7)}), 1);
    EXPECT_EQ(CallReal("ds_grid_value_y", {g2, R(0), R(0), R(4), R(4), R(7)}), 3);
    EXPECT_EQ(CallReal("ds_grid_value_exists", {g2, R(0), R(0), R(4), R(4), R(7)}), 1);
    EXPECT_EQ(CallReal("ds_grid_value_x", {g2, R(0), R(0), R(4), R(4), R(8)}), -1);
    // Both sevens lie within radius 3 of (2,2), (1,3) at about 1.41 and (4,0) at about 2.83, so
    // the tie is again settled by scan order.
    EXPECT_EQ(CallReal("ds_grid_value_disk_x", {g2, R(2), R(2), R(3), R(7)}), 1);
    EXPECT_EQ(CallReal("ds_grid_value_disk_y", {g2, R(2), R(2), R(3), R(7)}), 3);
    EXPECT_EQ(CallReal("ds_grid_value_disk_exists", {g2, R(2), R(2), R(1), R(7)}), 0) << "both outside radius 1";

    // Mean skips non-numbers; sum raises on them.
    RValue g3 = NewGrid(3, 1);
    Call("ds_grid_set", {g3, R(0), R(0), R(2)});
    Call("ds_grid_set", {g3, R(1), R(0), R(4)});
    Call("ds_grid_set", {g3, R(2), R(0), x});
    // The mean divides by the count of numbers, (2 + 4) / 2 = 3. Counting the string cell as well
    // would give 2.
    EXPECT_EQ(CallReal("ds_grid_get_mean", {g3, R(0), R(0), R(2), R(0)}), 3);
    EXPECT_EQ(CallReal("ds_grid_get_disk_mean", {g3, R(1), R(0), R(1)}), 3);
    // Columns 0 and 1 leave the string cell out; the next sum takes in column 2 and has to raise.
    EXPECT_EQ(CallReal("ds_grid_get_sum", {g3, R(0), R(0), R(1), R(0)}), 6);
    EXPECT_NE(RaisedMessage([&] { Call("ds_grid_get_sum", {g3, R(0), R(0), R(2), R(0)}); }), "");
    RValue_Release(&x);
}

TEST_F(DsGridBuiltins, MixedKindWarningsFollowTheChecksFlag)
{
    RValue g = NewGrid(2, 1);
    RValue a = V_String("a");
    Call("ds_grid_set", {g, R(0), R(0), a});
    Call("ds_grid_set", {g, R(1), R(0), R(1)});
    RValue_Release(&a);
    struct Case {
        const char* name;
        // The arrays behind these lists live as long as cases does, because the lists are
        // initialised directly as members of the aggregate.
        std::initializer_list<RValue> args;
    };
    // Both cells lie in each area: columns 0..1 in the regions, and radius 1 around (0,0) in the
    // disks. So each call meets one string and one number.
    const Case cases[] = {
        {"ds_grid_get_max", {g, R(0), R(0), R(1), R(0)}},
        {"ds_grid_get_min", {g, R(0), R(0), R(1), R(0)}},
        {"ds_grid_get_disk_max", {g, R(0), R(0), R(1)}},
        {"ds_grid_get_disk_min", {g, R(0), R(0), R(1)}},
    };
    for (bool checks : {true, false}) {
        // True means that the checks are on. With false the same calls must return without
        // printing.
        DS_SetReleaseMode(checks);
        for (const Case& c : cases) {
            std::string logged = Captured([&] {
                RValue v = Call(c.name, c.args);
                RValue_Release(&v);
            });
            std::string expected = std::string("Warning:: ") + c.name +
                                   " called on grid with mix of strings and numerical values\n";
            EXPECT_EQ(logged, checks ? expected : "") << c.name;
        }
    }
}

TEST_F(DsGridBuiltins, ResizeKeepsTheOverlap)
{
    RValue g = NewGrid(2, 2);
    SetRow(g, 0, {1, 2});
    SetRow(g, 1, {3, 4});
    // From 2 x 2 to 3 x 1, row 0 keeps 1 and 2 and gains a zero, while row 1 with 3 and 4 is
    // dropped.
    Call("ds_grid_resize", {g, R(3), R(1)});
    EXPECT_EQ(CallReal("ds_grid_width", {g}), 3);
    EXPECT_EQ(CallReal("ds_grid_height", {g}), 1);
    EXPECT_EQ(Row(g, 0), "1,2,0");
}

TEST_F(DsGridBuiltins, GridRegionOntoItselfReadsBeforeWriting)
{
    RValue g = NewGrid(4, 1);
    SetRow(g, 0, {1, 2, 3, 4});
    // Columns 0..2 move one to the right within the same row. A plain left to right copy would
    // read cells it had just overwritten and give 1,1,1,1.
    Call("ds_grid_set_grid_region", {g, g, R(0), R(0), R(2), R(0), R(1), R(0)});
    EXPECT_EQ(Row(g, 0), "1,1,2,3");

    SetRow(g, 0, {1, 2, 3, 4});
    // The opposite shift, to the left, breaks a right to left copy, which would give 4,4,4,4. The
    // two cases together rule out a fixed copying order.
    Call("ds_grid_set_grid_region", {g, g, R(1), R(0), R(3), R(0), R(0), R(0)});
    EXPECT_EQ(Row(g, 0), "2,3,4,4");

    RValue other = NewGrid(2, 1);
    SetRow(other, 0, {10, 20});
    // The 10 lands on column 3 and makes 4 + 10 = 14; the 20 would land on column 4.
    Call("ds_grid_add_grid_region", {g, other, R(0), R(0), R(1), R(0), R(3), R(0)});
    EXPECT_EQ(Row(g, 0), "2,3,4,14") << "the cell that would land past the edge is skipped";
    // Placed at -1, the 10 falls off on the left and the 20 lands on column 0, giving 2 * 20 = 40.
    Call("ds_grid_multiply_grid_region", {g, other, R(0), R(0), R(1), R(0), R(-1), R(0)});
    EXPECT_EQ(Row(g, 0), "40,3,4,14") << "the cell that would land left of the grid is skipped";
}

TEST_F(DsGridBuiltins, SortMovesWholeRows)
{
    RValue g = NewGrid(2, 3);
    SetRow(g, 0, {3, 30});
    SetRow(g, 1, {1, 10});
    SetRow(g, 2, {2, 20});
    // The grid has columns 0 and 1. A column below 0, equal to the width or far beyond it leaves
    // the rows in place.
    for (double column : {-1.0, 2.0, 100.0}) {
        Call("ds_grid_sort", {g, R(column), R(1)});
        EXPECT_EQ(Row(g, 0) + ";" + Row(g, 1) + ";" + Row(g, 2), "3,30;1,10;2,20") << column;
    }
    // A last argument of 1 sorts upwards and 0 downwards. The second column is ten times the
    // first, so a row that was torn apart would show.
    Call("ds_grid_sort", {g, R(0), R(1)});
    EXPECT_EQ(Row(g, 0) + ";" + Row(g, 1) + ";" + Row(g, 2), "1,10;2,20;3,30");
    Call("ds_grid_sort", {g, R(1), R(0)});
    EXPECT_EQ(Row(g, 0) + ";" + Row(g, 1) + ";" + Row(g, 2), "3,30;2,20;1,10");
}

TEST_F(DsGridBuiltins, ShuffleKeepsTheCellsAndTextRoundTrips)
{
    RValue g = NewGrid(4, 3);
    RValue word = V_String("w");
    for (int i = 0; i < 12; ++i)
        Call("ds_grid_set", {g, R(i % 4), R(i / 4), i == 5 ? word : R(i)});
    // Cells are listed as text, row by row, so one comparison covers position, value and kind.
    auto cells = [&](const RValue& grid) {
        std::vector<std::string> all;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                all.push_back(Get(grid, x, y));
        return all;
    };
    std::vector<std::string> before = cells(g);
    Call("ds_grid_shuffle", {g});
    std::vector<std::string> after = cells(g);
    EXPECT_NE(after, before) << "96 swaps leave some cell moved";
    std::sort(before.begin(), before.end());
    // The sorting is done on a copy, because the shuffled order in after is still needed to check
    // the read and copied grids.
    std::vector<std::string> sorted = after;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, before);

    RValue text = Call("ds_grid_write", {g});
    // The target starts as 1 x 1, so the size 4 x 3 can only come from the text.
    RValue copy = NewGrid(1, 1);
    Call("ds_grid_read", {copy, text});
    EXPECT_EQ(CallReal("ds_grid_width", {copy}), 4);
    EXPECT_EQ(CallReal("ds_grid_height", {copy}), 3);
    EXPECT_EQ(cells(copy), after);
    RValue junk = V_String("00");
    Call("ds_grid_read", {copy, junk});
    EXPECT_EQ(cells(copy), after) << "a text it does not accept leaves the grid";

    RValue copied = NewGrid(1, 1);
    Call("ds_grid_copy", {copied, g});
    EXPECT_EQ(cells(copied), after);
    Call("ds_grid_clear", {copied, word});
    EXPECT_EQ(Get(copied, 3, 2), "'w'");
    RValue_Release(&junk);
    RValue_Release(&text);
    RValue_Release(&word);
}

// The trusting forms test nothing but still never reach outside the grid (ASan watches).
TEST_F(DsGridBuiltins, ReleaseModeIsSilentAndStaysInside)
{
    RValue g = NewGrid(3, 2);
    Call("ds_grid_set", {g, R(2), R(1), R(8)});
    DS_SetReleaseMode(false);
    EXPECT_FALSE(g_DsGridChecks);
    struct Case {
        double index, x, y;
    };
    // First come coordinates outside an existing grid, then indexes with no grid behind them. In
    // this mode both must be silent and give undefined, even where the checked form would raise.
    const Case outside[] = {{0, 3, 0}, {0, 0, 2}, {0, -1, 0}, {0, 0, -1}, {0, 1e10, 0}, {1, 0, 0}, {-1, 0, 0}, {1e10, 0, 0}};
    for (const Case& c : outside) {
        std::string raised;
        RValue got = R(-5);
        std::string logged = Captured([&] {
            raised = RaisedMessage([&] {
                got = Call("ds_grid_get", {R(c.index), R(c.x), R(c.y)});
                Call("ds_grid_set", {R(c.index), R(c.x), R(c.y), R(9)});
            });
        });
        EXPECT_EQ(logged + raised, "") << c.index << " " << c.x << "," << c.y;
        EXPECT_TRUE(Builtin_GivesUndefined(got));
        RValue direct = R(-5);
        // Converting a double outside the int32 range is undefined in C++, so the large values are
        // clamped first. 1e9 is still far outside the grid. y needs no clamp, since it stays
        // within -1..2 here.
        F_DsGridGet(&direct, static_cast<int32_t>(std::clamp(c.index, -1e9, 1e9)),
                    static_cast<int32_t>(std::clamp(c.x, -1e9, 1e9)), static_cast<int32_t>(c.y));
        EXPECT_EQ(CellText(direct), "undefined") << "the direct read";
        F_DsGridSet(static_cast<int32_t>(std::clamp(c.index, -1e9, 1e9)), static_cast<int32_t>(std::clamp(c.x, -1e9, 1e9)),
                    static_cast<int32_t>(c.y), &direct);
    }
    // The single nonzero cell is the 8 at (2,1), the last cell of the grid. A 9 that had wrapped
    // round into another cell would change the sum.
    EXPECT_EQ(CallReal("ds_grid_get_sum", {g, R(0), R(0), R(2), R(1)}), 8) << "nothing stored outside";
    EXPECT_EQ(Get(g, 2, 1), "8");
    Call("ds_grid_set", {g, R(0), R(0), R(1)});
    RValue seven = R(7);
    // Writes inside the grid must still work in this mode. Column 1 is written directly and column
    // 0 through the builtin, and both are read back.
    F_DsGridSet(0, 1, 0, &seven);
    RValue direct{};
    F_DsGridGet(&direct, 0, 1, 0);
    EXPECT_EQ(CellText(direct), "7");
    EXPECT_EQ(Get(g, 0, 0), "1");

    // Back in the checked form, the builtin and the direct functions must print the same message
    // format, and a missing grid raises again.
    DS_SetReleaseMode(true);
    EXPECT_EQ(Captured([&] { Call("ds_grid_get", {g, R(3), R(0)}); }),
              "Grid 0, index out of bounds reading [3,0] - size is [3,2]\n");
    EXPECT_EQ(Captured([&] { F_DsGridSet(0, 0, 2, &seven); }),
              "Grid 0, index out of bounds writing [0,2] - size is [3,2]\n");
    EXPECT_EQ(RaisedMessage([&] { F_DsGridGet(&direct, 4, 0, 0); }), "Data structure with index does not exist.");
    direct = R(-5);
    EXPECT_EQ(Captured([&] { F_DsGridGet(&direct, 0, -1, 0); }),
              "Grid 0, index out of bounds reading [-1,0] - size is [3,2]\n");
    EXPECT_EQ(CellText(direct), "undefined");
    // With the raise returning to the caller, the direct read must still set the error flag and
    // write undefined over the -5.
    CatchingScope catching;
    direct = R(-5);
    F_DsGridGet(&direct, 4, 0, 0);
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_EQ(CellText(direct), "undefined");
}

// Plain reals take a shorter road than other arguments; every kind and every real still lands on the
// cell of its truncated low 32 bits, and a cell outside still logs in the checked form only.
TEST_F(DsGridBuiltins, CellArgumentsOfEveryKindReadTheCellTheyTruncateTo)
{
    RValue g = NewGrid(3, 3);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            Call("ds_grid_set", {g, R(x), R(y), R(x * 10 + y)});
    auto int32 = [](int32_t n) {
        RValue v = Kind(VALUE_INT32);
        v.v32 = n;
        return v;
    };
    auto int64 = [](int64_t n) {
        RValue v = Kind(VALUE_INT64);
        v.v64 = n;
        return v;
    };
    struct Case {
        const char* what;
        // The arguments are made by functions and not stored as values, because they are released
        // at the end of each pass and the cases run twice, once per mode.
        std::function<RValue()> index, x, y;
        const char* cell;     // "" when the read is refused
        const char* outside;  // the coordinates the checked form logs, when refused
    };
    auto real = [](double v) { return [v] { return R(v); }; };
    // Conversion drops the fraction and keeps the low 32 bits. 4294967297 is 2^32 + 1 and reads as
    // 1; 1e10 is 2 * 2^32 + 1410065408, so the remainder is what the message shows.
    const Case cases[] = {
        {"fractions truncate", real(0), real(1.9), real(2.2), "12", ""},
        {"towards zero", real(0.99), real(-0.7), real(1), "1", ""},
        {"a bool", real(0), [] { return Bool(1); }, real(2), "12", ""},
        {"int32 and int64", [&] { return int32(0); }, [&] { return int32(2); }, [&] { return int64(1); }, "21", ""},
        {"a number string", [] { return V_String("0"); }, [] { return V_String("1"); }, real(0), "10", ""},
        {"not a number reads 0", real(0), real(std::nan("")), real(1), "1", ""},
        {"2^32 + 1 wraps to 1", real(0), real(4294967297.0), real(2), "12", ""},
        {"just below -2^31", real(0), real(-2147483648.5), real(0), "", "[-2147483648,0]"},
        {"1e10 keeps its low bits", real(0), real(0), real(1e10), "", "[0,1410065408]"},
    };
    for (bool checks : {true, false}) {
        DS_SetReleaseMode(checks);
        for (const Case& c : cases) {
            RValue index = c.index(), x = c.x(), y = c.y();
            RValue got = R(-5);
            std::string logged = Captured([&] { got = Call("ds_grid_get", {index, x, y}); });
            // An empty expected text marks a read outside the grid. It must give undefined in both
            // modes, but a message only with the checks on.
            bool refused = *c.cell == 0;
            EXPECT_EQ(CellText(got), refused ? "undefined" : c.cell) << c.what << (checks ? " checked" : " trusting");
            std::string expected =
                refused && checks ? std::string("Grid 0, index out of bounds reading ") + c.outside + " - size is [3,3]\n" : "";
            EXPECT_EQ(logged, expected) << c.what << (checks ? " checked" : " trusting");
            RValue_Release(&index);
            RValue_Release(&x);
            RValue_Release(&y);
            RValue_Release(&got);
        }
    }
}
