// CDS_Grid: clamping, disks, cell arithmetic, statistics, searches, region copies, resizing, sorting.
#include "data/ds_grid.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "data/ds_native.h"
#include "support/ds_values.h"

using namespace dstest;

namespace {

// Cells as numbers x + 10 y.
void FillCoordinates(CDS_Grid* g)
{
    for (int y = 0; y < g->m_height; ++y) {
        for (int x = 0; x < g->m_width; ++x) {
            // Here y is in the tens and x in the units, so cell (2,1) holds 12. A misplaced cell
            // shows where it came from.
            RValue v = V_Real(x + 10 * y);
            g->SetCell(x, y, &v);
        }
    }
}

std::set<std::pair<int, int>> CellsEqualTo(CDS_Grid* g, double value)
{
    // A set makes the comparison independent of scan order, so the expected cells can be listed in
    // whatever order reads best.
    std::set<std::pair<int, int>> cells;
    for (int y = 0; y < g->m_height; ++y) {
        for (int x = 0; x < g->m_width; ++x) {
            // The kind is checked before the number is read, so strings and other kinds are passed
            // over.
            if (g->Cell(x, y)->kind == VALUE_REAL && g->Cell(x, y)->real == value)
                cells.insert({x, y});
        }
    }
    return cells;
}

} // namespace

TEST(DsGrid, RectangleCornersInEitherOrderAndClamping)
{
    CDS_Grid a(6, 5), b(6, 5);
    RValue one = V_Real(1);
    a.RegionOp(DS_GRID_SET, 1, 1, 3, 7, &one);
    b.RegionOp(DS_GRID_SET, 3, 7, 1, 1, &one);
    std::set<std::pair<int, int>> want;
    // Rows 1..7 are cut to 1..4 in a grid of height 5, leaving 3 x 4 = 12 cells. Both corner
    // orders must give the same set.
    for (int x = 1; x <= 3; ++x)
        for (int y = 1; y <= 4; ++y)
            want.insert({x, y});
    EXPECT_EQ(CellsEqualTo(&a, 1), want);
    EXPECT_EQ(CellsEqualTo(&b, 1), want);

    ZyObjectBase object(0, VALUE_UNSET);
    RValue s = Kind(VALUE_OBJECT, &object);
    CDS_Grid c(4, 4);
    // Columns -5..-2 lie left of the grid, so no cell is stored. The proxy made below therefore
    // depends on the operand's kind and not on a write.
    c.RegionOp(DS_GRID_SET, -5, 0, -2, 3, &s);
    EXPECT_EQ(CellsEqualTo(&c, 0).size(), 16u) << "off-grid rectangle changes nothing";
    // The next line reads through the pointer, so a null has to end the test here.
    ASSERT_NE(c.m_proxy, nullptr) << "but makes the proxy for a struct";
    EXPECT_EQ(c.m_proxy->m_containerKind, int32_t(DS_KIND_GRID));
}

TEST(DsGrid, DiskMembership)
{
    RValue one = V_Real(1);
    CDS_Grid zero(6, 6);
    // The centre lies between four cells, each about 0.71 away. Radius 0 reaches none of them,
    // while 0.75 below takes in exactly those four.
    zero.DiskOp(DS_GRID_SET, &one, 2.5, 2.5, 0);
    EXPECT_TRUE(CellsEqualTo(&zero, 1).empty());
    CDS_Grid small(6, 6);
    small.DiskOp(DS_GRID_SET, &one, 2.5, 2.5, 0.75);
    std::set<std::pair<int, int>> want = {{2, 2}, {3, 2}, {2, 3}, {3, 3}};
    EXPECT_EQ(CellsEqualTo(&small, 1), want);
    CDS_Grid edge(3, 3);
    edge.DiskOp(DS_GRID_SET, &one, 0, 0, 1); // boundary included, clamped at the corner
    std::set<std::pair<int, int>> corner = {{0, 0}, {1, 0}, {0, 1}};
    EXPECT_EQ(CellsEqualTo(&edge, 1), corner);
    CDS_Grid far(3, 3);
    // The centre is far beyond the int range, so the disk must be limited before its bounds can
    // serve as cell indexes.
    far.DiskOp(DS_GRID_SET, &one, 1e300, -1e300, 5);
    EXPECT_TRUE(CellsEqualTo(&far, 1).empty());
}

