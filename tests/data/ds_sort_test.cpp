// Sorting lists and grids with qsort over the three-way comparison: in bounds for any input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "support/ds_values.h"

using namespace dstest;

// Sorts lists and grids and checks two different promises. With numbers or texts that compare
// consistently, the result must be in order both ways. With values that have no consistent order,
// only survival is asked for: the same number of items, strings and rows as before, and no
// reference gained or lost. The random generators have fixed seeds, so a failing input comes back
// on the next run.
TEST(DsSort, ConsistentInputsSortBothWays)
{
    CDS_List list;
    std::mt19937 rng(3);
    for (int i = 0; i < 200; ++i) {
        RValue v = V_Real(static_cast<double>(rng() % 1000));
        list.Add(&v);
    }
    list.Sort(true);
    // Two hundred draws from a thousand values may repeat, so neighbours are allowed to be equal.
    for (int i = 1; i < 200; ++i)
        ASSERT_LE(list.GetItem(i - 1)->real, list.GetItem(i)->real);
    list.Sort(false);
    for (int i = 1; i < 200; ++i)
        ASSERT_GE(list.GetItem(i - 1)->real, list.GetItem(i)->real);

    CDS_List texts;
    const char* words[] = {"pear", "apple", "fig", "banana"};
    for (const char* w : words) {
        RValue v = V_String(w);
        texts.Add(&v);
        RValue_Release(&v);
    }
    texts.Sort(true);
    EXPECT_EQ(Text(*texts.GetItem(0)), "apple");
    EXPECT_EQ(Text(*texts.GetItem(3)), "pear");
}

TEST(DsSort, InconsistentInputsStayInBoundsAndKeepEveryItem)
{
    // NaN, undefined, arrays and mixed kinds make the comparison no order at all.
    RefDynamicArrayOfRValue arrays[3];
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        CDS_List list;
        // Column 0 is sorted on, while column 1 carries the original row number and shows whether
        // whole rows moved together without loss.
        CDS_Grid grid(2, 300);
        int strings = 0;
        for (int i = 0; i < 300; ++i) {
            RValue v;
            switch (rng() % 6) {
            case 0:
                v = V_Real(std::numeric_limits<double>::quiet_NaN());
                break;
            case 1:
                v = Undef();
                break;
            case 2:
                v = Kind(VALUE_ARRAY, &arrays[rng() % 3]);
                break;
            case 3:
                v = V_String(rng() % 2 ? "7" : "x");
                ++strings;
                break;
            case 4:
                v = Kind(VALUE_VEC3);
                break;
            default:
                v = V_Real(static_cast<double>(rng() % 10));
                break;
            }
            list.Add(&v);
            grid.SetCell(0, i, &v);
            RValue tag = V_Real(i);
            grid.SetCell(1, i, &tag);
            // Only the strings were created with a reference of their own; the array values borrow
            // from the arrays above and must not be released here.
            if (v.kind == VALUE_STRING)
                RValue_Release(&v);
        }
        // The rounds alternate direction, so both comparisons meet such input.
        list.Sort(round % 2 == 0);
        grid.Sort(0, round % 2 ? 1 : -1);
        ASSERT_EQ(list.Size(), 300);
        int seenStrings = 0;
        for (int i = 0; i < 300; ++i)
            seenStrings += list.GetItem(i)->kind == VALUE_STRING;
        EXPECT_EQ(seenStrings, strings);
        // Marks each row number still found after the sort. A row written over another would leave
        // a gap, while the order itself is not checked.
        std::vector<bool> tags(300);
        for (int y = 0; y < 300; ++y)
            tags[static_cast<size_t>(grid.Cell(1, y)->real)] = true;
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(tags[i]) << "row " << i << " lost";
    }
    for (const RefDynamicArrayOfRValue& a : arrays)
        EXPECT_EQ(a.m_refCount, 1) << "every reference the containers took was given back";
}