TEST(DsGrid, CellArithmetic)
{
    struct {
        const char* name;
        RValue cell;
        int op;
        RValue operand;
        uint32_t kind;
        double number;
        const char* text;
    } cases[] = {
        {"text add text joins", V_String("a"), DS_GRID_ADD, V_String("b"), VALUE_STRING, 0, "ab"},
        {"text add number sets", V_String("a"), DS_GRID_ADD, V_Real(5), VALUE_REAL, 5, nullptr},
        {"number add text sets", V_Real(5), DS_GRID_ADD, V_String("x"), VALUE_STRING, 0, "x"},
        {"multiply a text: nothing", V_String("a"), DS_GRID_MULTIPLY, V_Real(3), VALUE_STRING, 0, "a"},
        {"multiply by a text: nothing", V_Real(4), DS_GRID_MULTIPLY, V_String("2"), VALUE_REAL, 4, nullptr},
        {"int32 add int32 gives a number", V_Int32(2), DS_GRID_ADD, V_Int32(3), VALUE_REAL, 5, nullptr},
        {"bool times int64", Bool(1), DS_GRID_MULTIPLY, V_Int64(6), VALUE_REAL, 6, nullptr},
        {"set", V_Real(1), DS_GRID_SET, V_Int32(9), VALUE_INT32, 0, nullptr},
        {"unknown code", V_Real(1), 7, V_Real(9), VALUE_REAL, 1, nullptr},
    };
    for (auto& c : cases) {
        CDS_Grid g(1, 1);
        g.SetCell(0, 0, &c.cell);
        // The first argument is the index to print in an out of bounds message; it does not choose
        // the grid.
        g.CellOp(0, c.op, 0, 0, &c.operand);
        RValue* cell = g.Cell(0, 0);
        // The kind decides which field of the value may be read, so a wrong one ends the test
        // before the text or number is looked at.
        ASSERT_EQ(cell->kind, c.kind) << c.name;
        if (c.text) {
            EXPECT_EQ(Text(*cell), c.text) << c.name;
        } else if (c.kind == VALUE_REAL) {
            // Arithmetic on integers and bools gives a plain number, while a set keeps the
            // operand's kind. The int32 case is thus checked by its kind alone.
            EXPECT_EQ(cell->real, c.number) << c.name;
        }
        // The cell holds its own reference to a string, so the two values of the case are released
        // separately.
        RValue_Release(&c.cell);
        RValue_Release(&c.operand);
    }
}

TEST(DsGrid, LongTextJoinsKeepEveryByte)
{
    // The right text starts with a two-byte UTF-8 character, so the join falls next to a multibyte
    // sequence. Together they make 1500 + 702 = 2202 bytes.
    std::string left(1500, 'a'), right = "\xC3\xA9" + std::string(700, 'b');
    RValue a = V_String(left.c_str()), b = V_String(right.c_str());
    CDS_Grid g(1, 1);
    g.SetCell(0, 0, &a);
    g.CellOp(0, DS_GRID_ADD, 0, 0, &b);
    EXPECT_EQ(Text(*g.Cell(0, 0)), left + right);
    RValue_Release(&a);
    RValue_Release(&b);
}

TEST(DsGrid, OutOfBoundsCellOpPrintsAndChangesNothing)
{
    CDS_Grid g(3, 2);
    RValue v = V_Real(1);
    testing::internal::CaptureStdout();
    // Column 3 is one past the last of width 3. The 4 appears in the message as given, although
    // this grid is not in a table.
    g.CellOp(4, DS_GRID_ADD, 3, 1, &v);
    g.CellOp(4, DS_GRID_MULTIPLY, 0, -1, &v);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Grid 4, index out of bounds writing [3,1] - size is [3,2]\n"
              "Grid 4, index out of bounds writing [0,-1] - size is [3,2]\n");
    EXPECT_EQ(CellsEqualTo(&g, 0).size(), 6u);
}

TEST(DsGrid, SumMeanAndTheirErrors)
{
    CDS_Grid g(2, 1);
    RValue four = V_Real(4), x = V_String("x"), out = Undef();
    g.SetCell(0, 0, &four);
    g.SetCell(1, 0, &x);
    // The string is left out of both total and count, so the mean is 4 / 1 and not 4 / 2.
    g.GetMean(&out, 0, 0, 1, 0);
    EXPECT_EQ(out.real, 4.0);
    EXPECT_NE(RaisedMessage([&] { g.GetSum(&out, 0, 0, 1, 0); }).find("expecting a Number"), std::string::npos);
    g.GetSum(&out, 0, 0, 0, 0);
    EXPECT_EQ(out.real, 4.0);
    g.GetSum(&out, 5, 5, 6, 6);
    EXPECT_EQ(out.real, 0.0) << "empty rectangle";
    // The one cell in this region is a string, so the count of numbers is zero. The result is 0
    // and not the NaN of 0 / 0.
    g.GetMean(&out, 1, 0, 1, 0);
    EXPECT_EQ(out.real, 0.0) << "no plain numbers";
    // The disk takes in both cells, the string included, and still gives 4: the disk sum skips
    // what the rectangle sum raises on.
    g.GetDiskSum(&out, 0, 0, 3);
    EXPECT_EQ(out.real, 4.0);
    g.GetDiskMean(&out, 0, 0, 3);
    EXPECT_EQ(out.real, 4.0);
    RValue_Release(&x);
}

TEST(DsGrid, MaxMinKeepTheFirstAndWarnOnMixedKinds)
{
    CDS_Grid g(3, 1);
    RValue values[] = {V_Real(1), V_Real(3), V_Real(3)};
    for (int x = 0; x < 3; ++x)
        g.SetCell(x, 0, &values[x]);
    RValue out = Undef();
    g.GetMax(&out, 0, 0, 2, 0);
    EXPECT_EQ(out.real, 3.0);
    // The first 3 wins: mark the cells apart by their flags.
    g.Cell(1, 0)->flags = 1;
    g.GetMax(&out, 0, 0, 2, 0);
    EXPECT_EQ(out.flags, 1u);
    g.GetMin(&out, 0, 0, 2, 0);
    EXPECT_EQ(out.real, 1.0);
    // With no cell visited the result is not written, so a caller has to put its default there
    // beforehand.
    RValue untouched = V_Real(-9);
    g.GetMax(&untouched, 5, 5, 9, 9);
    EXPECT_EQ(untouched.real, -9.0) << "no cell visited: out left as set";

    CDS_Grid mixed(2, 1);
    RValue b = V_String("b"), two = V_Real(2);
    mixed.SetCell(0, 0, &b);
    mixed.SetCell(1, 0, &two);
    testing::internal::CaptureStdout();
    mixed.GetMax(&out, 0, 0, 1, 0);
    mixed.GetMin(&out, 0, 0, 1, 0);
    mixed.GetDiskMin(&out, 0, 0, 2);
    // The last call runs with the checks off and must add no fourth line. The flag is global, so
    // it goes back to true straight afterwards for the tests that follow.
    g_DsGridChecks = false;
    mixed.GetMax(&out, 0, 0, 1, 0);
    g_DsGridChecks = true;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n"
              "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n"
              "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
    RValue_Release(&out);
    RValue_Release(&b);
}

TEST(DsGrid, ValueSearchesScanColumnByColumn)
{
    CDS_Grid g(4, 6);
    RValue v = V_Real(7), out = Undef();
    // Cell (1,5) is at the bottom of column 1 and (2,0) at the top of column 2. Finding x = 1
    // shows that a column is finished before the next one starts.
    g.SetCell(1, 5, &v);
    g.SetCell(2, 0, &v);
    g.ValueX(&out, 0, 0, 3, 5, &v);
    EXPECT_EQ(out.real, 1.0);
    g.ValueY(&out, 0, 0, 3, 5, &v);
    EXPECT_EQ(out.real, 5.0);
    g.ValueExists(&out, 0, 0, 3, 5, &v);
    EXPECT_EQ(out.real, 1.0);
    RValue missing = V_Real(8);
    g.ValueX(&out, 0, 0, 3, 5, &missing);
    EXPECT_EQ(out.real, -1.0);
    g.ValueExists(&out, 0, 0, 3, 5, &missing);
    EXPECT_EQ(out.real, 0.0);
    // Radius 0.5 around (2,0) reaches just that cell. This leaves out (1,5), which a search of the
    // whole grid would meet first.
    g.ValueDiskX(&out, &v, 2, 0, 0.5);
    EXPECT_EQ(out.real, 2.0);
    g.ValueDiskY(&out, &v, 1, 5, 0);
    EXPECT_EQ(out.real, 5.0);
    g.ValueDiskExists(&out, &v, 0, 3, 0.9);
    EXPECT_EQ(out.real, 0.0);
}

TEST(DsGrid, GridRegionCopiesWithinOneGridDoNotSmear)
{
    CDS_Grid g(3, 6);
    FillCoordinates(&g);
    // Rows 0..4 move down by one, so row y receives the old row y - 1. Copying from the top would
    // spread row 0 over the whole grid.
    g.GridRegionOp(DS_GRID_SET, &g, 0, 0, 2, 4, 0, 1);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(g.Cell(x, 0)->real, x) << "row 0 stays";
        for (int y = 1; y < 6; ++y)
            EXPECT_EQ(g.Cell(x, y)->real, x + 10 * (y - 1)) << x << "," << y;
    }
    CDS_Grid up(3, 6);
    FillCoordinates(&up);
    // Moving up needs the opposite care: row y must receive the old row y + 1, which a copy from
    // the bottom would already have overwritten.
    up.GridRegionOp(DS_GRID_SET, &up, 0, 1, 2, 5, 0, 0);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(up.Cell(1, y)->real, 1 + 10 * (y + 1)) << y;
}

TEST(DsGrid, GridRegionPlacementAndOperations)
{
    CDS_Grid source(3, 3), dest(4, 4);
    FillCoordinates(&source);
    // The fill value is -1, which FillCoordinates does not produce, so untouched destination cells
    // can be recognised.
    RValue nine = V_Real(-1);
    dest.Clear(&nine);
    // Placed one column to the left, source column 0 falls off and columns 1 and 2 land in 0 and
    // 1. Destination column 2 and row 3 keep their -1.
    dest.GridRegionOp(DS_GRID_SET, &source, 0, 0, 2, 2, -1, 0);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(dest.Cell(0, y)->real, 1 + 10 * y);
        EXPECT_EQ(dest.Cell(1, y)->real, 2 + 10 * y);
        EXPECT_EQ(dest.Cell(2, y)->real, -1.0);
    }
    EXPECT_EQ(dest.Cell(0, 3)->real, -1.0);
    // Clamped to the destination and added.
    dest.GridRegionOp(DS_GRID_ADD, &source, 0, 0, 2, 2, 3, 3);
    EXPECT_EQ(dest.Cell(3, 3)->real, -1.0 + 0.0);
    dest.GridRegionOp(DS_GRID_ADD, &source, 2, 2, 2, 2, 3, 3);
    EXPECT_EQ(dest.Cell(3, 3)->real, -1.0 + 22.0);
    // A source with a proxy gives the destination one.
    ZyObjectBase object(0, VALUE_UNSET);
    RValue s = Kind(VALUE_OBJECT, &object);
    source.SetCell(0, 0, &s);
    CDS_Grid plain(1, 1);
    // The source region lies outside both grids and copies no cell, yet the proxy must still be
    // made.
    plain.GridRegionOp(DS_GRID_SET, &source, 5, 5, 6, 6, 0, 0);
    EXPECT_NE(plain.m_proxy, nullptr);
}

TEST(DsGrid, ResizePreserveKeepsTheTopLeftBlock)
{
    CDS_Grid g(4, 4);
    FillCoordinates(&g);
    RValue s = V_String("dropped");
    // This cell lies in column 3, which the resize to width 2 drops, so its string reference has
    // to be given back.
    g.SetCell(3, 0, &s);
    g.ResizePreserve(2, 6);
    ASSERT_EQ(g.m_width, 2);
    ASSERT_EQ(g.m_height, 6);
    for (int y = 0; y < 6; ++y) {
        // Rows 0..3 keep their values in columns 0 and 1. Rows 4 and 5 are new and must hold 0,
        // not leftover memory.
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(g.Cell(x, y)->real, y < 4 ? x + 10 * y : 0.0) << x << "," << y;
    }
    EXPECT_EQ(s.str->count, 1) << "the dropped cell is released";
    RValue_Release(&s);
}

TEST(DsGrid, BadSizesVisitNoCell)
{
    RValue one = V_Real(1), out = V_Real(-3);
    struct {
        // Besides negative and zero sizes there is 70000 x 70000, which is 4.9 billion cells and
        // does not fit in an int32.
        int32_t w, h;
    } sizes[] = {{-2, -3}, {0, 5}, {5, -1}, {70000, 70000}};
    for (const auto& c : sizes) {
        CDS_Grid g(c.w, c.h);
        EXPECT_EQ(g.m_cells, nullptr) << c.w << "x" << c.h;
        g.Shuffle();
        g.RegionOp(DS_GRID_SET, 0, 0, 10, 10, &one);
        g.DiskOp(DS_GRID_ADD, &one, 1, 1, 3);
        g.Clear(&one);
        g.Sort(0, 1);
        g.GetMax(&out, 0, 0, 3, 3);
        // The operations above must return without touching a cell, and GetMax must leave its
        // result alone.
        EXPECT_EQ(out.real, -3.0);
        CDS_Grid other(2, 2);
        other.GridRegionOp(DS_GRID_SET, &g, 0, 0, 3, 3, 0, 0);
        g.GridRegionOp(DS_GRID_SET, &other, 0, 0, 3, 3, 0, 0);
        // A grid that began without cells must still be usable once it gets a proper size.
        g.ResizePreserve(2, 2);
        EXPECT_EQ(g.Cell(1, 1)->real, 0.0);
    }
}

TEST(DsGrid, CopySelfCopyAndShuffle)
{
    CDS_Grid g(3, 3);
    FillCoordinates(&g);
    RValue s = V_String("t");
    g.SetCell(1, 1, &s);
    // Copying a grid onto itself must keep its cells; clearing the destination first would destroy
    // the source.
    g.Copy(&g);
    EXPECT_EQ(Text(*g.Cell(1, 1)), "t");
    EXPECT_EQ(g.Cell(2, 2)->real, 22.0);
    CDS_Grid copy(1, 7);
    copy.Copy(&g);
    EXPECT_EQ(copy.m_width, 3);
    EXPECT_EQ(Text(*copy.Cell(1, 1)), "t");
    // One reference belongs to s, one to the cell in g and one to the cell in copy. The shuffle
    // below moves cells about and must leave this count unchanged.
    EXPECT_EQ(s.str->count, 3);
    copy.Shuffle();
    int texts = 0;
    double sum = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            if (copy.Cell(x, y)->kind == VALUE_STRING)
                ++texts;
            else
                sum += copy.Cell(x, y)->real;
        }
    EXPECT_EQ(texts, 1);
    // The 11 is missing because the string took its place at (1,1).
    EXPECT_EQ(sum, 0 + 1 + 2 + 10 + 12 + 20 + 21 + 22);
    EXPECT_EQ(s.str->count, 3);
    RValue_Release(&s);
}

TEST(DsGrid, SortPermutesWholeRows)
{
    CDS_Grid g(2, 4);
    double keys[] = {3, 1, 4, 2};
    for (int y = 0; y < 4; ++y) {
        // The tag is a hundred times the key, so a row whose cells were not moved together no
        // longer matches.
        RValue k = V_Real(keys[y]), tag = V_Real(keys[y] * 100);
        g.SetCell(0, y, &k);
        g.SetCell(1, y, &tag);
    }
    g.Sort(0, 1);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(g.Cell(0, y)->real, y + 1);
        EXPECT_EQ(g.Cell(1, y)->real, (y + 1) * 100);
    }
    // A negative order sorts downwards, this time by the tag column, which brings key 4 to the
    // top.
    g.Sort(1, -1);
    EXPECT_EQ(g.Cell(0, 0)->real, 4.0);
    g.Sort(2, 1); // column equal to the width: nothing
    EXPECT_EQ(g.Cell(0, 0)->real, 4.0);
    CDS_Grid row(3, 1);
    FillCoordinates(&row);
    // Sorting moves rows, so a single row keeps its columns in order even when sorted downwards.
    row.Sort(0, -1);
    EXPECT_EQ(row.Cell(2, 0)->real, 2.0);
}

TEST(DsGrid, VisitsEveryCellAndCreatesThroughTheTable)
{
    CDS_Grid g(3, 2);
    // The visit reports number cells as well as those that hold references: 3 x 2 gives 6.
    EXPECT_EQ(Held(&g).size(), 6u);
    int32_t id = DsGrid_Create(2, 2);
    ASSERT_NE(DsGrid_Get(id), nullptr);
    EXPECT_EQ(DsGrid_Get(id)->Cell(1, 1)->real, 0.0);
    // Once destroyed, the id must look up as null and not as a stale pointer.
    DsTable_Destroy(DS_KIND_GRID, id);
    EXPECT_EQ(DsGrid_Get(id), nullptr);
}
